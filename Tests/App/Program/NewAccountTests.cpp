// The real program on a new account: a HOME with none of its XDG folders (no ~/.config,
// ~/.local or ~/.cache) and no XDG variables but the runtime folder. It makes its folders
// (private to the user) before it writes into them, shows no settings error while it runs and
// writes no error at its end, and its preferences and settings are there for the next start.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

unsigned Mode(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? unsigned(info.st_mode & 07777) : 0u;
}

} // namespace

TEST(NewAccount, TheProgramMakesItsFoldersBeforeItWritesThem)
{
    ProgramRun run;
    for (const char* sub : { "config", "data", "cache" })
        std::filesystem::remove_all(run.Folder().File(sub));
    for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        run.SetEnv(name, nullptr);
    const std::string home = run.Folder().Path();

    ASSERT_TRUE(run.Start({}));
    ASSERT_TRUE(run.WaitForWindow(ProgramRun::kUntitledTitle)) << run.Output();
    // Give an error box the moment it would take to appear.
    ProgramRun::WaitUntil([&] { return run.VisibleWindowNames().size() > 1; }, 3000);
    EXPECT_EQ(run.VisibleWindowNames(), std::vector<std::string> { ProgramRun::kUntitledTitle });
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();

    const std::string output = run.Output();
    for (const char* error :
        { "can't open user configuration file", "Failed to create a temporary file name", "can't open file" })
        EXPECT_EQ(output.find(error), std::string::npos) << error << "\n" << output;
    EXPECT_EQ(Mode(home + "/.config"), 0700u);
    EXPECT_TRUE(std::filesystem::is_regular_file(home + "/.config/Quillstone.conf")) << output;
    EXPECT_EQ(Mode(home + "/.local/share/Quillstone"), 0700u);
    EXPECT_TRUE(std::filesystem::is_regular_file(home + "/.local/share/Quillstone/Config.xml")) << output;
    EXPECT_FALSE(run.SanitizerReported()) << output;
}
