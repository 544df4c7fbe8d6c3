/*
 * Fills the file chooser with the export formats, keeps its encoding list in step with the chosen
 * format and turns the outcome into a path and an encoder. Execute publishes the dialog in
 * g_current for the modal loop; the extra panel finds it there, links itself to it and sends its
 * events back. SetFilterIndex refills the preset list and hands the format's current preset to
 * SelectPopupItem, which updates description and size. The filter index doubles as the index into
 * ExportFormats. GetEncoder and GetLoudnessTarget read the last format and preset, so Run asks for
 * them after Execute.
 */
#include "Dialogs/ExportDialog.h"

#include "AudioFiles/Export/ExportFormat.h"
#include "AudioFiles/Export/ExportFormats.h"
#include "Dialogs/ExportOptionsDialog.h"
#include "Foundation/Text/TextUtils.h"
#include "TrackView/Commands/TrackViewDialogs.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

// Set by Execute around ShowModal and put back afterwards, so a chooser run inside another one
// returns the place to the outer dialog.
ExportDialog* g_current = nullptr;

wxWindow* CreateExtPanel(wxWindow* parent);

} // namespace

// The encoding row in the chooser's extra-control area: "Encoding:", the presets, the
// description and size labels and "Options...".
class ExportDialog::ExtPanel : public wxPanel {
public:
    explicit ExtPanel(wxWindow* parent)
        : wxPanel(parent, wxID_ANY, wxPoint(100, 0), wxSize(600, 40), wxTAB_TRAVERSAL | wxBORDER_NONE, "panel")
    {
        m_label = new wxStaticText(this, wxID_ANY, _("Encoding:"));
        m_choice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(130, -1));
        m_description = new wxStaticText(this, wxID_ANY, "-");
        m_description->SetMinSize(wxSize(230, -1));
        m_size = new wxStaticText(this, wxID_ANY, "-");
        m_size->SetMinSize(wxSize(100, -1));
        m_options = new wxButton(this, 6001, _("Options..."));
        // GTK's font metrics fit no fixed positions: one sizer row.
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(m_label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        row->Add(m_choice, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
        auto* labels = new wxBoxSizer(wxVERTICAL);
        labels->Add(m_description);
        labels->Add(m_size);
        row->Add(labels, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
        row->Add(m_options, 0, wxALIGN_CENTER_VERTICAL);
        SetSizer(row);
        row->SetSizeHints(this);
        m_choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
            if (ExportDialog* dialog = ExportDialog::GetCurrent())
                dialog->SelectPopupItem(m_choice->GetSelection());
        });
        m_options->Bind(wxEVT_BUTTON, [](wxCommandEvent&) {
            if (ExportDialog* dialog = ExportDialog::GetCurrent())
                dialog->OnOptions();
        });
        // Destroy events are command events and travel up from the child controls too, hence the
        // check that the panel itself is going. The second check leaves the dialog's pointer alone
        // when another panel has taken this one's place.
        Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
            if (event.GetEventObject() == this && m_owner && m_owner->m_panel == this)
                m_owner->m_panel = nullptr;
            event.Skip();
        });
        // Has to come last: SetFilterIndex writes into the choice and both labels through m_panel.
        // Setting the index the dialog already has changes no format, it just runs the code that
        // fills the new controls.
        if (ExportDialog* dialog = ExportDialog::GetCurrent()) {
            m_owner = dialog;
            dialog->m_panel = this;
            dialog->SetFilterIndex(dialog->GetFilterIndex());
        }
    }

    wxStaticText* m_label;
    wxStaticText* m_description;
    wxStaticText* m_size;
    wxButton* m_options;
    wxChoice* m_choice;
    // Back pointer to the dialog that holds this panel in m_panel. Null when no dialog was current
    // at creation or once that dialog is destroyed.
    ExportDialog* m_owner = nullptr;
};

namespace {

// The creator is a plain function that receives the parent alone, so it cannot carry the dialog
// along; the panel looks it up with GetCurrent.
wxWindow* CreateExtPanel(wxWindow* parent) { return new ExportDialog::ExtPanel(parent); }

} // namespace

