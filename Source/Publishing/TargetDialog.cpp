/*
 * Edits one publish target through rows that are chosen by its host type. The constructor builds
 * the controls from small per-type tables and fills them from the element, and Apply writes them
 * back. Check and SignIn both run Apply first, because the connection code is given only the
 * target and not the controls. What they learn comes back through the element's "Status" and
 * destination list, which RefreshStatus and FillDestinations show. The dialog works on the
 * caller's element itself, so values written by a check or sign-in stay there when the dialog is
 * cancelled.
 */
#include "Publishing/TargetDialog.h"

#include "Hosts/TargetSecrets.h"
#include "ObjectModel/Values/Property.h"
#include "Publishing/PublishDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

namespace {

UString GetText(const N::Element* element, const char* name)
{
    return N::Property::ToString(N::Element::GetValue(element, UString(name)));
}

void SetText(N::Element* element, const wxString& name, const wxString& text)
{
    N::Property value { UString(text) };
    N::Element::SetValue(element, UString(name), &value);
}

struct FieldInfo {
    const char* key;
    const char* label;
};

// The fields of a host type after the name, in the order shown.
std::vector<FieldInfo> FieldsOf(const UString& type)
{
    if (type == "Acast")
        return { { "ApiKey", "API key:" } };
    if (type == "Buzzsprout")
        return { { "Token", "API token:" }, { "PodcastId", "Podcast id:" } };
    if (type == "Captivate")
        return { { "UserId", "User id:" }, { "ApiKey", "API key:" } };
    if (type == "Blubrry" || type == "Libsyn")
        return { { "User", "User name:" }, { "Password", "Password:" } };
    if (type == "WideOrbit")
        return { { "Server", "Server:" }, { "User", "User name:" }, { "Password", "Password:" }, { "Path", "Folder:" } };
    // Sent unchanged with each upload ("all-rights-reserved", "cc-by", ...).
    if (type == "SoundCloud")
        return { { "License", "License:" } };
    // A type without fields of its own, such as Spreaker, gets just the name row, followed by its
    // options and destinations.
    return {};
}

// One check box whose two states are stored as text. The checked text differs between types, so
// the box is set by comparing with it and not by testing for "Yes".
struct OptionInfo {
    const char* key;
    const char* checkedValue; // stored when checked; "No" or empty otherwise
    const char* label;
};

// The yes/no options the host's upload reads from the target.
std::vector<OptionInfo> OptionsOf(const UString& type)
{
    if (type == "Spreaker")
        return { { "Sharing", "Private", "Private episode" } };
    if (type == "Acast" || type == "Blubrry" || type == "Captivate" || type == "Libsyn")
        return { { "Draft", "Yes", "Upload as draft" } };
    // "Sharing" has the opposite sense to Spreaker's: here a checked box stores "Public", there it
    // stores "Private". Unchecked, both store an empty text.
    if (type == "SoundCloud")
        return { { "Sharing", "Public", "Public track" }, { "Downloadable", "Yes", "Allow downloads" } };
    return {};
}

// Hosts whose check signs in with "User" and "Password": a refused check asks for the password.
bool AsksPassword(const UString& type)
{
    return type == "Blubrry" || type == "Libsyn" || type == "WideOrbit";
}

} // namespace

