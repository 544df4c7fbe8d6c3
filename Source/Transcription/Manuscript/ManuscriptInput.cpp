// The manuscript's keys. Key downs start and end text edits and inline renames, hand Backspace to
// the cut and delete commands, move the transport with Home and End (Shift marking the way), and
// pass the transport's own keys to the main window; character events type into an open edit and
// move the caret. Keys the pane does not use are skipped, so they reach the focused element (the
// search box) and the menus.
#include "Transcription/Manuscript/Manuscript.h"
#include "Transcription/Manuscript/ManuscriptPositions.h"

#include "ObjectModel/Elements/Collection.h"

#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "Session/Transcription/Transcription.h"
#include "UI/Text/Controls/RichTextBox.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Document/FlowDocument.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Selection/TextSelection.h"
#include "UI/Visuals/Input/Keyboard.h"

#include <cctype>
#include <vector>

namespace {

QS_NAME(StartTimeName, "StartTime")
QS_NAME(EndTimeName, "EndTime")
QS_NAME(XNameName, "x:Name")

using ManuscriptPositions::TimeOf;

// Key events report letters in upper case, so 'P' matches with or without Shift. Modifiers are not
// looked at, so a caller that wants a combination for itself has to test for it first.
bool IsTransportKey(int key)
{
    return key == WXK_SPACE || (key >= '0' && key <= '9') || key == 'P'
        || (key >= WXK_NUMPAD0 && key <= WXK_NUMPAD9) || key == WXK_NUMPAD_DECIMAL;
}

} // namespace

// The order of the tests decides who gets a key: an open rename, then a focused element elsewhere,
// then the text. A return without Skip() consumes the key, and wx then sends no character event
// for it, so whatever should be typed or move the caret in OnChar has to reach a Skip().
void Manuscript::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    const bool shift = modifiers & wxMOD_SHIFT;
    const bool command = modifiers & wxMOD_CONTROL;
    // command also holds with Shift or Alt down; commandOnly needs Control alone, so
    // Control+Shift+F does not open the search.
    const bool commandOnly = modifiers == wxMOD_CONTROL;
    // A second down of the key still held is its auto-repeat (wx leaves its own flag unset on
    // this toolkit).
    const bool repeat = key == m_heldKey;
    // Stored ahead of the early returns, so a key that is handled elsewhere still counts as held
    // until OnKeyUp clears it.
    m_heldKey = key;
    if (!m_script) {
        event.Skip();
        return;
    }
    // An open rename ends with Return (kept) or Escape (dropped).
    if ((key == WXK_ESCAPE || key == WXK_RETURN) && m_inlineEditor) {
        EndInlineEdit(key == WXK_ESCAPE);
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
        // Inside an edit Backspace removes text backwards (-1; Delete passes 1, typing 0).
        // Outside, Shift is tested before Control, so Control+Shift+Backspace deletes and only
        // Control without Shift goes to the start of the session.
        if (m_editing)
            EditText(UString(), -1);
        else if (shift)
            SendCommand(wxID_DELETE);
        else if (!command)
            SendCommand(wxID_CUT);
        else if (m_transport)
            m_transport->Locate(0);
        return;
    case WXK_DELETE:
        // Outside an edit the key falls through to the last Skip(), which leaves it to the menus.
        if (!m_editing)
            break;
        EditText(UString(), 1);
        return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        // Without this, holding Return would open and close the edit in turn for as long as the
        // key repeats.
        if (repeat)
            return;
        if (modifiers == wxMOD_SHIFT)
            BreakText();
        else
            CommitOrBeginEdit();
        return;
    case WXK_F2:
        CommitOrBeginEdit();
        return;
    case WXK_ESCAPE:
        m_mouseDown = false;
        // Escape undoes one thing at a time: the first press drops the edit, even with Shift held,
        // and only a press outside an edit collapses the selection to the start of the current
        // word and clears the marks.
        if (m_editing) {
            EndTextEdit(true);
            return;
        }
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
        // Stays -1 when there is neither Control nor a current block; a negative time from the
        // block ends the same way, with the transport left where it is.
        int target = -1;
        if (command)
            target = home ? 0 : m_transport->GetSessionLength();
        else if (m_currentBlock)
            target = TimeOf(m_currentBlock, home ? StartTimeName() : EndTimeName());
        if (target < 0)
            return;
        const int now = m_transport->GetPosition();
        // Marks are set only when the move goes the key's own way, and always with the lower time
        // first. From 5000, Shift+Home to 3000 marks 3000 to 5000, and Shift+End to 8000 marks
        // 5000 to 8000. Otherwise the transport just moves. The position has to be read before
        // Locate changes it.
        if (shift && (home ? now > target : now < target))
            SetMarks(home ? target : now, home ? now : target, false);
        m_transport->Locate(target);
        return;
    }
    case WXK_LEFT:
    case WXK_RIGHT:
        // The character event that follows moves the caret; the key's release plays on.
        if (IsTransportRunning()) {
            // Set only when the transport was running. Repeats of the held arrow find it stopped
            // and leave the flag alone, so the release still resumes.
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
    // Consuming the key keeps the letter that opens the edit from being typed into it. During an
    // edit the test fails and the c arrives in OnChar as text.
    if (key == 'C' && modifiers == wxMOD_NONE && !m_editing) {
        CommitOrBeginEdit();
        return;
    }
    if (commandOnly && key == 'F') {
        const N::Property name(UString("Search"));
        FrameworkElement* root = GetContent();
        if (auto* search
            = root ? dynamic_cast<UIElement*>(root->FindElement(XNameName(), &name, true)) : nullptr)
            search->Focus();
        return;
    }
    if (commandOnly && key == 'R') {
        Reload();
        return;
    }
    // Caught here because IsTransportKey ignores modifiers and would pass it on as a plain Space.
    if (commandOnly && key == WXK_SPACE)
        return;
    if (modifiers == wxMOD_ALT && key == 'C') {
        if (!m_editing && ForwardToMainWindow(event))
            return;
        event.Skip();
        return;
    }
    // During an edit or a rename these keys are text, so they go on to the Skip() below.
    if (IsTransportKey(key) && !m_editing && !m_inlineEditor) {
        if (!ForwardToMainWindow(event))
            event.Skip();
        return;
    }
    event.Skip();
}