ExportDialog* ExportDialog::GetCurrent() { return g_current; }

ExportDialog::ExportDialog(wxWindow* parent, const wxString& path, int length, wxString* exportFolder, int flags)
    : FileDialog(parent,
          StripMenuLabel((flags & kSelection) ? _("Ex&port Selection...\tCtrl+Shift+E") : _("&Export...\tCtrl+E")),
          exportFolder ? *exportFolder : wxString(), wxFileName(path).GetName(), _("Wave File (*.wav)|*.wav"),
          wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize, "filedlg")
    , m_formats(ExportFormats::Get())
    , m_exportFolder(exportFolder)
    , m_length(length)
    , m_selection((flags & kSelection) != 0)
    , m_withHiddenFormats((flags & kHiddenFormats) != 0)
    , m_tracks((flags & kTracks) != 0)
{
    // The base has just the one wave filter at this point. Execute installs the full list and sets
    // the remembered index again.
    SetFilterIndex(RememberedFormat());
    m_showEncoding = true;
}

ExportDialog::~ExportDialog()
{
    // The panel may outlive this object; with its owner cleared, its destroy handler no longer
    // writes to the dialog.
    if (m_panel)
        m_panel->m_owner = nullptr;
    if (g_current == this)
        g_current = nullptr;
}

int ExportDialog::FormatCount() const { return int(m_formats->GetCount(m_withHiddenFormats)); }

int ExportDialog::RememberedFormat() const
{
    const int count = FormatCount();
    // The copies hold the last choice of this run, the other two the stored defaults. With 5
    // formats, a remembered 7 gives way to the default; a default of 1 is taken as it is, a
    // default of 6 is clamped to 4. An empty list gives 0.
    int index = int(m_selection ? m_formats->m_selectionFormatCopy : m_formats->m_defaultFormatCopy);
    if (index >= count)
        index = int(m_selection ? m_formats->m_selectionFormat : m_formats->m_defaultFormat);
    return std::clamp(index, 0, std::max(count - 1, 0));
}

wxString ExportDialog::Execute()
{
    // 1.-3.
    if (!HasExtraControlCreator())
        SetExtraControlCreator(&CreateExtPanel);
    const int count = FormatCount();
    wxString wildcard;
    for (int i = 0; i < count; ++i) {
        UString label, filter;
        if (!m_formats->GetFormat(i, label, filter))
            continue;
        const wxString pattern = filter.ToWxString();
        // One entry reads "label (*.wav)|*.wav", with a further bar before the next. Entries
        // follow the list's order because the filter index is used as the format index afterwards.
        wildcard += wxString::Format("%s (%s)|%s%s", label.ToWxString(), pattern, pattern, i + 1 < count ? "|" : "");
    }
    SetWildcard(wildcard);
    // 4.-5.
    SetFilterIndex(RememberedFormat());
    ExportDialog* previous = g_current;
    g_current = this;
    wxString path;
    if (ShowModal() == wxID_OK)
        path = GetPath();
    g_current = previous;
    // 6.
    if (path.empty())
        return wxString();
    // 7.
    wxFileName name(path);
    if (m_exportFolder)
        *m_exportFolder = name.GetPath(wxPATH_GET_VOLUME);
    // 8. The extension rule.
    UString label, filter;
    m_formats->GetFormat(GetFilterIndex(), label, filter);
    const wxString pattern = filter.ToWxString();
    const wxString extension = name.GetExt();
    if (extension.empty()) {
        // Drops the "*." of the pattern: "*.wav" adds "wav" to a name typed without an extension.
        name.SetExt(pattern.Mid(2));
        path = name.GetFullPath();
    } else if (pattern.find(extension) != 2) {
        // A typed extension wins over the chosen filter. With "*.wav" chosen and "song.mp3" typed,
        // the first format whose pattern has "mp3" right after "*." becomes current, and
        // SetFilterIndex moves the encoding to that format's current preset. The path stays as
        // typed; if no format matches, the filter stays too.
        for (int i = 0; i < count; ++i) {
            UString otherLabel, other;
            if (m_formats->GetFormat(i, otherLabel, other) && other.ToWxString().find(extension) == 2) {
                SetFilterIndex(i);
                break;
            }
        }
    }
    // 9.
    const uint32_t chosen = uint32_t(std::max(GetFilterIndex(), 0));
    // Just the run's copies change here; the stored defaults are left to Export Options.
    if (m_selection)
        m_formats->m_selectionFormatCopy = chosen;
    else
        m_formats->m_defaultFormatCopy = chosen;
    return path;
}

