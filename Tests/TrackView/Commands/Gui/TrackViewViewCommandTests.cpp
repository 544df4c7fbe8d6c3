// The view's event tables, and its view, transport and levelling commands sent as the main
// window sends them: the modified mark of the Undo item's update request, zoom and track heights,
// the magnify sum and the pinch, the display switches, the track steps, Transcribe and the
// level-matching dialog through the application's hooks, and Auto Level with its undo.
#include "TrackViewFixture.h"

#include "Effects/EffectGlobals.h"
#include "Engine/Analysis/AnalyzeTask.h"
#include "Engine/Core/AudioEngine.h"
#include "Engine/EngineTestSupport.h"
#include "Engine/Transport/TransportGlobals.h"
#include "Foundation/Tasks/TaskManager.h"
#include "ObjectModel/Elements/Collection.h"
#include "Session/Library/Clipboard.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/Clip.h"
#include "TrackView/Commands/TrackCommand.h"
#include "TrackView/Commands/TrackViewDialogs.h"
#include "TrackView/Input/TrackViewGainTip.h"
#include "TrackView/State/TrackViewGlobals.h"

#include <wx/cmdproc.h>

#include <cmath>
#include <map>
#include <set>

using namespace TrackViewTest;

namespace {

// Reads the view's and the gain tip's static tables as the toolkit searches them.
struct TableReader : TrackView {
    static const wxEventTable& View() { return sm_eventTable; }
};
struct TipTableReader : TrackView::GainTip {
    static const wxEventTable& Tip() { return sm_eventTable; }
};

// The handler of the first entry of the table itself (not its base's) that an event of the type
// and id matches, or null.
wxEventFunction FirstMatch(const wxEventTable& table, wxEventType type, int id)
{
    for (const wxEventTableEntry* entry = table.entries; entry->m_fn; ++entry) {
        if (entry->m_eventType != type)
            continue;
        const bool matches = entry->m_id == wxID_ANY || (entry->m_lastId == wxID_ANY && entry->m_id == id)
            || (entry->m_lastId != wxID_ANY && id >= entry->m_id && id <= entry->m_lastId);
        if (matches)
            return entry->m_fn->GetEvtMethod();
    }
    return nullptr;
}


class TrackViewViewCommands : public TrackViewFixture {
protected:
    void SetUp() override
    {
        TrackViewFixture::SetUp();
        TrackView::MagnificationSum() = 0.0f;
        CursorZoom() = false;
        hooks = GetTrackViewDialogHooks();
        // The analyses render at the session's rate: that of the test's files.
        rate = Session::GetCurrent()->GetSampleRate();
        Session::GetCurrent()->SetSampleRate(8000);
    }

    void TearDown() override
    {
        GetTrackViewDialogHooks() = hooks;
        WaveformsPeakOnly() = false;
        WaitFor([] { return TaskManager::Get()->IsEmpty(); }, 10000);
        Analyzer::Aborted() = false;
        TrackViewFixture::TearDown();
        Session::GetCurrent()->SetSampleRate(rate);
    }

    bool SendCommand(int id, int integer = 0)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetInt(integer);
        return Send(event);
    }

    // The update request of an item: whether a handler answered, and its enabled and checked
    // state.
    struct Update {
        bool answered, enabled, checked;
    };
    Update Ask(int id)
    {
        wxUpdateUIEvent event(id);
        event.SetEventObject(view);
        const bool answered = view->ProcessWindowEvent(event);
        return { answered && event.GetSetEnabled(), event.GetEnabled(), event.GetChecked() };
    }

    void Magnify(float amount)
    {
        wxMouseEvent event(wxEVT_MAGNIFY);
        event.m_magnification = amount;
        event.m_x = 400;
        view->OnMagnify(event);
    }

    Region* AddSine(int track, int startMs, int lengthMs, double amplitude)
    {
        const std::string name = "s" + std::to_string(files.size()) + ".wav";
        // A 400 Hz sine at the amplitude.
        AudioFile* file = WriteWav(name.c_str(), lengthMs, [amplitude](size_t i) {
            return int16_t(32767 * amplitude * std::sin(2 * M_PI * 400 * double(i) / 8000));
        });
        auto* region = new Region(track, file, startMs);
        Session::GetCurrent()->GetTracks()[size_t(track)]->push_back(region);
        return region;
    }

    // Auto Level on the regions selected: which of them were analysed together (regions whose
    // animations share one target), as runs of indices into the list.
    std::vector<std::vector<size_t>> LevelRuns(const std::vector<Region*>& regions)
    {
        for (Region* region : regions)
            view->AddToSelection(region);
        // A gesture holds the animation back (its ticks do nothing) until every analysis is in.
        view->SetDragMode(29, wxPoint(), wxPoint());
        SendCommand(6181);
        // Each region moves: its animation holds the target of its analysis.
        EXPECT_TRUE(WaitFor([&] { return view->GetAnimations().size() == regions.size(); }, 20000));
        view->SetDragMode(0, wxPoint(), wxPoint());
        std::map<long long, std::vector<size_t>> byTarget;
        for (const auto& item : view->GetAnimations())
            for (size_t i = 0; i < regions.size(); ++i)
                if (regions[i] == item->region)
                    byTarget[std::llround(item->target * 1000)].push_back(i);
        std::vector<std::vector<size_t>> runs;
        for (auto& entry : byTarget)
            runs.push_back(entry.second);
        std::sort(runs.begin(), runs.end());
        DropAnimations();
        return runs;
    }

