/*
 * Drives PaneView through menu, update and key events and checks its undo history, the
 * process-wide count of modified panes and what reaches the top window. Fill stores recording
 * units in a pane's command processor; undo and redo commands make them write to a Log, which Join
 * turns into one string to compare. The count and the TranscriptsChanged flag outlive a single
 * pane, so the fixture resets them. The order of calls matters, since asking a pane whether it is
 * modified can itself change the count.
 */
#include "Docking/PaneView.h"
#include "EventSender.h"
#include "ObjectModel/Undo/UndoManager.h"
#include "Session/Tracks/Region.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A unit that records its calls; it can be made to fail its undo or its redo.
class RecordingUnit : public UndoUnit {
public:
    // The log is held by reference and touched only in Undo and Redo, so it may be destroyed
    // before the unit as long as neither runs afterwards.
    RecordingUnit(const std::string& name, Log& log, bool failUndo, bool failRedo)
        : UndoUnit(UString(name.c_str())), m_name(name), m_log(log), m_failUndo(failUndo), m_failRedo(failRedo)
    {
    }
    bool Undo() override
    {
        m_log.push_back("-" + m_name + (m_failUndo ? "!" : ""));
        return !m_failUndo;
    }
    bool Redo() override
    {
        m_log.push_back("+" + m_name + (m_failRedo ? "!" : ""));
        return !m_failRedo;
    }

private:
    std::string m_name;
    Log& m_log;
    bool m_failUndo, m_failRedo;
};

// A command of some other part of wx, never chained.
class PlainCommand : public wxCommand {
public:
    PlainCommand(const std::string& name, Log& log) : wxCommand(true, name), m_name(name), m_log(log) { }
    // Serves as the redo: Fill files the command with Store, which does not run it, so "+P"
    // appears in a log only after a Redo.
    bool Do() override
    {
        m_log.push_back("+" + m_name);
        return true;
    }
    bool Undo() override
    {
        m_log.push_back("-" + m_name);
        return true;
    }

private:
    std::string m_name;
    Log& m_log;
};

// Sets the two inherited switches once the base constructor has run, and shows m_bModified
// directly, because calling IsModified could change the flag being checked.
class TestPane : public PaneView {
public:
    explicit TestPane(wxWindow* parent, bool counted = true, bool sessionBound = false)
        : PaneView(parent, wxID_ANY)
    {
        m_bCountModified = counted;
        m_bSessionBound = sessionBound;
    }
    void OnUndoRedo() override
    {
        ++undoRedoCalls;
        PaneView::OnUndoRedo();
    }
    bool IsCountedModified() const { return m_bModified; }
    int undoRedoCalls = 0;
};

// One entry of a history: "A" a unit, "A+" a unit joined to the one before, "A!u" / "A!r" a unit
// whose undo / redo fails, "p:P" a plain wxCommand.
void Fill(PaneView& pane, UndoManager& manager, const std::vector<std::string>& entries, Log& log)
{
    // The processor has to be set before the first Add, so that the units land in this pane's
    // history.
    manager.SetCommandProcessor(pane.GetCommandProcessor());
    for (const std::string& entry : entries) {
        if (entry.rfind("p:", 0) == 0) {
            pane.GetCommandProcessor()->Store(new PlainCommand(entry.substr(2), log));
            continue;
        }
        // Names are one letter: "B+!u" gives unit B, joined to the unit before it and failing its
        // undo.
        std::string name = entry.substr(0, 1);
        N::Ref<RecordingUnit> unit(new RecordingUnit(name, log, entry.find("!u") != std::string::npos,
            entry.find("!r") != std::string::npos));
        unit->SetJoined(entry.find('+') != std::string::npos);
        manager.Add(unit.get());
    }
}

std::string Join(const Log& log)
{
    std::string text;
    for (const std::string& item : log)
        text += (text.empty() ? "" : " ") + item;
    return text;
}

class PaneViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Panes");
        wxTheApp->SetTopWindow(m_frame);
        // The count is process-wide: start every test from "nothing unsaved".
        TestPane(m_frame).MarkAsSaved();
        TranscriptsChanged() = false;
    }
    void TearDown() override
    {
        wxTheApp->SetTopWindow(nullptr);
        // Destroy only queues the frame; the idle pass below deletes it. Panes on a test's stack
        // are gone by then, so the frame does not delete them a second time.
        m_frame->Destroy();
        wxTheApp->ProcessIdle();
        TranscriptsChanged() = false;
    }
    wxFrame* m_frame = nullptr;
};

TEST_F(PaneViewTest, IsABorderlessControlWithAnUnlimitedHistory)
{
    TestPane pane(m_frame);
    EXPECT_EQ(pane.GetName(), "control");
    EXPECT_EQ(pane.GetWindowStyleFlag() & wxBORDER_MASK, long(wxBORDER_NONE));
    // Passing false asks for an existing processor without making one, so the pane must have had
    // its own since construction.
    ASSERT_NE(pane.GetCommandProcessor(false), nullptr);
    EXPECT_EQ(pane.GetCommandProcessor()->GetMaxCommands(), -1);
    EXPECT_FALSE(pane.OnGestureBegin(wxPoint(1, 2)));
    EXPECT_FALSE(pane.OnGestureEnd());
    EXPECT_FALSE(pane.OnPanGesture(wxPoint(1, 2)));
    EXPECT_FALSE(pane.OnZoomGesture(wxPoint(1, 2), 2.0));
}

// Undo starts at the newest unit and carries on while the unit just undone is joined to the one
// before, so it includes the unjoined unit that heads the chain. Redo carries on while the next
// unit is joined. Either walk also stops at a failure and at the end of the history.
TEST_F(PaneViewTest, UndoAndRedoWalkJoinedChains)
{
    // Each step is a menu command ('u' Undo, 'r' Redo) with the calls it makes; every step but
    // an Undo with nothing to undo calls OnUndoRedo once.
    const struct {
        const char* name;
        std::vector<std::string> history;
        std::vector<std::pair<char, std::string>> steps;
    } cases[] = {
        {"one user action of three units", {"A", "B+", "C+"}, {{'u', "-C -B -A"}, {'u', ""}, {'r', "+A +B +C"}, {'r', ""}}},
        {"two actions", {"A", "B", "C+"}, {{'u', "-C -B"}, {'u', "-A"}, {'r', "+A"}, {'r', "+B +C"}}},
        {"a joined first unit", {"A+", "B+"}, {{'u', "-B -A"}, {'r', "+A +B"}}},
        {"units not joined", {"A", "B"}, {{'u', "-B"}, {'r', "+B"}, {'u', "-B"}, {'u', "-A"}}},
        {"a failing undo stops the walk", {"A", "B+!u", "C+"}, {{'u', "-C -B!"}, {'u', "-B!"}, {'r', "+C"}}},
        {"a failing redo stops the walk", {"A", "B+!r", "C+"}, {{'u', "-C -B -A"}, {'r', "+A +B!"}, {'r', "+B!"}}},
        {"plain commands one at a time", {"p:P", "p:Q"}, {{'u', "-Q"}, {'u', "-P"}, {'u', ""}, {'r', "+P"}}},
        {"a plain command ends a chain", {"A", "p:P", "C+"}, {{'u', "-C -P"}, {'u', "-A"}, {'r', "+A"}, {'r', "+P +C"}}},
    };
    // A failed call leaves the position where it was. With A, B+!u, C+ the first undo takes back C
    // and fails on B, the second tries B alone, and the redo brings back only C. With A, p:P, C+
    // undoing C goes on to P and stops there, as a plain command is never joined.
    for (const auto& c : cases) {
        TestPane pane(m_frame);
        UndoManager manager;
        Log log;
        Fill(pane, manager, c.history, log);
        int expectedCalls = 0;
        for (const auto& [command, calls] : c.steps) {
            log.clear();
            DockTest::SendMenuCommand(&pane, command == 'u' ? wxID_UNDO : wxID_REDO);
            if (command == 'r' || !calls.empty())
                ++expectedCalls;
            EXPECT_EQ(Join(log), calls) << c.name << ", " << command;
            EXPECT_EQ(pane.undoRedoCalls, expectedCalls) << c.name << ", " << command;
        }
    }
}

