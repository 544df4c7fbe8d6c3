// The manuscript's mouse. A press on a word puts the caret there and moves the transport to the
// word; a press on a header or chapter row moves it to the row's time; Shift extends the selection
// and a drag past a few pixels selects word by word, the selection's ends becoming the
// transport's marks; a Ctrl-drag inside the selection drags its audio out of the pane. A double
// click selects the word, or the paragraph when it hit beside the text.
#include "Transcription/Manuscript/Manuscript.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/MarkupValues.h"
#include "Transcription/Manuscript/ManuscriptHooks.h"
#include "Transcription/Manuscript/ManuscriptPositions.h"
#include "UI/Text/Controls/RichTextBox.h"
#include "UI/Text/Controls/TextBlock.h"
#include "UI/Text/Document/TextContainer.h"
#include "UI/Text/Selection/TextSelection.h"
#include "UI/Visuals/Graphics/Brush.h"
#include "UI/Visuals/Input/DataObject.h"
#include "UI/Visuals/Input/DragDrop.h"
#include "UI/Visuals/Input/Keyboard.h"
#include "UI/Visuals/Input/Mouse.h"

#include <cstdlib>

namespace {

QS_NAME(StartTimeName, "StartTime")
QS_NAME(EndTimeName, "EndTime")
QS_NAME(BackgroundName, "Background")
QS_NAME(SpeakerName, "Speaker")
QS_NAME(MetaName, "Meta")
QS_NAME(XNameName, "x:Name")

using ManuscriptPositions::TimeOf;

// The innermost element from the hit upward that carries a start time.
UIElement* TimedElement(UIElement* hit)
{
    for (Visual* up = hit; up; up = up->GetVisualParent())
        if (up->GetLocalValue(StartTimeName()))
            return dynamic_cast<UIElement*>(up);
    return nullptr;
}

} // namespace

bool Manuscript::IsDocumentBlock(TextBlock* block) const
{
    // A chapter's link is a text block on content of its own, outside the document.
    TextPointer* content = block ? block->GetContentPointer() : nullptr;
    return content && GetParagraphBlock(content->GetElement()) == block;
}

N::Ref<TextPointer> Manuscript::HitTestText(const Point& point, TextBlock** block)
{
    if (block)
        *block = nullptr;
    FrameworkElement* root = GetContent();
    auto* hit = root ? dynamic_cast<TextBlock*>(UIElement::HitTestPoint(root, point.x, point.y)) : nullptr;
    if (!IsDocumentBlock(hit))
        return N::Ref<TextPointer>();
    N::Ref<TextPointer> position = hit->GetPositionFromPoint(UIElement::GetLastHitPoint(), false);
    if (position && block)
        *block = hit;
    return position;
}

