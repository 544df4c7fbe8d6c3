// The type objects of the control surfaces, registered by name with the flag 32.
#include "Engine/Midi/ControlSurface.h"

namespace MIDI {
namespace {

// Serves the abstract base and the four concrete kinds alike: the kind given at construction
// decides what CreateInstance makes.
class ControlSurfaceTypeImpl : public N::ElementTypeImpl {
public:
    ControlSurfaceTypeImpl(const char* name, const N::PropertyType* base, int kind)
        : ElementTypeImpl(UString(name), base)
        , m_kind(kind)
    {
        SetFlags(32);
    }
    // The abstract base (kind -1) creates nothing.
    N::Property* CreateInstance() const override
    {
        if (m_kind < 0)
            return nullptr;
        // Checked separately because this kind has its own class, which passes kMCU to the base
        // constructor itself. Either way the new element receives this type object as its type.
        if (m_kind == ControlSurface::kMCU)
            return new MCUControl(this);
        return new ControlSurface(m_kind, this);
    }

private:
    int m_kind;
};

// The type of the collection, which is derived from the general collection type and not from
// ControlSurface.
class ControlSurfacesTypeImpl : public N::CollectionTypeImpl {
public:
    ControlSurfacesTypeImpl()
        : CollectionTypeImpl(UString("ControlSurfaces"), N::GetCollectionType())
    {
        SetFlags(32);
    }
    N::Property* CreateInstance() const override { return new ControlSurfaces(this); }
};

} // namespace

// The type is made on the first call and never deleted, so it outlives every element that points
// to it. Since the other getters call this one for their base, the base exists before any derived
// type, whatever the order of the calls.
N::PropertyType* GetControlSurfaceType()
{
    static N::PropertyType* type = new ControlSurfaceTypeImpl("ControlSurface", N::GetElementType(), -1);
    return type;
}

N::PropertyType* GetPunchLightControllerType()
{
    static N::PropertyType* type
        = new ControlSurfaceTypeImpl("PunchLightController", GetControlSurfaceType(), ControlSurface::kPunchLight);
    return type;
}

N::PropertyType* GetMMCControllerType()
{
    static N::PropertyType* type
        = new ControlSurfaceTypeImpl("MMCController", GetControlSurfaceType(), ControlSurface::kMMC);
    return type;
}

N::PropertyType* GetHUIControllerType()
{
    static N::PropertyType* type
        = new ControlSurfaceTypeImpl("HUIController", GetControlSurfaceType(), ControlSurface::kHUI);
    return type;
}

N::PropertyType* GetMCUControllerType()
{
    static N::PropertyType* type
        = new ControlSurfaceTypeImpl("MCUController", GetControlSurfaceType(), ControlSurface::kMCU);
    return type;
}

N::PropertyType* GetControlSurfacesType()
{
    static N::PropertyType* type = new ControlSurfacesTypeImpl;
    return type;
}

// Calls each getter while static objects are initialised, so the types exist by name before
// anything asks for them. The comma expression only serves to run the calls; its value is true.
static const bool s_surfaceTypesRegistered = (GetControlSurfaceType(), GetPunchLightControllerType(),
    GetMMCControllerType(), GetHUIControllerType(), GetMCUControllerType(), GetControlSurfacesType(), true);

} // namespace MIDI
