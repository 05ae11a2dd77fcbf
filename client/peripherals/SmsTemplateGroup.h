#pragma once

#include "client/peripherals/U_SMS.h"

#include <QGroupBox>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// One automatic notice in the SMS centre: its switch, its template with the counter, "保存" and
// "清空". The switch and the template are columns of SMS_SYS, each with its process value.
class SmsTemplateGroup : public QGroupBox
{
    Q_OBJECT
public:
    struct Notice
    {
        QString switchCaption;
        QString switchColumn;
        QString templateColumn;
        bool SmsValues::*switchValue;
        QString SmsValues::*templateValue;
        // The points-exchange template is checked for emptiness only.
        bool checkCharacters = true;
    };

    SmsTemplateGroup(const Notice& notice, const char* name, QWidget* parent = nullptr);

    // The stored state, without writing anything back.
    void load(bool on, const QString& text);

    // A click on the switch: the column set to -1 or 0, and the process value follows. A
    // statement that fails puts the box back.
    void switchClicked(bool on);
    // "保存": the checks with their messages, the trimmed text into the column and the process
    // value, "保存成功！".
    bool save();
    // "清空": the memo emptied; nothing is saved.
    void clear();

    QCheckBox* CheckBox;
    QPlainTextEdit* Memo;
    QLabel* Label_Count;
    QPushButton* Button_Save;
    QPushButton* Button_Clear;

private:
    Notice m_notice;
};
