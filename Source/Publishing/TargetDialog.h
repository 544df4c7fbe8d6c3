// TargetDialog: the settings of one publish target. It shows the target's name and the fields its
// host type asks for (user name, password, API key, token, ids, server, folder), signs in through
// the browser for the hosts that authorise that way, checks the connection on the UI thread and
// offers the host's list (shows, podcasts, channels) to choose the destination from. The
// passwords, keys and tokens typed in go to the secret store (TargetSecrets), never into the
// element. A check refused with 401 for a host signed in with a password asks for it again.
#pragma once

#include "Foundation/Text/UString.h"
#include "ObjectModel/Elements/Element.h"

#include <wx/dialog.h>

#include <memory>
#include <vector>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

class TargetDialog : public wxDialog {
public:
    TargetDialog(wxWindow* parent, N::Element* target);
    ~TargetDialog() override;

    // Writes the fields into the target: plain ones as values, secret ones through the store.
    // False (with the failure logged) when a secret could not be stored.
    bool Apply();
    // The check button: applies the fields, checks the connection and fills the destinations.
    bool Check();
    // The sign-in button: applies the fields and opens the browser's authorisation.
    bool SignIn();
    // Shows the target's "Status" again (after the browser's redirect was handled).
    void RefreshStatus();
    // Chooses the destination of the row (as the choice control does).
    void ChooseDestination(int row);
    wxTextCtrl* GetField(const char* key) const;
    // The check box of a yes/no option ("Draft", "Sharing"), or null for a type without it.
    wxCheckBox* GetOption(const char* key) const;
    wxChoice* GetDestinationChoice() const { return m_destinations; }

private:
    struct Field {
        wxString key;
        wxTextCtrl* control;
    };
    void FillDestinations();
    bool TransferDataFromWindow() override;

    N::Ref<N::Element> m_target;
    UString m_type;
    std::vector<Field> m_fields;
    struct Option {
        wxString key;
        wxString checkedValue;
        wxCheckBox* control;
    };
    std::vector<Option> m_options;
    wxChoice* m_destinations = nullptr;
    wxStaticText* m_status = nullptr;
    std::vector<wxString> m_destinationIds;
    std::shared_ptr<bool> m_alive;
};
