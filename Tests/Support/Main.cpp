// Entry point of the test programs that need no display.
#include "TestMain.h"
#include "Foundation/Files/FileHelpers.h"
#include <gtest/gtest.h>
#include <wx/init.h>

extern "C" const char* __asan_default_options()
{
    return "detect_leaks=1:strict_string_checks=1";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

int main(int argc, char** argv)
{
    TestSupport::PrepareProcess();
    testing::InitGoogleTest(&argc, argv);
    // 2 stays the exit status when wx does not start, so a run without any test still counts as
    // failed.
    int result = 2;
    {
        // The inner block ends wx before CleanupProcess removes the folders it was pointed at.
        wxInitializer wx(argc, argv);
        if (wx.IsOk()) {
            UseXdgFileLayout();
            TestSupport::FailOnWxAsserts();
            result = RUN_ALL_TESTS();
        }
    }
    TestSupport::CleanupProcess();
    return result;
}
