// The session properties' Info page on a real display: the group choice and the labels and rows
// each group shows, the fields written back at OK by their kinds, and the checks that keep the
// dialog open with nothing written.
#include "Dialogs/PropertiesDialog.h"

#include "AudioFiles/Metadata/MetaData.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Files/Resources.h"
#include "Foundation/Prompts/FileDialog.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "ObjectModel/Data/Config.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/Property.h"
#include "Session/Document/Session.h"
#include "Session/Metadata/LanguageTable.h"
#include "Support/TempDir.h"
#include "UI/Controls/Widgets/ImageControl.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace SessionProperties;

namespace {

std::vector<std::string> g_messages;

// The tests count on a key that was never set reading as an empty text, as "MetaFilter" does after
// a reset. An absent and an emptied value therefore look the same here.
std::string Meta(const char* key)
{
    return N::Property::ToString(N::Element::GetValue(Session::GetCurrent()->GetMetaData(), UString(key))).c_str();
}

// Writes straight to the session, past the dialog, and is used before a dialog is built. The tests
// expect it to leave the session's modified flag alone.
void SetMeta(const char* key, const char* value)
{
    N::Property text { UString(value) };
    Session::GetCurrent()->GetMetaData()->SetValue(UString(key), &text);
}

// A fresh session, settings of the test's own (with the given user settings file, if any) and
// messages recorded instead of shown.
class PropertiesDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* home = getenv("XDG_DATA_HOME");
        // The text is copied at once, because the pointer from getenv need not stay valid after
        // setenv.
        m_oldHome = home ? home : "";
        setenv("XDG_DATA_HOME", m_dir.Path().c_str(), 1);
        // Settings already loaded are dropped after the variable changes, so the next access looks
        // in the temporary folder and not in the user's own.
        N::Config::ReleaseAll();
        Session::GetCurrent()->Reset(true);
        // Several tests check IsModified, so the flag must start clear after the reset.
        Session::GetCurrent()->SetModified(false);
        // The remembered group outlives a dialog. With -1 nothing is remembered, and the first
        // dialog of a test falls back to the last entry.
        PropertiesDialog::RememberedGroup() = -1;
        g_messages.clear();
        // Recording the text keeps a failed check from opening a message box that would wait for a
        // user.
        GetPromptHooks().ShowMessage = [](const wxString& text, const wxString& caption) {
            g_messages.push_back((caption + ": " + text).utf8_string());
        };
    }
    void TearDown() override
    {
        // Replaces the whole set of hooks, which also removes the file chooser and question hooks
        // that the image test installs.
        GetPromptHooks() = PromptHooks();
        // Drops the settings read from the temporary folder, so the next test cannot pick them up.
        N::Config::ReleaseAll();
        setenv("XDG_DATA_HOME", m_oldHome.c_str(), 1);
        Session::GetCurrent()->Reset(true);
        Session::GetCurrent()->SetModified(false);
    }
    // Must run before the dialog is built. The stream is a temporary that closes at the end of its
    // statement, so the file is complete when the loaded settings are released and the next access
    // reads it.
    void WriteSettings(const std::string& body)
    {
        std::filesystem::create_directories(m_dir.File("Quillstone"));
        std::ofstream(m_dir.File("Quillstone/Config.xml"))
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>" << body << "</Config>\n";
        N::Config::ReleaseAll();
    }
    static void Choose(PropertiesDialog& dialog, int entry)
    {
        // Selecting by code sends no event, so the dialog would keep showing the old group's rows
        // without the event built below.
        dialog.GetGroupChoice()->SetSelection(entry);
        wxCommandEvent event(wxEVT_CHOICE, dialog.GetGroupChoice()->GetId());
        event.SetEventObject(dialog.GetGroupChoice());
        event.SetInt(entry);
        dialog.GetGroupChoice()->ProcessWindowEvent(event);
    }
    // A field's window id is the base plus its row, which lets the tests address fields by row
    // number. A row that does not exist gives null, and one test checks for exactly that.
    static wxWindow* Control(PropertiesDialog& dialog, int row)
    {
        return dialog.FindWindow(PropertiesDialog::kFieldIdBase + row);
    }
    // A row without a label gives an empty text, so a comparison fails cleanly instead of
    // following a null pointer.
    static std::string Label(PropertiesDialog& dialog, int row)
    {
        wxWindow* label = dialog.GetRowLabel(row);
        return label ? label->GetLabel().utf8_string() : std::string();
    }

    TempDir m_dir;
    std::string m_oldHome;
};

} // namespace

