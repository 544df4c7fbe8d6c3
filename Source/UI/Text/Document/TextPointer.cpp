/*
 * A text position is kept as an element plus an offset in code points over that element's leaves,
 * where a run counts its characters and any other leaf counts one. Lengths, text extraction and
 * leaf lookup walk the leaves in order, while moves between elements and comparison follow parent
 * and sibling links. Moves hand out new or shared pointers instead of changing the one they start
 * from, and edits are passed on to the container. The last counted length is remembered with edit
 * numbers, so code that changes text has to call NoteTextEdited before a length is read again.
 */
#include "UI/Text/Document/TextPointer.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Text/TreeIterator.h"
#include "UI/Text/Document/TextContainer.h"

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <unordered_map>
#include <vector>

using N::Collection;
using N::Element;
using N::Property;
using N::PropertyType;
using N::Ref;

bool TextKinds::IsKind(const Property* value, std::initializer_list<const PropertyType*> types)
{
    // A null value is of no kind, so callers can pass the result of a failed lookup or an absent
    // child straight in.
    if (!value)
        return false;
    for (const PropertyType* type : types)
        if (PropertyType::IsKindOf(value->GetType(), type))
            return true;
    return false;
}

bool TextKinds::IsRun(const Property* value) { return IsKind(value, { GetRunType() }); }

using TextKinds::IsKind;
using TextKinds::IsRun;

N::PropertyType* GetTextPointerType()
{
    static PropertyType* type = new PropertyType(UString("TextPointer"), nullptr);
    return type;
}