// The held key is cleared before the focus test, and only by its own release: with A held and B
// pressed after it, letting go of A leaves B as the held key.
void Manuscript::OnKeyUp(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == m_heldKey)
        m_heldKey = -1;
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
    // Narrower than IsTransportKey: releases of the main row's digits are skipped here, while the
    // numeric pad's are forwarded.
    if (key != WXK_SPACE && key != 'P' && !(key >= WXK_NUMPAD0 && key <= WXK_NUMPAD9)
        && key != WXK_NUMPAD_DECIMAL) {
        event.Skip();
        return;
    }
    if (m_editing || !ForwardToMainWindow(event))
        event.Skip();
}

void Manuscript::OnChar(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    TextSelection* selection = m_script ? m_script->GetSelection() : nullptr;
    // Control combinations are left to others except for the codes from WXK_END to WXK_DOWN, which
    // wx numbers in one run: End, Home and the four arrows.
    if (((modifiers & wxMOD_CONTROL) && (key < WXK_END || key > WXK_DOWN)) || IsFocusElsewhere() || !selection
        || !selection->GetActiveEnd()) {
        event.Skip();
        return;
    }
    const bool shift = modifiers & wxMOD_SHIFT;
    if (m_editing) {
        const wxChar typed = event.GetUnicodeKey();
        const long code = long(typed);
        // Below 128 only printable characters are typed, which keeps out Tab, Return and Delete;
        // isprint is asked only in that range, where its argument is valid. 128 and 129 are
        // refused, and é (233) is accepted. Anything refused goes on to the switch, so arrows work
        // in an edit too.
        if (typed != WXK_NONE && ((code < 128 && std::isprint(int(code))) || code > 129)) {
            EditText(UString(wxString(typed).utf8_str().data()), 0);
            return;
        }
    }
    switch (key) {
    case WXK_LEFT:
    case WXK_RIGHT: {
        // A sideways move gives up the column that Up and Down aim for.
        m_goalX = -1;
        if (m_editing) {
            MoveInsideEdit(key == WXK_RIGHT, modifiers);
            return;
        }
        N::Ref<TextPointer> target
            = StepPosition(selection->GetActiveEnd(), key == WXK_RIGHT, modifiers & wxMOD_ALT);
        if (target)
            MoveCaret(target.get(), false, kLocateUnlessRecording, !shift);
        return;
    }
    case WXK_UP:
    case WXK_DOWN: {
        if (m_editing)
            EndTextEdit(false);
        HRect caret;
        if (!GetCaretRect(caret))
            return;
        // The column is taken from the caret only while none is remembered, so a run of Up or Down
        // presses can keep to it across shorter lines.
        if (m_goalX < 0)
            m_goalX = int(caret.x + caret.width);
        // Half a line's height, signed by direction: at font size 12 it is (12 + 8) * 0.5 = 10.
        // Probing starts at the caret's top or bottom edge and tries up to 19 steps, 190 here,
        // passing over gaps and points that still give the old position. If none gives a new one,
        // the caret stays.
        const double step = (m_fontSize + 8) * 0.5 * (key == WXK_UP ? -1 : 1);
        double y = key == WXK_UP ? caret.y : caret.y + caret.height;
        N::Ref<TextPointer> from = N::Ref<TextPointer>::Share(selection->GetActiveEnd());
        for (int i = 0; i < 19; ++i) {
            y += step;
            N::Ref<TextPointer> found = HitTestText(Point(m_goalX, y));
            if (found && ManuscriptPositions::Compare(found.get(), from.get()) != 0) {
                MoveCaret(found.get(), false, kLocateUnlessRecording, !shift);
                return;
            }
        }
        return;
    }
    default:
        event.Skip();
        return;
    }
}

// The transport is stopped only once an edit has really begun; a refused edit leaves playback
// running.
void Manuscript::CommitOrBeginEdit()
{
    if (m_editing)
        EndTextEdit(false);
    else if (BeginTextEdit() && m_transport)
        m_transport->Stop();
}

