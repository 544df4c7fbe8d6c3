#include "UI/Text/Document/TextContainer.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Text/TreeIterator.h"
#include "ObjectModel/Undo/UndoManager.h"
#include "UI/Text/Document/TextUndoUnit.h"
#include "UI/Text/Selection/Highlights.h"
#include "UI/Text/Selection/TextSelection.h"

#include <wx/intl.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <vector>

using N::Collection;
using N::Element;
using N::Property;
using N::PropertyType;
using N::Ref;
using TextKinds::IsKind;
using TextKinds::IsRun;

namespace {

class TextContainerTypeImpl : public N::ElementTypeImpl {
public:
    TextContainerTypeImpl() : ElementTypeImpl(UString("TextContainer"), nullptr) { }
    Property* CreateInstance() const override { return nullptr; }
};

const bool s_registered = (GetTextContainerType(), true);

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

UString TextOf(const Element* run) { return Property::ToString(run->GetValue(N::Names::Text())); }

FrameworkContentElement* ParentOf(const Property* value)
{
    auto* content = dynamic_cast<const FrameworkContentElement*>(value);
    return content ? content->GetParent() : nullptr;
}

Collection* ChildrenOf(const Element* element)
{
    return element ? dynamic_cast<Collection*>(element->GetLocalValue(nullptr, N::Names::Children())) : nullptr;
}

long IndexIn(const Element* parent, const Property* child)
{
    Collection* children = ChildrenOf(parent);
    return children ? children->IndexOf(child) : -1;
}

void Hold(TextPointer*& slot, TextPointer* value)
{
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}

// The code points [0, at) and [at, end) of a text.
void SplitAt(const UString& text, int64_t at, UString& left, UString& right)
{
    const size_t byte = TextContainer::CodePointToByteIndex(text, std::max<int64_t>(0, at));
    left = text.Left(byte);
    right = text.Mid(byte);
}

// The text without its first (from the front) or last `count` code points.
UString DropCodePoints(const UString& text, int64_t count, bool fromEnd)
{
    const int64_t length = int64_t(TextContainer::CountCharacters(text));
    count = std::min(count, length);
    if (fromEnd)
        return text.Left(TextContainer::CodePointToByteIndex(text, length - count));
    return text.Mid(TextContainer::CodePointToByteIndex(text, count));
}

// The position of the leaf's first position among the element's leaves, or -1.
int64_t LeafStart(const Element* element, const Property* leaf)
{
    Ref<TreeIterator> it(new TreeIterator(const_cast<Element*>(element), nullptr, nullptr));
    int64_t position = 0;
    while (Property* item = TreeIterator::Next(it)) {
        if (item == leaf)
            return position;
        position += TextPointer::GetLeafLength(item);
    }
    return -1;
}

int64_t CountPositionsOf(const Element* element)
{
    Ref<TreeIterator> it(new TreeIterator(const_cast<Element*>(element), nullptr, nullptr));
    int64_t positions = 0;
    while (Property* item = TreeIterator::Next(it))
        positions += TextPointer::GetLeafLength(item) + 1;
    return positions;
}

UString Translated(const char* text) { return UString(wxGetTranslation(wxString::FromUTF8(text))); }

} // namespace

N::PropertyType* GetTextContainerType()
{
    static N::PropertyType* type = new TextContainerTypeImpl;
    return type;
}

// Code points.

size_t TextContainer::CountCharacters(const char* bytes, size_t length)
{
    size_t count = 0;
    for (size_t i = 0; i < length; ++i)
        if (!IsContinuation(bytes[i]))
            ++count;
    return count;
}

size_t TextContainer::CountCharacters(const UString& text) { return CountCharacters(text.c_str(), text.Length()); }

size_t TextContainer::CodePointToByteIndex(const UString& text, int64_t index)
{
    const size_t length = text.Length();
    if (uint64_t(index) >= length)
        return length;
    const char* bytes = text.c_str();
    int64_t seen = -1;
    for (size_t i = 0; i < length; ++i)
        if (!IsContinuation(bytes[i]) && ++seen == index)
            return i;
    return length;
}

// Construction and access.

TextContainer::TextContainer()
    : Element(GetTextContainerType())
    , m_highlights(new Highlights)
    , m_selection(new TextSelection)
    , m_undoManager(new UndoManager)
{
    m_highlights->SetSelection(m_selection);
}

