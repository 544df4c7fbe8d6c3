// The pool's missing-files question in the real dialog: a click on a row chooses it.
#include "Foundation/Prompts/FileDialog.h"
#include "Foundation/Prompts/InfoContentPanel.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Session/Pool/AudioPool.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/sstream.h>
#include <wx/timer.h>
#include <wx/xml/xml.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Returns the first top-level dialog in a modal loop, or null when none is up; the timer handler
// takes null as "try again on the next tick".
wxDialog* FindModalDialog()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
            return dialog;
    return nullptr;
}

std::vector<std::string> g_asked;

// Walks the window tree depth first, so rows arrive in child order. A panel without an item is
// left out, but its children are still searched.
void CollectRows(wxWindow* parent, std::vector<InfoContentPanel*>& rows)
{
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* row = dynamic_cast<InfoContentPanel*>(child); row && row->GetItem())
            rows.push_back(row);
        CollectRows(child, rows);
    }
}

// A click on a row, as the toolkit delivers it: the button goes down and up over the row.
void ClickRow(InfoContentPanel* row)
{
    const wxPoint centre(row->GetClientSize().x / 2, row->GetClientSize().y / 2);
    for (const wxEventType type : { wxEVT_LEFT_DOWN, wxEVT_LEFT_UP }) {
        // Each event goes straight to the row's handler and is processed before the call returns,
        // so the mouse pointer need not be anywhere near the dialog.
        wxMouseEvent event(type);
        event.SetPosition(centre);
        event.SetEventObject(row);
        row->GetEventHandler()->ProcessEvent(event);
    }
}

} // namespace

TEST(MissingFilesDialog, ChoosingLocateFilesOpensTheFileChooser)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("New"));
    wxStringInputStream in("<AudioPool Path=\"Show Files\" Location=\"/nowhere\">"
                           "<File Id=\"1\" Name=\"a.wav\" Duration=\"00.200\" Channels=\"2\"/></AudioPool>");
    wxXmlDocument document(in);
    ASSERT_TRUE(document.IsOk());
    // The file chooser is answered (cancelled) by the hook; the question is the real dialog.
    g_asked.clear();
    // Returning wxID_CANCEL without touching the path makes the chooser look dismissed, which
    // sends the pool back to its question.
    GetPromptHooks().RunFileDialog = [](const FileRequest& request, wxString&) {
        g_asked.push_back(request.title.utf8_string());
        return int(wxID_CANCEL);
    };

    std::vector<std::string> rows;
    std::string message;
    int shown = 0;
    wxTimer timer;
    // Load blocks in the dialog's modal loop, so the clicks have to come from a timer running
    // inside that loop. The timer must be started before Load.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxDialog* dialog = FindModalDialog();
        // A tick may land before a dialog is up or while one is closing; such ticks are not
        // counted.
        if (!dialog || dialog->IsBeingDeleted())
            return;
        ++shown;
        if (shown > 1) {
            // Asked again after the chooser was cancelled: this time the question is cancelled.
            timer.Stop();
            dialog->EndModal(wxID_CANCEL);
            return;
        }
        message = dialog->GetTitle().utf8_string();
        std::vector<InfoContentPanel*> panels;
        CollectRows(dialog, panels);
        InfoContentPanel* chosen = nullptr;
        for (InfoContentPanel* row : panels) {
            rows.push_back(row->GetItem()->label.utf8_string());
            if (row->GetItem()->label == "Locate Files")
                chosen = row;
        }
        if (chosen)
            ClickRow(chosen);
    });
    timer.Start(30);
    AudioPool pool;
    // The New folder is empty, so a.wav cannot be found there and the question has to appear.
    EXPECT_FALSE(pool.Load(document.GetRoot(), wxString::FromUTF8(dir.File("New")), "Show"));
    timer.Stop();
    // The hook is put back to its default so that later tests do not get this test's canned
    // answer.
    GetPromptHooks() = PromptHooks();

    EXPECT_EQ(message, "Missing Audio Files");
    EXPECT_EQ(rows, (std::vector<std::string> { "Locate Folder", "Locate Files" }));
    EXPECT_EQ(g_asked, std::vector<std::string> { "Locate File: a.wav" });
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(ModalDialogMarker::Get(), nullptr);
    pool.ReleaseFiles();
}
