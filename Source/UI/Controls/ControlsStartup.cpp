// Fills the visual tree's hooks with this library's styles, resources, templates, animations,
// scroll viewers and flyouts when the library's static initialisers run.
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/ValueCast.h"
#include "UI/Controls/Animation/DoubleAnimation.h"
#include "UI/Controls/Animation/EasingFunction.h"
#include "UI/Controls/Animation/MoveAnimation.h"
#include "UI/Controls/Animation/Storyboard.h"
#include "UI/Controls/Bindings/Binding.h"
#include "UI/Controls/Bindings/BindingExpression.h"
#include "UI/Controls/Buttons/FlyoutBase.h"
#include "UI/Controls/Presenters/ScrollViewer.h"
#include "UI/Controls/Resources/ResourceDictionary.h"
#include "UI/Controls/States/VisualStateGroup.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/Control.h"
#include "UI/Controls/Templates/FrameworkTemplate.h"
#include "UI/Controls/Templates/TemplateBinding.h"
#include "UI/Visuals/Tree/ControlHooks.h"
#include "UI/Visuals/Tree/UIElement.h"

namespace {

bool InstallControlHooks()
{
    ControlHooks& hooks = GetControlHooks();
    hooks.ApplyStyle = [](N::Element* style, N::Element* element) {
        if (auto* own = N::ValueCast<Style>(style))
            own->Apply(element);
    };
    hooks.UnapplyStyle = [](N::Element* style, N::Element* element) {
        if (auto* own = N::ValueCast<Style>(style))
            own->Unapply(element);
    };
    hooks.emptyResources = ResourceDictionary::GetEmpty();
    hooks.FindResource = [](N::Element* dictionary, const N::Property* key) -> N::Property* {
        auto* own = N::ValueCast<ResourceDictionary>(dictionary);
        return own ? own->FindResource(N::Property::ToString(key)) : nullptr;
    };
    hooks.GetCurrentThemeDictionary = [](N::Property* resources) -> N::Element* {
        return ResourceDictionary::GetCurrentThemeDictionary(resources);
    };
    hooks.GetCurrentTemplatedParent = [] { return FrameworkTemplate::GetCurrentTemplatedParent(); };
    hooks.GetTemplateRoot = [](N::Element* element) -> N::Element* {
        auto* control = N::ValueCast<Control>(element);
        return control ? control->GetTemplateRoot() : nullptr;
    };
    hooks.CreateBindingExpression = [](N::Property* binding, N::Element* element, const UString& name) -> N::Property* {
        auto* own = N::ValueCast<Binding>(binding);
        if (!own)
            return nullptr;
        BindingExpression* expression = own->CreateExpression(element, name);
        expression->AddRef();
        return expression;
    };
    // Made without templated parent, so attaching stores the expression on the element; each
    // copy of a template holding it is then bound to its control.
    hooks.AttachTemplateBinding = [](N::Element* element, const UString& source, N::Element*, const UString& target) {
        N::Ref<TemplateBindingExpression> binding(new TemplateBindingExpression(source, nullptr));
        binding->Attach(element, target);
    };
    hooks.AttachVisualStateGroup = [](N::Property* group, UIElement* element) {
        if (auto* own = N::ValueCast<VisualStateGroup>(group))
            own->Attach(element);
    };
    hooks.AddMoveAnimation = [](N::Element* storyboard, UIElement* target, const HRect& from, const HRect& to) {
        N::Ref<MoveAnimation> move(new MoveAnimation(from, to));
        // A clock's ratios shape only its own progress, so each move carries the storyboard's
        // deceleration along with its duration.
        static const UString duration("Duration"), deceleration("DecelerationRatio");
        move->SetValue(duration, storyboard->GetValue(duration));
        move->SetValue(deceleration, storyboard->GetValue(deceleration));
        storyboard->GetChildren(true)->Add(move.get());
        Timeline::SetTarget(move.get(), target, UString());
    };
    hooks.AddDoubleAnimation = [](N::Element* storyboard, N::Element* target, const UString& name, double to, int duration) {
        N::Ref<DoubleAnimation> animation(DoubleAnimation::Create(UString(), name, to, duration));
        Timeline::SetTarget(animation.get(), target, name);
        animation->SetEasingFunction(QuadraticEase::GetEaseIn());
        storyboard->GetChildren(true)->Add(animation.get());
    };
    hooks.BeginStoryboard = [](N::Element* storyboard, N::Element* root) {
        Storyboard::Begin(N::ValueCast<Storyboard>(storyboard), root);
    };
    hooks.MakeVisible = [](N::Element* viewer, UIElement* element, const HRect& rect) {
        if (auto* own = N::ValueCast<ScrollViewer>(viewer))
            own->MakeVisible(element, rect);
    };
    hooks.ShowFlyout = [](N::Element* flyout, UIElement* element) {
        if (auto* own = N::ValueCast<FlyoutBase>(flyout))
            own->ShowAt(element);
    };

    N::GetFrameworkHooks().FindSetterValue = [](N::Property* style, const UString& name) -> N::Property* {
        auto* own = N::ValueCast<Style>(style);
        return own ? own->FindSetterValue(name) : nullptr;
    };
    N::GetFrameworkHooks().InvokeTriggers = [](N::Property* style, N::Element* element, const UString& name,
                                                N::Property* value) {
        auto* own = N::ValueCast<Style>(style);
        return own && own->InvokeTriggers(element, name, value);
    };
    return true;
}

const bool s_installed = InstallControlHooks();

} // namespace
