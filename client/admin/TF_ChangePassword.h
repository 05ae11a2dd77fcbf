#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The current operator changes his own password; the server checks the old one.
class TF_ChangePassword : public QDialog
{
    Q_OBJECT
public:
    explicit TF_ChangePassword(QWidget* parent = nullptr);
    // The window with the logged-in operator's name filled in, as the menu opens it.
    static TF_ChangePassword* forCurrentOperator(QWidget* parent);

    QLineEdit* Edit1; // the operator, disabled
    QLineEdit* Edit2; // old password
    QLineEdit* Edit3; // new password
    QLineEdit* Edit4; // confirmation
    QPushButton* Button1;
    QPushButton* Button2;

    // "保存" (also F5, and Enter on it): closes once the server has changed the password.
    void save();
};
