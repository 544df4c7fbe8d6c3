// A BMP cover in an MP4 tag (data type 27): a sound one becomes the session's cover; a damaged one
// (the header of no width that made the toolkit's decoder assert) is refused quietly.
#include "AudioFiles/Codecs/Mp4/MP4Tags.h"
#include "AudioFiles/Metadata/WavMetadata.h"
#include "Mp4TestSupport.h"
#include "ObjectModel/Elements/Element.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace Mp4Test;

namespace {

wxSize s_cover;
int s_covers = 0;
void CaptureCover(const wxImage& image)
{
    s_cover = image.GetSize();
    ++s_covers;
}

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// A 4 x 1 BMP of 24 bits, 66 bytes.
Bytes SoundBmp()
{
    Bytes b = { 'B', 'M', 66, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24,
        0 };
    b.resize(54, 0);
    for (int i = 0; i < 4; ++i)
        b.insert(b.end(), { 0, 0, 255 });
    return b;
}

// The damaged BMP the fuzzer found, padded with zeros to the sound one's length.
Bytes DamagedBmp()
{
    Bytes b = { 0x42, 0x4d, 0x00, 0x00, 0x00, 0x00, 0x00, 0x37, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0c,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x61, 0x00, 0x40, 0x00, 0x00, 0x06, 0x00, 0x00,
        0x00 };
    b.resize(66, 0);
    return b;
}

void ReadCover(const std::string& path)
{
    s_cover = wxSize();
    s_covers = 0;
    GetMP4TagHooks().SetSessionImage = &CaptureCover;
    SetImportToSession(true);
    N::Ref<N::Element> tags(ReadMP4Tags(UString(path.c_str()), nullptr));
    SetImportToSession(false);
    GetMP4TagHooks().SetSessionImage = nullptr;
}

} // namespace

TEST(MP4BmpCover, ASoundCoverIsReadAndADamagedOneRefusedQuietly)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    TempDir dir;
    const std::string bmp = dir.File("cover.bmp");
    const std::string path = dir.File("cover.m4a");
    WriteAll(bmp, SoundBmp());
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=440:duration=1:sample_rate=44100 -i '" + bmp
            + "' -map 0 -map 1 -c:a aac -c:v copy -disposition:v attached_pic",
        path));
    ReadCover(path);
    EXPECT_EQ(s_cover, wxSize(4, 1));

    // The same file with the damaged picture in the cover's place.
    Bytes file = ReadAll(path);
    const Bytes sound = SoundBmp();
    const auto at = std::search(file.begin(), file.end(), sound.begin(), sound.end());
    ASSERT_NE(at, file.end());
    const Bytes damaged = DamagedBmp();
    std::copy(damaged.begin(), damaged.end(), at);
    const std::string broken = dir.File("damaged.m4a");
    WriteAll(broken, file);
    ReadCover(broken);
    EXPECT_EQ(s_covers, 0);
}
