/*
 * Produces a panel in one of two ways: from a factory given at construction, or by the inherited
 * copying of the markup tree. The factory wins when both are present.
 */
#include "UI/Controls/Templates/ItemsPanelTemplate.h"

using N::Property;

namespace {

class ItemsPanelTemplateTypeImpl : public N::ElementTypeImpl {
public:
    ItemsPanelTemplateTypeImpl() : ElementTypeImpl(UString("ItemsPanelTemplate"), GetFrameworkTemplateType()) { }
    Property* CreateInstance() const override { return new ItemsPanelTemplate; }
};

} // namespace

ItemsPanelTemplate::ItemsPanelTemplate() : FrameworkTemplate(GetItemsPanelTemplateType()) { }

ItemsPanelTemplate::ItemsPanelTemplate(FrameworkElementFactory* factory)
    : FrameworkTemplate(GetItemsPanelTemplateType()), m_factory(N::Ref<FrameworkElementFactory>::Share(factory))
{
}

N::Element* ItemsPanelTemplate::LoadContent(Property*)
{
    // The item is ignored on both paths; the base gets null, so a copied panel receives no data
    // context from it.
    if (m_factory)
        return N::TakeAs<N::Element>(m_factory->CreateInstance());
    return FrameworkTemplate::LoadContent(nullptr);
}

N::PropertyType* GetItemsPanelTemplateType()
{
    static N::PropertyType* type = new ItemsPanelTemplateTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetItemsPanelTemplateType(), true);
}