TEST_F(PaneViewTest, AnEmptyHistory)
{
    TestPane pane(m_frame);
    // The two commands differ when there is nothing to do: Undo does not notify the pane, Redo
    // notifies it anyway.
    DockTest::SendMenuCommand(&pane, wxID_UNDO);
    EXPECT_EQ(pane.undoRedoCalls, 0);
    DockTest::SendMenuCommand(&pane, wxID_REDO);
    EXPECT_EQ(pane.undoRedoCalls, 1);
}

TEST_F(PaneViewTest, UndoInASessionBoundPaneMakesTheManuscriptReload)
{
    for (bool bound : {false, true}) {
        TranscriptsChanged() = false;
        TestPane pane(m_frame, true, bound);
        UndoManager manager;
        Log log;
        Fill(pane, manager, {"A"}, log);
        DockTest::SendMenuCommand(&pane, wxID_UNDO);
        EXPECT_EQ(TranscriptsChanged(), bound);
        TranscriptsChanged() = false;
        DockTest::SendMenuCommand(&pane, wxID_REDO);
        EXPECT_EQ(TranscriptsChanged(), bound);
    }
}

TEST_F(PaneViewTest, MenuItemsFollowTheHistory)
{
    TestPane pane(m_frame);
    DockTest::UpdateUIResult undo = DockTest::SendUpdateUI(&pane, wxID_UNDO);
    EXPECT_TRUE(undo.handled);
    EXPECT_TRUE(undo.enableSet);
    EXPECT_FALSE(undo.enabled);

    UndoManager manager;
    Log log;
    Fill(pane, manager, {"A"}, log);
    undo = DockTest::SendUpdateUI(&pane, wxID_UNDO);
    EXPECT_TRUE(undo.enabled);
    EXPECT_EQ(undo.text, pane.GetCommandProcessor()->GetUndoMenuLabel());
    EXPECT_TRUE(undo.text.StartsWith("&Undo A")) << undo.text;
    DockTest::UpdateUIResult redo = DockTest::SendUpdateUI(&pane, wxID_REDO);
    EXPECT_FALSE(redo.enabled);

    DockTest::SendMenuCommand(&pane, wxID_UNDO);
    redo = DockTest::SendUpdateUI(&pane, wxID_REDO);
    EXPECT_TRUE(redo.enabled);
    EXPECT_TRUE(redo.text.StartsWith("&Redo A")) << redo.text;
    EXPECT_FALSE(DockTest::SendUpdateUI(&pane, wxID_UNDO).enabled);
}

