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
    const auto found = m_backups.find(element);
    if (found != m_backups.end())
        for (const auto& record : found->second)
            if (record->name == name) {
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
    PropertyValue::List& records = found != m_backups.end() ? found->second : m_backups[element];
    records.push_back(std::make_unique<PropertyValue>(element, name));
    return records.back().get();
}

N::PropertyType* GetTriggerBaseType()
{
    static N::PropertyType* type = new TriggerBaseTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetTriggerBaseType(), true);
}
