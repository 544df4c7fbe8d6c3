/*
 * Checks the two static bit rate functions of the options dialog without opening a window. The
 * first test runs a table of format, channel, profile and rate combinations through
 * OfferedBitRates and compares the length and both ends of the returned list. The second takes two
 * MP3 lists from that same function and checks which entry NearestBitRate picks for a stored rate.
 */
#include "AudioFiles/Export/ExportFormats.h"
#include "Dialogs/ExportOptionsDialog.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ExportOptionsBitRates, TheListFollowsFormatChannelsProfileAndRate)
{
    using F = ExportFormats;
    struct Case {
        const char* what;
        unsigned id;
        bool mono, he;
        // A rate of 0 stands for no conversion, and effective then carries the session's rate.
        unsigned rate, effective;
        int first, last;
        size_t count;
    };
    const Case cases[] = {
        { "MP3 at 44100: High", F::kMp3, false, false, 44100, 44100, 32, 320, 14 },
        { "MP3 at 32000: High", F::kMp3, false, false, 32000, 32000, 32, 320, 14 },
        { "MP3 at 22050: Low", F::kMp3, false, false, 22050, 22050, 8, 160, 14 },
        { "MP3 at 16000: Low", F::kMp3, true, false, 16000, 16000, 8, 160, 14 },
        { "MP3 at 11025: Lowest", F::kMp3, false, false, 11025, 11025, 8, 64, 8 },
        { "MP3 without conversion at a 48000 session", F::kMp3, false, false, 0, 48000, 32, 320, 14 },
        { "MP2", F::kMpeg, true, false, 0, 44100, 128, 384, 7 },
        { "Opus mono", F::kOpus, true, false, 48000, 48000, 12, 256, 16 },
        { "Opus stereo", F::kOpus, false, false, 48000, 48000, 20, 384, 16 },
        { "AAC-LC stereo at 48000: High", F::kAac, false, false, 48000, 48000, 32, 320, 14 },
        { "AAC-LC mono at 48000: High without 320", F::kAac, true, false, 48000, 48000, 32, 256, 13 },
        { "AAC-LC mono at 22050: Low without 160", F::kAac, true, false, 22050, 22050, 8, 144, 13 },
        { "AAC-HE stereo at 44100", F::kAac, false, true, 44100, 44100, 32, 80, 6 },
        { "AAC-HE stereo without conversion", F::kAac, false, true, 0, 48000, 24, 64, 6 },
        { "AAC-HE mono at 32000", F::kAac, true, true, 32000, 32000, 16, 40, 4 },
        { "AAC-HE mono at 24000", F::kAac, true, true, 24000, 24000, 12, 32, 4 },
        { "Video follows the AAC lists", F::kVideoId, false, true, 44100, 44100, 32, 80, 6 },
    };
    for (const Case& c : cases) {
        const std::vector<int> list = ExportOptionsDialog::OfferedBitRates(c.id, c.mono, c.he, c.rate, c.effective);
        // This has to stop the test on a mismatch, because front() and back() are undefined on an
        // empty vector.
        ASSERT_EQ(list.size(), c.count) << c.what;
        EXPECT_EQ(list.front(), c.first) << c.what;
        EXPECT_EQ(list.back(), c.last) << c.what;
    }
    // Formats that offer no bit rate return an empty list.
    for (unsigned id : { F::kWav, F::kFlac, F::kAiff, F::kAlac })
        EXPECT_TRUE(ExportOptionsDialog::OfferedBitRates(id, false, false, 44100, 44100).empty()) << id;
}

TEST(ExportOptionsBitRates, AStoredRateTheListLacksSelectsTheNearestEntry)
{
    const std::vector<int> low = ExportOptionsDialog::OfferedBitRates(ExportFormats::kMp3, false, false, 22050, 22050);
    const std::vector<int> high = ExportOptionsDialog::OfferedBitRates(ExportFormats::kMp3, false, false, 44100, 44100);
    struct Case {
        const std::vector<int>* list;
        int kbps, selected;
    };
    // Rates outside the list go to its nearer end, others to the closest entry: 150 is 6 away from
    // 144 but 10 away from 160.
    const Case cases[] = {
        { &low, 320, 160 }, // a 320 kbps preset shown at a low rate: the top of the list
        { &high, 8, 32 },
        { &high, 192, 192 },
        { &high, 100, 96 },
        { &high, 0, 32 },
        { &low, 150, 144 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExportOptionsDialog::NearestBitRate(*c.list, c.kbps), c.selected) << c.kbps;
    // An empty list has nothing to pick from, so the answer is 0.
    EXPECT_EQ(ExportOptionsDialog::NearestBitRate({ }, 128), 0);
}
