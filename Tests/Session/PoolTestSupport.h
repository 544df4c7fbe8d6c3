// Helpers of the session tests: small WAV files written with the program's own writer.
#pragma once

#include "AudioFiles/Wave/AudioFile.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <filesystem>
#include <string>
#include <vector>

namespace PoolTest {

using ::LogCapture;

// A finished 16-bit WAV file of the given length at 44100 Hz.
inline void MakeWav(const std::string& path, int ms, uint32_t channels = 2, uint64_t rate = 44100)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const uint64_t frames = uint64_t(ms) * rate / 1000;
    auto* file = new AudioFile(UString(path.c_str()), frames, false, channels, rate, 2);
    ASSERT_TRUE(file->IsOK()) << path;
    std::vector<float> samples(size_t(frames * channels), 0.25f);
    file->WriteFloat(samples.data(), frames, 0, int(channels));
    file->EndWrite(UString());
    file->Release();
}

} // namespace PoolTest
