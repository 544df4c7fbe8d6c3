// The manuscript's keys, mouse and edit commands on a pane of its own window, with the track view
// and the main window stood in for by handlers that record what reaches them: Backspace's cut,
// delete and return to 0, Home and End with their marks, the transport keys handed on, keys
// left to a focused search box, a press that places the caret and moves the transport, the
// 4-pixel rule of a drag, the caret steps of Left and Right, the clipboard's text of a cut, and
// the chapter link that only opens web addresses.
#include "Panes/ViewTestSupport.h"
#include "Transcription/Export/ExportTestSupport.h"

#include "AudioFiles/Markers/Marker.h"
#include "AudioFiles/Markers/Markers.h"
#include "Docking/PaneView.h"
#include "Engine/Transport/CommandCenter.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "Platform/DesktopServices.h"
#include "Session/Transcription/Transcription.h"
#include "Transcription/Manuscript/Manuscript.h"
#include "Transcription/Manuscript/ManuscriptHooks.h"
#include "UI/Text/Controls/RichTextBox.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Controls/TextBox.h"
#include "UI/Text/Document/FlowDocument.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Selection/TextSelection.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Input/DataObject.h"
#include "UI/Visuals/Input/Keyboard.h"

#include <gtest/gtest.h>
#include <wx/cmdproc.h>
#include <wx/frame.h>

#include <cctype>
#include <string>
#include <vector>

using N::Property;

