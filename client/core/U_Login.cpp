#include "client/core/U_Login.h"

#include "client/core/TF_Popedom.h"
#include "client/core/TForm1.h"
#include "client/core/U_Public.h"
#include "platform/data/DataPacket.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ModalRun.h"

#include <QDialog>
#include <memory>

namespace {

constexpr int kAllRightsLength = 58;

} // namespace

QString allRights()
{
    return QString(kAllRightsLength, u'1');
}

bool HasRight(int group, int pos)
{
    if (U_Name == QLatin1String("admin")) {
        return true;
    }
    if (group < 1 || group >= int(Qx.size()) || pos < 1) {
        return true;
    }
    const QString& flags = Qx[size_t(group)];
    return pos > flags.size() || flags.at(pos - 1) != u'0';
}

bool CheckRight(int group, int pos)
{
    if (HasRight(group, pos)) {
        return true;
    }
    TF_Popedom dialog;
    zd::execModal(dialog);
    return false;
}

namespace {

LoginWindowFactory& loginWindowFactory()
{
    static LoginWindowFactory factory;
    return factory;
}

// Until the login window exists: "admin" with his branch, read without a message when the
// server answers queries.
void takeAdmin()
{
    U_Name = QStringLiteral("admin");
    for (size_t g = 1; g < Qx.size(); ++g) {
        Qx[g] = allRights();
    }
    Chain_ID = QStringLiteral("01");
    Chain_Name.clear();
    try {
        QString message;
        Variant v = zd::DataPacket().toCbor();
        if (_Server &&
            _Server->GetSearchData(message,
                                   QStringLiteral("select Chain_ID, Chain_Name from Users where U_Name=") +
                                       QuotedStr(U_Name),
                                   v) == 0) {
            const zd::DataPacket packet = zd::DataPacket::fromCbor(v);
            const int id = packet.fieldIndex(u"Chain_ID");
            const int name = packet.fieldIndex(u"Chain_Name");
            if (!packet.rows.isEmpty() && id >= 0 && name >= 0) {
                Chain_ID = packet.rows.first().at(id).toString();
                Chain_Name = packet.rows.first().at(name).toString();
            }
        }
    } catch (...) {
        // The branch stays the head office's.
    }
    Dl_Date = zd::Clock::now().toString(QString::fromLatin1(kDateTimeFormat));
    if (Form1) {
        Form1->setStatusPanel(0, QStringLiteral("当前操作员：") + U_Name);
        Form1->setStatusPanel(1, QStringLiteral("当前分店：") + Chain_Name);
    }
}

} // namespace

void setLoginWindowFactory(LoginWindowFactory factory)
{
    loginWindowFactory() = std::move(factory);
}

void U_Login(int zt, bool& jbzt)
{
    jbzt = false;
    const LoginWindowFactory& factory = loginWindowFactory();
    if (!factory) {
        takeAdmin();
        jbzt = true;
        return;
    }
    std::unique_ptr<QDialog> window(factory(Form1));
    window->setProperty("Tag", zt);
    jbzt = zd::execModal(*window) == QDialog::Accepted;
}