TEST_F(PaneViewTest, TheModifiedCountOverCountedUncountedAndSharedPanes)
{
    Log log;
    TestPane first(m_frame), second(m_frame), clean(m_frame);
    TestPane uncounted(m_frame, false);
    first.ShareCommandProcessor();
    EXPECT_EQ(PaneView::GetSharedCommandProcessor(), first.GetCommandProcessor());
    TestPane manuscript(m_frame);
    manuscript.UseSharedCommandProcessor();
    EXPECT_EQ(manuscript.GetCommandProcessor(), first.GetCommandProcessor());

    UndoManager m1, m2, m3;
    Fill(first, m1, {"A"}, log);
    Fill(second, m2, {"B"}, log);
    Fill(uncounted, m3, {"C"}, log);
    // Storing commands does not move the count; that waits until IsModified or the Undo menu
    // update looks at the history.
    EXPECT_EQ(PaneView::GetModifiedPaneCount(), 0);

    // Has to come before the others are asked: with the count at 0 this pane answers false, while
    // the same question further down answers true because other panes have changes.
    EXPECT_FALSE(clean.IsModified());
    EXPECT_TRUE(first.IsModified());
    EXPECT_EQ(PaneView::GetModifiedPaneCount(), 1);
    EXPECT_TRUE(first.IsModified()); // asked again: counted once
    EXPECT_EQ(PaneView::GetModifiedPaneCount(), 1);
    EXPECT_TRUE(second.IsModified());
    EXPECT_EQ(PaneView::GetModifiedPaneCount(), 2);
    // Uncounted panes answer for their own history and leave the count alone.
    EXPECT_TRUE(uncounted.IsModified());
    // Its history is the one of first and so holds A, but that change is already counted there and
    // must not be counted twice.
    EXPECT_TRUE(manuscript.IsModified());
    EXPECT_EQ(PaneView::GetModifiedPaneCount(), 2);
    // A counted pane without changes tells whether any counted pane has some.
    EXPECT_TRUE(clean.IsModified());

    // Undoing back to the saved point takes the pane's share out.
    DockTest::SendMenuCommand(&second, wxID_UNDO);
    // The undo left second without changes, yet it still answers true because first holds the
    // remaining share; only the count, down from 2 to 1, shows the difference.
    EXPECT_TRUE(second.IsModified());
    EXPECT_EQ(PaneView::GetModifiedPaneCount(), 1);
    DockTest::SendMenuCommand(&second, wxID_REDO);
    EXPECT_TRUE(second.IsModified());
    EXPECT_EQ(PaneView::GetModifiedPaneCount(), 2);

    // A save resets the count; the other pane adopts "saved" at its next Undo menu update.
    first.MarkAsSaved();
    EXPECT_EQ(PaneView::GetModifiedPaneCount(), 0);
    EXPECT_FALSE(first.GetCommandProcessor()->IsDirty());
    // Saving first leaves the history of second dirty and its flag set although the count is 0.
    // The Undo menu update below settles this by marking that history as saved.
    EXPECT_TRUE(second.GetCommandProcessor()->IsDirty());
    DockTest::SendUpdateUI(&second, wxID_REDO); // no resynchronisation here
    EXPECT_TRUE(second.IsCountedModified());
    DockTest::SendUpdateUI(&second, wxID_UNDO);
    EXPECT_FALSE(second.IsCountedModified());
    EXPECT_FALSE(second.GetCommandProcessor()->IsDirty());
    EXPECT_FALSE(second.IsModified());
    EXPECT_EQ(PaneView::GetModifiedPaneCount(), 0);

    // The Undo menu update refreshes the count.
    Fill(second, m2, {"D"}, log);
    DockTest::SendUpdateUI(&second, wxID_UNDO);
    EXPECT_EQ(PaneView::GetModifiedPaneCount(), 1);

    // Clearing drops B and D together with the pane's share, so the count goes from 1 to 0.
    second.ClearCommands();
    EXPECT_EQ(PaneView::GetModifiedPaneCount(), 0);
    EXPECT_FALSE(second.GetCommandProcessor()->CanUndo());
    EXPECT_FALSE(second.IsModified());
}

TEST_F(PaneViewTest, DestroyingAPaneTakesOutOnlyItsOwnShare)
{
    Log log;
    auto modified = std::make_unique<TestPane>(m_frame);
    UndoManager manager;
    Fill(*modified, manager, {"A"}, log);
    {
        TestPane clean(m_frame);
        EXPECT_TRUE(modified->IsModified());
        // The clean pane answers true only on account of the other one. It must not record that as
        // its own change, or its destruction would take out a share it never added.
        EXPECT_TRUE(clean.IsModified());
        EXPECT_EQ(PaneView::GetModifiedPaneCount(), 1);
    }
    EXPECT_EQ(PaneView::GetModifiedPaneCount(), 1);
    DockTest::SendUpdateUI(modified.get(), wxID_UNDO);
    EXPECT_TRUE(modified->IsCountedModified());
    EXPECT_TRUE(modified->GetCommandProcessor()->IsDirty());
    EXPECT_TRUE(modified->IsModified());

    // An uncounted pane and a pane on the shared history leave the count alone too.
    {
        TestPane uncounted(m_frame, false);
        TestPane sharing(m_frame);
        UndoManager other;
        Fill(uncounted, other, {"B"}, log);
        EXPECT_TRUE(uncounted.IsModified());
        sharing.UseSharedCommandProcessor();
    }
    EXPECT_EQ(PaneView::GetModifiedPaneCount(), 1);

    modified.reset();
    EXPECT_EQ(PaneView::GetModifiedPaneCount(), 0);
    TestPane last(m_frame);
    EXPECT_FALSE(last.IsModified());
}

