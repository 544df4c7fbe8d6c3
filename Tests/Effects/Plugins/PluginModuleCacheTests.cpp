/*
 * Round-trips module records through Format and Parse, then feeds Parse malformed text. The first
 * test formats one good and one failed record into a single text and compares what comes back
 * field by field. The second checks how many records each text yields. Parse takes a pointer and a
 * length, so ParseText hands over both from a string and no file is involved.
 */
#include "Effects/Plugins/PluginModuleCache.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::vector<PluginModuleRecord> ParseText(const std::string& text)
{
    return PluginModuleCache::Parse(text.data(), text.size());
}

} // namespace

TEST(PluginModuleCache, RecordsSurviveWritingAndReading)
{
    PluginModuleRecord good;
    good.path = "/vst/a b.so";
    good.modified = 1001;
    good.vendor = "Vendor & Co";
    // Ids whose escapes are followed by hexadecimal digits must come back whole.
    for (uint32_t uid : { 0x74476146u, 0x00414243u, 0x41000142u, 0x7f20ff41u, 0u })
        good.entries.push_back({ UString("Effect <1>"), UString("Product"), uid });
    // Must stay the last entry: the check on entries.back() below depends on its name and
    // description being equal.
    good.entries.push_back({ UString("Same"), UString("Same"), 5 });
    PluginModuleRecord failed;
    failed.path = "/vst/crash.so";
    failed.modified = -7;
    failed.failed = true;

    const std::string text = PluginModuleCache::Format({ good, failed });
    const std::vector<PluginModuleRecord> read = ParseText(text);
    ASSERT_EQ(read.size(), 2u) << text;
    EXPECT_EQ(read[0].path, good.path);
    EXPECT_EQ(read[0].modified, 1001);
    EXPECT_FALSE(read[0].failed);
    EXPECT_EQ(read[0].vendor, good.vendor);
    ASSERT_EQ(read[0].entries.size(), good.entries.size());
    for (size_t i = 0; i < good.entries.size(); ++i) {
        EXPECT_EQ(read[0].entries[i].uid, good.entries[i].uid) << i;
        EXPECT_EQ(read[0].entries[i].name, good.entries[i].name) << i;
    }
    // A description equal to the name is not written.
    EXPECT_TRUE(read[0].entries.back().description.IsEmpty());
    EXPECT_EQ(read[1].path, failed.path);
    EXPECT_EQ(read[1].modified, -7);
    EXPECT_TRUE(read[1].failed);
    EXPECT_TRUE(read[1].entries.empty());
    // Pins the whole element of a failed record: no vendor, no children, and the negative time
    // with its sign.
    EXPECT_NE(text.find("<Module Path=\"/vst/crash.so\" Modified=\"-7\" Failed=\"1\"/>"), std::string::npos) << text;
}

TEST(PluginModuleCache, DamagedCachesReadAsEmptyOrLoseOnlyTheirBadModules)
{
    const struct {
        const char* text;
        size_t modules;
    } cases[] = {
        { "", 0 },
        { "not xml", 0 },
        { "<Modules><Module Path=\"/a.so\"", 0 },
        { "<Other><Module Path=\"/a.so\"/></Other>", 0 },
        { "<Module Path=\"/a.so\"/>", 0 }, // a scan file, not the cache
        { "<Modules/>", 0 },
        { "<Modules><Module Path=\"/a.so\"/><Module/><Module Path=\"/b.so\" Modified=\"12x\"/>"
          "<Module Path=\"/c.so\" Modified=\"99999999999\"/><Other Path=\"/d.so\"/></Modules>",
            1 },
    };
    // The last text has five elements and yields one record. A missing Modified is accepted, while
    // a missing path, a time with trailing letters, a time too large for 32 bits and a foreign
    // element name are not.
    for (const auto& c : cases)
        EXPECT_EQ(ParseText(c.text).size(), c.modules) << c.text;
    EXPECT_TRUE(PluginModuleCache::Parse(nullptr, 0).empty());
}
