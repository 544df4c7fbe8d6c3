#include "UI/Controls/Styles/Style.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Styles/Setter.h"

#include <unordered_set>

namespace {

class StyleTypeImpl : public N::ElementTypeImpl {
public:
    StyleTypeImpl() : ElementTypeImpl(UString("Style"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return new Style; }
};

const UString& BasedOnName()
{
    static const UString* name = new UString("BasedOn");
    return *name;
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
    // A BasedOn chain that comes back to a style already seen ends there.
    std::unordered_set<const Style*> seen;
    for (const Style* style = this; style && seen.insert(style).second; style = style->GetBasedOn()) {
        N::Collection* setters = style->GetChildren();
        for (size_t i = 0; setters && i < setters->GetCount(); ++i) {
            auto* setter = dynamic_cast<Setter*>(setters->Item(i));
            if (!setter || !(setter->GetPropertyName() == name))
                continue;
            N::Property* value = setter->GetValue();
            if (!value)
                return nullptr;
            if (value != N::GetNullType())
                return value;
        }
    }
    return nullptr;
}

void Style::Apply(N::Element*)
{
    // Applying a style enters or leaves its property triggers (base-most style first) and
    // listens to their properties; the trigger classes are still to come, so there is nothing
    // to do yet. The setters' values reach elements through FindSetterValue.
}

void Style::ResolveSetters()
{
    N::Property* target = GetValue(UString("TargetType"));
    if (!target || target->GetType() != N::GetTypeType() || target == N::GetTypeType())
        return;
    const auto* type = static_cast<const N::PropertyType*>(target);
    N::Collection* setters = GetChildren();
    for (size_t i = 0; setters && i < setters->GetCount(); ++i) {
        auto* setter = dynamic_cast<Setter*>(setters->Item(i));
        if (!setter)
            continue;
        const N::PropertyDescriptor* descriptor = N::PropertyType::FindPropertyDescriptor(type, setter->GetPropertyName());
        N::Property* value = setter->GetValue();
        if (!descriptor || !value || value == N::GetNullType())
            continue;
        const N::PropertyType* wanted = descriptor->GetDefaultValue() ? descriptor->GetDefaultValue()->GetType() : nullptr;
        const N::PropertyType* markup = N::GetMarkupExtensionHooks().type;
        if (!wanted || wanted == N::GetNullType() || N::PropertyType::IsKindOf(value->GetType(), wanted)
            || (markup && N::PropertyType::IsKindOf(value->GetType(), markup)))
            continue;
        value->AddRef();
        if (N::Property* converted = wanted->Convert(value)) {
            setter->SetCachedValue(converted);
            converted->Release();
        } else {
            value->Release();
        }
    }
}

Style* Style::GetBasedOn() const { return dynamic_cast<Style*>(GetValue(BasedOnName())); }

N::PropertyType* GetStyleType()
{
    static N::PropertyType* type = new StyleTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetStyleType(), true);
}
