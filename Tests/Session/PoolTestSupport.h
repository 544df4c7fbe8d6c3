// Helpers of the session tests: captured log records and small WAV files written with the
// program's own writer.
#pragma once

#include "AudioFiles/Wave/AudioFile.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <filesystem>
#include <string>
#include <vector>

namespace PoolTest {

// Collects the wx log records of the main thread while it lives.
class LogCapture : public wxLog {
public:
    LogCapture() { m_previous = wxLog::SetActiveTarget(this); }
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }

    struct Entry {
        wxLogLevel level;
        std::string text;
    };
    std::vector<Entry> entries;

    bool Contains(wxLogLevel level, const std::string& text) const
    {
        for (const Entry& e : entries)
            if (e.level == level && e.text == text)
                return true;
        return false;
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        entries.push_back({ level, msg.utf8_string() });
    }

private:
    wxLog* m_previous = nullptr;
};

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
