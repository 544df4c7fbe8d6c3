// The rules behind the region properties sheet that need no window: the shortened file path of
// the File row and whether a region counts as music by default.
#include "Dialogs/RegionProperties.h"

#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Wave/AudioFile.h"

#include <gtest/gtest.h>

namespace {

TEST(RegionPropertiesRules, TheFilePathShowsAtMostItsLastFolder)
{
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {
        { "/home/ann/radio/take.wav", ".../radio/take.wav" },
        { "/a/b/take.wav", ".../b/take.wav" },
        { "/audio/take.wav", "audio/take.wav" },
        { "/take.wav", "take.wav" },
        { "take.wav", "take.wav" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortenFilePath(c.path), c.shown) << c.path;
}

TEST(RegionPropertiesRules, MusicByDefaultNeedsAnImportedLongRegionOfLowDynamics)
{
    const struct {
        bool imported;
        int lengthMs;
        int channels;
        float dynamics;
        bool music;
    } cases[] = {
        { true, 8000, 2, 0.49f, true },
        { true, 7999, 2, 0.1f, false }, // too short
        { false, 60000, 2, 0.1f, false }, // not imported from outside
        { true, 60000, 2, 0.5f, false }, // too dynamic for stereo
        { true, 60000, 1, 0.34f, true },
        { true, 60000, 1, 0.35f, false }, // too dynamic for mono
    };
    for (const auto& c : cases) {
        N::Ref<AudioFile> file(new AudioFile());
        file->SetChannels(c.channels);
        file->SetDynamics(c.dynamics);
        N::Ref<MetaData> meta(new MetaData);
        if (c.imported) {
            N::Property path("/music/Band/Album/song.mp3");
            meta->SetValue(UString("OriginalPath"), &path);
        }
        file->SetMetaData(meta.get());
        N::Ref<Region> region(new Region(0, UString("r"), c.lengthMs, 0));
        region->SetFile(file.get());
        EXPECT_EQ(IsMusicByDefault(*region, file.get()), c.music) << c.lengthMs << " " << c.channels << " " << c.dynamics;
        // The region's own value decides over the default.
        region->SetValue(RegionNames::IsMusic(), N::GetBoolean(!c.music));
        EXPECT_EQ(IsMusicRegion(*region), !c.music);
    }
    N::Ref<Region> noFile(new Region(0, UString("no file"), 60000, 0));
    EXPECT_FALSE(IsMusicByDefault(*noFile, nullptr));
}

} // namespace
