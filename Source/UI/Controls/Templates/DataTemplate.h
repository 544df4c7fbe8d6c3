// DataTemplate: the visual tree of a data item ("VisualTree"), loaded with the item as the
// copy's "DataContext"; "DataType" names the item type it is for. HierarchicalDataTemplate adds
// "ItemContainerStyle", the style of the containers of the item's children.
#pragma once

#include "UI/Controls/Templates/FrameworkTemplate.h"

class DataTemplate : public FrameworkTemplate {
public:
    explicit DataTemplate(const N::PropertyType* type = nullptr);
};

class HierarchicalDataTemplate : public DataTemplate {
public:
    explicit HierarchicalDataTemplate(const N::PropertyType* type = nullptr);
};

N::PropertyType* GetDataTemplateType(); // "DataTemplate", base "FrameworkTemplate"
N::PropertyType* GetHierarchicalDataTemplateType(); // "HierarchicalDataTemplate", base "DataTemplate"
