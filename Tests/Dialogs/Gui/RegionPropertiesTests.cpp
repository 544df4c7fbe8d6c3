// The region properties dialog on a real display: its name row for one or several regions, the
// renaming at OK with the copies taken before each region's change, its modal run as the track
// view opens it, registered as the modal dialog while it is shown, the rows the scan of regions,
// files and clips gives, the live clip gain and Cancel, the flags set at OK, the relink of the
// common file, and the width a second dialog opens with.
#include "Dialogs/RegionProperties.h"

#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Text/TimeText.h"
#include "Session/DocumentTestSupport.h"
#include "Session/RegionTestSupport.h"
#include "Session/Transcription/Transcription.h"
#include "Support/LogCapture.h"
#include "Support/TestFiles.h"
#include "UI/Controls/Widgets/TextEdit.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

namespace {

// Regions here have a name, a length and a start but no audio file. The fixture owns one reference
// for each entry of its three lists, including the entries that GetResult or Run puts into changed
// and copies.
class RegionPropertiesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A region that is in both regions and changed is released twice here, once for each list.
        // That balances only because an entry handed out in changed carries a reference of its
        // own.
        for (Region::List* list : { &regions, &changed, &copies })
            for (Region* region : *list)
                region->Release();
    }

    Region* Add(const char* name)
    {
        // The start comes from the count before the push: the first region starts at 0, the second
        // at 2000, the third at 4000, each 1000 long. Distinct starts let a test tell which copy
        // belongs to which region.
        regions.push_back(new Region(0, UString(name), 1000, int(regions.size()) * 2000));
        return regions.back();
    }

    // The OK or Cancel button of the dialog pressed.
    static void Press(wxDialog& dialog, int id)
    {
        // ProcessWindowEvent handles the event before it returns, so a test can look at the
        // regions right after Press without running the event loop.
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(dialog.FindWindow(id));
        dialog.ProcessWindowEvent(event);
    }

    Region::List regions, changed, copies;
};

TEST_F(RegionPropertiesTest, TheNameRowShowsTheCommonNameOrMultipleValues)
{
    Add("Intro");
    {
        RegionProperties dialog(nullptr, nullptr, regions);
        EXPECT_EQ(dialog.GetTitle(), _("Region Properties"));
        EXPECT_EQ(dialog.GetNameField()->GetValue(), "Intro");
    }
    Add("Outro");
    RegionProperties dialog(nullptr, nullptr, regions);
    // GetValue gives the placeholder back like typed text, so OK has to tell it from a name.
    // Otherwise both regions would end up being called "(Multiple Values)".
    EXPECT_TRUE(dialog.GetNameField()->IsMultipleValues());
    EXPECT_EQ(dialog.GetNameField()->GetValue(), _("(Multiple Values)"));

    // OK without a name renames nothing.
    dialog.Show();
    Press(dialog, wxID_OK);
    EXPECT_FALSE(dialog.GetResult(changed, copies));
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(regions[0]->GetName(), "Intro");
}

TEST_F(RegionPropertiesTest, OkRenamesEveryRegionWhoseNameDiffersAndKeepsACopyOfEachBefore)
{
    Add("A");
    Add("B");
    Add("C ");
    RegionProperties dialog(nullptr, nullptr, regions);
    dialog.Show();
    // The two trailing blanks make the typed text differ from all three names as they stand.
    // ChangeValue sends no text event, so the rename has to read the field at OK.
    dialog.GetNameField()->ChangeValue("C  ");
    Press(dialog, wxID_OK);
    ASSERT_TRUE(dialog.GetResult(changed, copies));
    for (const Region* region : regions)
        EXPECT_EQ(region->GetName(), "C");
    // "C " differs from "C" only by a trailing blank, which goes too.
    ASSERT_EQ(changed.size(), 3u);
    // changed and copies run in parallel: copies[i] is the state of changed[i] before the rename.
    // The sizes are asserted first because the loop below indexes both lists.
    ASSERT_EQ(copies.size(), 3u);
    const char* old[] = { "A", "B", "C " };
    for (size_t i = 0; i < 3; ++i) {
        // The pointers are compared, not the contents: the regions are renamed in place, and only
        // the copies are new objects.
        EXPECT_EQ(changed[i], regions[i]);
        EXPECT_EQ(copies[i]->GetName(), old[i]);
        EXPECT_EQ(copies[i]->GetStart(), regions[i]->GetStart());
    }
}

