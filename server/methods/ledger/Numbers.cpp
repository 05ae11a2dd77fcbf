/*
 * Hands out bill and payment numbers from daily counters kept in srv_sequence. nextNumber advances
 * the counter of its kind, branch and day, builds the text and repeats while the journal already
 * holds that number. Each attempt moves the counter on, so a taken number is passed over and not
 * tried again.
 */
#include "server/methods/ledger/Numbers.h"

#include "server/store/Connection.h"
#include "server/store/Statement.h"

namespace zd::server {

namespace {

constexpr int kNumberWidth = 20;

qint64 nextInSequence(store::Connection& db, const QString& name, const QString& day)
{
    // The first call of a day inserts 1 and later ones add 1. ON CONFLICT needs a unique key over
    // Name and Day.
    store::execute(db,
                   QStringLiteral("INSERT INTO srv_sequence (Name, Day, Value) VALUES (?, ?, 1) "
                                  "ON CONFLICT (Name, Day) DO UPDATE SET Value = Value + 1"),
                   {name, day});
    return store::queryValue(db, QStringLiteral("SELECT Value FROM srv_sequence WHERE Name = ? AND Day = ?"),
                             {name, day})
        .toLongLong();
}

bool inJournal(store::Connection& db, const QString& number)
{
    return store::queryValue(db, QStringLiteral("SELECT 1 FROM Member_Account_FKJL WHERE DJ_ID = ? LIMIT 1"),
                             {number})
        .isValid();
}

} // namespace

QString nextNumber(store::Connection& db, NumberKind kind, const QString& chainId, const QDateTime& now)
{
    store::Connection::ServerScope server(db);
    const QDate date = now.date();
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    const bool bill = kind == NumberKind::Bill;
    const QString name = (bill ? QStringLiteral("bill:") : QStringLiteral("FK")) + chainId;
    const QString middle = bill ? date.toString(QStringLiteral("yyyyMMdd"))
                                : QStringLiteral("FK") + date.toString(QStringLiteral("yyMMdd"));
    for (;;) {
        const QString serial =
            QStringLiteral("%1").arg(nextInSequence(db, name, day), 4, 10, QLatin1Char('0'));
        // For branch "01" on 5 March 2024, sequence 7 gives the bill "01202403050007" or the
        // payment "01FK2403050007". Only the branch id is cut: beside 8 characters of middle and 4
        // of serial, at most its first 8 remain.
        const QString number =
            chainId.left(kNumberWidth - int(middle.size() + serial.size())) + middle + serial;
        if (!inJournal(db, number))
            return number;
    }
}

} // namespace zd::server
