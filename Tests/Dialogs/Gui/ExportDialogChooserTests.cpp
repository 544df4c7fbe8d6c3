// The export dialog on the real GTK chooser, driven from outside with xdotool: the format chosen
// in the filter combo fills the Encoding choice and its labels before anything is confirmed,
// another encoding changes the labels, "Options..." opens Export Options centred on the chooser,
// a preset added there is listed and selected, and the typed name is confirmed. Screenshots are
// kept in the working folder.
#include "Dialogs/ExportDialog.h"

#include "AudioFiles/Export/ExportFormat.h"
#include "AudioFiles/Export/ExportFormats.h"
#include "Dialogs/ExportOptionsDialog.h"
#include "ObjectModel/Data/Config.h"
#include "Platform/FileChooserFilter.h"
#include "Platform/WindowFocus.h"
#include "Support/ModalDriver.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>

#include <filesystem>
#include <string>

// After gtest: Xlib defines None.
#include "Support/GtkWindows.h"

namespace {

// The fixture's members are built before SetUp and destroyed after TearDown, so the settings and
// the format list are dropped and read again while XDG_DATA_HOME points into the temporary folder.
class ExportChooser : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UseSystemDataForGtk(); }
    void SetUp() override
    {
        // Both are kept between tests in the same process, so without this reset a preset added by
        // an earlier test would still be listed.
        N::Config::ReleaseAll();
        ExportFormats::Destroy();
    }
    void TearDown() override
    {
        ExportFormats::Destroy();
        N::Config::ReleaseAll();
    }
    // Declared before dataHome, which takes its path from it; members are initialised in order of
    // declaration.
    TempDir home;
    ScopedEnv dataHome { "XDG_DATA_HOME", home.Path().c_str() };
};

std::string Shot(const std::string& name)
{
    // Captures the root window rather than one dialog, so the picture shows the chooser together
    // with its popups and the dialog above it.
    return "import -window root '" + (std::filesystem::current_path() / name).string() + "'";
}

std::string Click(const wxPoint& at)
{
    return "xdotool mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1";
}

wxPoint Centre(wxWindow* window)
{
    // Screen coordinates are needed because xdotool moves the pointer relative to the whole
    // display.
    const wxRect rect = window->GetScreenRect();
    return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
}

// The extra panel's controls, found by their kinds.
struct PanelControls {
    wxChoice* choice = nullptr;
    wxStaticText* description = nullptr;
    wxStaticText* size = nullptr;
    wxButton* options = nullptr;
};

// Walks the children in their order and tells the labels apart by position: the first is skipped,
// the second is the description, the third the size. Adding or moving a label in the panel changes
// what is found here.
PanelControls FindPanel(wxWindow* panel)
{
    PanelControls found;
    // A missing panel gives all null pointers, which the caller's condition treats as not ready
    // yet.
    if (!panel)
        return found;
    int labels = 0;
    for (wxWindow* child : panel->GetChildren()) {
        if (auto* choice = dynamic_cast<wxChoice*>(child))
            found.choice = choice;
        else if (auto* button = dynamic_cast<wxButton*>(child))
            found.options = button;
        else if (auto* text = dynamic_cast<wxStaticText*>(child)) {
            if (labels == 1)
                found.description = text;
            else if (labels == 2)
                found.size = text;
            ++labels;
        }
    }
    return found;
}

// The Export Options dialog while it shows.
ExportOptionsDialog* ShownOptions()
{
    // Asking for a modal and mapped dialog keeps a step from acting on one that exists but is not
    // on the display yet.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<ExportOptionsDialog*>(window); dialog && dialog->IsModal() && Mapped(dialog))
            return dialog;
    return nullptr;
}

} // namespace

