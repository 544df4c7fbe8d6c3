/*
 * Records what an edit is about to change and exchanges it with the live values on undo and redo.
 * RecordChange fills two parallel collections, the touched elements and one snapshot for each.
 * Swap walks both by index, puts the recorded values into the elements and leaves the replaced
 * ones in the snapshots, so one routine serves both directions. Recording has to come before the
 * change, because a property's first recorded value is the one undo brings back. Swap then
 * notifies listeners and exchanges the selection's ends with those the unit holds.
 */
#include "UI/Text/Document/TextUndoUnit.h"

#include "ObjectModel/Text/TextElement.h"
#include "Session/Transcription/Transcription.h"
#include "UI/Text/Document/TextPointer.h"
#include "UI/Text/Selection/TextSelection.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

using N::Collection;
using N::Element;
using N::Property;
using N::Ref;

namespace {

QS_NAME(ModifiedName, "Modified")
QS_NAME(CopyName, "Copy")
QS_NAME(ClonedName, "Cloned")

class TextUndoUnitTypeImpl : public N::ElementTypeImpl {
public:
    TextUndoUnitTypeImpl() : ElementTypeImpl(UString("TextUndoUnit"), nullptr) { }
    Property* CreateInstance() const override { return nullptr; }
};

bool InstallTranscriptHook()
{
    // Transcript code reaches the undo unit through this hook. Without a unit the value is set
    // directly and nothing is recorded for undo.
    GetTranscriptionHooks().RecordChange = [](N::TextUndoUnit* unit, Element* element, const UString& name,
                                               Property* value) {
        if (unit)
            unit->RecordChange(element, name, value);
        else if (element)
            element->SetValue(name, value);
    };
    return true;
}

const bool s_registered = (GetTextUndoUnitType(), N::TextUndoUnit::GetAbsent(), InstallTranscriptHook(), true);

void Hold(TextPointer*& slot, TextPointer* value)
{
    // AddRef comes first, so holding the value already in the slot cannot drop its last reference.
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}

bool IsCloned(const Property* value)
{
    // The mark tells a recorded copy from an ordinary collection. RecordChange uses it to copy
    // once per unit, Swap to treat the entry as a list.
    auto* collection = dynamic_cast<const Collection*>(value);
    return collection && Property::ToInt(collection->GetLocalValue(ClonedName())) == 1;
}

// A copy of the collection's items (none for a missing collection), marked as recorded.
Ref<Collection> MarkedCopy(const Collection* collection)
{
    // A missing collection is recorded as an empty one, so undoing the first child ever added
    // leaves no children.
    Ref<Collection> copy(collection ? collection->CloneShallow() : new Collection);
    Property one(1);
    copy->SetValue(ClonedName(), &one);
    return copy;
}

Collection* Collect(Element* unit, const UString& name, bool create)
{
    auto* collection = dynamic_cast<Collection*>(unit->GetLocalValue(nullptr, name));
    if (!collection && create) {
        Ref<Collection> made(new Collection);
        unit->SetValue(name, made.get());
        collection = made.get();
    }
    return collection;
}

// Records an edit for the tree of each of the first `count` recorded elements; with none, for
// every tree.
void NoteEdited(const Collection* modified, size_t count)
{
    bool known = false;
    for (size_t i = 0; i < count; ++i)
        if (auto* element = dynamic_cast<const Element*>(modified->Item(i))) {
            TextPointer::NoteTextEdited(element);
            known = true;
        }
    if (!known)
        TextPointer::NoteTextEdited();
}

} // namespace

N::PropertyType* GetTextUndoUnitType()
{
    static N::PropertyType* type = new TextUndoUnitTypeImpl;
    return type;
}

