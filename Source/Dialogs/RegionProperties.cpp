// The region properties sheet: the scan of the regions, the Info and Transcription pages, the
// live clip gain with its copies for Cancel and undo, the flags set at OK, the relink of the
// common file, and the modal run the track view opens it through.
#include "Dialogs/RegionProperties.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Plugins/PluginCollection.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Prompts/FileDialog.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Text/TimeText.h"
#include "Platform/NativeWindow.h"
#include "Session/Document/Session.h"
#include "Session/Library/Clipboard.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Transcription/Transcription.h"
#include "Session/Tracks/Clip.h"
#include "TrackView/State/EngineLockScope.h"
#include "UI/Controls/Widgets/TextEdit.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>

#include <cmath>
#include <cstring>

namespace {

// The name several regions show when their names differ.
const UString& MultipleValuesMarker()
{
    static const UString marker("#*");
    return marker;
}

// The metadata labels for translation; each key but "OriginalPath" is its own label.
[[maybe_unused]] const char* const kMetadataLabels[] = { wxTRANSLATE("Original"), wxTRANSLATE("Title"),
    wxTRANSLATE("Author"), wxTRANSLATE("Artist"), wxTRANSLATE("Album"), wxTRANSLATE("Track"),
    wxTRANSLATE("Description"), wxTRANSLATE("Keywords"), wxTRANSLATE("Date"), wxTRANSLATE("Publisher"),
    wxTRANSLATE("Copyright"), wxTRANSLATE("Originator"), wxTRANSLATE("Identifier"), wxTRANSLATE("ISRC") };

// The width of the last dialog when it closed, and the folder the relink chooser starts in.
int s_lastWidth = 0;
wxString s_relinkFolder;

// The region whose flags a scanned entry shows: a clip's last region, else the region itself.
Region* FlagRegion(Region* region)
{
    if (auto* clip = dynamic_cast<Clip*>(region))
        return clip->GetLastRegion();
    return region;
}

// The file a scanned entry refers to: a clip's first region's, else the region's own.
AudioFile* EntryFile(Region* region)
{
    if (auto* clip = dynamic_cast<Clip*>(region)) {
        Region* first = clip->GetFirstRegion();
        return first ? first->GetFile() : nullptr;
    }
    return region->GetFile();
}

bool UsesTranscription(const Region& region)
{
    const N::Property* local = region.GetLocalValue(RegionNames::UseTranscription());
    return !local || N::Property::ToBool(local);
}

bool FileHasTranscription(const AudioFile* file)
{
    return file && file->GetLocalValue(GetTranscriptionPropertyName());
}

void ResetEffects(Region* region)
{
    if (PluginCollection* effects = region->GetEffects())
        effects->Reset();
}

// Three states of a scanned flag.
enum class Tri { kNone, kOff, kOn, kMixed };

void Merge(Tri& state, bool value, bool first)
{
    const Tri next = value ? Tri::kOn : Tri::kOff;
    if (first || state == Tri::kNone)
        state = next;
    else if (state != next)
        state = Tri::kMixed;
}

wxCheckBox* AddFlagBox(wxWindow* page, wxSizer* sizer, const wxString& label, Tri state)
{
    if (state == Tri::kNone)
        return nullptr;
    auto* box = new wxCheckBox(page, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, wxCHK_3STATE);
    box->Set3StateValue(state == Tri::kOn ? wxCHK_CHECKED : state == Tri::kOff ? wxCHK_UNCHECKED : wxCHK_UNDETERMINED);
    sizer->Add(box, 0, wxALL, 3);
    return box;
}

wxString FormatGain(double gain) { return wxString::Format("%+2.1f dB", gain); }

} // namespace

bool IsMusicByDefault(const Region& region, AudioFile* file)
{
    if (!file)
        return false;
    N::Element* metadata = file->GetMetaData();
    if (!metadata || N::Property::ToString(metadata->GetValue(UString("OriginalPath"))).IsEmpty())
        return false;
    if (region.GetLength() < 8000)
        return false;
    // Compared as the float the value is stored in.
    const float limit = file->GetChannels() <= 1 ? 0.35f : 0.5f;
    return file->GetDynamics() < limit;
}

