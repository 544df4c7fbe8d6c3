/*
 * Extends the native text control with a placeholder for differing values, a hint, a label look
 * and a height computed from the text. The constructor settles the style, size and shown text
 * before it creates the control. After that the events drive it: the focus handlers swap the
 * placeholder in and out, text changes show or hide the hint, and a resize makes the parents ask
 * for the best size again.
 */
#include "UI/Controls/Widgets/TextEdit.h"

#include "Foundation/Drawing/DrawingHelpers.h"
#include "UI/Controls/Widgets/TextDelete.h"

#include <wx/intl.h>
#include <wx/settings.h>

#include <algorithm>

namespace {

const char* const kMultipleValues = "#*";

wxString MultipleValuesText() { return _("(Multiple Values)"); }

// The italic form of the fields' font, made by the first field that shows a hint and shared by
// all of them.
const wxFont& HintFont(const wxFont& font)
{
    // Initialised on the first call only; the font passed by later calls is ignored.
    static const wxFont italic = font.Italic();
    return italic;
}

} // namespace

wxBEGIN_EVENT_TABLE(TextEdit, wxTextCtrl)
    EVT_SET_FOCUS(TextEdit::OnSetFocus)
    EVT_KILL_FOCUS(TextEdit::OnKillFocus)
    EVT_MENU(wxID_DELETE, TextEdit::OnDelete)
    EVT_UPDATE_UI(wxID_DELETE, TextEdit::OnUpdateDelete)
    EVT_TEXT(wxID_ANY, TextEdit::OnText)
    EVT_SIZE(TextEdit::OnSize)
wxEND_EVENT_TABLE()

TextEdit::TextEdit(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& position,
    const wxSize& size, long style, const wxValidator& validator, const wxString& name)
    : m_multipleValues(value == kMultipleValues)
{
    wxSize created = size;
    if (id == wxID_STATIC)
        style |= wxTE_MULTILINE | wxTE_READONLY | wxTE_NO_VSCROLL | wxBORDER_NONE;
    else if (created.x == -1)
        created.x = int(250 * GetInterfaceScale());
    const wxString shown = m_multipleValues ? MultipleValuesText() : value;
    Create(parent, id, shown, position, created, style, validator, name);
    // GTK's text widgets make no quote or dash substitutions: nothing to switch off.
    if (style & wxTE_READONLY) {
        const wxColour background
            = IsDarkTheme() ? wxColour(32, 32, 32) : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
        // The background's red decides the text colour: 32 gives white, a light grey of 240 gives
        // black.
        const wxColour foreground = background.Red() < 80 ? *wxWHITE : *wxBLACK;
        SetBackgroundColour(background);
        SetForegroundColour(foreground);
        SetDefaultStyle(wxTextAttr(foreground, background));
        // The default style applies only to text added after it is set, so the text is removed and
        // written again.
        Clear();
        WriteText(shown);
        RefuseTextFocus(this);
    }
}

TextEdit::~TextEdit() = default;

bool TextEdit::AcceptsFocus() const { return !HasFlag(wxTE_READONLY); }

void TextEdit::SetFocus()
{
    if (AcceptsFocus())
        wxTextCtrl::SetFocus();
}

bool TextEdit::HasTransparentBackground() { return HasFlag(wxTE_READONLY); }

bool TextEdit::SetHint(const wxString& hint)
{
    m_hint = hint;
    if (!IsMultiLine()) {
        wxTextCtrl::SetHint(hint);
        m_hintShowing = !hint.empty() && IsEmpty();
        return true;
    }
    // The label is made once, for the first hint that isn't empty; a later empty hint only hides
    // it.
    if (!m_hintLabel && !hint.empty())
        m_hintLabel = std::make_unique<TextViewLabel>(this, wxPoint(4, 1), HintFont(GetFont()), *wxLIGHT_GREY);
    if (m_hintLabel)
        m_hintLabel->SetText(hint);
    UpdateHint();
    return true;
}

void TextEdit::UpdateHint()
{
    m_hintShowing = !m_hint.empty() && IsEmpty();
    if (m_hintLabel)
        m_hintLabel->Show(m_hintShowing);
}

void TextEdit::OnSetFocus(wxFocusEvent& event)
{
    // The flag stays set while the field has the focus, even after typing; OnKillFocus decides
    // whether it survives.
    if (m_multipleValues)
        SetValue(wxString());
    event.Skip();
}

void TextEdit::OnKillFocus(wxFocusEvent& event)
{
    if (m_multipleValues && IsEmpty())
        SetValue(MultipleValuesText());
    else
        m_multipleValues = false;
    event.Skip();
}

void TextEdit::OnText(wxCommandEvent& event)
{
    // With text in the field and no hint on show, a change can't alter the hint, so ordinary
    // typing skips the update.
    if (m_hintShowing || IsEmpty())
        UpdateHint();
    event.Skip();
}

void TextEdit::OnSize(wxSizeEvent& event)
{
    // The number of lines depends on the width, so the best sizes cached up the chain are stale
    // too. The walk ends at the dialog or frame and leaves that window's own parent alone.
    for (wxWindow* window = this; window; window = window->GetParent()) {
        window->InvalidateBestSize();
        if (window->IsTopLevel())
            break;
    }
    if (m_hintLabel)
        m_hintLabel->SetWidth(event.GetSize().x);
    event.Skip();
}

wxSize TextEdit::DoGetBestSize() const
{
    const int minWidth = GetMinWidth();
    const int width = minWidth >= 0 ? minWidth : 306;
    int base = 16;
    if (IsMultiLine()) {
        const int w = std::max(GetClientSize().x, width);
        // A field narrower than one character still holds one per line.
        const long charactersPerLine = std::max(1, w / 7);
        // Estimated at 7 units per character: 100 characters at width 306 give 43 per line and 3
        // lines, so base is 52, or 58 with the border. The 25-line cap holds base at 448.
        const long lines = long(GetValue().length()) / charactersPerLine + 1;
        const long n = std::min(lines, 25L);
        base = n < 2 ? 16 : int(18 * n - 2);
    }
    const int height = base + (HasFlag(wxBORDER_NONE) ? 0 : 6);
    const double scale = GetInterfaceScale();
    // At scale 1 a field below 300 high may not shrink under its full height, while a taller one
    // may shrink to 100.
    const int minHeight = 300 * scale > height ? height : int(100 * scale);
    const_cast<TextEdit*>(this)->SetMinSize(wxSize(minWidth, minHeight));
    return wxSize(width, std::max(height, minHeight));
}

void TextEdit::OnUpdateDelete(wxUpdateUIEvent& event) { event.Enable(CanDeleteText(*this)); }

void TextEdit::OnDelete(wxCommandEvent&) { DeleteSelectionOrNext(*this); }
