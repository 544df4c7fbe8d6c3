#include "Dialogs/TrackViewChoosers.h"

#include "AudioFiles/Export/ExportFormat.h"
#include "AudioFiles/Export/ExportFormats.h"
#include "Foundation/Prompts/FileDialog.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/tokenzr.h>

namespace {

// The extensions of one filter ("*.wav;*.wave"), lower case, without "*.".
wxArrayString FilterExtensions(const wxString& filter)
{
    wxArrayString extensions;
    wxStringTokenizer parts(filter, ";");
    while (parts.HasMoreTokens()) {
        wxString part = parts.GetNextToken().Trim().Trim(false).Lower();
        if (part.StartsWith("*."))
            extensions.Add(part.Mid(2));
    }
    return extensions;
}

} // namespace

int TrackViewChoosers::RunImport(wxWindow* parent, const wxString& folder, wxArrayString& paths)
{
    FileDialog dialog(parent, _("Import"), folder, wxString(),
        "All Files (*.*)|*.*|Wav Files (*.wav)|*.wav|Quillstone Files (*.qstx)|*.qstx", 785, wxDefaultPosition,
        wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return wxID_CANCEL;
    dialog.GetPaths(paths);
    return paths.empty() ? wxID_CANCEL : wxID_OK;
}

wxString TrackViewChoosers::ExportWildcard()
{
    ExportFormats* formats = ExportFormats::Get();
    wxString wildcard;
    for (uint32_t i = 0; i < formats->GetCount(false); ++i) {
        UString label, filter;
        if (!formats->GetFormat(int(i), label, filter))
            continue;
        if (!wildcard.empty())
            wildcard += "|";
        wildcard += label.ToWxString() + " (" + filter.ToWxString() + ")|" + filter.ToWxString();
    }
    return wildcard;
}

int TrackViewChoosers::FormatForPath(const wxString& path)
{
    ExportFormats* formats = ExportFormats::Get();
    const wxString extension = wxFileName(path).GetExt().Lower();
    int first = -1;
    for (uint32_t i = 0; i < formats->GetCount(false); ++i) {
        UString label, filter;
        if (!formats->GetFormat(int(i), label, filter))
            continue;
        if (first < 0)
            first = int(i);
        if (!extension.empty() && FilterExtensions(filter.ToWxString()).Index(extension) != wxNOT_FOUND)
            return int(i);
    }
    return first;
}

ExportDialog::ExportDialog(wxWindow* parent, const wxString& name, int length, const wxString& folder, int mode)
    : m_parent(parent), m_name(name), m_folder(folder), m_length(length), m_mode(mode)
{
}

wxString ExportDialog::Execute()
{
    // 1 a selection, 4 and 5 tracks; the session's export passes 0, or 2 with a video.
    const wxString title
        = m_mode == 1 ? _("Export Selection") : (m_mode == 4 || m_mode == 5 ? _("Export Tracks") : _("Export"));
    FileDialog dialog(m_parent, title, m_folder, m_name, TrackViewChoosers::ExportWildcard(),
        wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize, "exportdlg");
    if (dialog.ShowModal() != wxID_OK)
        return wxString();
    const wxString path = dialog.GetPath();
    const int index = TrackViewChoosers::FormatForPath(path);
    ExportFormats* formats = ExportFormats::Get();
    UStringArray presets;
    int32_t selected = 0;
    if (index >= 0 && formats->GetPresets(index, presets, selected)) {
        if (ExportFormat* format = formats->GetExportFormat(index))
            selected = format->m_defaultPreset;
        WaveFormat* encoder = nullptr;
        if (formats->GetWaveFormat(index, selected, &encoder))
            m_encoder = encoder;
        m_loudness = formats->GetNormalization(index, selected);
    }
    return path;
}

int ExportDialog::Run(wxWindow* parent, const wxString& name, int length, const wxString& folder, int mode,
    TrackViewExportChoice& choice)
{
    ExportDialog dialog(parent, name, length, folder, mode);
    choice.path = dialog.Execute();
    choice.encoder = dialog.GetEncoder();
    choice.loudness = dialog.GetLoudnessTarget();
    return choice.path.empty() ? wxID_CANCEL : wxID_OK;
}
