/*
 * Checks how targets are handed to the desktop's opener and how programs are started. The
 * OpenWithSystem tests put a recorder in the launch hook, so they compare the argument vector that
 * would have been run instead of opening anything. The SpawnDetached tests start real processes
 * and judge them by the result and the files left behind.
 */
#include "Platform/DesktopServices.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <chrono>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

std::vector<std::vector<std::string>> s_launched;
bool s_launchResult = true;

bool RecordLaunch(const char* const* argv)
{
    // The strings are copied, so the record does not depend on the lifetime of the caller's array,
    // which ends at a null pointer as for exec.
    std::vector<std::string> args;
    for (; *argv; ++argv)
        args.push_back(*argv);
    s_launched.push_back(args);
    return s_launchResult;
}

class OpenWithSystemTest : public testing::Test {
protected:
    void SetUp() override
    {
        s_launched.clear();
        s_launchResult = true;
        GetDesktopHooks().Launch = RecordLaunch;
    }
    // The hook outlives the fixture, so a recorder left in place would catch launches of later
    // tests.
    void TearDown() override { GetDesktopHooks().Launch = nullptr; }
    wxLogNull m_quiet;
};

// Polls because a detached program may still be working when the spawn call returns; 200 tries of
// 25 ms give it about five seconds.
bool WaitForFile(const std::string& path)
{
    struct stat info;
    for (int i = 0; i < 200; ++i) {
        if (stat(path.c_str(), &info) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

} // namespace

TEST_F(OpenWithSystemTest, DocumentLinksOnlyForWebAndMail)
{
    // The scheme is matched whole and without regard to case: "HTTPS:" passes, while "httpx:" and
    // a leading space do not.
    const struct {
        const char* target;
        bool opened;
    } cases[] = {
        {"https://example.org/show?id=1&x=$(rm -rf ~)", true},
        {"http://example.org", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"mailto:editor@example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"smb://server/share", false},
        {"/usr/bin/xterm", false},
        {"Notes.desktop", false},
        {"httpx://example.org", false},
        {" https://example.org", false},
        {"", false},
    };
    for (const auto& c : cases) {
        s_launched.clear();
        EXPECT_EQ(OpenWithSystem(c.target, true), c.opened) << c.target;
        // Stops the test on a wrong count, since the next check reads element 0.
        ASSERT_EQ(s_launched.size(), c.opened ? 1u : 0u) << c.target;
        if (c.opened) {
            EXPECT_EQ(s_launched[0], (std::vector<std::string> {"xdg-open", c.target}));
        }
    }
}

TEST_F(OpenWithSystemTest, ProgramTargetsGoAsOneArgument)
{
    const struct {
        const char* target;
        const char* argument;
    } cases[] = {
        {"/tmp/Quillstone-1/QuillstonePRO.pkg", "/tmp/Quillstone-1/QuillstonePRO.pkg"},
        {"/home/me/My Show; rm -rf ~.qstx", "/home/me/My Show; rm -rf ~.qstx"},
        {"--help", "./--help"}, // never read as an option of the opener
        {"file:///home/me/Audio", "file:///home/me/Audio"},
    };
    for (const auto& c : cases) {
        s_launched.clear();
        EXPECT_TRUE(OpenWithSystem(c.target)) << c.target;
        ASSERT_EQ(s_launched.size(), 1u);
        EXPECT_EQ(s_launched[0], (std::vector<std::string> {"xdg-open", c.argument}));
    }
    // An empty target must not reach the launcher: the one record is still that of the last loop
    // pass.
    EXPECT_FALSE(OpenWithSystem(""));
    EXPECT_TRUE(s_launched.size() == 1u);
    s_launchResult = false;
    EXPECT_FALSE(OpenWithSystem("/tmp/a.pkg"));
}

TEST(SpawnDetached, PassesTheArgumentVectorWithoutAShell)
{
    TempDir dir;
    // A shell would expand, split or run these; the program must see one literal name.
    std::string name = dir.File("a b;$(touch x)`y`*");
    const char* argv[] = {"touch", name.c_str(), nullptr};
    EXPECT_TRUE(SpawnDetached(argv));
    EXPECT_TRUE(WaitForFile(name));
    struct stat info;
    EXPECT_NE(stat(dir.File("x").c_str(), &info), 0);
}

TEST(SpawnDetached, ReportsAProgramThatCannotStart)
{
    wxLogNull quiet;
    const char* missing[] = {"/nonexistent/opener", "x", nullptr};
    EXPECT_FALSE(SpawnDetached(missing));
    // A vector without even a program name must fail too.
    const char* empty[] = {nullptr};
    EXPECT_FALSE(SpawnDetached(empty));
}

TEST(DeviceServices, MicrophoneIsAllowedAndHapticsDoNothing)
{
    PerformHapticFeedback();
    EXPECT_TRUE(CheckMicrophoneAccess());
    EXPECT_TRUE(IsMicrophoneAccessGranted());
}
