/*
 * Stacks the markup view over the button row in two nested sizers: the view has a stretch factor
 * and takes the spare height, the row has none and keeps its own.
 */
#include "Dialogs/CoreDialog.h"

#include "Foundation/Drawing/DrawingHelpers.h"
#include "Panes/CoreView.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

#include <wx/button.h>
#include <wx/sizer.h>

wxBEGIN_EVENT_TABLE(CoreDialog, wxDialog)
    EVT_SIZE(CoreDialog::OnSize)
wxEND_EVENT_TABLE()

CoreDialog::CoreDialog(wxWindow* parent, const wxString& title, const UString& markupName, const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, size,
          wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, "dialog")
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    outer->Add(inner, 10, wxEXPAND | wxALL, 10);

    m_view = new CoreView(this, wxDefaultSize, markupName);
    m_content = m_view->GetContent();
    inner->Add(m_view, 10, wxEXPAND | wxALL, 4);

    inner->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxTOP | wxALIGN_RIGHT, 8);

    SetSizer(outer);
    // The sizer lays the children out inside the size given, which stays the dialog's size.
    Layout();
    Centre(wxBOTH);
    LoadBackgroundTile(this);
}

CoreDialog::~CoreDialog() = default;

void CoreDialog::OnPropertyChanged(N::Element*, const UString&, N::Property*) { }

void CoreDialog::OnSize(wxSizeEvent& event)
{
    // Skip passes the event on to wxDialog, whose default handling lays the sizer out again;
    // without it the view would keep its old size.
    event.Skip();
    // Repaints the whole dialog, not just the newly exposed strip.
    Refresh();
}
