#pragma once

#include "platform/data/Currency.h"

#include <QString>

// The payment SMS of a recharge or a package purchase, when its switch is on: the member as the
// server has him after the save, `paid` as jfje and `credited` as zsje.
void sendPaymentNotice(const QString& memberId, zd::Currency paid, zd::Currency credited);
