// Entry point of the test programs that need no display.
#include "TestMain.h"
#include <gtest/gtest.h>
#include <wx/init.h>

int main(int argc, char** argv)
{
    TestSupport::PrepareProcess();
    testing::InitGoogleTest(&argc, argv);
    int result = 2;
    {
        wxInitializer wx(argc, argv);
        if (wx.IsOk())
            result = RUN_ALL_TESTS();
    }
    TestSupport::CleanupProcess();
    return result;
}
