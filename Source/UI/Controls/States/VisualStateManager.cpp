#include "UI/Controls/States/VisualStateManager.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Animation/Storyboard.h"
#include "UI/Controls/Bindings/PropertyPath.h"
#include "UI/Controls/States/VisualState.h"
#include "UI/Controls/States/VisualStateGroup.h"
#include "UI/Controls/Styles/Setter.h"
#include "UI/Controls/Templates/Control.h"

namespace {

QS_NAME(VisualStateGroupsName, "VisualStateGroups")
QS_NAME(SettersName, "Setters")
QS_NAME(TargetName, "Target")
QS_NAME(BackupValName, "BackupVal")

class VisualStateManagerTypeImpl : public N::ElementTypeImpl {
public:
    VisualStateManagerTypeImpl() : ElementTypeImpl(UString("VisualStateManager"), N::GetElementType()) { }
};

// The element's groups, or null when it has none of its own.
N::Collection* Groups(const N::Element* element)
{
    auto* groups = dynamic_cast<N::Collection*>(element->GetValue(VisualStateGroupsName()));
    return groups && groups != N::GetEmptyCollection() && !groups->IsEmpty() ? groups : nullptr;
}

bool IsSet(const N::Property* value) { return value && value->GetType() != N::GetNullType(); }

bool Declare()
{
    N::PropertyType* owner = GetVisualStateManagerType();
    const N::Property content("VisualStateGroups");
    new N::PropertyDescriptor(owner, "DefaultProperty", &content);
    new N::PropertyDescriptor(owner, "VisualStateGroups", static_cast<const N::PropertyType*>(GetVisualStateGroupsType()));
    return true;
}

} // namespace

bool VisualStateManager::GoToState(N::Element* element, const UString& state, bool useTransitions)
{
    if (!element)
        return false;
    N::Element* root = element;
    if (auto* control = dynamic_cast<Control*>(element)) {
        control->RecordStateRequest(state, useTransitions);
        if (N::Element* templateRoot = control->ApplyTemplate())
            root = templateRoot;
    }
    N::Collection* groups = Groups(root);
    bool found = false;
    for (size_t i = 0; groups && i < groups->GetCount(); ++i) {
        auto* group = dynamic_cast<VisualStateGroup*>(groups->Item(i));
        if (VisualState* target = group ? group->FindState(UString(state)) : nullptr) {
            GoToStateInternal(root, group, target);
            found = true;
        }
    }
    return found;
}

void VisualStateManager::GoToStateInternal(N::Element* root, VisualStateGroup* group, VisualState* state)
{
    if (!group || !state)
        return;
    N::Ref<VisualState> old = N::Ref<VisualState>::Share(group->GetCurrentState());
    if (old.get() == state)
        return;
    Storyboard* storyboard = state->GetStoryboard();
    if (old) {
        Storyboard::Stop(old->GetStoryboard(), root);
        ApplyStateSetters(root, old.get(), false);
    }
    Storyboard::Begin(storyboard, root);
    ApplyStateSetters(root, state, true);
    group->SetCurrentState(state);
}

void VisualStateManager::ApplyStateSetters(N::Element* root, VisualState* state, bool apply)
{
    auto* setters = state ? dynamic_cast<N::Collection*>(state->N::Element::GetValue(SettersName())) : nullptr;
    for (size_t i = 0; root && setters && i < setters->GetCount(); ++i) {
        auto* setter = dynamic_cast<Setter*>(setters->Item(i));
        if (!setter)
            continue;
        const UString name = setter->GetPropertyName();
        N::Property* value = setter->GetValue();
        const UString targetName = setter->GetTargetName();
        N::Element* target = root;
        if (!targetName.IsEmpty()) {
            auto* named = dynamic_cast<FrameworkElement*>(root);
            target = named ? named->FindName(targetName) : nullptr;
            if (!target)
                continue;
        }
        // A path is written from the root, and what it overwrites is not kept.
        auto* path = dynamic_cast<const PropertyPath*>(setter->N::Element::GetValue(TargetName()));
        if (path && path != PropertyPath::GetEmpty() && !path->IsEmpty()) {
            path->SetValue(root, apply ? value : N::GetNull());
            continue;
        }
        if (name.IsEmpty())
            continue;
        if (apply) {
            N::Ref<N::Property> previous = N::Ref<N::Property>::Share(target->GetLocalValue(name));
            target->SetValue(name, value);
            if (IsSet(previous.get()))
                setter->SetValue(BackupValName(), previous.get());
            continue;
        }
        N::Property* local = target->GetLocalValue(name);
        if (local != value && !N::Property::Equals(local, value)) {
            // Changed by someone else while the state held it: that value stays.
            setter->SetValue(BackupValName(), N::GetNull());
            continue;
        }
        N::Ref<N::Property> backup = N::Ref<N::Property>::Share(setter->N::Element::GetValue(BackupValName()));
        target->SetValue(name, IsSet(backup.get()) ? backup.get() : N::GetNull());
        setter->SetValue(BackupValName(), N::GetNull());
    }
}

void VisualStateManager::AttachGroups(N::Element* element)
{
    N::Collection* groups = element ? Groups(element) : nullptr;
    for (size_t i = 0; groups && i < groups->GetCount(); ++i)
        if (auto* group = dynamic_cast<VisualStateGroup*>(groups->Item(i)))
            group->Attach(element);
}

const UString& VisualStateNames::Get(Id id)
{
    static const UString* names = [] {
        static const char* const texts[] = { "Checked", "CheckedDisabled", "CheckedPointerOver", "CheckedPressed",
            "Closed", "Determinate", "Disabled", "Display", "Editable", "Focused", "FocusedDropDown", "FocusedPressed",
            "Inactive", "Indeterminate", "InvalidFocused", "InvalidUnfocused", "PointerOver", "Normal", "Open",
            "Opened", "Pressed", "ReadOnly", "Regular", "Selected", "SelectedMouseOver", "SelectedPressed",
            "Uneditable", "Unchecked", "Unfocused", "Unsorted", "Valid", "Expanded", "Collapsed" };
        static_assert(sizeof texts / sizeof *texts == Count);
        auto* made = new UString[Count];
        for (int i = 0; i < Count; ++i)
            made[i] = UString(texts[i]);
        return made;
    }();
    return names[id < Count ? id : 0];
}

N::PropertyType* GetVisualStateManagerType()
{
    static N::PropertyType* type = new VisualStateManagerTypeImpl;
    return type;
}

namespace {
const bool s_registered = (Declare(), VisualStateNames::Get(VisualStateNames::Checked), true);
}