TEST_F(RegionPropertiesTest, RunShowsTheDialogModallyAsTheRegisteredModalDialog)
{
    Add("A");
    // Cancel runs first and both runs share the same lists. If Cancel renamed the region or handed
    // anything over, the single entry and the copy named "A" expected at the end would not come
    // out.
    for (const int button : { wxID_CANCEL, wxID_OK }) {
        SCOPED_TRACE(button);
        bool registered = false;
        // Run blocks until the dialog closes, so the work is queued beforehand and carried out by
        // the modal loop. The captured locals are still alive then, because Run has not returned.
        wxTheApp->CallAfter([&] {
            // Run creates the dialog itself and gives no pointer to it, so it is looked up among
            // the top-level windows.
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<RegionProperties*>(window);
                if (!dialog || !dialog->IsModal())
                    continue;
                // The dialog is converted to wxWindow before void because the address of a base
                // part can differ from that of the whole object, and a void pointer no longer
                // shows which of the two it was.
                registered = ModalDialogMarker::Get() == static_cast<void*>(static_cast<wxWindow*>(dialog));
                dialog->GetNameField()->ChangeValue("Renamed");
                Press(*dialog, button);
            }
        });
        EXPECT_EQ(RegionProperties::Run(nullptr, nullptr, regions, changed, copies), button);
        EXPECT_TRUE(registered);
        // The marker must be empty again once Run has returned, whichever button closed the
        // dialog.
        EXPECT_EQ(ModalDialogMarker::Get(), nullptr);
    }
    // Cancel left the name as it was; OK renamed it and handed over the region and its copy.
    EXPECT_EQ(regions[0]->GetName(), "Renamed");
    ASSERT_EQ(changed.size(), 1u);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(changed[0], regions[0]);
    EXPECT_EQ(copies[0]->GetName(), "A");
}