namespace {

// Stands in for the track view or the main window: records each event that reaches it.
class Recorder : public wxEvtHandler {
public:
    bool ProcessEvent(wxEvent& event) override
    {
        std::string seen;
        if (auto* key = dynamic_cast<wxKeyEvent*>(&event))
            seen = (event.GetEventType() == wxEVT_KEY_UP ? "up " : "down ")
                + std::to_string(key->GetKeyCode());
        else if (event.GetEventType() == wxEVT_MENU)
            seen = "menu " + std::to_string(event.GetId());
        else
            return false;
        log.push_back(seen);
        if (onEvent)
            onEvent(event);
        return true;
    }
    std::vector<std::string> log;
    std::function<void(wxEvent&)> onEvent;
};

Recorder* g_trackView = nullptr;
Recorder* g_mainWindow = nullptr;

std::vector<const char*> g_launched;
std::vector<std::string> g_launchedArgs;

class ManuscriptInput : public ExportTest::ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        g_trackView = &trackView;
        g_mainWindow = &mainWindow;
        GetManuscriptHooks().GetTrackViewHandler = []() -> wxEvtHandler* { return g_trackView; };
        GetManuscriptHooks().GetMainWindowHandler = []() -> wxEvtHandler* { return g_mainWindow; };
        g_launchedArgs.clear();
        GetDesktopHooks().Launch = [](const char* const* argv) {
            for (const char* const* a = argv; *a; ++a)
                g_launchedArgs.push_back(*a);
            return true;
        };
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        PumpUntil([] { return false; }, 50);
        GetManuscriptHooks().GetTrackViewHandler = nullptr;
        GetManuscriptHooks().GetMainWindowHandler = nullptr;
        GetDesktopHooks().Launch = nullptr;
        g_trackView = g_mainWindow = nullptr;
        ExportFixture::TearDown();
    }

    // Anna's row: one 1000-1400, two 2600-3000, three 3000-3400, then four 5000-5500 in a
    // paragraph of its own; a chapter at 8000 with a link; Bob from 9000.
    void Fill(const char* url = "https://example.org/notes")
    {
        using RegionTest::MakeFileTranscript;
        using RegionTest::SetFileTranscript;
        AudioFile* anna = AddFile(1, "/audio/anna.wav", 20000);
        SetFileTranscript(anna,
            MakeFileTranscript({ { "one", 1.0, 0.4, "Anna" }, { "two", 2.6, 0.4 }, { "three", 3.0, 0.4 },
                                   { "four", 5.0, 0.5 } },
                1));
        Place(0, anna, 0);
        AudioFile* bob = AddFile(2, "/audio/bob.wav", 20000);
        SetFileTranscript(bob, MakeFileTranscript({ { "five", 0.0, 0.5, "Bob" }, { "six", 1.0, 0.5 } }, 1));
        Place(1, bob, 9000);
        Marker* chapter = Markers::Get()->Add(8000, -1, "Break", true);
        if (chapter && url)
            chapter->SetLink(UString(url), UString());
    }

    void Open()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Manuscript", wxPoint(50, 50), wxSize(900, 600));
        // The session's shared history, as the track view publishes it.
        (new PaneView(frame, wxID_ANY))->ShareCommandProcessor();
        pane = new Manuscript(frame, wxSize(900, 600));
        pane->SetSize(0, 0, 900, 600);
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen() && !pane->IsRepaintPending(); }));
        pane->Reload();
        ASSERT_TRUE(PumpUntil([&] { return !pane->IsRepaintPending(); }));
        pane->GetScript()->Focus();
        ASSERT_EQ(Keyboard::GetFocusedElement(), pane->GetScript());
    }

    N::Element* Row(size_t i) { return dynamic_cast<N::Element*>(pane->GetScript()->GetChildren()->Item(i)); }
    N::Element* Paragraph0()
    {
        return dynamic_cast<N::Element*>(pane->GetDocument()->GetChildren()->Item(0));
    }
    static std::string Text(N::Element* word) { return word ? TextElement::GetText(word).c_str() : "(none)"; }

    // Sends a key down (and its character event when the pane skipped it, as wx does).
    bool Key(int code, int modifiers = wxMOD_NONE, wxEventType type = wxEVT_KEY_DOWN)
    {
        wxKeyEvent event(type);
        event.m_keyCode = code;
        event.m_isRepeat = false; // wx leaves it unset here
        event.SetControlDown(modifiers & wxMOD_CONTROL);
        event.SetShiftDown(modifiers & wxMOD_SHIFT);
        event.SetAltDown(modifiers & wxMOD_ALT);
        event.SetEventObject(pane);
        const bool handled = pane->GetEventHandler()->ProcessEvent(event);
        if (type == wxEVT_KEY_DOWN && !handled) {
            wxKeyEvent character(event);
            character.SetEventType(wxEVT_CHAR);
            character.Skip(false);
            pane->GetEventHandler()->ProcessEvent(character);
        }
        return handled;
    }

    // Types the text as wx does: a key down for each character, then its character event.
    void Type(const std::string& text)
    {
        for (char c : text) {
            wxKeyEvent down(wxEVT_KEY_DOWN);
            down.m_isRepeat = false;
            down.m_keyCode = std::toupper(static_cast<unsigned char>(c));
            down.m_uniChar = wxChar(c);
            down.SetEventObject(pane);
            if (pane->GetEventHandler()->ProcessEvent(down))
                continue;
            wxKeyEvent character(down);
            character.SetEventType(wxEVT_CHAR);
            character.m_keyCode = c;
            character.Skip(false);
            pane->GetEventHandler()->ProcessEvent(character);
        }
    }

    bool Command(int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(pane);
        return pane->GetEventHandler()->ProcessEvent(command);
    }

    void Mouse(wxEventType type, const wxPoint& at, int modifiers = wxMOD_NONE)
    {
        wxMouseEvent event(type);
        event.m_x = at.x;
        event.m_y = at.y;
        event.m_leftDown = type != wxEVT_LEFT_UP;
        event.SetControlDown(modifiers & wxMOD_CONTROL);
        event.SetShiftDown(modifiers & wxMOD_SHIFT);
        event.SetEventObject(pane);
        pane->GetEventHandler()->ProcessEvent(event);
    }

    // The window point in the middle of a character of the first paragraph.
    wxPoint PointAt(int32_t offset)
    {
        TextBlock* block = pane->GetParagraphBlock(Paragraph0());
        N::Ref<TextPointer> at = pane->GetContainer()->CreatePointer(Paragraph0(), offset);
        HRect rect;
        EXPECT_TRUE(block && block->GetRectFromPosition(at.get(), rect, true));
        return wxPoint(int(rect.x + 3), int(rect.y + rect.height / 2));
    }

    CommandCenter hub;
    Recorder trackView;
    Recorder mainWindow;
    wxFrame* frame = nullptr;
    Manuscript* pane = nullptr;
};

} // namespace