TextContainer::~TextContainer()
{
    Reset();
    m_highlights->Release();
    m_selection->Release();
    m_undoManager->Release();
}

TextPointer* TextContainer::SetText(const UString& text)
{
    Reset();
    Ref<Paragraph> paragraph(new Paragraph);
    paragraph->AddChild(new ::Run(text));
    Hold(m_start, Ref<TextPointer>(new TextPointer(this, paragraph.get(), 0, LogicalDirection::Forward)).get());
    Hold(m_end, Ref<TextPointer>(new TextPointer(this, paragraph.get(), TextPointer::kEnd, LogicalDirection::Backward)).get());
    m_selection->Select(m_end);
    return m_start;
}

namespace {
// The topmost logical ancestor of the element that holds the selection's start.
Element* RootOf(TextSelection* selection)
{
    TextPointer* start = selection ? selection->GetStart() : nullptr;
    Element* root = start ? start->GetElement() : nullptr;
    while (FrameworkContentElement* parent = ParentOf(root))
        root = parent;
    return root;
}

// Records an edit for the trees the container holds (the selection's and the start pointer's)
// and those of the elements the unit recorded. Returns false when it knew of no tree.
bool NoteTreesEdited(TextSelection* selection, const TextPointer* start, const N::TextUndoUnit* unit)
{
    bool known = false;
    auto note = [&](const Element* element) {
        if (element) {
            TextPointer::NoteTextEdited(element);
            known = true;
        }
    };
    note(RootOf(selection));
    note(start ? start->GetElement() : nullptr);
    if (Collection* modified = unit ? unit->GetModified() : nullptr)
        for (size_t i = 0; i < modified->GetCount(); ++i)
            note(dynamic_cast<const Element*>(modified->Item(i)));
    return known;
}
} // namespace

TextPointer* TextContainer::GetStart()
{
    if (!m_start)
        Hold(m_start, Ref<TextPointer>(new TextPointer(this, RootOf(m_selection), 0, LogicalDirection::Forward)).get());
    return m_start;
}

TextPointer* TextContainer::GetEnd()
{
    Hold(m_end, nullptr);
    if (!m_selection->GetStart())
        return nullptr;
    Element* root = RootOf(m_selection);
    // The end of the last block; a root that holds inlines itself (the one paragraph of a plain
    // text) ends at its own end, since an inline counts no positions of its own.
    Element* last = root;
    if (Collection* children = root ? root->GetChildren() : nullptr)
        if (!children->IsEmpty())
            if (auto* child = dynamic_cast<Element*>(children->Item(children->GetCount() - 1)))
                if (!IsKind(child, { GetInlineType() }))
                    last = child;
    Hold(m_end, Ref<TextPointer>(new TextPointer(this, last, TextPointer::kEnd, LogicalDirection::Forward)).get());
    return m_end;
}

UString TextContainer::GetText() { return TextElement::GetText(GetStart()->GetElement()); }

void TextContainer::Reset()
{
    // The text held is replaced or let go; a container that held none replaces no tree.
    NoteTreesEdited(m_selection, m_start, m_unit);
    Hold(m_start, nullptr);
    Hold(m_end, nullptr);
    if (m_unit)
        m_unit->Release();
    m_unit = nullptr;
    m_depth = 0;
    SetPending(nullptr, nullptr);
}

Ref<TextPointer> TextContainer::CreatePointer(Element* element, int32_t offset)
{
    return CreatePointerWithDirection(element, offset, LogicalDirection::Forward);
}

Ref<TextPointer> TextContainer::CreatePointerWithDirection(Element* element, int32_t offset, LogicalDirection direction)
{
    return Ref<TextPointer>(new TextPointer(this, element, offset, direction));
}

void TextContainer::SetSelection(TextSelection* selection)
{
    if (!selection || selection == m_selection)
        return;
    selection->Select(m_selection->GetAnchor(), m_selection->GetActiveEnd());
    m_highlights->SetSelection(selection);
    selection->AddRef();
    m_selection->Release();
    m_selection = selection;
}

// Bracketing.

void TextContainer::BeginChange(const char* description)
{
    if (m_depth == 0) {
        if (m_unit)
            m_unit->Release();
        m_unit = new N::TextUndoUnit(Translated(description), m_selection);
        m_depth = 1;
    } else {
        ++m_depth;
    }
}

void TextContainer::SetUndoUnit(N::TextUndoUnit* unit)
{
    if (m_unit && m_unit != unit)
        m_unit->Release();
    m_unit = unit;
    m_depth = 1;
}

