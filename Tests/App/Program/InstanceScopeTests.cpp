// One program per home folder: two homes of one user (one runtime folder) each keep their own
// program, and a launch in either home hands its document to the program of that home only.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

const char* const kSession = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<Session Version=\"Quillstone 1.00.1\" Samplerate=\"48000\"></Session>\n";

size_t Sockets(const std::string& folder)
{
    size_t count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        count += entry.is_socket() ? 1 : 0;
    return count;
}

} // namespace

TEST(InstanceScope, TwoHomesOfOneUserKeepTheirOwnProgramsAndDocuments)
{
    ProgramRun first;
    ProgramRun second;
    const std::string runtime = first.Folder().File("runtime");
    second.SetEnv("XDG_RUNTIME_DIR", runtime.c_str());
    std::ofstream(first.Folder().File("First.qstx")) << kSession;
    std::ofstream(second.Folder().File("Second.qstx")) << kSession;

    ASSERT_TRUE(first.Start({}));
    ASSERT_TRUE(first.WaitForWindow(ProgramRun::kUntitledTitle)) << first.Output();
    // The second home's program is one of its own, beside the first.
    ASSERT_TRUE(second.Start({}));
    ASSERT_TRUE(second.WaitForWindow(ProgramRun::kUntitledTitle)) << second.Output();
    EXPECT_EQ(Sockets(runtime + "/quillstone"), 2u);

    EXPECT_EQ(ProgramRun::WaitForPid(first.StartAnother({ "First.qstx" }, first.Folder().Path()), 30000), 0)
        << first.Output();
    EXPECT_EQ(
        ProgramRun::WaitForPid(second.StartAnother({ "Second.qstx" }, second.Folder().Path()), 30000), 0)
        << second.Output();
    EXPECT_TRUE(first.WaitForWindow("First - Quillstone PRO")) << first.Output();
    EXPECT_TRUE(second.WaitForWindow("Second - Quillstone PRO")) << second.Output();
    EXPECT_EQ(first.VisibleWindowNames(), std::vector<std::string> { "First - Quillstone PRO" });
    EXPECT_EQ(second.VisibleWindowNames(), std::vector<std::string> { "Second - Quillstone PRO" });

    // The first ends; the second still has its socket and its links.
    EXPECT_TRUE(first.Signal(SIGTERM));
    EXPECT_EQ(first.Wait(), 0) << first.Output();
    EXPECT_EQ(Sockets(runtime + "/quillstone"), 1u);
    std::ofstream(second.Folder().File("Third.qstx")) << kSession;
    EXPECT_EQ(ProgramRun::WaitForPid(second.StartAnother({ "Third.qstx" }, second.Folder().Path()), 30000), 0)
        << second.Output();
    EXPECT_TRUE(second.WaitForWindow("Third - Quillstone PRO")) << second.Output();
    EXPECT_TRUE(second.Signal(SIGTERM));
    EXPECT_EQ(second.Wait(), 0) << second.Output();
    EXPECT_FALSE(first.SanitizerReported()) << first.Output();
    EXPECT_FALSE(second.SanitizerReported()) << second.Output();
}
