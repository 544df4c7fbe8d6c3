// Small records the track view holds as members: its metrics, the gain scale cache, the state of
// the pointer gestures and drag edits, the header menus and effects panel, the key edits and the
// clipboard. Kept apart so that TrackView.h lists what the view does, and these say what it keeps.
#pragma once

#include "Session/Tracks/Clip.h"
#include "Session/Tracks/Region.h"
#include "Foundation/Text/UString.h"

#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/gdicmn.h>
#include <wx/graphics.h>
#include <wx/longlong.h>

#include <cstdint>
#include <vector>

class Fade;
class Marker;
class Plugin;
class PluginCollection;

// Sizes computed once from the interface scale s (products truncated), shared by every view.
struct TrackViewMetrics {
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

// GainToY's scale for the last height and metrics it was worked out for (the rows of a redraw
// share a few heights).
struct TrackViewGainScaleKey {
    int height = 0;
    int minTrackHeight = 0;
    double scale = 0;
    double k = 0;
};

// The snap state of a drag edit: the targets, the region owning each and whether the alignment
// pattern played since the last reset.
struct TrackViewSnapState {
    int left = 0;
    int right = 2147483647;
    Region* leftOwner = nullptr;
    Region* rightOwner = nullptr;
    bool haptic = false;
};

// The stretch of a stretch drag: origin, end before the drag and moving end (-1: set up by its
// first step), and the bounds of the moving end that the stretch's ratio limits give.
struct TrackViewStretchState {
    int origin = -1;
    int end = -1;
    int movingEnd = -1;
    int lower = 0;
    int upper = 2147483647;
};

// The view clip, its level-on-paste flag, the cached probe of the system clipboard (its change
// count and whether it offered content), the ask-sample-rate flag and the clipboard file that
// last failed to import.
struct TrackViewClipboardState {
    N::Ref<Clip> viewClip { new Clip };
    bool levelOnPaste = false;
    bool pasteboardHasContent = false;
    uint64_t pasteboardCount = UINT64_MAX;
    bool askSampleRate = true;
    UString failedClipboardPath;
};

// One frame of the ruler's marker icons in the graphics context's own form, and the bitmap it
// was made from.
struct TrackViewMarkerIconImage {
    wxBitmap source;
    wxGraphicsBitmap image;
};

// What a pointer gesture keeps between its press, motions and release (TrackViewGestures.cpp and
// the drag and gain edits).
struct TrackViewGestureState {
    // The press: its region, marker and point, the last pointer position and the gesture's own
    // point; the drag mode, the track whose border is dragged and the hover under the pointer.
    Region* pressedRegion = nullptr;
    Region* lastPressedRegion = nullptr;
    Marker* pressedMarker = nullptr;
    wxPoint pressPoint;
    wxPoint lastPointer;
    wxPoint gesturePoint;
    int dragMode = 0;
    int resizeTrack = -1;
    int hoverZone = -1;
    int hoverTime = 0;
    bool hoverActive = false;
    int lastDragMode = 0;
    int64_t pressTime = 0;     // wall clock of an Option-press on a selected region, 0 = none
    int selectionAnchor = -1;  // the time a time-selection drag started from
    bool firstGainStep = false;
    bool scrubbing = false;
    bool rippleMode = false;
    bool clickedOnly = false;
    bool gainStop = false;
    // The first region of the marked range, where a range-gain step starts.
    Region* rangeFirst = nullptr;
    int stepDirection = 0;     // the last horizontal step in ms
    int pointerSpeed = 0;      // the largest horizontal pointer step since the snap reset, <= 30
    int autoScrollStep = 0;    // ms per tick of the horizontal automatic scrolling
    double startGain = 0.0;
    double gainReference = 0.0;
    // The drag set (empty: the selection is the drag set) and the neighbours of an edge drag.
    Region::List dragSet;
    Region::List neighbours;
    // Press counting.
    int clickCount = 0;
    long lastClickTime = 0;
    wxPoint lastClickPoint;
};

// The hit record of the last HitTest: the envelope ramps at the point and their bounds, and
// Shift held without Command (kept by the key handlers).
struct TrackViewHitRecord {
    Fade* currentRamp = nullptr;
    Fade* previousRamp = nullptr;
    int rampLowerBound = 0;
    int rampUpperBound = 2147483647;
    bool shiftFlag = false;
};

// The effects panel (the track whose chain it shows, or only a chain; the slot being dragged and
// the slot under the drag, -1 = none) and the header menus and tips.
struct TrackViewPanelState {
    wxRect effectsRect;
    int effectsTrack = -1;
    PluginCollection* effectsChain = nullptr;
    int dragSlot = -1;
    int dropSlot = -1;
    int menuTrack = -1;
    int inputMenuTrack = -1;
    int effectMenuSlot = -1;
    Plugin* pluginDrag = nullptr;
    int tipButton = -1;
};

// The number typed with Shift held, the wall clock of the last Shift release, the repeat count
// and step of the Ctrl+Left/Right nudge, and the kind of key edit that holds the pending step
// (0: none).
struct TrackViewKeyEditState {
    int typedNumber = 0;
    wxLongLong lastShiftRelease = 0;
    int nudgeCount = 0;
    int nudgeStep = 0;
    int keyEdit = 0;
};

// The view's layout: the client and track areas, track heights, the video strip, the grid steps,
// the gain scale, the usable size and the track tops; the zoom, the smooth scroll and the display
// switches.
struct TrackViewLayoutState {
    // The display switches.
    bool followPlay = false;
    bool waveforms = true;
    bool autoHScroll = true;
    bool gridShown = true;
    bool gridFine = false;
    wxSize lastClientSize;
    wxRect trackArea;
    wxRect timeline;
    int defaultTrackHeight = 90;
    int derivedHeight1 = 82;
    int derivedHeight2 = 64;
    int totalHeight = 0;
    int effectsExtra = 0;
    int videoHeight = 0;
    int thumbnailWidth = 0;
    float videoFrameDuration = 25.0f;
    std::vector<int> gridColumns; // DrawGrid's, kept for their storage
    int minorStep = 5000;
    int majorStep = 30000;
    double gainScale[2] = { 1.0 / 3.0, 1.0 / 2.0 };
    TrackViewGainScaleKey gainToYKey;
    int usableWidth = 0;
    int usableHeight = 0;
    // Track tops (one per track) and the bottom of the last track, kept by SetScrollY.
    std::vector<int> trackTops;
    int tracksBottom = 0;

