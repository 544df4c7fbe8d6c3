#include "UI/Text/Selection/TextSelection.h"

#include "UI/Text/Controls/TextBlock.h"

#include "ObjectModel/Threads/Dispatcher.h"
#include "UI/Text/Document/TextPointer.h"
#include "UI/Text/Selection/CaretElement.h"

using N::Property;
using N::Ref;

namespace {

QS_NAME(SelectionName, "Selection")

class TextSelectionTypeImpl : public N::ElementTypeImpl {
public:
    TextSelectionTypeImpl() : ElementTypeImpl(UString("TextSelection"), GetTextRangeType()) { }
    Property* CreateInstance() const override { return nullptr; }
};

const bool s_registered = (GetTextSelectionType(), true);

bool SamePlace(const TextPointer* a, const TextPointer* b) { return a ? a->IsAtSamePosition(b) : !b; }

void Hold(TextPointer*& slot, TextPointer* value)
{
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}

// The rectangle of a position in the owner's coordinates, when the owner can tell it: a text
// block places positions on its lines.
bool GetCaretRect(FrameworkElement* owner, TextPointer* position, HRect& rect)
{
    auto* block = dynamic_cast<TextBlock*>(owner);
    return block && block->GetRectFromPosition(position, rect, false);
}

} // namespace

N::PropertyType* GetTextSelectionType()
{
    static N::PropertyType* type = new TextSelectionTypeImpl;
    return type;
}

TextSelection::TextSelection(FrameworkElement* owner)
    : TextRange(GetTextSelectionType())
    , m_owner(owner)
{
}

TextSelection::~TextSelection()
{
    RemoveCaret();
    Hold(m_anchor, nullptr);
    Hold(m_active, nullptr);
}

bool TextSelection::Select(TextPointer* anchor, TextPointer* active)
{
    if (SamePlace(anchor, m_anchor) && SamePlace(active, m_active))
        return false;
    Hold(m_anchor, anchor);
    Hold(m_active, active);
    if (!m_anchor) {
        SetStart(nullptr);
        SetEnd(m_active);
    } else if (TextPointer::Compare(m_anchor, m_active) < 0) {
        SetStart(m_anchor);
        SetEnd(m_active);
    } else {
        SetStart(m_active);
        SetEnd(m_anchor);
    }
    Changed.Invoke(this, m_active);
    NotifyPropertyChanged(SelectionName(), this, nullptr);
    ScheduleCaretUpdate();
    return true;
}

bool TextSelection::ExtendTo(TextPointer* position)
{
    const bool changed = Select(m_anchor ? m_anchor : position, position);
    // A caret still queued counts as one: made after the extension, it would show inside the
    // selected text (keys that come faster than the queue runs).
    if (changed && !IsEmpty() && (m_caret || m_pending))
        SetOwner(nullptr);
    return changed;
}

bool TextSelection::SelectWord(TextPointer* position)
{
    if (!position)
        return false;
    Ref<TextPointer> start = position->IsAtWordStart() ? position->GetPositionAtOffset(0, LogicalDirection::Forward)
                                                       : position->GetWordBoundary(LogicalDirection::Backward);
    Ref<TextPointer> end = position->GetWordBoundary(LogicalDirection::Forward);
    return Select(start.get(), end.get());
}

bool TextSelection::SelectParagraph(TextPointer* position)
{
    if (!position)
        return false;
    Ref<TextPointer> start = position->GetPositionAtOffset(-position->GetOffset(), LogicalDirection::Forward);
    Ref<TextPointer> end = start ? start->GetPositionAtOffset(TextPointer::kEnd, LogicalDirection::Backward) : Ref<TextPointer>();
    return Select(start.get(), end.get());
}

void TextSelection::Clear()
{
    RemoveCaret();
    SetStart(nullptr);
    SetEnd(nullptr);
    Hold(m_anchor, nullptr);
    Hold(m_active, nullptr);
}

void TextSelection::SetOwner(FrameworkElement* owner)
{
    if (owner == m_owner)
        return;
    RemoveCaret();
    m_owner = owner;
    if (m_owner)
        ScheduleCaretUpdate();
}

void TextSelection::ClearOwner()
{
    m_owner = nullptr;
    if (m_caret)
        m_caret->ForgetOwner();
}

void TextSelection::RemoveCaret()
{
    if (!m_caret)
        return;
    CaretElement* caret = m_caret;
    m_caret = nullptr;
    caret->Detach();
    caret->Release();
}

bool TextSelection::UpdateCaret()
{
    if (!m_owner)
        return true;
    if (!m_caret)
        m_caret = new CaretElement(m_owner);
    HRect rect(0, 0, 0, 0);
    const bool placed = m_active && GetCaretRect(m_owner, m_active, rect);
    m_caret->SetPosition(placed, rect.x, rect.y, rect.height);
    return placed;
}

void TextSelection::ScheduleCaretUpdate()
{
    if (m_pending || !m_owner)
        return;
    m_pending = true;
    QueueCaretUpdate();
}

void TextSelection::QueueCaretUpdate() { Dispatcher::Get()->BeginInvoke(7, this, &TextSelection::OnCaretUpdate, nullptr); }

void TextSelection::OnCaretUpdate(const Property*)
{
    if (UpdateCaret()) {
        m_pending = false;
        m_retries = 0;
        return;
    }
    if (m_active && m_active->GetElement() && m_retries++ < kMaxCaretRetries) {
        QueueCaretUpdate();
        return;
    }
    m_pending = false;
}

bool TextSelection::InsertText(const UString& text) { return m_anchor && m_anchor->InsertText(text); }

int32_t TextSelection::Delete(int32_t count)
{
    if (!m_anchor)
        return 0;
    if (IsEmpty())
        return Ref<TextPointer>::Share(m_anchor)->DeleteText(count);
    Ref<TextPointer> start = Ref<TextPointer>::Share(GetStart());
    const int32_t result = start->DeleteTo(GetEnd());
    Select(start.get());
    return result;
}
