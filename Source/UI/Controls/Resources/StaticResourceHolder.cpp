#include "UI/Controls/Resources/StaticResourceHolder.h"

namespace {

class StaticResourceHolderTypeImpl : public N::ElementTypeImpl {
public:
    StaticResourceHolderTypeImpl() : ElementTypeImpl(UString("StaticResourceHolder"), GetMarkupExtensionType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

} // namespace

StaticResourceHolder::StaticResourceHolder(const UString& key, N::Property* value)
    : MarkupExtension(GetStaticResourceHolderType()), m_key(key), m_value(value)
{
    if (m_value)
        m_value->AddRef();
}

StaticResourceHolder::~StaticResourceHolder()
{
    if (m_value)
        m_value->Release();
}

N::Property* StaticResourceHolder::ProvideValue(N::Element* target, const UString& name)
{
    if (auto* extension = dynamic_cast<MarkupExtension*>(m_value))
        return extension->ProvideValue(target, name);
    return m_value;
}

N::PropertyType* GetStaticResourceHolderType()
{
    static N::PropertyType* type = new StaticResourceHolderTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetStaticResourceHolderType(), true);
}
