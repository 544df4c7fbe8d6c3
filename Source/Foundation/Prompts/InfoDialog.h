// The prompts that the session, the engine and the effects put to the user: InfoDialog (a
// message with a heading, a list of rows: plain label/value rows, check rows and action rows,
// and an optional "Don't ask again" box), FileDialog (the open and save chooser), the folder
// chooser, and the marker of the modal dialog being shown. The information dialog draws its rows
// itself (InfoContentPanel); the others are wx forms. The dialogs subsystem, and tests running
// headless, answer them through GetPromptHooks() instead.
#pragma once

#include <wx/defs.h>
#include <wx/string.h>
#include <vector>

class wxDialog;
class wxWindow;

class InfoDialog {
public:
    struct Item {
        wxString label; // the text before its first line feed
        wxString value; // the rest
        // The row's kind and state: 0 plain, 1 an unticked box, 2 a ticked box, 8 an action
        // row (10 once it was chosen).
        int state = 0;
        // A picture of the resource package shown before the row's label: type in the low 16
        // bits, id in the high 16 bits (with sign); 0 none (as is a picture the package lacks).
        int icon = 0;
    };
    static constexpr int kActionRow = 8;

    // style: the buttons (wxOK, wxCANCEL) as for wxMessageDialog.
    InfoDialog(const wxString& title, const wxString& message, long style = wxOK | wxCANCEL);
    ~InfoDialog();
    InfoDialog(const InfoDialog&) = delete;
    InfoDialog& operator=(const InfoDialog&) = delete;

    // The headline above the message; callers set it before Run.
    wxString m_header;

    void SetHeading(const wxString& heading) { m_header = heading; }
    // Offers the "Don't ask again" box (unticked).
    void ShowDontAskAgain(bool show = true) { m_dontAskAgain = show ? 1 : 0; }
    // Adds a row of a kind (see Item::state; other values give a plain row); the text is split
    // at its first line feed into label and value (a text whose first line feed starts it is
    // all label). Returns the row's index.
    int AddItem(const wxString& text, int kind = 0, int icon = 0);
    // Shows the dialog modally: wxID_OK for OK, a chosen action row or Return on a row;
    // wxID_CANCEL for Cancel, Escape on a row, Close, or no display and no hook; else the id of
    // the standard button pressed.
    int Run();
    // The low 8 bits of the row's state: 2 ticked or the chosen action row, 1 a box was shown.
    // Item -1 is the "Don't ask again" box.
    int IsChecked(int item) const;
    // Chooses an action row (it reads 10) as a click on it does, and ends a running dialog with
    // OK; false for a row of another kind.
    bool Choose(int item);
    // Ticks or unticks an item's box (or, with -1, the "Don't ask again" box) that is shown; used
    // by whatever answers the dialog.
    void SetChecked(int item, bool ticked);
    // Closes a running dialog as cancelled.
    void Close();
    bool IsRunning() const { return m_running; }
    bool WasClosed() const { return m_closed; }

    const wxString& GetTitle() const { return m_title; }
    const wxString& GetMessage() const { return m_message; }
    const wxString& GetHeading() const { return m_header; }
    long GetStyle() const { return m_style; }
    bool HasDontAskAgain() const { return m_dontAskAgain != 0; }
    const std::vector<Item>& GetItems() const { return m_items; }

private:
    int RunWindow();

    wxString m_title;
    wxString m_message;
    long m_style;
    int m_dontAskAgain = 0; // state bits as for an item; 0 = not offered
    std::vector<Item> m_items;
    wxDialog* m_window = nullptr; // while the wx form runs
    int m_busyLevels = 0; // busy cursors ended while it was shown, started again when it goes
    bool m_running = false;
    bool m_closed = false;
};

class FileDialog;

// What a file chooser is asked to show (FileDialog's arguments), and the dialog asking (null
// from ChooseFile), through which a scripted answer may pick a format or press Options.
struct FileRequest {
    wxWindow* parent = nullptr;
    wxString title;
    wxString folder;
    wxString fileName;
    wxString wildcard;
    long style = 0;
    wxString name;
    FileDialog* dialog = nullptr;
};

// Who answers the prompts. Each hook, when set, replaces the wx form. RunInfoDialog may tick
// boxes with SetChecked or choose a row with Choose, and returns what Run returns.
// RunFileDialog returns wxID_OK with the chosen path, as FileDialog::ShowModal does.
// RunDirDialog gets the title, the start folder and the window name, and returns wxID_OK with
// the chosen folder.
struct PromptHooks {
    int (*RunInfoDialog)(InfoDialog& dialog) = nullptr;
    int (*RunFileDialog)(const FileRequest& request, wxString& path) = nullptr;
    int (*RunDirDialog)(const wxString& title, const wxString& start, const wxString& name, wxString& path) = nullptr;
    // Makes the display of a progress run that begins without one (it installs itself as a
    // ProgressHandler does); the progress dialog when null.
    void (*CreateProgressHandler)(const wxString& finalMessage) = nullptr;
    // Shows a message box with a caption (ProgressError's "Message").
    void (*ShowMessage)(const wxString& text, const wxString& caption) = nullptr;
    // Answers AskQuestion: wxYES, wxNO or wxCANCEL.
    int (*AskQuestion)(const wxString& text, const wxString& caption, long style) = nullptr;
};
PromptHooks& GetPromptHooks();

// The folder chooser on the top window: wxID_OK with the chosen folder, else wxID_CANCEL (also
// with no display and no hook).
int ChooseFolder(const wxString& title, const wxString& start, const wxString& name, wxString& folder);

// The one marker of the modal dialog being shown: the dialog, kNativePanel for the system's
// file and folder choosers, null while none runs. Background saves hold back while it is set.
// A dialog registered with a close function can be closed by force (a quit request that cannot
// be refused); InfoDialogs and wx windows get theirs from the Scope that registers them.
namespace ModalDialogMarker {
extern void* const kNativePanel;
using CloseFunction = void (*)(void* dialog);
void* Get();
void Set(void* dialog, CloseFunction close = nullptr);
// Closes the registered dialog by force through its close function; false when none is
// registered or it has no close function (the native panel).
bool CloseByForce();
// Sets the marker for its lifetime and puts the previous one back.
class Scope {
public:
    Scope(void* dialog, CloseFunction close);
    explicit Scope(void* dialog) : Scope(dialog, nullptr) { }
    // Closed by force as cancelled (InfoDialog::Close).
    explicit Scope(InfoDialog* dialog);
    // Closed by force with wxWindow::Close(true).
    explicit Scope(wxWindow* window);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    void* m_previous;
    CloseFunction m_previousClose;
};
} // namespace ModalDialogMarker