// Runs the event loop until the condition holds; false when it never does (a hung run).
template <class Condition> bool RunUntil(Condition condition)
{
    // Up to 2000 rounds with a sleep of 5 ms make at least 10 seconds before giving up. Events are
    // processed in each round, since the condition may depend on pending layout or paint events.
    for (int i = 0; i < 2000 && !condition(); ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
    // The condition is evaluated once more after the loop, so it must be cheap to repeat and free
    // of side effects.
    return condition();
}

// A window that counts the redraws it was asked for.
class CountingView : public wxWindow {
public:
    explicit CountingView(wxWindow* parent)
        : wxWindow(parent, wxID_ANY)
    {
    }
    void Refresh(bool erase = true, const wxRect* rect = nullptr) override
    {
        // The call is counted and then passed on, so the window still redraws as usual.
        ++refreshes;
        wxWindow::Refresh(erase, rect);
    }
    int refreshes = 0;
};

// Regions of real pool files in the current session.
class RegionPropertiesSession : public DocumentTest::SessionFixture {
protected:
    void SetUp() override
    {
        // The base class goes first because AddWav needs the session it sets up. The last argument
        // of the second call makes b mono, while a is stereo.
        SessionFixture::SetUp();
        a = AddWav(dir.File("take/a.wav"), 3000);
        b = AddWav(dir.File("take/b.wav"), 2000, 1);
    }
    void TearDown() override
    {
        // Only regions outside the tracks are in loose; the session's tracks own the placed ones.
        // All these references are dropped before the base class takes the session down.
        for (Region::List* list : { &loose, &changed, &copies })
            for (Region* region : *list)
                region->Release();
        SessionFixture::TearDown();
    }

    // A region of the file on the track, owned by the session's track.
    Region* Place(AudioFile* file, int track = 0, int offset = 0)
    {
        auto* region = new Region(track, file, track * 10000);
        if (offset > 0)
            region->SetOffset(offset, false);
        // The track takes over the reference from new, so a placed region must not be added to
        // loose as well. The track index has to exist already; the tests here use 0 to 2.
        session->GetTracks()[size_t(track)]->push_back(region);
        return region;
    }

    static void Press(wxDialog& dialog, int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(dialog.FindWindow(id));
        dialog.ProcessWindowEvent(event);
    }

    static void SetMeta(AudioFile* file, const char* key, const char* value)
    {
        // A metadata object is made only if the file has none yet. A second call for the same file
        // therefore adds its key to the first one's, as with "Title" and "OriginalPath", instead
        // of replacing the whole set.
        N::Ref<MetaData> meta(file->GetMetaData() ? nullptr : new MetaData);
        if (meta)
            file->SetMetaData(meta.get());
        N::Property text(value);
        file->GetMetaData()->SetValue(UString(key), &text);
    }

    TempDir dir;
    AudioFile* a = nullptr;
    AudioFile* b = nullptr;
    Region::List loose, changed, copies;
};

TEST_F(RegionPropertiesSession, TheInfoPageShowsTheRowsTheScanGives)
{
    SetMeta(a, "Title", "Morning Show");
    SetMeta(a, "OriginalPath", "/import/show.mp3");
    Region* one = Place(a);
    // This region and the next share the offset 500 but not the file, so the case "two files"
    // loses its File row and keeps its Start Offset row.
    Region* other = Place(b, 1, 500);
    Region* sameOffset = Place(a, 2, 500);
    Region* noFile = new Region(3, UString("Silence"), 1500, 0);
    loose.push_back(noFile);

    // Both inner regions use a, so the clip has a common file and shows the same rows as a single
    // region of a.
    auto* clip = new Clip;
    clip->AddRegion(new Region(0, a, 0));
    clip->AddRegion(new Region(1, a, 100));
    loose.push_back(clip);

    const struct {
        const char* what;
        Region::List regions;
        const char* file; // null: no File row
        const char* resolution;
        int offset; // 0: no Start Offset row
        bool gain;
        bool music;
        const char* title;
    } cases[] = {
        { "one region", { one }, "take/a.wav", "16 bit (Stereo)", 0, true, true, "Morning Show" },
        { "two files", { other, sameOffset }, nullptr, nullptr, 500, true, true, nullptr },
        { "different offsets", { one, other }, nullptr, nullptr, 0, true, true, nullptr },
        { "mono file", { other }, "take/b.wav", "16 bit (Mono)", 500, true, true, nullptr },
        { "first without file", { noFile, one }, nullptr, nullptr, 0, false, false, nullptr },
        { "clip", { clip }, "take/a.wav", "16 bit (Stereo)", 0, true, true, "Morning Show" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RegionProperties dialog(nullptr, nullptr, c.regions);
        // Without an expected file the row is empty and cannot end in "#", so both sides are
        // false. With one, the row must end in the path given in the table.
        EXPECT_EQ(dialog.GetRowValue("File").EndsWith(c.file ? wxString(c.file) : "#"), c.file != nullptr)
            << dialog.GetRowValue("File");
        EXPECT_EQ(dialog.GetRelinkButton() != nullptr, c.file != nullptr);
        EXPECT_EQ(dialog.GetRowValue("Resolution"), c.resolution ? c.resolution : "");
        // The summed length of the regions (a clip counts as one).
        int length = 0;
        // The sum is taken from the regions themselves, so the expectation holds whatever an
        // offset does to a region's length.
        for (const Region* region : c.regions)
            length += region->GetLength();
        EXPECT_EQ(dialog.GetRowValue("Length"), FormatMilliseconds(length));
        if (c.file)
            EXPECT_TRUE(dialog.GetRowValue("File").StartsWith(".../"));
        EXPECT_EQ(dialog.GetRowValue("Start Offset"), c.offset ? FormatMilliseconds(c.offset) : wxString());
        EXPECT_EQ(dialog.GetGainSlider() != nullptr, c.gain);
        EXPECT_EQ(dialog.GetMusicBox() != nullptr, c.music);
        EXPECT_EQ(dialog.GetRowValue("Title"), c.title ? c.title : "");
        EXPECT_EQ(dialog.GetRowValue("Original"), c.title ? "/import/show.mp3" : "");
        EXPECT_EQ(dialog.GetRowValue("Artist"), "");
        EXPECT_EQ(dialog.GetTranscriptionBox(), nullptr);
    }
}

TEST_F(RegionPropertiesSession, TheSliderSetsEveryGainAtOnceAndCancelPutsThemBack)
{
    Region* first = Place(a);
    Region* second = Place(b, 1);
    second->SetClipGain(2.0);
    wxFrame frame(nullptr, wxID_ANY, "View");
    // The view is made with new because the frame, as its parent, deletes it. The frame outlives
    // both dialogs, which keep using the view for redraws.
    auto& view = *new CountingView(&frame);
    {
        RegionProperties dialog(nullptr, &view, { first, second });
        // The gains differ here (0.0 and 2.0), yet the slider opens at 0 and neither gain is
        // touched until it moves.
        EXPECT_EQ(dialog.GetGainSlider()->GetValue(), 0);
        EXPECT_EQ(dialog.GetGainLabel()->GetLabel(), "+0.0 dB");
        dialog.Show();
        // One slider step is a tenth of a decibel: -35 gives -3.5 dB. Both regions get this same
        // value; it is not added to the gain they had.
        dialog.MoveGainSlider(-35);
        EXPECT_EQ(dialog.GetGainLabel()->GetLabel(), "-3.5 dB");
        EXPECT_DOUBLE_EQ(first->GetClipGain(), -3.5);
        EXPECT_DOUBLE_EQ(second->GetClipGain(), -3.5);
        EXPECT_GE(view.refreshes, 1);
        // After a second move Cancel has to go back to the gains from before the first one, not to
        // -3.5. The redraw count is read after this move so that only the redraw by Cancel can
        // raise it.
        dialog.MoveGainSlider(-40);
        const int before = view.refreshes;
        Press(dialog, wxID_CANCEL);
        EXPECT_GT(view.refreshes, before);
        EXPECT_DOUBLE_EQ(first->GetClipGain(), 0.0);
        EXPECT_DOUBLE_EQ(second->GetClipGain(), 2.0);
        EXPECT_FALSE(dialog.GetResult(changed, copies));
    }
    // After OK the regions and their gains from before the first move are handed over.
    RegionProperties dialog(nullptr, &view, { first, second });
    dialog.Show();
    dialog.MoveGainSlider(25);
    // Of the two moves the last one counts for the regions (30 gives 3.0), while the copies must
    // hold 0.0 and 2.0. A copy taken at the second move would hold 2.5.
    dialog.MoveGainSlider(30);
    Press(dialog, wxID_OK);
    ASSERT_TRUE(dialog.GetResult(changed, copies));
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0], first);
    EXPECT_DOUBLE_EQ(first->GetClipGain(), 3.0);
    EXPECT_DOUBLE_EQ(copies[0]->GetClipGain(), 0.0);
    EXPECT_DOUBLE_EQ(copies[1]->GetClipGain(), 2.0);
}

