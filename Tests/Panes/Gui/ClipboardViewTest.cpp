// The clip library pane in a real window over the session's main library: its markup and row
// templates, the search that swaps the tree for the result list, renaming in place with undo
// through the pane's history, imports of files and folders, drops of clips, Copy as Text, the
// silent preview of an offline clip, and the clip commands handed to the top window.
#include "Panes/ClipboardView.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"
#include "ViewTestSupport.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Session/Tracks/Clip.h"
#include "Session/Tracks/Region.h"
#include "UI/Controls/Lists/TreeView.h"
#include "UI/Controls/Lists/TreeViewItem.h"
#include "UI/Controls/TextBoxes/SearchBox.h"
#include "UI/Text/Controls/TextBox.h"
#include "UI/Visuals/Input/DataObject.h"
#include "UI/Visuals/Input/Keyboard.h"

#include <gtest/gtest.h>
#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/cmdproc.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using N::Property;
using N::Ref;

namespace {

// A mono 16-bit WAV of the length at 8000 Hz.
void WriteWav(const std::string& path, int milliseconds)
{
    const uint32_t frames = uint32_t(8000) * uint32_t(milliseconds) / 1000;
    const uint32_t bytes = frames * 2;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (uint32_t i = 0; i < frames; ++i)
        u16(uint16_t((i % 40) * 300));
}

std::string Names(const Clipboard::Group* group)
{
    std::string out;
    for (size_t i = 0; i < group->GetCount(); ++i) {
        Property* item = group->GetItem(i);
        if (!out.empty())
            out += ",";
        if (auto* sub = dynamic_cast<Clipboard::Group*>(item)) {
            out += std::string("[") + sub->GetCaption().c_str() + ":" + Names(sub) + "]";
        } else if (auto* object = dynamic_cast<Object*>(item)) {
            out += object->GetName().c_str();
        }
    }
    return out;
}

Ref<Region> MakeRegion(const char* name, int length = 1000)
{
    return Ref<Region>(new Region(0, UString(name), length, 0));
}

// Records the clip commands that reach the top window.
class TopWindow : public wxFrame {
public:
    TopWindow() : wxFrame(nullptr, wxID_ANY, "Library", wxPoint(100, 100), wxSize(320, 480))
    {
        Bind(wxEVT_MENU, &TopWindow::OnClip, this, 6499, 6500);
    }
    void OnClip(wxCommandEvent& event)
    {
        ids.push_back(event.GetId());
        clips.push_back(static_cast<Property*>(event.GetClientData()));
        groups.push_back(int(event.GetExtraLong()));
    }
    std::vector<int> ids, groups;
    std::vector<Property*> clips;
};

struct ClipboardPane : testing::Test {
    void SetUp() override
    {
        library = Clipboard::Get();
        frame = new TopWindow;
        wxTheApp->SetTopWindow(frame);
        view = new ClipboardView(frame, wxSize(300, 440), nullptr, 0);
        view->SetSize(0, 0, 300, 440);
        frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return view->IsShownOnScreen() && !view->IsRepaintPending(); }));
    }
    void TearDown() override
    {
        // The pane holds the library: it goes only once the window is really gone, so that the
        // next test's main library is a new one.
        wxWeakRef<wxFrame> gone(frame);
        if (frame)
            frame->Destroy();
        PumpUntil([&] { return !gone; }, 10000);
        wxTheApp->SetTopWindow(nullptr);
        library->Reset();
        library->Release();
        EXPECT_EQ(Clipboard::GetExisting(), nullptr);
    }
    void Layout() { PumpUntil([&] { return !view->IsRepaintPending(); }, 2000); }
    Clipboard::Group* Group(int index) { return library->GetGroup(index); }
    // Puts a named clip into the group without undo.
    Region* Put(int group, const char* name, int length = 1000)
    {
        Ref<Region> region = MakeRegion(name, length);
        library->MoveItem(Group(group), region.get(), ClipboardView::kAtEnd);
        return region.get();
    }
    std::string NameText(Property* item)
    {
        auto* tree = dynamic_cast<TreeView*>(view->GetTree());
        auto* row = tree ? dynamic_cast<TreeViewItem*>(tree->ContainerFromItem(item)) : nullptr;
        auto* header = row ? dynamic_cast<N::Element*>(row->GetValue(UString("Header"))) : nullptr;
        const Property wanted { UString("Name") };
        N::Element* name = header ? header->FindElement(N::Names::xName(), &wanted, true) : nullptr;
        return name ? Property::ToString(name->GetValue(UString("Text"))).c_str() : "<none>";
    }

    // Types the text into the search field as the inner text box gets it.
    void Search(const char* text)
    {
        auto* search = dynamic_cast<SearchBox*>(view->FindName(UString("Search")));
        ASSERT_TRUE(search && search->GetSearchTextBox());
        const Property value { UString(text) };
        search->GetSearchTextBox()->SetValue(UString("Text"), &value);
    }
    bool Shown(UIElement* element) { return element->IsVisible(); }
    bool Key(uint32_t code, uint32_t modifiers = 0, bool repeat = false)
    {
        Keyboard::SetModifiers(modifiers);
        Ref<KeyEventArgs> args(new KeyEventArgs(&Keyboard::KeyDownEvent, code, repeat));
        view->OnClipKeyDown(nullptr, args.get());
        Keyboard::SetModifiers(0);
        return args->IsHandled();
    }
    std::string Symbol()
    {
        UIElement* icon = view->GetPlayIcon();
        return icon ? Property::ToString(icon->GetValue(UString("Symbol"))).c_str() : "<none>";
    }

    Clipboard* library = nullptr;
    TopWindow* frame = nullptr;
    ClipboardView* view = nullptr;
};

} // namespace

