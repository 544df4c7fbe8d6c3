// Object: the base of the session model's classes (tracks, regions, markers, audio files, ...):
// an element with an id, a name and a length in milliseconds. The name is kept twice, as a
// field and as the element's "Name" property, so documents and markup see it too.
#pragma once

#include "ObjectModel/Elements/Element.h"

class Object : public N::Element {
public:
    // Id 0; "Name" is set to the name.
    Object(const UString& name, int length, const N::PropertyType* type);
    // Copies the type, id, name and length and sets "Name"; no other property is copied.
    Object(const Object& other);
    ~Object() override;

    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    const UString& GetName() const { return m_name; }
    // Sets the field and the "Name" property.
    void SetName(const UString& name);
    // Milliseconds.
    int GetLength() const { return m_length; }
    void SetLength(int length) { m_length = length; }

private:
    int m_id = 0;
    UString m_name;
    int m_length;
};

// The type object "Object" (base "Element"). It creates no instances: every class derived from
// Object registers a type of its own, usually derived from this one.
class ObjectTypeImpl : public N::ElementTypeImpl {
public:
    ObjectTypeImpl(const UString& name, const N::PropertyType* base)
        : ElementTypeImpl(name, base)
    {
    }
    N::Property* CreateInstance() const override { return nullptr; }
};

N::PropertyType* GetObjectType();
