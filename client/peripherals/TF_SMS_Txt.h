#pragma once

#include <QDialog>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// "导入手机号" from a text file: the file's numbers with the separator the operator names turned
// into line breaks. Ends with OK when the operator takes the list.
class TF_SMS_Txt : public QDialog
{
    Q_OBJECT
public:
    explicit TF_SMS_Txt(QWidget* parent = nullptr);

    // Loads the file into the memo: GBK unless it starts with a byte-order mark. False, with a
    // message, when it cannot be read.
    bool loadFile(const QString& path);
    // Each separator applies to the text as loaded; "回车" (empty) shows it unchanged.
    void applySeparator(const QString& separator);
    // The list the window ends with: the memo's text, trimmed.
    QString numbers() const;

    // A text file's content: by its byte-order mark when it has one, else GBK.
    static QString decodeText(const QByteArray& bytes);

    QPushButton* Button_File;
    QPlainTextEdit* Memo1;
    QRadioButton* RadioButton1; // 回车
    QRadioButton* RadioButton2; // 逗号
    QRadioButton* RadioButton3; // 分号
    QRadioButton* RadioButton4; // 空格
    QRadioButton* RadioButton5; // 其它
    QLineEdit* Edit_Other;
    QLabel* Label_Count;
    QPushButton* Button_Ok;
    QPushButton* Button_Exit;

private:
    void chooseFile();

    QString m_kept;
};
