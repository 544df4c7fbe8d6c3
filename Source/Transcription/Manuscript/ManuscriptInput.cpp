// The manuscript's keys. Key downs start and end text edits and inline renames, hand Backspace to
// the cut and delete commands, move the transport with Home and End (Shift marking the way), and
// pass the transport's own keys to the main window; character events type into an open edit and
// move the caret. Keys the pane does not use are skipped, so they reach the focused element (the
// search box) and the menus.
#include "Transcription/Manuscript/Manuscript.h"

#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "UI/Text/Controls/RichTextBox.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Selection/TextSelection.h"
#include "UI/Visuals/Input/Keyboard.h"

namespace {

QS_NAME(StartTimeName, "StartTime")
QS_NAME(EndTimeName, "EndTime")
QS_NAME(XNameName, "x:Name")

int TimeOf(const N::Element* element, const UString& name)
{
    const N::Property* value = element ? element->GetLocalValue(name) : nullptr;
    return value ? N::Property::ToInt(value) : -1;
}

bool IsTransportKey(int key)
{
    return key == WXK_SPACE || (key >= '0' && key <= '9') || key == 'P' || (key >= WXK_NUMPAD0 && key <= WXK_NUMPAD9)
        || key == WXK_NUMPAD_DECIMAL;
}

} // namespace

void Manuscript::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    const bool shift = modifiers & wxMOD_SHIFT;
    const bool command = modifiers & wxMOD_CONTROL;
    const bool commandOnly = modifiers == wxMOD_CONTROL;
    if (!m_script) {
        event.Skip();
        return;
    }
    if (IsFocusElsewhere()) {
        // Return and Escape bring the keys back to the text; the rest stay where the focus is.
        if (key == WXK_ESCAPE || key == WXK_RETURN)
            m_script->Focus();
        else
            event.Skip();
        return;
    }
    switch (key) {
    case WXK_BACK:
        if (shift)
            SendCommand(wxID_DELETE);
        else if (!command)
            SendCommand(wxID_CUT);
        else if (m_transport)
            m_transport->Locate(0);
        return;
    case WXK_ESCAPE:
        m_mouseDown = false;
        if (modifiers == wxMOD_SHIFT) {
            ForwardToMainWindow(event);
            return;
        }
        if (TextSelection* selection = m_script->GetSelection(); selection && m_currentWord && m_container)
            selection->Select(ParagraphPosition(m_container, m_currentWord, 0).get());
        InvalidateScript();
        SetMarks(-1, -1, false);
        return;
    case WXK_HOME:
    case WXK_END: {
        if (!m_transport)
            return;
        const bool home = key == WXK_HOME;
        int target = -1;
        if (command)
            target = home ? 0 : m_transport->GetSessionLength();
        else if (m_currentBlock)
            target = TimeOf(m_currentBlock, home ? StartTimeName() : EndTimeName());
        if (target < 0)
            return;
        const int now = m_transport->GetPosition();
        if (shift && (home ? now > target : now < target))
            SetMarks(home ? target : now, home ? now : target, false);
        m_transport->Locate(target);
        return;
    }
    case WXK_LEFT:
    case WXK_RIGHT:
        // The character event that follows moves the caret; the key's release plays on.
        if (IsTransportRunning()) {
            m_resumePlay = true;
            m_transport->Stop();
        }
        event.Skip();
        return;
    case WXK_F5:
        Reload();
        return;
    default:
        break;
    }
    if (commandOnly && key == 'F') {
        const N::Property name(UString("Search"));
        FrameworkElement* root = GetContent();
        if (auto* search = root ? dynamic_cast<UIElement*>(root->FindElement(XNameName(), &name, true)) : nullptr)
            search->Focus();
        return;
    }
    if (commandOnly && key == 'R') {
        Reload();
        return;
    }
    if (commandOnly && key == WXK_SPACE)
        return;
    if (modifiers == wxMOD_ALT && key == 'C') {
        if (!m_editing && ForwardToMainWindow(event))
            return;
        event.Skip();
        return;
    }
    if (IsTransportKey(key) && !m_editing) {
        if (!ForwardToMainWindow(event))
            event.Skip();
        return;
    }
    event.Skip();
}

void Manuscript::OnKeyUp(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (IsFocusElsewhere()) {
        event.Skip();
        return;
    }
    if ((key == WXK_LEFT || key == WXK_RIGHT) && m_resumePlay) {
        m_resumePlay = false;
        if (m_transport)
            m_transport->PlayFrom(-1, -1, -1);
        return;
    }
    if (key != WXK_SPACE && key != 'P' && !(key >= WXK_NUMPAD0 && key <= WXK_NUMPAD9) && key != WXK_NUMPAD_DECIMAL) {
        event.Skip();
        return;
    }
    if (m_editing || !ForwardToMainWindow(event))
        event.Skip();
}

void Manuscript::OnChar(wxKeyEvent& event) { event.Skip(); }

bool Manuscript::GetCaretRect(HRect& rect)
{
    TextSelection* selection = m_script ? m_script->GetSelection() : nullptr;
    TextPointer* active = selection ? selection->GetActiveEnd() : nullptr;
    if (!active)
        return false;
    // The block that shows the paragraph holding the caret.
    N::Element* paragraph = active->GetElement();
    while (paragraph && !dynamic_cast<Paragraph*>(paragraph)) {
        auto* content = dynamic_cast<FrameworkContentElement*>(paragraph);
        paragraph = content ? content->GetParent() : nullptr;
    }
    TextBlock* block = GetParagraphBlock(paragraph);
    return block && block->GetRectFromPosition(active, rect, true);
}
