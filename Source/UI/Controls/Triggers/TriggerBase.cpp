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

PropertyValue::~PropertyValue()
{
    Replace(value, nullptr);
    Replace(written, nullptr);
}

void PropertyValue::SetValue(N::Property* stored) { Replace(value, stored); }

void PropertyValue::SetWritten(N::Property* stored) { Replace(written, stored); }

TriggerBase::TriggerBase(const N::PropertyType* type) : Element(type) { }

TriggerBase::~TriggerBase() = default;

PropertyValue* TriggerBase::FindBackup(const N::Element* element, const UString& name, bool create)
{
    if (m_backups)
        for (const auto& record : *m_backups)
            if (record->element == element && record->name == name)
                return record.get();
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
