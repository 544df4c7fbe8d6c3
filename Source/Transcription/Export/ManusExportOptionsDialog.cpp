/*
 * Builds a dialog whose controls depend on the export format, and writes their values back to that
 * format's settings group when the user confirms. The constructor fills the controls from the
 * stored values or from fallbacks; ShowModal later looks up the same group by the remembered
 * format index and stores what the controls hold. A control left null marks an option the format
 * lacks, and that option is skipped when storing.
 */
#include "Transcription/Export/ManusExportOptionsDialog.h"

#include "Foundation/Drawing/DrawingHelpers.h"
#include "ObjectModel/Data/Config.h"
#include "ObjectModel/Values/Property.h"
#include "Transcription/Export/ManuscriptWriter.h"

#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <algorithm>

using N::Property;

namespace {

// These values are row positions in the format table, so reordering the rows would give formats
// the wrong controls. The rows after kVtt need no name here because they get just the speakers
// box.
enum Format { kText = 0, kSrt = 1, kVtt = 2 };

UString FormatName(int format)
{
    const ManuscriptFormat* row = GetManuscriptFormat(format);
    return UString(row ? row->name : "");
}

// The format's settings group, created when missing; null outside the table.
N::Element* OptionsGroup(int format)
{
    const UString name = FormatName(format);
    N::Config* config = name.IsEmpty() ? nullptr : N::Config::Get(true);
    return config ? config->GetGroup(UString("ManuscriptWriter"), name) : nullptr;
}

// Tolerates a null group, so the constructor can still show fallbacks when there are no settings
// to read.
const Property* Value(N::Element* group, const char* name) { return group ? group->GetLocalValue(UString(name)) : nullptr; }

// A check box's option: stored only when it differs from the writer's default.
void StoreFlag(N::Element* group, const char* name, bool checked, bool fallback)
{
    // With a fallback of true, unticking stores false, while ticking again passes the null value
    // in place of true.
    group->SetValue(UString(name), checked == fallback ? N::GetNull() : N::GetBoolean(checked));
}

} // namespace

ManusExportOptionsDialog::ManusExportOptionsDialog(wxWindow* parent, int format)
    : wxDialog(parent, wxID_ANY, wxString(FormatName(format).c_str(), wxConvUTF8) + " " + _("Export Options"),
          wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog")
    , m_format(format)
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    outer->Add(inner, 0, wxEXPAND | wxALL, 10);
    auto* grid = new wxFlexGridSizer(2);
    grid->AddGrowableCol(1, 100);
    grid->SetMinSize(wxSize(int(200 * GetInterfaceScale()), -1));
    inner->Add(grid, 0, wxEXPAND);

    N::Element* group = OptionsGroup(format);
    if (format == kSrt || format == kVtt) {
        auto* label = new wxStaticText(this, wxID_ANY, _("Characters pr. line") + ":", wxDefaultPosition, wxDefaultSize,
            0, "staticText");
        grid->Add(label, 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
        const Property* stored = Value(group, "MaxChars");
        // A missing value counts as 0, falls below the minimum of 10 and so becomes 32; a stored 5
        // ends up as 32 too.
        int maxChars = stored ? Property::ToInt(stored) : 0;
        if (maxChars < kMinMaxChars)
            maxChars = kDefaultMaxChars;
        m_maxChars = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
            kMinMaxChars, kMaxMaxChars, maxChars, "wxSpinCtrl");
        // 50 pixels wide, or as wide as the toolkit's spin button needs for its two buttons.
        m_maxChars->SetMinSize(wxSize(std::max(50, m_maxChars->GetBestSize().x), -1));
        grid->Add(m_maxChars, 1, wxEXPAND | wxALL, 3);
    }
    // Takes the member pointer by reference so that the new box lands in the field ShowModal
    // reads. The fallback must match the one given to StoreFlag there, or an option dropped as
    // default would come back inverted.
    auto addCheck = [&](wxCheckBox*& box, const wxString& text, const char* name, bool fallback) {
        box = new wxCheckBox(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
        const Property* stored = Value(group, name);
        box->SetValue(stored ? Property::ToBool(stored) : fallback);
        inner->Add(box, 0, wxEXPAND | wxTOP, 8);
    };
    addCheck(m_speakers, _("Include Speakers"), "Speakers", true);
    if (format == kText) {
        addCheck(m_timeStamps, _("Include time stamps"), "TimeStamps", true);
        addCheck(m_moreTimeStamps, _("Time stamps per paragraph"), "MoreTimeStamps", false);
    }

    outer->AddSpacer(5);
    outer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_RIGHT | wxTOP, 8);
    SetSizer(outer);
    outer->Fit(this);
    Centre();
    LoadDialogIcon(this);
}

int ManusExportOptionsDialog::ShowModal()
{
    // The base class runs the modal loop; the controls still exist after it returns, so their
    // values can be read below.
    const int result = wxDialog::ShowModal();
    if (result != wxID_OK)
        return result;
    N::Element* group = OptionsGroup(m_format);
    if (!group)
        return result;
    if (m_maxChars) {
        const int value = m_maxChars->GetValue();
        // The length is stored even when it equals 32, unlike the flags, which go through
        // StoreFlag.
        const Property stored(value < kMinMaxChars ? kDefaultMaxChars : value);
        group->SetValue(UString("MaxChars"), &stored);
    }
    if (m_speakers)
        StoreFlag(group, "Speakers", m_speakers->GetValue(), true);
    if (m_timeStamps)
        StoreFlag(group, "TimeStamps", m_timeStamps->GetValue(), true);
    if (m_moreTimeStamps)
        StoreFlag(group, "MoreTimeStamps", m_moreTimeStamps->GetValue(), false);
    // A non-null group means OptionsGroup obtained a configuration from this same call, hence no
    // second null check.
    N::Config::Get(true)->SetModified();
    return result;
}
