#include "client/core/ClientApplication.h"
#include "client/core/DM.h"
#include "client/core/InstanceLock.h"
#include "client/core/TF_ChangePassword.h"
#include "client/core/TF_Login.h"
#include "client/core/TF_S_Parameter.h"
#include "client/core/TF_User.h"
#include "client/core/TForm1.h"
#include "client/core/U_Login.h"
#include "client/core/WindowTable.h"
#include "platform/ui/MessageBox.h"

#include <QLocale>
#include <QScreen>

int main(int argc, char** argv)
{
    ClientApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Marovi_Zaduva_Client"));
    QLocale::setDefault(QLocale::system());
    zd::MessageBox::setApplicationTitle(QString::fromUtf8(kApplicationTitle));

    InstanceLock lock;
    if (!acquireSingleInstance(lock)) {
        return 0;
    }

    DM = new TDM(&app);
    setLoginWindowFactory([](QWidget* parent) { return new TF_Login(parent); });
    registerWindow(QStringLiteral("N36"),
                   [](QWidget* parent) { return TF_ChangePassword::forCurrentOperator(parent); });
    registerWindow(QStringLiteral("N38"), [](QWidget* parent) { return TF_S_Parameter::create(parent); });
    registerWindow(QStringLiteral("N27"), [](QWidget* parent) { return new TF_User(parent); });
    auto* window = new TForm1;
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    if (!window->startUp()) {
        return 0;
    }
    // Without a window manager a maximised window keeps its size: fill the screen first.
    if (QScreen* screen = window->screen()) {
        window->setGeometry(screen->availableGeometry());
    }
    window->showMaximized();
    return app.exec();
}