    void DropAnimations()
    {
        Analyzer::Aborted() = true;
        while (!view->GetAnimations().empty())
            Tick();
        Analyzer::Aborted() = false;
        view->ClearRegionSelection(false);
    }

    void Tick()
    {
        wxTimer timer(view, TrackView::kClipGainTimer);
        wxTimerEvent event(timer);
        view->ProcessWindowEvent(event);
    }

    TrackViewDialogHooks hooks;
    int32_t rate = 44100;
};

} // namespace

TEST_F(TrackViewViewCommands, EveryIdOfTheTableReachesItsHandlerInTableOrder)
{
    const wxEventTable& table = TableReader::View();
    // Menu commands: the id and its handler; the effect and input ranges share 28671.
    const struct { int first, last; wxEventFunction handler; } menus[] = {
        { 6343, 6345, wxCommandEventHandler(TrackView::OnMarkerCommand) },
        { 6351, 6351, wxCommandEventHandler(TrackView::OnMarkerCommand) },
        { 6350, 6350, wxCommandEventHandler(TrackView::OnRenameMarker) },
        { 6374, 6374, wxCommandEventHandler(TrackView::OnAddCuePoint) },
        { 6377, 6377, wxCommandEventHandler(TrackView::OnAddRadMarker) },
        { 6375, 6375, wxCommandEventHandler(TrackView::OnRenameCuePoint) },
        { 6376, 6376, wxCommandEventHandler(TrackView::OnDeleteCuePoint) },
        { 6352, 6352, wxCommandEventHandler(TrackView::OnConvertMarkersToCuePoints) },
        { 6353, 6373, wxCommandEventHandler(TrackView::OnAddCartMarker) },
        { 5031, 5031, wxCommandEventHandler(TrackView::OnCut) }, { 6139, 6140, wxCommandEventHandler(TrackView::OnCut) },
        { 5032, 5032, wxCommandEventHandler(TrackView::OnCopy) }, { 5033, 5033, wxCommandEventHandler(TrackView::OnPaste) },
        { 6125, 6125, wxCommandEventHandler(TrackView::OnInsert) }, { 5039, 5039, wxCommandEventHandler(TrackView::OnReplace) },
        { 5038, 5038, wxCommandEventHandler(TrackView::OnClear) }, { 6131, 6131, wxCommandEventHandler(TrackView::OnRename) },
        { 6339, 6339, wxCommandEventHandler(TrackView::OnMute) }, { 6126, 6126, wxCommandEventHandler(TrackView::OnSplit) },
        { 5036, 5036, wxCommandEventHandler(TrackView::OnDuplicate) }, { 6128, 6128, wxCommandEventHandler(TrackView::OnFade) },
        { 6129, 6130, wxCommandEventHandler(TrackView::OnBumpDuck) }, { 5149, 5149, wxCommandEventHandler(TrackView::OnTrimTop) },
        { 6133, 6133, wxCommandEventHandler(TrackView::OnTrimTail) }, { 6329, 6329, wxCommandEventHandler(TrackView::OnGroup) },
        { 6330, 6330, wxCommandEventHandler(TrackView::OnUngroup) }, { 6135, 6135, wxCommandEventHandler(TrackView::OnMerge) },
        { 6136, 6136, wxCommandEventHandler(TrackView::OnToggleReverse) }, { 6137, 6137, wxCommandEventHandler(TrackView::OnToggleTape) },
        { 6138, 6138, wxCommandEventHandler(TrackView::OnToggleStretch) }, { 6144, 6144, wxCommandEventHandler(TrackView::OnTranscribe) },
        { 6145, 6145, wxCommandEventHandler(TrackView::OnApplyColour) }, { 6499, 6500, wxCommandEventHandler(TrackView::OnClipCommand) },
        { 6255, 6255, wxCommandEventHandler(TrackView::OnPlaySelection) }, { 6257, 6257, wxCommandEventHandler(TrackView::OnRehearseClip) },
        { 6141, 6142, wxCommandEventHandler(TrackView::OnAddTrack) }, { 6143, 6143, wxCommandEventHandler(TrackView::OnDeleteTrack) },
        { 6332, 6333, wxCommandEventHandler(TrackView::OnLinkTracks) }, { 6179, 6179, wxCommandEventHandler(TrackView::OnSplitStereo) },
        { 6180, 6180, wxCommandEventHandler(TrackView::OnSplitBySpeaker) }, { 6181, 6181, wxCommandEventHandler(TrackView::OnAutoLevel) },
        { 6188, 6188, wxCommandEventHandler(TrackView::OnMagicLevels) }, { 6303, 6304, wxCommandEventHandler(TrackView::OnRecordMonitor) },
        { 5041, 5041, wxCommandEventHandler(TrackView::OnProperties) }, { 5136, 5138, wxCommandEventHandler(TrackView::OnZoom) },
        { 6159, 6159, wxCommandEventHandler(TrackView::OnZoomSelection) }, { 6160, 6161, wxCommandEventHandler(TrackView::OnZoom) },
        { 6305, 6306, wxCommandEventHandler(TrackView::OnViewCommand) }, { 6167, 6167, wxCommandEventHandler(TrackView::OnShowWaveforms) },
        { 6168, 6168, wxCommandEventHandler(TrackView::OnPeaksOnly) }, { 6173, 6173, wxCommandEventHandler(TrackView::OnAutoScroll) },
        { 6170, 6170, wxCommandEventHandler(TrackView::OnGrid) }, { 6171, 6171, wxCommandEventHandler(TrackView::OnFineGrid) },
        { 6383, 6398, wxCommandEventHandler(TrackView::OnApplyProfile) }, { 6302, 6302, wxCommandEventHandler(TrackView::OnLearnProfile) },
        { 28671, 29695, wxCommandEventHandler(TrackView::OnInsertEffect) }, { 28371, 28670, wxCommandEventHandler(TrackView::OnInputMenu) },
        { 6341, 6341, wxCommandEventHandler(TrackView::OnLoadStack) }, { 6342, 6342, wxCommandEventHandler(TrackView::OnSavePreset) },
    };
    for (const auto& row : menus)
        for (int id : { row.first, (row.first + row.last) / 2, row.last })
            EXPECT_EQ(FirstMatch(table, wxEVT_MENU, id), row.handler) << "menu " << id;
    // Undo and Redo are the base's; ids beside the ranges reach nothing here.
    for (int id : { 5007, 5034, 28370, 29696, 6382, 6399, 6131 + 1000 })
        EXPECT_EQ(FirstMatch(table, wxEVT_MENU, id), nullptr) << "menu " << id;

    const struct { int first, last; wxEventFunction handler; } updates[] = {
        { 5007, 5007, wxUpdateUIEventHandler(TrackView::OnUpdateUndo) }, { 5031, 5032, wxUpdateUIEventHandler(TrackView::OnUpdateEdit) },
        { 6139, 6140, wxUpdateUIEventHandler(TrackView::OnUpdateEdit) }, { 5038, 5038, wxUpdateUIEventHandler(TrackView::OnUpdateEdit) },
        { 5033, 5033, wxUpdateUIEventHandler(TrackView::OnUpdatePaste) }, { 6125, 6125, wxUpdateUIEventHandler(TrackView::OnUpdatePaste) },
        { 5039, 5039, wxUpdateUIEventHandler(TrackView::OnUpdateReplace) }, { 6131, 6131, wxUpdateUIEventHandler(TrackView::OnUpdateRename) },
        { 6339, 6339, wxUpdateUIEventHandler(TrackView::OnUpdateMute) }, { 6126, 6126, wxUpdateUIEventHandler(TrackView::OnUpdateSplit) },
        { 5149, 5149, wxUpdateUIEventHandler(TrackView::OnUpdateSplit) }, { 6133, 6133, wxUpdateUIEventHandler(TrackView::OnUpdateSplit) },
        { 5036, 5036, wxUpdateUIEventHandler(TrackView::OnUpdateDuplicate) }, { 6128, 6128, wxUpdateUIEventHandler(TrackView::OnUpdateFade) },
        { 6135, 6135, wxUpdateUIEventHandler(TrackView::OnUpdateMerge) }, { 6136, 6136, wxUpdateUIEventHandler(TrackView::OnUpdateReverse) },
        { 6137, 6137, wxUpdateUIEventHandler(TrackView::OnUpdateTape) }, { 6138, 6138, wxUpdateUIEventHandler(TrackView::OnUpdateStretch) },
        { 6144, 6144, wxUpdateUIEventHandler(TrackView::OnUpdateTranscribe) }, { 6255, 6255, wxUpdateUIEventHandler(TrackView::OnUpdateEdit) },
        { 6257, 6257, wxUpdateUIEventHandler(TrackView::OnUpdateEdit) }, { 6179, 6179, wxUpdateUIEventHandler(TrackView::OnUpdateSplitStereo) },
        { 6180, 6180, wxUpdateUIEventHandler(TrackView::OnUpdateSplitBySpeaker) },
        { 6181, 6181, wxUpdateUIEventHandler(TrackView::OnUpdateAutoLevel) }, { 6188, 6188, wxUpdateUIEventHandler(TrackView::OnUpdateMagicLevels) },
        { 5041, 5041, wxUpdateUIEventHandler(TrackView::OnUpdateProperties) }, { 5137, 5138, wxUpdateUIEventHandler(TrackView::OnUpdateZoom) },
        { 6159, 6159, wxUpdateUIEventHandler(TrackView::OnUpdateZoomSelection) },
        { 6160, 6161, wxUpdateUIEventHandler(TrackView::OnUpdateTrackHeight) },
        { 6167, 6168, wxUpdateUIEventHandler(TrackView::OnUpdateDisplaySwitch) },
        { 6170, 6171, wxUpdateUIEventHandler(TrackView::OnUpdateDisplaySwitch) },
        { 6173, 6173, wxUpdateUIEventHandler(TrackView::OnUpdateDisplaySwitch) },
    };
    for (const auto& row : updates)
        for (int id : { row.first, row.last })
            EXPECT_EQ(FirstMatch(table, wxEVT_UPDATE_UI, id), row.handler) << "update " << id;
    // The commands that register no update request of their own.
    for (int id : { 5136, 6129, 6145, 6141, 6303, 6305, 6383, 6302, 28671, 28371, 6341 })
        EXPECT_EQ(FirstMatch(table, wxEVT_UPDATE_UI, id), nullptr) << "update " << id;

    // The scroll events only of the view's two bars.
    for (wxEventType type : { wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
             wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE,
             wxEVT_SCROLL_CHANGED }) {
        EXPECT_EQ(FirstMatch(table, type, 4), wxScrollEventHandler(TrackView::OnHScroll));
        EXPECT_EQ(FirstMatch(table, type, 8), wxScrollEventHandler(TrackView::OnVScroll));
        for (int id : { 0, 5, 7, 9, 99 })
            EXPECT_EQ(FirstMatch(table, type, id), nullptr) << id;
    }

    // Timers: one handler for 2000 to 2003, the marker strip's for 2004, none for others.
    for (int id : { 2000, 2001, 2002, 2003 })
        EXPECT_EQ(FirstMatch(table, wxEVT_TIMER, id), wxTimerEventHandler(TrackView::OnViewTimer)) << id;
    EXPECT_NE(FirstMatch(table, wxEVT_TIMER, 2004), nullptr);
    EXPECT_NE(FirstMatch(table, wxEVT_TIMER, 2004), wxTimerEventHandler(TrackView::OnViewTimer));
    EXPECT_EQ(FirstMatch(table, wxEVT_TIMER, 2005), nullptr);

    // Window and program events of any id.
    const struct { wxEventType type; wxEventFunction handler; } windows[] = {
        { wxEVT_MOUSEWHEEL, wxMouseEventHandler(TrackView::OnMouseWheel) }, { wxEVT_KEY_DOWN, wxKeyEventHandler(TrackView::OnKeyDown) },
        { wxEVT_KEY_UP, wxKeyEventHandler(TrackView::OnKeyUp) }, { wxEVT_SET_FOCUS, wxFocusEventHandler(TrackView::OnFocus) },
        { wxEVT_KILL_FOCUS, wxFocusEventHandler(TrackView::OnFocus) }, { wxEVT_LEFT_DOWN, wxMouseEventHandler(TrackView::OnLeftDown) },
        { wxEVT_LEFT_DCLICK, wxMouseEventHandler(TrackView::OnLeftDClick) }, { wxEVT_LEFT_UP, wxMouseEventHandler(TrackView::OnLeftUp) },
        { wxEVT_RIGHT_DOWN, wxMouseEventHandler(TrackView::OnRightDown) }, { wxEVT_RIGHT_UP, wxMouseEventHandler(TrackView::OnRightUp) },
        { wxEVT_MOTION, wxMouseEventHandler(TrackView::OnMotion) }, { wxEVT_MOUSE_CAPTURE_LOST, wxMouseCaptureLostEventHandler(TrackView::OnCaptureLost) },
        { wxEVT_CONTEXT_MENU, wxContextMenuEventHandler(TrackView::OnContextMenu) },
        { 0x10000003, wxCommandEventHandler(TrackView::OnProfileApplied) },
        { 0x10000888, wxCommandEventHandler(TrackView::OnInlineEditDone) },
    };
    for (const auto& row : windows)
        for (int id : { 0, 4, 6181 })
            EXPECT_EQ(FirstMatch(table, row.type, id), row.handler) << row.type << " " << id;
    const wxEventType others[] = { 0x10000000, 0x10000001, 0x10000002, wxEVT_ERASE_BACKGROUND, wxEVT_ENTER_WINDOW,
        wxEVT_LEAVE_WINDOW, wxEVT_SET_CURSOR, wxEVT_PAINT, wxEVT_SIZE };
    for (wxEventType type : others)
        EXPECT_NE(FirstMatch(table, type, 0), nullptr) << type;
    // A magnify event reaches nothing: the toolkit's pinch is the zoom gesture.
    EXPECT_EQ(FirstMatch(table, wxEVT_MAGNIFY, 0), nullptr);

    // The gain tip: paint, the empty erase and every timer.
    const wxEventTable& tip = TipTableReader::Tip();
    EXPECT_NE(FirstMatch(tip, wxEVT_PAINT, 0), nullptr);
    EXPECT_NE(FirstMatch(tip, wxEVT_ERASE_BACKGROUND, 0), nullptr);
    for (int id : { 0, 1, 2003 })
        EXPECT_NE(FirstMatch(tip, wxEVT_TIMER, id), nullptr);
}

