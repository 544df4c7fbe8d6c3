#include "UI/Controls/Markup/BamlReader.h"

#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Xml/XmlElementParser.h"
#include "UI/Controls/Resources/ResourceDictionary.h"
#include "UI/Controls/Resources/ResourceHolder.h"
#include "UI/Controls/Resources/StaticResourceHolder.h"

namespace {

class BamlReaderTypeImpl : public N::ElementTypeImpl {
public:
    BamlReaderTypeImpl() : ElementTypeImpl(UString("BamlReader"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return new BamlReader(); }
};

QS_NAME(ResourcesName, "Resources")
QS_NAME(KeyName, "x:Key")
QS_NAME(ValueName, "Value")

} // namespace

BamlReader::BamlReader(wxInputStream* stream)
    : Element(GetBamlReaderType()), XmlBinaryReader(NoRead {}, stream, &XML::BamlDictionary::Get()),
      MarkupReading(Grammar::Binary), m_open(new N::Collection())
{
    if (!stream || !ReadHeader())
        return;
    if (GetHeader() == XML::Baml::Header || GetHeader() == XML::Baml::LegacyHeader) {
        ReadDocument();
        if (ResourceDictionary* styles = GetStyleDictionary())
            styles->UpdateIndex();
        return;
    }
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(GetHeader() >> (8 * i));
    m_headerDump = UString(FormatHexDump(sizeof bytes, bytes));
}

BamlReader::~BamlReader() = default;

void BamlReader::OnElementCreated(N::Element* element)
{
    m_open->Add(element);
}

void BamlReader::OnElementEnd(N::Element* element)
{
    ApplyImplicitStyles(element);
    m_open->RemoveLast();
}

N::Element* BamlReader::MakeElement(const UString& name)
{
    if (name.Length() >= 4 && name.StartsWith("x:")) {
        N::Property* made = ::XmlElementParser::CreateByName(name.Mid(2));
        if (made && !dynamic_cast<N::Element*>(made)) {
            N::Ref<N::Property> value(made);
            return new ResourceHolder(value.get());
        }
        if (made)
            made->Release();
    }
    return XmlBinaryReader::MakeElement(name);
}

bool BamlReader::SetProperty(N::Element* element, const UString& name, const N::Property* value)
{
    if (element && element->GetType() == GetResourceHolderType() && name == ValueName()) {
        // The held value's type converts what the record gave (a text, a number).
        auto* holder = static_cast<ResourceHolder*>(element);
        const N::Property* held = holder->GetHeldValue();
        const N::PropertyType* type = held ? held->GetType() : nullptr;
        if (type && value->GetType() != type) {
            // Convert consumes the reference it is handed when it gives a value back.
            auto* own = const_cast<N::Property*>(value);
            own->AddRef();
            N::Property* converted = type->Convert(own);
            if (!converted)
                own->Release();
            holder->SetHeldValue(converted);
            if (converted)
                converted->Release();
        } else {
            holder->SetHeldValue(const_cast<N::Property*>(value));
        }
        return true;
    }

    if (name == ResourcesName())
        if (auto* dictionary = dynamic_cast<ResourceDictionary*>(const_cast<N::Property*>(value)))
            PushScope(dictionary, element);
    const N::PropertyType* type = value ? value->GetType() : nullptr;
    if (type == N::GetStringType()) {
        // Unlike markup text, any braced text of 3 bytes or more is an extension.
        const UString& text = value->GetText();
        if (text.Length() >= 3 && text.GetChar(0) == '{') {
            if (text.GetChar(1) == '}') {
                N::Property literal(text.Mid(2));
                return N::Element::SetValue(element, name, &literal);
            }
            return ParseExtension(element, name, std::string_view(text.c_str() + 1, text.Length() - 2));
        }
    } else if (N::PropertyType::IsKindOf(type, GetStaticResourceType())) {
        const UString key = N::Property::ToString(static_cast<const N::Element*>(value)->GetValue(KeyName()));
        if (ResolveStaticBinary(element, name, key))
            return true;
    }
    return N::Element::SetValue(element, name, value);
}

bool BamlReader::SetExtensionArgument(N::Element* element, const UString& name, const UString& text)
{
    if (name.IsEmpty())
        return false;
    N::Property value(text);
    return SetProperty(element, name, &value);
}

bool BamlReader::IsOpen(const N::Property* value) const
{
    return m_open->Contains(value);
}

N::Element* BamlReader::FindOpenElement(const UString& name) const
{
    const N::Property value(name);
    for (size_t i = m_open->GetCount(); i-- > 0;) {
        N::Property* found = nullptr;
        if (auto* collection = dynamic_cast<N::Collection*>(m_open->Item(i)))
            found = collection->FindElement(N::Names::xName(), &value, true);
        else if (auto* open = dynamic_cast<N::Element*>(m_open->Item(i)))
            found = open->FindElement(N::Names::xName(), &value, true);
        if (auto* element = dynamic_cast<N::Element*>(found))
            return element;
    }
    return nullptr;
}

N::PropertyType* GetBamlReaderType()
{
    static N::PropertyType* type = new BamlReaderTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetBamlReaderType(), true);
}
