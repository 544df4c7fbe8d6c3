#include "UI/Controls/Markup/XamlParser.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/NamedObjects.h"
#include "ObjectModel/Text/TextElement.h"
#include "ObjectModel/Values/ObjectArena.h"
#include "ObjectModel/Values/ValueCast.h"
#include "UI/Controls/Bindings/Binding.h"
#include "UI/Controls/Bindings/RelativeSource.h"
#include "UI/Controls/Resources/ResourceDictionary.h"
#include "UI/Controls/Resources/ResourceHolder.h"
#include "UI/Controls/Styles/Style.h"
#include "UI/Controls/Templates/TemplateBinding.h"
#include "UI/Visuals/Tree/FrameworkElement.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

class XamlParserTypeImpl : public N::ElementTypeImpl {
public:
    XamlParserTypeImpl() : ElementTypeImpl(UString("XamlParser"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return new XamlParser(false); }
};

QS_NAME(ClassName, "x:Class")
QS_NAME(ThemeResourceName, "ThemeResource")
QS_NAME(ResourcesName, "Resources")
QS_NAME(StaticName, "x:Static")
QS_NAME(XmlSpaceName, "xml:space")
QS_NAME(PreserveName, "preserve")

bool IsBlank(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

} // namespace

XamlParser::XamlParser(bool first, const N::PropertyType* type)
    : Element(type ? type : GetXamlParserType()), XmlElementParser(first, false), MarkupReading(Grammar::Text)
{
}

XamlParser::~XamlParser() = default;

void XamlParser::Reset()
{
    XmlElementParser::Reset();
    ResetScopes();
    m_themeLoaded = false;
}

bool XamlParser::ParseBuffer(const wxString& sourceName, size_t length, const char* bytes)
{
    N::ObjectArena::Scope arena;
    return XmlElementParser::ParseBuffer(sourceName, length, bytes);
}

bool XamlParser::ParseStream(wxInputStream& stream)
{
    N::ObjectArena::Scope arena;
    return XmlElementParser::ParseStream(stream);
}

bool XamlParser::ParseOpenFile(wxFile& file)
{
    N::ObjectArena::Scope arena;
    return XmlElementParser::ParseOpenFile(file);
}

N::Element* XamlParser::CreateElement(const char* tag, const char** attributes)
{
    N::Property* made = nullptr;
    if (std::strncmp(tag, "x:", 2) == 0 && std::strlen(tag) >= 4)
        made = CreateByName(N::Names::Intern(tag + 2));
    if (!made)
        made = CreateObject(tag);
    if (auto* object = N::ValueCast<N::Element>(made)) {
        ApplyAttributes(object, attributes);
        return object;
    }

    // A simple value written as an element ("<x:Double x:Key="gap" Value="12"/>") is held by a
    // ResourceHolder, which takes the other attributes, "xml:space" among them.
    N::Ref<N::Property> value(made);
    for (const char** a = attributes; a && a[0]; a += 2)
        if (std::strcmp(a[0], "Value") == 0) {
            N::Property* text = new N::Property(N::Names::Intern(a[1]));
            N::Property* converted = value->GetType() ? value->GetType()->Convert(text) : nullptr;
            if (!converted)
                text->Release();
            value.Reset(converted);
        }
    auto* holder = new ResourceHolder(value.get());
    for (const char** a = attributes; a && a[0]; a += 2)
        if (std::strcmp(a[0], "Value") != 0)
            SetAttribute(holder, N::Names::Intern(a[0]), N::Names::Intern(a[1]));
    return holder;
}

bool XamlParser::SetAttribute(N::Element* element, const UString& name, const UString& text)
{
    if (name.IsEmpty() || !element)
        return false;
    // Shorter texts ("{x:Null}", "{}") are never extensions.
    if (text.Length() >= 9 && text.GetChar(0) == '{') {
        if (text.GetChar(1) == '}') {
            N::Property literal(text.Mid(2));
            return N::Element::SetValue(element, name, &literal);
        }
        return ParseExtension(element, name, std::string_view(text.c_str() + 1, text.Length() - 2));
    }
    return XmlElementParser::SetAttribute(element, name, text);
}

bool XamlParser::SetExtensionArgument(N::Element* element, const UString& name, const UString& text)
{
    return SetAttribute(element, name, text);
}

void XamlParser::LoadThemeScope()
{
    if (m_themeLoaded)
        return;
    m_themeLoaded = true;
    if (auto* named = N::ValueCast<ResourceDictionary>(FindNamedObject(ThemeResourceName())))
        PushScope(named, nullptr);
}

bool XamlParser::IsOpen(const N::Property* value) const
{
    for (const Record& record : m_records)
        if (record.element.get() == value)
            return true;
    return false;
}

N::Element* XamlParser::FindOpenElement(const UString& name) const
{
    const N::Property value(name);
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) {
        N::Element* open = it->element.get();
        if (!open)
            continue;
        N::Property* found = nullptr;
        if (auto* collection = N::ValueCast<N::Collection>(open))
            found = collection->FindElement(N::Names::xName(), &value, true);
        else
            found = open->FindElement(N::Names::xName(), &value, true);
        if (auto* element = N::ValueCast<N::Element>(found))
            return element;
    }
    return nullptr;
}