TEST_F(ManuscriptInput, BackspaceCutsOrDeletesTheWordsAudioOrReturnsToTheStart)
{
    Fill();
    Open();
    struct Case {
        int modifiers;
        const char* forwarded; // what the track view got
        const char* clipboard; // the text then on the clipboard
        int position;
    };
    const Case cases[] = {
        { wxMOD_NONE, "menu 5031", "two", 2600 },
        { wxMOD_SHIFT, "menu 5038", "untouched", 2600 },
        { wxMOD_CONTROL, "", "untouched", 0 },
    };
    // The track view sees the marks on the word when the command reaches it.
    int in = -2, out = -2;
    trackView.onEvent = [&](wxEvent&) { in = hub.GetMarkIn(), out = hub.GetMarkOut(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.forwarded);
        ASSERT_TRUE(hub.Locate(2700));
        hub.SetMarkPoint(-1, true, true, -2);
        hub.SetMarkPoint(-1, false, true, -2);
        ASSERT_EQ(Text(pane->GetCurrentWord()), "two");
        DataObject::SetClipboardText(UString("untouched"));
        trackView.log.clear();
        EXPECT_TRUE(Key(WXK_BACK, c.modifiers));
        EXPECT_EQ(trackView.log, std::vector<std::string>(*c.forwarded ? 1 : 0, c.forwarded));
        if (*c.forwarded) {
            EXPECT_EQ(in, 2600);
            EXPECT_EQ(out, 3000);
        }
        EXPECT_EQ(std::string(DataObject::GetClipboardText().c_str()), c.clipboard);
        EXPECT_EQ(hub.GetPosition(), c.position == 0 ? 0 : 2700);
    }
    // A mark-out already set is the range to cut: the word is not marked over it.
    pane->Reload();
    hub.Locate(2700);
    hub.SetMarkPoint(1000, false, true, -2);
    hub.SetMarkPoint(3400, true, true, -2);
    Key(WXK_BACK);
    EXPECT_EQ(hub.GetMarkIn(), 1000);
    EXPECT_EQ(hub.GetMarkOut(), 3400);
    EXPECT_EQ(std::string(DataObject::GetClipboardText().c_str()), "one two three");
    trackView.onEvent = nullptr;
}

TEST_F(ManuscriptInput, HomeAndEndMoveToTheBlocksEdgesAndMarkTheWayWithShift)
{
    Fill();
    Open();
    const int rowEnd = Property::ToInt(Row(0)->GetLocalValue(UString("EndTime")));
    const int rowStart = Property::ToInt(Row(0)->GetLocalValue(UString("StartTime")));
    ASSERT_GT(rowEnd, 5000);
    struct Case {
        int key, modifiers;
        int position, markIn, markOut;
    };
    const Case cases[] = {
        { WXK_END, wxMOD_NONE, rowEnd, -1, -1 },
        { WXK_HOME, wxMOD_NONE, rowStart, -1, -1 },
        { WXK_END, wxMOD_SHIFT, rowEnd, 2000, rowEnd },
        { WXK_HOME, wxMOD_SHIFT, rowStart, rowStart, 2000 },
        { WXK_HOME, wxMOD_CONTROL, 0, -1, -1 },
        { WXK_END, wxMOD_CONTROL, hub.GetSessionLength(), -1, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " " + std::to_string(c.modifiers));
        hub.SetMarkPoint(-1, true, true, -2);
        hub.SetMarkPoint(-1, false, true, -2);
        ASSERT_TRUE(hub.Locate(2000));
        ASSERT_EQ(pane->GetCurrentBlock(), Row(0));
        EXPECT_TRUE(Key(c.key, c.modifiers));
        EXPECT_EQ(hub.GetPosition(), c.position);
        EXPECT_EQ(hub.GetMarkIn(), c.markIn);
        EXPECT_EQ(hub.GetMarkOut(), c.markOut);
    }
}