void Manuscript::MoveInsideEdit(bool forward, int modifiers)
{
    TextSelection* selection = m_script ? m_script->GetSelection() : nullptr;
    TextPointer* active = selection ? selection->GetActiveEnd() : nullptr;
    if (!active || !m_editStart || !m_editEnd)
        return;
    using ManuscriptPositions::Compare;
    // With a range selected, a plain arrow goes to the start or end of the whole edited element,
    // not of the selection.
    if (modifiers == wxMOD_NONE && Compare(selection->GetStart(), selection->GetEnd()) != 0) {
        selection->Select(forward ? m_editEnd.get() : m_editStart.get());
        return;
    }
    const LogicalDirection direction = forward ? LogicalDirection::Forward : LogicalDirection::Backward;
    N::Ref<TextPointer> target = (modifiers & wxMOD_ALT)
        ? active->GetWordBoundary(direction)
        : active->GetPositionAtOffset(forward ? 1 : -1, direction);
    // The caret never leaves the edited element.
    if (!target || Compare(target.get(), m_editStart.get()) < 0)
        target = forward ? m_editEnd : m_editStart;
    else if (Compare(target.get(), m_editEnd.get()) > 0)
        target = m_editEnd;
    if (modifiers & wxMOD_SHIFT)
        selection->ExtendTo(target.get());
    else
        selection->Select(target.get());
}

// Moves by whole child elements, not characters, and returns null when there is no place to go, or
// when the position is not in a paragraph.
N::Ref<TextPointer> Manuscript::StepPosition(TextPointer* from, bool forward, bool byWord)
{
    const ManuscriptPositions::Position at = ManuscriptPositions::InParagraph(from);
    auto* paragraph = dynamic_cast<Paragraph*>(at.paragraph);
    N::Collection* paragraphs = m_document ? m_document->GetChildren() : nullptr;
    if (!paragraph || !paragraphs || !m_container)
        return N::Ref<TextPointer>();
    // The children's start offsets and the child the position lies in (or starts).
    N::Collection* children = paragraph->GetChildren();
    const size_t count = children ? children->GetCount() : 0;
    // One entry more than there are children, the last being the paragraph's length: spans 5, 1
    // and 4 give 0, 5, 6, 10.
    std::vector<int32_t> starts(count + 1, 0);
    for (size_t i = 0; i < count; ++i)
        starts[i + 1] = starts[i] + ManuscriptPositions::Span(children->Item(i));
    size_t index = 0;
    // A position on a boundary belongs to the child that starts there: with those spans offset 5
    // gives child 1. Offset 10, the very end, stays with the last child.
    while (index + 1 < count && starts[index + 1] <= at.offset)
        ++index;
    auto isWord = [&](size_t i) { return i < count && dynamic_cast<Word*>(children->Item(i)); };
    if (forward) {
        // From offset 2 in that example the next stop is 5; by word, if the middle child is no
        // Word, it is 6.
        size_t next = index + 1;
        while (byWord && next < count && !isWord(next))
            ++next;
        if (next < count)
            return m_container->CreatePointer(paragraph, starts[next]);
        // Past the last element: the start of the next paragraph.
        const long p = paragraphs->IndexOf(paragraph);
        // The p >= 0 test matters when the paragraph is not found: -1 + 1 would start the search
        // at the first paragraph. Paragraphs without a block are passed over.
        for (size_t q = size_t(p + 1); p >= 0 && q < paragraphs->GetCount(); ++q)
            if (auto* following = dynamic_cast<Paragraph*>(paragraphs->Item(q));
                following && GetParagraphBlock(following))
                return m_container->CreatePointer(following, 0);
        return N::Ref<TextPointer>();
    }
    // Inside an element the first step goes to its start.
    if (at.offset > starts[index] && (!byWord || isWord(index)))
        return m_container->CreatePointer(paragraph, starts[index]);
    if (index > 0) {
        size_t previous = index - 1;
        // Stops at child 0 even if that is no Word, so a step by word can end at the paragraph's
        // start.
        while (byWord && previous > 0 && !isWord(previous))
            --previous;
        return m_container->CreatePointer(paragraph, starts[previous]);
    }
    // Before the first element: the end of the previous paragraph's last word, its start with Alt.
    const long p = paragraphs->IndexOf(paragraph);
    // The index is signed so that the loop can run below 0 and end; paragraphs without a Word are
    // passed over.
    for (long q = p - 1; q >= 0; --q) {
        auto* previous = dynamic_cast<Paragraph*>(paragraphs->Item(size_t(q)));
        N::Collection* items = previous && GetParagraphBlock(previous) ? previous->GetChildren() : nullptr;
        for (size_t i = items ? items->GetCount() : 0; i-- > 0;)
            if (auto* word = dynamic_cast<Word*>(items->Item(i)))
                return ParagraphPosition(
                    m_container, word, byWord ? 0 : int32_t(TextElement::GetTextLength(word)));
    }
    return N::Ref<TextPointer>();
}

// On false the rectangle must not be used: there is no active end, no block for its paragraph, or
// the block could not place the position.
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
