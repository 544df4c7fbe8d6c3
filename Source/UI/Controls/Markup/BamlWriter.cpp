#include "UI/Controls/Markup/BamlWriter.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/MarkupExtension.h"
#include "UI/Controls/Resources/ResourceHolder.h"
#include "UI/Controls/Resources/StaticResourceHolder.h"
#include "UI/Controls/Templates/TemplateBinding.h"

#include <memory>

namespace {

class BamlWriterTypeImpl : public N::ElementTypeImpl {
public:
    BamlWriterTypeImpl() : ElementTypeImpl(UString("BamlWriter"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return new BamlWriter(); }
};

QS_NAME(ResourcesName, "Resources")
QS_NAME(KeyName, "x:Key")

} // namespace

BamlWriter::BamlWriter(wxOutputStream* stream)
    : Element(GetBamlWriterType()), XmlBinaryWriter(stream, &XML::BamlDictionary::Get())
{
}

BamlWriter::~BamlWriter() = default;

namespace {

// The value a plain holder keeps when it is not an element: x:Double, x:String and the like.
const N::Property* SimpleHeldValue(const N::Element* element)
{
    if (!element || element->GetType() != GetResourceHolderType())
        return nullptr;
    const N::Property* held = static_cast<const ResourceHolder*>(element)->GetHeldValue();
    return held && held->GetType() && !dynamic_cast<const N::Element*>(held) ? held : nullptr;
}

} // namespace

void BamlWriter::WriteAttributes(N::Element* element)
{
    const bool keep = m_keepWhiteSpace;
    if (element->GetType() && element->GetType()->GetName() == N::Names::Run())
        m_keepWhiteSpace = true;
    // The dictionary first: the reader has it in scope for every other value.
    if (auto* resources = dynamic_cast<N::Collection*>(element->GetLocalValue(ResourcesName())); resources && resources->GetCount() > 0)
        WriteAttribute(ResourcesName(), resources);
    // A reference's holder shows the key it was made with without storing it.
    if (auto* holder = dynamic_cast<StaticResourceHolder*>(element); holder && !holder->GetLocalValue(KeyName()))
        WriteAttribute(KeyName(), holder->GetKeyValue());
    std::unique_ptr<N::Element::PropertyIterator> it(element->GetProperties());
    UString name;
    for (N::Property* value = it->First(name); !it->AtEnd(); value = it->Next(name)) {
        if (name == N::Names::Children() || name == N::Names::Child() || name == ResourcesName() || name.StartsWith("xmlns"))
            continue;
        if (!WriteAttribute(name, value))
            break;
    }
    if (const N::Property* held = SimpleHeldValue(element))
        WriteAttribute(UString("Value"), held);
    m_keepWhiteSpace = keep;
}

UString BamlWriter::ElementName(N::Element* element) const
{
    if (const N::Property* held = SimpleHeldValue(element))
        return UString("x:") + held->GetType()->GetName();
    return XmlBinaryWriter::ElementName(element);
}

void BamlWriter::WriteValue(const N::Property* value)
{
    const N::PropertyType* type = value ? value->GetType() : nullptr;
    if (N::PropertyType::IsKindOf(type, GetResourceHolderType()) || type == GetTemplateBindingExpressionType()) {
        WriteElement(static_cast<N::Element*>(const_cast<N::Property*>(value)));
        return;
    }
    if (N::PropertyType::IsKindOf(type, GetMarkupExtensionType())) {
        WriteTextRecord(N::Property::ToString(value));
        return;
    }
    XmlBinaryWriter::WriteValue(value);
}

N::PropertyType* GetBamlWriterType()
{
    static N::PropertyType* type = new BamlWriterTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetBamlWriterType(), true);
}
