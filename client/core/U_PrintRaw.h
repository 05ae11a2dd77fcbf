#pragma once

#include "client/core/U_Record.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace zd {
class ClientDataSet;
class RawPrinter;
} // namespace zd

// The 58 mm receipts: ESC/POS commands and GBK text written raw to the receipt printer, one write
// per printed line. Columns count GBK bytes, a line is 32 of them.

// The receipt printer as the raw routines hold it. The first failure of any step shows
// "打印失败:打印机驱动出错" once; every later step then writes nothing and fails, so a receipt
// stops at its next check and nothing passes as printed.
class PrinterHandle
{
public:
    // The printer of that name (see zd::RawPrinter for the forms of a name), or nullptr after
    // the message when it cannot be opened.
    static std::unique_ptr<PrinterHandle> open(const QString& printerName);
    ~PrinterHandle();

    bool begin();
    bool write(const QByteArray& bytes);
    // Ends the document and closes the printer; nothing can be written afterwards.
    bool end();
    // False once a step failed.
    bool ok() const { return !m_failed; }

private:
    explicit PrinterHandle(std::unique_ptr<zd::RawPrinter> printer);
    bool failed();

    std::unique_ptr<zd::RawPrinter> m_printer;
    bool m_failed = false;
    bool m_ended = false;
};

// The text shown when the receipt printer cannot be opened or fails while printing.
inline const QString kPrintFailedText = QStringLiteral("打印失败:打印机驱动出错");

// The 58 mm settings of receipt kind i (1 to 6) from "Sys_Setup.ini": [Print58] for the printer,
// [Print58_i] for the rest; 1 copy and 10 blank lines when not set.
void Get_Print_Record(TPrint_Record& rec, int i);

// Starts the raw document "POS_Print".
bool Print_Begin(PrinterHandle& h);
// Ends the document and closes the printer.
bool Print_End(PrinterHandle& h);
// Title one double height, title two normal, each centred on 32 bytes; empty titles are left out.
bool Print_Bt(PrinterHandle& h, const QString& bt1, const QString& bt2);
// The footers that are not empty, as they are.
bool Print_Jz(PrinterHandle& h, const QString& jz1, const QString& jz2);
// n line feeds; none when n <= 0.
bool Print_kh(PrinterHandle& h, int n);
// The cash drawer pulse; only inside a begun document.
bool Print_qx(PrinterHandle& h);
// The picture at that path as a bit image. A picture that cannot be read, or whose document
// would be too large, shows one message and is left out: the result is then still true, since
// the printer did not fail.
bool Print_Image1(PrinterHandle& h, const QString& path);
bool Print_Image2(PrinterHandle& h, const QString& path);
// Opens the cash drawer through the printer of the consumption receipt's settings, whatever
// its drawer setting says.
void Open_Qx();

// The 58 mm layouts, by receipt kind; each opens the printer of its kind's settings, prints the
// kind's copies and closes it.
void Print_58_hyxx(const QString& hykh, const zd::ClientDataSet& packages);         // 1
void Print_hyjf_Czk_58(const THycz& r);                                             // 2
void Print_Member_Money_Pd_58(const THycz_Tcjf& r);                                 // 2, desk reprint
void Print_hyjf_Tcjf_58(const THycz_Tcjf& r, const zd::ClientDataSet& packages);    // 3
void Print_hyjf_Czk_58_TF(const THycz& r);                                          // 4
void Print_hyjf_Tcjf_58_TF(const THycz_Tcjf& r, const zd::ClientDataSet& packages); // 5
void Print_Member_Consumption_58(const THyxx_Print& r);                             // 6

// The server reads of the receipts, shared with the report templates of the same kinds.
// The service, product and package lines of a bill, and a member's remaining packages.
QString consumptionServicesSql(const QString& billId);
QString consumptionProductsSql(const QString& billId);
QString consumptionPackagesSql(const QString& billId);
QString remainingPackagesSql(const QString& memberId);
// A member's points and balance (recharge and refund receipts).
QString memberMoneySql(const QString& memberId);
// The member record of the new-member receipt.
QString newMemberSql(const QString& memberId);
