// The engine's monitor record: the buffer loads as published, the volume of the audio folder as
// df shows it, and the flags of the sources that are absent.
#include "Engine/Core/EngineGlobals.h"
#include "Engine/Core/EngineMonitor.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(EngineMonitor, RecordCarriesTheLoadsAndTheVolumeOfTheAudioFolder)
{
    TempDir folder;
    PlaybackBufferLoad() = 0.25;
    RecordBufferLoad() = 0.75;
    AudioCallbackLoad() = 0.5;
    DropoutCount() = 2;
    const EngineMonitorRecord record = ReadEngineMonitor(folder.Path());
    EXPECT_DOUBLE_EQ(record.loads[0], 0.25);
    EXPECT_DOUBLE_EQ(record.loads[1], 0.75);
    EXPECT_DOUBLE_EQ(record.loads[4], 0.5);
    EXPECT_EQ(record.dropouts, 2u);
    EXPECT_TRUE(record.hasProcessorLoad);
    ASSERT_TRUE(record.hasVolumeFill);
    FILE* df = popen(("df --output=pcent '" + folder.Path() + "' | tail -1").c_str(), "r");
    ASSERT_NE(df, nullptr);
    int percent = -1;
    ASSERT_EQ(fscanf(df, " %d%%", &percent), 1);
    pclose(df);
    EXPECT_NEAR(record.loads[3] * 100, percent, 1.0);

    // A folder that does not exist: no fourth source, at once even within 100 ms.
    const EngineMonitorRecord missing = ReadEngineMonitor(folder.File("gone/away"));
    EXPECT_FALSE(missing.hasVolumeFill);
    EXPECT_EQ(missing.loads[3], 0);
    PlaybackBufferLoad() = 0;
    RecordBufferLoad() = 0;
    AudioCallbackLoad() = 0;
    DropoutCount() = 0;
}
