// What the service program reads out of a request and the WAV file, and the result it writes.
#include "Transcription/Server/ServerRequest.h"
#include "Transcription/Service/TranscriptionBlock.h"

#include "ObjectModel/Elements/Collection.h"
#include "Session/Transcription/Transcription.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace TranscriptionServer;

namespace {

// Builds a header with no samples behind it: dataBytes is just the length the data chunk declares.
// The result is 56 bytes long: 12 for RIFF and WAVE, 12 for LIST, 24 for fmt and 8 for the data
// chunk's head.
std::vector<uint8_t> Wav(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataBytes,
    bool dataFirst = false)
{
    std::vector<uint8_t> out;
    auto text = [&out](const char* s) { out.insert(out.end(), s, s + 4); };
    auto u32 = [&out](uint32_t v) {
        // Low byte first whatever the host's byte order, as WAV needs: 16000 is 0x3E80 and goes
        // out as 80 3E 00 00.
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&out](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    text("RIFF");
    u32(36 + dataBytes);
    text("WAVE");
    auto data = [&] {
        text("data");
        u32(dataBytes);
    };
    if (dataFirst)
        data();
    text("LIST"); // a chunk to step over, of odd size
    // The declared size is 3, but four bytes follow, since RIFF pads chunks to an even length. A
    // reader that steps 3 bytes instead of 4 lands on the pad byte and misses "fmt ".
    u32(3);
    out.insert(out.end(), { 'a', 'b', 'c', 0 });
    text("fmt ");
    u32(16);
    u16(tag);
    u16(channels);
    u32(rate);
    // Bytes per second: 16000 * 1 * 16 / 8 = 32000, so the 32000 data bytes of the accepted cases
    // stand for one second.
    u32(rate * channels * bits / 8);
    u16(uint16_t(channels * bits / 8));
    u16(bits);
    if (!dataFirst)
        data();
    return out;
}

} // namespace

TEST(ServerRequest, PathAndConfigurationAreReadWithinThePayload)
{
    std::vector<char> payload(64, 'x');
    // The 16 bytes are the path (6), its NUL, one byte in between, the configuration (7) and its
    // NUL. The configuration thus starts at path length + 2 = 8, and the x bytes behind its NUL
    // must not show up in it.
    std::memcpy(payload.data(), "/a.wav\0?{\"k\":1}\0", 16);
    Request request;
    std::string error;
    ASSERT_TRUE(ReadRequest(payload.data(), payload.size(), request, error));
    EXPECT_EQ(request.path, "/a.wav");
    EXPECT_EQ(request.configuration, "{\"k\":1}");

    // The configuration runs at most to the payload's end; a path without its NUL is refused,
    // and so is an empty one.
    std::memcpy(payload.data(), "/b.wav\0?", 8);
    // Fills the other 56 bytes without a NUL, so the payload's size is the one thing that can end
    // the configuration.
    std::memset(payload.data() + 8, 'y', payload.size() - 8);
    ASSERT_TRUE(ReadRequest(payload.data(), payload.size(), request, error));
    EXPECT_EQ(request.configuration, std::string(payload.size() - 8, 'y'));
    std::memset(payload.data(), 'z', payload.size());
    EXPECT_FALSE(ReadRequest(payload.data(), payload.size(), request, error));
    // A NUL in the first byte gives a path of length 0, where the call before found no NUL in all
    // 64 bytes.
    payload[0] = 0;
    EXPECT_FALSE(ReadRequest(payload.data(), payload.size(), request, error));
    EXPECT_FALSE(error.empty());
}

TEST(ServerRequest, OnlySixteenKilohertzMonoSixteenBitWavIsTaken)
{
    const struct {
        std::vector<uint8_t> header;
        uint64_t fileSize; // 0: the header and all samples
        bool ok;
        uint64_t dataBytes;
    } cases[] = {
        { Wav(1, 1, 16000, 16, 32000), 0, true, 32000 },
        { Wav(0xFFFE, 1, 16000, 16, 32000), 0, true, 32000 },
        { Wav(1, 1, 16000, 16, 32000), 100, true, 100 - 56 }, // a cut file: only what is there
        { Wav(1, 1, 44100, 16, 100), 0, false, 0 },
        { Wav(1, 2, 16000, 16, 100), 0, false, 0 },
        { Wav(1, 1, 16000, 8, 100), 0, false, 0 },
        { Wav(3, 1, 16000, 16, 100), 0, false, 0 },
        { Wav(1, 1, 16000, 16, 100, true), 0, false, 0 }, // samples before the format
        { std::vector<uint8_t>(44, 0), 0, false, 0 },
        { Wav(1, 1, 16000, 16, 100), 0, false, 0 }, // see below: cut inside the header
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // The last case hands over 30 of its 56 bytes: RIFF and LIST take 24, so the cut falls
        // inside the size field of the fmt chunk.
        const size_t size = i + 1 == std::size(cases) ? 30 : c.header.size();
        WavFormat format;
        std::string error;
        // Case 0 gets 56 + 32000 = 32056. The cut file states 100, which leaves 44 bytes of
        // samples although its header declares 32000.
        const uint64_t fileSize = c.fileSize ? c.fileSize : c.header.size() + c.dataBytes;
        EXPECT_EQ(ReadWavHeader(c.header.data(), size, fileSize, format, error), c.ok) << i;
        if (c.ok) {
            // The data chunk comes last in the accepted headers, so the samples start right where
            // the header ends.
            EXPECT_EQ(format.dataOffset, c.header.size()) << i;
            EXPECT_EQ(format.dataBytes, c.dataBytes) << i;
        } else {
            EXPECT_FALSE(error.empty()) << i;
        }
    }
}

TEST(ServerRequest, TheResultIsTheSegmentsFormWithoutFillers)
{
    EXPECT_EQ(ResultWord("hello"), "hello");
    // The dictionary marks a further pronunciation of a word with a number in brackets, which is
    // no part of the text.
    EXPECT_EQ(ResultWord("read(2)"), "read");
    for (const char* filler : { "<s>", "</s>", "<sil>", "[NOISE]", "++UH++", "" })
        EXPECT_EQ(ResultWord(filler), "") << filler;

    // The empty segment in the middle must leave no trace in the JSON. Times are written with
    // three decimals, so 3723.4564 becomes 3723.456, and the quotes in a word are escaped.
    const std::string json = ResultJson({ { { "good", 0.1, 0.4 }, { "say \"hi\"", 0.5, 0.9 } }, {},
        { { "later", 3723.4564, 3724.0 } } });
    EXPECT_EQ(json,
        "{\"segments\":[{\"words\":[{\"text\":\"good\",\"start\":0.100,\"end\":0.400},"
        "{\"text\":\"say \\\"hi\\\"\",\"start\":0.500,\"end\":0.900}]},"
        "{\"words\":[{\"text\":\"later\",\"start\":3723.456,\"end\":3724.000}]}]}");
    // Reads the JSON back with the program's own parser, so that writer and reader agree on the
    // form, the escaped quotes included.
    N::Ref<Transcription> transcript(new Transcription(nullptr));
    ASSERT_TRUE(transcript->ParseResult(UString(json.c_str()), false));
    EXPECT_EQ(std::string(TextElement::GetText(transcript.get()).c_str()), "good say \"hi\" later");
}
