// The GIF structure check in front of the toolkit's decoder: sound GIFs (still and animated, as
// ffmpeg writes them) pass and decode as the toolkit decodes them, every cut of them and every
// damaged picture that made the toolkit leak or assert is refused before it sees them.
#include "Foundation/Files/GifStructure.h"
#include "Foundation/Files/FileHelpers.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/mstream.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Output(const std::string& command)
{
    Bytes out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    uint8_t buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.insert(out.end(), buffer, buffer + n);
    pclose(pipe);
    return out;
}

bool HaveFfmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

Bytes Ffmpeg(const std::string& arguments)
{
    return Output("ffmpeg -nostdin -v error " + arguments + " -f gif - 2>/dev/null");
}

// The GIF that a fuzz input found, from its first "GIF8" on.
Bytes FoundGif(const char* name, const char* corpus = "MP4Boxes")
{
    const char* source = getenv("QS_SOURCE_DIR");
    if (!source)
        return {};
    std::ifstream in(std::string(source) + "/Fuzz/Corpus/" + corpus + "/" + name, std::ios::binary);
    const Bytes all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = 0; i + 4 <= all.size(); ++i)
        if (all[i] == 'G' && all[i + 1] == 'I' && all[i + 2] == 'F' && all[i + 3] == '8')
            return Bytes(all.begin() + long(i), all.end());
    return {};
}

void AddGifHandler()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF))
        wxImage::AddHandler(new wxGIFHandler);
}

} // namespace

TEST(GifStructure, SoundGifsPassAndDecodeAsTheToolkitDecodesThem)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    AddGifHandler();
    const struct {
        const char* name;
        std::string arguments;
        int width, height;
    } cases[] = {
        { "still", "-f lavfi -i testsrc=size=40x30 -frames:v 1", 40, 30 },
        { "animated", "-f lavfi -i testsrc=size=64x48:rate=10 -frames:v 4", 64, 48 },
        { "two colours", "-f lavfi -i color=c=red:size=18x20 -frames:v 1", 18, 20 },
    };
    for (const auto& c : cases) {
        const Bytes gif = Ffmpeg(c.arguments);
        ASSERT_GT(gif.size(), 20u) << c.name;
        EXPECT_TRUE(IsSoundGif(gif.data(), gif.size())) << c.name;
        wxImage ours;
        ASSERT_TRUE(LoadImageFromBytes(gif.data(), gif.size(), ours)) << c.name;
        EXPECT_EQ(ours.GetSize(), wxSize(c.width, c.height)) << c.name;
        wxMemoryInputStream stream(gif.data(), gif.size());
        wxImage direct;
        ASSERT_TRUE(direct.LoadFile(stream, wxBITMAP_TYPE_GIF)) << c.name;
        ASSERT_EQ(direct.GetSize(), ours.GetSize()) << c.name;
        EXPECT_EQ(std::memcmp(direct.GetData(), ours.GetData(),
                      size_t(ours.GetWidth()) * size_t(ours.GetHeight()) * 3),
            0)
            << c.name;

        // Every cut before the trailer is refused.
        for (size_t cut = 0; cut < gif.size(); ++cut)
            ASSERT_FALSE(IsSoundGif(gif.data(), cut)) << c.name << " cut at " << cut;
    }
}

