// Entry point of the test programs that need a display: a real wxApp with GTK started.
#include "TestMain.h"
#include "Foundation/Files/FileHelpers.h"
#include <gtest/gtest.h>
#include <wx/wx.h>
#include <cstdlib>
#include <string>

namespace {
class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};
} // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

// GTK, fontconfig and D-Bus keep caches for the life of the process; leak reports there say
// nothing of ours, so these programs check memory errors but not leaks. No strict string checks:
// GTK's style sheet reader calls strspn on the rest of the sheet for every token, and a strict
// check measures that rest each time, which made loading the theme take over a second of every
// test program's run. The tests without a display keep them.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

int main(int argc, char** argv)
{
    TestSupport::PrepareProcess();
    setenv("GDK_BACKEND", "x11", 0);
    // No accessibility bridge: it would start a session bus and its launcher on the test's
    // display for every test, which outlive the test until the display goes.
    setenv("NO_AT_BRIDGE", "1", 0);
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::string(argv[i]).rfind("--gtest_list_tests", 0) == 0;
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (done by the build) needs no display.
    if (listing)
        return RUN_ALL_TESTS();
    if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit())
        return 2;
    UseXdgFileLayout();
    TestSupport::FailOnWxAsserts();
    // Messages go to standard error: the GUI log target would show them in a modal box, which
    // waits for a click that never comes.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    TestSupport::CleanupProcess();
    return result;
}
