#pragma once

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTimeEdit;
struct ReminderFacts;

// "提醒设置": one reminder of a member, once, daily, monthly or yearly. OK only once its statement
// succeeded; a failed one keeps the editor open with what was typed.
class TF_M_RemindSet : public QDialog
{
    Q_OBJECT
public:
    explicit TF_M_RemindSet(QWidget* parent = nullptr);

    // The member box, Remind_ZT (0 adds) and, for a change, the caption, content, kind and the
    // time controls the facts carry.
    void setUp(const ReminderFacts& facts);
    // "确定".
    bool save();
    // Remind_DateTime and Remind_bz of the controls, after the day and month boxes were filled.
    std::pair<QString, QString> moment();

    qint64 Remind_ZT = 0;

    QLabel* Label_Kh;
    QLabel* Label_Name;
    QLabel* Label_Jf;
    QLabel* Label_Knje;
    QComboBox* ComboBox1; // kind
    QStackedWidget* PageControl1;
    QDateEdit* DateTimePicker1; // once
    QTimeEdit* TimeEdit1;
    QTimeEdit* TimeEdit2; // daily
    QComboBox* ComboBox2; // monthly day
    QTimeEdit* TimeEdit3;
    QComboBox* ComboBox3; // yearly month
    QComboBox* ComboBox4; // yearly day
    QTimeEdit* TimeEdit4;
    QPlainTextEdit* Memo1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
