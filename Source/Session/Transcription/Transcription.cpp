/*
 * Holds a transcript as a list of timed items, whose "s" and "l" are start and length in seconds,
 * with untimed items such as spacer runs between them. Extract fills a transcript from a window of
 * its source, Splice overwrites a window with shifted copies from another transcript, and
 * MergeEdits carries edited words back into the source. Window bounds are milliseconds in the
 * first two and seconds in the last. Changes to the words discard the kept text, and edits of a
 * source raise its "Revision", by which an assembled transcript is recognised as out of date.
 */
#include "Session/Transcription/Transcription.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "Foundation/Text/TimeText.h"

#include <wx/xml/xml.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using N::Collection;
using N::Element;
using N::Property;
using N::Ref;

namespace {

const UString& S()
{
    static const UString name("s");
    return name;
}

const UString& L()
{
    static const UString name("l");
    return name;
}

const UString& Sp()
{
    static const UString name("sp");
    return name;
}

const UString& Edit()
{
    static const UString name("Edit");
    return name;
}

const UString& Foreground()
{
    static const UString name("Foreground");
    return name;
}

class TranscriptTypeImpl : public N::ElementTypeImpl {
public:
    using Factory = Property* (*)();
    TranscriptTypeImpl(const char* name, const N::PropertyType* base, Factory factory, uint32_t flags)
        : ElementTypeImpl(UString(name), base)
        , m_factory(factory)
    {
        if (flags)
            SetFlags(flags);
    }
    Property* CreateInstance() const override { return m_factory(); }
    UString ToString(const Property* value) const override
    {
        return TextElement::GetText(dynamic_cast<const Element*>(value));
    }

private:
    Factory m_factory;
};

// Milliseconds of a time in seconds, computed as the transcript operations do and kept inside
// the 32-bit range (a damaged file may hold any number).
int ToMs(double value)
{
    if (std::isnan(value))
        return 0;
    return int(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
}

bool IsTimed(const Property* item)
{
    // Looks for a start set on the item itself; the default of 0 that Word declares for its type
    // does not make an item timed.
    auto* element = dynamic_cast<const Element*>(item);
    return element && element->GetLocalValue(S());
}

double Seconds(const Element* item, const UString& name)
{
    return Property::ToDouble(item->GetValue(name));
}

double LocalSeconds(const Element* item, const UString& name)
{
    return Property::ToDouble(item->GetLocalValue(name));
}

bool IsKind(const Property* item, const N::PropertyType* type)
{
    return item && N::PropertyType::IsKindOf(item->GetType(), type);
}

bool IsWord(const Property* item)
{
    // An exact match, unlike IsKind: an item of a type derived from Word is not a word here.
    return item && item->GetType() == GetWordType();
}

Property* NewSpacer()
{
    // The caller owns the new run; the uses below wrap it in a Ref, which gives that reference up
    // once the list has the item.
    return new Run(UString(" "));
}

void Record(N::TextUndoUnit* undo, Element* element, const UString& name, Property* value)
{
    // With an undo unit and a hook, the change is handed to the hook and this function writes
    // nothing itself; otherwise the value is set directly, without undo.
    if (undo && GetTranscriptionHooks().RecordChange)
        GetTranscriptionHooks().RecordChange(undo, element, name, value);
    else
        element->SetValue(name, value);
}

} // namespace

N::PropertyType* GetTranscriptionType()
{
    static N::PropertyType* type = new TranscriptTypeImpl(
        "Transcription", GetTextElementType(), [] { return static_cast<Property*>(new Transcription(nullptr)); }, 0);
    return type;
}

N::PropertyType* GetWordType()
{
    static N::PropertyType* type = new TranscriptTypeImpl("Word", GetSpanType(),
        [] { return static_cast<Property*>(new Word); }, N::PropertyType::kStyleFromBase);
    return type;
}

namespace {
const bool s_transcriptTypesRegistered = (GetTranscriptionType(), GetWordType(), true);
}

TranscriptionHooks& GetTranscriptionHooks()
{
    static TranscriptionHooks hooks;
    return hooks;
}

const UString& Transcription::RevisionName()
{
    static const UString name("Revision");
    return name;
}

const UString& Transcription::LengthName()
{
    static const UString name("Length");
    return name;
}

Word::Word()
    : Span(GetWordType())
{
    // The descriptors are declared once, when the first word is built. They give the tag "w" and
    // default times of 0.
    static const bool declared = [] {
        N::PropertyType* type = GetWordType();
        Property tag("w");
        new N::PropertyDescriptor(type, "Tag", &tag);
        Property zero(0.0);
        new N::PropertyDescriptor(type, "s", &zero);
        new N::PropertyDescriptor(type, "l", &zero);
        return true;
    }();
    (void)declared;
}

Word::Word(const UString& text)
    : Word()
{
    AddChild(new Run(text));
}

Transcription::Transcription(Transcription* source)
    : TextElement(GetTranscriptionType())
    , m_source(source)
{
    static const bool declared = [] {
        Property tag("Transcription");
        new N::PropertyDescriptor(GetTranscriptionType(), "Tag", &tag);
        return true;
    }();
    (void)declared;
}

Transcription::~Transcription() = default;

// Gives the list the words are in: the first paragraph's children if the transcript starts with a
// paragraph, else the transcript's own. The result is null without a transcript or children, so
// callers test it before use.
Collection* Transcription::GetItems(const Element* transcript)
{
    Collection* children = transcript ? dynamic_cast<Collection*>(transcript->GetLocalValue(N::Names::Children())) : nullptr;
    if (children && children->GetCount() > 0 && IsKind(children->Item(0), GetParagraphType()))
        return dynamic_cast<Collection*>(
            static_cast<Element*>(children->Item(0))->GetLocalValue(N::Names::Children()));
    return children;
}

const UString& Transcription::GetText()
{
    // Empty means not built yet, so ForgetText is enough to force a rebuild, and a transcript
    // without text is gone through again at each call.
    if (!m_text.IsEmpty())
        return m_text;
    UString text;
    auto* children = dynamic_cast<Collection*>(GetLocalValue(N::Names::Children()));
    double lastEnd = 0.0;
    for (size_t i = 0; children && i < children->GetCount(); ++i) {
        auto* child = dynamic_cast<Element*>(children->Item(i));
        if (!child)
            continue;
        if (IsTimed(child)) {
            const double start = LocalSeconds(child, S());
            // A pause of more than one second starts a new line: after a word ending at 2.5, one
            // at 3.6 does and one at 3.4 does not. A lastEnd of 0 stands for no timed item so far,
            // so the text does not open with a line break.
            if (lastEnd != 0.0 && start > lastEnd + 1.0)
                text += '\n';
            lastEnd = start + LocalSeconds(child, L());
        }
        text += TextElement::GetText(child);
    }
    m_text = text;
    return m_text;
}

// A word belongs to the window if its middle lies strictly between from and from + length. For
// 1000 to 2000, a word of 900 to 1200 (middle 1050) is kept and one of 1900 to 2200 (middle 2050)
// is not. The copies keep the source's times. Without source items the result is false and nothing
// changes; a window without words clears the children and still gives true.
bool Transcription::Extract(int from, int length)
{
    Collection* items = GetItems(m_source);
    if (!items || items->IsEmpty())
        return false;
    ForgetText();
    Ref<Collection> kept(new Collection());
    const int64_t end = int64_t(from) + length;
    UString speaker;
    bool inside = false;
    bool lastWasSpan = false;
    for (size_t i = 0; i < items->GetCount(); ++i) {
        auto* item = dynamic_cast<Element*>(items->Item(i));
        if (!item)
            continue;
        if (!IsTimed(item)) {
            // Untimed items count only after the first kept word, so the extract does not begin
            // with a spacer. They are shared with the source, while timed items are cloned.
            if (inside) {
                kept->Add(item);
                lastWasSpan = false;
            }
            continue;
        }
        // Followed through the skipped words too, because a label may stand on a word before the
        // window; the first kept word then receives it.
        if (const Property* label = item->GetLocalValue(Sp()))
            speaker = Property::ToString(label);
        // Half a millisecond is added before the cut to whole milliseconds, which rounds to the
        // nearest: 1.2996 s gives 1300, not 1299.
        const int64_t ws = ToMs((LocalSeconds(item, S()) + 0.0005) * 1000);
        if (ws >= end)
            break;
        const int64_t wl = ToMs((LocalSeconds(item, L()) + 0.0005) * 1000);
        const int64_t middle = ws + wl / 2;
        if (middle >= end)
            break;
        if (middle <= from)
            continue;
        const bool isSpan = IsKind(item, GetSpanType());
        // Two spans with nothing between them would run together in the text, so a spacer is put
        // in.
        if (isSpan && lastWasSpan)
            kept->Add(Ref<Property>(NewSpacer()).get());
        lastWasSpan = isSpan;
        Ref<Element> copy(Element::Clone(item));
        if (!inside && !speaker.IsEmpty()) {
            Property label(speaker);
            copy->SetValue(Sp(), &label);
        }
        kept->Add(copy.get());
        inside = true;
    }
    SetValue(N::Names::Children(), kept->IsEmpty() ? N::GetNull() : kept.get());
    return true;
}

// Replaces what lies between start and end, in this transcript's milliseconds, by the other's
// items; shift is added to the other's times to get this one's. If the other has no items, nothing
// is removed and the result is false.
bool Transcription::Splice(const Transcription* other, int start, int shift, int end)
{
    Collection* theirs = GetItems(other);
    if (!theirs || theirs->IsEmpty())
        return false;
    ForgetText();
    Collection* items = GetItems(this);
    if (!items)
        items = GetChildren(true);

    auto timesOf = [](const Element* item, int64_t& ws, int64_t& we) {
        ws = ToMs(LocalSeconds(item, S()) * 1000 + 0.5);
        we = ToMs(Seconds(item, L()) * 1000 + double(ws) + 0.5);
    };

    // Removal of what the window covers here.
    long firstRemoved = -1;
    long stopped = -1;
    for (size_t i = 0; i < items->GetCount();) {
        // Goes when it ends after start and begins no later than end, so a word that only overlaps
        // the window is removed whole. Untimed items go with the removed word before them. The
        // index stays put after a removal because the next item has moved into its place.
        auto* item = dynamic_cast<Element*>(items->Item(i));
        if (item && IsTimed(item)) {
            int64_t ws, we;
            timesOf(item, ws, we);
            if (ws > end) {
                stopped = long(i);
                break;
            }
            if (we > start) {
                if (firstRemoved < 0)
                    firstRemoved = long(i);
                items->Remove(nullptr, long(i));
                continue;
            }
        } else if (firstRemoved >= 0) {
            items->Remove(nullptr, long(i));
            continue;
        }
        ++i;
    }
    // New items go where the first removed one was, else before the first item past the window,
    // else at the end; this keeps the list in time order.
    long at = firstRemoved >= 0 ? firstRemoved : stopped >= 0 ? stopped : long(items->GetCount());

    // Insertion of the other's items of the window.
    const int64_t from = int64_t(start) - shift + 50;
    const int64_t to = int64_t(end) - shift;
    bool inserted = false;
    for (size_t i = 0; i < theirs->GetCount(); ++i) {
        auto* item = dynamic_cast<Element*>(theirs->Item(i));
        if (!item)
            continue;
        if (!IsTimed(item)) {
            if (inserted)
                items->Insert(item, at++);
            continue;
        }
        int64_t ws, we;
        timesOf(item, ws, we);
        // The start carries a tolerance of 50 ms: with start 2000 and shift 1500, from is 550, so
        // a word ending at 540 in the other transcript is left out, while one ending at 600 is
        // taken even if it begins before the window.
        if (we < from)
            continue;
        if (ws >= to)
            break;
        // Needed once only, at the seam between the words already here and the first inserted one.
        if (!inserted && at > 0 && IsKind(items->Item(size_t(at) - 1), GetWordType()))
            items->Insert(Ref<Property>(NewSpacer()).get(), at++);
        // Cloned because the start is changed: the other transcript must keep its own time. With
        // shift 1500, a word at 700 ms is stored here as 2.2 s.
        Ref<Element> copy(Element::Clone(item));
        Property moved(double(ws + shift) / 1000.0);
        copy->SetValue(S(), &moved);
        items->Insert(copy.get(), at++);
        inserted = true;
    }
    return true;
}

// Walks the source (a, i) and this edited transcript (b, j) side by side, matching words by start
// time. Adding shift to a time here gives source time, in which from and to are expressed too.
// Gives true only if a marked word was carried over or a source item removed; without a source it
// does nothing.
bool Transcription::MergeEdits(N::TextUndoUnit* undo, double shift, double from, double to)
{
    if (!m_source)
        return false;
    Transcription* source = m_source;
    // Spacer runs may be copied into the source even when nothing counts as a change, and this
    // transcript's words lose their marks: neither kept text stays valid.
    source->ForgetText();
    ForgetText();
    // The element whose list is really changed, the paragraph if there is one, so that the undo
    // record refers to the right list.
    Element* container = source;
    if (auto* children = dynamic_cast<Collection*>(source->GetLocalValue(N::Names::Children())))
        if (children->GetCount() > 0 && IsKind(children->Item(0), GetParagraphType()))
            container = static_cast<Element*>(children->Item(0));
    auto* a = dynamic_cast<Collection*>(container->GetLocalValue(N::Names::Children()));
    auto* b = dynamic_cast<Collection*>(GetLocalValue(N::Names::Children()));
    const size_t sizeA = a ? a->GetCount() : 0;
    const size_t sizeB = b ? b->GetCount() : 0;

    // Where the window begins in either list: one item before the first word that starts at
    // or after it.
    auto locate = [from](Collection* list, size_t size, double offset, double& kept) {
        kept = -1.0;
        for (size_t k = 0; k < size; ++k) {
            Property* item = list->Item(k);
            if (IsWord(item))
                kept = Seconds(static_cast<Element*>(item), S()) + offset;
            if (kept + 0.001 > from)
                return k > 0 ? k - 1 : size_t(0);
        }
        return size;
    };
    double sa, sb;
    size_t i = locate(a, sizeA, 0.0, sa);
    size_t j = locate(b, sizeB, shift, sb);
    // This transcript begins with that word (a region that starts there): the item before it
    // in the source lies outside the region, not removed from it, and stays.
    if (j == 0 && sizeB > 0 && IsWord(b->Item(0)) && i + 1 < sizeA && !IsWord(a->Item(i)) && IsWord(a->Item(i + 1)))
        ++i;
    double ea = -1.0;
    double eb = -1.0;

    // Source items are removed only once aligned is set, that is after a pair of equal starts or
    // at a word starting at from. Before that, a source item without a counterpart may simply lie
    // ahead of the region and is stepped over.
    bool aligned = false;
    bool modified = false;
    bool recorded = false;
    auto record = [&] {
        // One record covers the whole list, so it is made once and has to come before the first
        // recorded change.
        if (!recorded && undo) {
            Record(undo, container, N::Names::Children(), a);
            recorded = true;
        }
    };
    while (a && b && i < a->GetCount() && j < b->GetCount()) {
        // Held for the whole step, so taking the item out of the list cannot destroy it while it
        // is in use.
        Ref<Property> itemA = Ref<Property>::Share(a->Item(i));
        Property* itemB = b->Item(j);
        const bool aIsWord = IsWord(itemA.get());
        const bool bIsWord = IsWord(itemB);
        // Only words update the times; an untimed item is compared with those of the word before
        // it, which keeps spacers next to their words.
        if (aIsWord) {
            auto* word = static_cast<Element*>(itemA.get());
            sa = Seconds(word, S());
            ea = sa + Seconds(word, L());
        }
        if (bIsWord) {
            auto* word = static_cast<Element*>(itemB);
            sb = Seconds(word, S()) + shift;
            eb = sb + Seconds(word, L());
        }
        const bool same = sa - 0.0001 < sb && sb < sa + 0.0001;
        // True if the source word starts earlier or the edited one ends later. Say 1.0 to 1.4 and
        // 1.5 to 1.9 were joined into one word of 1.0 to 1.9: the first source word goes because
        // 1.9 is past 1.4, then the spacer behind it, and the second stays for the replacement
        // below.
        if (sb >= sa + 0.0001 || eb > ea + 0.0001) {
            // The item here has no counterpart in the edited transcript.
            if (aligned || std::fabs(from - sa) < 0.0001) {
                record();
                a->Remove(nullptr, long(i));
                modified = true;
                aligned = true;
            } else {
                ++i;
            }
            continue;
        }
        aligned = aligned || same;
        auto* elementB = dynamic_cast<Element*>(itemB);
        // What goes into the source: the item itself, or a copy at the source's time.
        auto counterpart = [&]() -> Ref<Property> {
            if (!bIsWord || shift == 0 || !elementB)
                return Ref<Property>::Share(itemB);
            Ref<Element> copy(elementB->CloneShallow());
            Property start(sb);
            copy->SetValue(S(), &start);
            return Ref<Property>(copy.Detach());
        };
        if (elementB && Property::ToBool(elementB->GetLocalValue(Edit()))) {
            record();
            // The marks are cleared before the counterpart is made, or a copy would take them into
            // the source.
            elementB->SetValue(Edit(), N::GetNull());
            elementB->SetValue(Foreground(), N::GetNull());
            Ref<Property> placed = counterpart();
            // An equal start or an equal end identifies the item being replaced; the joined word
            // above meets the second source word by its end, 1.9. Otherwise the edited item goes
            // in before the source item, which is met again in the next step.
            if (aIsWord == bIsWord && (same || ea == eb))
                a->Remove(nullptr, long(i));
            a->Insert(placed.get(), long(i));
            modified = true;
            ea = eb;
            ++i;
            ++j;
        } else if (sb > to && sa > to && same) {
            // Past the window with both lists in step again, so the rest is not compared.
            break;
        } else if (sa > sb || (same && aIsWord && !bIsWord)) {
            // An unmarked item the source lacks here, mostly a spacer: it takes the place of
            // another untimed item or goes in before a word. Neither sets modified, so this alone
            // does not raise the revision.
            if (!aIsWord && !bIsWord)
                a->Remove(nullptr, long(i));
            a->Insert(counterpart().get(), long(i));
            ++i;
            ++j;
        } else {
            ++i;
            ++j;
        }
    }
    if (!modified)
        return false;
    // Source and edited transcript get the same new number, for example 5 for both if the source
    // had 4.
    const int revision = Property::ToInt(source->GetLocalValue(RevisionName())) + 1;
    Property value(revision);
    SetValue(RevisionName(), &value);
    if (undo)
        Record(undo, source, RevisionName(), &value);
    source->SetValue(RevisionName(), &value);
    return true;
}

bool Transcription::HasSpeakers() const
{
    // Decided by the first item alone; the result is false if there are no items or that item's
    // label is "UU".
    Collection* items = GetItems(this);
    if (!items || items->IsEmpty())
        return false;
    auto* first = dynamic_cast<Element*>(items->Item(0));
    const UString label = first ? Property::ToString(first->GetValue(Sp())) : UString();
    return label.IsEmpty() || label != "UU";
}

bool Transcription::RenameSpeaker(N::TextUndoUnit* undo, const UString& oldName, const UString& newName)
{
    Transcription* root = this;
    // Labels are changed in the transcript at the end of the source chain, the one the others
    // derive from. The second test ends the walk if the chain leads back here.
    while (root->GetSource() && root->GetSource() != this)
        root = root->GetSource();
    Collection* items = GetItems(root);
    if (!items || items->IsEmpty() || oldName == newName)
        return false;
    bool changed = false;
    Property name(newName);
    for (size_t i = 0; i < items->GetCount(); ++i) {
        auto* item = dynamic_cast<Element*>(items->Item(i));
        const Property* label = item ? item->GetLocalValue(Sp()) : nullptr;
        if (!label || Property::ToString(label) != oldName)
            continue;
        Record(undo, item, Sp(), &name);
        changed = true;
    }
    if (!changed)
        return false;
    // Raised once, however many labels changed, so that transcripts built from this one can be
    // seen to be outdated.
    Property revision(Property::ToInt(root->GetLocalValue(RevisionName())) + 1);
    Record(undo, root, RevisionName(), &revision);
    root->ForgetText();
    ForgetText();
    return true;
}

namespace {

void CollectWordNodes(wxXmlNode* node, std::vector<wxXmlNode*>& out)
{
    // Depth first, so the nodes come out in reading order, which KeepWordTimes needs to pair them
    // with words by index. A "w" element is not searched for further ones.
    for (wxXmlNode* child = node->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        if (child->GetName() == "w")
            out.push_back(child);
        else
            CollectWordNodes(child, out);
    }
}

// The stored text of a time, three decimals where "%g" would lose its millisecond.
void KeepTime(wxXmlNode* node, const Element* word, const UString& name)
{
    const Property* value = word->GetLocalValue(name);
    if (!value)
        return;
    const double seconds = Property::ToDouble(value);
    // The bound keeps the milliseconds within the range of llround and the "%.3f" text under 20
    // characters, well inside the buffer.
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 1e12)
        return;
    for (wxXmlAttribute* attribute = node->GetAttributes(); attribute; attribute = attribute->GetNext()) {
        if (attribute->GetName() != name.c_str())
            continue;
        // Text that still gives the same millisecond is left alone. "%g" keeps six digits:
        // 1234.567 was written as "1234.57", which reads back as 1234570 ms instead of 1234567, so
        // it is replaced by "1234.567", while "12.5" stays.
        const double written = std::strtod(attribute->GetValue().utf8_str().data(), nullptr);
        if (std::llround(written * 1000) == std::llround(seconds * 1000))
            return;
        char text[48];
        std::snprintf(text, sizeof text, "%.3f", seconds);
        attribute->SetValue(wxString::FromUTF8(text));
        return;
    }
}

} // namespace

void Transcription::KeepWordTimes(wxXmlNode* node, const Transcription* transcript)
{
    Collection* items = node ? GetItems(transcript) : nullptr;
    if (!items)
        return;
    // Gathered in list order, to be matched by position with the "w" elements.
    std::vector<const Element*> words;
    for (size_t i = 0; i < items->GetCount(); ++i)
        if (IsKind(items->Item(i), GetWordType()))
            words.push_back(static_cast<const Element*>(items->Item(i)));
    std::vector<wxXmlNode*> nodes;
    CollectWordNodes(node, nodes);
    // The writer gives each word one "w" element in reading order; anything else is a tree
    // this does not know, which keeps the generic form.
    if (nodes.size() != words.size())
        return;
    // Both strtod and snprintf follow the locale's decimal separator, so the scope has to span the
    // loop: under a decimal comma "12.5" would be read as 12, and times would be written with a
    // comma.
    CLocaleScope numbers;
    for (size_t i = 0; i < words.size(); ++i) {
        KeepTime(nodes[i], words[i], S());
        KeepTime(nodes[i], words[i], L());
    }
}
