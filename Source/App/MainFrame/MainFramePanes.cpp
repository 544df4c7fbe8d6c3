// The main window's docked panes, created at start-up in a fixed order with fixed descriptions
// (a stored layout names them by these pane names), and the main toolbar's tools.
#include "App/MainFrame/FileCommandHooks.h"
#include "App/MainFrame/MainFrame.h"

#include "Dialogs/ExportDialog.h"
#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Export/ExportFormats.h"
#include "AudioFiles/Markers/OfflineFiles.h"
#include "AudioFiles/Wave/DocumentImport.h"
#include "Dialogs/ImportMediaItem.h"
#include "Dialogs/MusicReport.h"
#include "Dialogs/PropertiesDialog.h"
#include "Dialogs/RegionProperties.h"
#include "Dialogs/TrackViewChoosers.h"
#include "Docking/ToolBar/ToolBar.h"
#include "Effects/Dsp/MeterHistory.h"
#include "Foundation/Audio/MeterMode.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Engine/Core/AudioEngine.h"
#include "Foundation/Files/Resources.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Text/TextUtils.h"
#include "Panes/ClipboardView.h"
#include "Panes/MarkerList.h"
#include "Panes/PaneHooks.h"
#include "Panes/ToolView.h"
#include "Panes/Video/VideoFilePlayer.h"
#include "Publishing/PublishDialog.h"
#include "Session/Document/Session.h"
#include "Session/Library/Favorites.h"
#include "Session/Pool/DecodeAudioFile.h"
#include "TrackView/State/TrackView.h"
#include "TrackView/Commands/TrackViewDialogs.h"
#include "TrackView/MixWizard/MixWizardDialog.h"
#include "Transcription/Dialog/TranscriptionDialog.h"
#include "Transcription/Manuscript/Manuscript.h"
#include "Transcription/Manuscript/ManuscriptHooks.h"

#include <wx/app.h>
#include <wx/utils.h>
#include <wx/filename.h>
#include <wx/translation.h>

namespace {

// Where panes that the manager moves are first made.
const wxPoint kOffScreen(-32768, -32768);

// Fields without a parameter keep PaneInfo's defaults; CreatePanes sets best_size or max_size
// afterwards where a pane needs them. The name is the key for GetPane and the stored layouts, so
// it stays untranslated, unlike the caption.
PaneInfo Describe(const wxString& name, const wxString& caption, int direction, int layer, int row, int position,
    uint32_t state)
{
    PaneInfo info;
    info.name = name;
    info.caption = caption;
    info.direction = direction;
    info.layer = layer;
    info.row = row;
    info.position = position;
    // The state is replaced as a whole, so a caller passes the complete set of bits; OnCreatePane
    // instead adds its flags to the defaults.
    info.state = state;
    return info;
}

} // namespace

