#include "App/MainFrame/AboutWindow.h"
#include "App/MainFrame/MainFrame.h"

#include "GuiSupport.h"

#include "Engine/Core/AudioEngine.h"
#include "Engine/EngineTestSupport.h"
#include "AudioFiles/Codecs/Mp3/ExtEncoderFile.h"
#include "Foundation/Files/ResourceFile.h"
#include "Foundation/Files/Resources.h"
#include "Foundation/ResourcePackage.h"
#include "Foundation/Text/ProductInfo.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <gdk/gdkkeysyms.h>

namespace {

// A black picture: whatever is not black in the box is its text.
wxBitmap BlackPicture()
{
    wxImage image(800, 600);
    image.SetRGB(wxRect(0, 0, 800, 600), 0, 0, 0);
    return wxBitmap(image);
}

AboutWindow* FindAboutWindow()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* about = dynamic_cast<AboutWindow*>(window); about && !about->IsBeingDeleted())
            return about;
    return nullptr;
}

// Pixels of one colour (within a few steps) in a band of rows.
int CountNear(const wxImage& image, int top, int bottom, int grey)
{
    int count = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, image.GetHeight()); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (std::abs(image.GetRed(x, y) - grey) < 12 && std::abs(image.GetGreen(x, y) - grey) < 12
                && std::abs(image.GetBlue(x, y) - grey) < 12)
                ++count;
    return count;
}

class AboutWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestAudioStream::Next() = {};
        AudioEngine::SetStreamFactory(&TestAudioStream::Make);
        frame = new MainFrame;
        frame->Show();
        ASSERT_TRUE(AppTest::WaitFor([this] { return frame->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        while (AboutWindow* about = FindAboutWindow())
            delete about;
        delete frame;
        AudioEngine::SetStreamFactory(nullptr);
    }
    // An about box over the frame as the About command makes it, with the black picture.
    // Opens the box and waits until it shows; null once it has gone meanwhile (a timeout runs
    // from the box's creation, and on a loaded machine can end it before this returns).
    AboutWindow* Open(int timeout = -1) { return Open(BlackPicture(), timeout); }
    AboutWindow* Open(const wxBitmap& picture, int timeout)
    {
        // The pointer stays off the place where the box appears: without a window manager the
        // keyboard focus follows it, and a box mapped under it can lose its focus at once.
        AppTest::Run("xdotool mousemove 1279 1023");
        wxWeakRef<AboutWindow> about(
            new AboutWindow(picture, timeout, frame, wxBORDER_SIMPLE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR));
        EXPECT_TRUE(AppTest::WaitFor([&] { return !about || about->IsShownOnScreen(); }));
        AppTest::Pump(100);
        return about.get();
    }

    MainFrame* frame = nullptr;
};

} // namespace

// A resource package of the test's own: the about picture (1/0, JPEG, black) and the encoder
// badge (15/1, PNG, red), in place of the program's artwork while the object lives.
class TestArtwork {
public:
    TestArtwork(int width, int height)
    {
        TestPackage::Write(m_folder.File("Quillstone.res"),
            { { 1, 0, TestPackage::Encode(TestPackage::Solid(width, height, 0, 0, 0), wxBITMAP_TYPE_JPEG) },
                { 15, 1, TestPackage::Encode(TestPackage::Solid(72, 40, 255, 0, 0)) } });
        Resources::LoadFrom(wxString::FromUTF8(m_folder.File("Quillstone.res")));
    }
    ~TestArtwork() { Resources::LoadFrom(GetResourcesFolder() + "/Quillstone.res"); }

private:
    TempDir m_folder;
};

TEST_F(AboutWindowTest, TheAboutCommandShowsTheAboutPictureOverTheFrame)
{
    TestArtwork artwork(500, 400);
    wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
    frame->GetEventHandler()->ProcessEvent(about);
    AboutWindow* box = FindAboutWindow();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetParent(), frame);
    EXPECT_TRUE(box->HasFlag(wxSTAY_ON_TOP));
    EXPECT_TRUE(box->HasFlag(wxFRAME_NO_TASKBAR));
    EXPECT_TRUE(box->HasFlag(wxBORDER_SIMPLE));
    EXPECT_EQ(box->GetClientSize(), wxSize(300, 240 + 30)) << "the picture at 60 %, 30 more for the lines";
}