void Manuscript::OnLeftDown(wxMouseEvent& event)
{
    m_goalX = -1;
    m_mouseDown = false;
    event.Skip(false);
    CoreView::OnLeftDown(event);
    // The view's handling ran here: it must not run again from its own table.
    event.Skip(false);
    if (!m_script || IsFocusElsewhere() || Mouse::GetCaptured())
        return;
    // A press outside an open rename ends it, and that is all it does.
    if (m_inlineEditor) {
        EndInlineEdit(false);
        return;
    }
    UIElement* hit = GetMouseTarget();
    if (!hit)
        return;
    if (hit->GetLocalValue(SpeakerName())) {
        if (m_editing)
            EndTextEdit(false);
        BeginInlineEdit(dynamic_cast<TextBlock*>(hit), nullptr, UString());
        return;
    }
    int time = -1;
    N::Element* word = nullptr;
    WordRecord record;
    auto* block = dynamic_cast<TextBlock*>(hit);
    const int modifiers = event.GetModifiers();
    if (IsDocumentBlock(block) && GetTextPointer()) {
        // On text: a plain press puts the caret there, with the word and the transport.
        m_clickedElement = nullptr;
        N::Ref<TextPointer> position = N::Ref<TextPointer>::Share(GetTextPointer());
        if (m_editing && m_editStart && m_editEnd
            && ManuscriptPositions::Compare(position.get(), m_editStart.get()) >= 0
            && ManuscriptPositions::Compare(position.get(), m_editEnd.get()) <= 0) {
            // Inside the edit a press only places the caret.
            if (TextSelection* selection = m_script->GetSelection())
                selection->Select(position.get());
            return;
        }
        if (m_editing)
            EndTextEdit(false);
        if (modifiers == wxMOD_NONE)
            MoveCaret(position.get(), true, kLocateUnlessRecording, false);
        TimeAtPosition(position.get(), record);
        word = record.word;
        time = word ? GetWordTime(word) : -1;
    } else {
        if (m_editing)
            EndTextEdit(false);
        m_clickedElement = TimedElement(hit);
        if (!m_clickedElement)
            return;
        const int start = TimeOf(m_clickedElement, StartTimeName());
        if (start == TimeOf(m_clickedElement, EndTimeName())) {
            // Header and chapter rows have no words: the transport goes to the row's time.
            if (m_transport)
                m_transport->Locate(start);
            if (m_currentBlock && m_currentBlock != m_clickedElement)
                m_currentBlock->SetValue(BackgroundName(), BlockBackground());
            m_currentBlock = m_clickedElement;
            m_currentBlock->SetValue(BackgroundName(), CurrentBlockBackground());
            return;
        }
        // Deep inside the current block a press beside the text keeps the transport where it is.
        if (m_clickedElement == m_currentBlock && m_transportTime > start + 10000)
            return;
        FindWordAtTime(start, record, true);
        word = record.word;
        time = word ? record.start : -1;
    }
    if (time < 0)
        return;

    m_mouseDown = true;
    m_pressPosition = event.GetPosition();
    if (modifiers == wxMOD_CONTROL)
        return;
    if (modifiers == wxMOD_SHIFT) {
        ExtendSelection(ParagraphPosition(m_container, word, 0).get(), true);
        return;
    }
    m_pressedElement = N::Ref<N::Element>::Share(word);
    SetMarks(-1, -1, true);
    if (m_transport)
        m_transport->Locate(time);
    if (TextSelection* selection = m_script->GetSelection())
        selection->Select(ParagraphPosition(m_container, word, 0).get());
}

void Manuscript::OnMotion(wxMouseEvent& event)
{
    event.Skip(false);
    CoreView::OnMotion(event);
    event.Skip(false);
    if (!m_mouseDown || std::abs(event.GetX() - m_pressPosition.x) <= kDragThreshold || !m_script)
        return;
    N::Ref<TextPointer> position = HitTestText(Point(event.GetX(), event.GetY()));
    if (!position)
        return;
    TextSelection* selection = m_script->GetSelection();
    if (event.GetModifiers() == wxMOD_CONTROL && selection && selection->Contains(position.get())) {
        DragSelection();
        return;
    }
    ExtendSelection(position.get(), true);
}

void Manuscript::OnLeftUp(wxMouseEvent& event)
{
    m_mouseDown = false;
    m_pressedElement.Reset();
    event.Skip(false);
    CoreView::OnLeftUp(event);
    event.Skip(false);
}

