/*
 * Wraps the toolkit's file chooser and keeps its own record of the request, the filter index and
 * the result, from which the getters answer. ShowModal parses the filters and then lets either the
 * prompt hook or RunChooser produce a path; both routes hand an accepted path to TakeChosen. The
 * toolkit's chooser is created on the first run and reused later. A filter change in the chooser
 * comes back through OnChooserFilterChanged and, when saving, can change the typed name's
 * extension. m_creating and m_settingFilter mark calls that this class or the toolkit caused, so
 * they are not taken for the user's choice.
 */
#include "Foundation/Prompts/FileDialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/tokenzr.h>

namespace {

// The chooser being shown, for the extra-control creator, which gets no context of its own.
FileDialog* g_showing = nullptr;

// The save chooser's extra control with the one "Options..." button.
wxWindow* CreateOptionsPanel(wxWindow* parent)
{
    // Read now and captured by the button's handler, because g_showing goes back to its earlier
    // value when the chooser closes.
    FileDialog* owner = g_showing;
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
        "panel");
    auto* button = new wxButton(panel, wxID_ANY, _("Options..."));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->AddStretchSpacer();
    sizer->Add(button, 0, wxALIGN_CENTER_VERTICAL);
    panel->SetSizer(sizer);
    sizer->SetSizeHints(panel);
    button->Bind(wxEVT_BUTTON, [owner](wxCommandEvent&) {
        if (owner)
            owner->OnOptions();
    });
    return panel;
}

// The last component of a path.
wxString LastComponent(const wxString& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == wxString::npos ? path : path.substr(slash + 1);
}

// The folder part of a path ("/" for a file at the root).
wxString FolderPart(const wxString& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == wxString::npos)
        return wxString();
    return slash == 0 ? wxString("/") : path.substr(0, slash);
}

} // namespace

// One set for the whole program, created on first use. An empty hook means the toolkit's own way
// is taken.
FileDialogHooks& GetFileDialogHooks()
{
    static FileDialogHooks hooks;
    return hooks;
}

FileDialog::FileDialog(wxWindow* parent, const wxString& title, const wxString& folder, const wxString& fileName,
    const wxString& wildcard, long style, const wxPoint& position, const wxSize& size, const wxString& name)
    : m_position(position)
    , m_size(size)
    , m_showOptionsButton((style & kShowOptionsButton) != 0)
{
    m_request.parent = parent;
    m_request.title = title;
    m_request.folder = folder;
    m_request.fileName = fileName;
    m_request.wildcard = wildcard;
    // The button flag is this class's own and is taken out before the style reaches the toolkit or
    // a hook.
    m_request.style = style & ~kShowOptionsButton;
    m_request.name = name;
    m_request.dialog = this;
    // The toolkit's getters read these before a chooser has run.
    m_folder = folder;
    m_fileName = fileName;
}

// Turns "*.txt;*.htm" into txt and htm, and "*.tar.gz" into tar.gz. The three steps strip "*", "."
// and "*" in turn, so "*.*" ends up empty and the whole list is dropped. An empty mask, as after
// the last semicolon of "*.txt;", does the same.
wxArrayString FileDialog::GetFileTypes(const wxString& pattern)
{
    wxArrayString types;
    wxStringTokenizer masks(pattern, ";", wxTOKEN_RET_EMPTY_ALL);
    while (masks.HasMoreTokens()) {
        wxString mask = masks.GetNextToken();
        if (mask.StartsWith("*"))
            mask.erase(0, 1);
        if (mask.StartsWith("."))
            mask.erase(0, 1);
        if (mask.StartsWith("*"))
            mask.erase(0, 1);
        if (mask.empty())
            return wxArrayString(); // a mask of every file: no restriction at all
        types.Add(mask);
    }
    return types;
}

// "/a" and "b" give "/a/b", and the root "/" gives "/b" without a second slash. An absolute path
// is returned unchanged.
wxString FileDialog::JoinToFolder(const wxString& folder, const wxString& path)
{
    if (path.StartsWith("/") || folder.empty())
        return path;
    return folder.EndsWith("/") ? folder + path : folder + "/" + path;
}

int FileDialog::ShowModal()
{
    ModalDialogMarker::Scope marker(ModalDialogMarker::kNativePanel);
    wxArrayString descriptions;
    // Rebuilt at each showing; position n must belong to filter n, since RenameToFilter looks
    // patterns up by filter index.
    m_filterPatterns.clear();
    wxParseCommonDialogsFilter(m_request.wildcard, descriptions, m_filterPatterns);
    const bool save = (m_request.style & wxFD_SAVE) != 0;
    // The save chooser's format is made current before it shows (a subclass fills its
    // encodings here).
    if (save)
        SetFilterIndex(m_filterIndex);
    if (GetPromptHooks().RunFileDialog) {
        wxString chosen;
        // An accepted answer with an empty path counts as a cancel, so the earlier result stays in
        // place.
        if (GetPromptHooks().RunFileDialog(m_request, chosen) != wxID_OK || chosen.empty())
            return wxID_CANCEL;
        wxArrayString paths;
        // Saving stores the bare name and opening the full path; GetPaths joins the first to the
        // folder and leaves the second alone.
        paths.Add(save ? LastComponent(chosen) : chosen);
        TakeChosen(chosen, paths);
        return wxID_OK;
    }
    return RunChooser();
}

