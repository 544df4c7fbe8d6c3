/*
 * Defines the element type of the registry entries and how an entry comes by its two names: the
 * "Name" property, which lookups compare, and the display name, which is either set by the
 * constructor or derived from "Name" on first use.
 */
#include "Effects/Plugins/PluginInfo.h"
#include "Effects/Plugins/Plugin.h"

#include "ObjectModel/Values/Property.h"

namespace {

class PluginInfoTypeImpl : public N::ElementTypeImpl {
public:
    PluginInfoTypeImpl()
        : ElementTypeImpl(UString("PluginInfo"), N::GetElementType())
    {
    }
    N::Property* CreateInstance() const override { return new PluginInfo; }
};

// Makes the type object exist at program start, even if no entry has been constructed yet.
const bool s_pluginInfoTypeRegistered = (GetPluginInfoType(), true);

} // namespace

N::PropertyType* GetPluginInfoType()
{
    static N::PropertyType* type = new PluginInfoTypeImpl;
    return type;
}

PluginInfo::PluginInfo()
    : Element(GetPluginInfoType())
{
}

PluginInfo::PluginInfo(const UString& name, const UString& vendor, const UString& description,
    const UString& module, uint32_t uid, bool keepName)
    : Element(GetPluginInfoType())
    , vendor(vendor)
    , description(description)
    , module(module)
    , uid(uid)
{
    const N::Property value(name);
    SetValue(N::Names::Name(), &value);
    // An empty name with description "Comp" displays as "Comp", while "Name" itself stays empty.
    if (keepName)
        displayName = name.IsEmpty() ? description : name;
}

UString PluginInfo::GetName() const
{
    return N::Property::ToString(GetValue(N::Names::Name()));
}

const UString& PluginInfo::GetDisplayName()
{
    if (displayName.IsEmpty())
        displayName = Plugin::MakeDisplayName(GetName());
    return displayName;
}
