// CoreDialog: a resizable modal dialog whose body is a markup view. It hosts a CoreView that
// loads the named markup (from the resources folder) above the standard OK and Cancel row, and
// keeps the view's content element as it was right after loading. A missing or unreadable
// markup file leaves the body empty; the buttons still work.
#pragma once

#include "ObjectModel/Elements/Element.h"

#include <wx/dialog.h>

class CoreView;
class FrameworkElement;

class CoreDialog : public wxDialog, public N::PropertyListener {
public:
    CoreDialog(wxWindow* parent, const wxString& title, const UString& markupName, const wxSize& size);
    ~CoreDialog() override;
    CoreDialog(const CoreDialog&) = delete;
    CoreDialog& operator=(const CoreDialog&) = delete;

    // The content of the hosted view after it loaded its markup (null without markup).
    FrameworkElement* GetContent() const { return m_content; }
    CoreView* GetView() const { return m_view; }

    // Nothing: the dialog listens to no element by itself.
    void OnPropertyChanged(N::Element* element, const UString& name, N::Property* value) override;

protected:
    void OnSize(wxSizeEvent& event);

    FrameworkElement* m_content = nullptr; // not counted: the view holds it
    CoreView* m_view = nullptr; // a child window of the dialog

    wxDECLARE_EVENT_TABLE();
};
