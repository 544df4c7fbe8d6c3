// PluginInfo: one registered effect of the plug-in manager (a built-in effect, a VST 2 effect of
// a module, or an Audio Unit component), an element of type "PluginInfo" so that the effect menu
// can sort entries by their "Name" in a collection.
#pragma once

#include "Foundation/Text/UString.h"
#include "ObjectModel/Elements/Element.h"
#include "Platform/AudioComponentRegistry.h"

#include <cstdint>

class PluginInfo : public N::Element {
public:
    PluginInfo();
    // displayName starts as the name, or as the description when the name is empty; pass an
    // empty displayName (Audio Units) to have it cleaned from "Name" on first use.
    PluginInfo(const UString& name, const UString& vendor, const UString& description, const UString& module,
        uint32_t uid, bool keepName = true);

    // The name shown in menus and given to new plug-in elements: displayName when set, else
    // "Name" without " Native", " (Stereo)" and " (s)", after a colon at position 3 or later,
    // without a leading "UAD" word, trimmed; cached.
    const UString& GetDisplayName();
    UString GetName() const;

    UString displayName;
    UString vendor;
    UString description; // the VST 2 product string
    UString module; // "-" for built-ins, the module path, empty for Audio Units
    uint32_t uid = 0;
    uint32_t hidden = 0; // bit 0: not offered in the effect menu
    AudioComponentDescription component; // Audio Units only
};

N::PropertyType* GetPluginInfoType(); // "PluginInfo"