void ExportDialog::SetFilterIndex(int index)
{
    // The base takes the index first, because SelectPopupItem below asks GetFilterIndex which
    // format to describe.
    FileDialog::SetFilterIndex(index);
    if (IsCreating())
        return;
    UStringArray labels;
    int32_t current = 0;
    m_formats->GetPresets(index, labels, current);
    wxArrayString names;
    for (size_t i = 0; i < labels.GetCount(); ++i)
        names.Add(wxGetTranslation(labels[i].ToWxString()));
    // The presets go to the panel's choice if there is one, otherwise to the base's own encoding
    // list. Setting a wxChoice selection from code sends no event, so SelectPopupItem is called
    // explicitly at the end.
    if (m_panel && m_panel->m_choice) {
        m_panel->m_choice->Set(names);
        m_panel->m_choice->SetSelection(current);
    } else {
        SetEncodings(names);
    }
    SelectPopupItem(current);
}

void ExportDialog::SelectPopupItem(int index)
{
    m_encoding = index;
    const wxString description = m_formats->DescribePreset(GetFilterIndex(), index).ToWxString();
    const int64_t estimate = m_formats->EstimateSize(GetFilterIndex(), index, m_length);
    // A negative estimate means that no size is known and leaves the size text empty.
    const wxString size = estimate >= 0 ? wxString::Format(_("Size: %s"), FormatByteSize(estimate)) : wxString();
    if (m_panel) {
        m_panel->m_description->SetLabel(description);
        m_panel->m_size->SetLabel(size);
        m_panel->Layout();
    }
    FileDialog::SelectPopupItem(index);
    SetEncodingInfo(description, size);
}

void ExportDialog::OnOptions()
{
    ExportOptionsDialog options(GetOptionsWindow(), GetFilterIndex(), m_encoding, m_selection, !m_tracks);
    PositionOptionsWindow(&options);
    if (options.ShowModal() != wxID_OK)
        return;
    // The presets may have been added, renamed, reset or deleted.
    SetFilterIndex(GetFilterIndex());
    // SetFilterIndex has just selected the format's own current preset; the one left selected in
    // the options dialog replaces it.
    const int preset = options.GetCurrentPreset();
    if (m_panel && m_panel->m_choice)
        m_panel->m_choice->SetSelection(preset);
    SelectPopupItem(preset);
}

WaveFormat* ExportDialog::GetEncoder() const
{
    WaveFormat* encoder = nullptr;
    return m_formats->GetWaveFormat(GetFilterIndex(), m_encoding, &encoder) ? encoder : nullptr;
}

double ExportDialog::GetLoudnessTarget() const { return m_formats->GetNormalization(GetFilterIndex(), m_encoding); }

int ExportDialog::PrepareExport(MetaData*, int) { return 0; }

int ExportDialog::Run(
    wxWindow* parent, const wxString& name, int length, wxString* folder, int mode, TrackViewExportChoice& choice)
{
    ExportDialog dialog(parent, name, length, folder, mode);
    choice.path = dialog.Execute();
    if (choice.path.empty())
        return wxID_CANCEL;
    // Read after Execute, since the extension rule may have switched the format, and while the
    // dialog still exists.
    choice.encoder = dialog.GetEncoder();
    choice.loudness = dialog.GetLoudnessTarget();
    return wxID_OK;
}