void TextContainer::EndChange()
{
    if (m_depth > 0 && m_depth-- != 1)
        return;
    m_depth = 0;
    if (!NoteTreesEdited(m_selection, m_start, m_unit))
        TextPointer::NoteTextEdited();
    if (!m_unit)
        return;
    N::TextUndoUnit* unit = m_unit;
    m_unit = nullptr;
    m_undoManager->Add(unit);
    unit->NotifyModified();
    unit->Release();
    Changed.Invoke(this, nullptr);
}

void TextContainer::CancelChange()
{
    if (m_depth != 0 && m_depth-- != 1)
        return;
    m_depth = 0;
    if (!NoteTreesEdited(m_selection, m_start, m_unit))
        TextPointer::NoteTextEdited();
    if (!m_unit)
        return;
    N::TextUndoUnit* unit = m_unit;
    m_unit = nullptr;
    unit->Undo();
    unit->Release();
}

// Helpers of the edits.

void TextContainer::RecordChildren(Element* element)
{
    if (m_unit && element)
        m_unit->RecordChange(element, N::Names::Children(), nullptr);
}

void TextContainer::SetRecorded(Element* element, const UString& name, const Property* value)
{
    if (m_unit)
        m_unit->RecordChange(element, name, value);
    else
        element->SetValue(name, value);
}

void TextContainer::InsertChild(Element* parent, Element* child, long index)
{
    RecordChildren(parent);
    Collection* children = parent->GetChildren(true);
    if (index < 0 || index >= long(children->GetCount()))
        children->Add(child);
    else
        children->Insert(child, index);
    FrameworkContentElement::SetParent(child, parent);
}

void TextContainer::RemoveChild(Element* parent, Element* child)
{
    Collection* children = ChildrenOf(parent);
    if (!children || !children->Contains(child))
        return;
    RecordChildren(parent);
    Ref<Element> keep = Ref<Element>::Share(child);
    children->Remove(child);
    if (ParentOf(child) == parent)
        FrameworkContentElement::SetParent(child, nullptr);
}

void TextContainer::SetPending(Element* element, TextPointer* position)
{
    if (element)
        element->AddRef();
    if (m_pendingInline)
        m_pendingInline->Release();
    m_pendingInline = element;
    Hold(m_pendingPosition, position);
}

Ref<Element> TextContainer::RemoveLeaf(Element* leaf, Element* stop)
{
    Element* top = leaf;
    for (FrameworkContentElement* parent = ParentOf(top); parent && parent != stop;) {
        Collection* children = ChildrenOf(parent);
        if (!children || children->GetCount() != 1)
            break;
        top = parent;
        parent = ParentOf(top);
    }
    FrameworkContentElement* parent = ParentOf(top);
    if (!parent)
        return {};
    Ref<Element> removed = Ref<Element>::Share(top);
    RemoveChild(parent, top);
    return removed;
}

void TextContainer::JoinElements(Element* target, Element* source)
{
    if (!target || !source || target == source)
        return;
    Ref<Element> keep = Ref<Element>::Share(source);
    Collection* moving = ChildrenOf(source);
    if (moving && !moving->IsEmpty()) {
        RecordChildren(target);
        Collection* children = target->GetChildren(true);
        for (size_t i = 0; i < moving->GetCount(); ++i) {
            Property* item = moving->Item(i);
            if (IsRun(item) && TextOf(static_cast<Element*>(item)).IsEmpty())
                continue;
            children->Add(item);
        }
        FrameworkContentElement::UpdateChildParents(target);
    }
    Element* child = source;
    FrameworkContentElement* parent = ParentOf(child);
    while (parent) {
        RemoveChild(parent, child);
        Collection* rest = ChildrenOf(parent);
        if (rest && !rest->IsEmpty())
            break;
        child = parent;
        parent = ParentOf(child);
    }
}

// Inserting text.