TEST_F(PropertiesDialogTest, TheGroupChoiceShowsEachGroupsRowsUnderItsLabels)
{
    {
        PropertiesDialog dialog(nullptr, false);
        EXPECT_EQ(dialog.GetTitle(), "Session Properties");
        ASSERT_EQ(dialog.GetGroupChoice()->GetCount(), 9u);
        EXPECT_EQ(dialog.GetGroupChoice()->GetStringSelection(), "WideOrbit") << "the last entry at first";
        // The mask belongs to the group on show, not to the entry's number in the list.
        EXPECT_EQ(dialog.GetGroupMask(), uint32_t(kWideOrbit));
        // The same row is labelled "Track Type:" under Show All further down: groups rename rows
        // as well as hide them.
        EXPECT_EQ(Label(dialog, 17), "Category:");
        EXPECT_FALSE(Control(dialog, 1)->IsShown()) << "Subtitle is Podcast's";
        EXPECT_FALSE(Control(dialog, 25)->IsShown()) << "the Remote Audio Data box only in Podcast";

        Choose(dialog, 4);
        // Choosing a group changes only what is shown; the session gets its name when the fields
        // are applied.
        EXPECT_EQ(Meta("MetaFilter"), "") << "written at OK only";
        // Each pair is a row and the label Podcast gives it. Label and visibility are checked
        // together, since a hidden row could still carry the right text.
        const std::vector<std::pair<int, std::string>> podcast
            = { { 0, "Episode:" }, { 2, "Podcast:" }, { 3, "Episode No.:" }, { 8, "Owner:" }, { 9, "Summary:" } };
        for (const auto& [row, label] : podcast) {
            EXPECT_EQ(Label(dialog, row), label);
            EXPECT_TRUE(Control(dialog, row)->IsShown()) << row;
        }
        EXPECT_TRUE(Control(dialog, 1)->IsShown());
        EXPECT_FALSE(Control(dialog, 6)->IsShown()) << "no Artist in Podcast";
        EXPECT_TRUE(Control(dialog, 25)->IsShown());
        EXPECT_TRUE(Control(dialog, 28)->IsShown()) << "the link row";

        Choose(dialog, 5);
        EXPECT_EQ(Label(dialog, 4), "Tags:");
        Choose(dialog, 2);
        EXPECT_EQ(Label(dialog, 10), "Year:");
        Choose(dialog, 7);
        EXPECT_EQ(Label(dialog, 16), "URL:");
        EXPECT_EQ(Label(dialog, 19), "Cut ID:");
        auto* categories = static_cast<wxComboBox*>(Control(dialog, 17));
        // Without categories in the settings the built-in ones are listed. The last test covers
        // the case where the settings bring their own.
        EXPECT_EQ(categories->GetCount(), kCategoryCount) << "Cart lists the built-in categories";
        Choose(dialog, 0);
        // Ends before row 25, the box that belongs to Podcast alone.
        for (int row = 0; row < 25; ++row)
            EXPECT_TRUE(Control(dialog, row)->IsShown()) << row;
        for (const auto& [row, label] : std::vector<std::pair<int, std::string>> {
                 { 10, "Date:" }, { 16, "Feed URL:" }, { 17, "Track Type:" }, { 19, "Identifier:" } })
            EXPECT_EQ(Label(dialog, row), label) << "Show All gives rows their own labels back";
        // Show All was chosen last, so Podcast has to be chosen again before applying.
        Choose(dialog, 4);
        ASSERT_TRUE(dialog.ApplyMetadata());
        // The session stores the group by name, while the dialog remembers it by its place in the
        // list, here 4.
        EXPECT_EQ(Meta("MetaFilter"), "Podcast");
        EXPECT_EQ(PropertiesDialog::RememberedGroup(), 4);
    }
    {
        // Chosen and cancelled: the session keeps its group.
        PropertiesDialog cancelled(nullptr, false);
        // The dialog goes out of scope without ApplyMetadata, which is how the test plays a
        // cancelled dialog.
        Choose(cancelled, 7);
    }
    EXPECT_EQ(Meta("MetaFilter"), "Podcast");
    // The session's "MetaFilter" brings its group back.
    SetMeta("MetaFilter", "Podcast");
    PropertiesDialog again(nullptr, false);
    EXPECT_EQ(again.GetGroupChoice()->GetStringSelection(), "Podcast");
    EXPECT_EQ(Label(again, 0), "Episode:");
}

