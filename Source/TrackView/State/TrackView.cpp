// The track view's life, its settings, the reset for a new session, track and time selection
// and the repaint machinery. Geometry, zoom and scrolling are in TrackViewGeometry.cpp.
#include "TrackView/State/TrackView.h"
#include "TrackView/Import/TrackViewDropTarget.h"

#include "Foundation/Drawing/DrawingHelpers.h"
#include "Effects/Plugins/PluginCollection.h"
#include "Engine/Core/VideoPlayer.h"
#include "Foundation/Events/ProgramEvents.h"
#include "Foundation/Files/Resources.h"
#include "ObjectModel/Elements/Collection.h"
#include "TrackView/Commands/TrackCommand.h"
#include "TrackView/State/TrackViewGlobals.h"
#include "UI/Visuals/Graphics/WaveBrush.h"
#include "UI/Controls/Widgets/PeakMeter.h"
#include "UI/Controls/Widgets/ScrollBarEx.h"
#include "UI/Controls/Widgets/SimpleButton.h"
#include "UI/Visuals/Graphics/Drawing.h"
#include "UI/Visuals/Input/DataObject.h"

#include <wx/clipbrd.h>
#include <wx/confbase.h>
#include <wx/dcbuffer.h>
#include <wx/dcgraph.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <climits>
#include <cmath>

// The view's one event table, in the order of the program's table: between entries of one
// event kind whose ids overlap, the first wins. What the table leaves goes on to PaneView's table
// (undo and redo) and then to the parent.
wxBEGIN_EVENT_TABLE(TrackView, PaneView)
    // Window and program events.
    EVT_PAINT(TrackView::OnPaint)
    EVT_ERASE_BACKGROUND(TrackView::OnEraseBackground)
    EVT_SHOW(TrackView::OnShowChanged)
    EVT_SET_CURSOR(TrackView::OnSetCursor)
    EVT_SIZE(TrackView::OnSize)
    EVT_LEFT_DOWN(TrackView::OnLeftDown)
    EVT_LEFT_DCLICK(TrackView::OnLeftDClick)
    EVT_LEFT_UP(TrackView::OnLeftUp)
    EVT_RIGHT_DOWN(TrackView::OnRightDown)
    EVT_RIGHT_UP(TrackView::OnRightUp)
    EVT_MOTION(TrackView::OnMotion)
    EVT_MOUSE_CAPTURE_LOST(TrackView::OnCaptureLost)
    EVT_ENTER_WINDOW(TrackView::OnEnterWindow)
    EVT_LEAVE_WINDOW(TrackView::OnLeaveWindow)
    EVT_MOUSEWHEEL(TrackView::OnMouseWheel)
    EVT_KEY_DOWN(TrackView::OnKeyDown)
    EVT_KEY_UP(TrackView::OnKeyUp)
    EVT_SET_FOCUS(TrackView::OnFocus)
    EVT_KILL_FOCUS(TrackView::OnFocus)
    // Only the view's own two bars scroll it.
    EVT_COMMAND_SCROLL(TrackView::kHorizontalScrollId, TrackView::OnHScroll)
    EVT_COMMAND_SCROLL(TrackView::kVerticalScrollId, TrackView::OnVScroll)
    EVT_CONTEXT_MENU(TrackView::OnContextMenu)
    EVT_COMMAND(wxID_ANY, TrackViewRefreshEvent, TrackView::OnPostedRefresh)
    EVT_COMMAND(wxID_ANY, TrackViewLoudnessEvent, TrackView::OnStartAnimation)
    EVT_COMMAND(wxID_ANY, TrackViewAnalysisEvent, TrackView::OnAnalyzeDone)
    EVT_COMMAND(wxID_ANY, TrackViewVoiceProfileEvent, TrackView::OnProfileApplied)
    EVT_COMMAND(wxID_ANY, InlineEditDoneEvent, TrackView::OnInlineEditDone)
    EVT_TIMER(TrackView::kLongPressTimer, TrackView::OnViewTimer)
    EVT_TIMER(TrackView::kHorizontalAutoScrollTimer, TrackView::OnViewTimer)
    EVT_TIMER(TrackView::kVerticalScrollTimer, TrackView::OnViewTimer)
    EVT_TIMER(TrackView::kClipGainTimer, TrackView::OnViewTimer)
    EVT_TIMER(TrackView::kMarkerStripTimer, TrackView::OnMarkerTimer)
    // Menu commands and their update requests.
    EVT_MENU_RANGE(6343, 6345, TrackView::OnMarkerCommand)
    EVT_MENU(6351, TrackView::OnMarkerCommand)
    EVT_MENU(6350, TrackView::OnRenameMarker)
    EVT_MENU(6374, TrackView::OnAddCuePoint)
    EVT_MENU(6377, TrackView::OnAddRadMarker)
    EVT_MENU(6375, TrackView::OnRenameCuePoint)
    EVT_MENU(6376, TrackView::OnDeleteCuePoint)
    EVT_MENU(6352, TrackView::OnConvertMarkersToCuePoints)
    EVT_MENU_RANGE(6353, 6373, TrackView::OnAddCartMarker)
    EVT_UPDATE_UI(wxID_UNDO, TrackView::OnUpdateUndo)
    EVT_MENU(wxID_CUT, TrackView::OnCut)
    EVT_MENU_RANGE(6139, 6140, TrackView::OnCut)
    EVT_UPDATE_UI(wxID_CUT, TrackView::OnUpdateEdit)
    EVT_UPDATE_UI_RANGE(6139, 6140, TrackView::OnUpdateEdit)
    EVT_MENU(wxID_COPY, TrackView::OnCopy)
    EVT_UPDATE_UI(wxID_COPY, TrackView::OnUpdateEdit)
    EVT_MENU(wxID_PASTE, TrackView::OnPaste)
    EVT_UPDATE_UI(wxID_PASTE, TrackView::OnUpdatePaste)
    EVT_MENU(6125, TrackView::OnInsert)
    EVT_UPDATE_UI(6125, TrackView::OnUpdatePaste)
    EVT_MENU(wxID_REPLACE, TrackView::OnReplace)
    EVT_UPDATE_UI(wxID_REPLACE, TrackView::OnUpdateReplace)
    // Clear by its number: the toolkit's name for 5038 is not wxID_CLEAR.
    EVT_MENU(5038, TrackView::OnClear)
    EVT_UPDATE_UI(5038, TrackView::OnUpdateEdit)
    EVT_MENU(6131, TrackView::OnRename)
    EVT_UPDATE_UI(6131, TrackView::OnUpdateRename)
    EVT_MENU(6339, TrackView::OnMute)
    EVT_UPDATE_UI(6339, TrackView::OnUpdateMute)
    EVT_MENU(6126, TrackView::OnSplit)
    EVT_UPDATE_UI(6126, TrackView::OnUpdateSplit)
    EVT_MENU(wxID_DUPLICATE, TrackView::OnDuplicate)
    EVT_UPDATE_UI(wxID_DUPLICATE, TrackView::OnUpdateDuplicate)
    EVT_MENU(6128, TrackView::OnFade)
    EVT_UPDATE_UI(6128, TrackView::OnUpdateFade)
    EVT_MENU_RANGE(6129, 6130, TrackView::OnBumpDuck)
    EVT_MENU(5149, TrackView::OnTrimTop)
    EVT_UPDATE_UI(5149, TrackView::OnUpdateSplit)
    EVT_MENU(6133, TrackView::OnTrimTail)
    EVT_UPDATE_UI(6133, TrackView::OnUpdateSplit)
    EVT_MENU(6329, TrackView::OnGroup)
    EVT_MENU(6330, TrackView::OnUngroup)
    EVT_MENU(6135, TrackView::OnMerge)
    EVT_UPDATE_UI(6135, TrackView::OnUpdateMerge)
    EVT_MENU(6136, TrackView::OnToggleReverse)
    EVT_UPDATE_UI(6136, TrackView::OnUpdateReverse)
    EVT_MENU(6137, TrackView::OnToggleTape)
    EVT_UPDATE_UI(6137, TrackView::OnUpdateTape)
    EVT_MENU(6138, TrackView::OnToggleStretch)
    EVT_UPDATE_UI(6138, TrackView::OnUpdateStretch)
    EVT_MENU(6144, TrackView::OnTranscribe)
    EVT_UPDATE_UI(6144, TrackView::OnUpdateTranscribe)
    EVT_MENU(6145, TrackView::OnApplyColour)
    EVT_MENU_RANGE(6499, 6500, TrackView::OnClipCommand)
    EVT_MENU(6255, TrackView::OnPlaySelection)
    EVT_UPDATE_UI(6255, TrackView::OnUpdateEdit)
    EVT_MENU(6257, TrackView::OnRehearseClip)
    EVT_UPDATE_UI(6257, TrackView::OnUpdateEdit)
    EVT_MENU_RANGE(6141, 6142, TrackView::OnAddTrack)
    EVT_MENU(6143, TrackView::OnDeleteTrack)
    EVT_MENU_RANGE(6332, 6333, TrackView::OnLinkTracks)
    EVT_MENU(6179, TrackView::OnSplitStereo)
    EVT_UPDATE_UI(6179, TrackView::OnUpdateSplitStereo)
    EVT_MENU(6180, TrackView::OnSplitBySpeaker)
    EVT_UPDATE_UI(6180, TrackView::OnUpdateSplitBySpeaker)
    EVT_MENU(6181, TrackView::OnAutoLevel)
    EVT_UPDATE_UI(6181, TrackView::OnUpdateAutoLevel)
    EVT_MENU(6188, TrackView::OnMagicLevels)
    EVT_UPDATE_UI(6188, TrackView::OnUpdateMagicLevels)
    EVT_MENU_RANGE(6303, 6304, TrackView::OnRecordMonitor)
    EVT_MENU(wxID_PROPERTIES, TrackView::OnProperties)
    EVT_UPDATE_UI(wxID_PROPERTIES, TrackView::OnUpdateProperties)
    EVT_MENU(wxID_ZOOM_IN, TrackView::OnZoom)
    EVT_MENU(wxID_ZOOM_OUT, TrackView::OnZoom)
    EVT_UPDATE_UI(wxID_ZOOM_IN, TrackView::OnUpdateZoom)
    EVT_UPDATE_UI(wxID_ZOOM_OUT, TrackView::OnUpdateZoom)
    EVT_MENU(wxID_ZOOM_FIT, TrackView::OnZoom)
    EVT_MENU(6159, TrackView::OnZoomSelection)
    EVT_UPDATE_UI(6159, TrackView::OnUpdateZoomSelection)
    EVT_MENU_RANGE(6160, 6161, TrackView::OnZoom)
    EVT_UPDATE_UI_RANGE(6160, 6161, TrackView::OnUpdateTrackHeight)
    EVT_MENU_RANGE(6305, 6306, TrackView::OnViewCommand)
    EVT_MENU(6167, TrackView::OnShowWaveforms)
    EVT_UPDATE_UI(6167, TrackView::OnUpdateDisplaySwitch)
    EVT_MENU(6168, TrackView::OnPeaksOnly)
    EVT_UPDATE_UI(6168, TrackView::OnUpdateDisplaySwitch)
    EVT_MENU(6173, TrackView::OnAutoScroll)
    EVT_UPDATE_UI(6173, TrackView::OnUpdateDisplaySwitch)
    EVT_MENU(6170, TrackView::OnGrid)
    EVT_UPDATE_UI(6170, TrackView::OnUpdateDisplaySwitch)
    EVT_MENU(6171, TrackView::OnFineGrid)
    EVT_UPDATE_UI(6171, TrackView::OnUpdateDisplaySwitch)
    EVT_MENU_RANGE(6383, 6398, TrackView::OnApplyProfile)
    EVT_MENU(6302, TrackView::OnLearnProfile)
    // 28671 ("&None" of the effect menu) lies in both ranges: the effects come first.
    EVT_MENU_RANGE(28671, 29695, TrackView::OnInsertEffect)
    EVT_MENU_RANGE(28371, 28671, TrackView::OnInputMenu)
    EVT_MENU(6341, TrackView::OnLoadStack)
    EVT_MENU(6342, TrackView::OnSavePreset)
    EVT_MENU(6000, TrackView::OnImport)
    EVT_MENU(6001, TrackView::OnImportMediaItem)
    EVT_UPDATE_UI(6001, TrackView::OnUpdateImportMediaItem)
    EVT_MENU(6006, TrackView::OnExportSelection)
    EVT_UPDATE_UI(6006, TrackView::OnUpdateExportSelection)
    EVT_MENU(6007, TrackView::OnExportTracks)
    EVT_UPDATE_UI(6007, TrackView::OnUpdateExportTracks)
    EVT_UPDATE_UI(6005, TrackView::OnUpdateExport)
