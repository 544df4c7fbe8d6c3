#include "TestMain.h"
#include "Foundation/Text/TimeText.h"
#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/string.h>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <stdlib.h>
#include <unistd.h>

namespace TestSupport {

const std::string& GetTestHome()
{
    static std::string home;
    return home;
}

void PrepareProcess()
{
    std::string& home = const_cast<std::string&>(GetTestHome());
    if (!home.empty())
        return;
    // A test that starts this program as a child for a run of its own gives it that run's home,
    // which the child then neither makes nor removes.
    if (const char* given = getenv("QS_TEST_HOME"); given && *given) {
        home = given;
        setenv("QS_KEEP_TEST_HOME", "1", 1);
    } else {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/qs-test.XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        home = pattern;
        // Removed however the program returns or exits (also after only listing its tests, or
        // when the toolkit did not start); not by a child a test forked, as it is the parent's.
        static const pid_t owner = getpid();
        atexit([] {
            if (getpid() == owner)
                CleanupProcess();
        });
    }
    for (const char* sub : {"data", "config", "cache", "tmp"})
        std::filesystem::create_directories(home + "/" + sub);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    setenv("XDG_DATA_DIRS", (home + "/share").c_str(), 1);
    setenv("TMPDIR", (home + "/tmp").c_str(), 1);
    InitProcessLocale();
}

void FailOnWxAsserts()
{
    wxSetAssertHandler([](const wxString& file, int line, const wxString& function, const wxString& condition,
                           const wxString& message) {
        ADD_FAILURE_AT(file.utf8_str().data(), line)
            << "wxWidgets assertion \"" << condition.utf8_str().data() << "\" in " << function.utf8_str().data()
            << ": " << message.utf8_str().data();
    });
}

void CleanupProcess()
{
    if (!GetTestHome().empty() && !getenv("QS_KEEP_TEST_HOME")) {
        std::error_code ec;
        std::filesystem::remove_all(GetTestHome(), ec);
    }
}

} // namespace TestSupport