TEST_F(TrackViewViewCommands, TheEffectIdSharedWithTheInputsAndForeignScrollBarsAreDispatchedAsTheTableSays)
{
    AddTrack("Voice");
    CreateView(wxSize(900, 400));
    // 28671 is the effect menu's "&None": the input menu's track stays set, as only the input
    // handler clears it.
    view->SetInputMenuTrack(0);
    view->SetEffectMenuSlot(0);
    ASSERT_TRUE(SendMenu(28671));
    EXPECT_EQ(view->GetInputMenuTrack(), 0);
    ASSERT_TRUE(SendMenu(28670));
    EXPECT_EQ(view->GetInputMenuTrack(), -1);

    // A scroll event of a bar numbered 5 goes past the view's handlers.
    AddSpan(0, 0, 600000);
    view->UpdateSessionLength();
    wxScrollEvent scroll(wxEVT_SCROLL_PAGEDOWN, 5, 0);
    EXPECT_FALSE(Send(scroll));
    EXPECT_EQ(view->GetScrollOrigin(), 0);
    wxScrollEvent own(wxEVT_SCROLL_PAGEDOWN, TrackView::kHorizontalScrollId, 0);
    EXPECT_TRUE(Send(own));
    EXPECT_GT(view->GetScrollOrigin(), 0);
}

