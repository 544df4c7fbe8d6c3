// The media-item dialog on a real display: the lookup 200 ms after the last change of the id,
// the first WAV file whose name ends with the id, its information lines and the Import button.
#include "Dialogs/ImportMediaItem.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Support/TempDir.h"
#include "UI/Controls/Widgets/TextEdit.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dir.h>
#include <wx/stopwatch.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs the event loop until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    wxStopWatch watch;
    while (!condition()) {
        if (watch.Time() > timeoutMs)
            return false;
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
    return true;
}

class ImportMediaItemTest : public ::testing::Test {
protected:
    // A short mono WAV in the folder, at the session's rate unless another is given.
    void WriteWav(const std::string& name, uint64_t rate = 0)
    {
        const std::string path = dir.File(name);
        auto* writer = new AudioFile(UString(path.c_str()), 800, false, 1, rate, 2);
        EXPECT_TRUE(writer->IsOK()) << path;
        std::vector<int16_t> data(800, int16_t(1000));
        writer->Write(data.data(), 800, 0);
        writer->EndWrite(UString());
        writer->Release();
    }

    wxString Folder() const { return wxString::FromUTF8(dir.Path().c_str()); }

    TempDir dir;
};

TEST_F(ImportMediaItemTest, TheIdIsLookedUpOnceAfterTheLastChangeAndFindsANameEndingInIt)
{
    WriteWav("XY123.wav");
    WriteWav("Other.wav");
    ImportMediaItem dialog(nullptr, _("Import &Media Item..."), Folder());
    EXPECT_EQ(dialog.GetTitle(), "Import Media Item");
    wxWindow* import = dialog.FindWindow(wxID_OK);
    ASSERT_NE(import, nullptr);
    EXPECT_FALSE(import->IsEnabled());
    EXPECT_EQ(dialog.GetInfoLine(0), "-");
    dialog.Show();

    // Typed character by character: each keystroke restarts the delay, so the id is looked up
    // once, after the last one.
    for (const char* typed : { "1", "12", "123" }) {
        dialog.GetIdField()->SetValue(typed);
        EXPECT_EQ(dialog.GetInfoLine(0), "-") << typed;
    }
    EXPECT_EQ(dialog.GetTimedLookups(), 0);
    ASSERT_TRUE(WaitFor([&] { return dialog.GetTimedLookups() > 0; }, 5000));
    EXPECT_EQ(dialog.GetTimedLookups(), 1);
    EXPECT_EQ(dialog.GetInfoLine(0), "XY123");
    EXPECT_EQ(dialog.GetPath(), Folder() + "/XY123.wav");
    EXPECT_TRUE(import->IsEnabled());

    // An id that no file ends with resets the lines, disables Import and forgets the file, so
    // OK cannot import the one found before.
    dialog.GetIdField()->ChangeValue("999");
    EXPECT_FALSE(dialog.Lookup());
    EXPECT_EQ(dialog.GetInfoLine(0), "-");
    EXPECT_EQ(dialog.GetInfoLine(1), "");
    EXPECT_FALSE(import->IsEnabled());
    EXPECT_TRUE(dialog.GetPath().empty());

    // Clearing the field changes nothing.
    dialog.GetIdField()->ChangeValue("123");
    EXPECT_TRUE(dialog.Lookup());
    dialog.GetIdField()->ChangeValue("");
    EXPECT_FALSE(dialog.Lookup());
    EXPECT_EQ(dialog.GetInfoLine(0), "XY123");
    EXPECT_TRUE(import->IsEnabled());
}

TEST_F(ImportMediaItemTest, AFileThatNeedsConversionIsOfferedWithResetLines)
{
    // 48 kHz in a 44.1 kHz session, beside a file of the session's rate.
    WriteWav("News48k-77.wav", 48000);
    WriteWav("Jingle-55.wav");
    ImportMediaItem dialog(nullptr, _("Import &Media Item..."), Folder());
    dialog.GetIdField()->ChangeValue("55");
    EXPECT_TRUE(dialog.Lookup());
    EXPECT_EQ(dialog.GetInfoLine(0), "Jingle-55");
    dialog.GetIdField()->ChangeValue("77");
    EXPECT_FALSE(dialog.Lookup());
    EXPECT_EQ(dialog.GetInfoLine(0), "-");
    EXPECT_EQ(dialog.GetPath(), Folder() + "/News48k-77.wav");
    EXPECT_TRUE(dialog.FindWindow(wxID_OK)->IsEnabled());
}

TEST_F(ImportMediaItemTest, TheFirstFileTheFolderListsIsTakenAndAMissingFolderFindsNothing)
{
    WriteWav("A123.wav");
    WriteWav("123.wav");
    wxString first;
    wxDir listing(Folder());
    ASSERT_TRUE(listing.GetFirst(&first, "*123.wav", wxDIR_FILES));
    ImportMediaItem dialog(nullptr, _("Replace &Media Item..."), Folder());
    dialog.GetIdField()->ChangeValue("123");
    EXPECT_TRUE(dialog.Lookup());
    EXPECT_EQ(dialog.GetPath(), Folder() + "/" + first);

    ImportMediaItem nowhere(nullptr, _("Import &Media Item..."), Folder() + "/missing");
    nowhere.GetIdField()->ChangeValue("123");
    EXPECT_FALSE(nowhere.Lookup());
    EXPECT_TRUE(nowhere.GetPath().empty());
    EXPECT_FALSE(nowhere.FindWindow(wxID_OK)->IsEnabled());
}

} // namespace