bool TextContainer::InsertText(const UString& text, TextPointer* position)
{
    if (!position || !position->GetElement())
        return false;
    if (text == "\r")
        return InsertParagraphBreak(position, text);
    BeginChange("Insert Text");
    Ref<TextPointer> at = Ref<TextPointer>::Share(position);
    if (!m_selection->IsEmpty() && m_selection->GetStart()) {
        Ref<TextPointer> start = Ref<TextPointer>::Share(m_selection->GetStart());
        DeleteRange(start.get(), m_selection->GetEnd());
        at = start;
        m_selection->Select(start.get());
    }
    Element* element = at->GetElement();

    int32_t local = at->GetOffset();
    Property* leaf = at->FindRun(local, at->GetDirection());
    Element* run = nullptr;
    if (!leaf) {
        if (local != 0) {
            CancelChange();
            return false;
        }
        Ref<Element> made(new ::Run(UString()));
        InsertChild(element, made.get(), -1);
        run = made.get();
        local = 0;
    } else if (!IsRun(leaf)) {
        // Beyond every run, the last leaf a line break or an image: the text goes into a new
        // run beside it, where it shows.
        auto* other = dynamic_cast<Element*>(leaf);
        FrameworkContentElement* parent = ParentOf(other);
        if (!other || !parent) {
            CancelChange();
            return false;
        }
        const long index = IndexIn(parent, other);
        const bool before = at->GetOffset() <= LeafStart(element, other);
        Ref<Element> made(new ::Run(UString()));
        InsertChild(parent, made.get(), before ? index : index + 1);
        run = made.get();
        local = 0;
    } else {
        run = static_cast<Element*>(leaf);
    }

    // Typing where the last deletion emptied and removed an inline brings that inline back.
    if (m_pendingInline && m_pendingPosition && m_pendingPosition->GetElement() == at->GetElement()
        && m_pendingPosition->GetOffset() == at->GetOffset()) {
        Ref<Element> pending = Ref<Element>::Share(m_pendingInline);
        SetPending(nullptr, nullptr);
        Property* first = pending.get();
        while (!IsRun(first))
            if (Collection* children = ChildrenOf(dynamic_cast<Element*>(first)); children && !children->IsEmpty())
                first = children->Item(0);
            else
                break;
        // An inline that an undo has put back into the tree meanwhile stays where it is.
        if (IsRun(first) && !ParentOf(pending.get())) {
            Element* reference = run;
            if (FrameworkContentElement* parent = ParentOf(run); parent && IsKind(parent, { GetSpanType() }))
                reference = parent;
            if (FrameworkContentElement* holder = ParentOf(reference)) {
                long index = IndexIn(holder, reference);
                if (local != 0 && local == at->GetOffset())
                    ++index;
                InsertChild(holder, pending.get(), index);
                FrameworkContentElement::UpdateChildParents(pending.get());
                Property empty("");
                SetRecorded(static_cast<Element*>(first), N::Names::Text(), &empty);
                run = static_cast<Element*>(first);
                local = 0;
            }
        }
    }

    UString left, right;
    SplitAt(TextOf(run), local, left, right);
    const long feed = text.Find('\n');
    if (feed < 0) {
        Property value(left + text + right);
        SetRecorded(run, N::Names::Text(), &value);
    } else {
        FrameworkContentElement* parent = ParentOf(run);
        if (!parent) {
            CancelChange();
            return false;
        }
        Property head(left + text.Left(size_t(feed)));
        SetRecorded(run, N::Names::Text(), &head);
        RecordChildren(parent);
        long k = IndexIn(parent, run);
        size_t from = size_t(feed) + 1;
        while (true) {
            const long next = text.Find('\n', from);
            const bool last = next < 0;
            UString line = text.Mid(from, last ? size_t(-1) : size_t(next) - from);
            if (last)
                line += right;
            Ref<Element> lineBreak(new LineBreak);
            InsertChild(parent, lineBreak.get(), ++k);
            Collection* children = ChildrenOf(parent);
            const bool breakIsLast = children && children->IndexOf(lineBreak.get()) == long(children->GetCount()) - 1;
            if (!line.IsEmpty() || breakIsLast) {
                Ref<Element> lineRun(new ::Run(line));
                InsertChild(parent, lineRun.get(), ++k);
            }
            if (last)
                break;
            from = size_t(next) + 1;
        }
    }

    Ref<TextPointer> caret
        = at->GetPositionAtOffset(int32_t(CountCharacters(text)), LogicalDirection::Backward);
    if (caret)
        m_selection->Select(caret.get());
    EndChange();
    return true;
}

// Deleting.