TEST_F(PropertiesDialogTest, OkWritesEveryKindBack)
{
    // Values of several kinds, free text, choice, language and group, are set first, so that
    // writing them back untouched can be told from a change.
    SetMeta("Genre", "Jazz");
    SetMeta("Explicit", "Yes");
    SetMeta("Language", "en");
    SetMeta("MetaFilter", "Cart");
    {
        // Untouched, only the pre-filled author is written, which is no change.
        PropertiesDialog dialog(nullptr, false);
        // The author is filled in by the dialog and not by the test, so the expected text is taken
        // from the field itself.
        const std::string author = static_cast<wxTextCtrl*>(Control(dialog, 7))->GetValue().utf8_string();
        ASSERT_TRUE(dialog.ApplyMetadata());
        EXPECT_EQ(Meta("Author"), author);
        EXPECT_FALSE(Session::GetCurrent()->IsModified()) << "the pre-filled author is no change";
    }
    // A new dialog for the edits; the earlier one has closed with the session still unmodified, so
    // the flag checked below comes from these edits alone.
    PropertiesDialog dialog(nullptr, false);
    static_cast<wxTextCtrl*>(Control(dialog, 0))->SetValue("Morning Show");
    static_cast<wxComboBox*>(Control(dialog, 12))->SetValue("Ambient");
    static_cast<wxChoice*>(Control(dialog, 13))->SetSelection(0);
    // The language's place in the table is also its entry in the choice. The same index is turned
    // back into a code for the check below.
    const int german = FindLanguage(UString("de"));
    ASSERT_GE(german, 0);
    static_cast<wxChoice*>(Control(dialog, 11))->SetSelection(german);
    auto* category = static_cast<wxComboBox*>(Control(dialog, 17));
    // Picks an entry of the built-in table, which is shown as "Music" but stored as "MUSC".
    category->SetSelection(category->FindString("Music"));
    static_cast<wxTextCtrl*>(Control(dialog, 16))->SetValue("https://example.org/feed.xml");
    static_cast<wxTextCtrl*>(Control(dialog, 26))->SetValue("show-7");
    ASSERT_TRUE(dialog.ApplyMetadata());
    EXPECT_TRUE(Session::GetCurrent()->IsModified());
    EXPECT_EQ(Meta("Title"), "Morning Show");
    EXPECT_EQ(Meta("Explicit"), "") << "Not defined stores the empty text";
    EXPECT_EQ(Meta("Language"), GetLanguageCode(german).c_str());
    EXPECT_EQ(Meta("TrackType"), "MUSC");
    EXPECT_EQ(Meta("Link"), "https://example.org/feed.xml");
    // The genre was "Jazz" and the field says "Ambient", yet the new feed address has the last
    // word.
    EXPECT_EQ(Meta("Genre"), "Podcast") << "a new feed address makes it a podcast, the edit of Genre too";
    EXPECT_EQ(Meta("RAD-ID"), "show-7");

    // A typed category outside the table is kept as typed.
    category->SetValue("Late Night");
    // The same dialog can be applied more than once, and each call reads the fields afresh.
    ASSERT_TRUE(dialog.ApplyMetadata());
    EXPECT_EQ(Meta("TrackType"), "Late Night");
}

