/*
 * Resolves where a bound value comes from and reads it. The first ProvideValue, Evaluate or
 * GetSource settles the source kind through ResolveSource and later calls reuse it, so the
 * properties that choose the source must be set before then. Reads end in Evaluate, which unwraps
 * a data provider or relative source, follows the cached path and may run an XPath query. The type
 * object turns a Binding into text, copies it and makes a live BindingExpression for a target.
 * m_path mirrors the "Path" property and is refreshed only through UpdatePath.
 */
#include "UI/Controls/Bindings/Binding.h"

#include "ObjectModel/Values/Enum.h"
#include "ObjectModel/Values/PropertyDescriptor.h"
#include "ObjectModel/Values/ValueCast.h"
#include "UI/Controls/Bindings/BindingExpression.h"
#include "UI/Controls/Bindings/ExtensionText.h"
#include "UI/Controls/Bindings/PropertyPath.h"
#include "UI/Controls/Data/DataSourceProvider.h"
#include "UI/Controls/Data/XPathQuery.h"
#include "UI/Controls/Templates/FrameworkTemplate.h"
#include "UI/Visuals/Tree/Visual.h"

#include <cstdint>
#include <memory>

using N::Property;

namespace {

QS_NAME(ModeName, "Mode")
QS_NAME(PathName, "Path")
QS_NAME(SourceName, "Source")
QS_NAME(RelativeSourceName, "RelativeSource")
QS_NAME(ElementNameName, "ElementName")
QS_NAME(DataContextName, "DataContext")
QS_NAME(XPathName, "XPath")
QS_NAME(StringFormatName, "StringFormat")

// "{Binding Name=Value, ...}", or "{Binding <path>}" when "Path" is the only property.
UString BindingText(const N::Element* binding)
{
    const N::Element::PropertyMap* map = binding->GetPropertyMap();
    // A lone "Path" of "Items" gives "{Binding Items}"; with a "Mode" as well the map holds two
    // entries and the named form is written.
    if (map && map->size() == 1)
        if (Property* path = binding->GetLocalValue(nullptr, PathName()))
            return UString("{Binding ") + Property::ToString(path) + "}";
    return ExtensionTextForm(binding, "Binding");
}

class BindingTypeImpl : public N::ElementTypeImpl {
public:
    BindingTypeImpl() : ElementTypeImpl(UString("Binding"), GetMarkupExtensionType())
    {
        SetFlags((GetMarkupExtensionType()->GetFlags() & ~kInherited) | kInstantiateForTarget | kWrittenAsText);
    }

    UString ToString(const Property* value) const override { return BindingText(static_cast<const N::Element*>(value)); }
    Property* CreateInstance() const override { return new Binding; }
    // The copy keeps the path and the source and binds both ways; other properties stay behind.
    Property* Clone(const Property* value, const N::PropertyType*) const override
    {
        auto* binding = const_cast<Binding*>(N::ValueCast<Binding>(value));
        if (!binding)
            return nullptr;
        // GetSource(nullptr) settles the original's source kind if nothing has yet. A source that
        // is not an element casts to null, so the copy then looks for its own source at first use.
        return new Binding(binding->GetCachedPath(), N::ValueCast<N::Element>(binding->GetSource(nullptr)), true);
    }
    Property* InstantiateFor(const Property* value, N::Element* target, const UString& name, void*) const override
    {
        auto* binding = const_cast<Binding*>(N::ValueCast<Binding>(value));
        if (!binding)
            return nullptr;
        // The engine owns the new expression; the added reference is the one handed to the caller.
        BindingExpression* expression = binding->CreateExpression(target, name);
        expression->AddRef();
        return expression;
    }
    Property* Convert(Property* value) const override { return value; }
};

// Milliseconds as minutes and seconds, or from one hour (rounded) as hours, minutes and seconds.
UString FormatMinutesSeconds(int64_t ms)
{
    const char* sign = "";
    if (ms < 0) {
        sign = "-";
        ms = -ms;
    }
    // Half a second is added before dividing, so 1499 ms gives 1 and 1500 ms gives 2.
    const int64_t seconds = (ms + 500) / 1000;
    // 3599499 ms is the last value that rounds to 3599 seconds, "59:59"; 3599500 rounds to 3600
    // and becomes "1:00:00".
    if (ms > 3599499)
        return UString::Format("%s%lld:%02lld:%02lld", sign, (long long)(seconds / 3600),
            (long long)(seconds % 3600 / 60), (long long)(seconds % 60));
    // Minutes come from the rounded time too, so 59500 ms is "1:00" and not "0:00".
    return UString::Format("%s%lld:%02lld", sign, (long long)((ms + 500) / 60000), (long long)(seconds % 60));
}

} // namespace

