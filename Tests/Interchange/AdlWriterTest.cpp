#include "Interchange/AdlWriter.h"

#include "Session/Document/Session.h"
#include "Support/FullDisk.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(AdlTimes, TheTimeCodeCountsFramesAndSamplesAtTheSessionRate)
{
    const struct {
        int64_t ms;
        int32_t rate;
        const char* text;
    } cases[] = {
        { 0, 48000, "00|00|00|00.0000" },
        { 1500, 48000, "00|00|01|12.0960" },
        { 1500, 44100, "00|00|01|12/0882" },
        { 3723040, 48000, "01|02|03|01.0000" },
        { 999, 96000, "00|00|00|24.3744" },
        { -5, 48000, "00|00|00|00.0000" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AdlWriter::FormatTime(c.ms, c.rate), c.text);
    }
}

TEST(AdlWriterFile, AFailedWriteLeavesTheFileThatWasThere)
{
    TempDir dir;
    const std::string path = dir.File("Show.adl");
    std::ofstream(path) << "the list written before";
    AdlWriter writer(Session::GetCurrent());
    bool written = true;
    {
        FullDisk full;
        written = writer.Write(UString(path.c_str()));
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFile(path), "the list written before");
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);
    // Written whole once the disk takes it.
    ASSERT_TRUE(writer.Write(UString(path.c_str())));
    const std::string text = ReadFile(path);
    EXPECT_EQ(text.rfind("<ADL>\n", 0), 0u);
    EXPECT_NE(text.find("</ADL>\n"), std::string::npos);
}
