#include "UI/Controls/Data/XPathQuery.h"

#include "ObjectModel/Elements/Collection.h"

#include <vector>

using N::Property;

namespace {

std::vector<UString> Split(const UString& text, char separator)
{
    std::vector<UString> parts;
    size_t start = 0;
    while (true) {
        const long at = text.Find(separator, start);
        if (at < 0) {
            parts.push_back(text.Mid(start, size_t(-1)));
            return parts;
        }
        parts.push_back(text.Mid(start, size_t(at) - start));
        start = size_t(at) + 1;
    }
}

// "Tag", else the type's name, else "NULL" for an untyped value.
UString TagOf(const Property* value)
{
    if (!value)
        return UString("NULL");
    if (auto* element = dynamic_cast<const N::Element*>(value))
        if (Property* tag = element->GetLocalValue(nullptr, N::Names::Tag()))
            return Property::ToString(tag);
    const N::PropertyType* type = value->GetType();
    return type ? type->GetName() : UString("NULL");
}

bool HasChildren(const Property* value)
{
    auto* element = dynamic_cast<const N::Element*>(value);
    N::Collection* children = element ? element->GetChildren() : nullptr;
    return children && !children->IsEmpty();
}

} // namespace

Property* XPathQuery(const UString& query, Property* start)
{
    const UString rest = query.StartsWith("/", nullptr) ? query.Mid(1, size_t(-1)) : query;
    const std::vector<UString> steps = Split(rest, '/');
    Property* current = start;
    N::Ref<Property> result;
    bool alternativesMark = false;
    for (size_t i = 0; i < steps.size(); ++i) {
        const UString& step = steps[i];
        if (step.IsEmpty())
            break;
        const bool final = i + 1 == steps.size();
        const bool attribute = step.c_str()[0] == '@';
        std::vector<UString> tags;
        if (attribute) {
            tags.push_back(step.Mid(1, size_t(-1)));
            alternativesMark = false;
        } else if (step.Find('|') >= 1) {
            tags = Split(step, '|');
            alternativesMark = true;
        } else {
            tags.push_back(step);
        }
        if (!current)
            continue;
        auto* element = dynamic_cast<N::Element*>(current);
        if (final && attribute && element) {
            if (Property* value = element->GetValue(tags[0])) {
                result = N::Ref<Property>::Share(value);
                break;
            }
        }
        N::Collection* candidates = dynamic_cast<N::Collection*>(current);
        if (!candidates && element)
            candidates = element->GetChildren();
        if (!candidates || candidates->IsEmpty())
            continue;
        bool ended = false;
        for (size_t c = 0; c < candidates->GetCount(); ++c) {
            Property* candidate = candidates->Item(c);
            const UString tag = TagOf(candidate);
            bool matches = tag == step;
            for (const UString& wanted : tags)
                matches = matches || tag == wanted;
            if (!matches)
                continue;
            if (!final) {
                current = candidate;
                break;
            }
            if (attribute && !result) {
                if (HasChildren(candidate)) {
                    Property* first = static_cast<N::Element*>(candidate)->GetChildren()->Item(0);
                    result = N::Ref<Property>::Share(N::Element::GetValue(dynamic_cast<N::Element*>(first), N::Names::Text()));
                    ended = true;
                    break;
                }
            }
            if (!result)
                result.Reset(new N::Collection);
            static_cast<N::Collection*>(result.get())->Add(candidate);
        }
        if (ended)
            break;
    }
    // Alternatives that covered every child stand for the element's own collection.
    auto* node = dynamic_cast<N::Element*>(current);
    auto* found = dynamic_cast<N::Collection*>(result.get());
    if (alternativesMark && node && !dynamic_cast<N::Collection*>(node) && found) {
        N::Collection* children = node->GetChildren();
        if (children && children->GetCount() == found->GetCount())
            result = N::Ref<Property>::Share(children);
    }
    return result.Detach();
}