TEST_F(PaneViewTest, SwitchingToTheSharedHistoryTakesThePanesShareAlong)
{
    Log log;
    TestPane other(m_frame), switching(m_frame);
    UndoManager m1, m2;
    Fill(other, m1, {"A"}, log);
    Fill(switching, m2, {"B"}, log);
    EXPECT_TRUE(other.IsModified());
    EXPECT_TRUE(switching.IsModified());
    EXPECT_EQ(PaneView::GetModifiedPaneCount(), 2);
    // The pane gives up its own history with B in it, so its share goes too (2 to 1) while the
    // other pane's stays.
    switching.UseSharedCommandProcessor();
    EXPECT_EQ(PaneView::GetModifiedPaneCount(), 1);
    EXPECT_TRUE(other.IsModified());
}

TEST_F(PaneViewTest, ASharedHistoryNotPublishedYet)
{
    TestPane manuscript(m_frame);
    // No processor may be published at this point; one left from an earlier test in the same
    // process would break the first expectation.
    manuscript.UseSharedCommandProcessor();
    EXPECT_EQ(manuscript.GetCommandProcessor(false), nullptr);
    EXPECT_FALSE(manuscript.IsModified());
    manuscript.MarkAsSaved();
    manuscript.ClearCommands();
    // Without the false argument a missing processor is created; it belongs to this pane and is
    // not published.
    wxCommandProcessor* own = manuscript.GetCommandProcessor();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetMaxCommands(), -1);
    EXPECT_EQ(PaneView::GetSharedCommandProcessor(), nullptr);
}

TEST_F(PaneViewTest, ControlTabGoesToTheTopWindowAndOn)
{
    std::vector<std::pair<int, bool>> seen;
    // wx does not pass key events up to parent windows, so anything recorded here was forwarded by
    // the pane.
    m_frame->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) {
        seen.emplace_back(event.GetKeyCode(), event.ShiftDown());
        // Marks the forwarded key as handled here; the pane's own event must stay unhandled and
        // skipped all the same.
        event.Skip(false);
    });
    TestPane pane(m_frame);
    const struct {
        int key, modifiers;
        bool reachesTop;
    } cases[] = {
        {WXK_TAB, wxMOD_CONTROL, true},
        {WXK_TAB, wxMOD_CONTROL | wxMOD_SHIFT, true},
        {WXK_TAB, wxMOD_NONE, false},
        {'A', wxMOD_CONTROL, false},
    };
    for (const auto& c : cases) {
        seen.clear();
        wxKeyEvent event = DockTest::MakeKeyDown(c.key, c.modifiers);
        // Not taken: the key goes on to the pane's own handling.
        EXPECT_FALSE(DockTest::Send(&pane, event)) << c.key << "," << c.modifiers;
        EXPECT_TRUE(event.GetSkipped());
        // Has to end the test on a mismatch, because the lines below read seen[0].
        ASSERT_EQ(seen.size(), c.reachesTop ? 1u : 0u) << c.key << "," << c.modifiers;
        if (c.reachesTop) {
            EXPECT_EQ(seen[0].first, WXK_TAB);
            EXPECT_EQ(seen[0].second, (c.modifiers & wxMOD_SHIFT) != 0);
        }
    }
}

} // namespace
