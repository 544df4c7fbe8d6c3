// The region properties sheet: its Info page with the name row, the recording of each region's
// state before its first change, and the modal run the track view opens it through.
#include "Dialogs/RegionProperties.h"

#include "Foundation/Prompts/InfoDialog.h"

#include <wx/bookctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

// The name several regions show when their names differ.
const UString& MultipleValuesMarker()
{
    static const UString marker("#*");
    return marker;
}

} // namespace

RegionProperties::RegionProperties(wxWindow* parent, wxWindow* view, const Region::List& regions)
    : m_view(view)
    , m_regions(regions)
{
    Create(parent, wxID_ANY, _("Region Properties"), wxDefaultPosition, wxDefaultSize,
        wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    CreateInfoPage();
    CreateButtons(wxOK | wxCANCEL);
    LayoutDialog(wxBOTH);
    Bind(wxEVT_BUTTON, &RegionProperties::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &RegionProperties::OnCancel, this, wxID_CANCEL);
}

RegionProperties::~RegionProperties()
{
    for (Region* region : m_changed)
        region->Release();
    for (Region* copy : m_originals)
        copy->Release();
}

void RegionProperties::CreateInfoPage()
{
    UString name;
    for (size_t i = 0; i < m_regions.size(); ++i) {
        if (i == 0)
            name = m_regions[i]->GetName();
        else if (!(m_regions[i]->GetName() == name))
            name = MultipleValuesMarker();
    }

    wxBookCtrlBase* book = GetBookCtrl();
    auto* page = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* content = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(page, wxID_STATIC, _("Name") + ":"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    const bool multiple = name == MultipleValuesMarker();
    m_nameField = new wxTextCtrl(page, wxID_ANY, multiple ? wxString() : name.ToWxString(), wxDefaultPosition,
        wxSize(200, -1));
    if (multiple)
        m_nameField->SetHint(_("(Multiple Values)"));
    grid->Add(m_nameField, 1, wxALL | wxEXPAND, 3);
    content->Add(grid, 0, wxALL | wxEXPAND, 3);
    content->AddSpacer(18);
    outer->Add(content, 1, wxALL | wxEXPAND, 5);
    page->SetSizer(outer);
    book->AddPage(page, _("Info"), true);
}

void RegionProperties::RecordChange(Region* region)
{
    if (std::find(m_changed.begin(), m_changed.end(), region) != m_changed.end())
        return;
    region->AddRef();
    m_changed.push_back(region);
    m_originals.push_back(region->Clone(false));
}

void RegionProperties::OnOK(wxCommandEvent& event)
{
    const wxString text = m_nameField->GetValue();
    if (!text.empty() && text != _("(Multiple Values)")) {
        const UString name = UString(text).Trimmed(2);
        for (Region* region : m_regions) {
            if (region->GetName() == name)
                continue;
            RecordChange(region);
            region->SetName(name);
        }
    }
    event.Skip();
}

void RegionProperties::OnCancel(wxCommandEvent& event)
{
    // The changes made while the dialog was open go back, the last first.
    for (size_t i = m_changed.size(); i-- > 0;) {
        *m_changed[i] = *m_originals[i];
        m_changed[i]->Release();
        m_originals[i]->Release();
    }
    const bool changed = !m_changed.empty();
    m_changed.clear();
    m_originals.clear();
    if (changed && m_view)
        m_view->Refresh(false);
    event.Skip();
}

bool RegionProperties::GetResult(Region::List& changed, Region::List& originals) const
{
    for (size_t i = 0; i < m_changed.size(); ++i) {
        m_changed[i]->AddRef();
        changed.push_back(m_changed[i]);
        m_originals[i]->AddRef();
        originals.push_back(m_originals[i]);
    }
    return !m_originals.empty();
}

int RegionProperties::Run(wxWindow* parent, wxWindow* view, const Region::List& regions, Region::List& changed,
    Region::List& originals)
{
    RegionProperties dialog(parent, view, regions);
    int result;
    {
        ModalDialogMarker::Scope marker(static_cast<wxWindow*>(&dialog));
        result = dialog.ShowModal();
    }
    if (result == wxID_OK)
        dialog.GetResult(changed, originals);
    return result;
}
