// The publishing window: its target list, the target dialog it opens, and the publish run.
#include "Publishing/PublishDialog.h"

#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Text/TextUtils.h"
#include "Foundation/Prompts/InfoDialog.h"
#include "Foundation/Prompts/Progress.h"
#include "Foundation/Prompts/Question.h"
#include "Foundation/Tasks/Threads.h"
#include "Hosts/TargetSecrets.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/Property.h"
#include "Publishing/TargetDialog.h"
#include "Session/Document/Session.h"

#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/combobox.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

UString GetText(const N::Element* element, const char* name)
{
    return N::Property::ToString(N::Element::GetValue(element, UString(name)));
}

const char* const kTypes[] = { "Acast", "Auphonic", "Blubrry", "Buzzsprout", "Captivate", "Headliner", "Iono", "Libsyn",
    "Podbean", "PodcastCo", "Podigee", "SoundCloud", "Spreaker", "WideOrbit" };

// WideOrbit's file goes to the folder of the target's "Path": copied beside its final name and
// renamed, so the server's import never sees a partial file.
// Removes every secret a target stored (a removed target, or a new one cancelled after a sign-in).
void ForgetSecrets(N::Element* target)
{
    for (const char* key : { "Password", "ApiKey", "Token", "AuthCode", "AT", "RT", "UID", "SCAT", "SCRT", "LSAT", "LSRT", "APK", "UI" })
        if (!GetText(target, key).IsEmpty())
            TargetSecrets::Write(target, key, UString());
}

// Removes a rendered file and the private folder it was made in.
void RemoveRendered(const wxString& path)
{
    wxRemoveFile(path);
    wxRmdir(wxFileName(path).GetPath());
}

bool CopyToFolder(const wxString& file, const wxString& folder, const wxString& name, wxString& error)
{
    if (folder.empty() || !wxDirExists(folder)) {
        error = wxString::Format(_("The folder \"%s\" can not be reached."), folder);
        return false;
    }
    const wxString final = folder + "/" + name;
    const wxString partial = final + ".part";
    if (!wxCopyFile(file, partial, true) || rename(partial.utf8_str(), final.utf8_str()) != 0) {
        wxRemoveFile(partial);
        error = wxString::Format(_("The file could not be copied to \"%s\"."), folder);
        return false;
    }
    return true;
}

// The message of a connection check that failed with the status (0: nothing was asked).
wxString ConnectionError(const N::Element* target, int status)
{
    wxString text = wxString::Format(_("Can not connect to \"%s\"."), GetText(target, "Name").ToWxString());
    if (status)
        text += "\n" + GetHttpErrorText(status);
    return text;
}

// A file name from outside text: no folder separators, control characters or dot names.
wxString CleanName(const wxString& text)
{
    wxString name;
    for (wxUniChar c : text)
        name += (c == '/' || c == '\\' || c < 32) ? wxUniChar('_') : c;
    if (name.empty() || name == "." || name == "..")
        name = "Untitled";
    return name;
}

} // namespace

// The upload of one run, on the publish thread. It owns the copies made for it on the UI thread.
class PublishDialog::PublishThread : public wxThread {
public:
    PublishThread(PublishDialog* dialog, N::Element* target, const wxString& path, const UString& runName,
        N::Element* metadata, std::vector<HostChapter> chapters, std::unique_ptr<wxImage> cover)
        : wxThread(wxTHREAD_JOINABLE)
        , m_dialog(dialog)
        , m_alive(dialog->m_alive)
        , m_target(N::Ref<N::Element>::Share(target))
        , m_path(path)
        , m_runName(runName)
        , m_metadata(metadata)
        , m_chapters(std::move(chapters))
        , m_cover(std::move(cover))
    {
    }

protected:
    ExitCode Entry() override
    {
        // Raised by the thread itself, as a nice value like our other threads: the toolkit's
        // priority makes the upload a real-time thread when the user may, and reports an error
        // to every user who may not.
        SetCurrentThreadPriority(80);
        wxString link, error;
        bool ok;
        if (GetText(m_target.get(), "Type") == "WideOrbit")
            ok = CopyToFolder(m_path, GetText(m_target.get(), "Path").ToWxString(), wxFileName(m_path).GetFullName(), error);
        else
            ok = UploadTrack(m_target.get(), m_path, m_runName, m_metadata.get(), m_chapters, link, error, m_cover.get());
        // The run's progress display ends here when no client pass finished it (a copy, or a
        // client that failed before its own pass); a client's ended display ignores this.
        if (ok && GetText(m_target.get(), "Type") == "WideOrbit")
            FinishProgress(true);
        else if (!ok)
            EndProgress(true);
        PublishDialog* dialog = m_dialog;
        std::weak_ptr<bool> alive = m_alive;
        dialog->CallAfter([dialog, alive, ok, link, error] {
            if (auto live = alive.lock(); live && *live)
                dialog->OnRunEnded(ok, link, error);
        });
        return nullptr;
    }

private:
    PublishDialog* m_dialog;
    std::weak_ptr<bool> m_alive;
    N::Ref<N::Element> m_target;
    wxString m_path;
    UString m_runName;
    N::Ref<N::Element> m_metadata;
    std::vector<HostChapter> m_chapters;
    std::unique_ptr<wxImage> m_cover;
};

