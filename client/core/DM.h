#pragma once

#include <QObject>

class ServerConnection;
namespace zd {
class ClientDataSet;
class PopupNotice;
} // namespace zd

// The data module: the one server connection and the datasets several windows share. Created
// at program start before the main window and kept for the whole run.
class TDM : public QObject
{
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;

    ServerConnection* Con1;
    // All operators, loaded by the login window.
    zd::ClientDataSet* CDS_Czy;
    // The member found by the desk or the member picker.
    zd::ClientDataSet* CDS_Select_Hyxx;
    // The member's package items on the desk; created empty with its stored field definitions.
    zd::ClientDataSet* CDS_Tcxx_Xf;
    // The caller-ID notice.
    zd::PopupNotice* MSNPopUp1;
};

extern TDM* DM;