Binding::Binding(const Property* path, N::Element* source, bool twoWay) : MarkupExtension(GetBindingType()), m_source(source)
{
    // Runs once per process, at the first Binding. "Path" is declared with its type object, which
    // the cast in UpdatePath rejects, so an unset path counts as none.
    static const bool declared = [] {
        N::PropertyType* owner = GetBindingType();
        new N::PropertyDescriptor(owner, "Mode", GetBindingModeType()->GetEntry(4));
        new N::PropertyDescriptor(owner, "Path", static_cast<const N::PropertyType*>(GetPropertyPathType()));
        return true;
    }();
    (void)declared;
    // The cached path is the stored "Path" (a copy sharing the steps), never the caller's value,
    // which may live on its stack.
    if (path && !Property::Equals(path, PropertyPath::GetEmpty())) {
        SetValue(PathName(), path);
        UpdatePath();
    }
    if (twoWay)
        SetValue(ModeName(), GetBindingModeType()->GetEntry(0));
}

Binding::~Binding()
{
    if (m_path)
        m_path->Release();
}

void Binding::ResolveSource()
{
    // Set first, so the kind leaves kUnresolved on every route. An object given in code wins over
    // "Source", then come "RelativeSource", "ElementName" and the template item.
    m_kind = kStaticSource;
    if (m_source)
        return;
    if (Property* source = GetLocalValue(nullptr, SourceName())) {
        m_source = source;
        m_kind = kInternalSource;
    } else if (Property* relative = GetLocalValue(nullptr, RelativeSourceName())) {
        m_source = relative;
        m_kind = kRelativeSource;
    } else if (GetLocalValue(nullptr, ElementNameName())) {
        // m_source stays null, so ProvideValue yields null until SetSourceElement supplies the
        // element; a BindingExpression looks the name up itself.
        m_kind = kElementName;
    } else if (Property* item = FrameworkTemplate::GetCurrentTemplateItem()) {
        // Taken for good: the item must outlive the template load that offered it.
        m_item = N::Ref<Property>::Share(item);
        m_source = item;
        m_kind = kTemplateItem;
    }
}

Property* Binding::FindDataContext(N::Element* element)
{
    // Climbs through the visual parents and stops at the first usable context; an element that is
    // not a Visual ends the climb.
    for (N::Element* current = element; current;) {
        Property* context = current->GetValue(DataContextName());
        // Unset, "DataContext" reads as its declared type object.
        if (context && context != N::GetNull() && !N::ValueCast<N::PropertyType>(context))
            return context;
        auto* visual = N::ValueCast<Visual>(current);
        if (!visual)
            break;
        current = visual->GetVisualParent();
    }
    return FrameworkTemplate::GetCurrentTemplateItem();
}

Property* Binding::ProvideValue(N::Element* target, const UString&)
{
    // A Binding held by "DataContext" reads the data context while it works it out; the inner
    // read finds nothing here and the search goes on upward.
    if (m_evaluating)
        return nullptr;
    // Cleared at the single exit below; a return added in between would leave the binding yielding
    // null from then on.
    m_evaluating = true;
    if (m_kind == kUnresolved)
        ResolveSource();
    Property* source = m_source;
    Property* value = nullptr;
    // A missing source is searched for only under kStaticSource; an "ElementName" not yet supplied
    // gives null instead of falling back to the data context.
    if (source || m_kind == kStaticSource) {
        if (!source) {
            // Looked up again at each read, so a changed context or a target moved in the tree is
            // noticed, and "Path" is read afresh with it.
            source = FindDataContext(target);
            UpdatePath();
        }
        value = source ? Evaluate(source, target) : nullptr;
    }
    m_evaluating = false;
    return value;
}

