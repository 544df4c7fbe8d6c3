// The real program's command-line export and its end by SIGTERM: "-Export" renders the session
// into a WAV file and ends the program by itself, an export that cannot be made ends it with a
// failure status, and SIGTERM during playback with unsaved changes leaves the backup that the
// next start recovers.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// A show with one two-second stereo tone region at the start.
std::string MakeShow(ProgramRun& run)
{
    const std::string folder = run.Folder().File("Shows");
    std::filesystem::create_directories(folder + "/Audio");
    const std::string tone = folder + "/Audio/a.wav";
    EXPECT_EQ(system(("sox -n -r 48000 -c 2 -b 16 '" + tone + "' synth 2 sine 440").c_str()), 0);
    const std::string show = folder + "/Show.qstx";
    std::ofstream(show) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<Session Version=\"Quillstone 1.00.1\" Samplerate=\"48000\">"
                           "<AudioPool Path=\"Audio\"><File Id=\"1\" Name=\"a.wav\"/></AudioPool>"
                           "<Tracks Count=\"1\"><Track Name=\"One\">"
                           "<Region Ref=\"1\" Start=\"00.000\" Length=\"02.000\" Name=\"Tone\"/>"
                           "</Track></Tracks></Session>\n";
    return show;
}

} // namespace

TEST(CommandLineExport, WritesTheSessionsMixAndEndsTheProgram)
{
    ProgramRun run;
    const std::string show = MakeShow(run);
    const std::string out = run.Folder().File("out.wav");
    ASSERT_TRUE(run.Start({ show, "-Export", out })) << run.Output();
    EXPECT_EQ(run.Wait(60000), 0) << run.Output();
    ASSERT_TRUE(std::filesystem::exists(out)) << run.Output();
    EXPECT_EQ(Trimmed(run.Tool("soxi -c '" + out + "'")), "2");
    EXPECT_EQ(Trimmed(run.Tool("soxi -r '" + out + "'")), "48000");
    EXPECT_NEAR(atof(run.Tool("soxi -D '" + out + "'").c_str()), 2.0, 0.01);
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}

TEST(CommandLineExport, AnExportThatCannotBeMadeEndsWithAFailure)
{
    ProgramRun run;
    const std::string show = run.Folder().File("Empty.qstx");
    std::ofstream(show) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<Session Version=\"Quillstone 1.00.1\" Samplerate=\"48000\"></Session>\n";
    const std::string out = run.Folder().File("out.wav");
    ASSERT_TRUE(run.Start({ show, "-Export", out })) << run.Output();
    EXPECT_EQ(run.Wait(60000), 1) << run.Output();
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_NE(run.Output().find("could not be exported"), std::string::npos) << run.Output();
}

TEST(ForcedQuit, SigtermDuringPlaybackLeavesTheBackupTheNextStartRecovers)
{
    ProgramRun run;
    const std::string show = MakeShow(run);
    const std::string backup = run.Folder().File("data/Quillstone/Quillstone.backup");
    const std::string ready = run.Folder().File("ready.txt");
    run.SetEnv("QS_TEST_HOME", run.Folder().Path().c_str());
    run.SetEnv("QS_QUIT_CHILD_SESSION", show.c_str());
    run.SetEnv("QS_QUIT_CHILD_READY", ready.c_str());
    ASSERT_TRUE(run.StartProgram(QS_APP_GUI_TESTS, { "--gtest_filter=ForcedQuitChild.*" })) << run.Output();
    ASSERT_TRUE(ProgramRun::WaitUntil([&] { return std::filesystem::exists(ready); }, 60000)) << run.Output();
    ASSERT_TRUE(run.Signal(SIGTERM));
    EXPECT_EQ(run.Wait(60000), 0) << run.Output();
    run.SetEnv("QS_TEST_HOME", nullptr);
    run.SetEnv("QS_QUIT_CHILD_SESSION", nullptr);
    run.SetEnv("QS_QUIT_CHILD_READY", nullptr);
    // The child's test devices are not the program's: the program's first audio start would ask
    // about the devices it finds in their place.
    std::filesystem::remove(run.Folder().File("data/Quillstone/AudioDevices.xml"));

    ASSERT_TRUE(std::filesystem::exists(backup)) << run.Output();
    EXPECT_NE(ProgramRun::ReadFile(backup).find("Edited before SIGTERM"), std::string::npos);
    EXPECT_EQ(ProgramRun::ReadFile(show).find("Edited before SIGTERM"), std::string::npos);

    ASSERT_TRUE(run.Start({})) << run.Output();
    EXPECT_TRUE(run.WaitForWindow("Show (Recovered) - Quillstone PRO")) << run.Output();
    EXPECT_TRUE(run.Signal(SIGKILL));
    run.Wait();
    EXPECT_FALSE(run.SanitizerReported()) << run.Output();
}