TEST_F(ManuscriptInput, TransportKeysGoToTheMainWindowAndOtherKeysStayWithAFocusedSearchBox)
{
    Fill();
    Open();
    for (int key : { int(WXK_SPACE), int('5'), int('P'), int(WXK_NUMPAD3), int(WXK_NUMPAD_DECIMAL) }) {
        mainWindow.log.clear();
        EXPECT_TRUE(Key(key)) << key;
        Key(key, wxMOD_NONE, wxEVT_KEY_UP);
        // Releases go on too, except the digits'.
        std::vector<std::string> expected { "down " + std::to_string(key) };
        if (key != '5')
            expected.push_back("up " + std::to_string(key));
        EXPECT_EQ(mainWindow.log, expected);
    }
    mainWindow.log.clear();
    EXPECT_TRUE(Key(WXK_SPACE, wxMOD_CONTROL));
    EXPECT_TRUE(Key('C', wxMOD_ALT));
    EXPECT_TRUE(Key(WXK_ESCAPE, wxMOD_SHIFT));
    EXPECT_EQ(mainWindow.log, (std::vector<std::string> { "down 67", "down 27" }));

    // Ctrl+F focuses the search box; keys then stay with it, Return and Escape come back.
    EXPECT_EQ(Keyboard::GetFocusedElement(), pane->GetScript());
    EXPECT_TRUE(Key('F', wxMOD_CONTROL));
    UIElement* search = Keyboard::GetFocusedElement();
    ASSERT_NE(search, nullptr);
    ASSERT_NE(search, pane->GetScript());
    mainWindow.log.clear();
    trackView.log.clear();
    for (int key : { int('A'), int(WXK_SPACE), int(WXK_BACK), int(WXK_HOME) }) {
        Key(key);
        EXPECT_NE(Keyboard::GetFocusedElement(), pane->GetScript()) << key;
    }
    EXPECT_TRUE(mainWindow.log.empty());
    EXPECT_TRUE(trackView.log.empty());
    for (int key : { int(WXK_RETURN), int(WXK_ESCAPE) }) {
        if (Keyboard::GetFocusedElement() == pane->GetScript())
            EXPECT_TRUE(Key('F', wxMOD_CONTROL));
        ASSERT_EQ(Keyboard::GetFocusedElement(), search);
        EXPECT_TRUE(Key(key));
        EXPECT_EQ(Keyboard::GetFocusedElement(), pane->GetScript()) << key;
    }
}

TEST_F(ManuscriptInput, APressPlacesTheCaretAndADragSelectsOnlyPastFourPixels)
{
    Fill();
    Open();
    ASSERT_TRUE(hub.Locate(1000));
    // "one two three ": a press inside two.
    const wxPoint two = PointAt(5);
    Mouse(wxEVT_LEFT_DOWN, two);
    EXPECT_TRUE(pane->IsMouseDown());
    EXPECT_EQ(hub.GetPosition(), 2600);
    EXPECT_EQ(Text(pane->GetCurrentWord()), "two");
    EXPECT_EQ(hub.GetMarkIn(), -1);
    EXPECT_EQ(hub.GetMarkOut(), -1);
    TextSelection* selection = pane->GetScript()->GetSelection();
    EXPECT_TRUE(selection->IsEmpty());

    // Four pixels across select nothing.
    Mouse(wxEVT_MOTION, two + wxPoint(4, 0));
    EXPECT_EQ(hub.GetMarkOut(), -1);
    EXPECT_TRUE(selection->IsEmpty());
    // Ten more reach into three: the marks span two and three.
    const wxPoint three = PointAt(9);
    Mouse(wxEVT_MOTION, three);
    EXPECT_EQ(hub.GetMarkIn(), 2600);
    EXPECT_EQ(hub.GetMarkOut(), 3400);
    EXPECT_EQ(std::string(selection->GetText().c_str()), "two three");
    Mouse(wxEVT_LEFT_UP, three);
    EXPECT_FALSE(pane->IsMouseDown());

    // Back in two, the selection is two again.
    Mouse(wxEVT_LEFT_DOWN, two);
    Mouse(wxEVT_MOTION, two + wxPoint(10, 0));
    EXPECT_EQ(hub.GetMarkIn(), 2600);
    EXPECT_EQ(hub.GetMarkOut(), 3000);
    Mouse(wxEVT_LEFT_UP, two);
}