TEST_F(TrackViewViewCommands, UndoUpdateKeepsTheModifiedMarkAndLeavesTheItemToTheBase)
{
    AddTrack("A");
    Region* region = AddSpan(0, 1000, 2000);
    CreateView(wxSize(900, 400));
    view->MarkAsSaved();
    Session::GetCurrent()->SetModified(false);
    Clipboard::Get()->ClearItems();
    bool frameModified = false;
    static bool* s_frameModified = nullptr;
    s_frameModified = &frameModified;
    GetTrackViewDialogHooks().IsFrameModified = [] { return *s_frameModified; };

    TrackView::WindowModifiedMark() = true;
    Update undo = Ask(wxID_UNDO);
    EXPECT_FALSE(TrackView::WindowModifiedMark());
    // The base answers: nothing to undo.
    EXPECT_TRUE(undo.answered);
    EXPECT_FALSE(undo.enabled);

    // Each source of unsaved changes sets the mark, in turn.
    frameModified = true;
    Ask(wxID_UNDO);
    EXPECT_TRUE(TrackView::WindowModifiedMark());
    frameModified = false;
    Ask(wxID_UNDO);
    EXPECT_FALSE(TrackView::WindowModifiedMark());
    Clipboard::Get()->SetModified();
    Ask(wxID_UNDO);
    EXPECT_TRUE(TrackView::WindowModifiedMark());
    Clipboard::Get()->ClearItems();
    Session::GetCurrent()->SetModified(true);
    Ask(wxID_UNDO);
    EXPECT_TRUE(TrackView::WindowModifiedMark());
    Session::GetCurrent()->SetModified(false);
    Ask(wxID_UNDO);
    EXPECT_FALSE(TrackView::WindowModifiedMark());

    // An edit in the history: modified, and the base enables Undo; undoing it through the base
    // goes back to the saved state.
    view->AddToSelection(region);
    ASSERT_TRUE(SendMenu(6339));
    ASSERT_TRUE(region->IsMuted());
    undo = Ask(wxID_UNDO);
    EXPECT_TRUE(TrackView::WindowModifiedMark());
    EXPECT_TRUE(undo.enabled);
    ASSERT_TRUE(SendMenu(wxID_UNDO));
    EXPECT_FALSE(region->IsMuted());
    Session::GetCurrent()->SetModified(false);
    Ask(wxID_UNDO);
    EXPECT_FALSE(TrackView::WindowModifiedMark());
    ASSERT_TRUE(SendMenu(wxID_REDO));
    EXPECT_TRUE(region->IsMuted());
}

