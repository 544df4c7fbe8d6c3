// CoreController: the code-behind object of a markup view. A view root names its controller
// class in "x:Class"; the view that hosts the tree creates the controller by that name and hands
// it to the EventManager, which attaches it to the root. The controller then finds the named
// elements of its view. Views that are their own code-behind derive from it besides their view
// base; concrete controller classes register their own types, with "CoreController" as base.
#pragma once

#include "ObjectModel/Elements/Element.h"

class CoreController : public N::Element {
public:
    explicit CoreController(const N::PropertyType* type);

    // Remembers the view root and tells the controller it serves it now.
    void Attach(N::Element* root, N::Property* argument = nullptr);
    // Called by Attach; nothing by default.
    virtual void OnAttached(N::Element* root, N::Property* argument);

    // The root's controller made from its "x:Class" (the part after its last '.') and set with
    // EventManager::SetController. Nothing happens without "x:Class", for a name no class has,
    // or for a registered type that is not a controller kind: markup must not construct
    // arbitrary classes by naming them.
    static void CreateForRoot(N::Element* root);

    // The element below the view root (or the root itself) whose "x:Name" is the name, or null.
    N::Element* FindName(const UString& name) const;

    // Not counted: the root holds the controller through its "Controller" property.
    N::Element* GetViewRoot() const { return m_viewRoot; }

private:
    N::Element* m_viewRoot = nullptr;
};

// "CoreController", base "Element", transient (never written or copied); creates no instance.
N::PropertyType* GetCoreControllerType();
