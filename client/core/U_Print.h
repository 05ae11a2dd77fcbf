#pragma once

#include "client/core/U_PrintRaw.h"
#include "client/core/U_Record.h"
#include "platform/report/Report.h"

#include <QString>
#include <functional>
#include <optional>

namespace zd {
class ClientDataSet;
} // namespace zd

// Every receipt goes through one entry routine here. The entry looks up in "Sys_Setup.ini" [Print]
// whether its kind is printed and on which paper, then fills the kind's report template
// (report/<name><paper>.rmf beside the executable) or calls the kind's 58 mm routine.

// Receipt kinds, as numbered in the settings keys and the 58 mm settings sections.
namespace Receipt {
enum Kind
{
    Member = 1,
    Card = 2,
    Package = 3,
    Card_T = 4,
    Package_T = 5,
    Consumption = 6
};
// Papers of [Print] AdvComboBoxN: the three template papers, then the raw 58 mm receipt.
enum Paper
{
    Roll76 = 0,
    Bill = 1,
    A4 = 2,
    Roll58 = 3
};
} // namespace Receipt

// "Member", "Card", "Package", "Card_T", "Package_T", "Consumption"; empty for another number.
QString receiptTemplateName(int kind);
// The folder "report" beside the executable (in the settings folder, which tests move).
QString reportFolder();
// A template of the report folder ("U_Change1.rmf"), ready for its variables; nothing, after one
// message naming the file, when it is missing, unreadable or not a template of ours.
std::optional<zd::Report> loadReportTemplate(const QString& fileName);
// report/Consumption0.rmf and the like.
QString receiptTemplatePath(int kind, int paper);
// [Print] CheckBoxN (default false) and AdvComboBoxN (default 0) of "Sys_Setup.ini".
bool receiptSwitch(int kind);
int receiptPaper(int kind);

// The six entry routines.
void Print_hyxx(const QString& memberId, const zd::ClientDataSet& packageRows);
void Print_hyjf_Czk(const THycz& record);
void Print_hyjf_Tcjf(const THycz_Tcjf& record, const zd::ClientDataSet& packageRows);
void Print_hyjf_Czk_TF(const THycz& record);
// Prints the rows with returned uses; the caller's dataset is left as it was.
void Print_hyjf_Tcjf_TF(const THycz_Tcjf& record, const zd::ClientDataSet& packageRows);
// A preview when ShowPrint is true, else printed at once.
void Print_Member_Consumption(const THyxx_Print& record, bool ShowPrint);

// The template fillers: each sets its kind's variables and datasets in a loaded template, then
// previews or prints it. Money is the shortest decimal and "元" ("0.00" and "元" on the
// consumption receipt), points the whole number and "分".
void Print_hyxx_dj(zd::Report& report, const QString& memberId, const zd::ClientDataSet& packageRows);
void Print_hyjf_Czk_Dj(zd::Report& report, const THycz& record);
// DS1, the package rows, is bound by the entry routine.
void Print_hyjf_Tcjf_Dj(zd::Report& report, const THycz_Tcjf& record);
void Print_hyjf_Czk_Dj_TF(zd::Report& report, const THycz& record);
// DS1, the package rows with returned uses, is bound by the entry routine.
void Print_hyjf_Tcjf_Dj_TF(zd::Report& report, const THycz_Tcjf& record);
void Print_Member_Consumption_DJ(zd::Report& report, const THyxx_Print& record, bool ShowPrint);

// How a filled template leaves the program.
enum class ReportShow
{
    Preview,
    Print
};
// The last step of every filler: the preview window, or the printer (a failure to print is shown
// in the plain message dialog). Tests put their own routine here to see what would leave the
// program; an empty routine puts the real one back.
using ReportOutput = std::function<void(const QString& filler, const zd::Report& report, ReportShow show)>;
void setReportOutput(ReportOutput output);
// A filled template's preview through the output routine, for the windows that print their own
// templates.
void ShowReport(const QString& filler, const zd::Report& report);

// The 58 mm routines the entries call; tests replace them to see the calls. Assigning a
// default-made table puts the real routines back.
struct Receipt58Routines
{
    std::function<void(const QString&, const zd::ClientDataSet&)> hyxx = Print_58_hyxx;
    std::function<void(const THycz&)> czk = Print_hyjf_Czk_58;
    std::function<void(const THycz_Tcjf&, const zd::ClientDataSet&)> tcjf = Print_hyjf_Tcjf_58;
    std::function<void(const THycz&)> czkRefund = Print_hyjf_Czk_58_TF;
    std::function<void(const THycz_Tcjf&, const zd::ClientDataSet&)> tcjfRefund = Print_hyjf_Tcjf_58_TF;
    std::function<void(const THyxx_Print&)> consumption = Print_Member_Consumption_58;
};
Receipt58Routines& receipt58Routines();
