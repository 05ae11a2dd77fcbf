/*
 * Checks that exitProcess passes its code to an installed handler, and that without one it flushes
 * output and ends the process. The handler is shared by the whole process, so the fixture resets
 * it around each test; the default routine can only be tried in a child process.
 */
#include "UiTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

using zd::exitProcess;
using zd::setExitHandler;

class ui_ExitProcess : public ::testing::Test
{
protected:
    void SetUp() override { zd::test::resetUiState(); }
    void TearDown() override { zd::test::resetUiState(); }
};

TEST_F(ui_ExitProcess, ReplacedHandlerReceivesEveryCode)
{
    QList<int> codes;
    const zd::ExitHandler previous = setExitHandler([&](int code) { codes << code; });
    EXPECT_FALSE(previous) << "the default routine is not a handler";

    // A handler that returns lets exitProcess return as well, so the loop goes on to the next
    // code.
    for (int code : {0, 1, 2, 255})
        exitProcess(code);
    EXPECT_EQ(codes, QList<int>({0, 1, 2, 255}));
}

TEST_F(ui_ExitProcess, SetExitHandlerHandsBackThePreviousOne)
{
    int first = -1;
    int second = -1;
    setExitHandler([&](int code) { first = code; });
    zd::ExitHandler replaced = setExitHandler([&](int code) { second = code; });
    exitProcess(4);
    ASSERT_TRUE(replaced);
    replaced(5);
    EXPECT_EQ(second, 4);
    EXPECT_EQ(first, 5);
}

namespace {

void exitAfterBufferedOutput(int code)
{
    // Buffered stderr shows that output is flushed; the atexit routine would change the code
    // if the process were cleaned up instead of ended at once.
    static char buffer[256];
    std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
    std::atexit([] { std::_Exit(99); });
    std::fputs("closing down", stderr);
    exitProcess(code);
    // Reached only if exitProcess returns; 98 then fails the expected code.
    std::_Exit(98);
}

} // namespace

TEST_F(ui_ExitProcess, DefaultEndsTheProcessAtOnceWithTheCode)
{
    // The threadsafe style runs the test program anew for each child instead of carrying on from a
    // bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitAfterBufferedOutput(0), ::testing::ExitedWithCode(0), "closing down");
    EXPECT_EXIT(exitAfterBufferedOutput(3), ::testing::ExitedWithCode(3), "closing down");
}