// The markup's tree shows the library's groups through the group template and a group's clips
// through the clip template, with the play icon at "PlaySmall".
TEST_F(ClipboardPane, TheTreeShowsGroupsAndClipsThroughTheirTemplates)
{
    ASSERT_TRUE(view->GetTree());
    ASSERT_TRUE(view->GetResults());
    Region* clip = Put(0, "Jingle");
    view->SelectItem(clip);
    Layout();
    EXPECT_EQ(NameText(Group(0)), Group(0)->GetCaption().c_str());
    EXPECT_EQ(NameText(clip), "Jingle");
}


// A search text shows the result list with the matching clips (searched in lower case after
// the pause); clearing it brings the tree back.
TEST_F(ClipboardPane, TypingASearchShowsTheResultsAndClearingItBringsTheTreeBack)
{
    Put(0, "Morning Jingle");
    Put(1, "Traffic bed");
    Put(2, "jingle short");
    Search("JINGLE");
    EXPECT_TRUE(view->IsResultsMode());
    ASSERT_TRUE(PumpUntil([&] { return view->GetResultItems()->GetCount() == 2; }, 3000));
    Layout();
    EXPECT_FALSE(Shown(view->GetTree()));
    EXPECT_TRUE(Shown(view->GetResults()));
    Search("");
    EXPECT_FALSE(view->IsResultsMode());
    Layout();
    EXPECT_TRUE(Shown(view->GetTree()));
    EXPECT_FALSE(Shown(view->GetResults()));
}