bool XamlParser::SetProperty(N::Element* element, const UString& name, const N::Property* value)
{
    if (name == ResourcesName())
        if (auto* dictionary = N::ValueCast<ResourceDictionary>(const_cast<N::Property*>(value)))
            PushScope(dictionary, element);
    return XmlElementParser::SetProperty(element, name, value);
}

void XamlParser::AddChild(N::Element* child)
{
    auto* framework = N::ValueCast<FrameworkElement>(child);
    auto* parent = N::ValueCast<FrameworkElement>(m_current);
    if (framework && parent)
        Visual::SetVisualParent(framework, parent);
    XmlElementParser::AddChild(child);
}

bool XamlParser::PopElement()
{
    if (!m_text.empty() && m_current && m_current->GetType() == GetResourceHolderType()) {
        auto* holder = static_cast<ResourceHolder*>(m_current);
        const N::Property* space = holder->GetLocalValue(XmlSpaceName());
        const bool preserve = space ? N::Property::ToString(space) == PreserveName() : m_preserve;
        size_t begin = 0;
        if (!preserve)
            while (begin < m_text.size() && IsBlank(m_text[begin]))
                ++begin;
        if (begin < m_text.size()) {
            const N::Property* provided = holder->ProvideValue(nullptr, UString());
            const N::PropertyType* type = provided ? provided->GetType() : nullptr;
            N::Property* text = new N::Property(UString(m_text.data() + begin, m_text.size() - begin));
            N::Property* converted = type ? type->Convert(text) : nullptr;
            if (!converted)
                text->Release();
            holder->SetHeldValue(converted);
            if (converted)
                converted->Release();
        }
        m_text.clear();
    }
    return XmlElementParser::PopElement();
}

void XamlParser::OnStartElement(const char* name, const char** attributes)
{
    const bool first = !m_root;
    XmlElementParser::OnStartElement(name, attributes);
    if (first && m_root && m_current == m_root)
        if (auto* dictionary = N::ValueCast<ResourceDictionary>(m_current))
            PushScope(dictionary, dictionary);
}

void XamlParser::OnEndElement(const char* name)
{
    if (m_current)
        ApplyImplicitStyles(m_current);
    XmlElementParser::OnEndElement(name);
}

void XamlParser::OnEndDocument()
{
    XmlElementParser::OnEndDocument();
    if (ResourceDictionary* styles = GetStyleDictionary())
        styles->UpdateIndex();
}

N::PropertyType* GetXamlParserType()
{
    static N::PropertyType* type = new XamlParserTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetXamlParserType(), ClassName(), StaticName(), true);
}