TEST_F(TrackViewViewCommands, ZoomCommandsZoomOrStepTheHeightByTheirInteger)
{
    AddTrack("A");
    AddTrack("B");
    AddSpan(0, 0, 600000);
    CreateView(wxSize(900, 500));
    const int minimum = TrackView::GetMetrics().minTrackHeight;
    const int start = view->GetDefaultTrackHeight();
    const double zoom = view->GetZoom();

    // Integer 4 (Shift): the height steps and the zoom stays.
    ASSERT_TRUE(SendCommand(wxID_ZOOM_IN, 4));
    EXPECT_EQ(view->GetDefaultTrackHeight(), start + 10);
    EXPECT_DOUBLE_EQ(view->GetZoom(), zoom);
    ASSERT_TRUE(SendCommand(wxID_ZOOM_OUT, 4 | 2));
    EXPECT_EQ(view->GetDefaultTrackHeight(), start);
    // Integer -1, or no Shift bit: the zoom steps and the height stays.
    ASSERT_TRUE(SendCommand(wxID_ZOOM_IN, -1));
    EXPECT_NEAR(view->GetZoom(), zoom * std::sqrt(2.0), 1e-12);
    ASSERT_TRUE(SendCommand(wxID_ZOOM_OUT, 2));
    EXPECT_NEAR(view->GetZoom(), zoom, 1e-12);
    ASSERT_TRUE(SendCommand(wxID_ZOOM_IN, 0));
    EXPECT_NEAR(view->GetZoom(), zoom * std::sqrt(2.0), 1e-12);
    EXPECT_EQ(view->GetDefaultTrackHeight(), start);

    // The height commands step by 10 within 28s and 16 times it.
    ASSERT_TRUE(SendCommand(6160));
    EXPECT_EQ(view->GetDefaultTrackHeight(), start + 10);
    ASSERT_TRUE(SendCommand(6161));
    ASSERT_TRUE(SendCommand(6161));
    EXPECT_EQ(view->GetDefaultTrackHeight(), start - 10);
    view->SetTrackHeight(16 * minimum, true);
    EXPECT_FALSE(Ask(6160).enabled);
    EXPECT_TRUE(Ask(6161).enabled);
    SendCommand(wxID_ZOOM_IN, 4);
    EXPECT_EQ(view->GetDefaultTrackHeight(), 16 * minimum);
    view->SetTrackHeight(minimum, true);
    EXPECT_TRUE(Ask(6160).enabled);
    EXPECT_FALSE(Ask(6161).enabled);
    SendCommand(wxID_ZOOM_OUT, 4);
    SendCommand(6161);
    EXPECT_EQ(view->GetDefaultTrackHeight(), minimum);

    // Zoom to fit shows the whole session; the update rules follow the zoom limits.
    ASSERT_TRUE(SendCommand(wxID_ZOOM_FIT));
    EXPECT_GE(view->GetVisibleLength(), 600000);
    EXPECT_TRUE(Ask(wxID_ZOOM_IN).enabled);
    while (view->GetZoom() <= view->GetMaxZoom() && SendCommand(wxID_ZOOM_IN)) {
        const double before = view->GetZoom();
        SendCommand(wxID_ZOOM_IN);
        if (view->GetZoom() == before)
            break;
    }
    EXPECT_EQ(Ask(wxID_ZOOM_IN).enabled, view->GetZoom() <= view->GetMaxZoom());
    EXPECT_TRUE(Ask(wxID_ZOOM_OUT).enabled);

    // Zoom Selection: enabled by a time selection, zooms to it and back.
    EXPECT_FALSE(Ask(6159).enabled);
    view->SetMarkIn(10000);
    view->SetMarkOut(20000);
    EXPECT_TRUE(Ask(6159).enabled);
    const double before = view->GetZoom();
    ASSERT_TRUE(SendCommand(6159));
    EXPECT_NE(view->GetZoom(), before);
    EXPECT_NE(view->GetSavedZoom(), 0.0);
    ASSERT_TRUE(SendCommand(6159));
    EXPECT_DOUBLE_EQ(view->GetZoom(), before);
}