// A rename in place commits the trimmed text as one step of the pane's history, which its Undo
// takes back; Escape cancels; an empty text keeps the name.
TEST_F(ClipboardPane, RenamingInPlaceCommitsTrimmedTextAsOneUndoStepAndEscapeCancels)
{
    Region* clip = Put(0, "Old name");
    view->SelectItem(clip);
    Layout();
    const struct {
        const char* typed;
        uint32_t key;
        const char* after;
    } cases[] = {
        { "  New name  ", WXK_RETURN, "New name" },
        { "Other", WXK_ESCAPE, "New name" },
        { "   ", WXK_RETURN, "New name" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(view->BeginRename(clip));
        auto* editor = dynamic_cast<TextBox*>(Keyboard::GetFocusedElement());
        ASSERT_TRUE(editor);
        const Property text { UString(c.typed) };
        editor->SetValue(UString("Text"), &text);
        EXPECT_TRUE(Key(c.key));
        EXPECT_FALSE(view->IsRenaming());
        EXPECT_EQ(std::string(clip->GetName().c_str()), c.after);
    }
    Layout();
    EXPECT_EQ(NameText(clip), "New name");
    wxCommandProcessor* history = view->GetCommandProcessor(false);
    ASSERT_TRUE(history && history->CanUndo());
    history->Undo();
    EXPECT_EQ(std::string(clip->GetName().c_str()), "Old name");
    EXPECT_FALSE(history->CanUndo());
}

// A change the library announces with the rename bit selects the item once the queue runs and
// starts its rename; a losing focus of the editor commits.
TEST_F(ClipboardPane, AChangeWithTheRenameBitSelectsTheItemAndRenamesIt)
{
    Put(1, "a");
    Region* b = Put(1, "b");
    view->OnClipboardChanged(1, 1 | ClipboardView::kRenameBit);
    // The program's idle handler runs the dispatcher's queue; here the pump does.
    ASSERT_TRUE(PumpUntil([&] {
        Dispatcher::Get()->ProcessPending();
        return view->IsRenaming();
    }, 3000));
    EXPECT_EQ(view->GetSelectedItem(), b);
    EXPECT_EQ(view->GetGroupIndex(), 1);
    auto* editor = dynamic_cast<TextBox*>(Keyboard::GetFocusedElement());
    ASSERT_TRUE(editor);
    const Property text { UString("bee") };
    editor->SetValue(UString("Text"), &text);
    Keyboard::Focus(view->GetTree());
    EXPECT_FALSE(view->IsRenaming());
    EXPECT_EQ(std::string(b->GetName().c_str()), "bee");
}

// Copy as Text: minutes, seconds padded to two digits, a tab, the name and a carriage return.
TEST(ClipboardViewText, CopyAsTextGivesMinutesSecondsTabNameAndReturnPerItem)
{
    Clipboard::Group group(UString("G"));
    const struct {
        int length;
        const char* name;
    } items[] = { { 61500, "Intro" }, { 59999, "Bed" }, { 3600000, "Hour" }, { 0, "Empty" } };
    for (const auto& item : items)
        group.GetItems()->Add(MakeRegion(item.name, item.length).get());
    EXPECT_EQ(std::string(ClipboardView::GroupAsText(&group).c_str()),
        "1:01\tIntro\r0:59\tBed\r60:00\tHour\r0:00\tEmpty\r");
    EXPECT_EQ(std::string(ClipboardView::GroupAsText(nullptr).c_str()), "");
}

// Space previews the selected clip: a plain region without a file plays silently with the stop
// icon; Space again stops it, and the next tick hides the progress.
TEST_F(ClipboardPane, SpaceTogglesTheSilentPreviewOfAClipWithoutAFile)
{
    Region* clip = Put(0, "Offline");
    view->SelectItem(clip);
    Layout();
    EXPECT_TRUE(Key(WXK_SPACE));
    EXPECT_TRUE(view->IsPlaying());
    EXPECT_EQ(Symbol(), "StopSmall");
    // Held, the key's repeats are only marked handled: the preview goes on.
    EXPECT_TRUE(Key(WXK_SPACE, 0, true));
    EXPECT_TRUE(view->IsPlaying());
    ASSERT_TRUE(view->GetProgress());
    EXPECT_TRUE(Property::ToString(view->GetProgress()->GetValue(UString("Visibility"))) == UString("Visible"));
    EXPECT_TRUE(Key(WXK_SPACE));
    EXPECT_FALSE(view->IsPlaying());
    EXPECT_EQ(Symbol(), "PlaySmall");
    EXPECT_TRUE(PumpUntil([&] { return !view->GetProgress(); }, 3000));
}

// Ctrl+Return and Shift+Return hand the selected clip with its group index to the top window.
TEST_F(ClipboardPane, PasteClipAndInsertClipGoToTheTopWindowWithTheGroupIndex)
{
    Put(2, "x");
    Region* clip = Put(2, "y");
    view->SelectItem(clip);
    Layout();
    EXPECT_TRUE(Key(WXK_RETURN, Keyboard::kCommand));
    EXPECT_TRUE(Key(WXK_RETURN, Keyboard::kShift));
    EXPECT_FALSE(Key(WXK_RETURN));
    EXPECT_EQ(frame->ids, (std::vector<int> { 6499, 6500 }));
    EXPECT_EQ(frame->clips, (std::vector<Property*> { clip, clip }));
    EXPECT_EQ(frame->groups, (std::vector<int> { 2, 2 }));
}

// A clip dropped from elsewhere onto a group that holds it adds nothing; onto another group a
// copy goes in, named by the data's text cut to 80 bytes.
TEST_F(ClipboardPane, ADroppedClipIsNotDoubledAndIsNamedByItsTextCutTo80Bytes)
{
    Region* clip = Put(0, "Sting");
    Ref<N::Collection> carried(new N::Collection);
    carried->Add(clip);
    Ref<DataObject> data(new DataObject(static_cast<N::Element*>(carried.get())));
    view->SelectItem(Group(0));
    view->DropData(data.get(), UString("Drop"));
    EXPECT_EQ(Names(Group(0)), "Sting");

    const std::string longName(100, 'n');
    const Property text { UString(longName.c_str()) };
    data->SetValue(UString("Text"), &text);
    view->SelectItem(Group(1));
    view->DropData(data.get(), UString("Drop"));
    ASSERT_EQ(Group(1)->GetCount(), 1u);
    auto* copy = dynamic_cast<Region*>(Group(1)->GetItem(0));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, clip);
    EXPECT_EQ(std::string(copy->GetName().c_str()), longName.substr(0, 80) + "...");
    EXPECT_EQ(std::string(clip->GetName().c_str()), "Sting");
}

