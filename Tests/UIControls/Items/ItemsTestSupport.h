// Helpers of the items control and selector tests: sized boxes, values by name, and a selector
// whose containers are SelectorItems and which records its "SelectionChanged" events.
#pragma once

#include "ObjectModel/Elements/Collection.h"
#include "UI/Controls/Items/Selector.h"
#include "UI/Controls/Items/SelectorItem.h"
#include "UI/Visuals/Layout/Border.h"

#include <string>
#include <vector>

namespace items_test {

inline void SetNumber(N::Element* element, const char* name, double value)
{
    element->SetValue(UString(name), N::Ref<N::Property>(new N::Property(value)).get());
}

inline void SetText(N::Element* element, const char* name, const char* text)
{
    element->SetValue(UString(name), N::Ref<N::Property>(new N::Property(text)).get());
}

inline N::Ref<Border> Box(double width, double height)
{
    N::Ref<Border> box(new Border);
    SetNumber(box.get(), "Width", width);
    SetNumber(box.get(), "Height", height);
    return box;
}

inline bool IsSelected(const N::Element* element)
{
    return N::Property::ToBool(element->GetValue(UString("IsSelected")));
}

inline int Index(const N::Element* element) { return N::Property::ToInt(element->GetValue(UString("SelectedIndex"))); }

// One raising of "SelectionChanged": the texts of the added and removed lists.
struct Change {
    std::string added, removed;
    bool hasAdded = false, hasRemoved = false;
};

// A selector whose containers are SelectorItems (an item that is one is its own container).
class ItemSelector : public Selector {
public:
    ItemSelector()
    {
        AddHandler(&Selector::SelectionChangedEvent, ToRoutedEventHandler(&ItemSelector::OnChanged));
    }
    bool IsItemItsOwnContainer(N::Property* item) override { return dynamic_cast<SelectorItem*>(item) != nullptr; }
    UIElement* GetContainerForItem() override { return new SelectorItem; }

    void OnChanged(N::Element*, RoutedEventArgs* args)
    {
        Change change;
        auto list = [&](const char* name, std::string& into, bool& present) {
            auto* items = dynamic_cast<N::Collection*>(args->GetLocalValue(nullptr, UString(name)));
            present = items != nullptr;
            for (size_t i = 0; items && i < items->GetCount(); ++i)
                into += (into.empty() ? "" : " ") + std::string(N::Property::ToString(items->Item(i)).c_str());
        };
        list("AddedItems", change.added, change.hasAdded);
        list("RemovedItems", change.removed, change.hasRemoved);
        changes.push_back(change);
    }

    std::vector<Change> changes;
};

} // namespace items_test
