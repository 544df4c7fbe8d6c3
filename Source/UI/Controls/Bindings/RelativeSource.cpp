#include "UI/Controls/Bindings/RelativeSource.h"
#include "ObjectModel/Values/ValueCast.h"

#include "ObjectModel/Values/Enum.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Bindings/Binding.h"
#include "UI/Controls/Bindings/ExtensionText.h"
#include "UI/Controls/Templates/FrameworkTemplate.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

using N::Property;

namespace {

QS_NAME(ModeName, "Mode")
QS_NAME(AncestorTypeName, "AncestorType")

enum Mode { kFindAncestor, kPreviousData, kSelf, kTemplatedParent };

// The mode as its row number, -1 for a value that is none of the shared ones.
int ModeOf(const RelativeSource* source)
{
    const Property* mode = source->GetValue(ModeName());
    const N::EnumTypeImpl* type = GetRelativeSourceModeType();
    for (size_t i = 0; i < type->GetCount(); ++i)
        if (type->GetEntry(i) == mode)
            return int(i);
    return -1;
}

class RelativeSourceTypeImpl : public N::ElementTypeImpl {
public:
    RelativeSourceTypeImpl() : ElementTypeImpl(UString("RelativeSource"), GetMarkupExtensionType())
    {
        SetFlags((GetMarkupExtensionType()->GetFlags() & ~kInherited) | kCloneThroughType | kWrittenAsText);
    }

    Property* CreateInstance() const override { return new RelativeSource; }
    UString ToString(const Property* value) const override
    {
        return ExtensionTextForm(static_cast<const N::Element*>(value), "RelativeSource");
    }
    // A copy made inside a template instance captures the control being instantiated; relative
    // sources of the other modes mean the same everywhere and are shared.
    Property* Clone(const Property* value, const N::PropertyType*) const override
    {
        auto* source = const_cast<RelativeSource*>(dynamic_cast<const RelativeSource*>(value));
        if (!source)
            return nullptr;
        if (ModeOf(source) != kTemplatedParent) {
            source->AddRef();
            return source;
        }
        auto* copy = new RelativeSource(FrameworkTemplate::GetCurrentTemplatedParent());
        N::Element::CopyProperties(copy, source, false);
        return copy;
    }
};

} // namespace

RelativeSource::RelativeSource(N::Element* templatedParent)
    : MarkupExtension(GetRelativeSourceType()), m_templatedParent(templatedParent)
{
    static const bool declared = [] {
        N::PropertyType* owner = GetRelativeSourceType();
        new N::PropertyDescriptor(owner, "AncestorType", static_cast<const N::PropertyType*>(N::GetTypeType()));
        new N::PropertyDescriptor(owner, "Mode", GetRelativeSourceModeType()->GetEntry(kFindAncestor));
        return true;
    }();
    (void)declared;
}

Property* RelativeSource::ProvideValue(N::Element* target, const UString&)
{
    if (target && target->GetType() == GetBindingType())
        return this;
    switch (ModeOf(this)) {
    case kFindAncestor: {
        auto* visual = N::ValueCast<Visual>(target);
        // Only a type stored here counts: unset, "AncestorType" reads as the declared type
        // object, of which every element type is a kind.
        auto* type = N::ValueCast<N::PropertyType>(GetLocalValue(nullptr, AncestorTypeName()));
        if (!visual || !type)
            return nullptr;
        for (Visual* parent = visual->GetVisualParent(); parent; parent = parent->GetVisualParent())
            if (parent->GetType() && N::PropertyType::IsKindOf(parent->GetType(), type))
                return parent;
        return nullptr;
    }
    case kTemplatedParent: {
        if (!target)
            return nullptr;
        if (auto* element = N::ValueCast<FrameworkElement>(target)) {
            for (Visual* visual = element; visual; visual = visual->GetVisualParent())
                if (auto* framework = N::ValueCast<FrameworkElement>(visual))
                    if (N::Element* parent = framework->GetTemplatedParent())
                        return parent;
            return nullptr;
        }
        return m_templatedParent ? m_templatedParent : FrameworkTemplate::GetCurrentTemplatedParent();
    }
    case kSelf:
        return target;
    default:
        return nullptr;
    }
}

N::PropertyType* GetRelativeSourceType()
{
    static N::PropertyType* type = new RelativeSourceTypeImpl;
    return type;
}

N::EnumTypeImpl* GetRelativeSourceModeType()
{
    static N::EnumTypeImpl* type = N::EnumTypeImpl::Create("RelativeSourceMode",
        { { "FindAncestor", kFindAncestor }, { "PreviousData", kPreviousData }, { "Self", kSelf },
            { "TemplatedParent", kTemplatedParent } });
    return type;
}

namespace {
const bool s_registered = (GetRelativeSourceModeType(), GetRelativeSourceType(), true);
}