TEST_F(RegionPropertiesSession, FlagsChangeAtOkWithoutACopyAndADefaultRemovesTheOwnValue)
{
    // a.wav is music by default: imported, long enough, low dynamics.
    AudioFile* music = AddWav(dir.File("take/long.wav"), 8000);
    SetMeta(music, "OriginalPath", "/import/song.wav");
    music->SetDynamics(0.2f);
    Region* song = Place(music);
    // The song's own value overrides its default, so both regions count as not music and the box
    // below is plainly unchecked instead of mixed.
    song->SetValue(RegionNames::IsMusic(), N::GetFalse());
    Region* speech = Place(a, 1);

    {
        RegionProperties dialog(nullptr, nullptr, { song, speech });
        EXPECT_EQ(dialog.GetMusicBox()->Get3StateValue(), wxCHK_UNCHECKED);
    }
    {
        // Checked is the song's default: its own value goes; speech gets one of its own.
        RegionProperties dialog(nullptr, nullptr, { song, speech });
        dialog.Show();
        dialog.GetMusicBox()->Set3StateValue(wxCHK_CHECKED);
        Press(dialog, wxID_OK);
        EXPECT_FALSE(dialog.GetResult(changed, copies)) << "a flag-only change makes no undo step";
        // No own value means that the default applies. A choice equal to the default is stored by
        // removing the value, any other by setting one.
        EXPECT_EQ(song->GetLocalValue(RegionNames::IsMusic()), nullptr);
        ASSERT_NE(speech->GetLocalValue(RegionNames::IsMusic()), nullptr);
        EXPECT_TRUE(N::Property::ToBool(speech->GetLocalValue(RegionNames::IsMusic())));
    }
    {
        // Now the two differ from their defaults in different ways: the box is mixed and,
        // left so, changes nothing.
        speech->SetValue(RegionNames::IsMusic(), N::GetFalse());
        song->SetValue(RegionNames::IsMusic(), N::GetTrue());
        RegionProperties dialog(nullptr, nullptr, { speech, song });
        EXPECT_EQ(dialog.GetMusicBox()->Get3StateValue(), wxCHK_UNDETERMINED);
        dialog.Show();
        Press(dialog, wxID_OK);
        EXPECT_FALSE(N::Property::ToBool(speech->GetLocalValue(RegionNames::IsMusic())));
        EXPECT_TRUE(N::Property::ToBool(song->GetLocalValue(RegionNames::IsMusic())));
    }

    // "Display Transcription" for a file with a transcript, and its own page.
    N::Ref<Transcription> transcript(RegionTest::MakeFileTranscript({ { "hello", 0.1, 0.4 }, { "there", 0.6, 0.4 } }, 0));
    a->SetValue(GetTranscriptionPropertyName(), transcript.get());
    // The file gets its transcript only after earlier dialogs have used this region, so the region
    // is invalidated before the next dialog looks at it.
    speech->InvalidateTranscription();
    RegionProperties dialog(nullptr, nullptr, { speech });
    // TranscriptsChanged gives access to a shared flag. It is cleared before OK so that finding it
    // set at the end can only come from this dialog.
    TranscriptsChanged() = false;
    ASSERT_NE(dialog.GetTranscriptionBox(), nullptr);
    EXPECT_EQ(dialog.GetTranscriptionBox()->Get3StateValue(), wxCHK_CHECKED);
    ASSERT_EQ(dialog.GetBookCtrl()->GetPageCount(), 2u);
    EXPECT_EQ(dialog.GetBookCtrl()->GetPageText(1), _("Transcription"));
    dialog.Show();
    dialog.GetTranscriptionBox()->Set3StateValue(wxCHK_UNCHECKED);
    Press(dialog, wxID_OK);
    ASSERT_NE(speech->GetLocalValue(RegionNames::UseTranscription()), nullptr);
    EXPECT_FALSE(N::Property::ToBool(speech->GetLocalValue(RegionNames::UseTranscription())));
    EXPECT_TRUE(TranscriptsChanged());
}

