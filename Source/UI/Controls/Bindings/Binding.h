// Binding: the markup extension that says where a property's value comes from: a source object
// (given in code, "Source", the element "ElementName" names, a RelativeSource, or else the
// inherited "DataContext"), a PropertyPath into it ("Path") and a direction ("Mode"). The source
// kind is worked out once, on first use, and kept. A Binding read as a property's value is
// evaluated once, at each read.
//
// "StringFormat" is never handed to a printf-style formatter: its one meaning is the fixed
// "%MM:SS" time form of ApplyStringFormat.
#pragma once

#include "ObjectModel/Elements/MarkupExtension.h"

namespace N {
class EnumTypeImpl;
}
class PropertyPath;
class BindingExpression;

class Binding : public MarkupExtension {
public:
    // Where the source comes from, once resolved.
    enum SourceKind : uint32_t {
        kUnresolved = 0,
        kRelativeSource = 1, // the "RelativeSource" value
        kElementName = 2, // the element "ElementName" names, set through SetSourceElement
        kStaticSource = 3, // the object given in code, else the data context
        kInternalSource = 4, // the "Source" value
        kTemplateItem = 5, // the data item of the template being loaded at resolution
    };

    // A path other than the empty one becomes "Path" (a text is converted); twoWay sets "Mode"
    // to "TwoWay". The source is not counted: it belongs to the caller.
    explicit Binding(const N::Property* path = nullptr, N::Element* source = nullptr, bool twoWay = false);
    ~Binding() override;

    // The one-shot value for an element reading a property that holds this Binding.
    N::Property* ProvideValue(N::Element* target, const UString& name) override;
    // The value the binding yields from the source, or with a null source from the target's data
    // context; not counted (a formatted or queried result stays alive in the Binding).
    N::Property* Evaluate(N::Property* source, N::Element* target);
    // A new live expression for the target's property, owned by the bind engine (the caller
    // holds no reference); it carries the data item of the template being loaded.
    BindingExpression* CreateExpression(N::Element* target, const UString& name);
    // What the relative source yields for the target, else the source object.
    N::Property* GetSource(N::Element* target);
    // The element "ElementName" named (or null); the cached path follows "Path" again.
    void SetSourceElement(N::Element* element);
    // Caches "Path" when it holds a path, else nothing.
    void UpdatePath();
    // The cached path's text, empty without one.
    UString GetPathText() const;
    PropertyPath* GetCachedPath() const { return m_path; }
    uint32_t GetSourceKind() const { return m_kind; }

    // The first "DataContext" set on the element or its visual ancestors, else the data item of
    // the template being loaded.
    static N::Property* FindDataContext(N::Element* element);
    // A new String: the value read as milliseconds in "M:SS" (from one hour "H:MM:SS") when the
    // format has "%" followed by "MM:SS", else the format text itself.
    static N::Property* ApplyStringFormat(const N::Property* value, const UString& format);

private:
    void ResolveSource();

    uint32_t m_kind = kUnresolved;
    N::Property* m_source = nullptr; // not counted, except a template item (m_item)
    N::Ref<N::Property> m_item;
    PropertyPath* m_path = nullptr; // counted
    N::Ref<N::Property> m_result; // the last XPath or formatted result, alive for the caller
    bool m_evaluating = false;
};

N::PropertyType* GetBindingType(); // "Binding", base "MarkupExtension"
N::EnumTypeImpl* GetBindingModeType(); // "BindingMode"
N::EnumTypeImpl* GetSourcePropertiesType(); // "SourceProperties"
N::EnumTypeImpl* GetUpdateSourceTriggerType(); // "UpdateSourceTrigger"