// Imports: a folder becomes a group named after it with its subfolders as groups and its
// ".wav" files (any case) as clips; a link back up is not followed; files that are no audio
// give the warnings, one by name, more by count.
TEST_F(ClipboardPane, ImportingFoldersAndFilesBuildsGroupsAndWarnsOfFailures)
{
    TempDir dir;
    const std::string show = dir.File("show");
    ASSERT_EQ(system(("mkdir -p '" + show + "/sub' '" + dir.File("loop") + "'").c_str()), 0);
    WriteWav(show + "/a.wav", 300);
    WriteWav(show + "/sub/b.WAV", 300);
    std::ofstream(show + "/readme.txt") << "not collected";
    std::ofstream(dir.File("notes.txt")) << "no audio";
    std::ofstream(dir.File("other.bin")) << "no audio either";
    WriteWav(dir.File("loop") + "/x.wav", 200);
    ASSERT_EQ(symlink("..", (dir.File("loop") + "/back").c_str()), 0);

    const struct {
        std::vector<std::string> paths;
        const char* names;
        const char* warning;
    } cases[] = {
        { { show, dir.File("notes.txt") }, "[show:[sub:b],a]",
            "Could not import the file \"notes.txt\". The file is probably not of a supported type." },
        { { dir.File("loop") }, "[loop:x]", nullptr },
        { { dir.File("notes.txt"), dir.File("other.bin") }, "",
            "Could not import 2 files. The files are probably not of supported types." },
    };
    int group = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        view->SelectItem(Group(group));
        wxArrayString paths;
        for (const std::string& path : c.paths)
            paths.Add(wxString::FromUTF8(path));
        LogCapture log;
        view->AddFiles(UString("Import"), paths, ClipboardView::kAtEnd, nullptr);
        EXPECT_EQ(Names(Group(group)), c.names);
        EXPECT_EQ(log.Texts(wxLOG_Warning), c.warning ? std::vector<std::string> { c.warning } : std::vector<std::string> {});
        ++group;
    }
    // Without an index the files go to the group's first unused place, in the order given.
    wxArrayString two;
    two.Add(wxString::FromUTF8(show + "/sub/b.WAV"));
    two.Add(wxString::FromUTF8(show + "/a.wav"));
    view->AddFiles(UString(), two, -1, Group(3));
    EXPECT_EQ(Names(Group(3)), "b,a");
    // One import is one step of the pane's history.
    wxCommandProcessor* history = view->GetCommandProcessor(false);
    ASSERT_TRUE(history && history->CanUndo());
    history->Undo();
    EXPECT_EQ(Names(Group(1)), "");
}

