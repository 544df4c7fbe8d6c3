#include "UI/Controls/Styles/Style.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "ObjectModel/Values/ValueCast.h"
#include "UI/Controls/Styles/Setter.h"
#include "UI/Controls/Triggers/Trigger.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

using N::Property;

namespace {

class StyleTypeImpl : public N::ElementTypeImpl {
public:
    StyleTypeImpl() : ElementTypeImpl(UString("Style"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return new Style; }
};

QS_NAME(BasedOnName, "BasedOn")
QS_NAME(TargetTypeName, "TargetType")
QS_NAME(TriggersName, "Triggers")
QS_NAME(PropertyName, "Property")
QS_NAME(BindingName, "Binding")
QS_NAME(ObjectTypeName, "ObjectType")

// The style and the styles it is based on, this one first; a chain that comes back to a style
// already seen ends there. Chains are short: the first styles are held in place, so that
// applying a style or running its triggers on every change allocates nothing.
class StyleChain {
public:
    explicit StyleChain(const Style* start)
    {
        for (Style* style = const_cast<Style*>(start); style; style = style->GetBasedOn()) {
            if (std::find(begin(), end(), style) != end())
                break;
            if (m_count == kInPlace) {
                m_more.assign(m_inPlace, m_inPlace + kInPlace);
                m_data = m_more.data();
            }
            if (m_count >= kInPlace) {
                m_more.push_back(style);
                m_data = m_more.data();
            } else {
                m_inPlace[m_count] = style;
            }
            ++m_count;
        }
    }
    StyleChain(const StyleChain&) = delete;
    StyleChain& operator=(const StyleChain&) = delete;

