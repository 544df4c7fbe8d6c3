#include "UI/Controls/Triggers/TriggerBase.h"

namespace {

class TriggerBaseTypeImpl : public N::ElementTypeImpl {
public:
    TriggerBaseTypeImpl() : ElementTypeImpl(UString("TriggerBase"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

void Replace(N::Property*& slot, N::Property* value)
{
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}

} // namespace

PropertyValue::PropertyValue(N::Element* element, const UString& name)
    : element(element), reference(N::WeakReference::GetWeakReference(element)), name(name)
{
}

PropertyValue::~PropertyValue()
{
    Replace(value, nullptr);
    Replace(written, nullptr);
}

void PropertyValue::SetValue(N::Property* stored) { Replace(value, stored); }

void PropertyValue::SetWritten(N::Property* stored) { Replace(written, stored); }

bool PropertyValue::IsFor(const N::Element* candidate) const
{
    return candidate == element && (!reference || reference->Get() == candidate);
}

void PropertyValue::Restart(N::Element* successor)
{
    Replace(value, nullptr);
    Replace(written, nullptr);
    entered = false;
    element = successor;
    reference.Reset(N::WeakReference::GetWeakReference(successor));
}

TriggerBase::TriggerBase(const N::PropertyType* type) : Element(type) { }

TriggerBase::~TriggerBase() = default;

PropertyValue* TriggerBase::FindBackup(N::Element* element, const UString& name, bool create)
{
    if (m_backups)
        for (const auto& record : *m_backups)
            if (record->element == element && record->name == name) {
                if (record->IsFor(element))
                    return record.get();
                // The element the record was made for is gone: its values mean nothing here.
                if (!create)
                    return nullptr;
                record->Restart(element);
                return record.get();
            }
    if (!create)
        return nullptr;
    if (!m_backups)
        m_backups = std::make_unique<PropertyValue::List>();
    m_backups->push_back(std::make_unique<PropertyValue>(element, name));
    return m_backups->back().get();
}

N::PropertyType* GetTriggerBaseType()
{
    static N::PropertyType* type = new TriggerBaseTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetTriggerBaseType(), true);
}