bool IsMusicRegion(const Region& region)
{
    if (const N::Property* local = region.GetLocalValue(RegionNames::IsMusic()))
        return N::Property::ToBool(local);
    return IsMusicByDefault(region, region.GetFile());
}

wxString ShortenFilePath(const wxString& path)
{
    const wxArrayString parts = wxStringTokenize(path, "/", wxTOKEN_STRTOK);
    if (parts.empty())
        return wxString();
    const size_t folders = parts.size() - 1;
    wxString text;
    if (folders >= 2)
        text = ".../";
    if (folders >= 1)
        text += parts[folders - 1] + "/";
    return text + parts.back();
}

const char* GetMetadataLabel(const char* key)
{
    return std::strcmp(key, "OriginalPath") == 0 ? "Original" : key;
}

RegionProperties::RegionProperties(wxWindow* parent, wxWindow* view, const Region::List& regions)
    : m_view(view)
    , m_regions(regions)
{
    Create(parent, wxID_ANY, _("Region Properties"), wxDefaultPosition, wxDefaultSize,
        wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    CreateInfoPage();
    if (m_regions.size() == 1 && m_regions[0]->HasTranscription())
        CreateTranscriptionPage(m_regions[0]);
    CreateButtons(wxOK | wxCANCEL);
    LayoutDialog(wxBOTH);
    LoadBackgroundTile(this);
    const wxSize size = GetSize();
    if (size.x < s_lastWidth)
        SetSize(s_lastWidth, size.y);
    Bind(wxEVT_BUTTON, &RegionProperties::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &RegionProperties::OnCancel, this, wxID_CANCEL);
    PlaceRelinkButton();
}

RegionProperties::~RegionProperties()
{
    s_lastWidth = ShownSize(this).x;
    for (Region* region : m_changed)
        region->Release();
    for (Region* copy : m_originals)
        copy->Release();
}

int RegionProperties::GetRememberedWidth() { return s_lastWidth; }

void RegionProperties::CreateInfoPage()
{
    UString name;
    int64_t length = 0;
    AudioFile* file = nullptr;
    int offset = 0;
    bool takeGain = false;
    double gain = 0;
    Tri transcription = Tri::kNone;
    Tri music = Tri::kNone;
    bool firstTranscription = true;
    bool musicStarted = false;

    for (size_t i = 0; i < m_regions.size(); ++i) {
        Region* region = m_regions[i];
        if (i == 0)
            name = region->GetName();
        else if (!(region->GetName() == name))
            name = MultipleValuesMarker();
        length += region->GetLength();

        // A clip's regions take its place for the file and the offset.
        Region::List entries;
        if (auto* clip = dynamic_cast<Clip*>(region))
            entries = clip->GetRegions();
        else
            entries.push_back(region);
        for (size_t j = 0; j < entries.size(); ++j) {
            const bool firstEntry = i == 0 && j == 0;
            if (firstEntry) {
                file = entries[j]->GetFile();
                offset = entries[j]->GetOffset();
            } else {
                if (entries[j]->GetFile() != file)
                    file = nullptr;
                if (entries[j]->GetOffset() != offset)
                    offset = -1;
            }
        }
        if (entries.empty()) {
            if (i == 0)
                offset = -1;
            file = nullptr;
        }

        AudioFile* entryFile = EntryFile(region);
        if (i == 0 && entryFile) {
            takeGain = true;
            gain = region->GetClipGain();
        }
        Region* flags = FlagRegion(region);
        if (!flags)
            continue;
        if (flags->HasTranscription()) {
            Merge(transcription, UsesTranscription(*flags), firstTranscription);
            firstTranscription = false;
        }
        const N::Property* local = flags->GetLocalValue(RegionNames::IsMusic());
        const bool isMusic = local ? N::Property::ToBool(local) : IsMusicByDefault(*flags, flags->GetFile());
        if (i == 0 && entryFile) {
            Merge(music, isMusic, true);
            musicStarted = true;
        } else if (musicStarted) {
            Merge(music, isMusic, false);
        }
    }
    if (m_regions.empty())
        offset = -1;

    wxBookCtrlBase* book = GetBookCtrl();
    auto* page = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    m_infoPage = page;
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* content = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2);
    grid->AddGrowableCol(1);
    const auto label = [&](const wxString& text) {
        auto* shown = new wxStaticText(page, wxID_STATIC, wxGetTranslation(text) + ": ");
        grid->Add(shown, 0, wxALL | wxALIGN_TOP, 2);
    };

    grid->Add(new wxStaticText(page, wxID_STATIC, _("Name") + ":"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    m_nameField = new TextEdit(page, wxID_ANY, name.ToWxString(), wxDefaultPosition, wxSize(200, -1));
    grid->Add(m_nameField, 1, wxALL | wxEXPAND, 3);

    if (file) {
        m_file = file;
        label("File");
        m_fileField = new TextEdit(page, wxID_STATIC, ShortenFilePath(file->GetPath().ToWxString()));
        grid->Add(m_fileField, 1, wxALL | wxEXPAND, 3);
        m_relinkButton = new wxButton(page, wxID_ANY, "...", wxDefaultPosition, wxSize(30, 30), wxBU_EXACTFIT);
        m_relinkButton->Bind(wxEVT_BUTTON, &RegionProperties::OnRelink, this);
        label("Resolution");
        wxString resolution = "-";
        if (file->IsOK() && file->IsReadable()) {
            resolution = wxString::Format(_("%d bit"), file->GetSampleWidth() * 8);
            if (file->GetChannels() == 1)
                resolution += " (" + _("Mono") + ")";
            else if (file->GetChannels() == 2)
                resolution += " (" + _("Stereo") + ")";
        }
        grid->Add(new wxStaticText(page, wxID_STATIC, resolution), 0, wxALL, 2);
    }
    if (length > 0) {
        label("Length");
        grid->Add(new wxStaticText(page, wxID_STATIC, FormatMilliseconds(int(std::min<int64_t>(length, INT32_MAX)))),
            0, wxALL, 2);
    }
    if (offset > 0) {
        label("Start Offset");
        grid->Add(new wxStaticText(page, wxID_STATIC, FormatMilliseconds(offset)), 0, wxALL, 2);
    }
    if (file) {
        if (N::Element* metadata = file->GetMetaData()) {
            size_t count = 0;
            const char* const* keys = GetMetadataSearchKeys(count);
            for (size_t k = 0; k < count; ++k) {
                const UString value = N::Property::ToString(metadata->GetValue(UString(keys[k])));
                if (value.IsEmpty())
                    continue;
                label(GetMetadataLabel(keys[k]));
                grid->Add(new TextEdit(page, wxID_STATIC, value.ToWxString()), 1, wxALL | wxEXPAND, 3);
            }
        }
    }
    if (takeGain) {
        label("Gain");
        auto* row = new wxFlexGridSizer(2);
        row->AddGrowableCol(0);
        m_gainSlider = new wxSlider(page, wxID_ANY, int(std::trunc(gain * 10)), -400, 400, wxDefaultPosition,
            wxSize(100, -1), wxSL_HORIZONTAL);
        row->Add(m_gainSlider, 1, wxALL | wxEXPAND, 4);
        m_gainLabel = new wxStaticText(page, wxID_STATIC, FormatGain(gain));
        row->Add(m_gainLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        grid->Add(row, 1, wxEXPAND);
        m_gainSlider->Bind(wxEVT_SLIDER, &RegionProperties::OnGain, this);
    }
    content->Add(grid, 0, wxALL | wxEXPAND, 3);
    m_transcriptionBox = AddFlagBox(page, content, _("Display Transcription"), transcription);
    m_musicBox = AddFlagBox(page, content, _("Include in Music Report"), music);
    content->AddSpacer(18);
    outer->Add(content, 1, wxALL | wxEXPAND, 5);
    page->SetSizer(outer);
    page->Bind(wxEVT_SIZE, &RegionProperties::OnSize, this);
    book->AddPage(page, _("Info"), true);
}

void RegionProperties::CreateTranscriptionPage(Region* region)
{
    Transcription* transcript = region->GetTranscription();
    wxBookCtrlBase* book = GetBookCtrl();
    auto* page = new wxPanel(book, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const wxString text = transcript ? transcript->GetText().ToWxString() : wxString();
    auto* field = new TextEdit(page, wxID_STATIC, text, wxDefaultPosition, wxSize(-1, 200));
    sizer->Add(field, 1, wxEXPAND);
    page->SetSizer(sizer);
    book->AddPage(page, _("Transcription"), false);
}

wxString RegionProperties::GetRowValue(const wxString& label) const
{
    if (!m_infoPage)
        return wxString();
    const wxString wanted = wxGetTranslation(label);
    const wxWindowList& children = m_infoPage->GetChildren();
    for (auto it = children.begin(); it != children.end(); ++it) {
        auto* text = dynamic_cast<wxStaticText*>(*it);
        if (!text)
            continue;
        const wxString shown = text->GetLabel();
        if (shown != wanted + ": " && shown != wanted + ":")
            continue;
        auto next = std::next(it);
        if (next == children.end())
            return wxString();
        if (auto* edit = dynamic_cast<wxTextCtrl*>(*next))
            return edit->GetValue();
        if (dynamic_cast<wxButton*>(*next)) // the relink button follows the file field
            ++next;
        if (auto* value = dynamic_cast<wxStaticText*>(*next))
            return value->GetLabel();
        if (auto* slider = dynamic_cast<wxSlider*>(*next))
            return wxString::Format("%d", slider->GetValue());
        return wxString();
    }
    return wxString();
}

void RegionProperties::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (m_infoPage)
        m_infoPage->Layout();
    PlaceRelinkButton();
}

void RegionProperties::PlaceRelinkButton()
{
    if (!m_relinkButton || !m_fileField)
        return;
    const wxRect field = m_fileField->GetRect();
    m_relinkButton->Move(field.x + field.width - 30, field.y + field.height - 24);
    m_relinkButton->Raise();
}

void RegionProperties::RecordChange(Region* region)
{
    if (!m_changedSet.insert(region).second)
        return;
    region->AddRef();
    m_changed.push_back(region);
    m_originals.push_back(region->Clone(false));
}

void RegionProperties::MoveGainSlider(int position)
{
    if (!m_gainSlider)
        return;
    m_gainSlider->SetValue(position);
    wxCommandEvent event(wxEVT_SLIDER, m_gainSlider->GetId());
    event.SetEventObject(m_gainSlider);
    event.SetInt(m_gainSlider->GetValue());
    OnGain(event);
}

void RegionProperties::OnGain(wxCommandEvent&)
{
    m_gain = m_gainSlider->GetValue() / 10.0;
    m_gainLabel->SetLabel(FormatGain(m_gain));
    {
        // The mixer reads the clip gain of the regions it plays.
        EngineLockScope lock;
        for (Region* region : m_regions) {
            if (region->GetClipGain() == m_gain)
                continue;
            RecordChange(region);
            region->SetClipGain(m_gain);
            ResetEffects(region);
        }
    }
    if (m_view)
        m_view->Refresh(false);
}

void RegionProperties::OnOK(wxCommandEvent& event)
{
    wxString text = m_nameField->GetValue();
    if (text == _("(Multiple Values)"))
        text.clear();
    const UString name = UString(text).Trimmed(2);
    const wxCheckBoxState music = m_musicBox ? m_musicBox->Get3StateValue() : wxCHK_UNDETERMINED;
    const wxCheckBoxState transcription
        = m_transcriptionBox ? m_transcriptionBox->Get3StateValue() : wxCHK_UNDETERMINED;
    bool transcriptsChanged = false;
    {
        EngineLockScope lock;
        for (Region* region : m_regions) {
            if (!text.empty() && !(region->GetName() == name)) {
                RecordChange(region);
                region->SetName(name);
            }
            if (m_gain > -100.0 && region->GetClipGain() != m_gain) {
                RecordChange(region);
                region->SetClipGain(m_gain);
            }
            Region* flags = FlagRegion(region);
            if (!flags)
                continue;
            if (music != wxCHK_UNDETERMINED) {
                const bool wanted = music == wxCHK_CHECKED;
                if (wanted == IsMusicByDefault(*flags, flags->GetFile())) {
                    if (flags->GetLocalValue(RegionNames::IsMusic()))
                        flags->SetValue(RegionNames::IsMusic(), N::GetNull());
                } else {
                    flags->SetValue(RegionNames::IsMusic(), N::GetBoolean(wanted));
                }
            }
            if (transcription != wxCHK_UNDETERMINED && FileHasTranscription(flags->GetFile())) {
                const bool before = UsesTranscription(*flags);
                const bool hadLocal = flags->GetLocalValue(RegionNames::UseTranscription()) != nullptr;
                if (transcription == wxCHK_UNCHECKED)
                    flags->SetValue(RegionNames::UseTranscription(), N::GetFalse());
                else if (hadLocal)
                    flags->SetValue(RegionNames::UseTranscription(), N::GetNull());
                if (before != UsesTranscription(*flags)) {
                    flags->InvalidateTranscription();
                    transcriptsChanged = true;
                }
            }
        }
    }
    if (transcriptsChanged)
        TranscriptsChanged() = true;
    event.Skip();
}

void RegionProperties::OnCancel(wxCommandEvent& event)
{
    const bool changed = !m_changed.empty();
    {
        EngineLockScope lock;
        // The changes made while the dialog was open go back, the last first.
        for (size_t i = m_changed.size(); i-- > 0;) {
            *m_changed[i] = *m_originals[i];
            ResetEffects(m_changed[i]);
            m_changed[i]->Release();
            m_originals[i]->Release();
        }
    }
    m_changed.clear();
    m_originals.clear();
    m_changedSet.clear();
    if (changed && m_view)
        m_view->Refresh(false);
    event.Skip();
}

void RegionProperties::OnRelink(wxCommandEvent&)
{
    if (!m_file)
        return;
    const wxFileName current(m_file->GetPath().ToWxString());
    if (s_relinkFolder.empty())
        s_relinkFolder = current.GetPath();
    FileDialog chooser(nullptr, _("Relink") + " " + current.GetFullName(), s_relinkFolder, current.GetFullName(),
        _("All Files (*.*)|*.*|Wav Files (*.wav)|*.wav"), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK)
        return;
    RelinkTo(chooser.GetPath());
}

bool RegionProperties::RelinkTo(const wxString& path)
{
    if (!m_file)
        return false;
    AudioFile* replacement = AudioPool::Get()->AddFile(path);
    if (!replacement) {
        wxLogError(_("Could not import the file \"%s\". The file is probably not of a supported type."),
            wxFileName(path).GetFullName());
        return false;
    }
    AudioFile* old = m_file;
    if (replacement != old && replacement->GetLength() == old->GetLength()
        && !replacement->GetLocalValue(GetTranscriptionPropertyName())) {
        if (const N::Property* transcript = old->GetLocalValue(GetTranscriptionPropertyName()))
            replacement->SetValue(GetTranscriptionPropertyName(), transcript);
    }
    // The copies that Cancel would put back refer to the new file too: a relink is not undone.
    for (Region* copy : m_originals)
        if (copy->GetFile() == old)
            copy->SetFile(replacement);
    {
        EngineLockScope lock;
        if (Session* session = Session::GetCurrent())
            session->ReplacePoolFile(old, replacement, true);
        else
            for (Region* region : m_regions)
                if (region->GetFile() == old)
                    region->SetFile(replacement);
    }
    if (wxWindow* parent = GetParent())
        parent->Refresh(false);
    if (m_fileField)
        m_fileField->ChangeValue(replacement->GetPath().ToWxString());
    m_file = replacement;
    PlaceRelinkButton();
    return true;
}

bool RegionProperties::GetResult(Region::List& changed, Region::List& originals) const
{
    for (size_t i = 0; i < m_changed.size(); ++i) {
        m_changed[i]->AddRef();
        changed.push_back(m_changed[i]);
        m_originals[i]->AddRef();
        originals.push_back(m_originals[i]);
    }
    return !m_originals.empty();
}

int RegionProperties::Run(wxWindow* parent, wxWindow* view, const Region::List& regions, Region::List& changed,
    Region::List& originals)
{
    RegionProperties dialog(parent, view, regions);
    int result;
    {
        ModalDialogMarker::Scope marker(static_cast<wxWindow*>(&dialog));
        result = dialog.ShowModal();
    }
    if (result == wxID_OK)
        dialog.GetResult(changed, originals);
    return result;
}