void Manuscript::OnLeftDClick(wxMouseEvent& event)
{
    event.Skip(false);
    CoreView::OnLeftDClick(event);
    event.Skip(false);
    if (Mouse::GetCaptured() || !m_script)
        return;
    const HRect script = m_script->GetRootBounds();
    if (event.GetX() < script.x || event.GetY() < script.y || event.GetX() >= script.x + script.width
        || event.GetY() >= script.y + script.height)
        return;
    // A chapter's named title starts a rename of the chapter marker.
    UIElement* hit = GetMouseTarget();
    auto* title = dynamic_cast<TextBlock*>(hit);
    if (title && !N::Property::ToString(title->GetLocalValue(XNameName())).IsEmpty()) {
        for (Visual* up = title->GetVisualParent(); up; up = up->GetVisualParent()) {
            if (!N::Property::ToBool(up->GetLocalValue(MetaName())) || !up->GetLocalValue(StartTimeName()))
                continue;
            if (auto* marker = dynamic_cast<N::Element*>(GetDataContext(up)))
                BeginInlineEdit(title, marker, UString("Name"));
            return;
        }
    }
    if (!m_currentWord || !m_transport)
        return;
    const int in = m_clickedElement ? TimeOf(m_clickedElement, StartTimeName()) : m_currentWordStart;
    const int out = m_clickedElement ? TimeOf(m_clickedElement, EndTimeName()) : m_currentWordEnd;
    m_transport->SetMarkPoint(out, true, true, -2);
    m_transport->SetMarkPoint(in, false, true, -2);
}

void Manuscript::ExtendSelection(TextPointer* position, bool trackMarks)
{
    TextSelection* selection = m_script ? m_script->GetSelection() : nullptr;
    if (!selection || !position || !m_container || !m_transport)
        return;
    if (!selection->IsEmpty() && selection->GetActiveEnd()
        && position->IsAtSamePosition(selection->GetActiveEnd()))
        return;
    WordRecord found;
    int t = TimeAtPosition(position, found);
    if (t < 0 || !found.word)
        return;
    if (m_anchorTime < 0) {
        int pressed = -1;
        if (trackMarks && m_pressedElement)
            pressed = GetWordTime(m_pressedElement.get());
        m_anchorTime = pressed >= 0 ? pressed : m_transport->GetPosition();
    }
    const int anchor = m_anchorTime;
    if (t == anchor && !trackMarks)
        return;
    N::Ref<TextPointer> active = N::Ref<TextPointer>::Share(position);
    if (trackMarks) {
        // Forward the selection takes in the whole word under the pointer, backward it starts
        // at the word's start.
        if (t > anchor || (t == anchor && found.end > anchor)) {
            t = found.end;
            active
                = ParagraphPosition(m_container, found.word, int32_t(TextElement::GetTextLength(found.word)));
        } else {
            t = found.start;
            active = ParagraphPosition(m_container, found.word, 0);
        }
    }
    if (t == anchor)
        return;
    SetMarks(std::min(anchor, t), std::max(anchor, t), true);
    if (!selection->GetAnchor() || selection->IsEmpty()) {
        // The selection starts at the anchor's word: its start going forward, its end back.
        WordRecord at;
        if (FindWordAtTime(anchor, at, true) && at.word)
            selection->Select(ParagraphPosition(m_container, at.word, 0).get());
        else if (m_pressedElement)
            selection->Select(ParagraphPosition(m_container, m_pressedElement.get(), 0).get());
    }
    selection->ExtendTo(active.get());
    if (!selection->IsEmpty())
        if (TextBlock* block = found.block ? found.block : m_currentWordBlock)
            selection->SetOwner(block);
    Relayout(m_currentWordBlock);
    InvalidateScript();
}

void Manuscript::DragSelection()
{
    m_mouseDown = false;
    DataObject::BeginClipboardWrite(true);
    N::Ref<DataObject> kept = N::Ref<DataObject>::Share(DataObject::GetClipboard());
    wxCommandEvent copy(wxEVT_MENU, wxID_COPY);
    copy.SetEventObject(this);
    ForwardToTrackView(copy);
    N::Ref<DataObject> dragged = N::Ref<DataObject>::Share(DataObject::GetClipboard());
    if (dragged && dragged.get() != kept.get())
        DragDrop::DoDragDrop(m_script, dragged.get(), DragDropEffects::kCopy);
    DataObject::SetClipboard(kept.get());
    DataObject::EndClipboardWrite();
}
