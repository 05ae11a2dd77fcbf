#pragma once

#include "client/peripherals/U_SMS.h"

#include <QDate>
#include <QString>

// One run of the birthday job: the day it takes as today, the days ahead, and how it reaches the
// server.
struct BirthdayJob
{
    QDate today;
    int days = 0;
    SmsCaller caller;
};

// What a run did, for the log and for tests.
struct BirthdayJobResult
{
    int selected = 0; // members the query found
    int sent = 0;     // greeted now
    int skipped = 0;  // no phone, no gateway account, or greeted by another job meanwhile
    int refused = 0;  // the gateway did not take the message: left for a later run
};

// The members whose solar or lunar birthday lies from today to today + days ('mm-dd' compared as
// text, so a window across New Year matches nobody) and who were not greeted this year.
QString birthdayQuery(const QDate& today, int days);

// The birthday job, on a thread of its own. Each member is claimed first by an update that only
// changes his row while SrSMS_ZT is not this year, so two jobs, here or on another shop PC, never
// greet him twice; a message the gateway refuses gives the claim back. Shows nothing.
BirthdayJobResult Send_Hysr(const BirthdayJob& job);

// Timer5 of the main window on (7000 ms, once) or off; its tick starts the job on a new thread
// once an operator is logged in, unless a job is running.
void armBirthdayTimer(bool on);
bool birthdayJobRunning();