TEST_F(TrackViewViewCommands, MagnifySumsToATenthBeforeItZoomsAndAPinchZoomsOnce)
{
    AddTrack("A");
    AddSpan(0, 0, 600000);
    CreateView(wxSize(900, 400));
    const double zoom = view->GetZoom();
    Magnify(0.05f);
    Magnify(0.05f);
    EXPECT_DOUBLE_EQ(view->GetZoom(), zoom);
    Magnify(0.01f);
    EXPECT_NEAR(view->GetZoom(), zoom * std::sqrt(2.0), 1e-12);
    EXPECT_EQ(TrackView::MagnificationSum(), 0.0f);
    Magnify(-0.05f);
    Magnify(-0.05f);
    EXPECT_NEAR(view->GetZoom(), zoom * std::sqrt(2.0), 1e-12);
    Magnify(-0.001f);
    EXPECT_NEAR(view->GetZoom(), zoom, 1e-12);
    // Amounts that cancel out never zoom.
    for (int i = 0; i < 20; ++i)
        Magnify(i % 2 ? -0.09f : 0.09f);
    EXPECT_NEAR(view->GetZoom(), zoom, 1e-12);
    TrackView::MagnificationSum() = 0.0f;

    // A pinch through the toolkit's one gesture event: start, spread, end, one zoom step.
    const wxPoint at(400, 100);
    const double factors[] = { 1.0, 1.2, 1.5 };
    for (size_t i = 0; i < 3; ++i) {
        wxZoomGestureEvent event(view->GetId());
        event.SetPosition(at);
        event.SetZoomFactor(factors[i]);
        if (i == 0)
            event.SetGestureStart();
        if (i == 2)
            event.SetGestureEnd();
        Send(event);
    }
    EXPECT_NEAR(view->GetZoom(), zoom * std::sqrt(2.0), 1e-12);
    EXPECT_EQ(TrackView::MagnificationSum(), 0.0f);
}

TEST_F(TrackViewViewCommands, DisplaySwitchesToggleAndAnswerTheirChecks)
{
    AddTrack("A");
    AddSpan(0, 0, 600000);
    CreateView(wxSize(900, 400));
    const struct { int id; std::function<bool()> state; } switches[] = {
        { 6167, [&] { return view->GetWaveformsShown(); } },
        { 6168, [] { return WaveformsPeakOnly(); } },
        { 6173, [&] { return view->GetAutoHScroll(); } },
        { 6170, [&] { return view->GetGridShown(); } },
        { 6171, [&] { return view->GetGridFine(); } },
    };
    for (const auto& s : switches) {
        const bool before = s.state();
        Update update = Ask(s.id);
        EXPECT_TRUE(update.answered) << s.id;
        EXPECT_EQ(update.checked, before) << s.id;
        ASSERT_TRUE(SendMenu(s.id));
        EXPECT_EQ(s.state(), !before) << s.id;
        EXPECT_EQ(Ask(s.id).checked, !before) << s.id;
        ASSERT_TRUE(SendMenu(s.id));
        EXPECT_EQ(s.state(), before) << s.id;
    }
    // Peaks only and the fine grid follow their parents' switches.
    ASSERT_TRUE(view->GetWaveformsShown());
    EXPECT_TRUE(Ask(6168).enabled);
    SendMenu(6167);
    EXPECT_FALSE(Ask(6168).enabled);
    EXPECT_TRUE(Ask(6167).enabled);
    SendMenu(6167);
    SendMenu(6170);
    EXPECT_FALSE(Ask(6171).enabled);
    SendMenu(6170);
    EXPECT_TRUE(Ask(6171).enabled);

    // Switching automatic scroll on brings the play position into view.
    SendMenu(6173);
    ASSERT_FALSE(view->GetAutoHScroll());
    hub->Locate(400000);
    view->OnTime(400000);
    ASSERT_EQ(view->GetScrollOrigin(), 0);
    SendMenu(6173);
    EXPECT_GT(view->GetScrollOrigin(), 0);
    EXPECT_LE(view->GetScrollOrigin(), 400000);
}

TEST_F(TrackViewViewCommands, TrackStepsStopAtTheEndsAndRecordMonitorRepaintsTheHeaders)
{
    for (const char* name : { "A", "B", "C" })
        AddTrack(name);
    CreateView(wxSize(900, 500));
    view->SelectTrack(0, 0, false, false, false, false);
    ASSERT_TRUE(SendMenu(6305));
    EXPECT_EQ(view->GetCurrentTrack(), 0);
    for (int expected : { 1, 2, 2 }) {
        ASSERT_TRUE(SendMenu(6306));
        EXPECT_EQ(view->GetCurrentTrack(), expected);
    }
    ASSERT_TRUE(SendMenu(6305));
    EXPECT_EQ(view->GetCurrentTrack(), 1);

    view->TakeDirtyRect();
    ASSERT_TRUE(SendMenu(6304));
    const wxRect dirty = view->TakeDirtyRect();
    EXPECT_TRUE(dirty.Contains(wxRect(2, 0, TrackView::GetMetrics().headerWidth - 14, view->GetUsableHeight())))
        << dirty.x << "," << dirty.y << " " << dirty.width << "x" << dirty.height;
    ASSERT_TRUE(SendMenu(6303));
}

