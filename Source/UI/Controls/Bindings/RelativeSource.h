// RelativeSource: the markup extension that picks a binding's source relative to the binding's
// target: the target itself ("Self"), its nearest visual ancestor of "AncestorType"
// ("FindAncestor", the default "Mode"), or the control whose template made it
// ("TemplatedParent"). A binding stores one as its "RelativeSource" and asks it for the source
// whenever it needs one. "AncestorLevel" is kept but not read: the nearest match always wins.
#pragma once

#include "ObjectModel/Elements/MarkupExtension.h"

namespace N {
class EnumTypeImpl;
}

class RelativeSource : public MarkupExtension {
public:
    // The templated parent to fall back on for targets that are not framework elements (not
    // counted); null for relative sources read from markup.
    explicit RelativeSource(N::Element* templatedParent = nullptr);

    // The source for the target (the property name is not used). A Binding that reads its own
    // "RelativeSource" gets this object itself.
    N::Property* ProvideValue(N::Element* target, const UString& name) override;

    N::Element* GetCapturedTemplatedParent() const { return m_templatedParent; }

private:
    N::Element* m_templatedParent;
};

N::PropertyType* GetRelativeSourceType(); // "RelativeSource", base "MarkupExtension"
// "RelativeSourceMode": "FindAncestor", "PreviousData", "Self", "TemplatedParent".
N::EnumTypeImpl* GetRelativeSourceModeType();
