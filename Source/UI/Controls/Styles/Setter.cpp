#include "UI/Controls/Styles/Setter.h"

#include "ObjectModel/Values/PropertyDescriptor.h"
#include "UI/Controls/Bindings/PropertyPath.h"

namespace {

class SetterBaseTypeImpl : public N::ElementTypeImpl {
public:
    SetterBaseTypeImpl() : ElementTypeImpl(UString("SetterBase"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

class SetterTypeImpl : public N::ElementTypeImpl {
public:
    SetterTypeImpl() : ElementTypeImpl(UString("Setter"), GetSetterBaseType()) { }
    N::Property* CreateInstance() const override { return new Setter; }
};

class EventSetterTypeImpl : public N::ElementTypeImpl {
public:
    EventSetterTypeImpl() : ElementTypeImpl(UString("EventSetter"), GetSetterBaseType()) { }
    N::Property* CreateInstance() const override { return new N::Element(GetEventSetterType()); }
};

class PropertyBackupTypeImpl : public N::ElementTypeImpl {
public:
    PropertyBackupTypeImpl() : ElementTypeImpl(UString("PropertyBackup"), N::GetElementType()) { SetFlags(kTransient); }
    N::Property* CreateInstance() const override { return nullptr; }
};

QS_NAME(TargetNameName, "TargetName")

const UString& PropertyName()
{
    static const UString* name = new UString("Property");
    return *name;
}

void Declare()
{
    static const bool declared = [] {
        N::Property empty("");
        new N::PropertyDescriptor(GetSetterType(), "Property", &empty);
        new N::PropertyDescriptor(GetSetterType(), "Target", PropertyPath::GetEmpty());
        new N::PropertyDescriptor(GetSetterType(), "Value", N::GetNullType());
        return true;
    }();
    (void)declared;
}

} // namespace

Setter::Setter() : Element(GetSetterType()) { Declare(); }

Setter::Setter(const UString& name, const N::Property* value) : Setter()
{
    m_name = name;
    if (!value)
        return;
    m_value = N::Property::Acquire(value);
    N::Property text(name);
    SetValue(PropertyName(), &text);
    SetValue(N::Names::Value(), value);
}

Setter::Setter(const UString& targetName, const UString& name, const N::Property* value) : Setter(name, value)
{
    N::Property text(targetName);
    SetValue(TargetNameName(), &text);
}

Setter::~Setter()
{
    if (m_value)
        m_value->Release();
}

const UString& Setter::GetPropertyName()
{
    if (m_name.IsEmpty())
        m_name = N::Property::ToString(GetLocalValue(nullptr, PropertyName()));
    return m_name;
}

N::Property* Setter::GetValue()
{
    if (!m_value)
        if (N::Property* local = GetLocalValue(nullptr, N::Names::Value())) {
            local->AddRef();
            m_value = local;
        }
    return m_value;
}

void Setter::SetCachedValue(N::Property* value)
{
    if (value)
        value->AddRef();
    if (m_value)
        m_value->Release();
    m_value = value;
}

UString Setter::GetTargetName() const { return N::Property::ToString(N::Element::GetValue(TargetNameName())); }

N::PropertyType* GetSetterBaseType()
{
    static N::PropertyType* type = new SetterBaseTypeImpl;
    return type;
}

N::PropertyType* GetSetterType()
{
    static N::PropertyType* type = new SetterTypeImpl;
    return type;
}

N::PropertyType* GetEventSetterType()
{
    static N::PropertyType* type = new EventSetterTypeImpl;
    return type;
}

N::PropertyType* GetPropertyBackupType()
{
    static N::PropertyType* type = new PropertyBackupTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetSetterBaseType(), GetSetterType(), GetEventSetterType(), GetPropertyBackupType(), true);
}
