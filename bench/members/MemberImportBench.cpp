/*
 * Measures a whole import, from reading the workbook to the last row sent to the server. One Desk,
 * made on first use, starts the server, connects and signs in through the client's global objects
 * and adds the card type that the rows name. Each pass then writes a workbook with new card
 * numbers while the clock is stopped, and opens a new window to load and import it.
 */
#include "client/AllWindows.h"
#include "client/core/DM.h"
#include "client/core/U_Login.h"
#include "client/core/U_Public.h"
#include "client/members/TF_M_InputMerber_New.h"
#include "common/ResultCodes.h"
#include "platform/data/ClientDataSet.h"
#include "tests/fixtures/ServerProcess.h"
#include "tests/fixtures/SettingsHome.h"
#include "tests/fixtures/WorkbookMaker.h"

#include <QApplication>
#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

// The member import window over 1,000 rows of an .xlsx, through the real server on a fresh
// database: each row one Update_Hyxx with a balance, the window's log and progress included.

namespace {

constexpr int kRows = 1000;

// An operator without a password is admitted with a notice.
bool admitted(int czydlResult)
{
    return czydlResult == zd::ResultCode::Ok || czydlResult == zd::ResultCode::AdmittedWithNotice;
}

struct Desk
{
    QTemporaryDir dir;
    zd::test::SettingsHome home;
    std::unique_ptr<zd::test::TestServer> server;
    QString error;

    // The steps build on each other in this order; the first that fails fills error, and the
    // benchmark is then skipped.
    Desk()
    {
        server = std::make_unique<zd::test::TestServer>();
        if (!server->waitReady()) {
            error = QStringLiteral("the server did not start: ") + server->log();
            return;
        }
        registerAllWindows();
        DM = new TDM;
        GetGUID();
        if (!Load_Server(QStringLiteral("127.0.0.1"), QString::number(server->port()))) {
            error = QStringLiteral("no connection");
            return;
        }
        QString text;
        // The conditions run left to right and stop at the first failure, so the sign-in is tried
        // only once admin is found in CDS_Czy. If the query or the search fails, text is still
        // empty and the message ends at the colon.
        if (!Select_SQL(QStringLiteral("select * from Users"), *DM->CDS_Czy) ||
            !DM->CDS_Czy->locate(u"U_Name", QStringLiteral("admin")) ||
            !admitted(_Server->czydl(text, QStringLiteral("admin"), sGUID, 0, QString()))) {
            error = QStringLiteral("admin was not admitted: ") + text;
            return;
        }
        U_Name = QStringLiteral("admin");
        Set_Czy_Qx();
        // The third column of the workbook rows carries this same card name, so the two must
        // change together.
        if (!Exec_SQL(QStringLiteral("insert into Card_Type (id,Card_Name,Card_zt) values ('01','金卡',0)")))
            error = QStringLiteral("no card type");
    }

    // A workbook of kRows members whose card numbers start with the prefix.
    QString workbook(const QString& prefix)
    {
        QList<zd::test::MadeCell> cells;
        const QStringList headers = {"会员卡号", "会员姓名", "会员卡类型", "会员积分",
                                     "卡内余额", "会员生日", "联系电话"};
        for (int c = 0; c < headers.size(); ++c)
            cells << zd::test::MadeCell{1, c + 1, headers.at(c), {}};
        for (int r = 0; r < kRows; ++r) {
            // Rows and columns count from 1 and row 1 holds the headers, so r = 0 goes to row 2
            // and the last member to row 1001.
            const int row = r + 2;
            // With prefix B0, r = 42 gives the card number B000042. Months run from 1 to 12 and
            // days from 1 to 28, so the birthday is valid for any r.
            cells << zd::test::MadeCell{row, 1, prefix + QString::number(r).rightJustified(5, u'0'), {}}
                  << zd::test::MadeCell{row, 2, QStringLiteral("会员") + QString::number(r), {}}
                  << zd::test::MadeCell{row, 3, QStringLiteral("金卡"), {}}
                  << zd::test::MadeCell{row, 4, r % 500, {}} << zd::test::MadeCell{row, 5, 100.5, {}}
                  << zd::test::MadeCell{row, 6, QDate(1980 + r % 30, 1 + r % 12, 1 + r % 28),
                                        QStringLiteral("yyyy-mm-dd")}
                  << zd::test::MadeCell{row, 7, 13800000000LL + r, {}};
        }
        const QString file = dir.filePath(prefix + QStringLiteral(".xlsx"));
        QString why;
        if (!zd::test::makeWorkbook(file, cells, &why))
            error = why;
        return file;
    }
};

void BM_ImportThousandMembers(benchmark::State& state)
{
    static Desk desk;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The database is kept between passes, so the prefix changes, B0, B1, B2, to keep card
        // numbers from repeating.
        const QString file = desk.workbook(QStringLiteral("B") + QString::number(round++));
        // Covers a failed Desk as well as a failed workbook, since both write to the same error.
        if (!desk.error.isEmpty()) {
            state.SkipWithError(desk.error.toStdString().c_str());
            return;
        }
        TF_M_InputMerber_New window;
        window.show();
        state.ResumeTiming();
        window.loadFile(file);
        window.runImport();
        state.PauseTiming();
        // Refused rows could make a pass look fast, so a time counts only when the full 1,000 were
        // imported.
        if (window.successes() != kRows) {
            state.SkipWithError(("imported " + std::to_string(window.successes()) + " of 1000").c_str());
            return;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
// Wall time, because waiting for the server's answers uses no processor time in this thread.
BENCHMARK(BM_ImportThousandMembers)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