wxEND_EVENT_TABLE()

TrackView::Metrics TrackView::s_metrics {};
// While this is false the constructor computes s_metrics before it reads a size from them. Both
// are static, so the sizes are shared between views and not kept per view.
bool TrackView::s_metricsReady = false;
// Published by the constructor and set back to null by the destructor, both with release order. A
// thread that loads it with acquire order sees the members assigned before the store, but can't
// count on what the constructor builds after it.
std::atomic<TrackView*> TrackView::s_view { nullptr };

namespace {

// The colour filter the view installed, and the one it replaced.
Drawing::ColorFilterFunction g_previousFilter = nullptr;

// Has to be paired with RemoveLightThemeColours. A second install in a row would save the view's
// own filter as the previous one, and the filter that was there before would be lost. In the dark
// theme nothing is installed.
void InstallLightThemeColours()
{
    if (IsDarkTheme())
        return;
    g_previousFilter = Drawing::ColorFilter;
    Drawing::ColorFilter = &TrackView::LightThemeColours;
}

// Puts the old filter back only if the view's own is still in place. The call is therefore
// harmless after an install that did nothing in the dark theme, and a filter set by someone else
// in the meantime stays.
void RemoveLightThemeColours()
{
    if (Drawing::ColorFilter == &TrackView::LightThemeColours)
        Drawing::ColorFilter = g_previousFilter;
    g_previousFilter = nullptr;
}

} // namespace

