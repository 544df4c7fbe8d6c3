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
#include "TrackView/Input/TrackViewHitZones.h"
#include "TrackView/Drawing/TrackViewPaintImage.h"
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

    // Sizes computed once from the interface scale s (products truncated), shared by every view.
    struct Metrics {
        int labelStrip;    // 15s: the ruler's time labels; the width of a marker flag
        int markerStrip;   // 14s
        int headerWidth;   // 134s
        int minTrackHeight; // 28s; the maximum is 16 x 28s
        int margin;        // 4s
        int smallButton;   // 18s
        int header42, header90, header20, header29, header15, header18;
        int panLeft;       // 24s
        int headerRow;     // 22s
        int headerBlock;   // 62s
        int buttonWidth, buttonHeight; // 22s, 20s
        int wideButton, narrowButton;  // 32s, 16s
        int panRight;      // 104s
        int lineWidth;     // s
        double scale;
    };
    static const Metrics& GetMetrics() { return s_metrics; }

    TrackView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
        wxConfigBase* preferences);
    ~TrackView() override;

    // The one view, or null; read by worker callbacks.
    static TrackView* Get() { return s_view.load(std::memory_order_acquire); }

    // The six view settings; missing entries leave the defaults.
    void LoadViewSettings(wxConfigBase* preferences);
    void SaveViewSettings(wxConfigBase* preferences);
    // Rebuilds the view for the current session; without keep the history, the selections and
    // the marks start empty and the transport goes to the session's stored position.
    void ResetView(bool keepState);

    // The floating value label of value drags (TrackViewGainTip.h).
    class GainTip;

    // Undo steps (TrackCommand.h).
    class TrackCommand;
    class TrackModifyCommand;
    class TrackGroupCommand;

    // The pending drag step: opened at a drag's first change, stored by EndEdit when the
    // gesture ends.
    TrackCommand* BeginCommand(const wxString& name);
    void EndEdit();
    TrackCommand* GetPendingCommand() const { return m_dragStep; }
    // The "Record" step being filled while recording, or null.
    TrackCommand* GetRecordCommand() const { return m_recordStep; }
    void SetRecordCommand(TrackCommand* step) { m_recordStep = step; }

    // Region edit helpers (TrackViewEditing.cpp).
    void RegionChanged(Region* region);
    bool SelectRegion(Region* region, bool group, bool link, bool marks);
    bool SelectRegionsInRange(int track, int from, int to, bool includeEarlier);
    bool ChangeTrack(bool up);
    void ResetSnap();
    // Set until the ruler next rebuilds its items with the regions' cue points.
    bool GetCuePointsDirty() const { return m_cuePointsDirty; }
    void SetCuePointsDirty(bool dirty) { m_cuePointsDirty = dirty; }
    int GetPlayPosition() const { return m_playPosition; }
    Marker* GetSelectedMarker() const { return m_selectedMarker; }
    void SetSelectedMarker(Marker* marker) { m_selectedMarker = marker; }
    wxTimer& GetMarkerStripTimer() { return m_timer3; }

    // Selection and marks.
    void SelectTrack(int index, int modifiers, bool keep, bool defer, bool marksValid, bool scroll);
    void SetMarkIn(int ms);
    void SetMarkOut(int ms);
    void LocateTo(int ms, bool extend);
    bool ClearRegionSelection(bool refresh);
    bool ForgetRegion(Region* region);
    void MarksFromSelection();
    Track::List* GetTrackLink(int track);
    bool HasTimeSelection() const { return m_markIn >= 0 && m_markIn < m_markOut; }
    bool IsTrackSelected(int track) const;

    // Repaints.
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;
    using wxWindow::RefreshRect;
    void RefreshRect(int x, int y, int width, int height);
    // Queues a repaint of the rectangle on the view from any thread (through the ring of
    // posted rectangles); the first form posts to the one view.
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
    // The image that window paints draw into before it is copied to the screen (null while the
    // view is hidden or has not painted), and its release.
    const TrackViewPaintImage& GetPaintBuffer() const { return m_paintImage; }
    void ReleasePaintBuffer();

    // Geometry.
    int TimeToX(int ms) const;
    int XToTime(int x) const;
    int LengthToPixels(int ms) const;
    int GetTrackY(int track) const;
    int YToTrack(int y) const;
    // The pixel height of a track: its own height within the track height limits, else the
    // default height.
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
    // GainToY's scale for the last height and metrics it was worked out for (the rows of a
    // redraw share a few heights).
    struct GainScaleKey {
        int height = 0;
        int minTrackHeight = 0;
        double scale = 0;
        double k = 0;
    };
    // GainToY with the scale kept in the caller's key, reading only the metrics: for the helper
    // threads of a redraw. GainToY also keeps the last scale for the gain drags.
    static int GainToY(GainScaleKey& key, int height, double gain);
    double XToPan(int x) const;
    void ShowEffects(int track);
    // Places the meters of the visible tracks at their headers and parks the others.
    void LayoutMeters();
    void DrawPlayCursor(wxGraphicsContext* gc, const wxRect& band, const wxRect& clip);
    bool SetTrackHeight(int height, bool force);
    int AutoTrackHeight(bool apply, bool force);
    void ApplyTrackHeight(bool readSession);
    // Paints everything that meets the update rectangle; client is (0, 0, client size).
    void Draw(wxGCDC& dc, const wxRect& client, const wxRect& update);
    // Draw over the whole client area, clipped to the rectangle; dc must be a wxGCDC.
    void Draw(wxDC& dc, const wxRect& clip);
    // The layers of Draw, each clipped to the update rectangle.
    void DrawRuler(wxGCDC& dc, const wxPoint& origin, const wxSize& size, const wxRect& update);
    // DrawRuler clipped to the ruler's rows, the DC's drawing state kept: drawn beside the
    // region batch's fills.
    void DrawRulerApart(wxGCDC& dc, const wxRect& client, const wxRect& update, bool besideColumn);
    void DrawVideoStrip(wxGCDC& dc, const wxPoint& origin, const wxSize& size, const wxRect& update);
    void DrawHeaderColumn(wxGCDC& dc, const wxPoint& origin, const wxSize& size, const wxRect& update, bool focus);
    // The header column (with the video strip's name box) as Draw gives it, drawn onto the
    // target's pixels beside the region batch's helpers, through a context of its own clipped
    // to the column, or by EndHeaderAside after the tracks when the batch did not run: false,
    // drawing nothing, when the target is not an image in memory without scale.
    bool BeginHeaderAside(wxGCDC& dc, const wxRect& client, const wxRect& update, const wxSize& rows, bool focus);
    void DrawHeaderAside(wxGCDC& dc, const wxRect& client, const wxRect& update, const wxSize& rows, bool focus);
    void EndHeaderAside();
    void DrawVideoNameBox(wxGCDC& dc, const wxRect& update);
    void DrawTracks(wxGCDC& dc, const wxPoint& origin, const wxSize& size, const wxRect& update, bool focus);
    void DrawGrid(wxGCDC& dc, int xFrom, int yFrom, int xTo, int yTo, const wxRect& update);
    void DrawTimeSelection(wxGCDC& dc, const wxPoint& origin, const wxSize& size, const wxRect& update);
    // One track row's regions: origin is (0, row top + 2), size (client width, row height). Those
    // that overlap no other region are gathered for DrawRegionBatch, called after the last row.
    void DrawTrackRegions(wxGCDC& dc, const wxPoint& origin, const wxSize& size, const wxRect& clip, int track);
    // Around the rows' DrawTrackRegions: the batch emptied, with room for the builds of as many
    // regions; the helpers rebuild the waveform outlines handed over during the walk (the header
    // column drawn meanwhile), and the walk ends when they are done. A walk that failed (walked
    // false) ends without drawing or rethrowing.
    void BeginRegionWalk(size_t regions);
    void EndRegionWalk(bool walked);
    // The waveform layers of the batch's items from the first: asked for, and handed over when
    // their outlines are to be rebuilt.
    void BeginBatchLayers(size_t first);
    // One track's header at the position, and the effects panel's content (track null when
    // only a chain is shown).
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
    // The text, or its longest start that fits the width followed by U+2026; the ellipsis
    // alone below a width of 1.
    static wxString EllipsizeText(wxGraphicsContext* gc, const wxString& text, double width);
    // Region styles: the colour of a hue (380 grey, 400 red, others mod 360) at a style 0..15
    // in the theme in force, and the process-wide cached pens, brushes and title fonts.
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
    // The ruler's marker strip items: the session's markers and, while cue points are dirty,
    // the regions' cue points, by time.
    N::Collection* GetRulerItems() const { return m_rulerItems; }

    // Pointer gestures (TrackViewGestures.cpp): the mouse handlers of the event table, the
    // gesture timer ticks and the operations they feed.
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnLongPressTick();
    void OnHorizontalAutoScrollTick();
    // A horizontal drag step of an edit operation: narrows the change in ms to what could be
    // applied and applies it; false when nothing changed.
    bool DragEdit(int operation, int& delta);
    // A vertical gain step in dB at a time; with no gesture running, the gain keys' set-up.
    // False only when the set-up finds no region.
    bool DragGain(int ms, double step);
    // Narrows a gain step against a gain: the -60 and +15 dB limits, and while the gain stop is
    // set the sticky 0 dB and +6 dB (from below) that only a step of 3 dB or more passes.
    void ClampGainStep(double& step, double gain);
    // Set by a gain drag that went more than 3 dB from its start or crossed +6 dB upwards;
    // cleared when the button or the gain key is released.
    bool GetGainStop() const { return m_gainStop; }
    void SetGainStop(bool on) { m_gainStop = on; }
    // Stretches an envelope ramp back or forward to its neighbour (code 22 or 23).
    bool RemoveFade(Region* region, Fade* ramp, int code);
    // The regions of linked tracks whose edges line up with the drag set's, and the neighbours
    // that an edge drag with Command moves along.
    void CollectAlignedEdges();
    void CollectNeighbours();
    // Fits the other regions of the region's track around it: covered ones go, overlapped
    // ones are cut and crossfaded.
    void ResolveOverlaps(TrackCommand* step, Region* region, bool spareSelected);
    // On one track: clears [time, time + length) (openGap false) or opens a gap there that
    // moves the later material by delta. spareSelected leaves the drag set alone.
    void EditSpan(TrackCommand* step, int track, int time, int length, int delta, bool openGap, bool spareSelected);
    // Clip placement, split, duplicate and mute (TrackViewPlacement.cpp). A step handed to
    // PlaceClip or InsertClip is stored by them, or deleted when nothing is placed, unless it is
    // the pending drag step. PlaceClip returns the placed copy of a single or virtual region.
    Region* PlaceClip(TrackCommand* step, int track, int time, Region* clip, bool level, bool replace);
    bool InsertClip(TrackCommand* step, int track, int time, Region* clip, bool level);
    // For track 0 or below: the markers at or after the time move by the length (undone with
    // the step).
    void RippleMarkers(TrackCommand* step, int track, int time, int length);
    // Splits at the play position, or at both marks; a given step that changed something is
    // stored here; without one, "&Split" is made at the first split. True when anything split.
    bool Split(bool allTracks, bool selectRight, TrackCommand* step);
    void Duplicate();
    void ToggleMute();
    // Makes every region of the region, virtual region or clip refer to the current pool's
    // files.
    void AdoptPoolFiles(Region* region);
    // The destination becomes a copy of the source with one byte per track of the session;
    // the number of flagged tracks.
    int CopyTrackFlags(std::vector<uint8_t>& destination, const std::vector<uint8_t>& source) const;
    // The snap targets of the region's left or right edge on its track.
    void FindSnapTargets(Region* region, bool right);
    // The ratio rule of a stretch: between 1.8 and 3.0 it falls back to 1.8, above 20 to 20,
    // below 0.56 to 0.56.
    static double LimitStretchRatio(double ratio);
    // After a rescale that rounded each time on its own: the fades fit the region again.
    static void FitFades(Region* region);
    // The regions a drag edits: the drag set, or the selection when the drag set is empty.
    const Region::List& GetDragSet() const;
    const Region::List& GetNeighbours() const { return m_neighbours; }
    int GetSnapLeft() const { return m_snapLeft; }
    int GetSnapRight() const { return m_snapRight; }
    // A press in the header column; true when a control took it.
    bool OnHeaderClick(int x, int y, int modifiers, bool doubleClick);
    // Header controls (TrackViewHeaderControls.cpp). The row of a header under a point dy below
    // the track's top, for a track h points high: 0 name, 1 level slider, 2 pan slider, 3 button
    // strip, 4 input box, -1 none. The button of the strip at x: 0 "Arm Record", 1 "Mute",
    // 2 "Solo", 3 "Effects", 4 "More...", -1 none.
    int HeaderRow(int track, int dy, double h) const;
    static int HeaderButton(int x);
    // Repaints a track's row from any thread (off the UI thread through PostRefreshRect).
    void RefreshTrackRow(int track);
    // Header menus and tips (TrackViewHeaderMenus.cpp). Each menu is made by its Create
    // function and popped up by its Show function; a chosen item reaches the view as a menu
    // command of the track commands.
    std::unique_ptr<wxMenu> CreateTrackHeaderMenu(const Track* track) const;
    void ShowTrackHeaderMenu(Track* track, int index);
    std::unique_ptr<wxMenu> CreateInputMenu(const Track* track) const;
    void ShowInputMenu(Track* track, int index);
    // The menu of an effect slot of the chain, filled or empty; null when no effect is offered.
    std::unique_ptr<wxMenu> CreateEffectSlotMenu(const PluginCollection* chain, bool filled) const;
    // A press in the effects panel: the close box closes it; a left press (context false) on a
    // filled slot toggles its switch or takes the effect to drag; otherwise the slot's menu
    // opens, selecting the track when one is given. True when it hit something there.
    bool ShowEffectStackMenu(int x, int y, int track, bool context);
    bool CanAddMasterTrack() const;
    // The tooltip of the header button under the pointer; emptied off the buttons.
    void UpdateHeaderTip(int x, int y);
    // An effect's waveform transform of the track changed: the track's row repaints (any thread).
    static void OnPluginChanged(int track);
    // Pops a menu up at the view point and returns when it closed; tests replace it to read
    // the menu and choose without a nested event loop.
    static std::function<void(TrackView& view, wxMenu& menu, const wxPoint& point)>& MenuPopupHook();
    int GetMenuTrack() const { return m_menuTrack; }
    // The track of the open input menu, until its command clears it.
    int GetInputMenuTrack() const { return m_inputMenuTrack; }
    void SetInputMenuTrack(int track) { m_inputMenuTrack = track; }
    // The slot of the last press in the effects panel.
    int GetEffectMenuSlot() const { return m_effectMenuSlot; }
    void SetEffectMenuSlot(int slot) { m_effectMenuSlot = slot; }
    // The effect a press in the panel took to drag out, or null.
    Plugin* GetPluginDrag() const { return m_pluginDrag; }
    void SetPluginDrag(Plugin* plugin) { m_pluginDrag = plugin; }
    // The header button whose tip is shown, or -1.
    int GetTipButton() const { return m_tipButton; }
    // The drop target (TrackViewDropTarget.h), owned by the window, and what tests put in place
    // of the desktop's drag: the format offered while hovering, and the fetch of a drop's data.
    class DropTarget;
    struct DropTargetHooks {
        std::function<wxDataFormat()> offeredFormat;
        std::function<bool(wxDataObject& data)> fetchData;
    };
    static DropTargetHooks& GetDropTargetHooks();
    DropTarget* GetDropTargetOfView() const { return m_dropTarget; }
    bool IsDraggingOut() const { return m_dragOut; }
    // A drag-and-drop of the selection out of the view; true when one ran.
    bool StartDrag();
    // The drag of the effect taken in the effects panel to another slot (moved, or copied with
    // the copy modifier); and its outcome on the chain: the effects from the drop slot towards
    // the source move one slot towards it. False when nothing changed (a copy onto a stretch
    // with no empty slot is refused).
    void DragEffect();
    static bool DropEffectInSlot(PluginCollection* chain, Plugin* dragged, int from, int to, bool copy);
    // The drag's "StartOffset": the pixels from the object's start to the grab time, rounded
    // away from zero.
    static int DragStartOffset(int64_t pressTime, int64_t objectStart, double zoom);
    // A press in the open effects panel; true when it hit something there.
    bool EffectsPanelClick(const wxPoint& point);
    int GetDragMode() const { return m_dragMode; }
    int GetLastDragMode() const { return m_lastDragMode; }
    const wxPoint& GetPressPoint() const { return m_pressPoint; }
    Region* GetPressedRegion() const { return m_pressedRegion; }
    // Whether one of the session's tracks holds the region.
    bool HoldsRegion(const Region* region) const;
    Region* GetLastPressedRegion() const { return m_lastPressedRegion; }
    Marker* GetPressedMarker() const { return m_pressedMarker; }
    int GetSelectionAnchor() const { return m_selectionAnchor; }
    bool IsRippleMode() const { return m_rippleMode; }
    bool IsClickedOnly() const { return m_clickedOnly; }
    bool IsScrubbing() const { return m_scrubbing; }
    int GetAutoScrollStep() const { return m_autoScrollStep; }
    int GetClickCount() const { return m_clickCount; }
    GainTip* GetGainTip() const { return m_gainTip; }
    // Replaces a shown tip (asked to close) by a new one at the view point; FadeOutGainTip asks
    // the shown tip to close and forgets it.
    GainTip* OpenGainTip(int x, int y);
    void FadeOutGainTip();
    double GetGainReference() const { return m_gainReference; }
    double GetStartGain() const { return m_startGain; }

    // Hit testing (the zone code under a point; hitObject, when given, receives the marker or
    // region there) and the record of the envelope point it leaves for the drag edits.
    int HitTest(int x, int y, bool shiftDown, N::Element** hitObject);
    Fade* GetCurrentRamp() const { return m_currentRamp; }
    Fade* GetPreviousRamp() const { return m_previousRamp; }
    int GetRampLowerBound() const { return m_rampLowerBound; }
    int GetRampUpperBound() const { return m_rampUpperBound; }
    // Shift held without Command; kept by the key handlers.
    bool GetShiftFlag() const { return m_shiftFlag; }
    void SetShiftFlag(bool on) { m_shiftFlag = on; }

    // Region edit commands (TrackViewRegionCommands.cpp) and grouping and merging
    // (TrackViewGrouping.cpp): the handlers of the event table and their update-UI rules.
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
    // The process-wide gain amounts in dB of Bump (+9.0 at start) and Duck (-15.0); a copied
    // region with a two-point envelope teaches them anew.
    static double& BumpAmount();
    static double& DuckAmount();

    // Edit points and lookups. Times are session milliseconds; INT_MAX forwards and -1
    // backwards stand for none.
    Region* FindRegionAt(int track, int ms, int tolerance, const Region* skip) const;
    // The nearest region edge or ruler item beyond the time on the track (-1: every track),
    // which also becomes the keyboard hover.
    int FindNextEdge(int track, int ms, bool backwards);
    int FindNextMarkerTime(int ms, bool backwards);
    // Locates the transport to the next edit point, bounded by the limit; true when it moved.
    bool LocateToEdge(int ms, bool backwards, int limit);
    // Sets the element's name without trailing blanks; true when "Name" changed.
    bool SetObjectName(N::Element* element, const UString& name);

    // In-place renaming (TrackViewRename.cpp): the editor over the last selected region (kind
    // 11) or over a marker's label (kind 2, the marker becomes the selected one). The editor
    // reports a changed text with InlineEditDoneEvent; the kind tells what it renames.
    enum : int { kMarkerEditor = 2, kRegionEditor = 11 };
    void BeginRegionRename();
    void BeginMarkerRename(Marker* marker);
    int GetInlineEditKind() const { return m_inlineEditKind; }
    int GetHoverTime() const { return m_hoverTime; }
    bool IsHoverActive() const { return m_hoverActive; }
    Region* GetHoveredRegion() const { return m_pressedRegion; }
    Marker* GetHoveredMarker() const { return m_pressedMarker; }

    // Marker and cue-point commands (TrackViewMarkers.cpp), none of them an undo step: markers
    // change through the session's marker list, which tells its listeners; cue points change in
    // their file's cue list, and the session is marked modified. The marker commands add at the
    // press point's time or act on the marker there; the cue-point commands act at the play
    // position (a rename at the event's integer when it is 1 or more).
    enum : int { kCuePointEditor = 3 };
    void OnMarkerCommand(wxCommandEvent& event);
    void OnRenameMarker(wxCommandEvent& event);
    void OnAddRadMarker(wxCommandEvent& event);
    void OnAddCartMarker(wxCommandEvent& event);
    void OnAddCuePoint(wxCommandEvent& event);
    void OnRenameCuePoint(wxCommandEvent& event);
    void OnDeleteCuePoint(wxCommandEvent& event);
    void OnConvertMarkersToCuePoints(wxCommandEvent& event);
    // With a null cue, deletes the cue point at the time from the file of the first region
    // (tracks in order, each track's regions from the last) that shows one there; with a cue,
    // finds the region that shows that cue point at the time. Every region of the found file
    // then shows the file's cue points anew.
    void UpdateCuePointAt(int time, Marker* cue);
    // The cue point being renamed in place (its file's own entry) and the time it was found at.
    Marker* GetEditedCuePoint() const { return m_editedCuePoint.get(); }
    int GetCuePointTime() const { return m_cuePointTime; }
    // The end of an in-place cue-point rename: the name (empty allowed) shown again.
    void FinishCuePointRename(const UString& text);
    // A time selection exists and one of its ends lies in the visible time span.
    bool IsTimeSelectionVisible() const;

    // The context menu (TrackViewContextMenu.cpp): the effect-slot, track-header, ruler or
    // region menu where it was asked for. Each menu is made by its Create function (the header
    // and region ones may select the track or region under the point, as the menu's commands
    // expect) and popped up through PopupViewMenu.
    void OnContextMenu(wxContextMenuEvent& event);
    std::unique_ptr<wxMenu> CreateHeaderContextMenu(int track, const wxPoint& point);
    // The ruler menu for a point of the zone (HitMarker, HitCuePoint or another).
    std::unique_ptr<wxMenu> CreateRulerMenu(int zone) const;
    std::unique_ptr<wxMenu> CreateRegionMenu() const;

    // Clip-library capture (TrackViewClipLibrary.cpp): the selection (the time selection's
    // regions, else the selected ones) into a group of the clip library, or with group -1 into
    // the favourites; separately adds region groups and single regions as items of their own.
    void AddSelectionToClipLibrary(int group, bool separately);
    // Whether a region of the time selection (else of the selected regions) is in a region
    // group; count receives the regions counted up to the first grouped one, or all of them.
    bool SelectionHasGroup(int* count) const;

    // Keys, wheel, scroll bars and focus (TrackViewKeys.cpp, TrackViewWheel.cpp).
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnHScroll(wxScrollEvent& event);
    void OnVScroll(wxScrollEvent& event);
    void OnFocus(wxFocusEvent& event);
    // The favourites library that Alt+0 takes clips from (null or unset: none yet); the side
    // views fill it.
    static std::function<Clipboard*()>& FavoritesHook();
    // Gives the colour view the element whose colour it edits (null: none); the side views
    // fill it.
    static std::function<void(N::Element*)>& ColourTargetHook();
    // Empties the process-wide wheel sums.
    static void ResetWheel();
    int GetTypedNumber() const { return m_typedNumber; }
    int GetNudgeCount() const { return m_nudgeCount; }
    int GetNudgeStep() const { return m_nudgeStep; }
    bool GetFollowPlay() const { return m_followPlay; }

    // Trackpad gestures.
    bool OnGestureBegin(const wxPoint& position) override;
    bool OnGestureEnd() override;
    bool OnPanGesture(const wxPoint& position) override;
    bool OnZoomGesture(const wxPoint& position, double factor) override;
    // The process-wide pinch accumulator.
    static double& PinchFactor();

    // Listener slots.
    // Each transport tick: the tracks' levels into their meters, offline files and the redraw flag.
    void OnTimer() override;
    void OnPropertyChanged(N::Element* element, const UString& name, N::Property* value) override;
    void OnMarkerChanging(int time, Marker* marker) override;
    void OnMarkerChanged(int time, Marker* marker) override;
    void OnPeaksReady(int32_t start, int32_t length, N::Element* cookie) override;
    void OnFileChanged(AudioFile* replacement) override;
    void OnLoudness(Object* object, int64_t context, float loudness, float dynamics) override;
    void OnAnalyzeStatus(Track* track, Plugin* profiler, int mode) override;

    // Transport and arming listeners (TrackViewListeners.cpp).
    void OnCommand(int code, int key, bool flag) override;
    void OnTime(int ms) override;
    void OnTimeOrigin(int originMs, int endMs) override;
    void OnMarkPoint(int ms, bool isOut, bool flag, int extra) override;
    // Punch recording armed or disarmed: the selected tracks are soloed meanwhile.
    void OnSoloPlay(bool on) override;
    // The record mode or an armed input changed: the record blocks of armed tracks repaint.
    void OnInputArmed() override;
    // Entering record: a record file and region per armed track, stored as the pending "Record"
    // step; false when no file was made (TrackViewRecording.cpp).
    bool OnRecordPrepare(int ms, int channels, int track, UString* takeName) override;
    // After the take: the tracks are cleared under the new regions into the same step.
    void OnRecordDone(int ms) override;
    // Writes the main window's backup session; the application fills it.
    static std::function<void()>& AutosaveHook();

    // Clipboard commands (TrackViewClipboard.cpp): the view clip, the view's own clipboard, and
    // its exchange with the system clipboard. The command handlers are bound by id.
    void OnCut(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnClear(wxCommandEvent& event);
    void OnPaste(wxCommandEvent& event);
    void OnInsert(wxCommandEvent& event);
    void OnReplace(wxCommandEvent& event);
    // Paste Clip (6499) and Insert Clip (6500) of a clip-library item: the event's client data
    // is the library clip, its extra long the item's group.
    void OnClipCommand(wxCommandEvent& event);
    void OnUpdateEdit(wxUpdateUIEvent& event);
    void OnUpdatePaste(wxUpdateUIEvent& event);
    void OnUpdateReplace(wxUpdateUIEvent& event);
    // Fills an empty clip from the time selection (with keepSpan, the clip's span is the
    // selection also where no region lies) or from the selected regions.
    void CopySelectionToClip(Clip* clip, bool keepSpan);
    // Puts a non-empty view clip on the system clipboard and makes it the process clipboard
    // object.
    void PublishClip();
    Clip* GetViewClip() const { return m_viewClip.get(); }
    bool GetLevelOnPaste() const { return m_levelOnPaste; }

    // The system clipboard's files (TrackViewImport.cpp). AddFile takes one file into the
    // current pool (the title of its metadata in title; files receives every pool file made
    // from it) and returns the pool file or null.
    AudioFile* AddFile(const UString& path, UString* title, bool retry, bool silent,
        std::vector<AudioFile*>* files = nullptr);
    // Fills the view clip from a file the system clipboard names, or from the program's own
    // clip format; true when the clip was made from a file.
    bool RefreshClipboard();
    // The one file the system clipboard names (a file list of one, or a music-app item), and
    // the item's name when there is one.
    bool ReadPasteboardFile(UString& path, UString& name);
    // Asked once per new session before a 44100 or 48000 Hz file of another rate is converted.
    bool GetAskSampleRate() const { return m_askSampleRate; }
    void SetAskSampleRate(bool ask) { m_askSampleRate = ask; }
    const UString& GetLastFailedClipboardPath() const { return m_failedClipboardPath; }
    // Asks whether the session's rate should become the rate; answers wxYES, wxNO or wxCANCEL.
    // The application fills it (the main window's question); empty, the answer is wxNO.
    static std::function<int(int rate)>& PromptSampleRateHook();
    // One region per pool file of the file on consecutive tracks (tracks added as needed), in
    // the pending drag step or one "Import" step; a negative track index starts at the play
    // position on the current track, any other at time 0 on that track. Returns the first
    // region made, or null; files receives the pool files.
    Region* ImportFiles(const UString& path, std::vector<AudioFile*>& files, int trackIndex);
    // Opens a gap of the other session's length at the play position on every track and puts
    // its tracks' regions and its near markers there, in one "Import Session" step; false (and
    // nothing changed) when the file cannot be read or holds nothing.
    bool ImportSession(const UString& path);

    // Import, media items and exports (TrackViewImportCommands.cpp).
    void OnImport(wxCommandEvent& event);
    void OnImportMediaItem(wxCommandEvent& event);
    void OnExportSelection(wxCommandEvent& event);
    void OnExportTracks(wxCommandEvent& event);
    void OnUpdateImportMediaItem(wxUpdateUIEvent& event);
    void OnUpdateExportSelection(wxUpdateUIEvent& event);
    void OnUpdateExportTracks(wxUpdateUIEvent& event);
    void OnUpdateExport(wxUpdateUIEvent& event);
    // A track file's name by the pattern ("SessionName", "#0", "#1", "TrackName"; empty is
    // "SessionName-#1 TrackName"); without a session name the separator after it goes.
    static wxString TrackFileName(const wxString& pattern, const wxString& session, int number, const wxString& track);
    // Learns the pattern from the name chosen for the first track; false leaves it as it was.
    static bool LearnTrackPattern(wxString chosen, const wxString& session, int number, const wxString& track,
        wxString& pattern);
    // The files of a track export: the chosen path for the first track, then the pattern's names
    // (learnt from the chosen name) in the same folder; false, with an error, when a name would
    // lead out of the folder.
    static bool MakeTrackExportPaths(const wxString& chosen, const wxString& session,
        const std::vector<int32_t>& numbers, const std::vector<wxString>& names, wxString& pattern,
        wxArrayString& paths);
    const UString& GetTrackPattern() const { return m_trackPattern; }

    // Record arming (TrackViewListeners.cpp): true when the track's armed state changed.
    bool RecEnable(int track);
    // Disarms every armed track whose input overlaps the input; true when one was.
    bool DisarmTracksOnInput(const UString& input);
    // Arms again every track whose record flag is set, in track order.
    void RearmRecordTracks();

    // Track commands (TrackViewTrackCommands.cpp). AddTrack inserts a new track at the index (at
    // the end beyond the array); undoable, it joins the pending drag step when that is a track
    // step and stores an "&Add Track" step of its own otherwise. The track array owns the track.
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

    // Effect slots, track inputs and effect-stack presets (TrackViewEffectSlots.cpp).
    void OnInsertEffect(wxCommandEvent& event);
    void OnInputMenu(wxCommandEvent& event);
    void OnLoadStack(wxCommandEvent& event);
    void OnSavePreset(wxCommandEvent& event);
    // The folder of effect-stack presets, ending in "/".
    static wxString GetPresetFolder();
    // Writes the chain as a preset under a temporary name and renames it over the path; false,
    // with any earlier file at the path untouched, when it could not be written.
    static bool WritePreset(PluginCollection* chain, const wxString& path);

    // View, transport and levelling commands, the timers' ticks (TrackViewViewCommands.cpp).
    // The Undo item's update request keeps the window's modified mark and goes on to PaneView.
    void OnUpdateUndo(wxUpdateUIEvent& event);
    void OnPlaySelection(wxCommandEvent& event);
    void OnRehearseClip(wxCommandEvent& event);
    void OnTranscribe(wxCommandEvent& event);
    void OnUpdateTranscribe(wxUpdateUIEvent& event);
    // Auto Level: the selection, sorted by start, cut into runs of touching short regions on one
    // track; each run is analysed once (a run of several as a clip of them).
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
    // A magnify gesture's amount joins the process-wide sum; beyond +-0.1 the view zooms once and
    // the sum starts again. No toolkit event reaches it here: the toolkit's pinch is the zoom
    // gesture (OnZoomGesture).
    void OnMagnify(wxMouseEvent& event);
    static float& MagnificationSum();
    // The modified state last shown on the main window.
    static bool& WindowModifiedMark();
    // The ticks of the long press, the two automatic scrolls and the gain animation (2000-2003).
    void OnViewTimer(wxTimerEvent& event);

    // One pending clip-gain animation of automatic levelling: the region (a counted reference
    // the item holds), its target clip gain in dB, whether the target lies outside the limits
    // (the tip warns and the gain stays) and the step counter (5000 and above: the next step
    // sets the target at once).
    struct GainAnimation {
        GainAnimation(Region* region, double target, bool outOfRange);
        ~GainAnimation();
        GainAnimation(const GainAnimation&) = delete;
        GainAnimation& operator=(const GainAnimation&) = delete;
        Region* region;
        double target;
        bool outOfRange;
        int counter = 0;
    };
    using AnimationList = std::vector<std::unique_ptr<GainAnimation>>;
    const AnimationList& GetAnimations() const { return m_animations; }
    // One step of the item's animation; true while it goes on.
    bool StepAutoLevel(GainAnimation& item);
    GainTip* GetAnimationTip() const { return m_animationTip; }
    // The undo step of the running animation, or null.
    TrackCommand* GetAutoLevelCommand() const { return m_autoLevelStep; }

    // State that the other parts of the view and the tests read.
    double GetZoom() const override { return m_zoom; }
    double GetMinZoom() const { return m_minZoom; }
    double GetMaxZoom() const { return m_maxZoom; }
    double GetSavedZoom() const { return m_savedZoom; }
    int GetScrollOrigin() const { return m_scrollOrigin; }
    int GetVisibleLength() const { return m_visibleLength; }
    int GetScrollX() const { return m_scrollX; }
    int GetScrollY() const { return m_scrollY; }
    int GetMinorStep() const { return m_minorStep; }
    int GetMajorStep() const { return m_majorStep; }
    int GetDefaultTrackHeight() const { return m_defaultTrackHeight; }
    int GetTotalTrackHeight() const { return m_totalHeight; }
    int GetFirstVisibleTrack() const { return m_firstVisibleTrack; }
    int GetVisibleTrackCount() const { return m_visibleTrackCount; }
    int GetUsableWidth() const { return m_usableWidth; }
    int GetUsableHeight() const { return m_usableHeight; }
    int GetSessionLength() const { return m_sessionLength; }
    int GetTimeOrigin() const { return m_timeOrigin; }
    int GetMarkIn() const { return m_markIn; }
    int GetMarkOut() const { return m_markOut; }
    int GetCurrentTrack() const { return m_currentTrack; }
    int GetSelectedTrackCount() const { return m_selectedCount; }
    bool AreAllTracksSelected() const { return m_allSelected; }
    bool HasTrackFlags() const { return !m_trackFlags.empty(); }
    int GetPendingDeselect() const { return m_pendingDeselect; }
    int GetEffectsTrack() const { return m_effectsTrack; }
    const wxRect& GetEffectsRect() const { return m_effectsRect; }
    int GetEffectsExtraHeight() const { return m_effectsExtra; }
    const Region::List& GetSelectedRegions() const { return m_selection; }
    N::Collection* GetSelectionCollection() const { return m_selectionCollection; }
    bool GetMarksFollowRegions() const { return m_marksFollowRegions; }
    bool IsTimeSelectionChanged() const { return m_timeSelectionChanged; }
    bool GetWaveformsShown() const { return m_waveforms; }
    bool GetAutoHScroll() const { return m_autoHScroll; }
    bool GetGridShown() const { return m_gridShown; }
    bool GetGridFine() const { return m_gridFine; }
    bool IsLayoutReady() const { return m_layoutReady; }
    float GetVideoFrameDuration() const { return m_videoFrameDuration; }
    int GetVideoStripHeight() const { return m_videoHeight; }
    const wxColour& GetBackground() const { return m_background; }
    // The level meter of a track, or null.
    PeakMeter* GetMeter(int track) const
    {
        return track >= 0 && size_t(track) < m_meters.size() ? m_meters[size_t(track)] : nullptr;
    }
    size_t GetMeterCount() const { return m_meters.size(); }
    // The track whose header menu is open (its drop-down is highlighted), or -1.
    void SetMenuTrack(int track) { m_menuTrack = track; }
    bool IsPointerInside() const { return m_pointerInside; }
    const wxPoint& GetLastPointer() const { return m_lastPointer; }
    int GetModifiers() const { return m_modifiers; }
    SimpleButton* GetTemplateButton(int n) const { return m_buttons[size_t(n - 1)]; }
    SimpleButton* GetMarkerIcons() const { return m_markerIcons; }
    wxScrollBar* GetHorizontalBar() const { return m_hBar; }
    wxScrollBar* GetVerticalBar() const { return m_vBar; }
    const wxCursor& GetIBeamCursor() const { return m_ibeamCursor; }
    const wxCursor& GetStretchCursor() const { return m_stretchCursor; }
    const wxCursor& GetOpenHandCursor() const { return m_openHandCursor; }
    const wxCursor& GetClosedHandCursor() const { return m_closedHandCursor; }
    const wxFont& GetViewFont(int n) const { return m_fonts[size_t(n - 1)]; }
    wxTimer& GetScrollTimer() { return m_timer1; }
    int GetSmoothTarget() const { return m_smoothTarget; }
    void SetPendingScrollSteps(int n) { m_smoothSteps = n; }
    void SetPressPoint(const wxPoint& point) { m_pressPoint = point; }
    void SetHover(int zone, Region* region, Marker* marker)
    {
        m_hoverZone = zone;
        m_pressedRegion = region;
        m_pressedMarker = marker;
    }
    int GetHoverZone() const { return m_hoverZone; }
    void SetHoverActive(bool active) { m_hoverActive = active; }
    // The gesture in progress (29: rubber band between the press point and the pointer).
    void SetDragMode(int mode, const wxPoint& press, const wxPoint& pointer)
    {
        // A stretch starts with its state unset, as a press makes it.
        if (mode == 14)
            m_stretchOrigin = m_stretchEnd = m_stretchMovingEnd = -1;
        m_dragMode = mode;
        m_pressPoint = press;
        m_lastPointer = pointer;
    }
    int GetThumbnailWidth() const { return m_thumbnailWidth; }
    // Adds a region to the selection as a click does (most recent last).
    void AddToSelection(Region* region);

    // The light-theme colour map of the header pictures.
    static uint32_t LightThemeColours(uint32_t colour);
    // The custom cursors, 16 x 16 of our own.
    static wxCursor MakeIBeamCursor();
    static wxCursor MakeStretchCursor();
    static wxCursor MakeHandCursor(bool closed);

private:
    // Region edit commands: Top or Tail, one track's fade, the fade of one region and the gain
    // slope over a track's run of regions (TrackViewRegionCommands.cpp); Merge and Unmerge
    // (TrackViewGrouping.cpp).
    void TrimAtPlay(bool top);
    void FadeTrack(TrackCommand*& step, int track);
    void FadeRegion(TrackCommand*& step, int track, Region* region);
    void SlopeTrack(TrackCommand*& step, int track);
    void ToggleRegionFlag(uint32_t flag);
    // Learns the Bump or Duck amount from the clip's first region (or the region itself).
    static void LearnBumpDuckAmount(const Region* clip);
    void Merge(Region::List& selectAfter, TrackCommand*& step);
    void Unmerge(Region::List& selectAfter, TrackCommand*& step);
    // The regions of the affected tracks that overlap the time selection, each track's from its
    // last to its first, or the selected regions in selection order without a time selection.
    Region::List GroupCandidates() const;
    static void ComputeMetrics(double scale);
    void CreateTemplateButtons();
    void SetThemeBackground();
    // Adds meters until there is one per track.
    void CreateMeters();
    void DeleteMeters();
    // Pointer bookkeeping of the set-cursor handler: inside flag, last point and modifiers.
    void OnEnterWindow(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);
    // Span edits: a region taken off its track (recorded, forgotten, released) and a copy of
    // a region appended to the track as new.
    void TakeRegionOff(TrackCommand* step, Track* track, Region* region);
    Region* AppendCopy(TrackCommand* step, Track* track, Region* region);
    // Clip placement: the refusal (the step deleted unless pending), a copy of a region to place
    // (deep for a virtual region of another pool), the new group of a grouped clip, the copy put
    // at the front of its track as the step's new, selected and levelled region, a gap opened
    // on the track and its linked tracks, and the end of an operation's step.
    bool RefusePlacement(TrackCommand* step, int track, const Region* clip);
    Region* CopyToPlace(const Region* source);
    RegionGroup* OpenPlacementGroup(TrackCommand* step, const Clip* source, size_t regions);
    void PutPlacedCopy(TrackCommand* step, Region* copy, bool level, RegionGroup* group = nullptr);
    void OpenGapWithLink(TrackCommand* step, int track, int time, int length);
    void FinishPlacement(TrackCommand* step);
    // The exact stretch of every recorded region from its snapshot at the end of a stretch drag.
    void FinishStretch(TrackCommand* step);
    // Gain edits: a tip opened once per drag, the bookkeeping after each step and the ramps a
    // drag's first step creates.
    GainTip* ShowGainTipAt(int x, int y, double value);
    void AfterGainStep(double value, double step);
    void GainCreationStep(Region* region, int ms);
    // The gesture steps of OnMotion.
    void FollowTrackSelection(int lastRow, int row);
    void StepClipGain(int dy);
    void StartAutoScroll(int x, int y);
    void MoveDraggedMarker(int dt);
    void SelectTimeFromDrag(int x, int dx);
    // The press count of a press at the point and time (ms), counted as the toolkit counts a
    // double click; capped at 3.
    int CountClick(const wxPoint& point, long time);
    // The double click's edit on the drag mode that its press left.
    void DoubleClickEdit(int mode);
    // The pointer's shape from the running gesture or the zone under it.
    void OnSetCursor(wxSetCursorEvent& event);
    void OnPaint(wxPaintEvent& event);
    // The image the paints draw into, of the client size at the window's scale; false when
    // none can be made (the paint then draws on the window itself).
    void OnShowChanged(wxShowEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSize(wxSizeEvent& event);
    // The posted repaint: the rectangle of the ring slot in the event's client data.
    void OnPostedRefresh(wxCommandEvent& event);
    void OnThumbnailTime(int timeMs);
    void RebuildRulerItems();
    // The marker strip's picture of the frame in the graphics context's own form.
    const wxGraphicsBitmap& MarkerIconImage(int frame, const wxBitmap& bitmap);
    // Rebuilds the ruler items when markers were added or cue points changed since.
    void UpdateRulerItems();
    // Drops the video player's thumbnails and its target (the view no longer shows them).
    void ForgetVideoPlayer();
    int ClampInt64ToX(int64_t ms) const;
    // The region's waveform brush, made when missing and create is set.
    WaveBrush* RegionWaveBrush(Region* region, bool create);
    void DrawWaveform(wxGraphicsContext* gc, Region* region, int regionX, int areaTop, int left, int right, int height,
        int hue, bool selected, WaveTransform* transform, double volume);
    // Draws the regions of the rows gathered by DrawTrackRegions that overlap no other region:
    // their bodies, title bars, titles, waveform layers, gain lines, labels and outlines in that
    // order, each layer one fill or stroke per colour.
    void DrawRegionBatch(wxGCDC& dc);
    // DrawRegionBatch on a context over an image surface: the boxes, rounded rows, waveforms and
    // straight gain lines of each region go straight into the pixels, region by region, with the
    // titles, labels and any other shapes drawn through Cairo between. False, having drawn
    // nothing, when the context's target cannot be written so.
    bool DrawRegionBatchPixels(wxGraphicsContext* gc);
    // The batch's titles and clip-gain labels.
    // The titles of the batch's items first..last (last exclusive).
    void DrawBatchTitles(wxGraphicsContext* gc, size_t first = 0, size_t last = SIZE_MAX);
    void DrawBatchLabels(wxGraphicsContext* gc);
    // The region's cached title runs of its transcript, laid out again when their keys changed.
    N::Collection* TitleRuns(wxGraphicsContext* gc, Region* region, N::Collection* items, int left, int right);
    bool m_labelFontDark = true;
    // The width of the title font's ellipsis, measured on first use in a paint (-1 before).
    double m_ellipsisWidth = -1;
    void DrawMarkerLines(wxGraphicsContext* gc, const wxRect& area);
    // The ways a key acts: handed to the main window, a command sent to the parent when the
    // view's update-UI leaves it enabled (true when sent), a command of the view's own handler
    // or of the main window's.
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
    // Makes the pending step the one of a key edit of this kind (a KeyEdit value), first ending
    // the step of a key edit of another kind, so that each kind of edit is its own step.
    void BeginKeyEdit(int kind);
    // Ends the pending step of a key edit (nudge, snap jump, gain keys), when one runs.
    void EndKeyEdit();
    // The number typed with Shift held, the wall clock of the last Shift release, the repeat
    // count and step of the Ctrl+Left/Right nudge, and the kind of key edit that holds the
    // pending step (0: none).
    int m_typedNumber = 0;
    wxLongLong m_lastShiftRelease = 0;
    int m_nudgeCount = 0;
    int m_nudgeStep = 0;
    int m_keyEdit = 0;
    // Opens the in-place editor at the view point for an item of the kind.
    InlineEdit* OpenInlineEditor(int kind, int x, int y, const wxString& text);
    int m_inlineEditKind = 0;
    // The cue point an in-place rename edits (a counted reference, so that the ruler's
    // rebuilds cannot drop it) and the time it was found at.
    N::Ref<Marker> m_editedCuePoint;
    int m_cuePointTime = -1;
    // Marker and cue-point helpers: the marker at the press point, the file time of a session
    // time in a region, the file's cue list (made when missing, marked as changed) and the
    // regions of a file showing its cue points again.
    Marker* MarkerAtPressPoint();
    static int FileTimeAt(const Region* region, int64_t time);
    static CuePoints* ChangedCuePoints(AudioFile* file);
    void ShowFileCuePoints(AudioFile* file, CuePoints* cues);
    void PlaceCuePointsAgain(Region* region, CuePoints* cues);
    void ForgetCuePointsOf(const Region* region);
    void OnGestureZoomEvent(wxZoomGestureEvent& event);
    void OnGesturePanEvent(wxPanGestureEvent& event);
    void OnUndoEvent(wxCommandEvent& event);
    void OnRedoEvent(wxCommandEvent& event);
    void OnVerticalScrollTick();
    // The motion steps of the header sliders (drag modes 7 and 8) and the track border (28).
    void StepTrackFader(int x);
    void StepTrackPan(int x);
    void StepTrackBorder(const wxPoint& point, int dy, int modifiers);
    void PopupViewMenu(wxMenu& menu, const wxPoint& point);
    // The height in points that a track's header lays its controls out for.
    double GetHeaderHeight(const Track* track) const;
    // The marker strip repaints once a burst of region changes is over (timer 2004).
    void OnMarkerTimer(wxTimerEvent& event);
    void AppendToSelection(Region* region);
    void SetTrackFlag(int track, bool on);
    void DropTrackFlags();
    void RefreshHeaderStrip();
    void TellViewResolution();
    void UpdateUsableSize();
    double ScrollPixels() const;
    int HorizontalBarHeight() const;
    int VerticalBarWidth() const;
    wxRect GetTimelineRect() const;
    void RefreshTimeline();
    double m_lastZoomFactor = 1.0;
    // Listener work on the UI thread (TrackViewListeners.cpp).
    void ApplyLoudness(Object* object, Region* filter, float loudness, float dynamics);
    void AppendAnimation(Region* region, double target, bool outOfRange);
    void OnStartAnimation(wxCommandEvent& event);
    void OnAnalyzeDone(wxCommandEvent& event);
    void OnClipGainTick();
    // Names the regions of the pool file whose metadata is the element after its title.
    void NameRegionsFromTitle(N::Element* metadata);
    // Split by Speaker: the tracks of the speakers, new ones added at the end into one step.
    struct SpeakerParts;
    void AssignSpeakerTracks(std::vector<SpeakerParts>& speakers, int lowest);
    // The transform of a slot's effect leaves the track with the effect.
    void DropWaveTransform(Track* track, Plugin* effect);
    void RefreshEffectsPanel();
    // The clip-gain animation: pending items (first stepped first), its tip and its step.
    AnimationList m_animations;
    GainTip* m_animationTip = nullptr;
    TrackCommand* m_autoLevelStep = nullptr;
    // The tracks that punch recording soloed (one byte per track), empty when none.
    std::vector<uint8_t> m_soloedForRecord;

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
    // The header column's drawing, run while the region batch's helpers fill the track area:
    // Draw sets it, the batch runs it beside its fills (or Draw after the tracks).
    std::function<void()> m_besideBatch;
    // The ruler, when Draw leaves it to the region batch to draw beside its fills (or draws it
    // after the tracks when the batch did not run).
    std::function<void()> m_rulerBeside;
    std::vector<SimpleButton*> m_buttons;
    SimpleButton* m_markerIcons = nullptr;
    struct MarkerIconImageCache {
        wxBitmap source;
        wxGraphicsBitmap image;
    };
    std::vector<MarkerIconImageCache> m_markerIconImages;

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
    Region* m_pressedRegion = nullptr;
    Region* m_lastPressedRegion = nullptr;
    int m_currentTrack = -1;
    int m_resizeTrack = -1;
    int m_hoverZone = -1;
    int m_hoverTime = 0;
    bool m_hoverActive = false;
    int m_dragMode = 0;
    wxPoint m_pressPoint;
    wxPoint m_lastPointer;
    wxPoint m_gesturePoint;
    Marker* m_pressedMarker = nullptr;
    Marker* m_selectedMarker = nullptr;

    // Timers.
    wxTimer m_timer1;
    wxTimer m_timer2;
    wxTimer m_timer3;

    // Layout.
    wxSize m_lastClientSize;
    wxRect m_trackArea;
    wxRect m_timeline;
    int m_defaultTrackHeight = 90;
    int m_derivedHeight1 = 82;
    int m_derivedHeight2 = 64;
    int m_totalHeight = 0;
    int m_effectsExtra = 0;
    int m_videoHeight = 0;
    int m_thumbnailWidth = 0;
    float m_videoFrameDuration = 25.0f;
    std::vector<int> m_gridColumns; // DrawGrid's, kept for their storage
    int m_minorStep = 5000;
    int m_majorStep = 30000;
    double m_gainScale[2] = { 1.0 / 3.0, 1.0 / 2.0 };
    GainScaleKey m_gainToYKey;
    int m_usableWidth = 0;
    int m_usableHeight = 0;
    // Track tops (one per track) and the bottom of the last track, kept by SetScrollY.
    std::vector<int> m_trackTops;
    int m_tracksBottom = 0;

    // Time.
    int m_scrollOrigin = 0;
    int m_visibleLength = 0;
    int m_timeOrigin = 0;
    int m_originEnd = kNoOriginEnd;
    int m_firstVisibleTrack = 0;
    int m_visibleTrackCount = 6;
    int m_sessionLength = 0;
    int m_playPosition = 0;
    int m_markIn = -1;
    int m_markOut = -1;
    bool m_allSelected = false;
    bool m_allSelected2 = false;
    bool m_timeSelectionChanged = false;
    bool m_marksFollowRegions = false;
    int m_selectedCount = 1;
    std::vector<uint8_t> m_trackFlags; // empty: only the current track is selected
    int m_pendingDeselect = -1;
    int m_pendingDeselectModifier = 0;
    bool m_layoutReady = false;
    bool m_cuePointsDirty = true;
    bool m_markersChanged = false;

    // Zoom.
    double m_zoom = 0.005;
    double m_maxZoom = 40.0;
    double m_minZoom = 2e-05;
    double m_savedZoom = 0.0;
    int m_savedScrollOrigin = -1;

    // Cursors.
    wxCursor m_openHandCursor;
    wxCursor m_closedHandCursor;
    wxCursor m_sizeNSCursor;
    wxCursor m_ibeamCursor;
    wxCursor m_stretchCursor;

    // Smooth scroll.
    int m_smoothSteps = 0;
    int m_smoothDelta = 0;
    int m_smoothTarget = -1;

    // Flags.
    bool m_followPlay = false;
    bool m_waveforms = true;
    bool m_autoHScroll = true;
    bool m_gridShown = true;
    bool m_gridFine = false;

    // Effects panel: the track whose chain it shows, or only a chain.
    wxRect m_effectsRect;
    int m_effectsTrack = -1;
    PluginCollection* m_effectsChain = nullptr;
    // The effect slot being dragged and the slot under the drag (-1 = none).
    int m_dragSlot = -1;
    int m_dropSlot = -1;
    int m_menuTrack = -1;
    // Header menus and tips.
    int m_inputMenuTrack = -1;
    int m_effectMenuSlot = -1;
    Plugin* m_pluginDrag = nullptr;
    int m_tipButton = -1;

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

    // The hit record of the last HitTest.
    Fade* m_currentRamp = nullptr;
    Fade* m_previousRamp = nullptr;
    int m_rampLowerBound = 0;
    int m_rampUpperBound = 2147483647;
    bool m_shiftFlag = false;

    // Gesture state (TrackViewGestures.cpp).
    int m_lastDragMode = 0;
    int64_t m_pressTime = 0;     // wall clock of an Option-press on a selected region, 0 = none
    int m_selectionAnchor = -1;  // the time a time-selection drag started from
    bool m_firstGainStep = false;
    bool m_scrubbing = false;
    bool m_rippleMode = false;
    bool m_clickedOnly = false;
    bool m_gainStop = false;
    // The first region of the marked range, where a range-gain step starts.
    Region* m_rangeFirst = nullptr;
    int m_stepDirection = 0;     // the last horizontal step in ms
    int m_pointerSpeed = 0;      // the largest horizontal pointer step since the snap reset, <= 30
    int m_autoScrollStep = 0;    // ms per tick of the horizontal automatic scrolling
    double m_startGain = 0.0;
    double m_gainReference = 0.0;
    GainTip* m_gainTip = nullptr;
    // The drag set (empty: the selection is the drag set) and the neighbours of an edge drag.
    Region::List m_dragSet;
    Region::List m_neighbours;
    // The stretch of a stretch drag: origin, end before the drag and moving end (-1: set up by
    // its first step).
    int m_stretchOrigin = -1;
    int m_stretchEnd = -1;
    int m_stretchMovingEnd = -1;
    // The bounds of the moving end that the stretch's ratio limits give.
    int m_stretchLower = 0;
    int m_stretchUpper = 2147483647;
    // The snap state of a drag edit: the targets, the region owning each and whether the
    // alignment pattern played since the last reset.
    int m_snapLeft = 0;
    int m_snapRight = 2147483647;
    Region* m_snapLeftOwner = nullptr;
    Region* m_snapRightOwner = nullptr;
    bool m_snapHaptic = false;
    // Press counting.
    int m_clickCount = 0;
    long m_lastClickTime = 0;
    wxPoint m_lastClickPoint;

    // Clipboard state: the view clip, its level-on-paste flag, the cached probe of the system
    // clipboard (its change count and whether it offered content), the ask-sample-rate flag
    // and the clipboard file that last failed to import.
    void EmptyViewClip();
    // A region that crosses S, E or both, with [S, E) taken out: the part after E (the region
    // itself when it starts at or after S, else a new copy) goes to restStart, the part before S
    // stays, moved to headStart.
    void SplitAround(TrackCommand* step, Track* track, Region* region, int64_t S, int64_t E, int64_t restStart,
        int64_t headStart);
    N::Ref<Clip> m_viewClip { new Clip };
    bool m_levelOnPaste = false;
    bool m_pasteboardHasContent = false;
    uint64_t m_pasteboardCount = UINT64_MAX;
    bool m_askSampleRate = true;
    UString m_failedClipboardPath;
    // The pool files' metadata the view listens to for a title that arrives later.
    std::vector<N::Ref<N::Element>> m_titleWatch;

    wxDECLARE_EVENT_TABLE();
};
