// An empty text on the desktop clipboard, read by another program (xclip) while this one serves
// it: text of length zero, where wx's own text object would offer text and serve none.
#include "Platform/ClipboardText.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Runs the command on another thread while the event loop serves the clipboard; its exit code.
int RunServing(const std::string& command)
{
    std::atomic<int> code { -1 };
    std::atomic<bool> done { false };
    std::thread reader([&] {
        code = std::system(command.c_str());
        done = true;
    });
    wxStopWatch watch;
    while (!done && watch.Time() < 30000) {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
    reader.join();
    return code;
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ClipboardText, AnotherProgramReadsAnEmptyTextOfLengthZero)
{
    TempDir dir;
    const std::string out = dir.File("out");
    // Something else on the clipboard first.
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject("earlier"));
    wxTheClipboard->Close();
    EXPECT_EQ(RunServing("xclip -o -selection clipboard > '" + out + "' 2>/dev/null"), 0);
    EXPECT_EQ(Read(out), "earlier");

    ASSERT_TRUE(SetEmptyClipboardText());
    EXPECT_EQ(RunServing("xclip -o -selection clipboard > '" + out + "' 2>/dev/null"), 0);
    EXPECT_EQ(Read(out), "");
    EXPECT_EQ(RunServing("xclip -o -selection clipboard -t UTF8_STRING > '" + out + "' 2>/dev/null"), 0);
    EXPECT_EQ(Read(out), "");
}

} // namespace
