/*
 * Holds the login and the rights of the operator. U_Login runs the registered login window, Czy_dl
 * registers the operator on the server, and Set_Czy_Qx copies the rights columns of the current
 * CDS_Czy row into Qx, where HasRight looks them up. The branch taken from the same row goes into
 * globals and onto the main window.
 */
#include "client/core/U_Login.h"

#include "client/core/DM.h"
#include "client/core/TF_Popedom.h"
#include "client/core/TForm1.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Clock.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"

#include <QDialog>
#include <QScopeGuard>
#include <memory>
#include <utility>

namespace {

constexpr int kAllRightsLength = 58;

// The rights columns of Users in the order of Qx's groups 1 to 6.
const char* const kRightsColumns[] = {"M_Consume", "Member", "Report", "Stock", "Basic_Settings", "System"};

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
    // Positions count from 1, characters from 0: with "101" position 2 is refused, 3 is allowed,
    // and 4, past the end, is allowed too.
    return pos > flags.size() || flags.at(pos - 1) != u'0';
}

bool CheckRight(int group, int pos)
{
    if (HasRight(group, pos)) {
        return true;
    }
    TF_Popedom dialog;
    // Modal, so the caller gets its false only after the operator has closed the dialog.
    zd::execModal(dialog);
    return false;
}

bool Czy_dl(const QString& name, const QString& password)
{
    const int result = callServerResult(
        [&](TServerMethods1Client& server) { return server.czydl(Result_Str, name, sGUID, 0, password); });
    switch (result) {
    case kLocalCallError:
        return false;
    case zd::ResultCode::Ok:
        return true;
    case zd::ResultCode::WrongPassword:
        informationBox(QStringLiteral("密码错误，请重新输入！"));
        return false;
    default:
        zd::MessageBox::showMessage(QStringLiteral("服务器返回信息！") + Result_Str);
        // The codes not handled above all show the server's text, but only AdmittedWithNotice
        // counts as a login.
        return result == zd::ResultCode::AdmittedWithNotice;
    }
}

QString serverLoginTime()
{
    zd::ClientDataSet now;
    if (Select_SQL(QStringLiteral("select convert(varchar(19), getdate(), 120) as t"), now) &&
        !now.isEmpty()) {
        const QString text = now.field(0).asString();
        // Ten characters of date, a space and eight of time make 19; a text of another length
        // falls back to the machine's clock.
        if (text.size() == 19)
            return text;
    }
    return zd::Clock::now().toString(QString::fromLatin1(kDateTimeFormat));
}

void Set_Czy_Qx()
{
    const zd::ClientDataSet& users = *DM->CDS_Czy;
    auto column = [&](const char* name) {
        const zd::Field* field = users.findField(QLatin1String(name));
        // A column missing from the data set gives an empty text.
        return field ? field->asString() : QString();
    };
    // Groups start at 1 and column names at 0, so group 3 reads "Report". Qx must not have more
    // than seven slots, or the index runs past the six names.
    for (size_t g = 1; g < Qx.size(); ++g) {
        Qx[g] = U_Name == QLatin1String("admin") ? allRights() : column(kRightsColumns[g - 1]);
    }
    Chain_ID = column("Chain_ID");
    Chain_Name = column("Chain_Name");
    if (!Form1) {
        return;
    }
    Form1->setStatusPanel(1, QStringLiteral("当前分店：") + Chain_Name);
    QString caption = Form1->windowTitle();
    // The cut is made at the first bracket, so the main caption itself must not contain one.
    const qsizetype bracket = caption.indexOf(u'(');
    if (bracket >= 0) {
        // The space before the old suffix goes with it, so repeated handovers keep one space.
        caption = caption.left(bracket).trimmed();
    }
    Form1->setWindowTitle(caption + QStringLiteral(" (所属分店：") + Chain_Name + u')');
}

namespace {

LoginWindowFactory& loginFactorySlot()
{
    // Created on first use, so a factory can be registered during static initialisation of another
    // source.
    static LoginWindowFactory factory;
    return factory;
}

} // namespace

void setLoginWindowFactory(LoginWindowFactory factory)
{
    loginFactorySlot() = std::move(factory);
}

LoginWindowFactory loginWindowFactory()
{
    return loginFactorySlot();
}

bool hasLoginWindow()
{
    return bool(loginFactorySlot());
}

namespace {
bool g_loginShown = false;
}

bool loginWindowShown()
{
    return g_loginShown;
}

void U_Login(int zt, bool& jbzt)
{
    jbzt = false;
    const LoginWindowFactory& factory = loginFactorySlot();
    if (!factory) {
        return;
    }
    // Before the window is made: its constructor reads the operator list, and an answer there that
    // the run's login has ended must not open another login window inside this one.
    const bool outer = std::exchange(g_loginShown, true);
    // Puts back the earlier value, not plain false, so a nested call leaves the outer login marked
    // as shown. Being declared before the window, it acts after the window is destroyed.
    const auto restore = qScopeGuard([outer] { g_loginShown = outer; });
    std::unique_ptr<QDialog> window(factory(Form1));
    // Set after construction, so the window's constructor cannot read it yet.
    window->setProperty("Tag", zt);
    jbzt = zd::execModal(*window) == QDialog::Accepted;
}
