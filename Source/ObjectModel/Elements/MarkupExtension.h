// Bases of markup classes. MarkupExtension is a value that stands for another value: element
// reads and notifications replace it by what its ProvideValue gives (see
// N::GetMarkupExtensionHooks, which this class fills in at start-up). Freezable and
// AutomationPeer add nothing to an element but their type.
#pragma once

#include "ObjectModel/Elements/Element.h"

class MarkupExtension : public N::Element {
public:
    explicit MarkupExtension(const N::PropertyType* type);

    // The value the extension stands for when read as the target's property (target and name
    // may be empty); not counted, alive at least as long as the extension.
    virtual N::Property* ProvideValue(N::Element* target, const UString& name) = 0;
};

class Freezable : public N::Element {
public:
    explicit Freezable(const N::PropertyType* type);
};

class AutomationPeer : public N::Element {
public:
    explicit AutomationPeer(const N::PropertyType* type);
};

N::PropertyType* GetMarkupExtensionType(); // "MarkupExtension"; creates nothing itself
N::PropertyType* GetFreezableType(); // "Freezable"
N::PropertyType* GetAutomationPeerType(); // "AutomationPeer"