TEST_F(ManuscriptInput, LeftAndRightStepThroughTheElementsAndIntoTheNextParagraph)
{
    Fill();
    Open();
    ASSERT_TRUE(hub.Locate(1000));
    Mouse(wxEVT_LEFT_DOWN, PointAt(1));
    Mouse(wxEVT_LEFT_UP, PointAt(1));
    ASSERT_EQ(Text(pane->GetCurrentWord()), "one");
    std::vector<std::string> words;
    for (int i = 0; i < 4; ++i) {
        Key(WXK_RIGHT, wxMOD_ALT);
        words.push_back(Text(pane->GetCurrentWord()) + "@" + std::to_string(hub.GetPosition()));
    }
    EXPECT_EQ(words, (std::vector<std::string> { "two@2600", "three@3000", "four@5000", "five@9000" }));
    // Left from the start of a paragraph: the previous paragraph's last word, at its start
    // with Alt; without Alt at its end, which is the blank's time before the next word.
    Key(WXK_LEFT, wxMOD_ALT);
    EXPECT_EQ(Text(pane->GetCurrentWord()) + "@" + std::to_string(hub.GetPosition()), "four@5000");
    Key(WXK_LEFT, wxMOD_ALT);
    Key(WXK_LEFT, wxMOD_ALT);
    EXPECT_EQ(Text(pane->GetCurrentWord()), "two");
    // Without Alt the blank between two words is a step of its own.
    Key(WXK_RIGHT);
    Key(WXK_RIGHT);
    EXPECT_EQ(Text(pane->GetCurrentWord()), "three");
}