TEST_F(ExportChooser, FormatsEncodingsOptionsAndTheTypedName)
{
    TempDir out;
    wxString folder = wxString::FromUTF8(out.Path());
    ExportDialog dialog(nullptr, "/session/Show.qstx", 600000, &folder, 0);
    const int mp3 = ExportFormats::Get()->FindFormat(UString("MP3"));
    // The chooser blocks in its own modal loop, so the run is laid out beforehand as steps. A step
    // has a condition to wait for and an action; with ThenRun the action returns the shell command
    // to run.
    ModalDriver driver(dialog);
    GtkWidget* combo = nullptr;
    PanelControls panel;
    wxString wavDescription, mp3Description, mp3Size;
    wxRect chooserRect, optionsRect;
    driver.Then("chooser mapped with its panel", [&] {
        // The condition also fills combo and panel, which the later steps use through their
        // references. Both must be found before the step counts as ready.
        if (!dialog.IsShown() || !Mapped(&dialog) || !(combo = FilterCombo(&dialog)))
            return false;
        panel = FindPanel(dialog.GetExtraControl());
        return panel.choice && panel.options && panel.size && Mapped(panel.choice);
    }, [&] {
        TakeDisplayFocus(&dialog);
        EXPECT_EQ(panel.choice->GetString(0), "Stereo");
        EXPECT_EQ(panel.options->GetLabel(), "Options...");
        // Kept as the baseline that the MP3 description must differ from.
        wavDescription = panel.description->GetLabel();
    });
    driver.ThenRun("open the filter combo", [] { return true; }, [&] { return Click(ScreenCentre(combo)); });
    // Waits for the popup opened by the previous click; the item index counts from 0, so 1 is the
    // second format.
    driver.ThenRun("choose MP3, the second format", [&] { return PopupShown(combo) && PopupMenuItem(1); },
        [&] { return Click(ScreenCentre(PopupMenuItem(1))); });
    driver.ThenRun(
        "MP3's encodings before anything is confirmed",
        [&] { return dialog.GetFilterIndex() == mp3 && !PopupShown(combo); },
        [&] {
            EXPECT_TRUE(dialog.IsModal());
            EXPECT_EQ(panel.choice->GetCount(), 3u);
            EXPECT_EQ(panel.choice->GetString(0), "High Quality");
            EXPECT_EQ(panel.choice->GetStringSelection(), "Med Quality");
            mp3Description = panel.description->GetLabel();
            mp3Size = panel.size->GetLabel();
            EXPECT_NE(mp3Description, wavDescription);
            EXPECT_TRUE(mp3Size.StartsWith("Size: ")) << mp3Size;
            return "sleep 0.3 && " + Shot("ExportChooser-mp3.png");
        });
    driver.ThenRun("another encoding", [] { return true; }, [&] {
        // SetFocus picks the control inside the dialog, while windowfocus gives the dialog's
        // window the X focus; the key needs both to arrive at the choice. Up moves from "Med
        // Quality", entry 1, to entry 0.
        panel.choice->SetFocus();
        return "xdotool windowfocus --sync " + std::to_string(Xid(&dialog)) + " key Up";
    });
    driver.ThenRun(
        "its labels", [&] { return panel.choice->GetSelection() == 0; },
        [&] {
            EXPECT_EQ(dialog.GetEncoding(), 0);
            EXPECT_NE(panel.description->GetLabel(), mp3Description);
            EXPECT_NE(panel.size->GetLabel(), mp3Size);
            return "sleep 0.2 && " + Shot("ExportChooser-mp3-high.png");
        });
    driver.ThenRun("press Options...", [] { return true; }, [&] { return Click(Centre(panel.options)); });
    driver.ThenRun("Export Options shows", [] { return ShownOptions() != nullptr; }, [&] {
        ExportOptionsDialog* options = ShownOptions();
        // Both rectangles are taken while the two windows are open, since the options dialog is
        // gone by the time they are compared.
        chooserRect = FileChooserScreenRect(&dialog);
        optionsRect = options->GetScreenRect();
        return "sleep 0.2 && " + Shot("ExportChooser-options.png");
    });
    driver.Then("add a preset and confirm", [] { return true; }, [&] {
        ExportOptionsDialog* options = ShownOptions();
        auto* presets = static_cast<wxComboBox*>(options->FindWindow(ExportOptionsDialog::kPresetCombo));
        // The three MP3 encodings take 0 to 2 and the separator 3, which leaves 4 for this entry.
        // SetSelection sends no event, so the one the dialog reacts to is built by hand below.
        presets->SetSelection(4); // "Add new..."
        wxCommandEvent chosen(wxEVT_COMBOBOX, ExportOptionsDialog::kPresetCombo);
        chosen.SetEventObject(presets);
        options->ProcessWindowEvent(chosen);
        presets->ChangeValue("Talk");
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(options->FindWindow(wxID_OK));
        options->ProcessWindowEvent(ok);
    });
    driver.ThenRun("the new preset listed and selected",
        [&] { return ShownOptions() == nullptr && panel.choice->GetCount() == 4; }, [&] {
        EXPECT_EQ(panel.choice->GetStringSelection(), "Talk");
        EXPECT_EQ(dialog.GetEncoding(), 3);
        EXPECT_EQ(std::string(gtk_entry_get_text(GTK_ENTRY(NameEntry(&dialog)))), "Show.mp3")
            << "the default name took the chosen format's extension";
        gtk_widget_grab_focus(NameEntry(&dialog));
        // Selecting the whole entry first replaces "Show.mp3". The new name has no extension, so
        // the ".mp3" in the result has to come from the chosen format.
        return "xdotool windowfocus --sync " + std::to_string(Xid(&dialog)) + " key ctrl+a type 'Take'";
    });
    driver.Then("confirm", [] { return true; },
        [&] { std::system(("xdotool windowfocus --sync " + std::to_string(Xid(&dialog)) + " key Return").c_str()); });
    // Must come before Execute, which does not return until the chooser is closed.
    driver.Start();
    const wxString path = dialog.Execute();
    // Tells a full run from a chooser that closed before the last step.
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(path, wxString::FromUTF8(out.File("Take.mp3")));
    EXPECT_EQ(folder, wxString::FromUTF8(out.Path()));
    EXPECT_EQ(dialog.GetEncoding(), 3);
    // Comparing addresses shows that the dialog hands out the format's own member and not a copy.
    EXPECT_EQ(dialog.GetEncoder(), &ExportFormats::Get()->GetExportFormat(mp3)->m_waveFormat);
    EXPECT_EQ(ExportFormats::Get()->m_defaultFormatCopy, uint32_t(mp3)) << "the export's format is remembered";
    // Options lay centred on the chooser.
    ASSERT_GT(chooserRect.width, 0);
    // The centres are compared with 2 pixels of slack, as halving an odd width or height rounds
    // down.
    EXPECT_LE(std::abs((chooserRect.x + chooserRect.width / 2) - (optionsRect.x + optionsRect.width / 2)), 2);
    EXPECT_LE(std::abs((chooserRect.y + chooserRect.height / 2) - (optionsRect.y + optionsRect.height / 2)), 2);
}