namespace {

// Creates the type while static objects are initialized. The type is a function-local static, so
// another initializer that asks for it earlier still gets the same object.
const bool s_registered = (GetTextPointerType(), true);

UString RunText(const Property* run)
{
    // The cast is unchecked, so the caller must have established with IsRun that the value is a
    // run.
    return Property::ToString(static_cast<const Element*>(run)->GetValue(N::Names::Text()));
}

FrameworkContentElement* ParentOf(const Element* element)
{
    // An element that is not a FrameworkContentElement has no parent here, which ends every upward
    // walk at it. Null gives null as well.
    auto* content = dynamic_cast<const FrameworkContentElement*>(element);
    return content ? content->GetParent() : nullptr;
}

// The children of an element that has some, else null.
Collection* ChildrenOf(const Property* value)
{
    auto* element = dynamic_cast<const Element*>(value);
    Collection* children = element ? element->GetChildren() : nullptr;
    return children && !children->IsEmpty() ? children : nullptr;
}

// Calls visit(leaf, positions, position before it) for each leaf of the element in order until
// it returns false.
template <class Visit> void ForEachLeaf(const Element* element, Visit visit)
{
    if (!element)
        return;
    // Positions are added up in 64 bits, so many long leaves cannot overflow the sum; narrowing is
    // left to the callers. An empty run is visited too, with length 0.
    Ref<TreeIterator> it(new TreeIterator(const_cast<Element*>(element), nullptr, nullptr));
    int64_t position = 0;
    while (Property* leaf = TreeIterator::Next(it)) {
        const int32_t length = TextPointer::GetLeafLength(leaf);
        if (!visit(leaf, length, position))
            return;
        position += length;
    }
}

// Saturates instead of wrapping: a sum of 3,000,000,000 becomes INT32_MAX and not a negative
// offset.
int32_t Clamp(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The byte index of every code point of a text, and the text's length at the end.
std::vector<size_t> CodePointStarts(const UString& text)
{
    std::vector<size_t> starts;
    // A byte of the form 10xxxxxx continues a character and starts none. "aé" is the bytes 61 C3
    // A9 and gives 0, 1, 3: two starts and the final length, so the number of code points is the
    // vector's size minus one.
    for (size_t i = 0; i < text.Length(); ++i)
        if ((static_cast<unsigned char>(text.GetChar(i)) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(text.Length());
    return starts;
}

// The code points [from, to) of a text.
UString Slice(const UString& text, int64_t from, int64_t to)
{
    // `from` must not be negative, because a negative index maps to the end of the text. `to` may
    // lie far past the end, even at INT64_MAX, and then means the whole rest.
    const size_t start = TextContainer::CodePointToByteIndex(text, from);
    const size_t end = TextContainer::CodePointToByteIndex(text, to);
    return end > start ? text.Mid(start, end - start) : UString();
}

// The plain text of the element's positions [from, to).
UString TextBetween(const Element* element, int64_t from, int64_t to)
{
    UString text;
    ForEachLeaf(element, [&](Property* leaf, int32_t length, int64_t position) {
        if (position >= to)
            return false;
        if (IsRun(leaf)) {
            // The range is shifted into the run's own offsets. For a run of 4 characters at
            // position 5 and the range [7, 20), the slice is [2, 15), which yields its last two
            // characters. A run that starts after `from` would get a negative start, hence the
            // maximum with 0.
            if (position + length > from)
                text += Slice(RunText(leaf), std::max<int64_t>(0, from - position), to - position);
        } else if (position >= from) {
            // Each leaf that is not a run takes one position but can give two characters, so the
            // length of this text is no measure of positions.
            text += IsKind(leaf, { GetLineBreakType() }) ? "\r\n" : " ";
        }
        return true;
    });
    return text;
}

// The one remembered element length. The entry keeps its element alive, so a freed and reused
// address can never answer; it is valid while no text was edited at all, or while its tree's
// root and that root's edit stamp are those it was made with.
struct LengthCache {
    Element* element = nullptr; // counted
    int32_t count = 0;
    uint64_t edits = 0; // the count of all edits
    const Element* root = nullptr; // not counted: only compared
    uint64_t stamp = 0;
};
LengthCache s_cache;

// Edits are numbered by one count. A tree's stamp is the number of the last edit recorded for
// its root, or of the last edit of unknown tree when that came later. The roots are not kept
// alive: an entry left by a freed root that a new root's address takes over only makes the new
// tree's stamp higher, never lower, so nothing read of it is taken as current by mistake. When
// too many roots were edited the entries are dropped, with an edit of unknown tree in their
// place.
uint64_t s_textEdits = 0;
uint64_t s_unknownTreeEdit = 0;
std::unordered_map<const Element*, uint64_t> s_treeEdits;
// The limit bounds the map, whose entries are not removed when a root goes away.
constexpr size_t kMaxEditedTrees = 256;

} // namespace

TextPointer::TextPointer(TextContainer* container, Element* element, int32_t offset, LogicalDirection direction)
    : Property(GetTextPointerType(), 0)
    , m_container(container)
    , m_element(element)
    , m_offset(offset)
    , m_direction(direction)
{
    // The element is retained before its length is counted and released in the destructor. kEnd is
    // resolved once, here, so a pointer made at the end keeps that number when text is added
    // later. Other offsets are stored as given, without a range check.
    if (m_element)
        m_element->AddRef();
    if (m_offset == kEnd)
        m_offset = CountPositions(m_element);
}

TextPointer::~TextPointer()
{
    if (m_element)
        m_element->Release();
}

int32_t TextPointer::GetLeafLength(const Property* leaf)
{
    // An empty run has length 0 and therefore no position of its own, whereas a line break or
    // other leaf has exactly one.
    return IsRun(leaf) ? Clamp(int64_t(TextContainer::CountCharacters(RunText(leaf)))) : 1;
}

int32_t TextPointer::CountPositions(const Element* element)
{
    if (!element)
        return 0;
    const Element* root = nullptr;
    // There are two ways to accept the remembered count. If no edit was noted anywhere, it holds
    // without climbing the tree; otherwise the element must still have the same root, and that
    // root's stamp must be unchanged.
    if (s_cache.element == element) {
        if (s_cache.edits == s_textEdits)
            return s_cache.count;
        root = GetTextRoot(element);
        if (root == s_cache.root && GetTextEditStamp(root) == s_cache.stamp) {
            // Renews the entry so that the next call takes the short way. An entry made at edit 5
            // survives edit 6 in another tree: root and stamp still match, and the entry is now
            // dated 6.
            s_cache.edits = s_textEdits;
            return s_cache.count;
        }
    }
    if (!root)
        root = GetTextRoot(element);
    int64_t count = 0;
    ForEachLeaf(element, [&](Property*, int32_t length, int64_t) {
        count += length;
        return true;
    });
    // The new reference is taken before the old one is dropped, because both may be the same
    // element and the cache's reference may be its last.
    element->AddRef();
    if (s_cache.element)
        s_cache.element->Release();
    s_cache = { const_cast<Element*>(element), Clamp(count), s_textEdits, root, GetTextEditStamp(root) };
    return s_cache.count;
}

const Element* TextPointer::GetTextRoot(const Element* element)
{
    // An element without a parent is its own root, and null yields null.
    const Element* root = element;
    while (const FrameworkContentElement* parent = ParentOf(root))
        root = parent;
    return root;
}

// Raising the unknown-tree number to the newest edit lifts the stamp of every tree, so no length
// counted earlier is accepted afterwards.
void TextPointer::NoteTextEdited() { s_unknownTreeEdit = ++s_textEdits; }

void TextPointer::NoteTextEdited(const Element* element)
{
    if (!element) {
        NoteTextEdited();
        return;
    }
    // The root is looked up at the time of the call. Once an element's parent link is gone, the
    // edit is noted for the detached part and not for the tree it left.
    const Element* root = GetTextRoot(element);
    // Only a root not yet in the map can trigger the reset: with 256 roots held, another edit of
    // one of them just updates its entry, while a 257th root empties the map.
    if (s_treeEdits.size() >= kMaxEditedTrees && !s_treeEdits.count(root)) {
        s_treeEdits.clear();
        NoteTextEdited();
        return;
    }
    s_treeEdits[root] = ++s_textEdits;
}

uint64_t TextPointer::GetTextEditCount() { return s_textEdits; }

uint64_t TextPointer::GetTextEditStamp(const Element* element)
{
    if (!element)
        return s_unknownTreeEdit;
    const auto found = s_treeEdits.find(GetTextRoot(element));
    // The later of the two edits counts: a tree last edited as number 7 has stamp 9 after an
    // unknown-tree edit 9. A root without an entry has only the unknown-tree number.
    return found == s_treeEdits.end() ? s_unknownTreeEdit : std::max(found->second, s_unknownTreeEdit);
}

void TextPointer::ClearLengthCache()
{
    // The cache is emptied before the release, since the release may destroy the element, and code
    // run by that must not find it in the cache.
    Element* element = s_cache.element;
    s_cache = {};
    if (element)
        element->Release();
}

int32_t TextPointer::GetElementLength() const
{
    // Other kinds report 0, so GetNextPosition takes any offset from 0 up in them as the end and
    // leaves the element on a forward move.
    if (!IsKind(m_element, { GetParagraphType(), GetListItemType(), GetSpanType() }))
        return 0;
    return CountPositions(m_element);
}

UString TextPointer::GetTextInRun(int32_t& count) const
{
    UString text;
    int64_t spanned = 0;
    ForEachLeaf(m_element, [&](Property* leaf, int32_t length, int64_t position) {
        // Leaves that end at or before the offset are skipped, and the leaf around it is cut. With
        // the run "hello", a line break and offset 3, the text is "lo\n" and the count 3.
        if (position + length <= m_offset)
            return true;
        const int64_t from = std::max<int64_t>(0, m_offset - position);
        if (IsRun(leaf))
            text += Slice(RunText(leaf), from, length);
        else if (IsKind(leaf, { GetLineBreakType() }))
            text += "\n";
        // Leaves that are neither runs nor line breaks add to the count but not to the text, so
        // use the count, not the text's length, to move a pointer.
        spanned += length - from;
        return true;
    });
    count = Clamp(spanned);
    return text;
}

Ref<TextPointer> TextPointer::GetPositionAtOffset(int32_t delta, LogicalDirection direction) const
{
    // GetTextInRun overwrites delta with the number of positions left, which turns kEnd into a
    // move to the end of the element.
    if (delta == kEnd)
        GetTextInRun(delta);
    if (delta == 0 && direction == m_direction)
        return Ref<TextPointer>::Share(const_cast<TextPointer*>(this));
    const int64_t target = int64_t(m_offset) + delta;
    // A move past the start goes to the end of the preceding context, and the remaining distance
    // is dropped: offset 2 moved by -5 lands at that end, not three positions before it. A move
    // past the element's end is not limited here.
    if (target < 0) {
        Ref<TextPointer> previous = GetNextContextPosition(LogicalDirection::Backward);
        return previous ? previous->GetPositionAtOffset(0, direction) : Ref<TextPointer>();
    }
    return Ref<TextPointer>(new TextPointer(m_container, m_element, Clamp(target), direction));
}

Ref<TextPointer> TextPointer::GetNextPosition(LogicalDirection direction) const
{
    if (direction == LogicalDirection::Backward && m_offset <= 0) {
        FrameworkContentElement* parent = ParentOf(m_element);
        Collection* siblings = parent ? parent->GetChildren() : nullptr;
        const long index = siblings ? siblings->IndexOf(m_element) : -1;
        // At the start of the first child the pointer itself is returned, so a caller that loops
        // backward must check for an unchanged position. Without a parent or a preceding element
        // the result is null.
        if (index == 0)
            return Ref<TextPointer>::Share(const_cast<TextPointer*>(this));
        auto* previous = index > 0 ? dynamic_cast<Element*>(siblings->Item(size_t(index - 1))) : nullptr;
        if (!previous)
            return {};
        return Ref<TextPointer>(new TextPointer(m_container, previous, kEnd, LogicalDirection::Backward));
    }
    if (direction == LogicalDirection::Forward && m_offset >= GetElementLength())
        return GetNextContextPosition(LogicalDirection::Forward);
    // The enum value is used as the step, so Forward has to stay +1 and Backward -1. The new
    // pointer faces backward even after a forward step.
    return Ref<TextPointer>(new TextPointer(
        m_container, m_element, Clamp(int64_t(m_offset) + int(direction)), LogicalDirection::Backward));
}

Ref<TextPointer> TextPointer::GetNextContextPosition(LogicalDirection direction) const
{
    const bool forward = direction == LogicalDirection::Forward;
    // The item beside `element` among its logical parent's children, or null.
    auto sibling = [forward](const Element* element) -> Property* {
        FrameworkContentElement* parent = ParentOf(element);
        Collection* siblings = parent ? parent->GetChildren() : nullptr;
        const long index = siblings ? siblings->IndexOf(element) : -1;
        if (index < 0)
            return nullptr;
        const long next = index + (forward ? 1 : -1);
        return next >= 0 && next < long(siblings->GetCount()) ? siblings->Item(size_t(next)) : nullptr;
    };

    FrameworkContentElement* parent = ParentOf(m_element);
    if (!parent)
        return {};
    // The neighbour is looked for beside the element and then beside its parent, but no higher. At
    // the edge of both levels there is no next context.
    Property* candidate = sibling(m_element);
    if (!candidate)
        candidate = sibling(parent);
    if (!candidate)
        return {};

    Property* target = nullptr;
    if (IsKind(candidate, { GetParagraphType(), GetListItemType(), GetInlineType() })) {
        target = candidate;
    } else if (Collection* children = ChildrenOf(candidate)) {
        const long count = long(children->GetCount());
        // Children are scanned from the side the move enters by, first to last going forward and
        // last to first going backward. Besides a paragraph child, only the nearest edge child of
        // a nested container is tried; if no paragraph turns up, the result is null.
        for (long k = 0; k < count && !target; ++k) {
            Property* child = children->Item(size_t(forward ? k : count - 1 - k));
            if (IsKind(child, { GetParagraphType() })) {
                target = child;
            } else if (Collection* inner = ChildrenOf(child)) {
                Property* edge = inner->Item(forward ? 0 : inner->GetCount() - 1);
                if (IsKind(edge, { GetParagraphType() }))
                    target = edge;
            }
        }
    } else {
        target = candidate;
    }

    auto* element = dynamic_cast<Element*>(target);
    if (!element)
        return {};
    // Going backward the target is entered at its end, as the constructor turns kEnd into its
    // length.
    return Ref<TextPointer>(new TextPointer(m_container, element, forward ? 0 : kEnd, direction));
}

Property* TextPointer::FindLeaf(int32_t& offset, LogicalDirection direction, bool runsOnly) const
{
    if (!IsKind(m_element, { GetParagraphType(), GetListItemType(), GetSpanType(), GetSectionType() }))
        return nullptr;
    Property* found = nullptr;
    Property* last = nullptr;
    int32_t local = offset;
    ForEachLeaf(m_element, [&](Property* leaf, int32_t length, int64_t position) {
        // Noted before the runsOnly test, so the fallback can be a leaf that is no run even when
        // only runs were asked for. Callers therefore test the result with IsRun.
        last = leaf;
        if (runsOnly && !IsRun(leaf))
            return true;
        if (offset < position + length) {
            found = leaf;
            // When a skipped leaf covers the offset, the next run is taken and the difference is
            // negative; it becomes 0, the start of that run.
            local = Clamp(std::max<int64_t>(0, offset - position));
            return false;
        }
        // The direction decides on a boundary between leaves. With runs "abc" and "de" and offset
        // 3, Backward gives "abc" at 3 and Forward gives "de" at 0.
        if (length > 0 && offset == position + length && direction == LogicalDirection::Backward) {
            found = leaf;
            local = length;
            return false;
        }
        return true;
    });
    // With no match the last leaf is returned and `offset` is left as it was, still counted from
    // the element's start.
    if (!found)
        return last;
    offset = local;
    return found;
}

Ref<TextPointer> TextPointer::CreatePointerAtElement(Element* leaf, int32_t offset, LogicalDirection direction) const
{
    // A container stands for its first leaf.
    Property* target = leaf;
    while (!IsRun(target))
        if (Collection* children = ChildrenOf(target))
            target = children->Item(0);
        else
            break;
    int64_t before = -1;
    int64_t total = 0;
    ForEachLeaf(m_element, [&](Property* item, int32_t length, int64_t position) {
        if (item == target) {
            before = position;
            return false;
        }
        total = position + length;
        return true;
    });
    // Turns a place in a leaf into an offset in this pointer's element. With "abc", a line break
    // and "de", offset 1 in "de" is 4 + 1 = 5. A leaf not found under the element counts from the
    // element's end.
    const int64_t at = (before >= 0 ? before : total) + offset;
    return Ref<TextPointer>(new TextPointer(m_container, m_element, Clamp(at), direction));
}

int TextPointer::Compare(const TextPointer* a, const TextPointer* b)
{
    // Null sorts before any pointer, and two nulls are equal. Offsets matter only within one
    // element; otherwise the order of the elements decides.
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    if (a->m_element == b->m_element)
        return a->m_offset < b->m_offset ? -1 : (a->m_offset > b->m_offset ? 1 : 0);
    return CompareElements(a->m_element, b->m_element);
}

int TextPointer::CompareElements(const Element* a, const Element* b)
{
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    // The ancestors of `a`, itself included, are listed, then `b` is climbed until it meets that
    // list. An ancestor sorts before its descendants, and elements with no common ancestor give -1
    // in either order.
    std::vector<const Element*> chainA;
    for (const Element* e = a; e; e = ParentOf(e))
        chainA.push_back(e);
    const Element* belowB = nullptr; // the child of the common ancestor on b's side
    for (const Element* e = b; e; belowB = e, e = ParentOf(e)) {
        const auto at = std::find(chainA.begin(), chainA.end(), e);
        if (at == chainA.end())
            continue;
        if (e == b)
            return 1; // b is an ancestor of a
        if (at == chainA.begin())
            return -1; // a is an ancestor of b
        // The two early returns guarantee that an entry precedes `at` and that belowB is set, so
        // both are children of the common ancestor and can be ordered there.
        const Element* belowA = *(at - 1);
        Collection* children = e->GetChildren();
        return children ? children->CompareOrder(belowA, belowB) : -1;
    }
    return -1;
}

bool TextPointer::IsAtSamePosition(const TextPointer* other) const
{
    return other && other->m_element == m_element && other->m_offset == m_offset;
}

bool TextPointer::IsInSameElement(const TextPointer* other) const { return other && other->m_element == m_element; }

bool TextPointer::IsAtWordStart() const
{
    int32_t local = m_offset;
    Property* leaf = FindRun(local, LogicalDirection::Forward);
    if (!IsRun(leaf))
        return true;
    const UString text = RunText(leaf);
    const std::vector<size_t> starts = CodePointStarts(text);
    const int64_t at = std::min<int64_t>(local, int64_t(starts.size()) - 1);
    // Only a space separates words: in "ab cd" offset 3 is a word start and offset 2 is not.
    // Reading the first byte of the preceding character is enough, because a multi-byte character
    // never begins with the space byte.
    return at <= 0 || text.GetChar(starts[size_t(at - 1)]) == ' ';
}

Ref<TextPointer> TextPointer::GetWordBoundary(LogicalDirection direction) const
{
    int64_t moved = 0;
    int32_t local = m_offset;
    if (direction == LogicalDirection::Forward) {
        Property* run = FindRun(local, LogicalDirection::Forward);
        if (!IsRun(run))
            return Ref<TextPointer>::Share(const_cast<TextPointer*>(this));
        bool sawSpace = false;
        bool stopped = false;
        while (!stopped) {
            const UString text = RunText(run);
            const std::vector<size_t> starts = CodePointStarts(text);
            // Going forward, the rest of the word and the spaces behind it are passed: in "ab cd"
            // offset 0 moves by 3, to the "c".
            for (size_t i = size_t(std::max<int32_t>(0, local)); i + 1 < starts.size(); ++i) {
                if (text.GetChar(starts[i]) == ' ')
                    sawSpace = true;
                else if (sawSpace) {
                    stopped = true;
                    break;
                }
                ++moved;
            }
            if (stopped || sawSpace)
                break;
            // The word goes on in the run after this one.
            int32_t next = Clamp(int64_t(m_offset) + moved);
            Property* following = FindRun(next, LogicalDirection::Forward);
            // Getting the same run back means there is nothing further to read; without this test
            // the loop would not end.
            if (!IsRun(following) || following == run)
                break;
            run = following;
            local = next;
        }
    } else {
        Property* run = FindRun(local, LogicalDirection::Backward);
        if (IsRun(run)) {
            const UString text = RunText(run);
            const std::vector<size_t> starts = CodePointStarts(text);
            auto isSpace = [&](int64_t i) { return text.GetChar(starts[size_t(i)]) == ' '; };
            int64_t i = std::min<int64_t>(local, int64_t(starts.size()) - 1);
            const int64_t from = local;
            while (i > 0) {
                --i;
                // Going backward, the walk stops on a character that follows a space: in "ab cd"
                // offset 5 goes to 3, and offset 3 goes to 0. It stays within one run.
                if (i > 0 && isSpace(i - 1) && !isSpace(i))
                    break;
            }
            if (i < from)
                moved = i - from;
        }
    }
    // Zero means no word lay that way, so the neighbouring context is tried, and at the edge of
    // the document the place stays the same.
    if (moved != 0)
        return GetPositionAtOffset(Clamp(moved), direction);
    if (Ref<TextPointer> next = GetNextContextPosition(direction))
        return next;
    return GetPositionAtOffset(0, direction);
}

UString TextPointer::GetTextTo(const TextPointer* end) const
{
    if (!IsKind(m_element, { GetParagraphType(), GetInlineType(), GetSectionType() }))
        return UString();
    const bool endsHere = !end || end->m_element == m_element;
    // A null `end` reads to the end of this element only. An end in another element adds the
    // contexts in between: from offset 2 of "hello" to offset 3 of a following paragraph "world"
    // gives "llo\r\nwor".
    UString text = TextBetween(m_element, m_offset, end && endsHere ? end->m_offset : INT64_MAX);
    if (endsHere)
        return text;
    Ref<TextPointer> at = Ref<TextPointer>::Share(const_cast<TextPointer*>(this));
    while (Ref<TextPointer> next = at->GetNextContextPosition(LogicalDirection::Forward)) {
        // Each step must move on in document order; a tree whose parent links disagree with
        // its children could otherwise lead back.
        if (CompareElements(at->m_element, next->m_element) >= 0)
            break;
        text += "\r\n";
        const bool last = next->m_element == end->m_element;
        text += TextBetween(next->m_element, 0, last ? end->m_offset : INT64_MAX);
        if (last)
            break;
        at = next;
    }
    return text;
}

bool TextPointer::InsertText(const UString& text)
{
    // A pointer without a container edits nothing; this returns false, and the two deletions below
    // return 0.
    return m_container && m_container->InsertText(text, this);
}

int32_t TextPointer::DeleteText(int32_t count)
{
    return m_container ? m_container->DeleteText(count, this) : 0;
}

int32_t TextPointer::DeleteTo(TextPointer* end)
{
    return m_container ? m_container->DeleteRange(this, end) : 0;
}
