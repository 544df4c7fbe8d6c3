/*
 * Builds the "Object" type at start-up and writes an object's name to its field first, then to the
 * "Name" property made from that field.
 */
#include "ObjectModel/Elements/Object.h"

N::PropertyType* GetObjectType()
{
    static N::PropertyType* type = new ObjectTypeImpl("Object", N::GetElementType());
    return type;
}

static const bool s_objectTypeRegistered = (GetObjectType(), true);

Object::Object(const UString& name, int length, const N::PropertyType* type)
    : Element(type)
    , m_name(name)
    , m_length(length)
{
    N::Property text(m_name);
    SetValue(N::Names::Name(), &text);
}

// The delegated constructor leaves the id at 0, so it is copied afterwards.
Object::Object(const Object& other)
    : Object(other.m_name, other.m_length, other.GetType())
{
    m_id = other.m_id;
}

Object::~Object() = default;

void Object::SetName(const UString& name)
{
    m_name = name;
    N::Property text(m_name);
    SetValue(N::Names::Name(), &text);
}