int32_t TextContainer::DeleteText(int32_t count, TextPointer* position)
{
    if (!position || !position->GetElement())
        return 0;
    BeginChange("Delete Text");
    if (count == 0) {
        CancelChange();
        return 0;
    }
    Ref<TextPointer> p = Ref<TextPointer>::Share(position);
    Element* element = p->GetElement();
    int64_t n = count;
    int64_t base = p->GetOffset();
    int64_t deleted = 0;
    int64_t lastLocal = 0;
    Property* previous = nullptr;
    // Each pass deletes something or takes a leaf out; the bound only stops a tree that
    // changes under the walk.
    for (int64_t passes = 2 * CountPositionsOf(element) + 16; n != 0 && passes > 0; --passes) {
        const bool forward = n > 0;
        int32_t local = int32_t(std::clamp<int64_t>(base, INT32_MIN, INT32_MAX));
        Property* leaf = p->FindLeaf(local, forward ? LogicalDirection::Forward : LogicalDirection::Backward, false);
        local = std::max(local, 0);
        if (!leaf || leaf == previous) {
            if (deleted == 0 && n < 0) {
                Ref<TextPointer> q = p->GetNextContextPosition(LogicalDirection::Backward);
                if (!q || q.get() == p.get() || q->GetElement() == element) {
                    CancelChange();
                    return 0;
                }
                JoinElements(q->GetElement(), element);
                m_selection->Select(q.get());
                EndChange();
                return -1;
            }
            if (deleted == 0 && n > 0 && n < TextPointer::kEnd) {
                Ref<TextPointer> q = p->GetNextContextPosition(LogicalDirection::Forward);
                if (!q || q.get() == p.get() || q->GetElement() == element) {
                    CancelChange();
                    return 0;
                }
                JoinElements(element, q->GetElement());
                EndChange();
                return 1;
            }
            break;
        }
        previous = leaf;
        lastLocal = local;
        auto* item = dynamic_cast<Element*>(leaf);
        if (item && IsKind(item, { GetLineBreakType() })) {
            // Only a break on the side the deletion goes: before the position going back, after
            // it going forward.
            if ((forward && local != 0) || (!forward && local < 1))
                continue;
            if (FrameworkContentElement* parent = ParentOf(item))
                RemoveChild(parent, item);
            else
                continue;
            deleted += forward ? 1 : -1;
            n += forward ? -1 : 1;
            if (!forward)
                --base;
            previous = nullptr;
            continue;
        }
        if (!IsRun(item))
            continue;
        const UString text = TextOf(item);
        UString left, right;
        SplitAt(text, local, left, right);
        if (!forward && text.IsEmpty()) {
            if (local > 0) {
                RemoveLeaf(item, element);
                previous = nullptr;
            }
            continue;
        }
        int64_t removed = 0;
        if (!forward) {
            removed = std::min<int64_t>(-n, int64_t(CountCharacters(left)));
            left = DropCodePoints(left, removed, true);
            base -= removed;
            deleted -= removed;
            n += removed;
        } else {
            removed = std::min<int64_t>(n, int64_t(CountCharacters(right)));
            right = DropCodePoints(right, removed, false);
            deleted += removed;
            n -= removed;
        }
        if (!text.IsEmpty() && left.IsEmpty() && right.IsEmpty()) {
            Ref<Element> gone = RemoveLeaf(item, element);
            SetPending(gone.get(), Ref<TextPointer>(new TextPointer(this, element, int32_t(base), LogicalDirection::Forward)).get());
            previous = nullptr;
        } else if (deleted != 0 && !text.IsEmpty() && removed != 0) {
            Property value(left + right);
            SetRecorded(item, N::Names::Text(), &value);
        }
        if (removed != 0)
            previous = nullptr;
    }

    if (deleted < 0) {
        const LogicalDirection direction = lastLocal + deleted == 0 ? LogicalDirection::Forward : p->GetDirection();
        if (Ref<TextPointer> caret = p->GetPositionAtOffset(int32_t(deleted), direction))
            m_selection->Select(caret.get());
    }
    if (deleted == 0) {
        CancelChange();
        return 0;
    }
    EndChange();
    return int32_t(deleted);
}

