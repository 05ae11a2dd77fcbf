#pragma once

#include "platform/ui/Clock.h"
#include "platform/ui/ExitProcess.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/PopupNotice.h"

#include <QGuiApplication>

namespace zd::test {

// Every test starts from the same layer state, whatever the one before it left behind.
inline void resetUiState()
{
    MessageBox::clearAnswers();
    MessageBox::clearRecords();
    MessageBox::setApplicationTitle(QString());
    ModalRun::clearHandlers();
    ModalRun::clearRecords();
    PopupNotice::clearRecords();
    Clock::setFastMode(false);
    setExitHandler({});
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

} // namespace zd::test
