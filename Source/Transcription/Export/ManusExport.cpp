// The manuscript's export command (6005, "Export..."): the save panel with the five transcript
// formats, then the walk over the session into the writer that the chosen name's extension
// selects. The folder and the format chosen are remembered in "ManuscriptWriter".
#include "Transcription/Export/ManusExportFileDialog.h"
#include "Transcription/Export/ManuscriptWriter.h"
#include "Transcription/Manuscript/Manuscript.h"
#include "Transcription/Manuscript/ManuscriptHooks.h"

#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Data/Config.h"
#include "ObjectModel/Values/Property.h"
#include "Session/Document/Session.h"

#include <wx/intl.h>

#include <memory>

using N::Property;

namespace {

// The format chosen last in this process; -1 until the settings' "Default" was read.
int s_format = -1;

} // namespace

void Manuscript::Export(wxCommandEvent&)
{
    wxString filter;
    for (int i = 0; i < kManuscriptFormatCount; ++i)
        filter += (i ? "|" : "") + GetManuscriptFormatFilter(i);

    Session* session = Session::GetCurrent();
    wxString name = session ? session->GetName().ToWxString() : wxString();
    if (name.empty())
        name = StripMenuLabel(_("&Manuscript\tCtrl+Alt+S"));

    N::Config* config = N::Config::Get(true);
    N::Element* stored = config ? config->FindElement(UString("ManuscriptWriter")) : nullptr;
    wxString folder = stored ? Property::ToString(stored->GetLocalValue(UString("Path"))).ToWxString() : wxString();
    if (folder.empty() && GetManuscriptHooks().GetExportPath)
        folder = GetManuscriptHooks().GetExportPath();

    int result;
    ManusExportFileDialog dialog(this, name, folder, filter);
    {
        ModalDialogMarker::Scope marker(ModalDialogMarker::kNativePanel);
        if (s_format < 0 && stored) {
            const UString chosen = Property::ToString(stored->GetLocalValue(UString("Default")));
            for (int i = 0; i < kManuscriptFormatCount && s_format < 0; ++i)
                if (chosen == GetManuscriptFormat(i)->name)
                    s_format = i;
        }
        if (s_format >= 0)
            dialog.SetFilterIndex(s_format);
        result = dialog.ShowModal();
    }
    if (result != wxID_OK || !config)
        return;

    N::Element* group = config->GetGroup(UString("ManuscriptWriter"), UString());
    if (!group)
        return;
    const int format = dialog.GetFilterIndex();
    if (format != s_format && GetManuscriptFormat(format)) {
        s_format = format;
        const Property value(GetManuscriptFormat(format)->name);
        group->SetValue(UString("Default"), &value);
    }
    const wxString path = dialog.GetPath();
    const Property directory(UString(dialog.GetDirectory()));
    group->SetValue(UString("Path"), &directory);
    config->SetModified();

    // The name's extension chooses the writer, whatever filter was selected.
    const int dot = path.Find('.', true);
    const wxString extension = dot == wxNOT_FOUND ? path : path.substr(size_t(dot) + 1);
    std::unique_ptr<ManuscriptWriter> writer(
        CreateManuscriptWriter(FindManuscriptFormat(UString(extension.Lower())), UString(path)));
    if (writer && writer->IsOpen())
        WriteTo(writer.get());
}