Property* Binding::Evaluate(Property* source, N::Element* target)
{
    if (m_kind == kUnresolved)
        ResolveSource();
    if (!source) {
        if (m_kind != kStaticSource)
            return nullptr;
        source = FindDataContext(target);
        if (!source)
            return nullptr;
    }
    // A "Path" set after construction (as markup does) is taken up here for every kind of
    // source, not only for data contexts.
    if (!m_path)
        UpdatePath();
    Property* value = nullptr;
    // A provider's data is taken whole; the path is not followed into it.
    if (auto* provider = N::ValueCast<DataSourceProvider>(source)) {
        value = provider->GetData();
    } else {
        // The source may be the extension itself, as ProvideValue passes it, or the object it
        // already yielded, as an expression passes it.
        if (m_kind == kRelativeSource)
            if (auto* extension = N::ValueCast<MarkupExtension>(source)) {
                source = extension->ProvideValue(target, UString());
                if (!source)
                    return nullptr;
            }
        // Without a path the source itself is the value; with one, a source that is not an element
        // yields null.
        if (!m_path)
            value = source;
        else {
            auto* root = N::ValueCast<N::Element>(source);
            value = root ? m_path->GetValue(root) : nullptr;
        }
    }
    Property* query = GetLocalValue(nullptr, XPathName());
    if (!query || !N::ValueCast<N::Element>(value))
        return value;
    // The caller gets an uncounted pointer, good until a later query replaces m_result. Formatting
    // reads the query result before Reset swaps it out.
    m_result.Reset(XPathQuery(Property::ToString(query), value));
    if (Property* format = GetLocalValue(nullptr, StringFormatName()))
        m_result.Reset(ApplyStringFormat(m_result.get(), Property::ToString(format)));
    return m_result.get();
}

Property* Binding::GetSource(N::Element* target)
{
    // A null result tells BindingExpression::Attach that there is no source yet.
    if (m_kind == kUnresolved)
        ResolveSource();
    if (m_kind == kRelativeSource)
        if (auto* extension = N::ValueCast<MarkupExtension>(m_source))
            return extension->ProvideValue(target, UString());
    return m_source;
}

void Binding::SetSourceElement(N::Element* element)
{
    m_source = element;
    UpdatePath();
}

void Binding::UpdatePath()
{
    if (m_path)
        m_path->Release();
    // Anything but a PropertyPath leaves the cache null. The added reference keeps the path valid
    // if the property is replaced later.
    m_path = N::ValueCast<PropertyPath>(GetValue(PathName()));
    if (m_path)
        m_path->AddRef();
}

UString Binding::GetPathText() const { return m_path ? m_path->GetText() : UString(); }

Property* Binding::ApplyStringFormat(const Property* value, const UString& format)
{
    // Only the first "%" is looked at and text around the mark is dropped: "%MM:SS" turns 61499
    // into "1:01", while "5% %MM:SS" comes back as it stands.
    const long percent = format.Find('%');
    if (percent < 0 || format.Mid(size_t(percent) + 1, 5) != "MM:SS")
        return new Property(format);
    return new Property(FormatMinutesSeconds(Property::ToInt(value)));
}

N::PropertyType* GetBindingType()
{
    static N::PropertyType* type = new BindingTypeImpl;
    return type;
}

N::EnumTypeImpl* GetBindingModeType()
{
    // BindingExpression::ModeBits switches on these numbers, so the two must change together.
    static N::EnumTypeImpl* type = N::EnumTypeImpl::Create(
        "BindingMode", { { "TwoWay", 0 }, { "OneWay", 1 }, { "OneTime", 2 }, { "OneWayToSource", 3 }, { "Default", 4 } });
    return type;
}

N::EnumTypeImpl* GetSourcePropertiesType()
{
    // Entries 1 to 4 carry the same numbers as Binding::SourceKind; the template item kind has no
    // entry.
    static N::EnumTypeImpl* type = N::EnumTypeImpl::Create("SourceProperties",
        { { "None", 0 }, { "RelativeSource", 1 }, { "ElementName", 2 }, { "StaticSource", 3 }, { "InternalSource", 4 } });
    return type;
}

N::EnumTypeImpl* GetUpdateSourceTriggerType()
{
    static N::EnumTypeImpl* type = N::EnumTypeImpl::Create(
        "UpdateSourceTrigger", { { "Default", 0 }, { "Explicit", 1 }, { "LostFocus", 2 }, { "PropertyChanged", 3 } });
    return type;
}

namespace {
// Creates the types during static initialisation. The function-local static in each getter lets
// another file's initialiser ask earlier and get the same object.
const bool s_registered
    = (GetBindingModeType(), GetSourcePropertiesType(), GetUpdateSourceTriggerType(), GetBindingType(), true);
}