TEST_F(PropertiesDialogTest, AFieldThatFailsItsCheckKeepsTheDialogOpenWithNothingWritten)
{
    // Defines one field of its own and one, "dc:artist", that the built-in table already has. Only
    // the first gets a new row; the second makes the existing Artist row part of the group.
    WriteSettings("<CustomMeta><MetaGroup Filter=\"\"><Meta Attribute=\"x:baseFile\" Caption=\"Base file\"/>"
                  "<Meta Attribute=\"dc:artist\" Caption=\"Performer\"/></MetaGroup></CustomMeta>");
    SetMeta("Title", "Before");
    PropertiesDialog dialog(nullptr, false);
    // The nine built-in entries and the custom group make ten. The custom group comes last, so it
    // is also the one shown at first.
    ASSERT_EQ(dialog.GetGroupChoice()->GetCount(), 10u);
    EXPECT_EQ(dialog.GetGroupChoice()->GetStringSelection(), "Custom") << "an empty Filter is named Custom";
    EXPECT_EQ(dialog.GetGroupMask(), uint32_t(kCustomGroup));
    // The built-in fields take rows 0 to 28, so the first custom field gets row 29.
    auto* baseFile = dynamic_cast<wxTextCtrl*>(Control(dialog, 29));
    ASSERT_TRUE(baseFile) << "the custom field is row 29";
    EXPECT_EQ(Label(dialog, 29), "Base file:");
    EXPECT_FALSE(Control(dialog, 30)) << "a custom field naming a table key makes no row";
    EXPECT_TRUE(Control(dialog, 6)->IsShown()) << "the table's Artist row shows instead";
    // The window must be on display for the focus checks in the loop to mean anything.
    dialog.Show();

    const std::string forbidden = "Message: Base filename may not contain \\ / : * ? \" < > | characters.";
    // 51 characters is one more than allowed, and the two short names each hold one of the
    // forbidden characters.
    const struct {
        std::string value;
        std::string message;
    } cases[] = {
        { std::string(51, 'b'), "Message: Base filename may not be longer than 50 characters." },
        { "show/7", forbidden },
        { "show:7", forbidden },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The hook appends, so without this the second case would also see the first one's
        // message.
        g_messages.clear();
        // The title is valid and comes first, yet it must not reach the session: the fields are
        // all checked before the first one is written.
        static_cast<wxTextCtrl*>(Control(dialog, 0))->SetValue("After");
        baseFile->SetValue(wxString::FromUTF8(c.value));
        EXPECT_FALSE(dialog.ApplyMetadata());
        EXPECT_EQ(g_messages, std::vector<std::string> { c.message });
        EXPECT_EQ(wxWindow::FindFocus(), baseFile) << "the focus goes back to the field";
        EXPECT_EQ(Meta("Title"), "Before") << "nothing is written";
        EXPECT_FALSE(Session::GetCurrent()->IsModified());
    }
    // 50 characters and two blanks make 52, which passes only because the blanks are cut off
    // before the length is checked.
    baseFile->SetValue(wxString(50, 'b') + "  ");
    EXPECT_TRUE(dialog.ApplyMetadata());
    // The field is declared as "x:baseFile" but its value is found under "BaseFile".
    EXPECT_EQ(Meta("BaseFile"), std::string(50, 'b')) << "trailing blanks go";
    EXPECT_EQ(Meta("Title"), "After");
}

