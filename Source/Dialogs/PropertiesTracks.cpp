// The Tracks and Defaults pages of the "Session Properties" sheet: the track list edited in the
// dialog and applied at OK, the in-place renaming, the sheet's Escape and Cancel, and the default
// session file.
#include "Dialogs/PropertiesDialog.h"

#include "Effects/Plugins/PluginCollection.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Prompts/Question.h"
#include "ObjectModel/Elements/Element.h"
#include "Session/Document/Session.h"
#include "Session/EngineHooks.h"
#include "Session/Library/Clipboard.h"
#include "Session/Tracks/Track.h"
#include "UI/Controls/Widgets/InlineEdit.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xml/xml.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// The prefix of the numbered track names, with a blank at its end even when the translation
// lacks one.
wxString TrackPrefix()
{
    wxString prefix = _("Track ");
    if (!prefix.EndsWith(" "))
        prefix += " ";
    return prefix;
}

long RowData(const wxListView* list, int row) { return long(list->GetItemData(row)); }

// Writes the bytes to "<path>~", forces them to disk and renames the file over the path; on any
// failure the temporary file goes and the path keeps what it held.
bool ReplaceFile(const std::string& path, const char* data, size_t size)
{
    const std::string temporary = path + "~";
    // A file or link left there is replaced, never written through.
    unlink(temporary.c_str());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = true;
    for (size_t done = 0; ok && done < size;) {
        const ssize_t written = write(fd, data + done, size - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            ok = false;
        else
            done += size_t(written);
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    const std::string folder = path.substr(0, path.rfind('/'));
    if (const int dir = open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The Tracks page

wxWindow* PropertiesDialog::CreateTracksPage(wxWindow* parent)
{
    auto* page
        = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    const struct {
        int id;
        wxString label;
        int width;
    } kinds[] = {
        { kAddId, "&+", 65 },
        { kRemoveId, "&-", 65 },
        { kUpId, _("&Up"), 80 },
        { kDownId, _("&Down"), 80 },
    };
    for (const auto& kind : kinds)
        buttons->Add(new wxButton(page, kind.id, kind.label, wxDefaultPosition, wxSize(kind.width, -1)), 0,
            wxALIGN_CENTER_VERTICAL | wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxTOP, 5);

    m_trackList = new wxListView(page, kTrackListId, wxDefaultPosition, wxDefaultSize,
        wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_SORT_HEADER | wxLC_HRULES | wxLC_VRULES | wxBORDER_STATIC
            | wxVSCROLL);
    m_trackList->AppendColumn(_("#"), wxLIST_FORMAT_RIGHT, 40);
    m_trackList->AppendColumn(_("Name"), wxLIST_FORMAT_LEFT, 215);
    sizer->Add(m_trackList, 1, wxEXPAND | wxALL, 5);

    const Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
    for (size_t i = 0; i < tracks.size(); ++i) {
        AddTrackRow(int(i), tracks[i]->GetName().ToWxString(), long(i));
        if (tracks[i]->IsMaster())
            m_masterName = tracks[i]->GetName();
    }
    page->SetSizer(sizer);

    Bind(wxEVT_BUTTON, &PropertiesDialog::OnAdd, this, kAddId);
    Bind(wxEVT_BUTTON, &PropertiesDialog::OnRemove, this, kRemoveId);
    Bind(wxEVT_BUTTON, &PropertiesDialog::OnUp, this, kUpId);
    Bind(wxEVT_BUTTON, &PropertiesDialog::OnDown, this, kDownId);
    Bind(wxEVT_UPDATE_UI, &PropertiesDialog::OnUpdateAdd, this, kAddId);
    Bind(wxEVT_UPDATE_UI, &PropertiesDialog::OnUpdateRemove, this, kRemoveId);
    Bind(wxEVT_UPDATE_UI, &PropertiesDialog::OnUpdateUp, this, kUpId);
    Bind(wxEVT_UPDATE_UI, &PropertiesDialog::OnUpdateDown, this, kDownId);
    Bind(wxEVT_LIST_KEY_DOWN, &PropertiesDialog::OnListKeyDown, this, kTrackListId);
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &PropertiesDialog::OnListActivated, this, kTrackListId);
    Bind(wxEVT_COMMAND_LEFT_DCLICK, &PropertiesDialog::OnListDoubleClick, this, kTrackListId);
    Bind(InlineEditDoneEvent, &PropertiesDialog::OnRenameDone, this);
    return page;
}

void PropertiesDialog::AddTrackRow(int row, const wxString& name, long data)
{
    m_trackList->InsertItem(row, wxString::Format("%d", row + 1));
    m_trackList->SetItem(row, 1, name);
    m_trackList->SetItemData(row, data);
}

void PropertiesDialog::RenumberRows(int from)
{
    for (int row = std::max(from, 0); row < m_trackList->GetItemCount(); ++row)
        m_trackList->SetItem(row, 0, wxString::Format("%d", row + 1));
}

void PropertiesDialog::OnUpdateAdd(wxUpdateUIEvent& event)
{
    event.Enable(m_trackList->GetItemCount() < kMaxTrackRows);
}

void PropertiesDialog::OnUpdateRemove(wxUpdateUIEvent& event)
{
    event.Enable(m_trackList->GetItemCount() >= 2 && m_trackList->GetFirstSelected() >= 0);
}

void PropertiesDialog::OnUpdateUp(wxUpdateUIEvent& event)
{
    event.Enable(m_trackList->GetFirstSelected() > 0);
}

void PropertiesDialog::OnUpdateDown(wxUpdateUIEvent& event)
{
    const long selected = m_trackList->GetFirstSelected();
    event.Enable(selected >= 0 && selected < m_trackList->GetItemCount() - 1);
}

void PropertiesDialog::OnAdd(wxCommandEvent&)
{
    if (m_trackList->GetItemCount() >= kMaxTrackRows)
        return;
    int pos = int(m_trackList->GetFirstSelected());
    if (pos < 0)
        pos = m_trackList->GetItemCount() - 1;
    AddTrackRow(pos + 1, _("Track ..."), -1);
    RenumberRows(pos + 2);
    if (pos >= 0)
        m_trackList->Select(pos, false);
    m_trackList->Select(pos + 1);
    m_trackList->Focus(pos + 1);
    m_trackList->EnsureVisible(pos + 1);
    StartRename();
    m_changed = true;
    m_tracksChanged = true;
}

void PropertiesDialog::OnRemove(wxCommandEvent&)
{
    const int selected = int(m_trackList->GetFirstSelected());
    if (selected < 0)
        return;
    const Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
    const long data = RowData(m_trackList, selected);
    if (data >= 0 && size_t(data) < tracks.size() && !tracks[size_t(data)]->empty()) {
        const wxString text
            = wxString::Format(_("You are about to delete a %s that contains regions. "), _("track"))
            + _("Do you want to continue?");
        if (AskQuestion(text, "Quillstone", wxYES_NO | wxICON_QUESTION, this) != wxYES)
            return;
    }
    m_changed = true;
    // The last row is never deleted: a session keeps one track.
    if (m_trackList->GetItemCount() >= 2) {
        m_trackList->Select(selected, false);
        m_trackList->DeleteItem(selected);
        const int above = std::max(selected - 1, 0);
        m_trackList->Select(above);
        m_trackList->Focus(above);
        RenumberRows(selected);
    }
    m_tracksChanged = true;
}

void PropertiesDialog::MoveRow(int from, int to)
{
    m_changed = true;
    const wxString name = m_trackList->GetItemText(from, 1);
    const long data = RowData(m_trackList, from);
    m_trackList->DeleteItem(from);
    AddTrackRow(to, name, data);
    m_trackList->Select(to);
    m_trackList->Focus(to);
    m_trackList->EnsureVisible(to);
    RenumberRows(std::min(from, to));
    m_tracksChanged = true;
}

void PropertiesDialog::OnUp(wxCommandEvent&)
{
    const int selected = int(m_trackList->GetFirstSelected());
    if (selected >= 1)
        MoveRow(selected, selected - 1);
}

void PropertiesDialog::OnDown(wxCommandEvent&)
{
    const int selected = int(m_trackList->GetFirstSelected());
    if (selected >= 0 && selected < m_trackList->GetItemCount() - 1)
        MoveRow(selected, selected + 1);
}

void PropertiesDialog::StartRename()
{
    const int row = int(m_trackList->GetFirstSelected());
    if (row < 0)
        return;
    m_renameList = m_trackList;
    m_renameRow = row;
    wxRect cell;
    if (!m_trackList->GetSubItemRect(row, 1, cell))
        return;
    cell.x -= 4;
    cell.y -= 2;
    cell.height += 4;
    const wxFont font = m_trackList->GetFont();
    new InlineEdit(
        m_trackList, cell.GetPosition(), cell.GetSize(), m_trackList->GetItemText(row, 1), &font, this);
}

void PropertiesDialog::CommitRename()
{
    // A name still being typed when OK is pressed counts: the editor's own commit on losing the
    // focus comes a turn of the loop later, after the sheet has closed.
    for (wxWindow* child : m_trackList->GetChildren())
        if (auto* edit = dynamic_cast<InlineEdit*>(child); edit && !edit->IsEnded()) {
            edit->Commit();
            edit->Close();
        }
}

void PropertiesDialog::OnRenameDone(wxCommandEvent& event)
{
    const wxString text = event.GetString();
    // The row may have gone while the edit was open (a click elsewhere ends it a turn later).
    if (text.empty() || !m_renameList || m_renameRow < 0 || m_renameRow >= m_renameList->GetItemCount())
        return;
    m_changed = true;
    m_renameList->SetItem(m_renameRow, 1, text);
    const long key = event.GetExtraLong();
    const int row = m_renameRow;
    int next = -1;
    if (key == WXK_UP && row > 0)
        next = row - 1;
    else if (key == WXK_DOWN && row < m_renameList->GetItemCount() - 1)
        next = row + 1;
    if (next >= 0) {
        m_renameList->Select(row, false);
        m_renameList->Select(next);
        m_renameList->Focus(next);
        m_renameList->EnsureVisible(next);
        m_renameRow = next;
        // Posted: the editor that sent this closes first, then the next one opens.
        wxCommandEvent again(wxEVT_COMMAND_LEFT_DCLICK, m_renameList->GetId());
        again.SetEventObject(m_renameList);
        wxPostEvent(this, again);
    } else {
        m_renameList->SetFocus();
    }
    m_tracksChanged = true;
}

void PropertiesDialog::OnListKeyDown(wxListEvent& event)
{
    if (event.GetKeyCode() == WXK_F2)
        StartRename();
    else
        event.Skip();
}

void PropertiesDialog::OnListActivated(wxListEvent& event)
{
    StartRename();
    event.Skip();
}

void PropertiesDialog::OnListDoubleClick(wxCommandEvent&) { StartRename(); }

void PropertiesDialog::OnCharHook(wxKeyEvent& event)
{
    // Escape belongs to the focused window first (the in-place editor ends its edit with it);
    // only when it takes neither the key nor the character does the sheet close as Cancel.
    if (event.GetKeyCode() == WXK_ESCAPE) {
        if (wxWindow* focus = wxWindow::FindFocus(); focus && focus != this) {
            wxKeyEvent down(event);
            down.SetEventType(wxEVT_KEY_DOWN);
            down.SetEventObject(focus);
            down.SetId(focus->GetId());
            if (focus->GetEventHandler()->ProcessEvent(down))
                return;
            wxKeyEvent character(event);
            character.SetEventType(wxEVT_CHAR);
            character.SetEventObject(focus);
            character.SetId(focus->GetId());
            if (focus->GetEventHandler()->ProcessEvent(character))
                return;
        }
    }
    event.Skip();
}

void PropertiesDialog::OnCancel(wxCommandEvent& event)
{
    m_changed = false;
    event.Skip();
}

void PropertiesDialog::ApplyTracks()
{
    Session* session = Session::GetCurrent();
    Session::TrackArray& tracks = session->GetTracks();
    const size_t count = tracks.size();
    const int rows = m_trackList->GetItemCount();
    std::vector<wxString> names(size_t(std::max(rows, 0)));
    std::vector<long> data(names.size());
    for (int r = 0; r < rows; ++r) {
        names[size_t(r)] = m_trackList->GetItemText(r, 1);
        data[size_t(r)] = RowData(m_trackList, r);
    }

    // Each track's row: the one standing for it, else, for a track with regions whose row was
    // deleted, a row added in the dialog with exactly its name that no track has taken (two
    // tracks never share a position, and none is lost with its regions).
    std::vector<int> rowOf(count, -1);
    std::vector<bool> taken(names.size(), false);
    for (size_t r = 0; r < names.size(); ++r)
        if (data[r] >= 0 && size_t(data[r]) < count && rowOf[size_t(data[r])] < 0) {
            rowOf[size_t(data[r])] = int(r);
            taken[r] = true;
        }
    for (size_t i = 0; i < count; ++i) {
        if (rowOf[i] >= 0 || tracks[i]->empty())
            continue;
        const wxString name = tracks[i]->GetName().ToWxString();
        for (size_t r = 0; r < names.size(); ++r)
            if (!taken[r] && data[r] == -1 && names[r] == name) {
                rowOf[i] = int(r);
                taken[r] = true;
                break;
            }
    }

    const wxString prefix = TrackPrefix();
    std::vector<Track*> order(names.size(), nullptr);
    std::vector<Track*> removed;
    {
        const bool locked = LockAudioEngine(true);
        for (size_t i = 0; i < count; ++i) {
            Track* track = tracks[i];
            const int r = rowOf[i];
            if (r < 0) {
                removed.push_back(track);
                continue;
            }
            wxString name = names[size_t(r)];
            wxString rest;
            long number = 0;
            if (name.StartsWith(prefix, &rest) && rest.ToLong(&number) && number > 0)
                name = prefix + wxString::Format("%d", r + 1);
            name.Trim(true);
            track->SetName(UString(name));
            if (track->IsMaster())
                m_masterName = track->GetName();
            track->SetNumber(r);
            order[size_t(r)] = track;
        }
        for (size_t r = 0; r < order.size(); ++r) {
            if (order[r])
                continue;
            wxString name = names[r];
            if (name == prefix + "...")
                name = prefix + wxString::Format("%d", int(r) + 1);
            order[r] = new Track(UString(name), int32_t(r), 0);
        }

        // Nothing keeps pointing at a deleted track or its regions.
        if (!removed.empty()) {
            const std::unordered_set<const Track*> gone(removed.begin(), removed.end());
            std::unordered_set<const Region*> goneRegions;
            for (const Track* track : removed)
                goneRegions.insert(track->begin(), track->end());
            Track::ListList& links = session->GetTrackLinks();
            for (auto link = links.begin(); link != links.end();) {
                (*link)->erase(std::remove_if((*link)->begin(), (*link)->end(),
                                   [&](const Track* track) { return gone.count(track) != 0; }),
                    (*link)->end());
                link = (*link)->size() < 2 ? links.erase(link) : link + 1;
            }
            RegionGroup::List& groups = session->GetRegionGroups();
            for (auto group = groups.begin(); group != groups.end();) {
                std::vector<Region*>& members = (*group)->GetRegions();
                members.erase(std::remove_if(members.begin(), members.end(),
                                  [&](const Region* region) { return goneRegions.count(region) != 0; }),
                    members.end());
                group = members.size() < 2 ? groups.erase(group) : group + 1;
            }
        }
        tracks.assign(order.begin(), order.end());
        if (locked)
            LockAudioEngine(false);
    }
    for (Track* track : removed) {
        track->SetSolo(false);
        track->Release();
    }
    session->SetModified(true);
}

// ---------------------------------------------------------------------------------------------
// The Defaults page

wxWindow* PropertiesDialog::CreateDefaultsPage(wxWindow* parent)
{
    auto* page
        = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const struct {
        wxString label;
        int id;
        wxString button;
    } rows[] = {
        { _("Save as default session:"), kSaveDefaultId, _("&Save") },
        { _("Reset default session:"), kResetDefaultId, _("&Reset") },
    };
    for (const auto& row : rows) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(new wxStaticText(page, wxID_ANY, row.label, wxDefaultPosition, wxSize(220, -1)), 0,
            wxALIGN_CENTER_VERTICAL | wxALL, 5);
        line->Add(new wxButton(page, row.id, row.button), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        sizer->Add(line, 0, wxEXPAND | wxALL, 5);
    }
    m_statusText = new wxStaticText(page, wxID_ANY, wxString());
    sizer->Add(m_statusText, 0, wxEXPAND | wxALL, 10);
    page->SetSizer(sizer);
    Bind(wxEVT_BUTTON, &PropertiesDialog::OnDefault, this, kSaveDefaultId);
    Bind(wxEVT_BUTTON, &PropertiesDialog::OnReset, this, kResetDefaultId);
    return page;
}

bool PropertiesDialog::SaveDefaults()
{
    const wxString folder = GetUserDataFolder(true).ToWxString();
    if (!wxFileName::DirExists(folder))
        wxLogError("Failed to create: \"%s\"", folder);
    const wxString path = Session::GetDefaultsPath(false);

    Session* session = Session::GetCurrent();
    const Session::TrackArray& tracks = session->GetTracks();
    wxXmlDocument document;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Session");
    document.SetRoot(root);

    auto* tracksNode = new wxXmlNode(wxXML_ELEMENT_NODE, "Tracks");
    root->AddChild(tracksNode);
    for (int r = 0; r < m_trackList->GetItemCount(); ++r) {
        const wxString name = m_trackList->GetItemText(r, 1);
        auto* node = new wxXmlNode(wxXML_ELEMENT_NODE,
            !m_masterName.IsEmpty() && UString(name) == m_masterName ? "Master" : "Track");
        tracksNode->AddChild(node);
        node->AddAttribute("Name", name);
        if (size_t(r) >= tracks.size())
            continue;
        const Track* track = tracks[size_t(r)];
        if (const UString input = track->GetInput(); !input.IsEmpty())
            node->AddAttribute("Input", input.ToWxString());
        if (PluginCollection* effects = track->GetEffects(); effects && effects->GetCount() > 0) {
            effects->StoreStates();
            N::Element::ToXmlNode(node, effects);
        }
    }

    auto* clipboardNode = new wxXmlNode(wxXML_ELEMENT_NODE, "Clipboard");
    root->AddChild(clipboardNode);
    if (Clipboard* library = Clipboard::Get())
        for (size_t g = 0; g < library->GetGroupCount(); ++g)
            if (const Clipboard::Group* group = library->GetGroup(int32_t(g))) {
                auto* node = new wxXmlNode(wxXML_ELEMENT_NODE, "Group");
                clipboardNode->AddChild(node);
                node->AddAttribute("Caption", group->GetCaption().ToWxString());
            }

    // Links by track number as the session file gives them (1-based), so that a new session
    // made from this file links the same tracks.
    wxXmlNode* linksNode = nullptr;
    for (const auto& link : session->GetTrackLinks()) {
        if (link->size() < 2)
            continue;
        if (!linksNode) {
            linksNode = new wxXmlNode(wxXML_ELEMENT_NODE, "TrackLinks");
            root->AddChild(linksNode);
        }
        auto* node = new wxXmlNode(wxXML_ELEMENT_NODE, "TrackLink");
        linksNode->AddChild(node);
        node->AddAttribute("Tracks", Track::LinkText(*link));
    }

    wxMemoryOutputStream stream;
    if (!document.Save(stream, 1))
        return false;
    const size_t size = size_t(stream.GetLength());
    std::vector<char> bytes(size);
    stream.CopyTo(bytes.data(), size);
    return ReplaceFile(path.utf8_string(), bytes.data(), size);
}

void PropertiesDialog::OnDefault(wxCommandEvent&)
{
    if (SaveDefaults())
        m_statusText->SetLabel(_("Default session sucessfully saved."));
    else
        m_statusText->SetLabel(_("The default session could not be saved."));
}

void PropertiesDialog::OnReset(wxCommandEvent&)
{
    const std::string path = Session::GetDefaultsPath(false).utf8_string();
    if (unlink(path.c_str()) == 0 || errno == ENOENT)
        m_statusText->SetLabel(_("Default session sucessfully removed."));
    else
        m_statusText->SetLabel(_("The default session could not be removed."));
}