// Hooks are set here along with the panes, those of the manuscript before its window is made. The
// hooks that capture this are valid only while this frame lives; the others look the frame up at
// each call.
void MainFrame::CreatePanes(wxConfigBase* preferences)
{
    const double s = GetInterfaceScale();

    // Three members point to this one window. Until it exists m_view is null, which AskSaveChanges
    // and MarkSaved take as nothing to save.
    m_view = new TrackView(this, wxID_ANY, kOffScreen, wxSize(200, 150), wxBORDER_NONE | wxCLIP_CHILDREN, preferences);
    m_trackView = m_view;
    m_content = m_view;
    // A recording's new files are in the backup at once.
    TrackView::AutosaveHook() = [this] { Autosave(); };
    // The track view's favourites commands work on the favourites library.
    TrackView::FavoritesHook() = [] { return static_cast<Clipboard*>(Favorites::Get()); };
    GetTrackViewDialogHooks().RunRegionProperties = &RegionProperties::Run;
    GetTrackViewDialogHooks().RunImportChooser = &TrackViewChoosers::RunImport;
    GetTrackViewDialogHooks().RunExport = &ExportDialog::Run;
    GetTrackViewDialogHooks().RunMixWizard = &MixWizardDialog::Run;
    GetTrackViewDialogHooks().RunTranscription = &TranscriptionDialog::Run;
    GetTranscriptionDialogHooks().SetBackupNeeded = &MainFrame::SetBackupNeeded;
    // The session's Export: the same dialog over the whole session.
    GetFileCommandHooks().RunExport = [](wxWindow* parent, const wxString& name, int length, wxString* folder,
                                          int flags) {
        ExportDialog dialog(parent, name, length, folder, flags);
        ExportChoice choice;
        choice.path = dialog.Execute();
        // An empty path means no export was chosen. The choice goes back without an encoder or
        // loudness set, so the caller has to test the path first.
        if (choice.path.empty())
            return choice;
        dialog.PrepareExport(Session::GetCurrent()->GetMetaData(), length);
        choice.encoder = dialog.GetEncoder();
        choice.loudness = dialog.GetLoudnessTarget();
        return choice;
    };
    GetFileCommandHooks().RunProperties = &PropertiesDialog::Run;
    GetFileCommandHooks().RunMusicReport = &MusicReport::Run;
    GetFileCommandHooks().RunPublish = [](wxWindow* parent) {
        PublishDialog dialog(parent);
        // Declared after the dialog, so the marker ends before the dialog it refers to is
        // destroyed.
        ModalDialogMarker::Scope marker(static_cast<wxWindow*>(&dialog));
        return dialog.ShowModal();
    };
    // A publish run renders the whole session as Export does (to its end marker), in the export
    // format of the path's extension with its default preset; ".wav" is 16-bit WAV, and another
    // extension without its format (MP3 without LAME) fails rather than mislabel the file.
    PublishDialog::MetadataHook() = &PropertiesDialog::RunInfoOnly;
    // Returns true only after the export has ended. The tests for an empty session and for a
    // missing format come first, so those failures leave playback and the engine alone.
    PublishDialog::RenderHook() = [this](const wxString& path) {
        Session* session = Session::GetCurrent();
        int32_t length = session ? session->GetLength() : 0;
        if (length == 0)
            return false;
        // For "wav" both keep these values and go to the engine as they are; the branch below
        // fills them for other formats.
        WaveFormat* encoder = nullptr;
        double loudness = 0;
        // Lower case lets "Mix.WAV" take the WAV route as "Mix.wav" does.
        const wxString extension = wxFileName(path).GetExt().Lower();
        if (extension != "wav") {
            ExportFormats* formats = ExportFormats::Get();
            const int index = formats->FindFormatForExtension(UString(extension), false);
            if (index < 0)
                return false;
            UStringArray presets;
            int32_t preset = 0;
            // The format's own default preset replaces whichever one GetPresets hands back. The 0
            // above stands in when GetPresets sets none.
            if (formats->GetPresets(index, presets, preset))
                if (ExportFormat* format = formats->GetExportFormat(index))
                    preset = format->m_defaultPreset;
            if (!formats->GetWaveFormat(index, preset, &encoder))
                return false;
            loudness = formats->GetNormalization(index, preset);
        }
        OfflineFiles::Start();
        // With a length of 180000 and a marker found at 178500, the export runs from 0 to 178500;
        // when no marker is found the full length stays.
        if (Marker* end = Markers::Get()->FindNear(length, false, 5000))
            length = end->GetTime();
        m_transport.Stop();
        if (!AudioEngine::Get())
            RestartAudio();
        // Fetched again after the restart, which may not have produced an engine; in that case the
        // run fails here.
        AudioEngine* engine = AudioEngine::Get();
        if (!engine || !engine->Export(path, 0, length, encoder, loudness))
            return false;
        // The export runs on its worker: the run goes on once the file is complete, the events
        // (the progress display's among them) handled meanwhile.
        while (engine->IsExporting()) {
            // With true, Yield returns quietly when a yield is already under way instead of
            // raising an assertion. Other handlers can run inside this loop, and the sleep keeps
            // it from using a whole processor core while it waits.
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        return true;
    };
    // The folder is asked for at each call, not stored at start-up.
    GetTrackViewDialogHooks().RunMediaItem = [](wxWindow* parent, const wxString& title, wxString& path) {
        return ImportMediaItem::Run(parent, title, MediaItemFolder(), path);
    };
    // Both functions check the remembered folder at each call: if "/a/b/c" has lost its last
    // folder, the caller gets "/a/b", or the documents folder when that is a mount root.
    GetTrackViewDialogHooks().ImportFolder = &MainFrame::GetImportPath;
    GetTrackViewDialogHooks().ExportFolder = &MainFrame::GetExportPath;
    GetTrackViewDialogHooks().ShowManuscript = [] {
        if (auto* frame = wxTheApp ? dynamic_cast<MainFrame*>(wxTheApp->GetTopWindow()) : nullptr)
            frame->ShowManuscript();
    };
    // Without a main frame as top window the answer is false, so a caller sees an unmodified
    // session and not an error.
    GetTrackViewDialogHooks().IsFrameModified = [] {
        auto* frame = wxTheApp ? dynamic_cast<MainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
        return frame && frame->IsModifiedFlag();
    };
    TrackView::PromptSampleRateHook() = [this](int rate) { return PromptSampleRate(rate); };
    m_paneManager.AddPane(m_view, Describe("EditView", wxString(), PaneDirectionCentre, 0, 0, 0, 0x300));

    // GetEventHandler is used instead of the window itself so that handlers pushed onto the window
    // see the events too. Callers must expect null while there is no frame or track view.
    GetManuscriptHooks().GetTrackViewHandler = []() -> wxEvtHandler* {
        auto* frame = wxTheApp ? dynamic_cast<MainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
        return frame && frame->GetTrackView() ? frame->GetTrackView()->GetEventHandler() : nullptr;
    };
    GetManuscriptHooks().GetMainWindowHandler = []() -> wxEvtHandler* {
        auto* frame = wxTheApp ? dynamic_cast<MainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
        return frame ? frame->GetEventHandler() : nullptr;
    };
    GetManuscriptHooks().GetExportPath = [] { return wxString(MainFrame::GetExportPath()); };
    auto* manuscript = new Manuscript(this, wxSize(int(600 * s), int(300 * s)));
    // OnCreatePane describes this pane a second time, for when it is made anew. Name, label,
    // direction, layer, row and window size agree in both places; change them together, or a
    // reopened pane will differ from the first one.
    m_paneManager.AddPane(manuscript,
        Describe("Manuscript", StripMenuLabel(_("&Manuscript\tCtrl+Alt+S")), PaneDirectionBottom, 0, 1, 0, 0x2017FC));

    auto* clipboard = new ClipboardView(this, wxSize(int(200 * s), 600), nullptr, 0);
    m_paneManager.AddPane(clipboard,
        Describe("Clipboard", StripMenuLabel(_("&Clipboard\tCtrl+Alt+C")), PaneDirectionRight, 1, 0, 0, 0x2007FC));

    GetPaneHooks().GetSessionPath = [] { return MainFrame::GetSessionPath(); };
    // The engine, the transport and the track view reach the video through VideoPlayer::Get.
    VideoFilePlayer::Install();
    // A media file with a picture opened as a document becomes the session's video.
    GetPoolSessionHooks().IsOpeningDocument = [] { return ImportingDocument(); };
    auto* markers = new MarkerList(this, wxID_ANY, wxSize(int(200 * s), 200));
    m_paneManager.AddPane(markers,
        Describe("Markers", StripMenuLabel(_("Mar&kers\tCtrl+Alt+M")), PaneDirectionRight, 0, 0, 1, 0x2007FE));

    // The 15 is added after scaling: a scale of 1 gives 1015 by 48, a scale of 1.5 gives 1515 by
    // 72.
    const wxSize transportSize(int(1000 * s) + 15, int(48 * s));
    m_transportView = new ToolView(this, wxID_ANY, kOffScreen, transportSize, wxBORDER_NONE);
    m_transportView->SetMinSize(m_transportView->GetSize());
    // In "EBU R128" the master meter's levels are loudness figures, which the transport bar
    // lowers itself: an empty slot (0) must not overwrite them.
    GetMeterHistoryHooks().IsLoudnessMode = [] { return GetMeterModeFlags().loudness.load(std::memory_order_relaxed); };
    // This caption lasts until the pane is toggled from the View menu: OnTogglePane then sets it
    // from the command's label, "&Transport".
    PaneInfo transport = Describe("Transport", _("Transport bar"), PaneDirectionBottom, 10, 1, 0, 0x202AFC);
    transport.best_size = transportSize;
    m_paneManager.AddPane(m_transportView, transport);

    m_toolbar = new ToolBar(this, wxID_ANY);
    // The toolbar must exist before it is filled, and Realize comes after the last tool because it
    // lays out those added so far.
    FillToolBar();
    m_toolbar->Realize();
    PaneInfo toolbar = Describe("Toolbar", _("Toolbar"), PaneDirectionTop, 10, 1, 0, 0x202AF0);
    // Only the height follows the interface scale: at 1.5 the limit is 1600 by 72.
    toolbar.max_size = wxSize(1600, int(48 * s));
    m_paneManager.AddPane(m_toolbar, toolbar);
}

void MainFrame::FillToolBar()
{
    // A null label makes a separator. Every other row needs a help string that is not null, since
    // FillToolBar reads its first character; an empty one makes the plain label the help text.
    struct Tool {
        int id;
        int icon;
        const char* label;
        const char* help;
    };
    // The ids are those of the menu items, so a button and its menu entry send the same command.
    // The texts stay untranslated in this static table and are looked up at each filling.
    static const Tool kTools[] = {
        { wxID_NEW, 19, "&New\tCtrl+N", "New Session" },
        { wxID_OPEN, 20, "&Open...\tCtrl+O", "Open Session" },
        { wxID_SAVE, 27, "&Save\tCtrl+S", "Save Session" },
        { 6000, 61, "&Import...\tCtrl+T", "Import Files" },
        { 6005, 10, "&Export...\tCtrl+E", "Export Session to Disk" },
        { 6020, 66, "P&ublish...\tCtrl+U", "Publish Session" },
        { 0, 0, nullptr, nullptr },
        { wxID_CUT, 7, "Cu&t\tCtrl+X", "" },
        { wxID_COPY, 5, "&Copy\tCtrl+C", "" },
        { wxID_PASTE, 21, "&Paste\tCtrl+V", "" },
        { 6125, 13, "&Insert\tCtrl+I ", "" },
        { wxID_DELETE, 3, "&Clear\tDelete", "" },
        { 6126, 62, "&Split\tCtrl+B", "" },
        { 0, 0, nullptr, nullptr },
        { wxID_UNDO, 37, "&Undo\tCtrl+Z", "" },
        { wxID_REDO, 24, "&Redo\tCtrl+Y", "" },
        { 0, 0, nullptr, nullptr },
        { wxID_ZOOM_OUT, 39, "Zoom &Out\tCtrl+-", "" },
        { wxID_ZOOM_IN, 38, "Zoom &In\tCtrl++", "" },
    };
    m_toolbar->SetToolBitmapSize(wxSize(16, 16));
    for (const Tool& tool : kTools) {
        // Separators have to leave the loop here, before their null help is read below.
        if (!tool.label) {
            m_toolbar->AddSeparator();
            continue;
        }
        const wxString help = *tool.help ? wxGetTranslation(tool.help) : wxString();
        AddToolbarTool(m_toolbar, tool.id, tool.icon, wxGetTranslation(tool.label), help);
    }
}

// Returns false and adds nothing when the icon is missing or invalid; FillToolBar ignores the
// result, so such a button is simply left out.
bool MainFrame::AddToolbarTool(PaneToolBar* toolbar, int id, int icon, const wxString& label, const wxString& help)
{
    // The cast cuts the fraction off: a scale of 1.5 asks for 30 pixels, 1.33 for 26.
    const int size = int(GetInterfaceScale() * 20);
    Resources::Entry* entry = Resources::Find(icon, 0, size, size);
    if (!entry || !entry->object || !entry->object->IsOk())
        return false;
    const wxString plain = StripMenuLabel(label);
    wxString text = plain;
    // "Zoom &In\tCtrl++" becomes "Zoom In" as help text and "IN" on the button. Replace is
    // case-sensitive, so the words have to go before the text is put in capitals.
    text.Replace("Zoom ", wxString());
    text.Replace("zoomen", wxString());
    // The icon number goes along as the tool's user data, so the resource can be identified from
    // the tool later.
    toolbar->AddTool(id, ToUpperLocale(text), *entry->object, wxNullBitmap, wxITEM_NORMAL, help.empty() ? plain : help,
        wxString(), wxUIntPtr(icon));
    return true;
}
