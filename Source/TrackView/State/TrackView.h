// TrackView: the multitrack editing pane, the main window's centre pane "EditView". It shows the
// current session as a time ruler over one band per track (a header at the left, the regions at
// the right) and turns mouse, keys and commands into edits of the session, each one step of the
// session's shared undo history, which this pane owns and publishes.
//
// The view state belongs to the UI thread. Workers reach the view only through the process-wide
// pointer (Get), PostRefreshRect and RefreshRect, which merges into the dirty rectangle under a
// mutex and posts instead of painting off the UI thread.
#pragma once

#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/PeakCache/WaveCache.h"
#include "Docking/PaneView.h"
#include "Engine/Analysis/AnalyzeTask.h"
#include "Engine/Transport/CommandCenter.h"
#include "ObjectModel/Elements/Element.h"
#include "Session/Document/Session.h"
#include "Session/Tracks/Clip.h"
#include "Session/Tracks/Region.h"
#include "Session/Tracks/Track.h"
#include "TrackView/Import/TrackViewDropHooks.h"
#include "TrackView/Input/TrackViewHitZones.h"
#include "TrackView/Drawing/TrackViewPaintImage.h"
#include "TrackView/Recording/TrackViewGainAnimation.h"
#include "TrackView/State/TrackViewState.h"
#include "UI/Visuals/Graphics/WaveBrush.h"

#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/dataobj.h>
#include <wx/graphics.h>
#include <wx/longlong.h>
#include <wx/timer.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class Clipboard;
class CuePoints;
class InlineEdit;
class PeakMeter;
class Plugin;
class PluginCollection;
class SimpleButton;
class wxGCDC;
class wxConfigBase;
class wxGraphicsContext;
class wxGraphicsFont;
class wxGraphicsPath;
class wxGraphicsPen;
class wxMenu;
class WaveTransform;
class wxScrollBar;
class wxToolTip;
namespace N {
class Collection;
}

