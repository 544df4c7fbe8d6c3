/*
 * Supplies the type objects and property declarations of two template kinds, the second derived
 * from the first; loading is inherited unchanged from FrameworkTemplate. Each constructor passes a
 * derived type up the chain or falls back to its own, and declares its property on first use.
 */
#include "UI/Controls/Templates/DataTemplate.h"

#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Styles/Style.h"

using N::Property;

namespace {

class DataTemplateTypeImpl : public N::ElementTypeImpl {
public:
    DataTemplateTypeImpl() : ElementTypeImpl(UString("DataTemplate"), GetFrameworkTemplateType()) { }
    Property* CreateInstance() const override { return new DataTemplate; }
};

class HierarchicalDataTemplateTypeImpl : public N::ElementTypeImpl {
public:
    HierarchicalDataTemplateTypeImpl() : ElementTypeImpl(UString("HierarchicalDataTemplate"), GetDataTemplateType()) { }
    Property* CreateInstance() const override { return new HierarchicalDataTemplate; }
};

} // namespace

DataTemplate::DataTemplate(const N::PropertyType* type)
    : FrameworkTemplate(type ? type : GetDataTemplateType())
{
    static const bool declared = [] {
        new N::PropertyDescriptor(GetDataTemplateType(), "DataType", static_cast<const N::PropertyType*>(N::GetTypeType()));
        return true;
    }();
    (void)declared;
}

HierarchicalDataTemplate::HierarchicalDataTemplate(const N::PropertyType* type)
    : DataTemplate(type ? type : GetHierarchicalDataTemplateType())
{
    // The DataTemplate base is constructed first, so "DataType" is already declared when
    // "ItemContainerStyle" is added.
    static const bool declared = [] {
        new N::PropertyDescriptor(GetHierarchicalDataTemplateType(), "ItemContainerStyle",
            static_cast<const N::PropertyType*>(GetStyleType()));
        return true;
    }();
    (void)declared;
}

N::PropertyType* GetDataTemplateType()
{
    static N::PropertyType* type = new DataTemplateTypeImpl;
    return type;
}

N::PropertyType* GetHierarchicalDataTemplateType()
{
    // Building this type calls GetDataTemplateType for its base, so the base type exists first
    // whichever of the two functions is called first.
    static N::PropertyType* type = new HierarchicalDataTemplateTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetDataTemplateType(), GetHierarchicalDataTemplateType(), true);
}
