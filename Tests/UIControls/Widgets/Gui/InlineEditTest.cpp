#include "UI/Controls/Widgets/InlineEdit.h"

#include "Foundation/Prompts/InfoDialog.h"

#include "WidgetTestFrame.h"

#include <wx/weakref.h>

#include <string>
#include <utility>
#include <vector>

using namespace WidgetTest;

namespace {

bool g_active = true;
bool Active() { return g_active; }

// A view in a frame owns the editors, as the track view does: it records the results and handles
// them unless told not to; a field beside the view takes the focus when a test moves it.
class InlineEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_active = true;
        InlineEdit::SetActivityQuery(&Active);
        view = new wxWindow(host.panel, wxID_ANY, wxPoint(0, 0), wxSize(300, 180), wxWANTS_CHARS);
        other = new wxTextCtrl(host.panel, wxID_ANY, "other", wxPoint(10, 200), wxSize(120, -1));
        view->Bind(EVT_INLINE_EDIT, [this](wxCommandEvent& event) {
            results.emplace_back(event.GetString().ToStdString(), int(event.GetExtraLong()));
            if (onResult)
                onResult();
            if (!handle)
                event.Skip();
        });
        host.Open();
    }
    void TearDown() override { InlineEdit::SetActivityQuery(nullptr); }

    InlineEdit* Open(const wxString& text, wxPoint at = wxPoint(20, 40), wxSize size = wxSize(80, -1))
    {
        auto* editor = new InlineEdit(view, at, size, text);
        EXPECT_TRUE(WaitFor([editor] { return wxWindow::FindFocus() == editor; }));
        return editor;
    }

    Frame host;
    wxWindow* view = nullptr;
    wxTextCtrl* other = nullptr;
    std::vector<std::pair<std::string, int>> results;
    bool handle = true;
    std::function<void()> onResult;
};

using Results = std::vector<std::pair<std::string, int>>;

} // namespace

TEST_F(InlineEditTest, EnterSendsTheChangedNameOnceAndCloses)
{
    wxWeakRef<InlineEdit> editor = Open("Track 1");
    EXPECT_EQ(editor->GetPosition(), wxPoint(20, 38));
    EXPECT_EQ(editor->GetStringSelection(), "Track 1");
    Type(host.frame, "Drums");
    EXPECT_EQ(editor->GetValue(), "Drums");
    Tap(host.frame, GDK_KEY_Return);
    EXPECT_EQ(results, (Results { { "Drums", 13 } }));
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->IsEnded());
    EXPECT_FALSE(editor->IsShown());
    Settle();
    EXPECT_FALSE(editor);
    EXPECT_EQ(wxWindow::FindFocus(), view);
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(InlineEditTest, OnePressIsOneResultWhateverEventsItArrivesAs)
{
    // Key-down, character and text-enter of one press, to an owner that handles nothing (the
    // editor stays open) and to one that does.
    for (bool handled : { false, true }) {
        results.clear();
        handle = handled;
        wxWeakRef<InlineEdit> editor = Open("a");
        Type(host.frame, "b");
        for (wxEventType type : { wxEVT_KEY_DOWN, wxEVT_CHAR }) {
            wxKeyEvent key(type);
            key.m_keyCode = WXK_RETURN;
            key.m_uniChar = WXK_RETURN;
            key.SetEventObject(editor.get());
            editor->HandleWindowEvent(key);
        }
        if (editor) {
            wxCommandEvent enter(wxEVT_TEXT_ENTER, editor->GetId());
            enter.SetEventObject(editor.get());
            editor->HandleWindowEvent(enter);
        }
        EXPECT_EQ(results, (Results { { "b", 13 } })) << handled;
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->IsEnded(), handled);
        if (!handled) {
            // A later Enter is a second confirmation.
            wxKeyEvent up(wxEVT_KEY_UP);
            up.m_keyCode = WXK_RETURN;
            editor->HandleWindowEvent(up);
            Tap(host.frame, GDK_KEY_Return);
            EXPECT_EQ(results.size(), 2u);
            Tap(host.frame, GDK_KEY_Escape);
        }
        Settle();
        EXPECT_FALSE(editor);
    }
}

TEST_F(InlineEditTest, UnchangedEnterAndEscapeCloseWithoutResult)
{
    const struct {
        const char* typed;
        guint key;
    } cases[] = { { "", GDK_KEY_Return }, { "New name", GDK_KEY_Escape } };
    for (const auto& c : cases) {
        wxWeakRef<InlineEdit> editor = Open("Intro");
        Type(host.frame, c.typed);
        Tap(host.frame, c.key);
        ASSERT_TRUE(editor);
        EXPECT_TRUE(editor->IsEnded()) << c.key;
        Settle();
        EXPECT_FALSE(editor) << c.key;
        EXPECT_EQ(wxWindow::FindFocus(), view);
    }
    EXPECT_TRUE(results.empty());
}

TEST_F(InlineEditTest, ArrowsAndNumpadEnterReportTheirCodes)
{
    const struct {
        guint key;
        int code;
    } cases[] = { { GDK_KEY_Up, 315 }, { GDK_KEY_Down, 317 }, { GDK_KEY_KP_Enter, 370 }, { GDK_KEY_Return, 13 } };
    for (bool handled : { true, false }) {
        handle = handled;
        for (const auto& c : cases) {
            results.clear();
            wxWeakRef<InlineEdit> editor = Open("Cue");
            Type(host.frame, "Verse");
            Tap(host.frame, c.key);
            EXPECT_EQ(results, (Results { { "Verse", c.code } })) << c.code;
            ASSERT_TRUE(editor);
            // An owner that handles nothing leaves the editor open with the typed text.
            EXPECT_EQ(editor->IsEnded(), handled) << c.code;
            EXPECT_EQ(editor->GetValue(), "Verse");
            if (!handled) {
                EXPECT_TRUE(editor->IsShown());
                editor->Close();
            }
            Settle();
            EXPECT_FALSE(editor);
        }
    }
}