TEST_F(AboutWindowTest, TheEncoderBadgeAndCreditShowWhenTheEncoderIsThere)
{
    if (!ExtEncoderFile::IsAvailable())
        GTEST_SKIP() << "no MP3 encoder library";
    TestArtwork artwork(1000, 700);
    AboutWindow* about = Open(Resources::GetBitmap(1, 0, -1, -1), -1);
    EXPECT_TRUE(about->GetContent()->HasEncoderLogo());
    const wxImage shot = AppTest::Screenshot(about);
    ASSERT_TRUE(shot.IsOk());
    ASSERT_EQ(shot.GetSize(), wxSize(600, 450));
    // The badge at (80, 390), 72 x 40.
    EXPECT_EQ(shot.GetRed(100, 400), 255);
    EXPECT_EQ(shot.GetGreen(100, 400), 0);
    EXPECT_EQ(shot.GetRed(79, 400), 0);
    // The credit line in grey from (160, 404).
    int grey = 0;
    for (int y = 404; y < 424; ++y)
        for (int x = 160; x < 600; ++x)
            grey += std::abs(shot.GetRed(x, y) - 128) < 12 && shot.GetRed(x, y) == shot.GetBlue(x, y);
    EXPECT_GT(grey, 20);
}

TEST_F(AboutWindowTest, ShowsThePictureAt60PercentWithTheTextLines)
{
    AboutWindow* about = Open();
    EXPECT_EQ(about->GetClientSize(), wxSize(480, 360 + 30));
    const ProductVersionNumbers version = GetProductVersionNumbers();
    EXPECT_EQ(about->GetContent()->GetVersionLine(),
        wxString::Format("Quillstone PRO. Version %d.%02d. Build %d", version.major, version.minor, version.build));
    // Centred on the frame.
    const wxRect box = about->GetScreenRect(), parent = frame->GetScreenRect();
    EXPECT_NEAR(box.x + box.width / 2, parent.x + parent.width / 2, 2);

    const wxImage shot = AppTest::Screenshot(about);
    ASSERT_TRUE(shot.IsOk());
    const int h = 390;
    // The version line, centred in (0, 50, w, h - 50): light grey around row 220.
    EXPECT_GT(CountNear(shot, 205, 235, 204), 30);
    // The web, contact and notice lines in grey around rows 260, 280 and 300.
    EXPECT_GT(CountNear(shot, 250, 270, 128), 20);
    EXPECT_GT(CountNear(shot, 270, 290, 128), 20);
    EXPECT_GT(CountNear(shot, 290, 310, 128), 20);
    // Everything else is black: the top of the box and its bottom strip.
    EXPECT_EQ(CountNear(shot, 0, 190, 0), shot.GetWidth() * 190);
    EXPECT_EQ(CountNear(shot, 320, h - 2, 0), shot.GetWidth() * (h - 2 - 320));
}

TEST_F(AboutWindowTest, MotionLeavesItOpenARightClickOrAKeyClosesIt)
{
    AboutWindow* about = Open();
    wxWeakRef<AboutWindow> open(about);
    const wxRect box = about->GetScreenRect();
    const std::string centre = std::to_string(box.x + box.width / 2) + " " + std::to_string(box.y + box.height / 2);
    ASSERT_EQ(AppTest::Run("xdotool mousemove " + centre), 0);
    ASSERT_EQ(AppTest::Run("xdotool mousemove_relative 20 10"), 0);
    AppTest::Pump(300);
    ASSERT_TRUE(open) << "moving over the box does not close it";
    ASSERT_EQ(AppTest::Run("xdotool click 3"), 0);
    EXPECT_TRUE(AppTest::WaitFor([&] { return !open; })) << "a right click closes it";

    about = Open();
    wxWeakRef<AboutWindow> second(about);
    SyntheticKeys::Tap(about, GDK_KEY_x);
    EXPECT_TRUE(AppTest::WaitFor([&] { return !second; })) << "a key closes it";
}

TEST_F(AboutWindowTest, ATimeoutClosesIt)
{
    wxWeakRef<AboutWindow> open(Open(200));
    EXPECT_TRUE(AppTest::WaitFor([&] { return !open; }));
}
