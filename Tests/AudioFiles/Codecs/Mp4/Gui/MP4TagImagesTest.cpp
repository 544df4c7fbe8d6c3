// MP4 tags with pictures, which need the toolkit: the cover brought to 320 pixels, chapter images
// rendered when the export copy is collected, the video track of JPEGs, and the pictures read
// back into the session's cover and the chapter markers.
#include "AudioFiles/Codecs/Mp4/MP4Tags.h"
#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Metadata/HiResChapters.h"
#include "AudioFiles/Metadata/WavMetadata.h"
#include "Mp4TestSupport.h"
#include "ObjectModel/Elements/Element.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/image.h>

using namespace Mp4Test;

namespace {

// Takes pictures through a full round trip: a cover and chapter images are collected into a
// source, written to an MP4 file, and read back into a captured cover and the global markers.
// Picture makes images told apart by their red value, and CaptureCover stands in for the session
// by noting the size it is handed. The loop runs the trip at both chapter image sizes, and a last
// pass covers a cover too small to be scaled. Reading delivers pictures while the import switch is
// on and the hook is set, so both are set before ReadMP4Tags.
wxImage Picture(int width, int height, unsigned char red)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), red, 40, 200);
    return image;
}

wxSize s_cover;
void CaptureCover(const wxImage& image) { s_cover = image.GetSize(); }

} // namespace

TEST(MP4TagImages, CoverAndChapterImagesAreWrittenAndReadBack)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    // wxWidgets can read and write just BMP until its other handlers are registered, and the
    // chapter track holds JPEGs.
    wxInitAllImageHandlers();
    TempDir dir;
    for (const bool hiRes : { false, true }) {
        const std::string path = dir.File(hiRes ? "hires.m4a" : "chapters.m4a");
        ASSERT_TRUE(MakeM4A(path));
        const std::string md5 = AudioMd5(path);
        SetHiResChapters(hiRes);
        Markers* markers = Markers::Get();
        markers->Clear();
        // Added out of time order, and with one marker that is no chapter, so that Collect has to
        // sort and filter: two of the three remain, the one at 500 first.
        markers->Add(2000, -1, "With picture", true)->SetImageData(new wxImage(Picture(600, 400, 250)));
        markers->Add(500, -1, "No picture", true);
        markers->Add(2500, -1, "Plain marker", false);
        N::Ref<N::Element> meta(new N::Element(UString("MetaData")));
        N::Property title("Pictures");
        meta->SetValue(UString("Title"), &title);
        const wxImage cover = Picture(2000, 1000, 10);
        const auto source = MP4TagSource::Collect(meta.get(), markers, &cover, 3000, nullptr);
        // The source must hold its own copies of names and images from here on. An empty list also
        // means that the markers counted later came from the file.
        markers->Clear();

        const int edge = hiRes ? 900 : 300;
        ASSERT_EQ(source->chapters.size(), 2u);
        EXPECT_EQ(source->chapters[0].time, 500) << "chapters by time";
        EXPECT_FALSE(source->chapters[0].image);
        ASSERT_TRUE(source->chapters[1].image);
        EXPECT_EQ(source->chapters[1].image->GetSize(), wxSize(edge, edge));
        ASSERT_TRUE(source->defaultImage);
        // Made from the cover, for chapters that have no picture of their own.
        EXPECT_EQ(source->defaultImage->GetSize(), wxSize(edge, edge));
        ASSERT_TRUE(source->cover);
        // The 2000 x 1000 cover becomes a square of 320, not 320 x 160.
        EXPECT_EQ(source->cover->GetSize(), wxSize(320, 320));

        EXPECT_TRUE(WriteMP4Tags(UString(path.c_str()), *source, nullptr, true));
        EXPECT_EQ(AudioMd5(path), md5);
        const std::string streams = Probe("-show_entries stream=codec_name,width -of csv=p=0", path);
        EXPECT_NE(streams.find("mjpeg," + std::to_string(edge)), std::string::npos) << streams;
        const std::string chapters = Probe("-show_chapters -show_entries chapter_tags=title -of csv=p=0", path);
        EXPECT_NE(chapters.find("No picture"), std::string::npos) << chapters;
        EXPECT_NE(chapters.find("With picture"), std::string::npos) << chapters;

        s_cover = wxSize();
        GetMP4TagHooks().SetSessionImage = &CaptureCover;
        SetImportToSession(true);
        N::Ref<N::Element> tags(ReadMP4Tags(UString(path.c_str()), nullptr));
        SetImportToSession(false);
        EXPECT_EQ(s_cover, wxSize(320, 320));
        ASSERT_EQ(markers->GetCount(), 2u);
        // The chapter set at 500 is looked up from 0; the count of two shows that no leading
        // chapter was put before it.
        Marker* first = markers->FindNear(0, true, 0);
        Marker* second = markers->FindNear(2000, true, 0);
        ASSERT_TRUE(first && second);
        // The chapter without a picture got the cover's.
        ASSERT_TRUE(first->GetImage());
        EXPECT_EQ(first->GetImage()->GetSize(), wxSize(edge, edge));
        ASSERT_TRUE(second->GetImage());
        const wxImage* read = second->GetImage();
        EXPECT_EQ(read->GetSize(), wxSize(edge, edge));
        // The centre pixel tells the pictures apart: 250 is the chapter's red, 10 the cover's. The
        // margin of 8 allows for JPEG loss.
        EXPECT_NEAR(read->GetRed(edge / 2, edge / 2), 250, 8) << "the chapter's own picture";
        markers->Clear();
    }
    // A global setting, put back for the tests that follow.
    SetHiResChapters(false);

    // A small cover keeps its own size.
    const std::string path = dir.File("small.m4a");
    ASSERT_TRUE(MakeM4A(path, 1));
    const wxImage small = Picture(300, 200, 99);
    // Collect accepts missing metadata and markers; the cover alone is enough for a source.
    const auto source = MP4TagSource::Collect(nullptr, nullptr, &small, 1000, nullptr);
    WriteMP4Tags(UString(path.c_str()), *source, nullptr, false);
    // Cleared so that the 320 x 320 left by the loop cannot be mistaken for this result.
    s_cover = wxSize();
    SetImportToSession(true);
    N::Ref<N::Element> tags(ReadMP4Tags(UString(path.c_str()), nullptr));
    SetImportToSession(false);
    EXPECT_EQ(s_cover, wxSize(300, 200));
    GetMP4TagHooks().SetSessionImage = nullptr;
}
