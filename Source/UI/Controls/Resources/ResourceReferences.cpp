/*
 * Turns a parsed resource reference into a value stored on an element's property. Resolve picks a
 * method by kind, and each method searches its own choice and order of the dictionary stack, the
 * built-in theme, the reader's theme dictionary and the system colours. A static reference stores
 * a StaticResourceHolder around the value found now, while dynamic and theme references normally
 * link the property to a system resource recorded under the key. "Style" is a special case in the
 * static and theme paths, where the style is also set on the framework element directly.
 */
#include "UI/Controls/Resources/ResourceReferences.h"

#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Elements/NamedObjects.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/ValueCast.h"
#include "UI/Controls/Resources/DynamicResource.h"
#include "UI/Controls/Resources/ResourceDictionary.h"
#include "UI/Controls/Resources/StaticResourceHolder.h"
#include "UI/Controls/Resources/SystemColors.h"
#include "UI/Controls/Resources/ThemeResourceHolder.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

namespace {

QS_NAME(StyleName, "Style")
QS_NAME(BasedOnName, "BasedOn")
QS_NAME(ResourceKeyName, "ResourceKey")
QS_NAME(ThemeResourceName, "ThemeResource")

// The reader's theme dictionary: the current theme's entry of the registered "ThemeResource"
// object's theme dictionaries, else of the outermost enclosing dictionary's.
ResourceDictionary* ReaderThemeDictionary(const ResourceReferences::Stack& stack)
{
    // A registered object decides alone: when it has no dictionary for the current theme the
    // result is null and the stack is not asked.
    if (N::Element* named = FindNamedObject(ThemeResourceName()))
        return ResourceDictionary::GetCurrentThemeDictionary(named);
    return stack.empty() ? nullptr : ResourceDictionary::GetCurrentThemeDictionary(stack.front());
}

// The value a found element's style gives the property, or null.
N::Property* StyleValueOf(N::Property* found, const UString& name)
{
    if (auto* element = N::ValueCast<FrameworkElement>(found))
        return FrameworkElement::GetStyleValue(element, name);
    if (auto* content = N::ValueCast<FrameworkContentElement>(found)) {
        auto find = N::GetFrameworkHooks().FindSetterValue;
        return find && content->GetStyle() ? find(content->GetStyle(), name) : nullptr;
    }
    return nullptr;
}

// The style a found value stands for, evaluated for the element when it is a holder.
Style* StyleFrom(N::Property* found, N::Element* element)
{
    if (auto* extension = N::ValueCast<MarkupExtension>(found))
        found = extension->ProvideValue(element, StyleName());
    return N::ValueCast<Style>(found);
}

// Links the property to the resource through a new holder.
void StoreDynamic(DynamicResource* resource, N::Element* element, const UString& name)
{
    N::Ref<DynamicResourceHolder> holder(DynamicResource::AddHolder(resource, element, name));
    element->SetValue(name, holder.get());
}

} // namespace

N::Property* ResourceReferences::StaticLookup(const Stack& stack, const UString& key)
{
    // Walking from the back makes an inner dictionary's entry hide an outer one with the same key;
    // null stack entries are skipped.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (*it)
            if (N::Property* found = (*it)->FindResource(key))
                return found;
    // The keys of the colour table all begin with "System", so other keys need not reach it.
    // "SystemAccentColor", when no dictionary defines it, ends here.
    if (!key.IsEmpty() && key.c_str()[0] == 'S')
        return SystemColors::Get(key);
    return nullptr;
}

N::Property* ResourceReferences::ThemeLookup(const Stack& stack, const UString& key)
{
    if (N::Property* holder = ThemeResourceHolder::Find(key))
        return holder;
    ResourceDictionary* theme = ReaderThemeDictionary(stack);
    if (!theme)
        return nullptr;
    N::Property* found = theme->FindResource(key);
    // Only the alias element's own type is followed, not a StaticResourceHolder, although both
    // types carry the same name. One step is taken: an alias that names another alias yields that
    // second alias.
    if (auto* alias = N::ValueCast<N::Element>(found); alias && alias->GetType() == GetStaticResourceType())
        found = theme->FindResource(N::Property::ToString(alias->GetValue(ResourceKeyName())));
    return found;
}