TEST(GifStructure, DamagedGifsAreRefusedBeforeTheToolkitSeesThem)
{
    AddGifHandler();
    // Screen, frame and code-size faults, an undefined code and a graphic control block of the
    // wrong size, built on one sound 2x2 picture: its LZW codes are clear, 0, 1, 1, 0, end.
    const Bytes sound = { 'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x80, 0, 0, // screen, 2-colour table
        0, 0, 0, 255, 255, 255, // the table
        0x21, 0xF9, 4, 0, 0, 0, 0, 0, // graphic control
        0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, // frame 2x2
        2, 3, 0x44, 0x02, 0x05, 0, // LZW: minimum 2, one sub-block of three bytes, end of data
        0x3B };
    ASSERT_TRUE(IsSoundGif(sound.data(), sound.size()));
    wxImage image;
    ASSERT_TRUE(LoadImageFromBytes(sound.data(), sound.size(), image));
    EXPECT_EQ(image.GetSize(), wxSize(2, 2));
    EXPECT_EQ(image.GetRed(0, 0), 0);
    EXPECT_EQ(image.GetRed(1, 0), 255);
    GifExtent extent;
    ASSERT_TRUE(IsSoundGif(sound.data(), sound.size(), &extent));
    EXPECT_EQ(extent.width, 2u);
    EXPECT_EQ(extent.height, 2u);
    EXPECT_EQ(extent.framePixels, 4u);
    // A frame that declares 65535 x 65535 pixels and ends its data early is sound in structure,
    // but the decoder would take four gigabytes for it: the picture is refused.
    Bytes huge = sound;
    for (size_t at = 32; at < 36; ++at)
        huge[at] = 0xFF;
    ASSERT_TRUE(IsSoundGif(huge.data(), huge.size(), &extent));
    EXPECT_EQ(extent.width, 65535u);
    EXPECT_EQ(extent.framePixels, 65535ull * 65535ull);
    wxImage tooLarge;
    EXPECT_FALSE(LoadImageFromBytes(huge.data(), huge.size(), tooLarge));
    // Data after the last pixel that the decoder passes over harmlessly keeps the picture sound.
    Bytes trailing(sound.begin(), sound.end() - 2);
    trailing.insert(trailing.end(), { 2, 0x10, 0x11, 0, 0x3B });
    EXPECT_TRUE(IsSoundGif(trailing.data(), trailing.size()));
    wxImage decoded;
    EXPECT_TRUE(LoadImageFromBytes(trailing.data(), trailing.size(), decoded));

    auto changed = [&](size_t at, uint8_t value) {
        Bytes b = sound;
        b[at] = value;
        return b;
    };
    const struct {
        const char* name;
        Bytes bytes;
    } damaged[] = {
        { "screen width 0", changed(6, 0) },
        { "screen height 0", changed(8, 0) },
        { "frame width 0", changed(32, 0) },
        { "frame height 0", changed(34, 0) },
        { "code size 1", changed(37, 1) },
        { "code size 12", changed(37, 12) },
        { "graphic control of 5 bytes", changed(21, 5) },
        { "undefined code", changed(39, 0x7C) },
        { "no trailer", Bytes(sound.begin(), sound.end() - 1) },
        { "unknown block", changed(sound.size() - 1, 0x99) },
        { "no frame", Bytes { 'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0, 0x3B } },
        { "another version", changed(4, '8') },
        { "found by the fuzzer: a cover", FoundGif("damaged-gif-cover.m4a") },
        { "found by the fuzzer: a chapter picture", FoundGif("damaged-gif-chapter.m4a") },
        // The decoder stops at the last pixel and reads on from the next sub-block as blocks: a
        // frame introducer there is a frame this check would not have seen.
        { "a frame introducer after the last pixel",
            [&] {
                Bytes b(sound.begin(), sound.end() - 2);
                b.insert(b.end(), { 2, 0x2C, 0x0C, 0, 0x3B });
                return b;
            }() },
        { "found by the fuzzer: a frame with a code size of 12 in the data after the last pixel",
            FoundGif("frame-hidden-after-last-pixel.gif", "GifPicture") },
    };
    for (const auto& d : damaged) {
        if (d.bytes.empty())
            continue; // the fuzz corpus is not at hand outside ctest
        EXPECT_FALSE(IsSoundGif(d.bytes.data(), d.bytes.size())) << d.name;
        wxImage refused;
        EXPECT_FALSE(LoadImageFromBytes(d.bytes.data(), d.bytes.size(), refused)) << d.name;
        EXPECT_FALSE(LoadImageFromBytes(d.bytes.data(), d.bytes.size(), refused, wxBITMAP_TYPE_GIF))
            << d.name;
    }
}
