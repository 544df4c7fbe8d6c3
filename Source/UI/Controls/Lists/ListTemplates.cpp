#include "UI/Controls/Lists/ListTemplates.h"

#include "UI/Controls/Templates/ItemsPanelTemplate.h"
#include "UI/Visuals/Layout/StackPanel.h"

namespace {

ItemsPanelTemplate* Make(const N::PropertyType* panelType)
{
    N::Ref<FrameworkElementFactory> factory(new FrameworkElementFactory(panelType));
    return new ItemsPanelTemplate(factory.get());
}

} // namespace

ItemsPanelTemplate* ListTemplates::StackPanelTemplate()
{
    static ItemsPanelTemplate* shared = Make(GetStackPanelType());
    return shared;
}

ItemsPanelTemplate* ListTemplates::ItemsStackPanelTemplate()
{
    static ItemsPanelTemplate* shared = Make(N::PropertyType::FindType(UString("ItemsStackPanel")));
    return shared;
}