// Builds the rows in the order name, type fields, options, destination and status. Each input
// control takes its property key as window name. The host type is read once and kept, so the set
// of rows stays fixed for the life of the dialog. The destinations are filled last, and that step
// can already write a choice into the target.
TargetDialog::TargetDialog(wxWindow* parent, N::Element* target)
    : wxDialog(parent, wxID_ANY, _("Publishing target"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
    , m_target(N::Ref<N::Element>::Share(target))
    , m_type(GetText(target, "Type"))
    , m_alive(std::make_shared<bool>(true))
{
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1, 1);
    const auto addRow = [&](const wxString& label, wxWindow* control) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 1, wxEXPAND);
    };
    addRow(_("Type:"), new wxStaticText(this, wxID_ANY, m_type.ToWxString()));
    std::vector<FieldInfo> fields { { "Name", "Name:" } };
    for (const FieldInfo& info : FieldsOf(m_type))
        fields.push_back(info);
    for (const FieldInfo& info : fields) {
        const bool secret = PublishDialog::IsSecretKey(info.key);
        auto* control = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(320, -1), secret ? wxTE_PASSWORD : 0);
        control->SetName(info.key);
        // A stored secret is never read back into the window: an empty field keeps it.
        if (secret) {
            // The store is asked only whether a secret exists; the hint tells the user so without
            // putting the value in the control.
            if (!TargetSecrets::Read(target, info.key).IsEmpty())
                control->SetHint(_("(stored)"));
        } else {
            control->SetValue(GetText(target, info.key).ToWxString());
        }
        addRow(wxGetTranslation(info.label), control);
        m_fields.push_back({ info.key, control });
    }
    for (const OptionInfo& info : OptionsOf(m_type)) {
        auto* box = new wxCheckBox(this, wxID_ANY, wxGetTranslation(info.label));
        box->SetName(info.key);
        // Any other stored text, including "No" and an empty one, shows as unchecked.
        box->SetValue(GetText(target, info.key) == info.checkedValue);
        // Fills the label column, so the box lands in the second column under the other controls.
        grid->AddSpacer(0);
        grid->Add(box);
        m_options.push_back({ info.key, info.checkedValue, box });
    }
    // An empty key means the type has no destination to choose. The pointer then stays null, which
    // FillDestinations tests for.
    if (PublishDialog::DestinationKey(m_type)[0]) {
        m_destinations = new wxChoice(this, wxID_ANY);
        m_destinations->SetName("Destinations");
        m_destinations->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) { ChooseDestination(event.GetSelection()); });
        addRow(_("Destination:"), m_destinations);
    }
    m_status = new wxStaticText(this, wxID_ANY, GetText(target, "Status").ToWxString());
    m_status->SetName("Status");
    addRow(_("Status:"), m_status);

    auto* actions = new wxBoxSizer(wxHORIZONTAL);
    // The button appears only for a target that carries a "LaunchWebsite" value.
    if (!GetText(target, "LaunchWebsite").IsEmpty()) {
        auto* signIn = new wxButton(this, wxID_ANY, _("Sign in..."));
        signIn->SetName("SignIn");
        signIn->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SignIn(); });
        actions->Add(signIn, 0, wxRIGHT, 8);
    }
    auto* check = new wxButton(this, wxID_ANY, _("Check connection"));
    check->SetName("Check");
    check->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Check(); });
    actions->Add(check);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 12);
    top->Add(actions, 0, wxLEFT | wxRIGHT, 12);
    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(top);
    FillDestinations();
}

// An authorisation may answer after the dialog has gone. Clearing the flag here makes the callback
// from SignIn do nothing.
TargetDialog::~TargetDialog()
{
    *m_alive = false;
}

// Returns null when the host type has no such field, so callers must test the result.
wxTextCtrl* TargetDialog::GetField(const char* key) const
{
    for (const Field& field : m_fields)
        if (field.key == key)
            return field.control;
    return nullptr;
}

wxCheckBox* TargetDialog::GetOption(const char* key) const
{
    for (const Option& option : m_options)
        if (option.key == key)
            return option.control;
    return nullptr;
}

// Options are written first, then the fields. A secret that cannot be stored does not stop the
// loop: the remaining fields are still written, and the result is false at the end.
bool TargetDialog::Apply()
{
    // An unchecked "Draft" is stored as "No", and every other unchecked option as an empty text.
    for (const Option& option : m_options)
        SetText(m_target.get(), option.key,
            option.control->GetValue() ? option.checkedValue : (option.key == "Draft" ? wxString("No") : wxString()));
    bool stored = true;
    for (const Field& field : m_fields) {
        const wxString value = field.control->GetValue();
        if (!PublishDialog::IsSecretKey(field.key)) {
            SetText(m_target.get(), field.key, value);
            continue;
        }
        // An empty secret field means "unchanged", so a stored secret cannot be erased by clearing
        // the field.
        if (value.empty())
            continue;
        if (TargetSecrets::Write(m_target.get(), field.key.utf8_str(), UString(value))) {
            // Once stored, the typed text is dropped from the window. A later Apply then finds the
            // field empty and leaves the store alone. After a failure the text stays for another
            // try.
            field.control->ChangeValue(wxString());
            field.control->SetHint(_("(stored)"));
        } else {
            wxLogError(_("The password could not be stored."));
            stored = false;
        }
    }
    return stored;
}