TEST_F(TrackViewViewCommands, TranscribeHandsTheRangeOrTheSelectionToTheDialog)
{
    AddTrack("A");
    AddTrack("B");
    Region* a1 = AddRegion(0, 0, 3000);
    Region* a2 = AddRegion(0, 5000, 3000);
    Region* b1 = AddRegion(1, 2000, 4000);
    CreateView(wxSize(900, 400));

    struct Seen {
        int calls = 0, manuscript = 0, from = 0, to = 0;
        std::vector<Region*> regions;
    };
    static Seen* s_seen = nullptr;
    Seen seen;
    s_seen = &seen;
    GetTrackViewDialogHooks().ShowManuscript = [] { ++s_seen->manuscript; };
    GetTrackViewDialogHooks().RunTranscription = [](wxWindow*, N::Collection* regions, int from, int to) {
        ++s_seen->calls;
        s_seen->from = from;
        s_seen->to = to;
        s_seen->regions.clear();
        for (size_t i = 0; i < regions->GetCount(); ++i)
            s_seen->regions.push_back(static_cast<Region*>(regions->Item(i)));
    };

    for (Region* region : { a1, a2, b1 })
        ASSERT_FALSE(AudioPool::Get()->Contains(region->GetFile()));
    // Nothing selected: disabled; sent anyway, the dialog gets nothing.
    EXPECT_FALSE(Ask(6144).enabled);
    ASSERT_TRUE(SendMenu(6144));
    EXPECT_EQ(seen.calls, 1);
    EXPECT_TRUE(seen.regions.empty());
    EXPECT_EQ(seen.from, -1);

    // A range over a region of the current track: the regions of the selected tracks in it.
    view->SelectTrack(0, 0, false, false, false, false);
    view->SetMarkIn(1000);
    view->SetMarkOut(6000);
    EXPECT_TRUE(Ask(6144).enabled);
    ASSERT_TRUE(SendMenu(6144));
    EXPECT_EQ(seen.from, 1000);
    EXPECT_EQ(seen.to, 6000);
    EXPECT_EQ(seen.regions, (std::vector<Region*> { a1, a2 }));
    view->SelectTrack(1, wxMOD_SHIFT, false, false, false, false);
    view->SetMarkIn(2500);
    view->SetMarkOut(6000);
    int expectedCalls = 2;
    if (view->IsTrackSelected(0) && view->IsTrackSelected(1)) {
        SendMenu(6144);
        ++expectedCalls;
        EXPECT_EQ(seen.regions, (std::vector<Region*> { a1, a2, b1 }));
    }

    // Mark in inside a gap of the current track: the selected regions instead, and the view goes
    // to the end of the last one.
    view->SelectTrack(0, 0, false, false, false, false);
    view->SetMarkIn(3500);
    view->SetMarkOut(4500);
    EXPECT_FALSE(Ask(6144).enabled);
    view->AddToSelection(b1);
    view->AddToSelection(a1);
    EXPECT_TRUE(Ask(6144).enabled);
    ASSERT_TRUE(SendMenu(6144));
    EXPECT_EQ(seen.from, -1);
    EXPECT_EQ(seen.to, -1);
    EXPECT_EQ(seen.regions, (std::vector<Region*> { b1, a1 }));
    EXPECT_EQ(hub->GetPosition(), 3000);
    EXPECT_EQ(seen.calls, expectedCalls + 1);
    EXPECT_EQ(seen.manuscript, seen.calls);
    // Every region's file is one of the pool's.
    for (Region* region : { a1, a2, b1 })
        EXPECT_TRUE(AudioPool::Get()->Contains(region->GetFile()));
}

TEST_F(TrackViewViewCommands, TheLevelMatchingDialogRunsOnlyWhenItWasBuilt)
{
    AddTrack("A");
    Region* a = AddSpan(0, 0, 3000);
    Region* b = AddSpan(0, 3000, 3000);
    CreateView(wxSize(900, 400));
    static int s_answer = kMixWizardNotReady;
    static int s_runs = 0;
    s_runs = 0;
    GetTrackViewDialogHooks().RunMixWizard = [](wxWindow*) {
        ++s_runs;
        return s_answer;
    };
    EXPECT_FALSE(Ask(6188).enabled);
    ASSERT_TRUE(SendMenu(6188));
    EXPECT_EQ(s_runs, 0);

    view->AddToSelection(a);
    view->AddToSelection(b);
    EXPECT_TRUE(Ask(6188).enabled);
    // Not built: nothing else happens, not even a repaint.
    view->Update();
    view->TakeDirtyRect();
    SendMenu(6188);
    EXPECT_EQ(s_runs, 1);
    EXPECT_EQ(Session::GetCurrent()->GetTracks()[0]->size(), 2u);
    // Closed without merging, then with "Merge on close": the two become one.
    s_answer = kMixWizardClosed;
    SendMenu(6188);
    EXPECT_EQ(Session::GetCurrent()->GetTracks()[0]->size(), 2u);
    s_answer = kMixWizardMerge;
    SendMenu(6188);
    EXPECT_EQ(s_runs, 3);
    EXPECT_EQ(Session::GetCurrent()->GetTracks()[0]->size(), 1u);
    // Without an installed dialog the command takes the not-ready path.
    GetTrackViewDialogHooks().RunMixWizard = nullptr;
    SendMenu(6188);
    EXPECT_EQ(s_runs, 3);
}

