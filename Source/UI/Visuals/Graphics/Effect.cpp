/*
 * Defines the effect types on one shared type class whose CreateInstance returns null, so asking
 * either type for an instance yields no object.
 */
#include "UI/Visuals/Graphics/Effect.h"

namespace {

class NoInstanceTypeImpl : public N::ElementTypeImpl {
public:
    NoInstanceTypeImpl(const char* name, const N::PropertyType* base) : ElementTypeImpl(UString(name), base) { }
    N::Property* CreateInstance() const override { return nullptr; }
};

} // namespace

Effect::Effect(const N::PropertyType* type) : Freezable(type) { }

BlurEffect::BlurEffect() : Effect(GetBlurEffectType()) { }

N::PropertyType* GetEffectType()
{
    static N::PropertyType* type = new NoInstanceTypeImpl("Effect", GetFreezableType());
    return type;
}

N::PropertyType* GetBlurEffectType()
{
    // Asking for the base here creates "Effect" first, whichever of the two functions is called
    // first.
    static N::PropertyType* type = new NoInstanceTypeImpl("BlurEffect", GetEffectType());
    return type;
}

namespace {
const bool s_registered = (GetEffectType(), GetBlurEffectType(), true);
}