std::function<bool(const wxString& path)>& PublishDialog::RenderHook()
{
    static std::function<bool(const wxString& path)> hook;
    return hook;
}

std::function<void(wxWindow* parent)>& PublishDialog::MetadataHook()
{
    static std::function<void(wxWindow* parent)> hook;
    return hook;
}

PublishDialog::PublishDialog(wxWindow* parent, const UString& targetsPath)
    : wxDialog(parent, wxID_ANY, _("Publish"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
    , m_path(targetsPath)
    , m_targets(PublishTargets::Load(targetsPath))
    , m_alive(std::make_shared<bool>(true))
{
    m_list = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(360, 200));
    m_list->SetName("Targets");
    m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { EditTarget(m_list->GetSelection()); });
    const auto button = [this](const wxString& label, const char* name) {
        auto* made = new wxButton(this, wxID_ANY, label);
        made->SetName(name);
        return made;
    };
    m_add = button(_("Add..."), "Add");
    m_edit = button(_("Edit..."), "Edit");
    m_remove = button(_("Remove"), "Remove");
    m_publish = button(_("Publish"), "Publish");
    m_metadata = button(_("&Metadata..."), "Metadata");
    m_metadata->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (MetadataHook() && !IsRunning())
            MetadataHook()(this);
    });
    m_add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        wxArrayString types;
        for (const char* type : kTypes)
            types.Add(type);
        wxSingleChoiceDialog choose(this, _("Where do you want to publish?"), _("New publishing target"), types);
        if (choose.ShowModal() == wxID_OK)
            AddTarget(UString(choose.GetStringSelection()));
    });
    m_edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EditTarget(m_list->GetSelection()); });
    m_remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        const int row = m_list->GetSelection();
        if (row < 0 || size_t(row) >= m_targets.size())
            return;
        // Its secrets go with it.
        ForgetSecrets(m_targets[size_t(row)].get());
        m_targets.erase(m_targets.begin() + row);
        Save();
        FillList();
    });
    m_publish->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartRun(m_list->GetSelection()); });
    // The window stays while a run goes on (Close and Escape wait; a forced close waits for the
    // publish thread in the destructor).
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
        if (!IsRunning())
            event.Skip();
    }, wxID_CLOSE);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (IsRunning() && event.CanVeto()) {
            event.Veto();
            return;
        }
        event.Skip();
    });

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    for (wxButton* each : { m_add, m_edit, m_remove, m_publish })
        buttons->Add(each, 0, wxEXPAND | wxBOTTOM, 6);
    buttons->AddSpacer(12);
    buttons->Add(m_metadata, 0, wxEXPAND | wxBOTTOM, 6);
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(m_list, 1, wxEXPAND | wxRIGHT, 8);
    body->Add(buttons, 0);
    m_status = new wxStaticText(this, wxID_ANY, wxString());
    m_status->SetName("RunStatus");
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(body, 1, wxEXPAND | wxALL, 12);
    top->Add(m_status, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
    top->Add(CreateSeparatedButtonSizer(wxCLOSE), 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(top);
    SetEscapeId(wxID_CLOSE);
    FillList();
}

PublishDialog::~PublishDialog()
{
    *m_alive = false;
    if (m_thread) {
        m_thread->Wait();
        delete m_thread;
        m_thread = nullptr;
    }
    if (!m_rendered.empty())
        RemoveRendered(m_rendered);
    ReleaseClients();
}

void PublishDialog::FillList()
{
    const int selection = m_list->GetSelection();
    m_list->Clear();
    for (const N::Ref<N::Element>& target : m_targets)
        m_list->Append(GetText(target.get(), "Name").ToWxString() + " (" + GetText(target.get(), "Type").ToWxString() + ")");
    if (!m_targets.empty())
        m_list->SetSelection(selection >= 0 && size_t(selection) < m_targets.size() ? selection : 0);
    UpdateButtons();
}

void PublishDialog::UpdateButtons()
{
    const bool chosen = m_list->GetSelection() >= 0;
    m_add->Enable(!IsRunning());
    m_edit->Enable(chosen && !IsRunning());
    m_remove->Enable(chosen && !IsRunning());
    m_publish->Enable(chosen && !IsRunning() && bool(RenderHook()));
    m_metadata->Enable(!IsRunning() && bool(MetadataHook()));
}

bool PublishDialog::Save()
{
    if (PublishTargets::Save(m_path, m_targets))
        return true;
    wxLogError(_("The publishing targets could not be saved to \"%s\"."), m_path.ToWxString());
    return false;
}

int PublishDialog::AddTarget(const UString& type)
{
    N::Ref<N::Element> target(NewTarget(type));
    if (!target)
        return -1;
    TargetDialog dialog(this, target.get());
    if (dialog.ShowModal() != wxID_OK) {
        // The secrets it may have stored (a key typed, a sign-in's tokens) go with it.
        ForgetSecrets(target.get());
        return -1;
    }
    m_targets.push_back(target);
    Save();
    FillList();
    m_list->SetSelection(int(m_targets.size()) - 1);
    UpdateButtons();
    return int(m_targets.size()) - 1;
}

bool PublishDialog::EditTarget(int row)
{
    if (row < 0 || size_t(row) >= m_targets.size() || IsRunning())
        return false;
    // The dialog works on a copy: Cancel leaves the target as it was (secrets already stored stay).
    N::Ref<N::Element> edited(m_targets[size_t(row)]->CloneShallow());
    TargetDialog dialog(this, edited.get());
    if (dialog.ShowModal() != wxID_OK)
        return false;
    m_targets[size_t(row)] = edited;
    Save();
    FillList();
    return true;
}

bool PublishDialog::AskDelivery(N::Element* target)
{
    // The categories are the server's: its check keeps the stations under the target.
    int status = 0;
    if (!VerifyConnection(target, &status)) {
        m_runError = ConnectionError(target, status);
        m_status->SetLabel(m_runError);
        return false;
    }
    Session* session = Session::GetCurrent();
    N::Element* metadata = session ? session->GetMetaData() : nullptr;
    wxDialog ask(this, wxID_ANY, _("Deliver to WideOrbit"));
    ask.SetName("Delivery");
    auto* category = new wxComboBox(&ask, wxID_ANY, GetText(metadata, "TrackType").ToWxString(), wxDefaultPosition,
        wxSize(320, -1));
    category->SetName("Category");
    // The categories the last connection check kept under the target, by station; the user may
    // also type one.
    std::vector<UString> ids;
    if (const N::Collection* stations = N::Element::GetChildren(target))
        for (size_t i = 0; i < stations->GetCount(); ++i) {
            auto* station = dynamic_cast<const N::Element*>(stations->Item(i));
            if (!station || N::Property::ToString(station->GetValue(N::Names::Tag())) != "Station")
                continue;
            const N::Collection* items = N::Element::GetChildren(station);
            for (size_t j = 0; items && j < items->GetCount(); ++j)
                if (auto* item = dynamic_cast<const N::Element*>(items->Item(j))) {
                    ids.push_back(GetText(item, "Id"));
                    category->Append(wxString::Format("%s: %s (%s)", GetText(station, "Name").ToWxString(),
                        GetText(item, "Description").ToWxString(), ids.back().ToWxString()));
                }
        }
    auto* cut = new wxTextCtrl(&ask, wxID_ANY, GetText(metadata, "Identifier").ToWxString(), wxDefaultPosition,
        wxSize(320, -1));
    cut->SetName("CutId");
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->Add(new wxStaticText(&ask, wxID_ANY, _("Category:")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(category, 1, wxEXPAND);
    grid->Add(new wxStaticText(&ask, wxID_ANY, _("Cut ID:")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(cut, 1, wxEXPAND);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 12);
    top->Add(ask.CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 12);
    ask.SetSizerAndFit(top);
    // The chosen category's id: a chosen row gives its id, typed text stands for itself.
    const auto chosenCategory = [&] {
        const int row = category->GetSelection();
        if (row >= 0 && size_t(row) < ids.size() && category->GetValue() == category->GetString(row))
            return ids[size_t(row)];
        return UString(category->GetValue().Strip(wxString::both));
    };
    const auto chosenCut = [&] { return UString(cut->GetValue().Strip(wxString::both)); };
    // OK only with both answers.
    wxWindow* ok = ask.FindWindow(wxID_OK);
    const auto update = [&] {
        if (ok)
            ok->Enable(!chosenCategory().IsEmpty() && !chosenCut().IsEmpty());
    };
    category->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { update(); });
    category->Bind(wxEVT_COMBOBOX, [&](wxCommandEvent&) { update(); });
    cut->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { update(); });
    update();
    if (ask.ShowModal() != wxID_OK)
        return false;
    const UString categoryId = chosenCategory(), cutId = chosenCut();
    if (categoryId.IsEmpty() || cutId.IsEmpty())
        return false;
    const UString existing = FindMediaAsset(target, categoryId, cutId);
    if (!existing.IsEmpty()
        && AskQuestion(wxString::Format(_("The cut \"%s\" in category \"%s\" exists already as \"%s\". Do you want to replace it?"),
                           cutId.ToWxString(), categoryId.ToWxString(), existing.ToWxString()),
               _("Publish"), wxYES_NO | wxICON_QUESTION, this)
            != wxYES)
        return false;
    if (metadata && (GetText(metadata, "TrackType") != categoryId || GetText(metadata, "Identifier") != cutId)) {
        N::Property type(categoryId), identifier(cutId);
        metadata->SetValue(UString("TrackType"), &type);
        metadata->SetValue(UString("Identifier"), &identifier);
        session->SetModified();
    }
    return true;
}

bool PublishDialog::StartRun(int row)
{
    if (row < 0 || size_t(row) >= m_targets.size() || IsRunning() || !RenderHook())
        return false;
    N::Element* target = m_targets[size_t(row)].get();
    m_runLink.clear();
    m_runError.clear();
    // WideOrbit takes the delivery's category and cut id first, after checking the connection;
    // a cancelled question starts nothing.
    const bool verified = GetText(target, "Type") == "WideOrbit";
    if (verified && !AskDelivery(target))
        return false;

    // Everything the upload reads of the session is copied here, on the UI thread.
    Session* session = Session::GetCurrent();
    UString runName = session ? UString(wxFileName(session->GetName().ToWxString()).GetName()) : UString();
    N::Element* metadata = session ? HostClient::CopyMetadata(session->GetMetaData()) : nullptr;
    if (runName.IsEmpty())
        runName = GetText(metadata, "Title");
    std::vector<HostChapter> chapters = Markers::Get() ? HostClient::CopyChapters(Markers::Get()) : std::vector<HostChapter>();
    std::unique_ptr<wxImage> cover;
    if (session && session->GetImage() && session->GetImage()->IsOk())
        cover = std::make_unique<wxImage>(session->GetImage()->Copy());

    // The file goes into a private folder of its own under the run's name, which the hosts show;
    // its extension asks the renderer for the target's format.
    std::string folder = (GetTempFolder() + "/publish-XXXXXX").utf8_str().data();
    if (!mkdtemp(folder.data())) {
        N::Ref<N::Element> drop(metadata);
        m_runError = _("The session could not be rendered.");
        m_status->SetLabel(m_runError);
        return false;
    }
    const wxString extension = GetText(target, "Format") == "MP3" ? ".mp3" : ".wav";
    const wxString path = wxString::FromUTF8(folder.c_str()) + "/" + CleanName(runName.ToWxString()) + extension;
    m_rendered = path;
    // One progress display for the run, made here on the UI thread: the render is its second
    // pass and the upload, reported from the publish thread, its last, which alone shows the
    // finished state.
    m_preparing = true;
    UpdateButtons();
    SetProgressPasses(3);
    BeginProgress(0, GetText(target, "Name").ToWxString());
    const auto fail = [&](const wxString& text) {
        N::Ref<N::Element> drop(metadata);
        EndProgress(true);
        SetProgressPasses(1); // the passes are this run's only
        RemoveRendered(m_rendered);
        m_rendered.clear();
        m_runError = text;
        m_status->SetLabel(m_runError);
        m_preparing = false;
        UpdateButtons();
        return false;
    };
    m_status->SetLabel(_("Rendering..."));
    wxULongLong size = 0;
    if (!RenderHook()(path) || (size = wxFileName::GetSize(path)) == wxInvalidSize || size == 0)
        return fail(_("The session could not be rendered."));
    // The connection is checked here (unless the delivery question just did); a client made for
    // the first time on the publish thread would read the target's settings there.
    int status = 0;
    if (!verified && !VerifyConnection(target, &status))
        return fail(ConnectionError(target, status));
    m_status->SetLabel(_("Publishing..."));
    m_thread = new PublishThread(this, target, path, runName, metadata, std::move(chapters), std::move(cover));
    m_preparing = false;
    if (m_thread->Run() != wxTHREAD_NO_ERROR) {
        delete m_thread;
        m_thread = nullptr;
        metadata = nullptr; // the thread object owned it
        return fail(_("The publishing could not be started."));
    }
    UpdateButtons();
    return true;
}

void PublishDialog::OnRunEnded(bool ok, const wxString& link, const wxString& error)
{
    if (m_thread) {
        m_thread->Wait();
        delete m_thread;
        m_thread = nullptr;
    }
    SetProgressPasses(1); // the passes were this run's only
    if (!m_rendered.empty())
        RemoveRendered(m_rendered);
    m_rendered.clear();
    m_runLink = ok ? link : wxString();
    m_runError = ok ? wxString() : (error.empty() ? wxString(_("The upload failed.")) : error);
    if (ok)
        m_status->SetLabel(link.empty() ? wxString(_("Published.")) : wxString::Format(_("Published: %s"), link));
    else
        m_status->SetLabel(m_runError);
    // Renewed tokens changed the target's markers.
    Save();
    UpdateButtons();
}

const char* PublishDialog::DestinationKey(const UString& type)
{
    if (type == "Spreaker" || type == "Acast" || type == "Libsyn" || type == "Blubrry" || type == "Captivate")
        return "Show";
    if (type == "PodcastCo" || type == "Podigee")
        return "Podcast";
    if (type == "Iono")
        return "Channel";
    return "";
}

const char* PublishDialog::DestinationIdKey(const UString& type)
{
    if (type == "Spreaker" || type == "Libsyn")
        return "show_id";
    if (type == "Acast")
        return "showId";
    if (type == "Blubrry")
        return "program_id";
    return DestinationKey(type)[0] ? "id" : "";
}

std::vector<N::Element*> PublishDialog::GetDestinations(const N::Element* target)
{
    std::vector<N::Element*> items;
    N::Property* value = N::Element::GetValue(target, UString("Destinations"));
    const N::Collection* list = dynamic_cast<const N::Collection*>(value);
    if (!list)
        list = N::Element::GetChildren(dynamic_cast<const N::Element*>(value));
    if (!list)
        return items;
    for (size_t i = 0; i < list->GetCount(); ++i)
        if (auto* item = dynamic_cast<N::Element*>(list->Item(i)))
            items.push_back(item);
    return items;
}

wxString PublishDialog::DestinationLabel(const N::Element* item, const UString& type)
{
    for (const char* key : { "title", "show_title", "program_title", "name" }) {
        const UString text = GetText(item, key);
        if (!text.IsEmpty())
            return text.ToWxString();
    }
    return GetText(item, DestinationIdKey(type)).ToWxString();
}

bool PublishDialog::IsSecretKey(const wxString& key)
{
    return key == "Password" || key == "AuthCode" || key == "Token" || key == "ApiKey";
}
