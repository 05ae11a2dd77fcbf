#pragma once

#include "tests/client/members/MemberFixture.h"

#include "client/checkout/TF_Consumption.h"
#include "client/core/SysParameters.h"
#include "client/core/TForm1.h"
#include "tests/fixtures/PseudoTerminal.h"
#include "tools/device_sim/DeviceSimulators.h"

#include <QTest>
#include <memory>

namespace zd::test {

// The member fixture on a fresh server, the main window with the real member desk, and a
// pseudo-terminal for a device.
class DeviceTest : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        Str_Member = memberQueryText();
        FuzzySelect = true;
        exec(memberFixture());
        form = std::make_unique<TForm1>();
        desk = dynamic_cast<TF_Consumption*>(form->F_Consumption1);
        ASSERT_NE(desk, nullptr);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        ASSERT_TRUE(pty.ok());
        MessageBox::clearRecords();
        PopupNotice::clearRecords();
    }
    void TearDown() override
    {
        form.reset();
        resetSysParameters();
        FreshServerTest::TearDown();
    }

    std::unique_ptr<TForm1> form;
    TF_Consumption* desk = nullptr;
    PseudoTerminal pty;
};

// The texts of every notice shown since the last clearRecords.
inline QStringList noticeTexts()
{
    QStringList out;
    for (const PopupNotice::Record& r : PopupNotice::records())
        out << r.text;
    return out;
}

} // namespace zd::test