    double zoom = 0.005;
    double maxZoom = 40.0;
    double minZoom = 2e-05;
    double savedZoom = 0.0;
    int savedScrollOrigin = -1;

    int smoothSteps = 0;
    int smoothDelta = 0;
    int smoothTarget = -1;
};

// The visible time span and tracks, the session length and play position, the marks, the current
// track and marker, the track selection and the flags of pending rebuilds.
struct TrackViewTimeState {
    int currentTrack = -1;
    Marker* selectedMarker = nullptr;
    int scrollOrigin = 0;
    int visibleLength = 0;
    int timeOrigin = 0;
    int originEnd = 2147483647; // TrackView::kNoOriginEnd
    int firstVisibleTrack = 0;
    int visibleTrackCount = 6;
    int sessionLength = 0;
    int playPosition = 0;
    int markIn = -1;
    int markOut = -1;
    bool allSelected = false;
    bool allSelected2 = false;
    bool timeSelectionChanged = false;
    bool marksFollowRegions = false;
    int selectedCount = 1;
    std::vector<uint8_t> trackFlags; // empty: only the current track is selected
    int pendingDeselect = -1;
    int pendingDeselectModifier = 0;
    bool layoutReady = false;
    bool cuePointsDirty = true;
    bool markersChanged = false;
};

// The view's own cursors (TrackViewCursors.cpp) and the size cursor of the track border.
struct TrackViewCursorSet {
    wxCursor openHand;
    wxCursor closedHand;
    wxCursor sizeNS;
    wxCursor ibeam;
    wxCursor stretch;
};
