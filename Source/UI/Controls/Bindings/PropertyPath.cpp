#include "UI/Controls/Bindings/PropertyPath.h"

#include "ObjectModel/Elements/Collection.h"

using N::Property;

namespace {

class PropertyPathTypeImpl : public N::PropertyType {
public:
    PropertyPathTypeImpl() : PropertyType(UString("PropertyPath"), N::GetStringType())
    {
        SetFlags((N::GetStringType()->GetFlags() & ~kInherited) | kCloneThroughType | kWrittenAsText);
    }

    UString ToString(const Property* value) const override { return static_cast<const PropertyPath*>(value)->GetText(); }
    Property* Clone(const Property* value, const N::PropertyType*) const override
    {
        return new PropertyPath(*static_cast<const PropertyPath*>(value));
    }
    // A path stays as it is; a text becomes the path of its trimmed text, and a blank text none.
    Property* Convert(Property* value) const override
    {
        if (!value)
            return nullptr;
        const N::PropertyType* type = value->GetType();
        if (N::PropertyType::IsKindOf(type, this))
            return value;
        if (!N::PropertyType::IsKindOf(type, N::GetStringType()))
            return nullptr;
        const UString text = Property::ToString(value).Trimmed(3);
        if (text.IsEmpty())
            return nullptr;
        value->Release();
        return new PropertyPath(text);
    }
};

// The text after the last "." when there is one at position 1 or later.
bool AfterLastDot(const UString& name, UString& rest)
{
    const long dot = name.Find('.');
    if (dot < 1)
        return false;
    rest = name.AfterLast('.');
    return true;
}

// The value a step names on the element: the property of the step's name, else of the text after
// its last ".".
Property* StepValue(N::Element* element, const UString& name)
{
    Property* value = element->GetValue(name);
    UString rest;
    if (!value && AfterLastDot(name, rest))
        value = element->GetValue(rest);
    return value;
}

} // namespace

PropertyPath::PropertyPath(const UString& text) : Property(GetPropertyPathType(), 0), m_text(text) { Parse(); }

PropertyPath::PropertyPath(const PropertyPath& other) : Property(GetPropertyPathType(), 0), m_text(other.m_text), m_steps(other.m_steps)
{
    if (m_steps)
        m_steps->AddRef();
}

PropertyPath& PropertyPath::operator=(const PropertyPath& other)
{
    if (this == &other)
        return *this;
    if (other.m_steps)
        other.m_steps->AddRef();
    if (m_steps)
        m_steps->Release();
    m_steps = other.m_steps;
    m_text = other.m_text;
    return *this;
}

PropertyPath::~PropertyPath()
{
    if (m_steps)
        m_steps->Release();
}

N::Collection* PropertyPath::GetSteps() const
{
    if (!m_steps)
        m_steps = new N::Collection(N::GetCollectionType());
    return m_steps;
}

void PropertyPath::AddStep(const UString& step)
{
    N::Ref<Property> value(new Property(step));
    GetSteps()->Add(value.get());
}

// A plain path splits once, at its first "."; a step in parentheses may come anywhere and runs
// to its ")", which is taken to be followed by a ".". A "(" without a ")" or without any later
// "." ends the parse.
void PropertyPath::Parse()
{
    const size_t length = m_text.Length();
    size_t position = 0;
    bool split = false;
    while (position < length) {
        const long dot = m_text.Find('.', position);
        if (m_text.GetChar(position) == '(') {
            const long close = m_text.Find(')', position + 1);
            if (dot < 0 || close < 0)
                return;
            AddStep(m_text.Mid(position, size_t(close) - position));
            position = size_t(close) + 2;
        } else if (dot < 1 || split) {
            AddStep(m_text.Mid(position));
            return;
        } else {
            AddStep(m_text.Mid(position, size_t(dot) - position));
            position = size_t(dot) + 1;
            split = true;
        }
    }
}

N::Element* PropertyPath::Resolve(N::Element* root, UString& name) const
{
    if (!m_steps || m_steps->IsEmpty()) {
        name = m_text;
        return root;
    }
    N::Element* current = root;
    const size_t count = m_steps->GetCount();
    for (size_t i = 0; i < count; ++i) {
        name = Property::ToString(m_steps->Item(i));
        if (!current)
            return nullptr;
        if (i + 1 == count) {
            UString rest;
            if (name.StartsWith("(")) {
                name = name.Mid(1);
                // An attached name stays whole when the element's type registers it; otherwise
                // the property is the part after the owner's name.
                if (!N::PropertyType::FindPropertyDescriptor(current->GetType(), name) && AfterLastDot(name, rest))
                    name = rest;
            } else if (AfterLastDot(name, rest)) {
                name = rest;
            }
            return current;
        }
        Property* value = StepValue(current, name);
        if (!value) {
            const Property text(name);
            value = N::Element::FindElement(root, N::Names::xName(), &text, true);
        }
        current = dynamic_cast<N::Element*>(value);
    }
    return current;
}

Property* PropertyPath::GetValue(N::Element* root) const
{
    UString name;
    N::Element* owner = Resolve(root, name);
    return owner ? owner->GetValue(name) : nullptr;
}

bool PropertyPath::SetValue(N::Element* root, const Property* value) const
{
    UString name;
    N::Element* owner = Resolve(root, name);
    return owner && owner->SetValue(name, value);
}

N::Element* PropertyPath::FindOwnerElement(N::Element* root, UString& name) const
{
    N::Element* owner = nullptr;
    N::Element* current = root;
    const size_t count = m_steps ? m_steps->GetCount() : 0;
    for (size_t i = 0; i < count; ++i) {
        Property* step = m_steps->Item(i);
        if (auto* type = dynamic_cast<const N::PropertyType*>(step)) {
            if (current && N::PropertyType::IsKindOf(current->GetType(), type))
                owner = current;
            continue;
        }
        name = Property::ToString(step);
        if (i + 1 == count || !current)
            break;
        current = dynamic_cast<N::Element*>(StepValue(current, name));
    }
    return owner;
}

const PropertyPath* PropertyPath::GetEmpty()
{
    static const PropertyPath* empty = new PropertyPath(UString());
    return empty;
}

N::PropertyType* GetPropertyPathType()
{
    static N::PropertyType* type = new PropertyPathTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetPropertyPathType(), PropertyPath::GetEmpty(), true);
}