namespace N {

const Property* TextUndoUnit::GetAbsent()
{
    // Recognised by its address, so this one object has to last as long as any unit.
    static const Property* absent = new Property(static_cast<const PropertyType*>(nullptr), 0);
    return absent;
}

TextUndoUnit::TextUndoUnit(const UString& description, TextSelection* selection, bool merge, const PropertyType* type)
    : UndoUnit(description, type ? type : GetTextUndoUnitType())
    , m_selection(selection)
{
    SetJoined(merge);
    if (m_selection) {
        m_selection->AddRef();
        // Pointers do not move, so these two keep naming the old place while the edit gives the
        // selection new ones.
        Hold(m_anchor, m_selection->GetAnchor());
        Hold(m_active, m_selection->GetActiveEnd());
    }
}

TextUndoUnit::~TextUndoUnit()
{
    Hold(m_anchor, nullptr);
    Hold(m_active, nullptr);
    if (m_selection)
        m_selection->Release();
}

Collection* TextUndoUnit::GetModified() const { return Collect(const_cast<TextUndoUnit*>(this), ModifiedName(), false); }

Collection* TextUndoUnit::GetCopies() const { return Collect(const_cast<TextUndoUnit*>(this), CopyName(), false); }

bool TextUndoUnit::RecordChange(Element* element, const UString& name, const Property* value)
{
    if (!element)
        return false;
    TextPointer::NoteTextEdited(element);
    Collection* modified = Collect(this, ModifiedName(), true);
    Collection* copies = Collect(this, CopyName(), true);
    // Both collections grow together, so one index names an element and its snapshot. An element
    // touched again reuses its pair: three changes to one paragraph still give one entry.
    long index = modified->IndexOf(element);
    if (index < 0) {
        // Snapshots are plain text elements: one of the element's own class could carry values
        // its constructor made, which a swap would then take for recorded ones.
        Ref<Element> snapshot(new TextElement);
        modified->Add(element);
        index = copies->Add(snapshot.get());
    }
    auto* snapshot = static_cast<Element*>(copies->Item(size_t(index)));

    Property* current = element->GetLocalValue(nullptr, name);
    if (name == Names::Children() || dynamic_cast<Collection*>(current)) {
        if (IsCloned(snapshot->GetLocalValue(nullptr, name)))
            return false;
        snapshot->SetValue(name, MarkedCopy(dynamic_cast<Collection*>(current)).get());
        return true;
    }
    // Just the first old value is kept. Going from 1 to 2 to 3 in one unit records 1, and undo
    // returns straight to 1.
    if (!snapshot->GetLocalValue(nullptr, name))
        snapshot->SetValue(name, current ? current : GetAbsent());
    // A null value records without setting anything and gives false.
    return value && element->SetValue(name, value);
}

bool TextUndoUnit::Swap()
{
    Collection* modified = GetModified();
    Collection* copies = GetCopies();
    const size_t count = modified && copies ? std::min(modified->GetCount(), copies->GetCount()) : 0;
    // The edit is recorded for the trees the elements leave and those they are in afterwards.
    NoteEdited(modified, count);
    for (size_t i = 0; i < count; ++i) {
        auto* element = dynamic_cast<Element*>(modified->Item(i));
        auto* snapshot = dynamic_cast<Element*>(copies->Item(i));
        if (!element || !snapshot)
            continue;
        // The recorded entries, read before the snapshot changes under the walk.
        std::vector<std::pair<UString, Ref<Property>>> recorded;
        std::unique_ptr<Element::PropertyIterator> it(snapshot->GetProperties());
        UString name;
        for (Property* value = it->First(name); !it->AtEnd(); value = it->Next(name))
            recorded.emplace_back(name, Ref<Property>::Share(value));
        it.reset();

        for (auto& [key, value] : recorded) {
            Property* current = element->GetLocalValue(nullptr, key);
            auto* items = dynamic_cast<Collection*>(current);
            if (key == Names::Children() || items || IsCloned(value.get())) {
                // Copied before the items are cleared, or the state for the opposite direction
                // would be lost.
                snapshot->SetValue(key, MarkedCopy(items).get());
                if (!items) {
                    if (key == Names::Children())
                        items = element->GetChildren(true);
                    else {
                        Ref<Collection> made(new Collection);
                        element->SetValue(key, made.get());
                        items = made.get();
                    }
                }
                // The live collection object is refilled, not replaced, so holders of it see the
                // restored items. A recorded value that is no collection leaves it empty.
                items->Clear();
                if (auto* was = dynamic_cast<Collection*>(value.get()))
                    for (size_t k = 0; k < was->GetCount(); ++k)
                        items->Add(was->Item(k));
                // NotifyModified climbs by parent links, so these are updated for the refilled
                // children before it runs.
                FrameworkContentElement::UpdateChildParents(element);
                continue;
            }
            snapshot->SetValue(key, current ? current : GetAbsent());
            // The placeholder stays in the snapshots; the element is given the Null value in its
            // place.
            element->SetValue(key, value.get() == GetAbsent() ? GetNull() : value.get());
        }
    }
    NoteEdited(modified, count);
    NotifyModified();

    // Select may make the selection let go of its present ends, so references are taken first.
    // They then become the unit's own ends, and the next swap puts them back.
    if (m_selection && (m_selection->GetAnchor() != m_anchor || m_selection->GetActiveEnd() != m_active)) {
        Ref<TextPointer> anchor = Ref<TextPointer>::Share(m_selection->GetAnchor());
        Ref<TextPointer> active = Ref<TextPointer>::Share(m_selection->GetActiveEnd());
        if (m_anchor == m_active)
            m_selection->Select(m_anchor);
        else
            m_selection->Select(m_anchor, m_active);
        Hold(m_anchor, anchor.get());
        Hold(m_active, active.get());
    }
    return true;
}

// The swap is its own inverse; the done flag tells which side of it the unit is on.
bool TextUndoUnit::Undo()
{
    const bool swapped = Swap();
    SetDone(false);
    return swapped;
}

bool TextUndoUnit::Redo()
{
    const bool swapped = Swap();
    SetDone(true);
    return swapped;
}

void TextUndoUnit::NotifyModified()
{
    Collection* modified = GetModified();
    if (!modified)
        return;
    std::vector<Element*> targets;
    for (size_t i = 0; i < modified->GetCount(); ++i) {
        auto* element = dynamic_cast<Element*>(modified->Item(i));
        if (!element || !PropertyType::IsKindOf(element->GetType(), GetTextElementType()))
            continue;
        Element* target = element;
        // Climbs from an inline to its block, so changes in several spans of a paragraph report
        // that paragraph once. An inline without a parent, or directly in a section, is itself the
        // target.
        while (PropertyType::IsKindOf(target->GetType(), GetInlineType())) {
            FrameworkContentElement* parent = static_cast<FrameworkContentElement*>(target)->GetParent();
            if (!parent || parent->GetType() == GetSectionType())
                break;
            target = parent;
        }
        if (std::find(targets.begin(), targets.end(), target) == targets.end())
            targets.push_back(target);
    }
    for (Element* target : targets)
        if (auto* text = dynamic_cast<TextElement*>(target)) {
            // A listener might drop the last other reference to the element, so it is held during
            // the call.
            Ref<Element> keep = Ref<Element>::Share(text);
            text->Changed.Invoke(text, nullptr);
        }
}

} // namespace N