TEST_F(InlineEditTest, FocusElsewhereInTheProgramCommitsOnce)
{
    wxWeakRef<InlineEdit> editor = Open("Take 3");
    Type(host.frame, "Take 4");
    // The owner's handler moves the focus on: still one result.
    onResult = [this] { view->SetFocus(); };
    other->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return !editor; }));
    EXPECT_EQ(results, (Results { { "Take 4", 0 } }));
    EXPECT_EQ(wxWindow::FindFocus(), view);
}

TEST_F(InlineEditTest, OwnerMovingTheFocusDuringEnterStillSendsOnce)
{
    handle = false;
    wxWeakRef<InlineEdit> editor = Open("Take 3");
    Type(host.frame, "Take 5");
    onResult = [this] { other->SetFocus(); };
    Tap(host.frame, GDK_KEY_Return);
    // Focus loss closes whatever the commit answered.
    ASSERT_TRUE(WaitFor([&] { return !editor; }));
    EXPECT_EQ(results, (Results { { "Take 5", 13 } }));
}

TEST_F(InlineEditTest, SwitchingToAnotherApplicationLeavesTheEditorOpen)
{
    wxWeakRef<InlineEdit> editor = Open("Take 3");
    Type(host.frame, "Take 6");
    g_active = false;
    other->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == other; }));
    Settle();
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->IsEnded());
    EXPECT_TRUE(results.empty());
    // Back in the program, the edit goes on and ends as usual.
    g_active = true;
    editor->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == editor.get(); }));
    Tap(host.frame, GDK_KEY_Return);
    EXPECT_EQ(results, (Results { { "Take 6", 13 } }));
}

TEST_F(InlineEditTest, GrowsWithItsTextUpToTheParentsEdgeAndNeverShrinks)
{
    wxWeakRef<InlineEdit> editor = Open("A", wxPoint(200, 40), wxSize(40, -1));
    const int start = editor->GetSize().x;
    EXPECT_GE(start, 40);
    Type(host.frame, "Chapter");
    const int typed = editor->GetSize().x;
    EXPECT_GT(typed, start);
    EXPECT_GE(typed, editor->GetTextExtent("ChapterMM").x);
    Type(host.frame, " one of a long, long name that goes on");
    EXPECT_EQ(editor->GetSize().x, view->GetClientSize().x - 200);
    for (int i = 0; i < 30; ++i)
        Tap(host.frame, GDK_KEY_BackSpace);
    EXPECT_EQ(editor->GetValue(), "Chapter one of ");
    EXPECT_EQ(editor->GetSize().x, view->GetClientSize().x - 200);
}

TEST_F(InlineEditTest, DeleteCommandRemovesSelectionOrNextCharacter)
{
    wxWeakRef<InlineEdit> editor = Open("abcdef");
    auto enabled = [&] {
        wxUpdateUIEvent update(wxID_DELETE);
        update.SetEventObject(editor.get());
        editor->ProcessWindowEvent(update);
        return update.GetEnabled();
    };
    auto remove = [&] {
        wxCommandEvent command(wxEVT_MENU, wxID_DELETE);
        command.SetEventObject(editor.get());
        editor->ProcessWindowEvent(command);
    };
    editor->SetSelection(1, 3);
    remove();
    EXPECT_EQ(editor->GetValue(), "adef");
    editor->SetInsertionPoint(2);
    remove();
    EXPECT_EQ(editor->GetValue(), "adf");
    editor->SetInsertionPointEnd();
    remove();
    EXPECT_EQ(editor->GetValue(), "adf");
    EXPECT_TRUE(enabled());
    editor->ChangeValue("");
    EXPECT_FALSE(enabled());
    editor->Close();
}

TEST_F(InlineEditTest, TabCommitsAndMovesTheFocusOn)
{
    wxWeakRef<InlineEdit> editor = Open("Old");
    Type(host.frame, "New");
    Tap(host.frame, GDK_KEY_Tab);
    EXPECT_EQ(results, (Results { { "New", 0 } }));
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->IsEnded());
    Settle();
    EXPECT_FALSE(editor);
    EXPECT_EQ(wxWindow::FindFocus(), other);
}

TEST_F(InlineEditTest, FocusLostToAModalDialogCommitsEvenWhenInactive)
{
    wxWeakRef<InlineEdit> editor = Open("Take 3");
    Type(host.frame, "Take 7");
    g_active = false;
    int dialog = 0;
    ModalDialogMarker::Scope marker(&dialog);
    other->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return !editor; }));
    EXPECT_EQ(results, (Results { { "Take 7", 0 } }));
}

TEST_F(InlineEditTest, EnterCommandConfirmsLikeTheKey)
{
    wxWeakRef<InlineEdit> editor = Open("Old");
    Type(host.frame, "Menu");
    wxCommandEvent command(wxEVT_MENU, 5998);
    command.SetEventObject(editor.get());
    editor->ProcessWindowEvent(command);
    EXPECT_EQ(results, (Results { { "Menu", 0 } }));
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->IsEnded());
}