// The music app's drag text is read item after item: each playable location becomes a clip
// named after its track (escapes decoded, trimmed), appended at the end when no index is given,
// all as one step; a location that does not play is passed over.
TEST_F(ClipboardPane, MusicAppTextImportsEachPlayableTrackAsOneStep)
{
    TempDir dir;
    WriteWav(dir.File("one song.wav"), 400);
    WriteWav(dir.File("two.wav"), 400);
    Put(1, "kept");
    auto item = [](const std::string& name, const std::string& location) {
        return "<dict><key>Name</key><string>" + name + "</string><key>Location</key><string>" + location
            + "</string></dict>";
    };
    const std::string text = "<plist><dict>"
        + item("  First &amp; best ", "file://localhost" + dir.Path() + "/one%20song.wav")
        + item("Missing", "file://" + dir.Path() + "/none.wav") + item("Second", "file://" + dir.Path() + "/two.wav")
        + "</dict></plist>";
    view->ImportFromITunes(UString(text.c_str()), 1, ClipboardView::kAtEnd);
    EXPECT_EQ(Names(Group(1)), "kept,First & best,Second");
    wxCommandProcessor* history = view->GetCommandProcessor(false);
    ASSERT_TRUE(history && history->CanUndo());
    history->Undo();
    EXPECT_EQ(Names(Group(1)), "kept");
}

// A Ctrl shortcut typed while a row has the focus goes on to the window's accelerators (Ctrl+S
// saves the session); Tab, a plain control character, ends in the pane.
TEST_F(ClipboardPane, CtrlShortcutsGoOnToTheWindowsAccelerators)
{
    Region* clip = Put(0, "x");
    view->SelectItem(clip);
    Layout();
    ASSERT_TRUE(Keyboard::GetFocusedElement());
    const struct {
        int code;
        wxChar unicode;
        bool control;
        bool skipped;
    } cases[] = { { 'S', 19, true, true }, { 'Z', 26, true, true }, { WXK_TAB, 9, false, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        wxKeyEvent event(wxEVT_CHAR);
        event.m_keyCode = c.code;
        event.m_uniChar = c.unicode;
        event.m_controlDown = c.control;
        event.SetEventObject(view);
        view->ProcessWindowEvent(event);
        EXPECT_EQ(event.GetSkipped(), c.skipped);
    }
}

// A library just read shows the groups it keeps open, nested ones inside open ones; a closed
// group stays closed and so does what it holds.
TEST_F(ClipboardPane, AReadLibraryOpensTheGroupsItWasSavedWithOpen)
{
    Ref<Clipboard::Group> inner(new Clipboard::Group(UString("inner")));
    Ref<Clipboard::Group> hidden(new Clipboard::Group(UString("hidden")));
    inner->SetExpanded(true);
    hidden->SetExpanded(true);
    library->MoveItem(Group(0), inner.get(), ClipboardView::kAtEnd);
    library->MoveItem(Group(1), hidden.get(), ClipboardView::kAtEnd);
    Put(0, "clip");
    Group(0)->SetExpanded(true);
    view->OnClipboardChanged(-2, INT32_MIN);
    auto* tree = dynamic_cast<TreeView*>(view->GetTree());
    auto expanded = [&](Property* item) {
        auto* row = dynamic_cast<TreeViewItem*>(tree->ContainerFromItem(item));
        return row && Property::ToBool(row->GetValue(UString("IsExpanded")));
    };
    ASSERT_TRUE(PumpUntil([&] {
        Dispatcher::Get()->ProcessPending();
        return expanded(inner.get());
    }, 3000));
    EXPECT_TRUE(expanded(Group(0)));
    EXPECT_FALSE(expanded(Group(1)));
    EXPECT_EQ(tree->ContainerFromItem(hidden.get()), nullptr);
}