TEST_F(PropertiesDialogTest, NoLanguageSelectedRefusesOk)
{
    PropertiesDialog dialog(nullptr, false);
    dialog.Show();
    auto* language = static_cast<wxChoice*>(Control(dialog, 11));
    // Leaves the choice with no entry selected, so there is no index to turn into a language code.
    language->SetSelection(wxNOT_FOUND);
    static_cast<wxTextCtrl*>(Control(dialog, 0))->SetValue("Changed");
    EXPECT_FALSE(dialog.ApplyMetadata());
    EXPECT_EQ(g_messages, std::vector<std::string> { "Message: Invalid language selected." });
    EXPECT_EQ(wxWindow::FindFocus(), language);
    // The changed title is held back as well, since the language check comes before any writing.
    EXPECT_EQ(Meta("Title"), "");
}

namespace {

// The file the chooser hook hands out; an empty text makes the hook answer as if the user had
// cancelled.
std::string g_chosenImage;
std::vector<std::string> g_questions;

// A click on the image field, as the toolkit delivers it.
void ClickImage(wxWindow* control)
{
    // The event goes straight to the control's handler and is dealt with before the function
    // returns, including the chooser and any question it leads to.
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetEventObject(control);
    click.SetPosition(wxPoint(10, 10));
    control->GetEventHandler()->ProcessEvent(click);
}

} // namespace

TEST_F(PropertiesDialogTest, TheImageIsChosenRemovedAndRefusedWhenItIsNoPicture)
{
    // The PNG handler has to be registered before the test can save its own picture.
    EnsureImageHandlers();
    const std::string good = m_dir.File("cover.png");
    wxImage picture(40, 30);
    // One plain colour, so a single pixel is enough to recognise the picture later.
    picture.SetRGB(wxRect(0, 0, 40, 30), 200, 30, 30);
    ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(good), wxBITMAP_TYPE_PNG));
    // A PNG header claiming 100000 x 100000 pixels, and bytes that are no picture at all.
    const std::string huge = m_dir.File("huge.png");
    {
        // The inner block closes the stream, so the bytes are on disk before the dialog opens the
        // file.
        std::ofstream out(huge, std::ios::binary);
        const unsigned char bytes[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
            0x01, 0x86, 0xA0, 0, 0x01, 0x86, 0xA0, 8, 6, 0, 0, 0, 0, 0, 0, 0 };
        out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    const std::string damaged = m_dir.File("damaged.png");
    std::ofstream(damaged) << "not a picture";

    // The expectations run inside the click, each time the chooser is asked for. A failure here is
    // reported while the dialog is still handling the event.
    GetPromptHooks().RunFileDialog = [](const FileRequest& request, wxString& path) {
        EXPECT_EQ(request.title, "Choose Image");
        EXPECT_EQ(request.wildcard, "Image Files (*.jpg;*.png;*.bmp)|*.jpg;*.png;*.bmp;*.gif|All Files (*.*)|*.*");
        if (g_chosenImage.empty())
            return int(wxID_CANCEL);
        path = wxString::FromUTF8(g_chosenImage);
        return int(wxID_OK);
    };
    GetPromptHooks().AskQuestion = [](const wxString& text, const wxString& caption, long) {
        g_questions.push_back((caption + ": " + text).utf8_string());
        return int(wxYES);
    };
    {
        PropertiesDialog dialog(nullptr, false);
        // Show All makes the image row visible whichever group an earlier dialog remembered.
        Choose(dialog, 0);
        g_chosenImage = good;
        ClickImage(Control(dialog, 5));
        const wxImage shown = static_cast<ImageControl*>(Control(dialog, 5))->GetBitmap().ConvertToImage();
        ASSERT_TRUE(shown.IsOk());
        // Red is read at the centre because the control's bitmap need not have the size of the
        // file.
        EXPECT_EQ(shown.GetRed(shown.GetWidth() / 2, shown.GetHeight() / 2), 200) << "the chosen picture shows";
        ASSERT_TRUE(dialog.ApplyMetadata());
        ASSERT_TRUE(Session::GetCurrent()->GetImage()->IsOk());
        // The session receives the picture at its own 40 x 30 and not in the size the control
        // shows.
        EXPECT_EQ(Session::GetCurrent()->GetImage()->GetSize(), wxSize(40, 30));
        EXPECT_TRUE(Session::GetCurrent()->IsModified());
    }
    {
        // No file chosen while there is an image: asked, and Yes removes it.
        Session::GetCurrent()->SetModified(false);
        // Built after the first dialog stored its image, so this one opens with a picture to
        // remove.
        PropertiesDialog dialog(nullptr, false);
        Choose(dialog, 0);
        // With no path the hook reports a cancelled chooser, and the image that is still there
        // leads to the question.
        g_chosenImage.clear();
        g_questions.clear();
        ClickImage(Control(dialog, 5));
        EXPECT_EQ(g_questions, std::vector<std::string> { "Message: Do you want to remove the session image?" });
        ASSERT_TRUE(dialog.ApplyMetadata());
        EXPECT_FALSE(Session::GetCurrent()->GetImage()->IsOk());
        EXPECT_TRUE(Session::GetCurrent()->IsModified());
    }
    for (const std::string& file : { huge, damaged }) {
        SCOPED_TRACE(file);
        // Gives the session a valid image first, so that its disappearance can be seen after each
        // file that does not load.
        Session::GetCurrent()->SetImage(picture);
        PropertiesDialog dialog(nullptr, false);
        Choose(dialog, 0);
        g_chosenImage = file;
        ClickImage(Control(dialog, 5));
        auto* control = static_cast<ImageControl*>(Control(dialog, 5));
        // Not the earlier picture's red: the placeholder.
        const wxImage shown = control->GetBitmap().ConvertToImage();
        ASSERT_TRUE(shown.IsOk());
        // Checks red and green together against the picture's 200 and 30, since a placeholder
        // might share one of the two values.
        EXPECT_FALSE(shown.GetRed(shown.GetWidth() / 2, shown.GetHeight() / 2) == 200
            && shown.GetGreen(shown.GetWidth() / 2, shown.GetHeight() / 2) == 30)
            << "the placeholder shows";
        // An unreadable picture does not block OK, unlike a field that fails its check.
        ASSERT_TRUE(dialog.ApplyMetadata());
        EXPECT_FALSE(Session::GetCurrent()->GetImage()->IsOk()) << "what does not load clears the image";
    }
}

