#pragma once

#include "client/stock_reports/Takings.h"

#include <QDialog>

class QDateTimeEdit;
class QLabel;
class QPushButton;

// The shift window "交班统计": the logged-in operator's takings from his login to now, the shift
// receipt, and the handover to the next operator.
class TF_jb : public QDialog
{
public:
    explicit TF_jb(QWidget* parent = nullptr);

    // "查询": the figures of the period in the value labels, then the combined figures.
    void query();
    // The shift receipt on paper 0 (58 mm), 1 (76 mm) or 2 (A4): its template, its variables,
    // the preview.
    void Printxp(int paper);
    // "交班": the next operator logs in; the ended shift's row is written before he works.
    void handover();

    // The template of a paper: "U_Change2.rmf", "U_Change0.rmf", "U_Change1.rmf".
    static QString templateOf(int paper);
    // The shown text of a value label by its field ("xf_ss") or combined name ("zh_yyze").
    QString figure(const QString& name) const;

    QDateTimeEdit* DateTimePicker1;
    QDateTimeEdit* DateTimePicker2;
    QPushButton* Button_Query;
    QPushButton* Button_Print;
    QPushButton* Button_Jb;
    QPushButton* Button_Exit;

private:
    void clearFigures();
    void combine();
    // Writes the handover row of the outgoing operator until the server has it.
    void writeHandover(const QString& begin, const QString& name, const QString& branch);

    TakingsLabels m_values;
    // Whose shift the window shows: the logged-in operator, and after a handover the outgoing one.
    QString m_operator;
};
