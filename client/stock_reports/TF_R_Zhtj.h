#pragma once

#include "client/stock_reports/Takings.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QFrame;
class QLineEdit;
class QPushButton;

// The general statistics "综合统计": the takings of a range of days for one branch or for all,
// the combined figures with the stored-value parts taken off, the three papers and the owner's
// summary by SMS.
class TF_R_Zhtj : public QDialog
{
public:
    explicit TF_R_Zhtj(QWidget* parent = nullptr);

    // "查询": the figures of the days and the chosen branch, then the combined figures.
    void query();
    // "58毫米小票" (0), "76毫米小票" (1), "标准A4" (2): the template, its variables, the preview.
    void Printxp(int paper);
    // "给老板发短信": the summary to the owner's number through the SMS window.
    void sendOwnerSms();
    // "设置电话": the phone panel with the focus in its field.
    void showPhonePanel();
    // The save button of the panel (and Enter in its field): [Tel] Tel, trimmed; the panel hides.
    void savePhone();

    // The templates of the papers: "zhtj2.rmf", "zhtj0.rmf", "zhtj1.rmf".
    static QString templateOf(int paper);
    // The summary text of the two dates and the shown figures.
    QString summaryText() const;
    // The shown text of a value label by its field ("xf_ss") or combined name ("zh_yyze").
    QString figure(const QString& name) const;

    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QPushButton* SpeedButton1; // the date-range menu
    QComboBox* ComboBox1;      // 分店名称
    QPushButton* Button_Query;
    QPushButton* Button_Print;
    QPushButton* Button_Exit;
    QPushButton* Button_Sms;
    QPushButton* Button_Tel;
    QFrame* Panel_Tel;
    QLineEdit* Edit_Tel;
    QPushButton* Button_SaveTel;
    QPushButton* Button_CloseTel;

private:
    void combine();
    // The chosen branch's id; empty for "所有分店".
    QString chosenBranch() const;

    TakingsLabels m_values;
    QStringList m_chainIds; // parallel to ComboBox1, "" for "所有分店"
};