class TrackView : public PaneView,
                  public WaveBrushView,
                  public CommandCenter::Listener,
                  public Markers::Listener,
                  public WaveCache::Listener,
                  public Analyzer::Listener,
                  public N::PropertyListener {
public:
    // ---- Construction, settings and reset: State/TrackView.cpp ----
    // Ids of the view's children and timers.
    enum : int {
        kHorizontalScrollId = 4,
        kVerticalScrollId = 8,
        kLongPressTimer = 2000,
        kHorizontalAutoScrollTimer = 2001,
        kVerticalScrollTimer = 2002,
        kClipGainTimer = 2003,
        kMarkerStripTimer = 2004,
    };
    static constexpr int kTemplateButtons = 10;
    static constexpr int kEffectSlots = 6;
    static constexpr int kNoOriginEnd = 2147483647;
    // The program event of a posted repaint.
    static constexpr int kRepaintEventId = 0x10000000;

    using Metrics = TrackViewMetrics;
    static const Metrics& GetMetrics() { return s_metrics; }

    TrackView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
        wxConfigBase* preferences);
    ~TrackView() override;

    // The one view, or null; read by worker callbacks.
    static TrackView* Get() { return s_view.load(std::memory_order_acquire); }

    // The six view settings; missing entries leave the defaults.
    void LoadViewSettings(wxConfigBase* preferences);
    void SaveViewSettings(wxConfigBase* preferences);
    // Rebuilds the view for the current session; without keep the history, the selections and the marks start
    // empty and the transport goes to the session's stored position.
    void ResetView(bool keepState);

    // ---- Nested classes: Input/TrackViewGainTip.h, Commands/TrackCommand.h ----
    // The floating value label of value drags.
    class GainTip;

    // Undo steps.
    class TrackCommand;
    class TrackModifyCommand;
    class TrackGroupCommand;

    // ---- Region edit helpers: Commands/TrackViewEditing.cpp, Input/TrackViewDragEdits.cpp ----
    // The pending drag step: opened at a drag's first change, stored by EndEdit when the gesture ends.
    TrackCommand* BeginCommand(const wxString& name);
    void EndEdit();
    TrackCommand* GetPendingCommand() const { return m_dragStep; }
    // The "Record" step being filled while recording, or null.
    TrackCommand* GetRecordCommand() const { return m_recordStep; }
    void SetRecordCommand(TrackCommand* step) { m_recordStep = step; }

    void RegionChanged(Region* region);
    bool SelectRegion(Region* region, bool group, bool link, bool marks);
    bool SelectRegionsInRange(int track, int from, int to, bool includeEarlier);
    bool ChangeTrack(bool up);
    void ResetSnap();
    // Set until the ruler next rebuilds its items with the regions' cue points.
    bool GetCuePointsDirty() const { return m_time.cuePointsDirty; }
    void SetCuePointsDirty(bool dirty) { m_time.cuePointsDirty = dirty; }
    int GetPlayPosition() const { return m_time.playPosition; }
    Marker* GetSelectedMarker() const { return m_time.selectedMarker; }
    void SetSelectedMarker(Marker* marker) { m_time.selectedMarker = marker; }
    wxTimer& GetMarkerStripTimer() { return m_timer3; }

    // ---- Selection and marks: State/TrackView.cpp ----
    void SelectTrack(int index, int modifiers, bool keep, bool defer, bool marksValid, bool scroll);
    void SetMarkIn(int ms);
    void SetMarkOut(int ms);
    void LocateTo(int ms, bool extend);
    bool ClearRegionSelection(bool refresh);
    bool ForgetRegion(Region* region);
    void MarksFromSelection();
    Track::List* GetTrackLink(int track);
    bool HasTimeSelection() const { return m_time.markIn >= 0 && m_time.markIn < m_time.markOut; }
    bool IsTrackSelected(int track) const;

    // ---- Repaints: State/TrackView.cpp, Drawing/TrackViewDrawing.cpp ----
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;
    using wxWindow::RefreshRect;
    void RefreshRect(int x, int y, int width, int height);
    // Queues a repaint of the rectangle on the view from any thread (through the ring of posted rectangles);
    // the first form posts to the one view.
    static void PostRefreshRect(const wxRect& rect);
    static void PostRefreshRect(wxEvtHandler* view, const wxRect& rect);
    // The video player's thread reports a ready thumbnail of a time (ms).
    static void OnThumbnailReady(int timeMs);
    void RefreshTimeSelection(int track, bool all);
    void RefreshTrackHeader(int track);
    void RefreshTrackSpan(int track, int x1, int x2);
    void RefreshRegion(Region* region);
    bool UpdateSessionLength();
    void ClearHover(bool clearState);
    wxRect GetHoverRect() const;
    void SyncTrackNumbers();
    // The dirty rectangle merged since the last paint; Take also empties it, as a paint does.
    wxRect GetDirtyRect() const;
    wxRect TakeDirtyRect();
    // The image that window paints draw into before it is copied to the screen (null while the view is hidden
    // or has not painted), and its release.
    const TrackViewPaintImage& GetPaintBuffer() const { return m_paintImage; }
    void ReleasePaintBuffer();

    // ---- Geometry, scrolling and zoom: State/TrackViewGeometry.cpp, Drawing/TrackViewMeters.cpp ----
    int TimeToX(int ms) const;
    int XToTime(int x) const;
    int LengthToPixels(int ms) const;
    int GetTrackY(int track) const;
    int YToTrack(int y) const;
    // The pixel height of a track: its own height within the track height limits, else the default height.
    int GetTrackHeight(const Track* track) const;
    int GetRulerBottom() const;
    bool Layout() override;
    int SetScrollY(int y, bool update);
    bool ClampScrollY(bool smooth);
    bool ScrollToY(int y);
    void EnsureTrackVisible(int track);
    void SetScrollOrigin(int ms);
    bool ScrollToTime(int ms, bool keepRight, bool centre);
    void UpdateGrid();
    void Zoom(bool in, bool fit, bool selection, int x);
    int GainToY(int height, double gain);
    // GainToY's scale for the last height and metrics it was worked out for (the rows of a redraw share a few
    // heights).
    using GainScaleKey = TrackViewGainScaleKey;
    // GainToY with the scale kept in the caller's key, reading only the metrics: for the helper threads of a
    // redraw. GainToY also keeps the last scale for the gain drags.
    static int GainToY(GainScaleKey& key, int height, double gain);
    double XToPan(int x) const;
    void ShowEffects(int track);
    // Places the meters of the visible tracks at their headers and parks the others.
    void LayoutMeters();
    void DrawPlayCursor(wxGraphicsContext* gc, const wxRect& band, const wxRect& clip);
    bool SetTrackHeight(int height, bool force);
    int AutoTrackHeight(bool apply, bool force);
    void ApplyTrackHeight(bool readSession);
    // ---- Drawing: Drawing/ ----
    // Paints everything that meets the update rectangle; client is (0, 0, client size).
    void Draw(wxGCDC& dc, const wxRect& client, const wxRect& update);
    // Draw over the whole client area, clipped to the rectangle; dc must be a wxGCDC.
    void Draw(wxDC& dc, const wxRect& clip);
    // The layers of Draw, each clipped to the update rectangle.
    void DrawRuler(wxGCDC& dc, const wxPoint& origin, const wxSize& size, const wxRect& update);
    // DrawRuler clipped to the ruler's rows, the DC's drawing state kept: drawn beside the region batch's
    // fills.
    void DrawRulerApart(wxGCDC& dc, const wxRect& client, const wxRect& update, bool besideColumn);
    void DrawVideoStrip(wxGCDC& dc, const wxPoint& origin, const wxSize& size, const wxRect& update);
    void DrawHeaderColumn(wxGCDC& dc, const wxPoint& origin, const wxSize& size, const wxRect& update, bool focus);
    // The header column (with the video strip's name box) as Draw gives it, drawn onto the target's pixels
    // beside the region batch's helpers, through a context of its own clipped to the column, or by
    // EndHeaderAside after the tracks when the batch did not run: false, drawing nothing, when the target is
    // not an image in memory without scale.
    bool BeginHeaderAside(wxGCDC& dc, const wxRect& client, const wxRect& update, const wxSize& rows, bool focus);
    void DrawHeaderAside(wxGCDC& dc, const wxRect& client, const wxRect& update, const wxSize& rows, bool focus);
    void EndHeaderAside();
    void DrawVideoNameBox(wxGCDC& dc, const wxRect& update);
    void DrawTracks(wxGCDC& dc, const wxPoint& origin, const wxSize& size, const wxRect& update, bool focus);
    void DrawGrid(wxGCDC& dc, int xFrom, int yFrom, int xTo, int yTo, const wxRect& update);
    void DrawTimeSelection(wxGCDC& dc, const wxPoint& origin, const wxSize& size, const wxRect& update);
    // One track row's regions: origin is (0, row top + 2), size (client width, row height). Those that
    // overlap no other region are gathered for DrawRegionBatch, called after the last row.
    void DrawTrackRegions(wxGCDC& dc, const wxPoint& origin, const wxSize& size, const wxRect& clip, int track);
    // Around the rows' DrawTrackRegions: the batch emptied, with room for the builds of as many regions; the
    // helpers rebuild the waveform outlines handed over during the walk (the header column drawn meanwhile),
    // and the walk ends when they are done. A walk that failed (walked false) ends without drawing or
    // rethrowing.
    void BeginRegionWalk(size_t regions);
    void EndRegionWalk(bool walked);
    // The waveform layers of the batch's items from the first: asked for, and handed over when their outlines
    // are to be rebuilt.
    void BeginBatchLayers(size_t first);
    // One track's header at the position, and the effects panel's content (track null when only a chain is
    // shown).
    void DrawTrackHeader(wxGCDC& dc, const wxPoint& position, const wxRect& update, int track, bool focus);
    void DrawEffectsPanel(wxGCDC& dc, const wxPoint& position, const wxSize& size, Track* track);
    // One slot of the effects panel, its switch at x + 5 and its name box on the line at slotY.
    void DrawEffectSlot(wxGCDC& dc, int x, int slotY, PluginCollection* chain, int slot);
    // The picture of the effect slot being dragged (the panel's menu slot), for plug-in drags.
    wxBitmap MakePluginDragImage();
    // The effect of the chain in the slot (its "Id"), or null.
    static Plugin* GetSlotEffect(const PluginCollection* chain, int slot);
    // One rectangle with the pen and a solid brush of the colour; the DC's pen and brush stay.
    static void FillRect(wxDC& dc, const wxPen& pen, const wxColour& colour, int x, int y, int width, int height);
    // The ruler's label of a relative time at a minor grid step.
    static wxString RulerLabel(int64_t timeMs, int minorStep);
    // One region at the position and size; flags: the track's master bit, and 2.
    void DrawRegion(double volume, wxGCDC& dc, const wxPoint& position, const wxSize& size, Region* region,
        Region* previous, Region* next, const wxRect& clip, int flags, WaveTransform* transform);
    void DrawRegionTitle(wxGraphicsContext* gc, Region* region, const wxRect& clip, int left, int right, int top);
    // Fades, envelope and, for selected states, the handles, stroked with the context's pen.
    void DrawGainLine(wxGraphicsContext* gc, const wxRect& rect, Region* region, int hue, int state);
    // The text, or its longest start that fits the width followed by U+2026; the ellipsis alone below a width
    // of 1.
    static wxString EllipsizeText(wxGraphicsContext* gc, const wxString& text, double width);
    // Region styles: the colour of a hue (380 grey, 400 red, others mod 360) at a style 0..15 in the theme in
    // force, and the process-wide cached pens, brushes and title fonts.
    static wxColour RegionColour(int hue, int style);
    static const wxGraphicsPen& RegionPen(double width, int hue, int style);
    static const wxGraphicsBrush& RegionBrush(int hue, int style);
    const wxGraphicsFont& RegionFont(int hue, int style);
    // Empties the style caches (after a theme change).
    static void ResetRegionStyles();
    // The waveform brush's view.
    const wxGraphicsBrush& GetRegionBrush(wxGraphicsContext* gc, int32_t colourCode, int32_t shade) override;
    // A peaks or file notice of the waveform cache, on the UI thread.
    void ApplyPeaksReady(int32_t start, int32_t length, N::Element* cookie);
    void ApplyFileChanged(AudioFile* file);
    // The ruler's marker strip items: the session's markers and, while cue points are dirty, the regions' cue
    // points, by time.
    N::Collection* GetRulerItems() const { return m_rulerItems; }

    // ---- Gestures: Input/TrackViewGestures.cpp, TrackViewDragEdits.cpp, TrackViewGainEdits.cpp ----
    // The mouse handlers of the event table, the gesture timer ticks and the operations they feed.
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnLongPressTick();
    void OnHorizontalAutoScrollTick();
    // A horizontal drag step of an edit operation: narrows the change in ms to what could be applied and
    // applies it; false when nothing changed.
    bool DragEdit(int operation, int& delta);
    // A vertical gain step in dB at a time; with no gesture running, the gain keys' set-up. False only when
    // the set-up finds no region.
    bool DragGain(int ms, double step);
    // Narrows a gain step against a gain: the -60 and +15 dB limits, and while the gain stop is set the
    // sticky 0 dB and +6 dB (from below) that only a step of 3 dB or more passes.
    void ClampGainStep(double& step, double gain);
    // Set by a gain drag that went more than 3 dB from its start or crossed +6 dB upwards; cleared when the
    // button or the gain key is released.
    bool GetGainStop() const { return m_gesture.gainStop; }
    void SetGainStop(bool on) { m_gesture.gainStop = on; }
    // Stretches an envelope ramp back or forward to its neighbour (code 22 or 23).
    bool RemoveFade(Region* region, Fade* ramp, int code);
    // The regions of linked tracks whose edges line up with the drag set's, and the neighbours that an edge
    // drag with Command moves along.
    void CollectAlignedEdges();
    void CollectNeighbours();
    // ---- Span edits: Commands/TrackViewSpans.cpp ----
    // Fits the other regions of the region's track around it: covered ones go, overlapped ones are cut and
    // crossfaded.
    void ResolveOverlaps(TrackCommand* step, Region* region, bool spareSelected);
    // On one track: clears [time, time + length) (openGap false) or opens a gap there that moves the later
    // material by delta. spareSelected leaves the drag set alone.
    void EditSpan(TrackCommand* step, int track, int time, int length, int delta, bool openGap, bool spareSelected);
    // ---- Clip placement, split, duplicate and mute: Commands/TrackViewPlacement.cpp ----
    // A step handed to PlaceClip or InsertClip is stored by them, or deleted when nothing is placed, unless
    // it is the pending drag step. PlaceClip returns the placed copy of a single or virtual region.
    Region* PlaceClip(TrackCommand* step, int track, int time, Region* clip, bool level, bool replace);
    bool InsertClip(TrackCommand* step, int track, int time, Region* clip, bool level);
    // For track 0 or below: the markers at or after the time move by the length (undone with the step).
    void RippleMarkers(TrackCommand* step, int track, int time, int length);
    // Splits at the play position, or at both marks; a given step that changed something is stored here;
    // without one, "&Split" is made at the first split. True when anything split.
    bool Split(bool allTracks, bool selectRight, TrackCommand* step);
    void Duplicate();
    void ToggleMute();
    // Makes every region of the region, virtual region or clip refer to the current pool's files.
    void AdoptPoolFiles(Region* region);
    // The destination becomes a copy of the source with one byte per track of the session; the number of
    // flagged tracks.
    int CopyTrackFlags(std::vector<uint8_t>& destination, const std::vector<uint8_t>& source) const;

    // ---- Drag edits: Input/TrackViewDragEdits.cpp ----
    // The snap targets of the region's left or right edge on its track.
    void FindSnapTargets(Region* region, bool right);
    // The ratio rule of a stretch: between 1.8 and 3.0 it falls back to 1.8, above 20 to 20, below 0.56 to
    // 0.56.
    static double LimitStretchRatio(double ratio);
    // After a rescale that rounded each time on its own: the fades fit the region again.
    static void FitFades(Region* region);
    // The regions a drag edits: the drag set, or the selection when the drag set is empty.
    const Region::List& GetDragSet() const;
    const Region::List& GetNeighbours() const { return m_gesture.neighbours; }
    int GetSnapLeft() const { return m_snap.left; }
    int GetSnapRight() const { return m_snap.right; }

    // ---- Header controls: Input/TrackViewHeaderControls.cpp ----
    // A press in the header column; true when a control took it.
    bool OnHeaderClick(int x, int y, int modifiers, bool doubleClick);
    // The row of a header under a point dy below the track's top, for a track h points high: 0 name, 1 level
    // slider, 2 pan slider, 3 button strip, 4 input box, -1 none. The button of the strip at x: 0 "Arm
    // Record", 1 "Mute", 2 "Solo", 3 "Effects", 4 "More...", -1 none.
    int HeaderRow(int track, int dy, double h) const;
    static int HeaderButton(int x);
    // Repaints a track's row from any thread (off the UI thread through PostRefreshRect).
    void RefreshTrackRow(int track);
    // ---- Header menus and tips: Commands/TrackViewHeaderMenus.cpp ----
    // Each menu is made by its Create function and popped up by its Show function; a chosen item reaches the
    // view as a menu command of the track commands.
    std::unique_ptr<wxMenu> CreateTrackHeaderMenu(const Track* track) const;
    void ShowTrackHeaderMenu(Track* track, int index);
    std::unique_ptr<wxMenu> CreateInputMenu(const Track* track) const;
    void ShowInputMenu(Track* track, int index);
    // The menu of an effect slot of the chain, filled or empty; null when no effect is offered.
    std::unique_ptr<wxMenu> CreateEffectSlotMenu(const PluginCollection* chain, bool filled) const;
    // A press in the effects panel: the close box closes it; a left press (context false) on a filled slot
    // toggles its switch or takes the effect to drag; otherwise the slot's menu opens, selecting the track
    // when one is given. True when it hit something there.
    bool ShowEffectStackMenu(int x, int y, int track, bool context);
    bool CanAddMasterTrack() const;
    // The tooltip of the header button under the pointer; emptied off the buttons.
    void UpdateHeaderTip(int x, int y);
    // An effect's waveform transform of the track changed: the track's row repaints (any thread).
    static void OnPluginChanged(int track);
    // Pops a menu up at the view point and returns when it closed; tests replace it to read the menu and
    // choose without a nested event loop.
    static std::function<void(TrackView& view, wxMenu& menu, const wxPoint& point)>& MenuPopupHook();
    int GetMenuTrack() const { return m_panel.menuTrack; }
    // The track of the open input menu, until its command clears it.
    int GetInputMenuTrack() const { return m_panel.inputMenuTrack; }
    void SetInputMenuTrack(int track) { m_panel.inputMenuTrack = track; }
    // A press in the open effects panel; true when it hit something there.
    bool EffectsPanelClick(const wxPoint& point);
    // The slot of the last press in the effects panel.
    int GetEffectMenuSlot() const { return m_panel.effectMenuSlot; }
    void SetEffectMenuSlot(int slot) { m_panel.effectMenuSlot = slot; }
    // The effect a press in the panel took to drag out, or null.
    Plugin* GetPluginDrag() const { return m_panel.pluginDrag; }
    void SetPluginDrag(Plugin* plugin) { m_panel.pluginDrag = plugin; }
    // The header button whose tip is shown, or -1.
    int GetTipButton() const { return m_panel.tipButton; }
    // ---- Drop target and drags: Import/TrackViewDropTarget.cpp, TrackViewDragOut.cpp ----
    // The drop target (TrackViewDropTarget.h), owned by the window, and what tests put in place of the
    // desktop's drag (TrackViewDropHooks.h).
    class DropTarget;
    using DropTargetHooks = TrackViewDropTargetHooks;
    static DropTargetHooks& GetDropTargetHooks();
    DropTarget* GetDropTargetOfView() const { return m_dropTarget; }
    bool IsDraggingOut() const { return m_dragOut; }
    // A drag-and-drop of the selection out of the view; true when one ran.
    bool StartDrag();
    // The drag of the effect taken in the effects panel to another slot (moved, or copied with the copy
    // modifier); and its outcome on the chain: the effects from the drop slot towards the source move one
    // slot towards it. False when nothing changed (a copy onto a stretch with no empty slot is refused).
    void DragEffect();
    static bool DropEffectInSlot(PluginCollection* chain, Plugin* dragged, int from, int to, bool copy);
    // The drag's "StartOffset": the pixels from the object's start to the grab time, rounded away from zero.
    static int DragStartOffset(int64_t pressTime, int64_t objectStart, double zoom);

    // ---- Gesture state and the gain tip: Input/TrackViewGestures.cpp, Recording/TrackViewListeners.cpp ----
    int GetDragMode() const { return m_gesture.dragMode; }
    int GetLastDragMode() const { return m_gesture.lastDragMode; }
    const wxPoint& GetPressPoint() const { return m_gesture.pressPoint; }
    Region* GetPressedRegion() const { return m_gesture.pressedRegion; }
    // Whether one of the session's tracks holds the region.
    bool HoldsRegion(const Region* region) const;
    Region* GetLastPressedRegion() const { return m_gesture.lastPressedRegion; }
    Marker* GetPressedMarker() const { return m_gesture.pressedMarker; }
    int GetSelectionAnchor() const { return m_gesture.selectionAnchor; }
    bool IsRippleMode() const { return m_gesture.rippleMode; }
    bool IsClickedOnly() const { return m_gesture.clickedOnly; }
    bool IsScrubbing() const { return m_gesture.scrubbing; }
    int GetAutoScrollStep() const { return m_gesture.autoScrollStep; }
    int GetClickCount() const { return m_gesture.clickCount; }
    GainTip* GetGainTip() const { return m_gainTip; }
    // Replaces a shown tip (asked to close) by a new one at the view point; FadeOutGainTip asks the shown tip
    // to close and forgets it.
    GainTip* OpenGainTip(int x, int y);
    void FadeOutGainTip();
    double GetGainReference() const { return m_gesture.gainReference; }
    double GetStartGain() const { return m_gesture.startGain; }

    // ---- Hit testing: Input/TrackViewHitTest.cpp ----
    // The zone code under a point (hitObject, when given, receives the marker or region there) and the record
    // of the envelope point it leaves for the drag edits.
    int HitTest(int x, int y, bool shiftDown, N::Element** hitObject);
    Fade* GetCurrentRamp() const { return m_hit.currentRamp; }
    Fade* GetPreviousRamp() const { return m_hit.previousRamp; }
    int GetRampLowerBound() const { return m_hit.rampLowerBound; }
    int GetRampUpperBound() const { return m_hit.rampUpperBound; }
    // Shift held without Command; kept by the key handlers.
    bool GetShiftFlag() const { return m_hit.shiftFlag; }
    void SetShiftFlag(bool on) { m_hit.shiftFlag = on; }

    // ---- Region edit commands: Commands/TrackViewRegionCommands.cpp, TrackViewGrouping.cpp ----
    // The handlers of the event table and their update-UI rules.
    void OnSplit(wxCommandEvent& event);
    void OnDuplicate(wxCommandEvent& event);
    void OnMute(wxCommandEvent& event);
    void OnUpdateSplit(wxUpdateUIEvent& event);
    void OnUpdateDuplicate(wxUpdateUIEvent& event);
    void OnUpdateMute(wxUpdateUIEvent& event);
    void OnTrimTop(wxCommandEvent& event);
    void OnTrimTail(wxCommandEvent& event);
    void OnFade(wxCommandEvent& event);
    void OnUpdateFade(wxUpdateUIEvent& event);
    void OnBumpDuck(wxCommandEvent& event);
    void OnToggleReverse(wxCommandEvent& event);
    void OnToggleTape(wxCommandEvent& event);
    void OnToggleStretch(wxCommandEvent& event);
    void OnUpdateReverse(wxUpdateUIEvent& event);
    void OnUpdateTape(wxUpdateUIEvent& event);
    void OnUpdateStretch(wxUpdateUIEvent& event);
    void OnApplyColour(wxCommandEvent& event);
    void OnProperties(wxCommandEvent& event);
    void OnUpdateProperties(wxUpdateUIEvent& event);
    void OnRename(wxCommandEvent& event);
    void OnUpdateRename(wxUpdateUIEvent& event);
    // The end of an in-place rename: the text goes to what the editor kind says it renamed.
    void OnInlineEditDone(wxCommandEvent& event);
    void OnGroup(wxCommandEvent& event);
    void OnUngroup(wxCommandEvent& event);
    void OnMerge(wxCommandEvent& event);
    void OnUpdateMerge(wxUpdateUIEvent& event);
    // The process-wide gain amounts in dB of Bump (+9.0 at start) and Duck (-15.0); a copied region with a
    // two-point envelope teaches them anew.
    static double& BumpAmount();
    static double& DuckAmount();

    // ---- Edit points and lookups: Input/TrackViewNavigation.cpp ----
    // Times are session milliseconds; INT_MAX forwards and -1 backwards stand for none.
    Region* FindRegionAt(int track, int ms, int tolerance, const Region* skip) const;
    // The nearest region edge or ruler item beyond the time on the track (-1: every track), which also
    // becomes the keyboard hover.
    int FindNextEdge(int track, int ms, bool backwards);
    int FindNextMarkerTime(int ms, bool backwards);
    // Locates the transport to the next edit point, bounded by the limit; true when it moved.
    bool LocateToEdge(int ms, bool backwards, int limit);
    // Sets the element's name without trailing blanks; true when "Name" changed.
    bool SetObjectName(N::Element* element, const UString& name);

    // ---- In-place renaming: Commands/TrackViewRename.cpp ----
    // The editor over the last selected region (kind 11) or over a marker's label (kind 2, the marker becomes
    // the selected one). The editor reports a changed text with InlineEditDoneEvent; the kind tells what it
    // renames.
    enum : int { kMarkerEditor = 2, kRegionEditor = 11 };
    void BeginRegionRename();
    void BeginMarkerRename(Marker* marker);
    int GetInlineEditKind() const { return m_inlineEditKind; }
    int GetHoverTime() const { return m_gesture.hoverTime; }
    bool IsHoverActive() const { return m_gesture.hoverActive; }
    Region* GetHoveredRegion() const { return m_gesture.pressedRegion; }
    Marker* GetHoveredMarker() const { return m_gesture.pressedMarker; }

    // ---- Marker and cue-point commands: Commands/TrackViewMarkers.cpp ----
    // None of them is an undo step: markers change through the session's marker list, which tells its
    // listeners; cue points change in their file's cue list, and the session is marked modified. The marker
    // commands add at the press point's time or act on the marker there; the cue-point commands act at the
    // play position (a rename at the event's integer when it is 1 or more).
    enum : int { kCuePointEditor = 3 };
    void OnMarkerCommand(wxCommandEvent& event);
    void OnRenameMarker(wxCommandEvent& event);
    void OnAddRadMarker(wxCommandEvent& event);
    void OnAddCartMarker(wxCommandEvent& event);
    void OnAddCuePoint(wxCommandEvent& event);
    void OnRenameCuePoint(wxCommandEvent& event);
    void OnDeleteCuePoint(wxCommandEvent& event);
    void OnConvertMarkersToCuePoints(wxCommandEvent& event);
    // With a null cue, deletes the cue point at the time from the file of the first region (tracks in order,
    // each track's regions from the last) that shows one there; with a cue, finds the region that shows that
    // cue point at the time. Every region of the found file then shows the file's cue points anew.
    void UpdateCuePointAt(int time, Marker* cue);
    // The cue point being renamed in place (its file's own entry) and the time it was found at.
    Marker* GetEditedCuePoint() const { return m_editedCuePoint.get(); }
    int GetCuePointTime() const { return m_cuePointTime; }
    // The end of an in-place cue-point rename: the name (empty allowed) shown again.
    void FinishCuePointRename(const UString& text);
    // A time selection exists and one of its ends lies in the visible time span.
    bool IsTimeSelectionVisible() const;

    // ---- Context menu: Commands/TrackViewContextMenu.cpp ----
    // The effect-slot, track-header, ruler or region menu where it was asked for. Each menu is made by its
    // Create function (the header and region ones may select the track or region under the point, as the
    // menu's commands expect) and popped up through PopupViewMenu.
    void OnContextMenu(wxContextMenuEvent& event);
    std::unique_ptr<wxMenu> CreateHeaderContextMenu(int track, const wxPoint& point);
    // The ruler menu for a point of the zone (HitMarker, HitCuePoint or another).
    std::unique_ptr<wxMenu> CreateRulerMenu(int zone) const;
    std::unique_ptr<wxMenu> CreateRegionMenu() const;

    // ---- Clip-library capture: Import/TrackViewClipLibrary.cpp ----
    // The selection (the time selection's regions, else the selected ones) into a group of the clip library,
    // or with group -1 into the favourites; separately adds region groups and single regions as items of
    // their own.
    void AddSelectionToClipLibrary(int group, bool separately);
    // Whether a region of the time selection (else of the selected regions) is in a region group; count
    // receives the regions counted up to the first grouped one, or all of them.
    bool SelectionHasGroup(int* count) const;

    // ---- Keys, wheel, scroll bars and focus: Input/TrackViewKeys.cpp, TrackViewWheel.cpp ----
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnHScroll(wxScrollEvent& event);
    void OnVScroll(wxScrollEvent& event);
    void OnFocus(wxFocusEvent& event);
    // The favourites library that Alt+0 takes clips from (null or unset: none yet); the side views fill it.
    static std::function<Clipboard*()>& FavoritesHook();
    // Gives the colour view the element whose colour it edits (null: none); the side views fill it.
    static std::function<void(N::Element*)>& ColourTargetHook();
    // Empties the process-wide wheel sums.
    static void ResetWheel();
    int GetTypedNumber() const { return m_keys.typedNumber; }
    int GetNudgeCount() const { return m_keys.nudgeCount; }
    int GetNudgeStep() const { return m_keys.nudgeStep; }
    bool GetFollowPlay() const { return m_layout.followPlay; }

    // ---- Trackpad gestures: State/TrackViewGeometry.cpp ----
    bool OnGestureBegin(const wxPoint& position) override;
    bool OnGestureEnd() override;
    bool OnPanGesture(const wxPoint& position) override;
    bool OnZoomGesture(const wxPoint& position, double factor) override;
    // The process-wide pinch accumulator.
    static double& PinchFactor();

    // ---- Listener slots: Drawing/TrackViewMeters.cpp, TrackViewRegions.cpp, State/TrackView.cpp ----
    // Each transport tick: the tracks' levels into their meters, offline files and the redraw flag.
    void OnTimer() override;
    void OnPropertyChanged(N::Element* element, const UString& name, N::Property* value) override;
    void OnMarkerChanging(int time, Marker* marker) override;
    void OnMarkerChanged(int time, Marker* marker) override;
    void OnPeaksReady(int32_t start, int32_t length, N::Element* cookie) override;
    void OnFileChanged(AudioFile* replacement) override;

    // ---- Transport and analyser listeners: Recording/TrackViewListeners.cpp, TrackViewRecording.cpp ----
    void OnLoudness(Object* object, int64_t context, float loudness, float dynamics) override;
    void OnAnalyzeStatus(Track* track, Plugin* profiler, int mode) override;
    void OnCommand(int code, int key, bool flag) override;
    void OnTime(int ms) override;
    void OnTimeOrigin(int originMs, int endMs) override;
    void OnMarkPoint(int ms, bool isOut, bool flag, int extra) override;
    // Punch recording armed or disarmed: the selected tracks are soloed meanwhile.
    void OnSoloPlay(bool on) override;
    // The record mode or an armed input changed: the record blocks of armed tracks repaint.
    void OnInputArmed() override;
    // Entering record: a record file and region per armed track, stored as the pending "Record" step; false
    // when no file was made.
    bool OnRecordPrepare(int ms, int channels, int track, UString* takeName) override;
    // After the take: the tracks are cleared under the new regions into the same step.
    void OnRecordDone(int ms) override;
    // Writes the main window's backup session; the application fills it.
    static std::function<void()>& AutosaveHook();

    // ---- Clipboard commands: Commands/TrackViewClipboard.cpp ----
    // The view clip, the view's own clipboard, and its exchange with the system clipboard. The command
    // handlers are bound by id.
    void OnCut(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnClear(wxCommandEvent& event);
    void OnPaste(wxCommandEvent& event);
    void OnInsert(wxCommandEvent& event);
    void OnReplace(wxCommandEvent& event);
    // Paste Clip (6499) and Insert Clip (6500) of a clip-library item: the event's client data is the library
    // clip, its extra long the item's group.
    void OnClipCommand(wxCommandEvent& event);
    void OnUpdateEdit(wxUpdateUIEvent& event);
    void OnUpdatePaste(wxUpdateUIEvent& event);
    void OnUpdateReplace(wxUpdateUIEvent& event);
    // Fills an empty clip from the time selection (with keepSpan, the clip's span is the selection also where
    // no region lies) or from the selected regions.
    void CopySelectionToClip(Clip* clip, bool keepSpan);
    // Puts a non-empty view clip on the system clipboard and makes it the process clipboard object.
    void PublishClip();
    Clip* GetViewClip() const { return m_clipState.viewClip.get(); }
    bool GetLevelOnPaste() const { return m_clipState.levelOnPaste; }

    // ---- Files and sessions into the pool and tracks: Import/TrackViewImport.cpp ----
    // AddFile takes one file into the current pool (the title of its metadata in title; files receives every
    // pool file made from it) and returns the pool file or null.
    AudioFile* AddFile(const UString& path, UString* title, bool retry, bool silent,
        std::vector<AudioFile*>* files = nullptr);
    // Fills the view clip from a file the system clipboard names, or from the program's own clip format; true
    // when the clip was made from a file.
    bool RefreshClipboard();
    // The one file the system clipboard names (a file list of one, or a music-app item), and the item's name
    // when there is one.
    bool ReadPasteboardFile(UString& path, UString& name);
    // Asked once per new session before a 44100 or 48000 Hz file of another rate is converted.
    bool GetAskSampleRate() const { return m_clipState.askSampleRate; }
    void SetAskSampleRate(bool ask) { m_clipState.askSampleRate = ask; }
    const UString& GetLastFailedClipboardPath() const { return m_clipState.failedClipboardPath; }
    // Asks whether the session's rate should become the rate; answers wxYES, wxNO or wxCANCEL. The
    // application fills it (the main window's question); empty, the answer is wxNO.
    static std::function<int(int rate)>& PromptSampleRateHook();
    // One region per pool file of the file on consecutive tracks (tracks added as needed), in the pending
    // drag step or one "Import" step; a negative track index starts at the play position on the current
    // track, any other at time 0 on that track. Returns the first region made, or null; files receives the
    // pool files.
    Region* ImportFiles(const UString& path, std::vector<AudioFile*>& files, int trackIndex);
    // Opens a gap of the other session's length at the play position on every track and puts its tracks'
    // regions and its near markers there, in one "Import Session" step; false (and nothing changed) when the
    // file cannot be read or holds nothing.
    bool ImportSession(const UString& path);

    // ---- Import, media items and exports: Import/TrackViewImportCommands.cpp ----
    void OnImport(wxCommandEvent& event);
    void OnImportMediaItem(wxCommandEvent& event);
    void OnExportSelection(wxCommandEvent& event);
    void OnExportTracks(wxCommandEvent& event);
    void OnUpdateImportMediaItem(wxUpdateUIEvent& event);
    void OnUpdateExportSelection(wxUpdateUIEvent& event);
    void OnUpdateExportTracks(wxUpdateUIEvent& event);
    void OnUpdateExport(wxUpdateUIEvent& event);
    // A track file's name by the pattern ("SessionName", "#0", "#1", "TrackName"; empty is "SessionName-#1
    // TrackName"); without a session name the separator after it goes.
    static wxString TrackFileName(const wxString& pattern, const wxString& session, int number, const wxString& track);
    // Learns the pattern from the name chosen for the first track; false leaves it as it was.
    static bool LearnTrackPattern(wxString chosen, const wxString& session, int number, const wxString& track,
        wxString& pattern);
    // The files of a track export: the chosen path for the first track, then the pattern's names (learnt from
    // the chosen name) in the same folder; false, with an error, when a name would lead out of the folder.
    static bool MakeTrackExportPaths(const wxString& chosen, const wxString& session,
        const std::vector<int32_t>& numbers, const std::vector<wxString>& names, wxString& pattern,
        wxArrayString& paths);
    const UString& GetTrackPattern() const { return m_trackPattern; }

    // ---- Record arming: Recording/TrackViewListeners.cpp ----
    // True when the track's armed state changed.
    bool RecEnable(int track);
    // Disarms every armed track whose input overlaps the input; true when one was.
    bool DisarmTracksOnInput(const UString& input);
    // Arms again every track whose record flag is set, in track order.
    void RearmRecordTracks();

    // ---- Track commands: Commands/TrackViewTrackCommands.cpp ----
    // AddTrack inserts a new track at the index (at the end beyond the array); undoable, it joins the pending
    // drag step when that is a track step and stores an "&Add Track" step of its own otherwise. The track
    // array owns the track.
    Track* AddTrack(const UString& name, int index, bool master, bool undoable);
    void OnAddTrack(wxCommandEvent& event);
    void OnDeleteTrack(wxCommandEvent& event);
    void OnLinkTracks(wxCommandEvent& event);
    void OnSplitStereo(wxCommandEvent& event);
    void OnUpdateSplitStereo(wxUpdateUIEvent& event);
    void OnSplitBySpeaker(wxCommandEvent& event);
    void OnUpdateSplitBySpeaker(wxUpdateUIEvent& event);
    void OnLearnProfile(wxCommandEvent& event);
    void OnApplyProfile(wxCommandEvent& event);
    // The end of a voice-profile analysis: the header repaints and the user is told.
    void OnProfileApplied(wxCommandEvent& event);

    // ---- Effect slots, track inputs and effect-stack presets: Commands/TrackViewEffectSlots.cpp ----
    void OnInsertEffect(wxCommandEvent& event);
    void OnInputMenu(wxCommandEvent& event);
    void OnLoadStack(wxCommandEvent& event);
    void OnSavePreset(wxCommandEvent& event);
    // The folder of effect-stack presets, ending in "/".
    static wxString GetPresetFolder();
    // Writes the chain as a preset under a temporary name and renames it over the path; false, with any
    // earlier file at the path untouched, when it could not be written.
    static bool WritePreset(PluginCollection* chain, const wxString& path);

    // ---- View, transport and levelling commands, the timers' ticks: Commands/TrackViewViewCommands.cpp ----
    // The Undo item's update request keeps the window's modified mark and goes on to PaneView.
    void OnUpdateUndo(wxUpdateUIEvent& event);
    void OnPlaySelection(wxCommandEvent& event);
    void OnRehearseClip(wxCommandEvent& event);
    void OnTranscribe(wxCommandEvent& event);
    void OnUpdateTranscribe(wxUpdateUIEvent& event);
    // Auto Level: the selection, sorted by start, cut into runs of touching short regions on one track; each
    // run is analysed once (a run of several as a clip of them).
    void OnAutoLevel(wxCommandEvent& event);
    void OnUpdateAutoLevel(wxUpdateUIEvent& event);
    void OnMagicLevels(wxCommandEvent& event);
    void OnUpdateMagicLevels(wxUpdateUIEvent& event);
    void OnRecordMonitor(wxCommandEvent& event);
    // Previous track (6305) and next track (6306).
    void OnViewCommand(wxCommandEvent& event);
    // Zoom In, Zoom Out, Zoom to fit and the two track height steps.
    void OnZoom(wxCommandEvent& event);
    void OnUpdateZoom(wxUpdateUIEvent& event);
    void OnZoomSelection(wxCommandEvent& event);
    void OnUpdateZoomSelection(wxUpdateUIEvent& event);
    void OnUpdateTrackHeight(wxUpdateUIEvent& event);
    void OnShowWaveforms(wxCommandEvent& event);
    void OnPeaksOnly(wxCommandEvent& event);
    void OnAutoScroll(wxCommandEvent& event);
    void OnGrid(wxCommandEvent& event);
    void OnFineGrid(wxCommandEvent& event);
    // The check state (and enabled state) of the five display switches.
    void OnUpdateDisplaySwitch(wxUpdateUIEvent& event);
    // A magnify gesture's amount joins the process-wide sum; beyond +-0.1 the view zooms once and the sum
    // starts again. No toolkit event reaches it here: the toolkit's pinch is the zoom gesture
    // (OnZoomGesture).
    void OnMagnify(wxMouseEvent& event);
    static float& MagnificationSum();
    // The modified state last shown on the main window.
    static bool& WindowModifiedMark();
    // The ticks of the long press, the two automatic scrolls and the gain animation (2000-2003).
    void OnViewTimer(wxTimerEvent& event);


    // ---- Clip-gain animation of automatic levelling: Recording/TrackViewListeners.cpp ----
    using GainAnimation = TrackViewGainAnimation;
    using AnimationList = std::vector<std::unique_ptr<GainAnimation>>;
    const AnimationList& GetAnimations() const { return m_animations; }
    // One step of the item's animation; true while it goes on.
    bool StepAutoLevel(GainAnimation& item);
    GainTip* GetAnimationTip() const { return m_animationTip; }
    // The undo step of the running animation, or null.
    TrackCommand* GetAutoLevelCommand() const { return m_autoLevelStep; }

    // ---- State that the other parts of the view and the tests read: inline ----
    double GetZoom() const override { return m_layout.zoom; }
    double GetMinZoom() const { return m_layout.minZoom; }
    double GetMaxZoom() const { return m_layout.maxZoom; }
    double GetSavedZoom() const { return m_layout.savedZoom; }
    int GetScrollOrigin() const { return m_time.scrollOrigin; }
    int GetVisibleLength() const { return m_time.visibleLength; }
    int GetScrollX() const { return m_scrollX; }
    int GetScrollY() const { return m_scrollY; }
    int GetMinorStep() const { return m_layout.minorStep; }
    int GetMajorStep() const { return m_layout.majorStep; }
    int GetDefaultTrackHeight() const { return m_layout.defaultTrackHeight; }
    int GetTotalTrackHeight() const { return m_layout.totalHeight; }
    int GetFirstVisibleTrack() const { return m_time.firstVisibleTrack; }
    int GetVisibleTrackCount() const { return m_time.visibleTrackCount; }
    int GetUsableWidth() const { return m_layout.usableWidth; }
    int GetUsableHeight() const { return m_layout.usableHeight; }
    int GetSessionLength() const { return m_time.sessionLength; }
    int GetTimeOrigin() const { return m_time.timeOrigin; }
    int GetMarkIn() const { return m_time.markIn; }
    int GetMarkOut() const { return m_time.markOut; }
    int GetCurrentTrack() const { return m_time.currentTrack; }
    int GetSelectedTrackCount() const { return m_time.selectedCount; }
    bool AreAllTracksSelected() const { return m_time.allSelected; }
    bool HasTrackFlags() const { return !m_time.trackFlags.empty(); }
    int GetPendingDeselect() const { return m_time.pendingDeselect; }
    int GetEffectsTrack() const { return m_panel.effectsTrack; }
    const wxRect& GetEffectsRect() const { return m_panel.effectsRect; }
    int GetEffectsExtraHeight() const { return m_layout.effectsExtra; }
    const Region::List& GetSelectedRegions() const { return m_selection; }
    N::Collection* GetSelectionCollection() const { return m_selectionCollection; }
    bool GetMarksFollowRegions() const { return m_time.marksFollowRegions; }
    bool IsTimeSelectionChanged() const { return m_time.timeSelectionChanged; }
    bool GetWaveformsShown() const { return m_layout.waveforms; }
    bool GetAutoHScroll() const { return m_layout.autoHScroll; }
    bool GetGridShown() const { return m_layout.gridShown; }
    bool GetGridFine() const { return m_layout.gridFine; }
    bool IsLayoutReady() const { return m_time.layoutReady; }
    float GetVideoFrameDuration() const { return m_layout.videoFrameDuration; }
    int GetVideoStripHeight() const { return m_layout.videoHeight; }
    const wxColour& GetBackground() const { return m_background; }
    // The level meter of a track, or null.
    PeakMeter* GetMeter(int track) const
    {
        return track >= 0 && size_t(track) < m_meters.size() ? m_meters[size_t(track)] : nullptr;
    }
    size_t GetMeterCount() const { return m_meters.size(); }
    // The track whose header menu is open (its drop-down is highlighted), or -1.
    void SetMenuTrack(int track) { m_panel.menuTrack = track; }
    bool IsPointerInside() const { return m_pointerInside; }
    const wxPoint& GetLastPointer() const { return m_gesture.lastPointer; }
    int GetModifiers() const { return m_modifiers; }
    SimpleButton* GetTemplateButton(int n) const { return m_buttons[size_t(n - 1)]; }
    SimpleButton* GetMarkerIcons() const { return m_markerIcons; }
    wxScrollBar* GetHorizontalBar() const { return m_hBar; }
    wxScrollBar* GetVerticalBar() const { return m_vBar; }
    const wxCursor& GetIBeamCursor() const { return m_cursors.ibeam; }
    const wxCursor& GetStretchCursor() const { return m_cursors.stretch; }
    const wxCursor& GetOpenHandCursor() const { return m_cursors.openHand; }
    const wxCursor& GetClosedHandCursor() const { return m_cursors.closedHand; }
    const wxFont& GetViewFont(int n) const { return m_fonts[size_t(n - 1)]; }
    wxTimer& GetScrollTimer() { return m_timer1; }
    int GetSmoothTarget() const { return m_layout.smoothTarget; }
    void SetPendingScrollSteps(int n) { m_layout.smoothSteps = n; }
    void SetPressPoint(const wxPoint& point) { m_gesture.pressPoint = point; }
    void SetHover(int zone, Region* region, Marker* marker)
    {
        m_gesture.hoverZone = zone;
        m_gesture.pressedRegion = region;
        m_gesture.pressedMarker = marker;
    }
    int GetHoverZone() const { return m_gesture.hoverZone; }
    void SetHoverActive(bool active) { m_gesture.hoverActive = active; }
    // The gesture in progress (29: rubber band between the press point and the pointer).
    void SetDragMode(int mode, const wxPoint& press, const wxPoint& pointer)
    {
        // A stretch starts with its state unset, as a press makes it.
        if (mode == 14)
            m_stretch.origin = m_stretch.end = m_stretch.movingEnd = -1;
        m_gesture.dragMode = mode;
        m_gesture.pressPoint = press;
        m_gesture.lastPointer = pointer;
    }
    int GetThumbnailWidth() const { return m_layout.thumbnailWidth; }

    // ---- Selection, colours and cursors: State/TrackView.cpp, Input/TrackViewCursors.cpp ----
    // Adds a region to the selection as a click does (most recent last).
    void AddToSelection(Region* region);
    // The light-theme colour map of the header pictures.
    static uint32_t LightThemeColours(uint32_t colour);
    // The custom cursors, 16 x 16 of our own.
    static wxCursor MakeIBeamCursor();
    static wxCursor MakeStretchCursor();
    static wxCursor MakeHandCursor(bool closed);

private:
    // ---- Geometry, layout, scrolling and zoom: State/TrackViewGeometry.cpp ----
    static void ComputeMetrics(double scale);
    void OnGestureZoomEvent(wxZoomGestureEvent& event);
    void OnGesturePanEvent(wxPanGestureEvent& event);
    void OnVerticalScrollTick();
    void TellViewResolution();
    void UpdateUsableSize();
    double ScrollPixels() const;
    int HorizontalBarHeight() const;
    int VerticalBarWidth() const;
    wxRect GetTimelineRect() const;
    void RefreshTimeline();
    double m_lastZoomFactor = 1.0;

    // ---- Construction, selection and repaints: State/TrackView.cpp ----
    void CreateTemplateButtons();
    void SetThemeBackground();
    void OnUndoEvent(wxCommandEvent& event);
    void OnRedoEvent(wxCommandEvent& event);
    void SetTrackFlag(int track, bool on);
    void DropTrackFlags();
    void RefreshHeaderStrip();

    // ---- Level meters: Drawing/TrackViewMeters.cpp ----
    // Adds meters until there is one per track.
    void CreateMeters();
    void DeleteMeters();

    // ---- Paint pipeline: Drawing/TrackViewDrawing.cpp ----
    void OnPaint(wxPaintEvent& event);
    void OnShowChanged(wxShowEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSize(wxSizeEvent& event);
    // The posted repaint: the rectangle of the ring slot in the event's client data.
    void OnPostedRefresh(wxCommandEvent& event);
    void OnThumbnailTime(int timeMs);
    void DrawMarkerLines(wxGraphicsContext* gc, const wxRect& area);

    // ---- Ruler, grid and video strip: Drawing/TrackViewRuler.cpp ----
    void RebuildRulerItems();
    // The marker strip's picture of the frame in the graphics context's own form.
    const wxGraphicsBitmap& MarkerIconImage(int frame, const wxBitmap& bitmap);
    // Rebuilds the ruler items when markers were added or cue points changed since.
    void UpdateRulerItems();
    // Drops the video player's thumbnails and its target (the view no longer shows them).
    void ForgetVideoPlayer();

    // ---- Regions and their styles: Drawing/TrackViewRegions.cpp ----
    int ClampInt64ToX(int64_t ms) const;
    // The region's waveform brush, made when missing and create is set.
    WaveBrush* RegionWaveBrush(Region* region, bool create);
    void DrawWaveform(wxGraphicsContext* gc, Region* region, int regionX, int areaTop, int left, int right, int height,
        int hue, bool selected, WaveTransform* transform, double volume);
    // The region's cached title runs of its transcript, laid out again when their keys changed.
    N::Collection* TitleRuns(wxGraphicsContext* gc, Region* region, N::Collection* items, int left, int right);
    bool m_labelFontDark = true;
    // The width of the title font's ellipsis, measured on first use in a paint (-1 before).
    double m_ellipsisWidth = -1;

    // ---- The batch of regions: Drawing/TrackViewRegionBatch.cpp ----
    // Draws the regions of the rows gathered by DrawTrackRegions that overlap no other region: their bodies,
    // title bars, titles, waveform layers, gain lines, labels and outlines in that order, each layer one fill
    // or stroke per colour.
    void DrawRegionBatch(wxGCDC& dc);
    // The batch's titles and clip-gain labels. The titles of the batch's items first..last (last exclusive).
    void DrawBatchTitles(wxGraphicsContext* gc, size_t first = 0, size_t last = SIZE_MAX);
    void DrawBatchLabels(wxGraphicsContext* gc);

    // ---- The batch of regions in pixels: Drawing/TrackViewRegionBatchPixels.cpp ----
    // DrawRegionBatch on a context over an image surface: the boxes, rounded rows, waveforms and straight
    // gain lines of each region go straight into the pixels, region by region, with the titles, labels and
    // any other shapes drawn through Cairo between. False, having drawn nothing, when the context's target
    // cannot be written so.
    bool DrawRegionBatchPixels(wxGraphicsContext* gc);

    // ---- Pointer: Input/TrackViewPointer.cpp ----
    // Pointer bookkeeping of the set-cursor handler: inside flag, last point and modifiers.
    void OnEnterWindow(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);

    // ---- Gain edits: Input/TrackViewGainEdits.cpp ----
    // A tip opened once per drag, the bookkeeping after each step and the ramps a drag's first step creates.
    GainTip* ShowGainTipAt(int x, int y, double value);
    void AfterGainStep(double value, double step);
    void GainCreationStep(Region* region, int ms);

    // ---- Pointer gestures: Input/TrackViewGestures.cpp ----
    // The gesture steps of OnMotion.
    void FollowTrackSelection(int lastRow, int row);
    void StepClipGain(int dy);
    void StartAutoScroll(int x, int y);
    void MoveDraggedMarker(int dt);
    void SelectTimeFromDrag(int x, int dx);
    // The press count of a press at the point and time (ms), counted as the toolkit counts a double click;
    // capped at 3.
    int CountClick(const wxPoint& point, long time);
    // The double click's edit on the drag mode that its press left.
    void DoubleClickEdit(int mode);

    // ---- Cursor: Input/TrackViewCursor.cpp ----
    // The pointer's shape from the running gesture or the zone under it.
    void OnSetCursor(wxSetCursorEvent& event);

    // ---- Keys: Input/TrackViewKeys.cpp ----
    // The ways a key acts: handed to the main window, a command sent to the parent when the view's update-UI
    // leaves it enabled (true when sent), a command of the view's own handler or of the main window's.
    void ForwardKey(wxKeyEvent& event);
    bool SendCommandIfEnabled(int id);
    void ViewCommand(int id);
    void FrameCommand(int id);
    // The cursor handler's shape at the last pointer position, after resetting the cursor.
    void UpdateCursorAtPointer(bool reset);
    Track* CurrentTrack() const;
    bool SelectionHoldsGroup() const;
    void StepTrackHeight(bool up);
    void ModifierKeyDown(wxKeyEvent& event, int key);
    void MarkerAtPlayPosition(int mods);
    void MarksAtPlayPosition(int mods);
    void CentrePlayPosition();
    void DigitKey(int digit, int mods);
    void InsertLibraryClip(int digit, bool shift);
    void SelectAllKey(bool option);
    void EndOrHomeKey(bool end, int mods);
    void UpOrDownKey(bool up, int mods);
    void LeftOrRightKey(wxKeyEvent& event, bool right, int mods);
    void SlideKey(bool right, bool shift);
    void SnapJumpKey(bool right);
    void NudgeKey(bool right);
    void EditPointKey(bool right, bool option);
    // Makes the pending step the one of a key edit of this kind (a KeyEdit value), first ending the step of a
    // key edit of another kind, so that each kind of edit is its own step.
    void BeginKeyEdit(int kind);
    // Ends the pending step of a key edit (nudge, snap jump, gain keys), when one runs.
    void EndKeyEdit();
    TrackViewKeyEditState m_keys;

    // ---- Header controls: Input/TrackViewHeaderControls.cpp ----
    // The motion steps of the header sliders (drag modes 7 and 8) and the track border (28).
    void StepTrackFader(int x);
    void StepTrackPan(int x);
    void StepTrackBorder(const wxPoint& point, int dy, int modifiers);
    // The height in points that a track's header lays its controls out for.
    double GetHeaderHeight(const Track* track) const;

    // ---- Region edit commands: Commands/TrackViewRegionCommands.cpp ----
    // Top or Tail, one track's fade, the fade of one region and the gain slope over a track's run of regions.
    void TrimAtPlay(bool top);
    void FadeTrack(TrackCommand*& step, int track);
    void FadeRegion(TrackCommand*& step, int track, Region* region);
    void SlopeTrack(TrackCommand*& step, int track);
    void ToggleRegionFlag(uint32_t flag);
    // Learns the Bump or Duck amount from the clip's first region (or the region itself).
    static void LearnBumpDuckAmount(const Region* clip);

    // ---- Grouping and merging: Commands/TrackViewGrouping.cpp ----
    void Merge(Region::List& selectAfter, TrackCommand*& step);
    void Unmerge(Region::List& selectAfter, TrackCommand*& step);
    // The regions of the affected tracks that overlap the time selection, each track's from its last to its
    // first, or the selected regions in selection order without a time selection.
    Region::List GroupCandidates() const;

    // ---- Span edits: Commands/TrackViewSpans.cpp ----
    // A region taken off its track (recorded, forgotten, released) and a copy of a region appended to the
    // track as new.
    void TakeRegionOff(TrackCommand* step, Track* track, Region* region);
    Region* AppendCopy(TrackCommand* step, Track* track, Region* region);

    // ---- Clip placement: Commands/TrackViewPlacement.cpp ----
    // Clip placement: the refusal (the step deleted unless pending), a copy of a region to place (deep for a
    // virtual region of another pool), the new group of a grouped clip, the copy put at the front of its
    // track as the step's new, selected and levelled region, a gap opened on the track and its linked tracks,
    // and the end of an operation's step.
    bool RefusePlacement(TrackCommand* step, int track, const Region* clip);
    Region* CopyToPlace(const Region* source);
    RegionGroup* OpenPlacementGroup(TrackCommand* step, const Clip* source, size_t regions);
    void PutPlacedCopy(TrackCommand* step, Region* copy, bool level, RegionGroup* group = nullptr);
    void OpenGapWithLink(TrackCommand* step, int track, int time, int length);
    void FinishPlacement(TrackCommand* step);

    // ---- Region edit helpers: Commands/TrackViewEditing.cpp ----
    // The exact stretch of every recorded region from its snapshot at the end of a stretch drag.
    void FinishStretch(TrackCommand* step);
    // The marker strip repaints once a burst of region changes is over (timer 2004).
    void OnMarkerTimer(wxTimerEvent& event);
    void AppendToSelection(Region* region);

    // ---- In-place renaming: Commands/TrackViewRename.cpp ----
    // Opens the in-place editor at the view point for an item of the kind.
    InlineEdit* OpenInlineEditor(int kind, int x, int y, const wxString& text);
    int m_inlineEditKind = 0;
    // The cue point an in-place rename edits (a counted reference, so that the ruler's rebuilds cannot drop
    // it) and the time it was found at.
    N::Ref<Marker> m_editedCuePoint;
    int m_cuePointTime = -1;

    // ---- Clipboard: Commands/TrackViewClipboard.cpp ----
    void EmptyViewClip();
    // A region that crosses S, E or both, with [S, E) taken out: the part after E (the region itself when it
    // starts at or after S, else a new copy) goes to restStart, the part before S stays, moved to headStart.
    void SplitAround(TrackCommand* step, Track* track, Region* region, int64_t S, int64_t E, int64_t restStart,
        int64_t headStart);

    // ---- Markers and cue points: Commands/TrackViewMarkers.cpp ----
    // Marker and cue-point helpers: the marker at the press point, the file time of a session time in a
    // region, the file's cue list (made when missing, marked as changed) and the regions of a file showing
    // its cue points again.
    Marker* MarkerAtPressPoint();
    static int FileTimeAt(const Region* region, int64_t time);
    static CuePoints* ChangedCuePoints(AudioFile* file);
    void ShowFileCuePoints(AudioFile* file, CuePoints* cues);
    void PlaceCuePointsAgain(Region* region, CuePoints* cues);
    void ForgetCuePointsOf(const Region* region);

    // ---- Header menus: Commands/TrackViewHeaderMenus.cpp ----
    void PopupViewMenu(wxMenu& menu, const wxPoint& point);

    // ---- Track commands: Commands/TrackViewTrackCommands.cpp ----
    // Split by Speaker: the tracks of the speakers, new ones added at the end into one step.
    struct SpeakerParts;
    void AssignSpeakerTracks(std::vector<SpeakerParts>& speakers, int lowest);

    // ---- Effect slots: Commands/TrackViewEffectSlots.cpp ----
    // The transform of a slot's effect leaves the track with the effect.
    void DropWaveTransform(Track* track, Plugin* effect);
    void RefreshEffectsPanel();

    // ---- Listeners and the clip-gain animation: Recording/TrackViewListeners.cpp ----
    // Listener work on the UI thread.
    void ApplyLoudness(Object* object, Region* filter, float loudness, float dynamics);
    void AppendAnimation(Region* region, double target, bool outOfRange);
    void OnStartAnimation(wxCommandEvent& event);
    void OnAnalyzeDone(wxCommandEvent& event);
    void OnClipGainTick();
    // Names the regions of the pool file whose metadata is the element after its title.
    void NameRegionsFromTitle(N::Element* metadata);
    // The clip-gain animation: pending items (first stepped first), its tip and its step.
    AnimationList m_animations;
    GainTip* m_animationTip = nullptr;
    TrackCommand* m_autoLevelStep = nullptr;
    // The tracks that punch recording soloed (one byte per track), empty when none.
    std::vector<uint8_t> m_soloedForRecord;

    // ---- The view's data; the records of state in State/TrackViewState.h ----
    static Metrics s_metrics;
    static bool s_metricsReady;
    static std::atomic<TrackView*> s_view;

    // Services.
    CommandCenter* m_commandCenter;
    Markers* m_markers;
    WaveCache* m_waveCache;
    Session::TrackArray* m_tracks = nullptr;
    Track::ListList* m_trackLinks = nullptr;
    RegionGroup::List* m_regionGroups = nullptr;
    UString m_inName, m_outName;

    // Children.
    wxScrollBar* m_hBar = nullptr;
    wxScrollBar* m_vBar = nullptr;
    mutable std::mutex m_dirtyMutex;
    wxRect m_dirty;
    // The image of the last paints, kept while the view is shown.
    TrackViewPaintImage m_paintImage;
    // The header column's drawing, run while the region batch's helpers fill the track area: Draw sets it,
    // the batch runs it beside its fills (or Draw after the tracks).
    std::function<void()> m_besideBatch;
    // The ruler, when Draw leaves it to the region batch to draw beside its fills (or draws it after the
    // tracks when the batch did not run).
    std::function<void()> m_rulerBeside;
    std::vector<SimpleButton*> m_buttons;
    SimpleButton* m_markerIcons = nullptr;
    std::vector<TrackViewMarkerIconImage> m_markerIconImages;

    // Scrolling and appearance.
    int m_scrollX = 0;
    int m_scrollY = -1;
    wxColour m_background;
    wxFont m_fonts[5];

    // Undo steps being filled.
    TrackCommand* m_dragStep = nullptr;
    TrackCommand* m_recordStep = nullptr;
    // Regions of a finished recording waiting for their automatic levelling.
    std::vector<N::Ref<Region>> m_recordedToLevel;

    // Selection.
    Region::List m_selection;
    N::Collection* m_selectionCollection = nullptr;

    // Timers.
    wxTimer m_timer1;
    wxTimer m_timer2;
    wxTimer m_timer3;

    // The records of state (TrackViewState.h).
    TrackViewLayoutState m_layout;   // layout, zoom, smooth scrolling, display switches
    TrackViewTimeState m_time;       // time span, marks, current track and marker, track selection
    TrackViewGestureState m_gesture; // the press and the running pointer gesture
    TrackViewStretchState m_stretch;
    TrackViewSnapState m_snap;
    TrackViewHitRecord m_hit;
    TrackViewPanelState m_panel;     // effects panel, header menus and tips
    TrackViewClipboardState m_clipState;
    TrackViewCursorSet m_cursors;
    GainTip* m_gainTip = nullptr;

    // The per-track level meters, one per track.
    std::vector<PeakMeter*> m_meters;

    // Pointer: inside the view, its own drag-out running, the modifiers of the last motion.
    bool m_pointerInside = false;
    bool m_dragOut = false;
    DropTarget* m_dropTarget = nullptr; // owned by the window
    UString m_trackPattern; // the learnt track file-name pattern; empty: the default
    int m_modifiers = 0;

    // The ruler's marker strip items.
    N::Collection* m_rulerItems = nullptr;

    // The pool files' metadata the view listens to for a title that arrives later.
    std::vector<N::Ref<N::Element>> m_titleWatch;

    wxDECLARE_EVENT_TABLE();
};