TEST_F(ManuscriptInput, AChapterLinkOpensOnlyWebAddresses)
{
    const struct {
        const char* url;
        bool opens;
    } cases[] = { { "https://example.org/notes", true }, { "file:///etc/passwd", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        Clean();
        Fill(c.url);
        Open();
        // The link's text block: the chapter row's column, second text.
        std::vector<TextBlock*> blocks;
        std::function<void(N::Element*)> walk = [&](N::Element* e) {
            if (auto* block = dynamic_cast<TextBlock*>(e))
                blocks.push_back(block);
            N::Collection* children = e ? e->GetChildren() : nullptr;
            for (size_t i = 0; children && i < children->GetCount(); ++i)
                walk(dynamic_cast<N::Element*>(children->Item(i)));
        };
        walk(Row(1));
        ASSERT_EQ(blocks.size(), 2u);
        const HRect bounds = blocks[1]->GetRootBounds();
        g_launchedArgs.clear();
        Mouse(wxEVT_LEFT_DOWN, wxPoint(int(bounds.x + 10), int(bounds.y + bounds.height / 2)));
        Mouse(wxEVT_LEFT_UP, wxPoint(int(bounds.x + 10), int(bounds.y + bounds.height / 2)));
        if (c.opens)
            EXPECT_EQ(g_launchedArgs, (std::vector<std::string> { "xdg-open", c.url }));
        else
            EXPECT_TRUE(g_launchedArgs.empty());
        frame->Destroy();
        frame = nullptr;
        PumpUntil([] { return false; }, 50);
    }
}

TEST_F(ManuscriptInput, ReturnBeginsAnEditThatTypingFillsAndReturnCommits)
{
    Fill();
    Open();
    ASSERT_TRUE(hub.Locate(2700));
    ASSERT_EQ(Text(pane->GetCurrentWord()), "two");
    EXPECT_TRUE(Key(WXK_RETURN));
    ASSERT_TRUE(pane->IsEditing());
    // The typed words replace the selected word; space and digits are text while editing.
    mainWindow.log.clear();
    Type("ab 5d");
    EXPECT_TRUE(mainWindow.log.empty());
    EXPECT_EQ(Text(pane->GetEditElement()), "ab 5d");
    // Left and Right stay inside the edit: Backspace after five Lefts deletes nothing.
    for (int i = 0; i < 7; ++i)
        Key(WXK_LEFT);
    Key(WXK_BACK);
    EXPECT_EQ(Text(pane->GetEditElement()), "ab 5d");
    Key(WXK_RIGHT);
    Key(WXK_BACK);
    EXPECT_EQ(Text(pane->GetEditElement()), "b 5d");
    EXPECT_TRUE(Key(WXK_RETURN));
    EXPECT_FALSE(pane->IsEditing());
    pane->Reload();
    EXPECT_EQ(std::string(TextElement::GetText(Paragraph0()).c_str()), "one b 5d three ");
    // The new words share the old word's span.
    N::Collection* words = Paragraph0()->GetChildren();
    for (size_t i = 0; i < words->GetCount(); ++i) {
        auto* word = dynamic_cast<Word*>(words->Item(i));
        const std::string text = Text(word);
        if (!word || (text != "b" && text != "5d"))
            continue;
        int end = 0;
        const int start = pane->GetWordTime(word, &end);
        EXPECT_GE(start, 2600) << text;
        EXPECT_LE(end, 3000) << text;
    }
}

TEST_F(ManuscriptInput, UndoDropsAnUntouchedEditAndOtherwiseUndoesTheLastKeystroke)
{
    Fill();
    Open();
    // The track view's undo acts on the shared history.
    trackView.onEvent = [&](wxEvent& event) {
        if (event.GetId() == wxID_UNDO)
            pane->GetCommandProcessor(false)->Undo();
    };
    ASSERT_TRUE(hub.Locate(2700));
    Key(WXK_F2);
    ASSERT_TRUE(pane->IsEditing());
    Command(wxID_UNDO);
    EXPECT_FALSE(pane->IsEditing());
    EXPECT_TRUE(trackView.log.empty());

    pane->Reload();
    ASSERT_TRUE(hub.Locate(2700));
    Key('C');
    ASSERT_TRUE(pane->IsEditing());
    Type("xy");
    ASSERT_EQ(Text(pane->GetEditElement()), "xy");
    Command(wxID_UNDO);
    EXPECT_TRUE(pane->IsEditing());
    EXPECT_EQ(trackView.log, std::vector<std::string> { "menu 5007" });
    EXPECT_EQ(Text(pane->GetEditElement()), "x");
    // Escape drops the edit: the word comes back.
    Key(WXK_ESCAPE);
    EXPECT_FALSE(pane->IsEditing());
    pane->Reload();
    EXPECT_EQ(std::string(TextElement::GetText(Paragraph0()).c_str()), "one two three ");
    trackView.onEvent = nullptr;
}

TEST_F(ManuscriptInput, CutAndPasteInsideAnEditLeaveTheClipboardAndTheTrackViewAlone)
{
    Fill();
    Open();
    ASSERT_TRUE(hub.Locate(2700));
    Key(WXK_RETURN);
    ASSERT_TRUE(pane->IsEditing());
    DataObject::SetClipboardText(UString("kept\nsecond line"));
    trackView.log.clear();
    // The whole word is selected: a cut empties the edit.
    EXPECT_TRUE(Command(wxID_CUT));
    EXPECT_EQ(Text(pane->GetEditElement()), "");
    EXPECT_EQ(std::string(DataObject::GetClipboardText().c_str()), "kept\nsecond line");
    // A paste takes the first line.
    EXPECT_TRUE(Command(wxID_PASTE));
    EXPECT_EQ(Text(pane->GetEditElement()), "kept");
    EXPECT_TRUE(trackView.log.empty());
    Key(WXK_ESCAPE);
}

TEST_F(ManuscriptInput, ShiftReturnBreaksTheParagraphAndAPressOnASpeakerRenamesIt)
{
    Fill();
    Open();
    const size_t paragraphs = pane->GetDocument()->GetChildren()->GetCount();
    ASSERT_TRUE(hub.Locate(3100));
    ASSERT_EQ(Text(pane->GetCurrentWord()), "three");
    EXPECT_TRUE(Key(WXK_RETURN, wxMOD_SHIFT));
    EXPECT_FALSE(pane->IsEditing());
    pane->Reload();
    EXPECT_EQ(pane->GetDocument()->GetChildren()->GetCount(), paragraphs + 1);
    EXPECT_EQ(std::string(TextElement::GetText(Paragraph0()).c_str()), "one two ");

    // Anna's label: the first text block of her row.
    auto* inner = dynamic_cast<N::Element*>(Row(0)->GetChildren()->Item(0));
    auto* label = dynamic_cast<TextBlock*>(inner->GetChildren()->Item(0));
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !pane->IsRepaintPending(); }));
    const HRect bounds = label->GetRootBounds();
    const wxPoint at(int(bounds.x + 5), int(bounds.y + bounds.height / 2));
    Mouse(wxEVT_LEFT_DOWN, at);
    Mouse(wxEVT_LEFT_UP, at);
    ASSERT_NE(pane->GetInlineEditor(), nullptr);
    // Keys go to the box; space goes there too, not to the transport.
    pane->GetInlineEditor()->SetValue(UString("Text"), N::Ref<Property>(new Property(UString("Ann"))).get());
    mainWindow.log.clear();
    Key(WXK_SPACE);
    EXPECT_TRUE(mainWindow.log.empty());
    EXPECT_TRUE(Key(WXK_RETURN));
    EXPECT_EQ(pane->GetInlineEditor(), nullptr);
    EXPECT_EQ(pane->GetSpeakers().Index(UString("Ann")) >= 0, true);
}

