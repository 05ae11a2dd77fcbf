/*
 * Brings the client up in a fixed order: application object and settings, single-instance lock,
 * data module and window registration, then the main window, whose startUp decides whether the
 * event loop is entered.
 */
#include "client/AllWindows.h"
#include "client/core/ClientApplication.h"
#include "client/core/DM.h"
#include "client/core/InstanceLock.h"
#include "client/core/TForm1.h"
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
    registerAllWindows();
    auto* window = new TForm1;
    // Closing the window does not delete it, so the pointer stays usable below even if startUp
    // closed it.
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