    Style* const* begin() const { return m_data; }
    Style* const* end() const { return m_data + m_count; }
    size_t size() const { return m_count; }
    Style* operator[](size_t i) const { return m_data[i]; }

private:
    static constexpr size_t kInPlace = 8;
    Style* m_inPlace[kInPlace];
    std::vector<Style*> m_more; // every style once the chain outgrows the place
    Style** m_data = m_inPlace;
    size_t m_count = 0;
};

// The value of the style's own setter for the name: true when the style settles it (its value,
// or null for a setter without one), false when the next style of the chain is asked.
bool OwnSetterValue(const Style* style, const UString& name, N::Property*& value)
{
    N::Collection* setters = style->GetChildren();
    for (size_t i = 0; setters && i < setters->GetCount(); ++i) {
        auto* setter = N::ValueCast<Setter>(setters->Item(i));
        if (!setter || !(setter->GetPropertyName() == name))
            continue;
        value = setter->GetValue();
        if (!value || value != N::GetNullType())
            return true;
    }
    return false;
}

// The style's "Triggers", kept alive while they run (a trigger's setter may replace them).
N::Ref<N::Collection> TriggersOf(const Style* style)
{
    return N::Ref<N::Collection>::Share(N::ValueCast<N::Collection>(style->GetValue(TriggersName())));
}

// The item as a trigger of the given kind (Trigger, DataTrigger), or null.
Trigger* AsTrigger(Property* item, const N::PropertyType* kind)
{
    if (!item || !N::PropertyType::IsKindOf(item->GetType(), kind))
        return nullptr;
    return N::ValueCast<Trigger>(item);
}

UString WatchedName(const Trigger* trigger) { return Property::ToString(trigger->GetValue(PropertyName())); }

// Whether a shown value makes the trigger's condition hold: the very value, or an equal one.
bool Holds(const Property* triggerValue, const Property* shown)
{
    return triggerValue == shown || (shown && Property::Equals(triggerValue, shown));
}

} // namespace

Style::Style() : Element(GetStyleType())
{
    static const bool declared = [] {
        new N::PropertyDescriptor(GetStyleType(), "TargetType", N::GetTypeType());
        return true;
    }();
    (void)declared;
}

void Style::AddSetter(const UString& name, const N::Property* value)
{
    N::Ref<Setter> setter(new Setter(name, value));
    GetChildren(true)->Add(setter.get());
}

N::Property* Style::FindSetterValue(const UString& name) const
{
    // Read for every value an element does not hold itself: the chain is walked in place while
    // it is short, so a lookup allocates nothing.
    constexpr size_t kShort = 8;
    const Style* seen[kShort];
    size_t count = 0;
    N::Property* value = nullptr;
    for (const Style* style = this; style; style = style->GetBasedOn()) {
        if (std::find(seen, seen + count, style) != seen + count)
            break;
        if (count == kShort) {
            for (const Style* rest : StyleChain(this))
                if (OwnSetterValue(rest, name, value))
                    return value;
            return nullptr;
        }
        seen[count++] = style;
        if (OwnSetterValue(style, name, value))
            return value;
    }
    return nullptr;
}

Style* Style::GetBasedOn() const { return N::ValueCast<Style>(GetValue(BasedOnName())); }

void Style::Apply(N::Element* element)
{
    if (!element)
        return;
    const StyleChain chain(this);
    // The chain's styles are kept alive while their triggers run.
    struct Keep {
        const StyleChain& chain;
        explicit Keep(const StyleChain& held) : chain(held)
        {
            for (Style* style : chain)
                style->AddRef();
        }
        ~Keep()
        {
            for (Style* style : chain)
                style->Release();
        }
    } keep(chain);
    N::Ref<N::Element> hold = N::Ref<N::Element>::Share(element);
    for (size_t at = chain.size(); at-- > 0;) {
        Style* const* style = &chain.begin()[at];
        N::Ref<N::Collection> triggers = TriggersOf(*style);
        for (size_t i = 0; triggers && i < triggers->GetCount(); ++i) {
            Trigger* trigger = AsTrigger(triggers->Item(i), GetTriggerType());
            if (!trigger)
                continue;
            const UString name = WatchedName(trigger);
            if (name.IsEmpty())
                continue;
            if (Property* value = trigger->GetValue(N::Names::Value())) {
                if (Holds(value, element->GetValue(name)))
                    trigger->Enter(element, false);
                else
                    trigger->Exit(element, false);
            }
            element->AddListener(name, *style);
        }
    }
}

void Style::Unapply(N::Element* element)
{
    if (!element)
        return;
    std::unordered_set<const Style*> applied;
    const N::FrameworkHooks& hooks = N::GetFrameworkHooks();
    for (auto slot : { hooks.GetStyle, hooks.GetDefaultStyle })
        if (slot)
            if (auto* style = N::ValueCast<Style>(slot(element)))
                for (const Style* kept : StyleChain(style))
                    applied.insert(kept);
    for (Style* style : StyleChain(this))
        if (!applied.count(style))
            element->RemoveListener(UString(), style);
}

bool Style::InvokeTriggers(N::Element* element, const UString& name, const N::Property* newValue)
{
    if (!element)
        return false;
    bool entered = false;
    N::Ref<Style> keep = N::Ref<Style>::Share(this);
    for (Style* style : StyleChain(this)) {
        N::Ref<Style> keepBase = N::Ref<Style>::Share(style);
        N::Ref<N::Collection> triggers = TriggersOf(style);
        for (size_t i = 0; triggers && i < triggers->GetCount(); ++i) {
            Trigger* trigger = AsTrigger(triggers->Item(i), GetTriggerType());
            if (!trigger || !(WatchedName(trigger) == name))
                continue;
            Property* value = trigger->GetValue(N::Names::Value());
            if (!value)
                continue;
            if (Holds(value, newValue))
                entered = trigger->Enter(element, true) || entered;
            else
                trigger->Exit(element, true);
        }
    }
    return entered;
}

bool Style::ApplyDataTriggers(N::Element* element, N::Property* dataContext)
{
    if (!element)
        return false;
    bool entered = false;
    N::Ref<Style> keep = N::Ref<Style>::Share(this);
    N::Ref<Property> context = N::Ref<Property>::Share(dataContext);
    N::Ref<N::Collection> triggers = TriggersOf(this);
    for (size_t i = 0; triggers && i < triggers->GetCount(); ++i) {
        Trigger* trigger = AsTrigger(triggers->Item(i), GetDataTriggerType());
        if (!trigger)
            continue;
        const UString binding = Property::ToString(trigger->GetValue(BindingName()));
        if (binding.IsEmpty())
            continue;
        Property* data = nullptr;
        if (binding == ObjectTypeName())
            data = dataContext ? const_cast<N::PropertyType*>(dataContext->GetType()) : nullptr;
        else if (auto* source = N::ValueCast<N::Element>(dataContext))
            data = source->GetValue(binding);
        Property* value = trigger->GetValue(N::Names::Value());
        if (!value)
            continue;
        if (Holds(value, data))
            entered = trigger->Enter(element, true) || entered;
        else
            trigger->Exit(element, true);
    }
    return entered;
}

void Style::OnPropertyChanged(N::Element* element, const UString& name, N::Property* value)
{
    N::Ref<Style> keep = N::Ref<Style>::Share(this);
    N::Ref<N::Collection> triggers = TriggersOf(this);
    for (size_t i = 0; triggers && i < triggers->GetCount(); ++i) {
        Trigger* trigger = AsTrigger(triggers->Item(i), GetTriggerType());
        if (!trigger || !(WatchedName(trigger) == name))
            continue;
        if (Property* expected = trigger->GetValue(N::Names::Value())) {
            if (Holds(expected, value))
                trigger->Enter(element, false);
            else
                trigger->Exit(element, false);
        }
        return;
    }
}

void Style::ResolveSetters()
{
    N::Property* target = GetValue(TargetTypeName());
    if (!target || target->GetType() != N::GetTypeType() || target == N::GetTypeType())
        return;
    const auto* type = static_cast<const N::PropertyType*>(target);
    auto resolveSetters = [type](N::Collection* setters) {
        for (size_t i = 0; setters && i < setters->GetCount(); ++i)
            if (auto* setter = N::ValueCast<Setter>(setters->Item(i)))
                if (N::Ref<Property> converted = ResolveValue(type, setter->GetPropertyName(), setter->GetValue()))
                    setter->SetCachedValue(converted.get());
    };
    resolveSetters(GetChildren());
    N::Ref<N::Collection> triggers = TriggersOf(this);
    for (size_t i = 0; triggers && i < triggers->GetCount(); ++i) {
        Trigger* trigger = AsTrigger(triggers->Item(i), GetTriggerType());
        if (!trigger)
            continue;
        Property* value = trigger->GetLocalValue(nullptr, N::Names::Value());
        if (N::Ref<Property> converted = ResolveValue(type, WatchedName(trigger), value))
            trigger->SetValue(N::Names::Value(), converted.get());
        resolveSetters(N::ValueCast<N::Collection>(trigger->GetLocalValue(nullptr, N::Names::Children())));
    }
}

N::Ref<N::Property> Style::ResolveValue(const N::PropertyType* type, const UString& name, N::Property* value)
{
    const N::PropertyDescriptor* descriptor = N::PropertyType::FindPropertyDescriptor(type, name);
    if (!descriptor || !value || value == N::GetNullType() || value->GetType() == N::GetNullType())
        return {};
    const N::Property* fallback = descriptor->GetDefaultValue();
    const N::PropertyType* wanted = fallback ? fallback->GetType() : nullptr;
    const N::PropertyType* markup = N::GetMarkupExtensionHooks().type;
    if (!wanted || wanted == N::GetNullType() || N::PropertyType::IsKindOf(value->GetType(), wanted)
        || (markup && N::PropertyType::IsKindOf(value->GetType(), markup)))
        return {};
    value->AddRef();
    N::Property* converted = wanted->Convert(value);
    if (!converted) {
        value->Release();
        return {};
    }
    return N::Ref<Property>(converted);
}

N::PropertyType* GetStyleType()
{
    static N::PropertyType* type = new StyleTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetStyleType(), true);
}