TEST_F(ManuscriptInput, ADoubleClickMarksTheWordOrRenamesTheChapter)
{
    Fill(nullptr);
    Open();
    ASSERT_TRUE(hub.Locate(1000));
    // On two: its start and end become the marks.
    const wxPoint two = PointAt(5);
    Mouse(wxEVT_LEFT_DOWN, two);
    Mouse(wxEVT_LEFT_UP, two);
    Mouse(wxEVT_LEFT_DCLICK, two);
    Mouse(wxEVT_LEFT_UP, two);
    EXPECT_EQ(hub.GetMarkIn(), 2600);
    EXPECT_EQ(hub.GetMarkOut(), 3000);

    // On the chapter's title: a rename of its marker, which Return commits.
    std::vector<TextBlock*> blocks;
    std::function<void(N::Element*)> walk = [&](N::Element* e) {
        if (auto* block = dynamic_cast<TextBlock*>(e))
            blocks.push_back(block);
        N::Collection* children = e ? e->GetChildren() : nullptr;
        for (size_t i = 0; children && i < children->GetCount(); ++i)
            walk(dynamic_cast<N::Element*>(children->Item(i)));
    };
    walk(Row(1));
    ASSERT_EQ(blocks.size(), 1u);
    const HRect bounds = blocks[0]->GetRootBounds();
    const wxPoint title(int(bounds.x + 5), int(bounds.y + bounds.height / 2));
    Mouse(wxEVT_LEFT_DOWN, title);
    Mouse(wxEVT_LEFT_UP, title);
    EXPECT_EQ(pane->GetInlineEditor(), nullptr) << "a single click renames no chapter";
    Mouse(wxEVT_LEFT_DCLICK, title);
    Mouse(wxEVT_LEFT_UP, title);
    ASSERT_NE(pane->GetInlineEditor(), nullptr);
    pane->GetInlineEditor()->SetValue(
        UString("Text"), N::Ref<Property>(new Property(UString("Intermission"))).get());
    EXPECT_TRUE(Key(WXK_RETURN));
    EXPECT_EQ(pane->GetInlineEditor(), nullptr);
    Marker* chapter = Markers::Get()->GetCount() ? Markers::Get()->GetAt(0) : nullptr;
    ASSERT_NE(chapter, nullptr);
    EXPECT_EQ(std::string(chapter->GetName().c_str()), "Intermission");
}

