#pragma once

#include <QFrame>
#include <memory>

class QLineEdit;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// "员工提成设置" of the member money dialogs: the active staff of the login branch with an
// amount each, typed straight into tcje, and a filter by code, name or name initials. It lies
// over the top left corner of its dialog and goes away as soon as the operator works elsewhere.
class CommissionPanel : public QFrame
{
    Q_OBJECT
public:
    CommissionPanel(QWidget* dialog, const QString& hint);
    ~CommissionPanel() override;

    void showPanel();
    void filter(const QString& text);
    // Posts a pending edit; the rows as the packet sends them, filter or not.
    zd::ClientDataSet& rowsForSending();

    QLineEdit* AdvEdit4; // filter
    zd::DataGrid* DBGridEh1;
    std::unique_ptr<zd::ClientDataSet> ClientDataSet1;

private:
    void loadStaff();
};