TEST_F(RegionPropertiesSession, RelinkReplacesTheFileEverywhereAndKeepsTheTranscript)
{
    N::Ref<Transcription> transcript(RegionTest::MakeFileTranscript({ { "hello", 0.1, 0.4 } }, 0));
    a->SetValue(GetTranscriptionPropertyName(), transcript.get());
    Region* region = Place(a);
    // This region is on no track, only in a group of the clipboard, and shows that a relink
    // reaches beyond the dialog's own regions. The test keeps a reference to read its file
    // afterwards.
    N::Ref<Region> item(new Region(-1, a, 0));
    Clipboard::Get()->MoveItem(Clipboard::Get()->GetGroup(0), item.get(), INT32_MAX);
    PoolTest::MakeWav(dir.File("other/c.wav"), 3000);
    WriteFile(dir.File("other/notes.txt"), "not audio at all");

    RegionProperties dialog(nullptr, nullptr, { region });
    dialog.Show();
    // The gain is moved before both relinks, so that Cancel at the end still has a change to take
    // back.
    dialog.MoveGainSlider(-20);
    {
        LogCapture log;
        EXPECT_FALSE(dialog.RelinkTo(wxString::FromUTF8(dir.File("other/notes.txt").c_str())));
        EXPECT_TRUE(log.Contains(wxLOG_Error,
            "Could not import the file \"notes.txt\". The file is probably not of a supported type."));
    }
    EXPECT_EQ(region->GetFile(), a);
    EXPECT_EQ(dialog.GetCommonFile(), a);

    const wxString path = wxString::FromUTF8(dir.File("other/c.wav").c_str());
    ASSERT_TRUE(dialog.RelinkTo(path));
    AudioFile* relinked = region->GetFile();
    ASSERT_NE(relinked, a);
    EXPECT_TRUE(relinked->GetPath().ToWxString().EndsWith("c.wav"));
    EXPECT_EQ(item->GetFile(), relinked) << "the clip library's use too";
    // The new file holds the very same transcript object, not an equal one.
    EXPECT_EQ(relinked->GetLocalValue(GetTranscriptionPropertyName()), transcript.get());
    EXPECT_EQ(dialog.GetFileField()->GetValue(), relinked->GetPath().ToWxString());
    // Cancel puts the gain back but not the old file.
    Press(dialog, wxID_CANCEL);
    EXPECT_DOUBLE_EQ(region->GetClipGain(), 0.0);
    EXPECT_EQ(region->GetFile(), relinked);
}

TEST_F(RegionPropertiesSession, ASecondDialogOpensAtLeastAsWideAsTheFirstClosed)
{
    Region* region = Place(a);
    int closed = 0;
    {
        RegionProperties dialog(nullptr, nullptr, { region });
        dialog.Show();
        dialog.SetSize(dialog.GetSize().x + 180, -1);
        // The width is read back because the window may not get exactly the size asked for. The
        // height of -1 keeps the present one.
        closed = dialog.GetSize().x;
        // The relink button follows the file field's right end.
        ASSERT_TRUE(RunUntil([&] {
            // The button's place is worked out from the field's lower right corner: for a field at
            // x 100 that is 200 wide, the button sits at x 270. The wait gives the layout time to
            // follow the resize.
            const wxRect field = dialog.GetFileField()->GetRect();
            return dialog.GetRelinkButton()->GetPosition()
                == wxPoint(field.x + field.width - 30, field.y + field.height - 24);
        }));
    }
    // The first dialog was destroyed without OK or Cancel, and its width is remembered all the
    // same.
    EXPECT_EQ(RegionProperties::GetRememberedWidth(), closed);
    RegionProperties dialog(nullptr, nullptr, { region });
    EXPECT_GE(dialog.GetSize().x, closed);
}

} // namespace