TEST_F(ManuscriptInput, DownAndUpFindTheLineBelowAndAbove)
{
    Fill();
    Open();
    ASSERT_TRUE(hub.Locate(1000));
    Mouse(wxEVT_LEFT_DOWN, PointAt(5));
    Mouse(wxEVT_LEFT_UP, PointAt(5));
    ASSERT_EQ(Text(pane->GetCurrentWord()), "two");
    ASSERT_TRUE(PumpUntil([&] { return !pane->IsRepaintPending(); }));
    // Anna's second paragraph ("four") lies below the first, the chapter row with its link
    // below that, which is no text of the document, and Bob's row below it.
    Key(WXK_DOWN);
    EXPECT_EQ(Text(pane->GetCurrentWord()), "four");
    EXPECT_EQ(hub.GetPosition(), 5000);
    const int goal = pane->GetGoalX();
    EXPECT_GE(goal, 0);
    Key(WXK_DOWN);
    EXPECT_EQ(pane->GetCurrentBlock(), Row(2));
    EXPECT_EQ(pane->GetGoalX(), goal) << "kept while Up and Down repeat";
    // Up at the goal: the end of four, then two, where the goal lies.
    Key(WXK_UP);
    EXPECT_EQ(Text(pane->GetCurrentWord()), "four");
    Key(WXK_UP);
    EXPECT_EQ(Text(pane->GetCurrentWord()), "two");
    // Left forgets the goal.
    Key(WXK_RIGHT);
    EXPECT_EQ(pane->GetGoalX(), -1);
}

TEST_F(ManuscriptInput, APressOnAChapterRowLocatesToItAndBesideTheTextToTheRowsWord)
{
    Fill(nullptr);
    Open();
    ASSERT_TRUE(hub.Locate(1000));
    // The chapter row's right end, where no text is.
    const HRect chapter = dynamic_cast<UIElement*>(Row(1))->GetRootBounds();
    const wxPoint beside(int(chapter.x + chapter.width - 20), int(chapter.y + chapter.height / 2));
    Mouse(wxEVT_LEFT_DOWN, beside);
    Mouse(wxEVT_LEFT_UP, beside);
    EXPECT_EQ(hub.GetPosition(), 8000);
    EXPECT_EQ(pane->GetCurrentBlock(), Row(1));
    EXPECT_EQ(Row(1)->GetValue(UString("Background")), Manuscript::CurrentBlockBackground());
    EXPECT_EQ(Row(0)->GetValue(UString("Background")), Manuscript::BlockBackground());
    EXPECT_FALSE(pane->IsMouseDown());

    // In Bob's row beside the label and the words (its bottom left corner): the row's first
    // word, with the marks cleared.
    hub.SetMarkPoint(9000, false, true, -2);
    hub.SetMarkPoint(9500, true, true, -2);
    const HRect bob = dynamic_cast<UIElement*>(Row(2))->GetRootBounds();
    const wxPoint right(int(bob.x + 4), int(bob.y + bob.height - 4));
    Mouse(wxEVT_LEFT_DOWN, right);
    EXPECT_EQ(hub.GetPosition(), 9000);
    EXPECT_EQ(Text(pane->GetCurrentWord()), "five");
    EXPECT_TRUE(pane->IsMouseDown());
    EXPECT_EQ(hub.GetMarkIn(), -1);
    EXPECT_EQ(hub.GetMarkOut(), -1);
    Mouse(wxEVT_LEFT_UP, right);
    // In the current row more than 10 s after its start, such a press leaves the transport.
    ASSERT_TRUE(hub.Locate(20500));
    ASSERT_EQ(pane->GetCurrentBlock(), Row(2));
    Mouse(wxEVT_LEFT_DOWN, right);
    Mouse(wxEVT_LEFT_UP, right);
    EXPECT_EQ(hub.GetPosition(), 20500);
}

TEST_F(ManuscriptInput, LosingTheFocusCommitsTheEditAndTheRename)
{
    Fill();
    Open();
    ASSERT_TRUE(hub.Locate(2700));
    Key(WXK_RETURN);
    Type("zulu");
    ASSERT_TRUE(pane->IsEditing());
    wxFocusEvent lost(wxEVT_KILL_FOCUS);
    lost.SetEventObject(pane);
    pane->GetEventHandler()->ProcessEvent(lost);
    EXPECT_FALSE(pane->IsEditing());
    pane->Reload();
    EXPECT_EQ(std::string(TextElement::GetText(Paragraph0()).c_str()), "one zulu three ");
}