TEST_F(TrackViewViewCommands, AutoLevelAnalysesRunsOfTouchingShortRegionsOnOneTrack)
{
    AddTrack("A");
    AddTrack("B");
    CreateView(wxSize(1200, 400));
    LoudnessTarget() = -16.0f;
    EXPECT_FALSE(Ask(6181).enabled);

    // Three touching 3-second regions: one analysis of a clip of the three.
    std::vector<Region*> three = { AddSine(0, 0, 3000, 0.4), AddSine(0, 3000, 3000, 0.6),
        AddSine(0, 6000, 3000, 0.9) };
    view->AddToSelection(three[2]);
    EXPECT_TRUE(Ask(6181).enabled);
    view->ClearRegionSelection(false);
    EXPECT_EQ(LevelRuns(three), (std::vector<std::vector<size_t>> { { 0, 1, 2 } }));

    // 6 s then a touching 3 s: one; 3 s then a touching 6 s: two.
    std::vector<Region*> longFirst = { AddSine(0, 20000, 6000, 0.4), AddSine(0, 26000, 3000, 0.9) };
    EXPECT_EQ(LevelRuns(longFirst), (std::vector<std::vector<size_t>> { { 0, 1 } }));
    std::vector<Region*> shortFirst = { AddSine(0, 40000, 3000, 0.4), AddSine(0, 43000, 6000, 0.9) };
    EXPECT_EQ(LevelRuns(shortFirst), (std::vector<std::vector<size_t>> { { 0 }, { 1 } }));

    // Interleaved on two tracks: one analysis each, whatever the selection order.
    std::vector<Region*> interleaved = { AddSine(1, 62000, 3000, 0.5), AddSine(0, 60000, 3000, 0.4),
        AddSine(1, 64000, 3000, 0.7), AddSine(0, 63000, 3000, 0.9) };
    EXPECT_EQ(LevelRuns(interleaved), (std::vector<std::vector<size_t>> { { 0 }, { 1 }, { 2 }, { 3 } }));
}

TEST_F(TrackViewViewCommands, UndoingAutoLevelDropsOnePendingAnimationPerTickWithoutGainChanges)
{
    AddTrack("A");
    CreateView(wxSize(1200, 400));
    LoudnessTarget() = -16.0f;
    std::vector<Region*> regions = { AddSine(0, 0, 8000, 0.4), AddSine(0, 10000, 8000, 0.6),
        AddSine(0, 20000, 8000, 0.9) };
    for (Region* region : regions)
        view->AddToSelection(region);
    view->SetDragMode(29, wxPoint(), wxPoint());
    ASSERT_TRUE(SendMenu(6181));
    ASSERT_TRUE(WaitFor([&] { return view->GetAnimations().size() == 3; }, 20000));
    view->SetDragMode(0, wxPoint(), wxPoint());
    // The queued start runs the animation timer, every 100 ms, until the first step is stored.
    ASSERT_TRUE(WaitFor([&] { return view->GetAutoLevelCommand() != nullptr; }, 5000));
    wxCommandProcessor* history = view->GetCommandProcessor();
    ASSERT_EQ(history->GetCurrentCommand(), view->GetAutoLevelCommand());
    ASSERT_TRUE(SendMenu(wxID_UNDO));
    ASSERT_TRUE(Analyzer::Aborted().load());
    std::vector<double> gains;
    for (Region* region : regions)
        gains.push_back(region->GetClipGain());
    EXPECT_EQ(gains[0], 0.0);
    for (size_t left = view->GetAnimations().size(); left > 0; --left) {
        Tick();
        EXPECT_EQ(view->GetAnimations().size(), left - 1);
        for (size_t i = 0; i < regions.size(); ++i)
            EXPECT_EQ(regions[i]->GetClipGain(), gains[i]);
    }
    // The next tick finds the list empty and stops the timer.
    Tick();
    EXPECT_FALSE(WaitFor([&] { return regions[1]->GetClipGain() != gains[1]; }, 400));
}

TEST_F(TrackViewViewCommands, PlaySelectionAndRehearseClipStopThenPressThePlayKey)
{
    AudioEngine::SetStreamFactory(&TestAudioStream::Make);
    PreRollTime() = 2000;
    AddTrack("A");
    Region* region = AddRegion(0, 0, 20000);
    CreateView(wxSize(900, 300));
    hub->OpenAudio(wxString(), false);
    EXPECT_FALSE(Ask(6255).enabled);
    EXPECT_FALSE(Ask(6257).enabled);
    view->AddToSelection(region);
    EXPECT_TRUE(Ask(6255).enabled);
    view->ClearRegionSelection(false);
    view->SetMarkIn(5000);
    view->SetMarkOut(9000);
    ASSERT_EQ(hub->GetMarkIn(), 5000);
    EXPECT_TRUE(Ask(6257).enabled);

    // Play Selection plays the range (with the selected tracks soloed), also from a running
    // transport, which stops first.
    for (bool running : { false, true }) {
        if (running)
            ASSERT_TRUE(hub->PlayFrom(12000, -1, -1));
        ASSERT_TRUE(SendMenu(6255));
        EXPECT_EQ(hub->GetState(), CommandCenter::kRangeSolo) << running;
    }
    // Rehearse Clip plays on from the pre-roll before the range, jumping over it.
    hub->Stop();
    hub->Locate(7000);
    ASSERT_TRUE(SendMenu(6257));
    EXPECT_EQ(hub->GetState(), CommandCenter::kSkip);
    EXPECT_LE(hub->GetPosition(), 5000);
    hub->Stop();
    hub.reset();
    AudioEngine::SetStreamFactory(nullptr);
}
