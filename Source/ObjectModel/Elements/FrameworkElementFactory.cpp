#include "ObjectModel/Elements/FrameworkElementFactory.h"

namespace {

class FrameworkElementFactoryTypeImpl : public N::ElementTypeImpl {
public:
    FrameworkElementFactoryTypeImpl() : ElementTypeImpl(UString("FrameworkElementFactory"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return new FrameworkElementFactory; }
};

} // namespace

FrameworkElementFactory::FrameworkElementFactory(const N::PropertyType* type)
    : Element(GetFrameworkElementFactoryType()), m_type(type)
{
}

N::Property* FrameworkElementFactory::CreateInstance() const { return m_type ? m_type->CreateInstance() : nullptr; }

N::PropertyType* GetFrameworkElementFactoryType()
{
    static N::PropertyType* type = new FrameworkElementFactoryTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetFrameworkElementFactoryType(), true);
}
