// ItemsPanelTemplate: the panel of an items control, either copied from markup ("VisualTree")
// or, when built in code with a factory, made fresh from the factory's type on every load.
#pragma once

#include "ObjectModel/Elements/FrameworkElementFactory.h"
#include "UI/Controls/Templates/FrameworkTemplate.h"

class ItemsPanelTemplate : public FrameworkTemplate {
public:
    // Created by name from markup: no factory.
    ItemsPanelTemplate();
    // The panel comes from the factory (counted; may be null).
    explicit ItemsPanelTemplate(FrameworkElementFactory* factory);

    // A new panel of the factory's type; without a factory the markup tree's copy (no item).
    N::Element* LoadContent(N::Property* item) override;

    FrameworkElementFactory* GetFactory() const { return m_factory.get(); }

private:
    N::Ref<FrameworkElementFactory> m_factory;
};

N::PropertyType* GetItemsPanelTemplateType(); // "ItemsPanelTemplate", base "FrameworkTemplate"
