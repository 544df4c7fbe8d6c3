// TextEdit: the text field of the program's dialogs. Besides a wxTextCtrl it has a multiple-values
// state (created with the text "#*", it stands for several objects whose values differ and shows
// "(Multiple Values)" until the user enters a value), a hint for an empty field, a read-only look
// that turns it into a borderless label (identifier wxID_STATIC), a preferred height that grows
// with the text of a multi-line field, and the Delete command.
#pragma once

#include "Platform/TextViewLabel.h"

#include <wx/textctrl.h>

#include <memory>

class TextEdit : public wxTextCtrl {
public:
    // A width of -1 becomes 250 times the interface scale.
    TextEdit(wxWindow* parent, wxWindowID id, const wxString& value = wxString(),
        const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
        const wxValidator& validator = wxDefaultValidator, const wxString& name = wxTextCtrlNameStr);
    ~TextEdit() override;

    bool AcceptsFocus() const override;
    // A read-only field takes no focus, not even when asked directly.
    void SetFocus() override;
    bool HasTransparentBackground() override;
    // The hint shown while the field is empty: GTK's own placeholder in a single-line field, a
    // light grey italic label at (4, 1) in a multi-line one.
    bool SetHint(const wxString& hint) override;
    wxString GetHint() const override { return m_hint; }

    bool IsMultipleValues() const { return m_multipleValues; }
    bool IsHintShowing() const { return m_hintShowing; }

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnUpdateDelete(wxUpdateUIEvent& event);
    void OnText(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void UpdateHint();

    bool m_multipleValues;
    bool m_hintShowing = false;
    wxString m_hint;
    std::unique_ptr<TextViewLabel> m_hintLabel;

    wxDECLARE_EVENT_TABLE();
};