TEST_F(PropertiesDialogTest, ConfiguredCategoriesListTheirDescriptionsAndStoreTheirIds)
{
    // Configured categories replace the built-in list, which is why the box holds two entries and
    // not the table's.
    WriteSettings("<Categories><Element Id=\"M1\" Description=\"Music rotation\"/>"
                  "<Element Id=\"N2\" Description=\"News bed\"/></Categories>");
    SetMeta("TrackType", "N2");
    SetMeta("MetaFilter", "Cart");
    PropertiesDialog dialog(nullptr, false);
    auto* box = static_cast<wxComboBox*>(Control(dialog, 17));
    ASSERT_EQ(box->GetCount(), 2u);
    EXPECT_EQ(box->GetString(0), "Music rotation");
    // The session holds "N2", and the box translates it to the description.
    EXPECT_EQ(box->GetValue(), "News bed") << "the stored id's description is chosen";
    box->SetSelection(0);
    ASSERT_TRUE(dialog.ApplyMetadata());
    // Storing translates the other way: the first entry, "Music rotation", goes back as its id.
    EXPECT_EQ(Meta("TrackType"), "M1");
    // A typed text that is no entry is stored as typed.
    box->SetValue("Specials");
    ASSERT_TRUE(dialog.ApplyMetadata());
    EXPECT_EQ(Meta("TrackType"), "Specials");
}
