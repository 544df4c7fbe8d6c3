// InfoDialog: the message dialog with a heading, a list of label/value items (some with a check
// box) and an optional "Don't ask again" box, used when audio devices come and go. It shows a
// plain wx form; the dialogs subsystem, and tests running headless, answer it through
// GetPromptHooks().RunInfoDialog instead.
#pragma once

#include <wx/defs.h>
#include <wx/string.h>
#include <vector>

class wxDialog;

class InfoDialog {
public:
    struct Item {
        wxString label; // the text before its first line feed
        wxString value; // the rest
        int state = 0;  // 0 no check box, 1 an unticked box, 2 a ticked box
        int flags = 0;
    };

    // style: the buttons (wxOK, wxCANCEL) as for wxMessageDialog.
    InfoDialog(const wxString& title, const wxString& message, long style = wxOK | wxCANCEL);
    ~InfoDialog();
    InfoDialog(const InfoDialog&) = delete;
    InfoDialog& operator=(const InfoDialog&) = delete;

    void SetHeading(const wxString& heading) { m_heading = heading; }
    // Offers the "Don't ask again" box (unticked).
    void ShowDontAskAgain(bool show = true) { m_dontAskAgain = show ? 1 : 0; }
    // Adds an item; the text is split at its first line feed into label and value. Returns the
    // item's index.
    int AddItem(const wxString& text, int state = 0, int flags = 0);
    // Shows the dialog modally; wxID_OK when confirmed, wxID_CANCEL otherwise (also when it was
    // closed by Close, or with no display and no hook).
    int Run();
    // The item's state bits: 2 ticked, 1 a box was shown. Item -1 is the "Don't ask again" box.
    int IsChecked(int item) const;
    // Ticks or unticks an item's box (or, with -1, the "Don't ask again" box) that is shown; used
    // by whatever answers the dialog.
    void SetChecked(int item, bool ticked);
    // Closes a running dialog as cancelled.
    void Close();
    bool IsRunning() const { return m_running; }
    bool WasClosed() const { return m_closed; }

    const wxString& GetTitle() const { return m_title; }
    const wxString& GetMessage() const { return m_message; }
    const wxString& GetHeading() const { return m_heading; }
    long GetStyle() const { return m_style; }
    bool HasDontAskAgain() const { return m_dontAskAgain != 0; }
    const std::vector<Item>& GetItems() const { return m_items; }

private:
    int RunWindow();

    wxString m_title;
    wxString m_message;
    wxString m_heading;
    long m_style;
    int m_dontAskAgain = 0; // state bits as for an item; 0 = not offered
    std::vector<Item> m_items;
    wxDialog* m_window = nullptr; // while the wx form runs
    bool m_running = false;
    bool m_closed = false;
};

// Who answers the prompts. RunInfoDialog, when set, replaces the wx form: it may tick boxes with
// SetChecked and returns what Run returns.
struct PromptHooks {
    int (*RunInfoDialog)(InfoDialog& dialog) = nullptr;
};
PromptHooks& GetPromptHooks();
