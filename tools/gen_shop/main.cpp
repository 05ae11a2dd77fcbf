/*
 * Turns the command line options into a seed and two sizes, has generateShop fill a database from
 * them, and prints the row counts and the time taken. Bad options are turned down first, then a
 * path that exists already, so the generator starts with parsed values and a new file name. The
 * exit code tells a calling script what happened: 2 for bad options, 1 for an existing file or a
 * store error, 0 for success.
 */
#include "server/store/Connection.h"
#include "tools/gen_shop/ShopGenerator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

// Fills a new database file with a generated shop for benchmarks and demos.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Generates a shop database from a seed."));
    parser.addHelpOption();
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("New database file."),
                                QStringLiteral("file"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed (default 1)."),
                                  QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption members(QStringLiteral("members"), QStringLiteral("Members (default 100000)."),
                                     QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption lines(QStringLiteral("lines"), QStringLiteral("Bill lines (default 1000000)."),
                                   QStringLiteral("n"), QStringLiteral("1000000"));
    parser.addOptions({db, seed, members, lines});
    parser.process(app);

    zd::tools::ShopSize size;
    bool ok = true;
    // Each number parse overwrites ok, so its result is folded in here before the next one runs.
    bool allOk = parser.isSet(db);
    const quint64 seedValue = parser.value(seed).toULongLong(&ok);
    allOk = allOk && ok;
    size.members = parser.value(members).toInt(&ok);
    allOk = allOk && ok && size.members > 0;
    size.billLines = parser.value(lines).toInt(&ok);
    allOk = allOk && ok && size.billLines >= 0;
    if (!allOk) {
        std::fprintf(stderr, "usage: gen_shop --db FILE [--seed N] [--members N] [--lines N]\n");
        return 2;
    }
    const QString path = parser.value(db);
    // The failure path below deletes this path, so an existing database must be turned away before
    // generating starts.
    if (QFileInfo::exists(path)) {
        std::fprintf(stderr, "gen_shop: %s exists already; give a new file\n", qPrintable(path));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    try {
        const zd::tools::ShopCounts c = zd::tools::generateShop(path, seedValue, size);
        std::printf("%lld members, %lld bills, %lld bill lines, %lld commission rows, %lld member packages, "
                    "%lld stock movements, %lld bill payments, %lld recharges in %.1f s\n",
                    c.members, c.bills, c.billLines, c.commissions, c.memberPackages, c.stockMovements,
                    c.journal, c.recharges, timer.elapsed() / 1000.0);
    } catch (const zd::store::StoreError& e) {
        // The removal below also takes SQLite's -wal and -shm side files, which would otherwise
        // stay behind without their database.
        std::fprintf(stderr, "gen_shop: %s\n", e.what());
        // A half-made file is of no use to anyone.
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        return 1;
    }
    return 0;
}
