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
    // A short mono WAV in the folder.
    void WriteWav(const std::string& name)
    {
        const std::string path = dir.File(name);
        auto* writer = new AudioFile(UString(path.c_str()), 800, false, 1, 8000, 2);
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

    // Typed character by character: nothing is looked up until 200 ms after the last one.
    for (const char* typed : { "1", "12", "123" }) {
        dialog.GetIdField()->SetValue(typed);
        WaitFor([] { return false; }, 60);
        EXPECT_EQ(dialog.GetInfoLine(0), "-") << typed;
    }
    ASSERT_TRUE(WaitFor([&] { return dialog.GetInfoLine(0) != "-"; }, 2000));
    EXPECT_EQ(dialog.GetInfoLine(0), "XY123");
    EXPECT_EQ(dialog.GetPath(), Folder() + "/XY123.wav");
    EXPECT_TRUE(import->IsEnabled());

    // An id that no file ends with resets the lines.
    dialog.GetIdField()->ChangeValue("999");
    EXPECT_FALSE(dialog.Lookup());
    EXPECT_EQ(dialog.GetInfoLine(0), "-");
    EXPECT_EQ(dialog.GetInfoLine(1), "");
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