// Colour filter for the light theme: swaps a few exact header colours for others and passes the
// rest through. The colours looked for are slightly off a true grey, so a plain 0x666666 isn't
// touched while 0x666667 is.
uint32_t TrackView::LightThemeColours(uint32_t colour)
{
    // The filter sees red in the low byte; the header pictures' colours are written as RGB, so
    // both byte orders of each are taken (the replacements are greys).
    const uint32_t rgb = colour & 0xFFFFFFu;
    // The middle byte stays and the outer two change places: 0xA2A1A0 becomes 0xA0A1A2. The top
    // byte is already masked off in rgb.
    const uint32_t swapped = (rgb & 0xFF00u) | (rgb >> 16) | ((rgb & 0xFFu) << 16);
    const struct { uint32_t from, to; } map[] = {
        { 0x666667, 0xCCCCCC }, { 0xA2A1A0, 0xFCFCFC }, { 0xBCBCBB, 0x535353 }, { 0xB9B9BA, 0x535353 },
    };
    // The top byte of the input is kept. For 0xFF676666, rgb is 0x676666 and swapped is 0x666667,
    // which matches the first entry, so the result is 0xFFCCCCCC.
    for (const auto& entry : map)
        if (rgb == entry.from || swapped == entry.from)
            return (colour & 0xFF000000u) | entry.to;
    return colour;
}