// Applies, verifies, and on a 401 may verify a second time with a new password. The result and the
// status text come from the last attempt. If Apply fails, nothing is checked and the old status
// stays.
bool TargetDialog::Check()
{
    if (!Apply())
        return false;
    bool ok;
    int status = 0;
    {
        // The inner block ends the busy cursor before a password prompt can open.
        wxBusyCursor busy;
        ok = PublishDialog::VerifyConnection(m_target.get(), &status);
    }
    // A refused password is asked for again, once per press.
    if (!ok && status == 401 && AsksPassword(m_type)) {
        wxPasswordEntryDialog ask(this,
            wxString::Format(_("Please enter the password of \"%s\"."), GetText(m_target.get(), "User").ToWxString()),
            _("Password"));
        // The new password goes through the store because VerifyConnection takes only the target.
        // Cancelling, an empty entry or a failed write skips the second attempt and leaves the
        // check failed.
        if (ask.ShowModal() == wxID_OK && !ask.GetValue().empty()
            && TargetSecrets::Write(m_target.get(), "Password", UString(ask.GetValue()))) {
            wxBusyCursor busy;
            ok = PublishDialog::VerifyConnection(m_target.get(), &status);
        }
    }
    if (ok) {
        wxString text = _("Connection verified");
        const UString account = GetText(m_target.get(), "AccountName");
        if (m_type == "SoundCloud" && !account.IsEmpty())
            text += " (" + account.ToWxString() + ")";
        SetText(m_target.get(), "Status", text);
    } else {
        SetText(m_target.get(), "Status", _("Connection failed"));
    }
    RefreshStatus();
    // Runs after a failed check too and shows whatever list the target holds.
    FillDestinations();
    return ok;
}

// The result says only whether the authorisation was started. Its outcome arrives through the
// callback, possibly long after this method has returned.
bool TargetDialog::SignIn()
{
    if (!Apply())
        return false;
    // The callback holds a weak pointer beside "this", so it can tell whether the dialog still
    // exists before touching a member.
    std::weak_ptr<bool> alive = m_alive;
    const bool started = PublishDialog::StartAuthorization(m_target.get(), [this, alive] {
        // The redirect came through the program's URL handler, which may have raised the main
        // window over this dialog: it comes back to the front with the answer.
        if (auto live = alive.lock(); live && *live) {
            RefreshStatus();
            Raise();
        }
    });
    RefreshStatus();
    return started;
}

// The layout is redone because the new text may need a different width.
void TargetDialog::RefreshStatus()
{
    m_status->SetLabel(GetText(m_target.get(), "Status").ToWxString());
    Layout();
}

// Rebuilds the choice from the target's list. Row n of the control and entry n of m_destinationIds
// must describe the same item, so items without an id are left out of both. An empty list leaves
// the stored destination as it is.
void TargetDialog::FillDestinations()
{
    if (!m_destinations)
        return;
    m_destinations->Clear();
    m_destinationIds.clear();
    const wxString chosen = GetText(m_target.get(), PublishDialog::DestinationKey(m_type)).ToWxString();
    const UString idKey(PublishDialog::DestinationIdKey(m_type));
    int selection = -1;
    for (const N::Element* item : PublishDialog::GetDestinations(m_target.get())) {
        const wxString id = N::Property::ToString(item->GetValue(idKey)).ToWxString();
        if (id.empty())
            continue;
        // The size before the push is the row this item will get. With ids "7", "" and "9" and "9"
        // chosen, the blank one is skipped and the selection becomes 1.
        if (id == chosen)
            selection = int(m_destinationIds.size());
        m_destinationIds.push_back(id);
        m_destinations->Append(PublishDialog::DestinationLabel(item, m_type));
    }
    // With no choice made yet the first item is taken, as the choice control shows it.
    if (selection < 0 && !m_destinationIds.empty())
        selection = 0;
    if (selection >= 0) {
        m_destinations->SetSelection(selection);
        // Setting the selection in code sends no choice event, so the id is written to the target
        // by this call.
        ChooseDestination(selection);
    }
}

// The range test covers a selection of -1. It also covers a type without a choice control, whose
// id list stays empty, so the null pointer is not reached.
void TargetDialog::ChooseDestination(int row)
{
    if (row < 0 || size_t(row) >= m_destinationIds.size())
        return;
    if (m_destinations->GetSelection() != row)
        m_destinations->SetSelection(row);
    SetText(m_target.get(), PublishDialog::DestinationKey(m_type), m_destinationIds[size_t(row)]);
}

// wxDialog calls this when OK is pressed and closes only on true, so a secret that could not be
// stored keeps the dialog open.
bool TargetDialog::TransferDataFromWindow()
{
    return Apply();
}
