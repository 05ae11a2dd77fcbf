#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
namespace zd {
class ClockTimer;
}

// The splash window. Showing it starts Timer1; its first tick runs the start-up sequence
// (server, system parameters, SMS) with the status line of each step and closes the window.
class TF_Welcome : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Welcome(QWidget* parent = nullptr);

    QLabel* Label1;
    zd::ClockTimer* Timer1;

    // Shows the splash until the sequence has run; Accepted when the server connection stands.
    int run();
    // The status lines shown so far, oldest first.
    const QStringList& statusHistory() const { return m_history; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void startUp();
    void status(const QString& text);

    QStringList m_history;
};
