#include "client/core/ClientApplication.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// One application object for the whole program: the client's own, so its error handler is the
// one under test. Widgets run on the offscreen platform.
class ClientApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "client_tests";
        static char* argv[] = {name, nullptr};
        app_ = new ClientApplication(argc, argv);
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
    }

private:
    ClientApplication* app_ = nullptr;
};

const ::testing::Environment* const clientApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ClientApplicationEnvironment);

} // namespace
