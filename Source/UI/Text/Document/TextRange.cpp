/*
 * Holds two counted positions and derives emptiness, containment and text from them, leaving
 * document order and the walk over the text to TextPointer. The setters report a changed pointer
 * object but do not raise Changed, which stays with the owner.
 */
#include "UI/Text/Document/TextRange.h"

#include "UI/Text/Document/TextPointer.h"

namespace {

class TextRangeTypeImpl : public N::ElementTypeImpl {
public:
    TextRangeTypeImpl() : ElementTypeImpl(UString("TextRange"), nullptr) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

const bool s_registered = (GetTextRangeType(), true);

// Replaces a counted pointer; true when it is another object.
bool Replace(TextPointer*& slot, TextPointer* value)
{
    if (slot == value)
        return false;
    // The new reference is taken first: releasing the old value could otherwise free the new one
    // too.
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
    return true;
}

} // namespace

N::PropertyType* GetTextRangeType()
{
    static N::PropertyType* type = new TextRangeTypeImpl;
    return type;
}

TextRange::TextRange(const N::PropertyType* type)
    : Element(type ? type : GetTextRangeType())
{
}

TextRange::~TextRange()
{
    Replace(m_start, nullptr);
    Replace(m_end, nullptr);
}

bool TextRange::SetStart(TextPointer* start) { return Replace(m_start, start); }

bool TextRange::SetEnd(TextPointer* end) { return Replace(m_end, end); }

bool TextRange::IsEmpty() const { return !m_start || m_start == m_end; }

bool TextRange::Contains(const TextPointer* position) const
{
    if (IsEmpty())
        return false;
    if (m_end && m_start->IsInSameElement(m_end) && !m_start->IsInSameElement(position))
        return false;
    // With start 3 and end 7 in one element, 3 is inside and 7 is not. Any position compares after
    // a missing end, so nothing is contained then.
    return m_start->CompareTo(position) <= 0 && TextPointer::Compare(position, m_end) < 0;
}

UString TextRange::GetText() const { return IsEmpty() ? UString() : m_start->GetTextTo(m_end); }