bool ResourceReferences::ResolveStatic(const Stack& stack, N::Element* element, const UString& name, const UString& key)
{
    if (!element)
        return false;
    return ResolveStatic(stack, element, name, key, StaticLookup(stack, key));
}

bool ResourceReferences::ResolveStatic(
    const Stack& stack, N::Element* element, const UString& name, const UString& key, N::Property* found)
{
    if (!element)
        return false;
    if (!found)
        found = ThemeLookup(stack, key);
    if (!found)
        return false;
    StoreStatic(element, name, key, found);
    return true;
}

void ResourceReferences::StoreStatic(N::Element* element, const UString& name, const UString& key, N::Property* found)
{
    if (name == StyleName()) {
        if (auto* framework = N::ValueCast<FrameworkElement>(element)) {
            // The holder is made first, so it counts the found value while the style is evaluated
            // and set. It is stored after SetStyle, which makes it the last write under this name.
            N::Ref<StaticResourceHolder> holder(new StaticResourceHolder(key, found));
            if (Style* style = StyleFrom(found, element))
                framework->SetStyle(style);
            element->SetValue(name, holder.get());
            return;
        }
    }
    // A style's setter value stands in for the style itself.
    N::Property* styled = name != BasedOnName() ? StyleValueOf(found, name) : nullptr;
    // For "BasedOn" the test above leaves styled null, so the found style itself is held.
    N::Ref<StaticResourceHolder> holder(new StaticResourceHolder(key, styled ? styled : found));
    element->SetValue(name, holder.get());
}

bool ResourceReferences::ResolveDynamic(
    const Stack& stack, N::Element* element, const UString& name, const UString& key, bool themeFallback)
{
    if (!element)
        return false;
    // A system resource already recorded under the key is used before the stack is searched, so a
    // dictionary entry does not override it.
    DynamicResource* resource = DynamicResource::FindSystemResource(key);
    if (!resource) {
        N::Property* found = StaticLookup(stack, key);
        if (!found && themeFallback)
            found = ThemeResourceHolder::Find(key);
        if (!found)
            return false;
        // The value is already a holder, as for a system colour or a built-in alias, so it goes
        // into the property as it is and no system resource is recorded.
        if (N::ValueCast<StaticResourceHolder>(found)) {
            element->SetValue(name, found);
            return true;
        }
        resource = DynamicResource::SetSystemResource(key, found);
    }
    StoreDynamic(resource, element, name);
    return true;
}

bool ResourceReferences::ResolveTheme(
    const Stack& stack, N::Element* element, const UString& name, const UString& key, bool themeDictionary)
{
    if (!element)
        return false;
    // The theme comes before the stack here, the reverse of ResolveStatic, so an enclosing
    // dictionary does not hide a theme key during this lookup.
    N::Property* found = themeDictionary ? ThemeLookup(stack, key) : ThemeResourceHolder::Find(key);
    if (!found)
        found = StaticLookup(stack, key);
    if (!found)
        found = SystemColors::Get(key);
    if (!found)
        return false;
    // The style is applied at once and no holder is stored. The result reports that the key was
    // found, also when the value is no style.
    if (name == StyleName()) {
        auto* framework = N::ValueCast<FrameworkElement>(element);
        Style* style = StyleFrom(found, element);
        if (framework && style)
            framework->SetStyle(style);
        return true;
    }
    // This is an exact type test: a plain ResourceHolder is replaced by what it yields for this
    // element, which may be null, while derived holders are recorded unchanged.
    if (found->GetType() == GetResourceHolderType())
        found = static_cast<ResourceHolder*>(found)->ProvideValue(element, name);
    if (!found)
        return false;
    StoreDynamic(DynamicResource::SetSystemResource(key, found), element, name);
    return true;
}

bool ResourceReferences::Resolve(const UString& kind, const Stack& stack, N::Element* element, const UString& name,
    const UString& key)
{
    // The default arguments apply in these calls: a dynamic reference does not fall back to the
    // built-in theme, and a theme reference does ask the reader's theme dictionary.
    if (kind == "StaticResource")
        return ResolveStatic(stack, element, name, key);
    if (kind == "DynamicResource")
        return ResolveDynamic(stack, element, name, key);
    if (kind == "ThemeResource")
        return ResolveTheme(stack, element, name, key);
    return false;
}