int FileDialog::RunChooser()
{
    if (!m_created) {
        // While Create runs, calls to SetFilterIndex and SetWildcard go straight to the toolkit,
        // so they cannot overwrite the index and patterns kept here.
        m_creating = true;
        const bool made = Create(m_request.parent, m_request.title, m_request.folder, m_request.fileName,
            m_request.wildcard, m_request.style, m_position, m_size, m_request.name);
        m_creating = false;
        // m_created stays false after a failure, so the next showing tries again.
        if (!made)
            return wxID_CANCEL;
        m_created = true;
        // Ahead of the toolkit's own handler, which ends the chooser.
        Bind(wxEVT_BUTTON, &FileDialog::OnConfirm, this, wxID_OK);
        {
            m_settingFilter = true;
            wxFileDialog::SetFilterIndex(m_filterIndex);
            m_settingFilter = false;
        }
        // The toolkit gave the default name the first filter's extension.
        RenameToFilter(m_filterIndex);
        // Registered after the starting filter is set, and only once, since a later showing skips
        // this block.
        if (GetFileDialogHooks().WatchFilter)
            GetFileDialogHooks().WatchFilter(this, &FileDialog::OnChooserFilterChanged, this);
    }
    const bool save = (m_request.style & wxFD_SAVE) != 0;
    // Set before the chooser runs; a creator that is already there is kept.
    if (save && m_showOptionsButton && !HasExtraControlCreator())
        SetExtraControlCreator(&CreateOptionsPanel);
    // Saved and put back, so a chooser shown while another is open does not lose the outer one's
    // owner.
    FileDialog* previous = g_showing;
    g_showing = this;
    const int result = wxFileDialog::ShowModal();
    g_showing = previous;
    if (result != wxID_OK)
        return wxID_CANCEL;
    // The format that was current when the chooser closed.
    m_filterIndex = wxFileDialog::GetFilterIndex();
    wxArrayString paths;
    wxString path;
    if (m_request.style & wxFD_MULTIPLE) {
        wxFileDialog::GetPaths(paths);
        // With several files the last one supplies the folder and the file name that the getters
        // report.
        if (!paths.empty())
            path = paths.Last();
    } else {
        path = wxFileDialog::GetPath();
        if (!path.empty())
            paths.Add(save ? LastComponent(path) : path);
    }
    if (path.empty())
        return wxID_CANCEL;
    TakeChosen(path, paths);
    return wxID_OK;
}

// "/home/a.txt" sets the folder to "/home" and the file name to "a.txt", so the three values
// always come from the same path.
void FileDialog::TakeChosen(const wxString& path, const wxArrayString& paths)
{
    m_path = path;
    m_fileName = LastComponent(path);
    m_folder = FolderPart(path);
    m_chosenPaths = paths;
}

// A name such as "a:b.txt" is turned down by returning without Skip: the event then counts as
// handled, and the toolkit's handler that would close the chooser does not run.
void FileDialog::OnConfirm(wxCommandEvent& event)
{
    if (m_request.style & wxFD_SAVE) {
        const wxString name = LastComponent(wxFileDialog::GetPath());
        if (name.find_first_of(":/") != wxString::npos) {
            // The chooser stays open with its folder, name and filter; the marker stays the
            // native panel's.
            wxMessageDialog box(this, _("Filename contains unsupported character"), _("Message"), wxOK | wxICON_WARNING);
            box.ShowModal();
            return;
        }
    }
    event.Skip();
}

wxString FileDialog::GetPath() const { return m_path; }

void FileDialog::GetPaths(wxArrayString& paths) const
{
    paths.clear();
    for (const wxString& path : m_chosenPaths)
        paths.Add(JoinToFolder(m_folder, path));
}

wxString FileDialog::GetDirectory() const { return m_folder; }

wxString FileDialog::GetFilename() const { return m_fileName; }

int FileDialog::GetFilterIndex() const { return m_filterIndex; }

// During creation the index goes to the toolkit alone, so the one wanted here survives and
// RunChooser can apply it afterwards. Otherwise it is recorded, and passed on only if the chooser
// exists and shows another filter.
void FileDialog::SetFilterIndex(int index)
{
    if (m_creating) {
        wxFileDialog::SetFilterIndex(index);
        return;
    }
    m_filterIndex = index;
    // Setting the chooser's filter from here reports a change of its own: ignored.
    if (m_created && !m_settingFilter && wxFileDialog::GetFilterIndex() != index) {
        m_settingFilter = true;
        wxFileDialog::SetFilterIndex(index);
        m_settingFilter = false;
    }
}