// The order of the steps matters: the session's lists come first, the metrics before the layout
// values and buttons that use them, the fonts before the buttons that take them, and the scroll
// bars, buttons and tracks before ResetView, which works on all of these.
TrackView::TrackView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
    wxConfigBase* preferences)
    : PaneView(parent, id, position, size, style | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE)
    , m_commandCenter(CommandCenter::Get())
    , m_markers(Markers::Get())
    , m_waveCache(WaveCache::Get())
    , m_timer1(this, kLongPressTimer)
    , m_timer2(this, kClipGainTimer)
    , m_timer3(this, kMarkerStripTimer)
{
    // The view holds pointers to the session's own lists, not copies. Adding a track through
    // m_tracks adds it to the session, and the pointers are good only as long as those lists
    // exist.
    Session* session = Session::GetCurrent();
    m_tracks = &session->GetTracks();
    m_trackLinks = &session->GetTrackLinks();
    m_regionGroups = &session->GetRegionGroups();
    // Both collections are reference counted. The view owns the reference made here and gives it
    // up with Release in the destructor, never with delete.
    m_selectionCollection = new N::Collection();
    m_rulerItems = new N::Collection();
    m_time.sessionLength = session->GetLength();

    s_view.store(this, std::memory_order_release);
    m_bSessionBound = true;
    SetName("TrackView");
    // The window owns its drop target.
    m_dropTarget = new DropTarget(this);
    SetDropTarget(m_dropTarget);

    if (!s_metricsReady)
        ComputeMetrics(GetInterfaceScale());
    const Metrics& m = s_metrics;
    // Sizes grow with the interface scale and the gain factors shrink with it. At scale 1.5 the
    // three heights are 135, 127 and 109; at scale 2 the gain factors are 1/6 and 1/4, against 1/3
    // and 1/2 at scale 1.
    m_layout.defaultTrackHeight = int(90 * m.scale);
    m_layout.derivedHeight1 = m_layout.defaultTrackHeight - 8;
    m_layout.derivedHeight2 = m_layout.derivedHeight1 - 18;
    m_layout.gainScale[0] = 1.0 / (3.0 * m.scale);
    m_layout.gainScale[1] = 1.0 / (2.0 * m.scale);

    // Translated once here; SetMarkIn and SetMarkOut use them as the names of the range's two
    // markers.
    m_inName = UString(_("In"));
    m_outName = UString(_("Out"));

    // The ids are the ones the event table's two scroll entries listen for. Both bars must exist
    // before ResetView, which sets the vertical one's thumb.
    m_hBar = new ScrollBarEx(this, kHorizontalScrollId, wxDefaultPosition, wxSize(100, 16), wxSB_HORIZONTAL);
    m_vBar = new ScrollBarEx(this, kVerticalScrollId, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    m_hBar->Hide();
    m_vBar->Hide();
    // Tells wxWidgets not to erase the background itself: the paint handler has to cover all of
    // the area it is asked to draw.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Runs after the defaults above, so that stored values replace them, and before ResetView lays
    // the view out with the result.
    LoadViewSettings(preferences);

    // Font numbers start at 1 and the array at 0. The font column in CreateTemplateButtons uses
    // the same numbers, with 0 for no font.
    for (int n = 1; n <= 5; ++n)
        m_fonts[n - 1] = Resources::GetFont(n);
    m_cursors.openHand = MakeHandCursor(false);
    m_cursors.closedHand = MakeHandCursor(true);
    m_cursors.sizeNS = wxCursor(wxCURSOR_SIZENS);
    m_cursors.ibeam = MakeIBeamCursor();
    m_cursors.stretch = MakeStretchCursor();

    // The filter is one for the whole program, so it is in place only while the view's pictures
    // are made. Left installed, it would recolour other drawing too.
    InstallLightThemeColours();
    m_markerIcons = new SimpleButton(this, 0, 0, 16, 0, 16, -1, -1);
    CreateTemplateButtons();
    SetThemeBackground();
    RemoveLightThemeColours();

    ShareCommandProcessor();

    // A session without tracks starts with four named ones, numbered 0 to 3. This has to come
    // before ResetView, which would otherwise fill the empty list with a single "Track 1".
    if (m_tracks->empty()) {
        const wxString names[] = { _("Speak"), _("Interview"), _("Ambience"), _("Music") };
        for (int n = 0; n < 4; ++n)
            m_tracks->push_back(new Track(UString(names[n]), n, 0));
    }

    ResetView(false);
    // -1 stands for no open effects panel. The destructor and OnPropertyChanged test for 0 or more
    // before they use the panel.
    m_panel.effectsTrack = -1;
    SetToolTip(new wxToolTip(wxString()));

    // wxWidgets sends gesture events only to windows that ask for them, so the two gesture
    // handlers bound below depend on this call.
    EnableTouchEvents(wxTOUCH_ZOOM_GESTURE | wxTOUCH_PAN_GESTURES);
    Bind(wxEVT_GESTURE_ZOOM, &TrackView::OnGestureZoomEvent, this);
    Bind(wxEVT_GESTURE_PAN, &TrackView::OnGesturePanEvent, this);
    // wxWidgets looks at handlers bound at run time before the static event tables. Undo and redo
    // therefore reach these two methods first, which call PaneView's handlers themselves and then
    // repaint the whole view.
    Bind(wxEVT_MENU, &TrackView::OnUndoEvent, this, wxID_UNDO);
    Bind(wxEVT_MENU, &TrackView::OnRedoEvent, this, wxID_REDO);
}

TrackView::~TrackView()
{
    // The waveform cache's worker and the analyser's call the view no more once its destruction
    // has begun (a call already in it is waited for).
    StopListening();
    StopAnalysisCalls();
    // Cleared only after the two stops above, so the calls they wait for still find the view.
    s_view.store(nullptr, std::memory_order_release);
    // The timers name the view as their event handler, so they are stopped before anything their
    // handlers might use is taken down.
    m_timer1.Stop();
    m_timer2.Stop();
    m_timer3.Stop();
    // A shown gain tip is a child of the view: it goes with it.
    m_gainTip = nullptr;
    // A drag step never stored is the view's; the record step belongs to the history.
    delete m_dragStep;
    m_dragStep = nullptr;
    m_recordStep = nullptr;
    // The plug-ins of an open effects panel keep no listener that outlives the view.
    if (m_panel.effectsTrack >= 0 && m_panel.effectsTrack < int(m_tracks->size()))
        if (PluginCollection* chain = (*m_tracks)[size_t(m_panel.effectsTrack)]->GetEffects())
            for (size_t i = 0; i < chain->GetCount(); ++i)
                if (auto* plugin = dynamic_cast<N::Element*>(chain->Item(i)))
                    plugin->RemoveListener(UString("Bypass"), this);
    // Metadata still waiting for a title forgets the view.
    for (const auto& metadata : m_titleWatch)
        metadata->RemoveListener(UString("Title"), this);
    m_titleWatch.clear();
    DataObject::SetClipboard(nullptr);
    if (wxTheClipboard->Open()) {
        // The clipboard is emptied only if it holds one of the program's own two formats. Other
        // content, such as plain text, is left as it was.
        if (wxTheClipboard->IsSupported(wxDataFormat("application/x-quillstone-clip"))
            || wxTheClipboard->IsSupported(wxDataFormat("application/x-quillstone-element")))
            wxTheClipboard->Clear();
        // Hands the clipboard's data over to the system, so that what is still there can be pasted
        // after the program has ended.
        wxTheClipboard->Flush();
        wxTheClipboard->Close();
    }
    // The saved pointer can't tell whether the command centre still exists at this point, so Get
    // is asked as well before the pointer is used.
    if (m_commandCenter && CommandCenter::Get())
        m_commandCenter->ArmTrack(-2, false);
    DeleteMeters();
    ForgetVideoPlayer();
    // The buttons are child windows of the view. A child deleted here takes itself off its
    // parent's list, so the base class doesn't delete it a second time.
    for (SimpleButton* button : m_buttons)
        delete button;
    m_buttons.clear();
    delete m_markerIcons;
    m_markerIcons = nullptr;
    m_time.trackFlags.clear();
    ResetRegionStyles();
    m_selection.clear();
    if (m_selectionCollection)
        m_selectionCollection->Release();
    m_selectionCollection = nullptr;
    if (m_rulerItems)
        m_rulerItems->Release();
    m_rulerItems = nullptr;
}

// Builds the ten header buttons from one table, in the pixel sizes of s_metrics. The metrics and
// m_fonts have to be ready, and the caller puts the light theme's colour filter around the call so
// that the pictures are made in the right colours.
void TrackView::CreateTemplateButtons()
{
    const Metrics& m = s_metrics;
    const double s = m.scale;
    const int row = m.headerBlock;
    const int b = m.buttonWidth, h = m.buttonHeight;
    struct Spec { int image, frames, x, y, width, height; const char* label; int font; };
    // The order of the rows is fixed: ResetView asks for buttons 2, 3, 7 and 8, which counted from
    // one are the rows with images 36, 33, 46 and 47. In the second line of buttons each starts
    // where the one before ends: the first is b wide from x 6, "M" starts at b + 6, "S" at 2b + 6
    // and the wide one at 3b + 6. A change of one width has to be carried on to the right.
    const Spec specs[kTemplateButtons] = {
        { 32, 3, 6, 0, -1, -1, nullptr, 0 },
        { 36, 6, 0, 0, -1, -1, nullptr, 0 },
        { 33, 3, 0, 0, -1, -1, nullptr, 0 },
        { 34, 2, 6, row, b, h, nullptr, 0 },
        { 35, 3, b + 6, row, b, h, "M", 5 },
        { 35, 3, 2 * b + 6, row, b, h, "S", 5 },
        { 46, 3, 3 * b + 6, row, m.wideButton, h, nullptr, 0 },
        { 47, 3, 3 * b + m.wideButton + 6, row, m.narrowButton - 1, h, nullptr, 0 },
        { 0, 2, m.headerWidth + 5, 0, m.smallButton, m.smallButton, "off", 4 },
        { 0, 0, m.headerWidth + 6 + int(20 * s), 0,
            3 * b + m.wideButton + m.narrowButton - m.smallButton - 3, m.smallButton, nullptr, 0 },
    };
    for (const Spec& spec : specs) {
        auto* button = new SimpleButton(this, spec.x, spec.y, spec.image, 0, spec.frames, spec.width, spec.height,
            spec.label ? UString(spec.label) : UString());
        // A font number of 0 leaves the button's own font; the others are turned into an index by
        // taking one off.
        if (spec.font)
            button->SetFont(m_fonts[spec.font - 1]);
        m_buttons.push_back(button);
    }
}

// Called by the constructor and again by ResetView(true), so a changed theme takes effect in a
// view that is already open.
void TrackView::SetThemeBackground()
{
    m_background = IsDarkTheme() ? wxColour(32, 32, 32) : wxColour(221, 221, 221);
    SetBackgroundColour(m_background);
}

// Reads the settings that SaveViewSettings writes, under the same key names. Read returns false
// for a missing key, so a setting never saved keeps the value it has, and without a preferences
// object nothing changes.
void TrackView::LoadViewSettings(wxConfigBase* preferences)
{
    if (!preferences)
        return;
    long value = 0;
    if (preferences->Read("Waveforms", &value))
        m_layout.waveforms = value != 0;
    // This switch and "Grid Fine" are on only for exactly 1, while the other three are on for any
    // value but 0. A stored 2 would turn the waveforms on but leave this one off.
    if (preferences->Read("Waveforms Peak Only", &value))
        WaveformsPeakOnly() = value == 1;
    if (preferences->Read("AutoHScroll", &value))
        m_layout.autoHScroll = value != 0;
    if (preferences->Read("Grid On", &value))
        m_layout.gridShown = value != 0;
    if (preferences->Read("Grid Fine", &value))
        m_layout.gridFine = value == 1;
    // A stored height at or below the minimum is ignored and the default stays; one above 16 times
    // the minimum is cut to that. With a minimum of 30, a stored 30 is ignored, 31 is taken and
    // 1000 becomes 480. The limit is applied to the long, before the value is narrowed to int.
    if (preferences->Read("Track Height", &value) && value > s_metrics.minTrackHeight)
        m_layout.defaultTrackHeight = int(std::min<long>(value, 16L * s_metrics.minTrackHeight));
}

// Key names must match those in LoadViewSettings letter for letter. The switches are stored as 0
// or 1, which the loader reads back as numbers.
void TrackView::SaveViewSettings(wxConfigBase* preferences)
{
    if (!preferences)
        return;
    preferences->Write("Waveforms", m_layout.waveforms);
    preferences->Write("Waveforms Peak Only", WaveformsPeakOnly());
    preferences->Write("Track Height", long(m_layout.defaultTrackHeight));
    preferences->Write("AutoHScroll", m_layout.autoHScroll);
    preferences->Write("Grid On", m_layout.gridShown);
    preferences->Write("Grid Fine", m_layout.gridFine);
}

// Has two uses. With keepState true the session stays: pictures and colours are made again for the
// theme, while history, selection and marks survive. With false the view starts afresh for a new
// session, and those are cleared as well. Both uses scroll back to the start, rebuild the meters
// and lay the view out again.
void TrackView::ResetView(bool keepState)
{
    const Metrics& m = s_metrics;
    Session* session = Session::GetCurrent();
    if (keepState) {
        // The meter pictures are drawn in the theme's colours: render them again.
        Resources::ReleaseCached(30, false);
        for (PeakMeter* meter : m_meters)
            meter->ReloadFrames(0);
        LoadDialogIcon(this);
        // Has to be on before the cached pictures are dropped and loaded again, because the filter
        // works while a picture is made. It is taken off as soon as the buttons and the background
        // are done.
        InstallLightThemeColours();
        for (int type : { 36, 33, 46, 47 })
            Resources::ReleaseCached(type, false);
        // The two arrays and the list of image types above go together by position: type 46 is
        // button 7 with the wide width, type 47 is button 8 with the narrow width less one pixel.
        const int widths[] = { -1, -1, m.wideButton, m.narrowButton - 1 };
        const int buttons[] = { 2, 3, 7, 8 };
        for (int i = 0; i < 4; ++i)
            GetTemplateButton(buttons[i])->ReloadFrames(widths[i]);
        SetThemeBackground();
        RemoveLightThemeColours();
        ResetRegionStyles();
    }

    // The hovered and pressed items may have gone with the session's old regions, or with the
    // ruler's items cleared here: they are forgotten unread (everything is repainted below).
    m_gesture.hoverZone = -1;
    m_gesture.hoverActive = false;
    m_gesture.pressedRegion = nullptr;
    m_gesture.pressedMarker = nullptr;
    // A theme change leaves the markers alone, so the selected one is kept then. In a full reset
    // it may belong to the old session and is dropped without being read.
    if (!keepState)
        m_time.selectedMarker = nullptr;

    TranscriptsChanged() = true;
    m_time.cuePointsDirty = true;
    m_rulerItems->Clear();
    m_scrollX = 0;
    // Not a real position: SetScrollY(0) below gives the first valid one once Layout has run, and
    // only then is it handed to the scroll bar.
    m_scrollY = -1;
    m_time.firstVisibleTrack = 0;

    // The view needs at least one track. With an empty list SelectTrack returns at once and the
    // current track would stay at -1.
    if (m_tracks->empty())
        m_tracks->push_back(new Track(UString(wxString::Format(_("Track %d"), 1)), 0, 0));
    CreateMeters();

    SyncTrackNumbers();
    Layout();
    SetScrollY(0, false);
    m_vBar->SetThumbPosition(m_scrollY);
    // Makes UpdateSessionLength further down see a change and lay the view out again for any
    // session that isn't empty, even if it is as long as the one before.
    m_time.sessionLength = 0;

    if (!keepState) {
        // The steps of the history refer to regions and tracks of the session they were made in,
        // so they can't be undone in another one.
        GetCommandProcessor()->ClearCommands();
        m_clipState.askSampleRate = true;
        // False clears the list without calling RefreshRegion, which would read each region's
        // track and times. The whole view is laid out anew anyway.
        ClearRegionSelection(false);
        SetMarkIn(-1);
        SetMarkOut(-1);
        ShowEffects(-1);
        m_time.trackFlags.clear();
        // With no flags the current track alone counts as selected, hence a count of 1.
        m_time.selectedCount = 1;
        m_time.allSelected = m_time.allSelected2 = false;
        m_time.pendingDeselect = -1;
    }

    // The current track is kept if the new list still has it, otherwise the last one is taken: 5
    // becomes 2 when there are three tracks. It is set to -1 first so that SelectTrack doesn't
    // take its shortcut for a click on the track that is already current.
    const int track = std::max(0, std::min(m_time.currentTrack, int(m_tracks->size()) - 1));
    m_time.currentTrack = -1;
    SelectTrack(track, 0, false, false, false, false);

    if (session->HasVideo()) {
        m_layout.videoHeight = int(75 * m.scale);
    } else {
        m_layout.videoHeight = 0;
        // Without video the strip is closed and an existing player goes away. The view lets go of
        // the player first, so that it holds nothing of it when it is deleted.
        if (VideoPlayer::Get(false)) {
            ForgetVideoPlayer();
            VideoPlayer::Delete();
        }
    }

    UpdateSessionLength();
    ClearHover(true);
    ApplyTrackHeight(true);
    ClampScrollY(false);
    m_time.layoutReady = true;

    if (!keepState && m_commandCenter) {
        m_commandCenter->Locate(session->GetTime());
        m_time.playPosition = m_commandCenter->GetPosition();
    }
}

// Selection is kept in two ways. If trackFlags has entries, they alone decide, and there has to be
// one for each track. If it is empty, either all tracks are selected or just the current one.
bool TrackView::IsTrackSelected(int track) const
{
    if (track < 0 || track >= int(m_tracks->size()))
        return false;
    if (!m_time.trackFlags.empty())
        return m_time.trackFlags[size_t(track)] != 0;
    return m_time.allSelected || track == m_time.currentTrack;
}

// Needs a filled trackFlags and a track within it; neither is checked here. selectedCount is
// changed only when the flag really changes, which keeps it equal to the number of flags set.
void TrackView::SetTrackFlag(int track, bool on)
{
    uint8_t& flag = m_time.trackFlags[size_t(track)];
    if ((flag != 0) == on)
        return;
    flag = on ? 1 : 0;
    m_time.selectedCount += on ? 1 : -1;
    RefreshTrackHeader(track);
    RefreshTimeSelection(track, false);
}

// Goes back from separate flags to the current track alone. Any lane may lose its shading by this,
// so all of them and the headers are repainted.
void TrackView::DropTrackFlags()
{
    RefreshTimeSelection(-1, true);
    RefreshHeaderStrip();
    m_time.trackFlags.clear();
    m_time.selectedCount = 1;
    m_time.allSelected = m_time.allSelected2 = false;
}

void TrackView::RefreshHeaderStrip()
{
    RefreshRect(2, 0, s_metrics.headerWidth - 14, GetClientSize().y);
}

// Makes a track current and then works out which tracks are selected with it. Control and Shift
// edit the per-track flags, a plain click drops them unless keep is set, and a linked track brings
// in the rest of its link at the end. With defer, taking a flagged track out is not done at once
// but noted in pendingDeselect, so the selection stays as it is for now. marksValid lets the
// modifiers work before there is a time range.
void TrackView::SelectTrack(int index, int modifiers, bool keep, bool defer, bool marksValid, bool scroll)
{
    const int count = int(m_tracks->size());
    if (count == 0)
        return;
    // An index past the end means the last track; a negative one is ignored.
    index = std::min(index, count - 1);
    if (index < 0)
        return;

    // A plain click on the current track only has to undo a selection of several. The flags of a
    // linked track stay, since they are the link's own.
    if (modifiers == 0 && index == m_time.currentTrack && !keep) {
        if (!m_time.trackFlags.empty() && !GetTrackLink(index)) {
            if (defer && m_time.trackFlags[size_t(index)]) {
                m_time.pendingDeselect = index;
                m_time.pendingDeselectModifier = 0;
            } else {
                DropTrackFlags();
            }
        }
        if (scroll)
            EnsureTrackVisible(index);
        return;
    }

    // Is -1 after ResetView, which is why the loops and ranges below test it before using it as a
    // track.
    const int previous = m_time.currentTrack;
    m_time.currentTrack = index;
    if (scroll)
        EnsureTrackVisible(index);
    // The current track's shading spans its whole row, header and lane: both rows are repainted.
    for (int track : { previous, index })
        if (track >= 0) {
            RefreshTrackHeader(track);
            RefreshTrackRow(track);
        }

    // The modifiers set flags only where a time range exists or the caller vouches for one with
    // marksValid.
    const bool modified = (modifiers & (wxMOD_CONTROL | wxMOD_SHIFT)) != 0;
    if (modified && (marksValid || HasTimeSelection())) {
        // The first modified click turns the short form of the selection into flags before it
        // changes them. With four tracks, 1 current and Control on 3, the flags start as 0,1,0,0
        // with a count of 1 and end as 0,1,0,1 with a count of 2. If all were selected, the
        // previous track already has its flag and isn't counted twice.
        if (m_time.trackFlags.empty()) {
            m_time.trackFlags.assign(size_t(count), m_time.allSelected ? 1 : 0);
            m_time.selectedCount = m_time.allSelected ? count : 0;
            if (previous >= 0 && previous < count && !m_time.trackFlags[size_t(previous)]) {
                m_time.trackFlags[size_t(previous)] = 1;
                ++m_time.selectedCount;
            }
        }
        // Control toggles the track. Only switching off can be put off with defer; switching on
        // happens at once.
        if (modifiers & wxMOD_CONTROL) {
            if (!m_time.trackFlags[size_t(index)])
                SetTrackFlag(index, true);
            else if (defer) {
                m_time.pendingDeselect = index;
                m_time.pendingDeselectModifier = modifiers;
            } else
                SetTrackFlag(index, false);
        }
        // Shift adds the tracks from the previous current one to this one, both included and in
        // either direction: from 1 to 3 it sets 1, 2 and 3. It never clears a flag outside that
        // range. The starting point is the track current before this call, not that of an earlier
        // click.
        if (modifiers & wxMOD_SHIFT) {
            const int from = previous >= 0 ? std::min(previous, index) : index;
            const int to = previous >= 0 ? std::max(previous, index) : index;
            for (int t = from; t <= to; ++t)
                SetTrackFlag(t, true);
        }
        m_time.allSelected = m_time.allSelected2 = m_time.selectedCount == count;
    }

    // Also catches the Control click that switches off the last flagged track: the count is then
    // 0, and the selection falls back to the current track instead of being empty.
    if (!m_time.trackFlags.empty() && !keep && (!modified || m_time.selectedCount == 0)) {
        if (defer && m_time.trackFlags[size_t(index)]) {
            m_time.pendingDeselect = index;
            m_time.pendingDeselectModifier = modifiers;
        } else {
            DropTrackFlags();
        }
    }

    // Comes last, so a link overrides what the modifiers did: the flags end up being exactly its
    // members. In a session of four tracks with 0 and 2 linked, a click on 2 gives 1,0,1,0 and a
    // count of 2.
    if (Track::List* link = GetTrackLink(m_time.currentTrack)) {
        if (m_time.trackFlags.empty()) {
            m_time.trackFlags.assign(size_t(count), 0);
            m_time.selectedCount = 0;
        }
        for (int t = 0; t < count; ++t) {
            const Track* track = (*m_tracks)[size_t(t)];
            SetTrackFlag(t, std::find(link->begin(), link->end(), track) != link->end());
        }
        m_time.allSelected = m_time.allSelected2 = m_time.selectedCount == count;
    }
}

// Finds the first link that holds the track, comparing track pointers and not numbers, so
// renumbering doesn't matter. Null for a track out of range or in no link. The list returned still
// belongs to m_trackLinks: callers must not delete it.
Track::List* TrackView::GetTrackLink(int track)
{
    if (track < 0 || track >= int(m_tracks->size()))
        return nullptr;
    const Track* wanted = (*m_tracks)[size_t(track)];
    for (const auto& link : *m_trackLinks)
        if (link && std::find(link->begin(), link->end(), wanted) != link->end())
            return link.get();
    return nullptr;
}

// Sets or, with -1, removes the start of the time range, and keeps three places in step: the
// view's own value, the command centre's mark and the marker with id 1. The marker list can lead
// back here through OnMarkerChanged; the test for an unchanged value ends that circle.
void TrackView::SetMarkIn(int ms)
{
    if (ms == m_time.markIn)
        return;
    const int old = m_time.markIn;
    if (ms == -1 && old >= 0) {
        // The range's marker goes from the list too, which repaints around it through
        // OnMarkerChanged; without one the view repaints itself.
        if (Marker* marker = m_markers ? m_markers->FindById(1) : nullptr)
            m_markers->Remove(marker);
        else
            OnMarkerChanged(old, nullptr);
    }
    // Repainted once with the old mark and once with the new one at the end. When the start moves
    // from 1000 to 3000 with the end at 5000, only the first call covers 1000 to 3000, where the
    // shading has to go.
    RefreshTimeSelection(-1, false);
    // Set before the marker is added below, so that a call coming back with the same time returns
    // at the first test.
    m_time.markIn = ms;
    if (m_commandCenter)
        m_commandCenter->SetMarkPoint(ms, false, false, 0);
    if (ms >= 0 && m_markers)
        m_markers->Add(ms, 1, m_inName.ToWxString(), false);
    // Until now the command centre's marks came from the selected regions, through
    // MarksFromSelection, and not from the view's own range. Once a real mark is set, the other
    // end must be sent too, or the range would mix this start with a region's end. That other end
    // may be -1.
    if (m_time.marksFollowRegions) {
        m_time.marksFollowRegions = false;
        if (m_commandCenter)
            m_commandCenter->SetMarkPoint(m_time.markOut, true, false, 0);
    }
    RefreshTimeSelection(-1, false);
    if (HasTimeSelection())
        m_time.timeSelectionChanged = true;
}

// The counterpart of SetMarkIn for the end of the range: marker id 2, and true as the second
// argument of SetMarkPoint. The same order of steps keeps OnMarkerChanged from calling in circles.
void TrackView::SetMarkOut(int ms)
{
    if (ms == m_time.markOut)
        return;
    const int old = m_time.markOut;
    if (ms == -1 && old >= 0) {
        if (Marker* marker = m_markers ? m_markers->FindById(2) : nullptr)
            m_markers->Remove(marker);
        else
            OnMarkerChanged(old, nullptr);
    }
    RefreshTimeSelection(-1, false);
    m_time.markOut = ms;
    if (m_commandCenter)
        m_commandCenter->SetMarkPoint(ms, true, false, 0);
    if (ms >= 0 && m_markers)
        m_markers->Add(ms, 2, m_outName.ToWxString(), false);
    if (m_time.marksFollowRegions) {
        m_time.marksFollowRegions = false;
        if (m_commandCenter)
            m_commandCenter->SetMarkPoint(m_time.markIn, false, false, 0);
    }
    RefreshTimeSelection(-1, false);
    if (HasTimeSelection())
        m_time.timeSelectionChanged = true;
    // Taking the end of the range away also ends a selection of all tracks: only the current one
    // stays selected, so the headers are repainted. SetMarkIn has no such step.
    if (ms == -1 && m_time.allSelected) {
        m_time.allSelected = m_time.allSelected2 = false;
        m_time.trackFlags.clear();
        m_time.selectedCount = 1;
        RefreshHeaderStrip();
    }
}

// Moves the play position and, with extend, stretches or trims the range from the old position to
// the new one. With a range of 1000 to 5000 and play at 3000, going to 2000 moves the start to
// 2000 and going to 4000 moves the end to 4000. With play outside the range, at 7000, going to
// 9000 makes a new range of 7000 to 9000.
void TrackView::LocateTo(int ms, bool extend)
{
    if (extend) {
        // Read before Locate below replaces it: the extension is measured from where play was.
        const int play = m_time.playPosition;
        const bool inside = HasTimeSelection() && play >= m_time.markIn && play <= m_time.markOut;
        if (inside && play > ms)
            SetMarkIn(ms);
        else if (inside && play < ms)
            SetMarkOut(ms);
        else {
            SetMarkIn(std::min(play, ms));
            SetMarkOut(std::max(play, ms));
        }
    }
    if (m_commandCenter) {
        m_commandCenter->Locate(ms);
        // The view takes over the position that the command centre reports, not the one it asked
        // for.
        m_time.playPosition = m_commandCenter->GetPosition();
    }
    m_time.selectedMarker = nullptr;
}

// A region already selected is moved to the end rather than added twice, so the last entry is the
// one selected most recently. m_selection and m_selectionCollection must hold the same regions,
// which is why each step is done on both.
void TrackView::AddToSelection(Region* region)
{
    if (!region)
        return;
    auto at = std::find(m_selection.begin(), m_selection.end(), region);
    if (at != m_selection.end())
        m_selection.erase(at);
    m_selectionCollection->Remove(region);
    m_selection.push_back(region);
    m_selectionCollection->Add(region);
    RefreshRegion(region);
}

// Returns whether anything was selected. The repaint is asked for first, while the list still
// names the regions; the painting itself comes later and finds them unselected.
bool TrackView::ClearRegionSelection(bool refresh)
{
    if (m_selection.empty())
        return false;
    if (refresh)
        for (Region* region : m_selection)
            RefreshRegion(region);
    m_gesture.lastPressedRegion = nullptr;
    m_selection.clear();
    m_selectionCollection->Clear();
    return true;
}

// Drops the view's references to a region that is about to go and returns whether it was selected.
// The pressed pointers are cleared before the selection is searched, because a region can be
// pressed without being selected. It must still be alive here, as its place is repainted.
bool TrackView::ForgetRegion(Region* region)
{
    if (region == m_gesture.lastPressedRegion)
        m_gesture.lastPressedRegion = nullptr;
    if (region == m_gesture.pressedRegion)
        m_gesture.pressedRegion = nullptr;
    auto at = std::find(m_selection.begin(), m_selection.end(), region);
    if (at == m_selection.end())
        return false;
    RefreshRegion(region);
    m_selection.erase(at);
    m_selectionCollection->Remove(region);
    // Without a range of the view's own, the command centre's marks follow the regions that stay
    // selected. If this was the last one, MarksFromSelection clears both marks.
    if (m_time.markIn < 0 && m_time.markOut < 0) {
        m_time.marksFollowRegions = true;
        MarksFromSelection();
    }
    return true;
}

// Sends the span from the earliest start to the latest end of the selected regions to the command
// centre: regions at 2000 to 5000 and 4000 to 9000 give 2000 and 9000. The view's own markIn and
// markOut aren't changed, and with nothing selected both marks become -1.
void TrackView::MarksFromSelection()
{
    int64_t first = -1, last = -1;
    for (const Region* region : m_selection) {
        if (first < 0 || region->GetStart() < first)
            first = region->GetStart();
        last = std::max<int64_t>(last, region->GetEnd());
    }
    if (!m_commandCenter)
        return;
    // Region times are 64 bits wide and marks 32, so an end beyond the largest int is cut to it
    // instead of wrapping to a negative value.
    const int32_t in = first < 0 ? -1 : int32_t(first);
    const int32_t out = last < 0 ? -1 : int32_t(std::min<int64_t>(last, INT32_MAX));
    // The end is taken away before the start moves. Otherwise a new start of 6000 would stand for
    // a moment with an old end of 5000.
    m_commandCenter->SetMarkPoint(-1, true, false, 0);
    m_commandCenter->SetMarkPoint(in, false, false, 0);
    m_commandCenter->SetMarkPoint(out, true, false, 0);
}

// Returns a copy made under the lock, since RefreshRect may change the rectangle from another
// thread.
wxRect TrackView::GetDirtyRect() const
{
    std::lock_guard<std::mutex> lock(m_dirtyMutex);
    return m_dirty;
}

// Reads and empties the rectangle under one lock. Done in two steps, an area added between them
// would be lost and never painted.
wxRect TrackView::TakeDirtyRect()
{
    std::lock_guard<std::mutex> lock(m_dirtyMutex);
    return std::exchange(m_dirty, wxRect());
}

// Adds an area to the one rectangle waiting to be painted and asks for its repaint; may be called
// from any thread. The pending area is the box around all requests: two small ones in opposite
// corners of the view make it the whole view. Empty sizes are ignored.
void TrackView::RefreshRect(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const wxRect rect(x, y, width, height);
    wxRect dirty;
    {
        std::lock_guard<std::mutex> lock(m_dirtyMutex);
        // An area inside the pending one has already been asked for. This holds only as long as
        // painting empties the rectangle with TakeDirtyRect; otherwise later requests would be
        // swallowed here.
        if (!m_dirty.IsEmpty() && m_dirty.Contains(rect))
            return;
        m_dirty = m_dirty.IsEmpty() ? rect : m_dirty.Union(rect);
        // Copied so that the lock can end before the repaint is asked for. The mutex isn't
        // recursive, so code reached from there may call GetDirtyRect without blocking itself.
        dirty = m_dirty;
    }
    // wxWidgets windows may be touched only from the main thread; other threads send the rectangle
    // over as an event.
    if (wxIsMainThread())
        Refresh(false, &dirty);
    else
        PostRefreshRect(dirty);
}

// Passes a repaint on, but cuts one that reaches below the client area. With a last height of 600,
// a usable height of 580 and a rectangle from 500 that is 200 high, 100 rows are left. One that
// starts at 590 is dropped, as it lies wholly below the usable part.
void TrackView::Refresh(bool eraseBackground, const wxRect* rect)
{
    if (!rect) {
        PaneView::Refresh(eraseBackground, nullptr);
        return;
    }
    const int lastHeight = m_layout.lastClientSize.y;
    if (rect->y + rect->height - 1 < lastHeight) {
        PaneView::Refresh(eraseBackground, rect);
        return;
    }
    if (rect->y < m_layout.usableHeight) {
        wxRect inside = *rect;
        inside.width = std::min(inside.width, m_layout.usableWidth - inside.x);
        inside.height = std::min(inside.height, lastHeight - inside.y);
        if (inside.width > 0 && inside.height > 0)
            PaneView::Refresh(false, &inside);
    }
}

// Repaints the lanes under the time range: all of them plus the headers with all, a single one for
// a track of 0 or more, otherwise those now selected. The last form reads the flags, so they must
// be up to date when it is called. Without a range it does nothing.
void TrackView::RefreshTimeSelection(int track, bool all)
{
    if (!HasTimeSelection())
        return;
    // Begins one millisecond early so that the edge of the range is repainted too.
    const int x1 = TimeToX(m_time.markIn - 1);
    const int x2 = TimeToX(m_time.markOut);
    const int count = int(m_tracks->size());
    if (all) {
        for (int t = 0; t < count; ++t)
            RefreshTrackSpan(t, x1, x2);
        RefreshRect(0, 0, s_metrics.headerWidth, GetClientSize().y);
    } else if (track >= 0) {
        RefreshTrackSpan(track, x1, x2);
    } else {
        for (int t = 0; t < count; ++t)
            if (IsTrackSelected(t))
                RefreshTrackSpan(t, x1, x2);
    }
}

// A negative track repaints the whole header strip. The bottom of a row is the top of the next, so
// for the last track GetTrackY is asked for the index one past the end.
void TrackView::RefreshTrackHeader(int track)
{
    const int width = s_metrics.headerWidth - 14;
    if (track < 0) {
        RefreshRect(2, 0, width, GetClientSize().y);
        return;
    }
    const int top = GetTrackY(track) + 1;
    RefreshRect(2, top, width, GetTrackY(track + 1) - top);
}

// Both x1 and x2 belong to the span, hence the added 1. If x2 lies left of x1 the width is 0 or
// less and RefreshRect ignores the call.
void TrackView::RefreshTrackSpan(int track, int x1, int x2)
{
    if (track < 0 || track >= int(m_tracks->size()))
        return;
    const int top = GetTrackY(track) + 1;
    RefreshRect(x1, top, x2 - x1 + 1, GetTrackY(track + 1) - top);
}

// Repaints the region where it is now, so a caller that moves it has to call this before and after
// the move. The box starts two pixels to the left to take in the border.
void TrackView::RefreshRegion(Region* region)
{
    if (!region)
        return;
    const int track = region->GetTrack();
    const int top = GetTrackY(track) + 1;
    RefreshRect(TimeToX(region->GetStart()) - 2, top, LengthToPixels(region->GetLength()) + 3,
        GetTrackY(track + 1) - top);
    // More than a repaint: the region's wave brush is invalidated with it, so changed content
    // isn't drawn from the old one.
    region->InvalidateWaveBrush();
}

// Lays the view out again only when the length really changed, and returns whether it did.
// ResetView sets the stored length to 0 to bring this about.
bool TrackView::UpdateSessionLength()
{
    const int length = Session::GetCurrent()->GetLength();
    if (length == m_time.sessionLength)
        return false;
    m_time.sessionLength = length;
    Layout();
    return true;
}

// The area of the highlighted item, worked out afresh from its present place: a region for zone 0,
// a marker's flag for zone 1. An empty rectangle means that nothing is highlighted or that the
// region is out of view.
wxRect TrackView::GetHoverRect() const
{
    const Metrics& m = s_metrics;
    // Worked out in double and limited to the range of int, because a far time at a high zoom
    // doesn't fit, and converting such a value to int would be undefined.
    auto X = [this, &m](int64_t t) {
        const double x = m.headerWidth - ScrollPixels() + std::trunc(double(t - m_time.timeOrigin) * m_layout.zoom + 0.5);
        return int(std::clamp(x, double(INT_MIN), double(INT_MAX)));
    };
    if (m_gesture.hoverZone == 0 && m_gesture.pressedRegion) {
        const int track = m_gesture.pressedRegion->GetTrack();
        const int64_t visibleStart = int64_t(m_time.timeOrigin) + m_time.scrollOrigin;
        // Only the visible part of the region counts. With 10000 to 20000 in view, a region at
        // 5000 to 12000 gives 10000 to 12000; one at 1000 to 5000 gives an end before the start
        // and so an empty rectangle.
        const int64_t from = std::max<int64_t>(m_gesture.pressedRegion->GetStart(), visibleStart);
        const int64_t to = std::min<int64_t>(m_gesture.pressedRegion->GetEnd(), visibleStart + m_time.visibleLength);
        if (to < from)
            return wxRect();
        const int y = GetTrackY(track) + 2;
        return wxRect(X(from) - 1, y, X(to) - X(from) + 3, GetTrackY(track + 1) - y);
    }
    if (m_gesture.hoverZone == 1 && m_gesture.pressedMarker) {
        // The flag is centred on the marker's time. With a label strip of 16 the area starts 11
        // pixels left of it and is 21 wide, a little more than the flag itself.
        const int flag = m.labelStrip;
        return wxRect(X(m_gesture.pressedMarker->GetTime()) - flag / 2 - 3, m.labelStrip + 1, flag + 5, flag - 2);
    }
    return wxRect();
}

void TrackView::ClearHover(bool clearState)
{
    if (m_gesture.hoverZone == -1)
        return;
    // Taken before the state is cleared, since it is worked out from the pressed region or marker.
    const wxRect rect = GetHoverRect();
    if (rect.width <= 0)
        return;
    RefreshRect(rect.x - 1, rect.y - 1, rect.width + 2, rect.height + 2);
    if (clearState) {
        m_gesture.hoverZone = -1;
        m_gesture.hoverActive = false;
        m_gesture.pressedRegion = nullptr;
        m_gesture.pressedMarker = nullptr;
    }
}

// Gives the tracks their place in the list as their number; to be called after tracks have been
// added, removed or moved. The command centre is reset only if a number changed.
void TrackView::SyncTrackNumbers()
{
    bool changed = false;
    for (size_t i = 0; i < m_tracks->size(); ++i)
        changed = (*m_tracks)[i]->SetNumber(int32_t(i)) || changed;
    if (changed && m_commandCenter)
        m_commandCenter->Reset(true);
}

// A step may change any part of the view, so all of it is repainted and not just the pending
// rectangle.
void TrackView::OnUndoEvent(wxCommandEvent& event)
{
    PaneView::OnUndo(event);
    PaneView::Refresh(false, nullptr);
}

void TrackView::OnRedoEvent(wxCommandEvent& event)
{
    PaneView::OnRedo(event);
    PaneView::Refresh(false, nullptr);
}


// Hears about two properties: "Bypass" of the plug-ins in the open effects panel, which repaints
// the panel, and "Title" of file metadata, which names the regions waiting for it. The destructor
// removes both kinds of listener.
void TrackView::OnPropertyChanged(N::Element* element, const UString& name, N::Property*)
{
    if (m_panel.effectsTrack >= 0 && name == UString("Bypass"))
        RefreshRect(m_panel.effectsRect.x, m_panel.effectsRect.y, m_panel.effectsRect.width, m_panel.effectsRect.height);
    else if (name == UString("Title"))
        NameRegionsFromTitle(element);
}

// Repaints what a marker at this time covers, its flag and its line down the whole view, and
// nothing if the time is out of view. With the marker at x 200 and a label strip of 16, the flag's
// area is 191 to 208 and the line's 199 to 201.
void TrackView::OnMarkerChanging(int time, Marker*)
{
    const Metrics& m = s_metrics;
    const int64_t rel = int64_t(time) - m_time.timeOrigin;
    if (rel < m_time.scrollOrigin || rel > int64_t(m_time.scrollOrigin) + m_time.visibleLength)
        return;
    const int x = TimeToX(time);
    RefreshRect(x - 1 - m.labelStrip / 2, m.labelStrip, m.labelStrip + 2, m.markerStrip + m_layout.videoHeight);
    RefreshRect(x - 1, 0, 3, GetClientSize().y);
}

// Where the marker list reports a change. The markers with ids 1 and 2 are the ends of the time
// range, so their time goes to SetMarkIn or SetMarkOut, which return at once if they already have
// it. No marker and a time of -1 repaints everything.
void TrackView::OnMarkerChanged(int time, Marker* marker)
{
    const int id = marker ? marker->GetId() : 0;
    if (marker && id == 2)
        SetMarkOut(marker->GetTime());
    else if (marker && id == 1)
        SetMarkIn(marker->GetTime());
    else if (marker && marker->IsChapter())
        TranscriptsChanged() = true;
    else if (!marker && time == -1)
        PaneView::Refresh(false, nullptr);
    OnMarkerChanging(time, marker);
    // The ends of the range are no cue points. A call without a marker has id 0 and so counts as a
    // change here, including the ones SetMarkIn and SetMarkOut make when they find no marker to
    // remove.
    if (id != 1 && id != 2) {
        const int64_t rel = int64_t(time) - m_time.timeOrigin;
        if (rel >= m_time.scrollOrigin && rel <= int64_t(m_time.scrollOrigin) + m_time.visibleLength)
            m_time.markersChanged = true;
        m_time.cuePointsDirty = true;
    }
}
