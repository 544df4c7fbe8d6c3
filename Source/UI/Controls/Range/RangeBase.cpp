#include "UI/Controls/Range/RangeBase.h"

#include "ObjectModel/Elements/FrameworkPropertyMetadata.h"
#include "ObjectModel/Values/PropertyDescriptor.h"

namespace {

QS_NAME(ValueName, "Value")
QS_NAME(MinimumName, "Minimum")
QS_NAME(MaximumName, "Maximum")

class RangeBaseTypeImpl : public ControlTypeImpl {
public:
    RangeBaseTypeImpl() : ControlTypeImpl(UString("RangeBase"), GetControlType()) { }
    N::Property* CreateInstance() const override { return new RangeBase; }
};

void DeclareProperties()
{
    N::PropertyType* type = GetRangeBaseType();
    for (const auto& [name, value] : { std::pair<const char*, double> { "Value", 0.0 }, { "Minimum", 0.0 }, { "Maximum", 10.0 } })
        new N::PropertyDescriptor(type, name, N::Ref<N::Property>(new N::Property(value)).get(),
            new N::FrameworkPropertyMetadata(N::FrameworkPropertyMetadata::kAffectsArrange));
}

} // namespace

RangeBase::RangeBase(const N::PropertyType* type) : Control(type ? type : GetRangeBaseType())
{
    static const bool declared = (DeclareProperties(), true);
    (void)declared;
}

double RangeBase::GetRangeValue() const { return N::Property::ToDouble(GetValue(ValueName())); }
double RangeBase::GetMinimum() const { return N::Property::ToDouble(GetValue(MinimumName())); }
double RangeBase::GetMaximum() const { return N::Property::ToDouble(GetValue(MaximumName())); }

N::PropertyType* GetRangeBaseType()
{
    static N::PropertyType* type = new RangeBaseTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetRangeBaseType(), true);
}
