#pragma once

#include <QDialog>
#include <QPoint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The login window: the operator chooses or types his name and gives his password, which the
// server checks. Leaving it in any way but a login ends the process with exit code 0, at
// start-up and in a shift handover alike.
class TF_Login : public QDialog
{
    Q_OBJECT
public:
    // Loads every operator into CDS_Czy and the name list.
    explicit TF_Login(QWidget* parent = nullptr);

    QLabel* Label1; // the title
    QComboBox* AdvComboBox1;
    QLineEdit* AdvEdit1;
    QLabel* Label2; // "该操作员所属分店：" and the chosen operator's branch
    QPushButton* RzBmpButton1;
    QPushButton* RzBmpButton2;

    // RzBmpButton1, Enter in the password and F5: closes with OK once the server admitted the
    // operator and the login state is his.
    void login();

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void loadOperators();
    void showBranch(int index);
    void updatePasswordHint();

    QPoint m_dragOffset;
};
