// The settings the real program writes, read back from outside across restarts: the housekeeping
// tick's "Temp" group, a value the preferences keep in the layered settings, the window layout,
// and no element written as its address anywhere in the files the run leaves.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

bool StartAndWait(ProgramRun& run)
{
    return run.Start({}) && run.WaitForWindow(ProgramRun::kUntitledTitle);
}

void Quit(ProgramRun& run)
{
    EXPECT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

// The files under the folder whose bytes hold the text.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& text)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::skip_permission_denied))
        if (entry.is_regular_file() && ProgramRun::ReadFile(entry.path().string()).find(text) != std::string::npos)
            found.push_back(entry.path().string());
    return found;
}

// The stored pane layout, without the mark of the pane that was active when it was saved (which
// pane has the focus at exit is no part of the layout).
std::string LayoutLine(const std::string& preferences)
{
    const size_t at = preferences.find("EditLayout2=");
    if (at == std::string::npos)
        return std::string();
    std::string line = preferences.substr(at, preferences.find('\n', at) - at);
    const unsigned long kActive = 1ul << 14;
    for (size_t state = line.find("state="); state != std::string::npos; state = line.find("state=", state + 1)) {
        const size_t digits = state + 6, end = line.find(';', digits);
        const unsigned long value = std::stoul(line.substr(digits, end - digits)) & ~kActive;
        line.replace(digits, end - digits, std::to_string(value));
    }
    return line;
}

} // namespace

TEST(SettingsProgram, SettingsAndLayoutSurviveRestartsWholeAndNoAddressIsWritten)
{
    ProgramRun run;
    // A settings file as an older build left it: the "Temp" group written as an address beside a
    // value the preferences keep.
    std::filesystem::create_directories(run.Folder().File("data/Quillstone"));
    std::ofstream(run.SettingsFile()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                         "<Config Temp=\"Element:0x5625eb220680\">\n"
                                         " <Interface>\n  <Defaults AutoTrackHeight=\"1\"/>\n </Interface>\n"
                                         "</Config>\n";

    ASSERT_TRUE(StartAndWait(run)) << run.Output();
    // The first housekeeping tick cleans the audio folder and records the day.
    ASSERT_TRUE(ProgramRun::WaitUntil(
        [&] { return ProgramRun::ReadFile(run.SettingsFile()).find("LastClean=\"") != std::string::npos; }, 30000))
        << ProgramRun::ReadFile(run.SettingsFile());
    Quit(run);
    const std::string layout = LayoutLine(ProgramRun::ReadFile(run.PreferencesFile()));
    EXPECT_FALSE(layout.empty()) << ProgramRun::ReadFile(run.PreferencesFile());

    ASSERT_TRUE(StartAndWait(run)) << run.Output();
    Quit(run);

    const std::string settings = ProgramRun::ReadFile(run.SettingsFile());
    EXPECT_NE(settings.find("<Temp LastClean=\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("AutoTrackHeight=\"1\""), std::string::npos) << settings;
    EXPECT_EQ(LayoutLine(ProgramRun::ReadFile(run.PreferencesFile())), layout);
    EXPECT_EQ(FilesHolding(run.Folder().Path(), "Element:0x"), std::vector<std::string>());
}