int32_t TextContainer::DeleteRange(TextPointer* start, TextPointer* end)
{
    if (!start || !end)
        return 0;
    Ref<TextPointer> a = Ref<TextPointer>::Share(start);
    Ref<TextPointer> b = Ref<TextPointer>::Share(end);
    if ((a->IsInSameElement(b.get()) || a.get() == m_start) && b.get() != m_end)
        return DeleteText(b->GetOffset() - a->GetOffset(), a.get());

    BeginChange("Delete");
    Element* first = a->GetElement();
    Element* last = b->GetElement();
    Ref<Element> keepFirst = Ref<Element>::Share(first), keepLast = Ref<Element>::Share(last);
    DeleteText(TextPointer::kEnd, a.get());
    if (b->GetOffset() > 0)
        DeleteText(-b->GetOffset(), b.get());
    FrameworkContentElement* parent = ParentOf(first);
    Collection* siblings = ChildrenOf(parent);
    if (siblings && siblings->Contains(last) && siblings->Contains(first)) {
        const long from = siblings->IndexOf(first), to = siblings->IndexOf(last);
        if (from < to) {
            std::vector<Ref<Element>> between;
            for (long i = from + 1; i < to; ++i)
                if (auto* item = dynamic_cast<Element*>(siblings->Item(size_t(i))))
                    between.push_back(Ref<Element>::Share(item));
            for (const Ref<Element>& item : between)
                RemoveChild(parent, item.get());
            JoinElements(first, last);
        }
    }
    EndChange();
    return 0;
}

// Splitting a paragraph.

bool TextContainer::InsertParagraphBreak(TextPointer* position, const UString&)
{
    if (!position)
        return false;
    Element* block = position->GetElement();
    if (!IsKind(block, { GetParagraphType(), GetListItemType() }))
        return false;
    // A paragraph without a parent (the one of a plain text) has nowhere to put a second one.
    FrameworkContentElement* holder = ParentOf(block);
    if (!holder || !ChildrenOf(holder) || !ChildrenOf(holder)->Contains(block))
        return false;
    Ref<TextPointer> p = Ref<TextPointer>::Share(position);
    Ref<Element> keep = Ref<Element>::Share(block);

    BeginChange("Insert Text");
    Ref<Element> split(N::TakeAs<Element>(block->GetType()->CreateInstance()));
    if (!split) {
        CancelChange();
        return false;
    }
    if (IsKind(block, { GetListItemType() })) {
        FrameworkContentElement::CopyProperties(split.get(), block, false);
        for (const char* name : { "Tag", "id", "Children" })
            split->SetValue(UString(name), N::GetNull());
    }

    if (p->GetOffset() == 0) {
        InsertChild(holder, split.get(), IndexIn(holder, block));
        if (auto* content = dynamic_cast<FrameworkContentElement*>(split.get()))
            content->AddChild(new ::Run(UString()));
        EndChange();
        m_selection->Select(CreatePointerWithDirection(block, 0, p->GetDirection()).get());
        return true;
    }

    int32_t local = p->GetOffset();
    Property* leaf = p->FindRun(local, p->GetDirection());
    Ref<Element> moving;
    Element* from = dynamic_cast<Element*>(leaf);
    if (IsRun(leaf)) {
        UString left, right;
        const UString whole = TextOf(from);
        SplitAt(whole, local, left, right);
        if (left != whole) {
            Property value(left);
            SetRecorded(from, N::Names::Text(), &value);
        }
        moving.Reset(new ::Run(right));
    } else if (from && p->GetOffset() > LeafStart(block, from)) {
        // After a last leaf that is no run: the new paragraph starts with an empty run.
        moving.Reset(new ::Run(UString()));
    } else {
        CancelChange();
        return false;
    }

    for (Element* x = from; x != block;) {
        FrameworkContentElement* parent = ParentOf(x);
        Collection* siblings = ChildrenOf(parent);
        if (!parent || !siblings) {
            CancelChange();
            return false;
        }
        Ref<Collection> taken(new Collection);
        taken->Add(moving.get());
        const long index = siblings->IndexOf(x);
        if (index >= 0 && index + 1 < long(siblings->GetCount())) {
            RecordChildren(parent);
            while (long(siblings->GetCount()) > index + 1) {
                Ref<Property> item = Ref<Property>::Share(siblings->Item(size_t(index + 1)));
                siblings->Remove(nullptr, index + 1);
                taken->Add(item.get());
            }
        }
        Ref<Element> container = parent == block ? split : Ref<Element>(parent->CloneShallow());
        container->SetValue(N::Names::Children(), taken.get());
        moving = container;
        x = parent;
    }

    FrameworkContentElement::UpdateChildParents(split.get());
    InsertChild(holder, split.get(), IndexIn(holder, block) + 1);
    EndChange();
    m_selection->Select(CreatePointerWithDirection(split.get(), 0, p->GetDirection()).get());
    return true;
}
