#pragma once

#include "platform/data/Currency.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

class QLabel;
class QVBoxLayout;
namespace zd {
class ClientDataSet;
class Report;
} // namespace zd

// The fifteen takings figures of a range in one server call (Select_Jbtj): one row with the
// member count "xzhy" and the money fields, null where nothing was summed. An empty operator or
// branch filters nothing. The call layer shows its own messages; false then.
bool Select_Takings(const QString& from, const QString& to, const QString& operatorName,
                    const QString& branch, zd::ClientDataSet& figures);

// One value label of the figures: the packet field, its caption and the template variable that
// takes its text.
struct TakingsFigure
{
    const char* field;
    const char* caption;
    const char* variable;
};
struct TakingsRow
{
    const char* title; // the row's own caption, or nullptr for a group's first row
    QList<TakingsFigure> figures;
};
struct TakingsGroup
{
    const char* title;
    const char* subtitle;
    QList<TakingsRow> rows;
};

// The groups, rows and captions of the shift window, in its order.
const QList<TakingsGroup>& takingsGroups();

// The combined figures: "营业总额" and the five tenders, each new members + payments - refunds +
// consumption + repayments of the shown texts.
struct CombinedFigure
{
    const char* name;     // objectName of the value label
    const char* caption;  // "营业总额："
    const char* variable; // "营业总额"
    const char* parts[5]; // the fields of the five shown texts: plus, plus, minus, plus, plus
};
const QList<CombinedFigure>& combinedFigures();

// A combined figure from the shown texts: the plus, plus, minus, plus, plus of its parts.
zd::Currency combinedAmount(const CombinedFigure& figure,
                            const std::function<QString(const QString&)>& shown);

// The value labels of the figures, by field name; the windows show the figures only as texts.
using TakingsLabels = QHash<QString, QLabel*>;
// A value label named `name`, showing "0.00".
QLabel* takingsLabel(const QString& name);
// The groups and rows of takingsGroups() under `body`, each value label into `labels`.
void addTakingsGroups(QVBoxLayout* body, TakingsLabels& labels);
// Every label of a field of the figures row gets its text: the count with "人", money "0.00".
void showTakings(const zd::ClientDataSet& figures, const TakingsLabels& labels);
// The template variables of the fifteen figures from the labels' texts.
void setTakingsVariables(zd::Report& report, const TakingsLabels& labels);

// "0.00" of an amount.
QString figureText(zd::Currency amount);
// A shown text read back as money; anything unreadable counts 0.
zd::Currency figureAmount(const QString& text);