void FileDialog::OnChooserFilterChanged(void* dialog)
{
    auto* self = static_cast<FileDialog*>(dialog);
    if (self->m_settingFilter)
        return;
    // The base class is asked by name because this class's GetFilterIndex would give the recorded,
    // older index.
    const int index = self->wxFileDialog::GetFilterIndex();
    if (index < 0)
        return;
    // Held during SelectFormat, so that SetFilterIndex only records the index and a change
    // reported meanwhile is ignored.
    self->m_settingFilter = true;
    self->SelectFormat(index);
    self->m_settingFilter = false;
}

void FileDialog::SelectFormat(int index)
{
    // The GTK chooser applies the filter's masks itself; the typed name takes the type.
    RenameToFilter(index);
    SetFilterIndex(index);
}

// With the filters "*.txt" and "*.htm;*.html", picking the second turns "notes.txt" into
// "notes.htm". "notes.html" becomes "notes.htm" too, as the first type of a filter counts.
// "notes", ".txt" and "notes.v2" stay as typed.
void FileDialog::RenameToFilter(int index)
{
    if (!m_created || !(m_request.style & wxFD_SAVE) || index < 0 || size_t(index) >= m_filterPatterns.size())
        return;
    const wxArrayString types = GetFileTypes(m_filterPatterns[size_t(index)]);
    if (types.empty())
        return;
    const wxString name = LastComponent(wxFileDialog::GetPath());
    const size_t dot = name.find_last_of('.');
    if (name.empty() || dot == wxString::npos || dot == 0)
        return;
    const wxString extension = name.substr(dot + 1);
    if (extension == types[0])
        return;
    // Only an extension that one of the filters names is replaced; any other is the user's.
    bool known = false;
    for (const wxString& pattern : m_filterPatterns)
        known = known || GetFileTypes(pattern).Index(extension) != wxNOT_FOUND;
    if (known)
        wxFileDialog::SetFilename(name.substr(0, dot + 1) + types[0]);
}

void FileDialog::SetWildcard(const wxString& wildcard)
{
    if (m_creating) {
        wxFileDialog::SetWildcard(wildcard);
        return;
    }
    // Kept even before the chooser exists, since RunChooser creates it from m_request. The
    // patterns are parsed again so that RenameToFilter matches the new filters.
    m_request.wildcard = wildcard;
    m_filterPatterns.clear();
    wxArrayString descriptions;
    wxParseCommonDialogsFilter(wildcard, descriptions, m_filterPatterns);
    if (m_created)
        wxFileDialog::SetWildcard(wildcard);
}

// The button made by CreateOptionsPanel ends up here; this class does nothing with the press.
void FileDialog::OnOptions() { }

void FileDialog::SelectPopupItem(int) { }

void FileDialog::SetEncodings(const wxArrayString&) { }

void FileDialog::SetEncodingInfo(const wxString&, const wxString&) { }

wxWindow* FileDialog::GetOptionsWindow() { return this; }

void FileDialog::PositionOptionsWindow(wxWindow* dialog)
{
    if (!dialog)
        return;
    wxRect chooser;
    if (m_created)
        chooser = GetFileDialogHooks().ScreenRect ? GetFileDialogHooks().ScreenRect(this) : GetScreenRect();
    const wxSize size = dialog->GetSize();
    // Centres the window on the chooser: with a chooser at x 100 and 800 wide, a window 300 wide
    // goes to 100 + 250 = 350.
    dialog->SetPosition(wxPoint(chooser.x + (chooser.width - size.x) / 2, chooser.y + (chooser.height - size.y) / 2));
}

int ChooseFile(const FileRequest& request, wxString& path)
{
    if (GetPromptHooks().RunFileDialog) {
        // This route does not pass through FileDialog::ShowModal, which sets the marker otherwise,
        // so it is set here.
        ModalDialogMarker::Scope marker(ModalDialogMarker::kNativePanel);
        FileRequest asked = request;
        // There is no FileDialog object on this route, so the hook must be ready for a null
        // dialog.
        asked.dialog = nullptr;
        return GetPromptHooks().RunFileDialog(asked, path) == wxID_OK ? wxID_OK : wxID_CANCEL;
    }
    wxAppConsole* app = wxAppConsole::GetInstance();
    // Without a GUI application no chooser can be shown, and the call counts as cancelled. On this
    // and the following cancels the caller's path is left as it was.
    if (!app || !app->IsGUI())
        return wxID_CANCEL;
    FileDialog dialog(request.parent, request.title, request.folder, request.fileName, request.wildcard,
        request.style, wxDefaultPosition, wxDefaultSize, request.name);
    if (dialog.ShowModal() != wxID_OK)
        return wxID_CANCEL;
    path = dialog.GetPath();
    return wxID_OK;
}
