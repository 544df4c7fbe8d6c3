#include "AudioFiles/Codecs/Decoders.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Session/Pool/DecodeAudioFile.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/utils.h>

#include <cstdint>
#include <fstream>
#include <vector>

namespace {
bool g_busyWhileOpening = false;

// A decoder that only notes whether the busy cursor is up when it is asked.
struct BusyProbe : AudioDecoder {
    bool Open(DecoderInfo& info) override
    {
        g_busyWhileOpening = wxIsBusy();
        info.frames = 0;
        return false;
    }
    bool Start(AudioFile*, AudioFile*, uint64_t) override { return false; }
};
} // namespace

// With a display, decoding shows the busy cursor while it runs and takes it away again.
TEST(DecodeAudioFileGui, BusyCursorLastsAsLongAsTheCall)
{
    TempDir dir;
    std::vector<char> snd(66 + 200, 0);
    snd[0] = 1;
    snd[30] = 100; // 100 frames
    std::ofstream(dir.File("Beep.snd"), std::ios::binary).write(snd.data(), std::streamsize(snd.size()));
    const DecoderRegistry saved = GetDecoderRegistry();
    GetDecoderRegistry().flac = [](const DecoderSource&) -> AudioDecoder* { return new BusyProbe; };
    EXPECT_FALSE(wxIsBusy());
    AudioFile* out = DecodeAudioFile(wxString::FromUTF8(dir.File("Beep.snd")), wxString::FromUTF8(dir.File("Beep^.wav")),
        44100, 1 | 512, nullptr, 0, nullptr, 0, 0, nullptr);
    GetDecoderRegistry() = saved;
    EXPECT_TRUE(g_busyWhileOpening);
    EXPECT_FALSE(wxIsBusy());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetLength(), 2);
    out->Release();
}
