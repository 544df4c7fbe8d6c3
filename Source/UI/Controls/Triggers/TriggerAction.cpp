#include "UI/Controls/Triggers/TriggerAction.h"

namespace {

class AbstractTypeImpl : public N::ElementTypeImpl {
public:
    explicit AbstractTypeImpl(const char* name) : ElementTypeImpl(UString(name), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

} // namespace

TriggerAction::TriggerAction(const N::PropertyType* type) : Element(type ? type : GetTriggerActionType()) { }

StateTriggerBase::StateTriggerBase(const N::PropertyType* type) : Element(type ? type : GetStateTriggerBaseType()) { }

N::PropertyType* GetTriggerActionType()
{
    static N::PropertyType* type = new AbstractTypeImpl("TriggerAction");
    return type;
}

N::PropertyType* GetStateTriggerBaseType()
{
    static N::PropertyType* type = new AbstractTypeImpl("StateTriggerBase");
    return type;
}

namespace {
const bool s_registered = (GetTriggerActionType(), GetStateTriggerBaseType(), true);
}
