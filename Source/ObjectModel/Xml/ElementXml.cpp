// The XML form of element trees through wxXmlNode (ToXmlNode, FromXmlNode) and the indented
// markup text shown by the markup designer (DumpXml). Attributes and child nodes follow the
// order of the element's property map, so a document written twice from the same tree is the
// same document.
#include "ObjectModel/Elements/Element.h"

#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/MarkupExtension.h"
#include "ObjectModel/Text/TextElement.h"

#include <string>
#include <wx/xml/xml.h>

namespace N {

namespace {

// Either flag is enough to have a value written as an attribute instead of a node.
constexpr uint32_t kPlainFlags = PropertyType::kSimple | PropertyType::kWrittenAsText;

// A value written as a node of its own: an element whose type is neither simple nor written as
// text (flags as stored).
const Element* AsNodeValue(const Property* value)
{
    // The value must not be null; callers test that first. The type flags decide before the cast,
    // so an element type marked as written as text yields null here and ends up as an attribute.
    const PropertyType* type = value->GetType();
    if (!PropertyType::IsKindOf(type, GetElementType()) || PropertyType::HasFlags(type, kPlainFlags))
        return nullptr;
    return dynamic_cast<const Element*>(value);
}

wxString Wx(const UString& text) { return text.ToWxString(); }

// The node name matters for a tree read back directly: PlaceChild stores a CDATA text under the
// name of its node.
wxXmlNode* NewTextNode(wxXmlNodeType kind, const UString& text)
{
    return new wxXmlNode(kind, kind == wxXML_CDATA_SECTION_NODE ? "cdata" : "text", Wx(text));
}

// Inserts a node after *previous, or first when that is null, and moves *previous on.
void InsertAfter(wxXmlNode* parent, wxXmlNode* child, wxXmlNode*& previous)
{
    // With no previous node the child goes in front of what the parent already holds. Inserting x
    // and then y into a node that has A gives x, y, A.
    if (previous)
        parent->InsertChildAfter(child, previous);
    else if (parent->GetChildren())
        parent->InsertChild(child, parent->GetChildren());
    else
        parent->AddChild(child);
    previous = child;
}

// Appends a node, remembering the last child so that long child lists are built in linear time.
void Append(wxXmlNode* parent, wxXmlNode* child, wxXmlNode*& tail)
{
    // A null tail starts from the first child, since nodes may have been put there by other means.
    if (!tail)
        tail = parent->GetChildren();
    if (!tail) {
        parent->AddChild(child);
    } else {
        // The remembered tail can be out of date: a Child element is added by ToXmlNode without
        // touching it. Walking on from it finds the real end, usually in no or few steps.
        while (tail->GetNext())
            tail = tail->GetNext();
        parent->InsertChildAfter(child, tail);
    }
    tail = child;
}

// Writes the items of a collection as the node's first children, in order. Under "Children" a
// Run is its text.
void WriteItems(wxXmlNode* node, const Collection* items, bool runsAsText)
{
    // Starting from null puts the items before any property nodes written earlier, which is why
    // they come first whatever the map order.
    wxXmlNode* previous = nullptr;
    for (size_t i = 0; i < items->GetCount(); ++i) {
        const Property* item = items->Item(i);
        if (!item)
            continue;
        auto* element = dynamic_cast<const Element*>(item);
        // Only the Text of such a Run is written, as a bare text node. FromXmlNode builds a Run
        // again from each text node it reads.
        if (runsAsText && PropertyType::GetName(item->GetType()) == Names::Run()) {
            UString text = Property::ToString(Element::GetValue(element, Names::Text()));
            InsertAfter(node, NewTextNode(wxXML_TEXT_NODE, text), previous);
        } else if (element) {
            // Plain values in a collection have no element form.
            Element::ToXmlNode(node, element, nullptr, &previous);
        }
    }
}

// A tag of the form owner, dot, property stands for the property when the property's name has
// four bytes or more.
UString ReduceName(const UString& tag)
{
    // The search starts at the second byte, so a leading dot is no separator. "Button.Content"
    // becomes "Content", while "Grid.Row" stays whole because "Row" has only three bytes.
    const long dot = tag.Length() > 1 ? tag.Find('.', size_t(1)) : -1;
    if (dot > 0 && tag.Length() - size_t(dot) - 1 >= 4)
        return tag.Mid(size_t(dot) + 1);
    return tag;
}

// Comments and processing instructions must be filtered before FromXmlNode sees them. It returns
// null for them, and in lenient mode the caller would answer that null with a plain element.
bool IsUnderstood(const wxXmlNode* node)
{
    const wxXmlNodeType kind = node->GetType();
    return kind == wxXML_ELEMENT_NODE || kind == wxXML_TEXT_NODE || kind == wxXML_CDATA_SECTION_NODE;
}

// Puts a child read from a node into the object it was read for.
void PlaceChild(Element* object, Collection* collection, const UString& childName, Property* child)
{
    // A collection takes each child as an item; its default property and the child's tag play no
    // part.
    if (collection) {
        collection->Add(child);
        return;
    }
    // The object's default property decides the target, and the child's reduced tag is used only
    // when there is none.
    UString target = Property::ToString(object->GetValue(Names::DefaultProperty()));
    if (target.IsEmpty())
        target = childName;
    // "cdata" holds the text of a CDATA section, never an element: an element beside the text
    // (an automation event beside a plug-in's state) is one of the children, in whatever order
    // the file gives them.
    const bool textOnly = target == Names::cdata() && dynamic_cast<Element*>(child);
    // The child becomes a property value in three cases: the target is Child, the child is itself
    // a collection, or the object already has a value under the target name. Children is kept out
    // of the last case, since an existing list must be added to and not replaced. Other elements
    // fall through to the child list.
    if (!textOnly
        && (target == Names::Child() || dynamic_cast<Collection*>(child)
            || (target != Names::Children() && object->GetValue(target)))) {
        object->SetValue(target, child);
        return;
    }
    // A CDATA text is no child element: it keeps its node's name, so that it is written back
    // as the CDATA section it came from.
    if (!dynamic_cast<Element*>(child)) {
        object->SetValue(childName, child);
        return;
    }
    object->GetChildren(true)->Add(child);
}

// A negative level is taken as 0, because converted to size_t it would ask for an enormous string.
// Level 3 gives six spaces.
UString Indent(int level) { return UString(std::string(size_t(level > 0 ? level : 0) * 2, ' ').c_str()); }

void AppendAttribute(UString& out, const UString& name, const UString& text)
{
    out += ' ';
    out += name;
    out += "=\"";
    out += text;
    out += '"';
}

} // namespace

// With a node given, the element is written into it and its own tag is not used. Without one, a
// node is created under parent, after *previous when previous is passed and at the end otherwise.
// False means there was no element or nowhere to write it.
bool Element::ToXmlNode(wxXmlNode* parent, const Element* element, wxXmlNode* node, wxXmlNode** previous)
{
    if (!element || (!node && !parent))
        return false;
    if (!node) {
        // The Tag property goes before the type name, so an element that FromXmlNode made for an
        // unknown tag is written under that tag again.
        UString tag = Property::ToString(element->GetValue(Names::Tag()));
        if (tag.IsEmpty())
            tag = element->GetTypeName();
        node = new wxXmlNode(wxXML_ELEMENT_NODE, Wx(tag));
        if (previous)
            InsertAfter(parent, node, *previous);
        else
            parent->AddChild(node);
    }

    // These three are read through GetValue and written ahead of the others; the loop below skips
    // them so that no attribute appears twice.
    for (const UString* name : { &Names::Id(), &Names::Name(), &Names::UID() }) {
        UString text = Property::ToString(element->GetValue(*name));
        if (!text.IsEmpty())
            node->AddAttribute(Wx(*name), Wx(text));
    }

    wxXmlNode* tail = nullptr;
    if (element->m_map)
        for (auto& entry : *element->m_map) {
            const UString& name = entry.first;
            const Property* value = entry.second;
            // Transient values are left out of the document altogether.
            if (!value || PropertyType::HasFlags(value->GetType(), PropertyType::kTransient))
                continue;
            if (name == Names::Id() || name == Names::Name() || name == Names::UID() || name == Names::Tag())
                continue;
            if (name == Names::cdata()) {
                UString text = Property::ToString(value);
                if (!text.IsEmpty())
                    Append(node, NewTextNode(wxXML_CDATA_SECTION_NODE, text), tail);
                continue;
            }
            // A Child element stands directly in the node under its own tag. A Child that is no
            // element goes on to the general cases below.
            if (name == Names::Child())
                if (auto* child = dynamic_cast<const Element*>(value)) {
                    ToXmlNode(node, child);
                    continue;
                }
            if (const Element* child = AsNodeValue(value)) {
                auto* items = dynamic_cast<const Collection*>(child);
                // The items of Children need no node around them. Any other element value gets a
                // node named after the property, and the value's attributes and children are
                // written into that same node, so its own tag does not appear.
                if (name == Names::Children() && items) {
                    WriteItems(node, items, true);
                } else {
                    auto* propertyNode = new wxXmlNode(wxXML_ELEMENT_NODE, Wx(name));
                    Append(node, propertyNode, tail);
                    ToXmlNode(node, child, propertyNode);
                }
                continue;
            }
            UString text = Property::ToString(value);
            if (!text.IsEmpty())
                node->AddAttribute(Wx(name), Wx(text));
        }

    // An element that is itself a collection adds its own items, again in front of the property
    // nodes. Runs stay elements here, as runsAsText is false.
    if (PropertyType::IsKindOf(element->GetType(), GetCollectionType()))
        if (auto* items = dynamic_cast<const Collection*>(element))
            WriteItems(node, items, false);
    return true;
}

// Fills the given element and returns it, or creates an object whose reference passes to the
// caller. Lenient mode keeps texts whole and answers an unknown tag with null; otherwise such a
// tag becomes a text element. Text and CDATA nodes ignore the element argument.
Property* Element::FromXmlNode(const wxXmlNode* node, Element* element, bool lenient)
{
    if (!node)
        return nullptr;
    switch (node->GetType()) {
    case wxXML_TEXT_NODE: {
        UString text(node->GetContent());
        if (!lenient) {
            // "Hello" followed by a line feed and indentation is cut to "Hello". A text that
            // begins with the line feed is kept whole, because position 0 fails the test.
            const long feed = text.Find('\n');
            if (feed > 0)
                text = text.Left(size_t(feed));
        }
        Element* run = TakeAs<Element>(PropertyType::CreateByName(Names::Run()));
        if (run) {
            Property value(text);
            run->SetValue(Names::Text(), &value);
        }
        return run;
    }
    case wxXML_CDATA_SECTION_NODE:
        // CDATA becomes a plain value and not an element, which is how PlaceChild tells it from a
        // Run.
        return new Property(UString(node->GetContent()));
    case wxXML_ELEMENT_NODE:
        break;
    default:
        return nullptr;
    }

    const UString name = ReduceName(UString(node->GetName()));
    Ref<Element> object = Ref<Element>::Share(element);
    // The name is looked up only when no element was passed in, so the lenient fallback below can
    // fill an element for a tag that names no class.
    if (!object) {
        object.Reset(TakeAs<Element>(PropertyType::CreateByName(name)));
        if (!object) {
            if (lenient)
                return nullptr;
            object.Reset(TextElement::TypeForTag(name));
            if (!object)
                object.Reset(TakeAs<Element>(PropertyType::CreateByName("TextElement")));
            if (!object)
                return nullptr;
            // The tag is recorded only if the object does not already report it; ToXmlNode needs
            // it to write the same name back.
            if (Property::ToString(object->GetValue(Names::Tag())) != name) {
                Property tag(name);
                object->SetValue(Names::Tag(), &tag);
            }
        }
    }

    // Attributes go in before the children, because PlaceChild looks at the values the object
    // already has to decide where a child belongs.
    for (const wxXmlAttribute* attribute = node->GetAttributes(); attribute; attribute = attribute->GetNext()) {
        Property value { UString(attribute->GetValue()) };
        object->SetValue(UString(attribute->GetName()), &value);
    }

    auto* collection = dynamic_cast<Collection*>(object.get());
    for (const wxXmlNode* childNode = node->GetChildren(); childNode; childNode = childNode->GetNext()) {
        if (!IsUnderstood(childNode))
            continue;
        const UString childName = ReduceName(UString(childNode->GetName()));
        // This reference lasts for one round of the loop; whatever PlaceChild stores it in has to
        // hold its own.
        Ref<Property> child(FromXmlNode(childNode, nullptr, lenient));
        if (child) {
            PlaceChild(object.get(), collection, childName, child.get());
            continue;
        }
        if (!lenient)
            continue;
        // A tag that names no class: a plain element in its place, filled from the node.
        Ref<Element> plain(new Element(GetElementType()));
        // The plain element is placed first and filled afterwards. Outside a collection it goes
        // straight under the child's name, without the choices PlaceChild makes.
        if (collection)
            collection->Add(plain.get());
        else
            object->SetValue(childName, plain.get());
        FromXmlNode(childNode, plain.get(), true);
    }
    return element ? element : object.Detach();
}

// Returns true when the value was written as bare text, with no tag, indent or line break. The
// callers use this to choose between an attribute and nested markup, or to keep the surrounding
// tag on one line.
bool Element::DumpXml(const Property* value, UString& out, int level)
{
    const UString indent = Indent(level);
    if (!value) {
        out += indent;
        out += "<Null />";
        return false;
    }
    const PropertyType* type = value->GetType();
    auto* element = dynamic_cast<const Element*>(value);
    if (!type || !PropertyType::IsKindOf(type, GetElementType()) || !element) {
        out += Property::ToString(value);
        return true;
    }

    UString tag;
    // Attributes go to out while nested content collects here, so a property met after a child
    // still lands inside the start tag.
    UString buffer;
    bool inlineContent = false;
    if (PropertyType::IsKindOf(type, GetMarkupExtensionType())) {
        tag = type->GetName();
        if (auto* extension = dynamic_cast<MarkupExtension*>(const_cast<Element*>(element))) {
            // A markup extension is shown by what it provides: a plain result lends its type name
            // as the tag and its text as the content. If it provides nothing, or an element, the
            // extension's own type name and properties are shown.
            Property* provided = extension->ProvideValue(nullptr, UString());
            if (provided && !dynamic_cast<Element*>(provided)) {
                tag = PropertyType::GetName(provided->GetType());
                if (PropertyType::IsSimple(provided->GetType()))
                    tag.Prepend("x:");
                buffer = Property::ToString(provided);
                inlineContent = true;
            }
        }
    } else {
        tag = Property::ToString(element->GetValue(Names::Tag()));
        if (tag.IsEmpty())
            tag = element->GetTypeName();
    }

    out += indent;
    out += '<';
    out += tag;
    UString contentName = Property::ToString(element->GetValue(Names::DefaultProperty()));
    if (contentName.IsEmpty())
        contentName = Names::Content();

    std::unique_ptr<PropertyIterator> properties(element->GetProperties());
    UString name;
    // AtEnd ends the loop and not a null item, since a property can be present with a null value.
    for (Property* item = properties->First(name); !properties->AtEnd(); item = properties->Next(name)) {
        if (!item || name == Names::Tag())
            continue;
        if (name == Names::cdata()) {
            UString text = Property::ToString(item);
            if (!text.IsEmpty()) {
                buffer += Indent(level + 1);
                buffer += "<![CDATA[";
                buffer += text;
                buffer += "]]>\n";
            }
            continue;
        }
        auto* collection = dynamic_cast<const Collection*>(item);
        // Items of the child list or of the content property appear without a property tag around
        // them. One item written as bare text is enough to switch the whole element to inline
        // layout.
        if (collection && (name == Names::Children() || name == contentName)) {
            for (size_t i = 0; i < collection->GetCount(); ++i)
                if (DumpXml(collection->Item(i), buffer, level + 1))
                    inlineContent = true;
            continue;
        }
        const PropertyType* itemType = item->GetType();
        if (!itemType)
            continue;
        const bool plainType = PropertyType::HasFlags(itemType, kPlainFlags);
        // The content value is dumped into a string of its own first, because only the result
        // tells whether it fits an attribute or must be nested.
        if (name == contentName && !plainType) {
            UString text;
            if (DumpXml(item, text, level + 1))
                AppendAttribute(out, name, text);
            else
                buffer += text;
            continue;
        }
        if (name == Names::Child() && !plainType) {
            DumpXml(item, buffer, level + 1);
            continue;
        }
        if (plainType || !PropertyType::IsKindOf(itemType, GetElementType()) || !dynamic_cast<Element*>(item)) {
            UString text = Property::ToString(item);
            if (!text.IsEmpty())
                AppendAttribute(out, name, text);
            continue;
        }
        // A property Rows on a tag Grid is shown as Grid.Rows; a name that already has a dot is
        // kept, as it names its owner itself.
        const UString propertyName = name.Contains('.') ? name : tag + "." + name;
        buffer += Indent(level + 1);
        buffer += '<';
        buffer += propertyName;
        buffer += ">\n";
        // A collection without properties of its own has nothing to show on a tag, so its items
        // stand directly inside the property tag. Otherwise it is dumped as a full element,
        // keeping those properties.
        if (collection && collection->GetPropertyCount() == 0)
            for (size_t i = 0; i < collection->GetCount(); ++i)
                DumpXml(collection->Item(i), buffer, level + 2);
        else
            DumpXml(item, buffer, level + 2);
        buffer += Indent(level + 1);
        buffer += "</";
        buffer += propertyName;
        buffer += ">\n";
    }

    // Items of an element that is itself a collection follow its properties. The result is
    // ignored, so bare texts here do not change the layout.
    if (PropertyType::IsKindOf(type, GetCollectionType()))
        if (auto* items = dynamic_cast<const Collection*>(element))
            for (size_t i = 0; i < items->GetCount(); ++i)
                DumpXml(items->Item(i), buffer, level + 1);

    if (buffer.IsEmpty()) {
        out += " />\n";
        return false;
    }
    // Inline content gets neither a line break nor an indent before the end tag, so the shown text
    // gains no white space.
    out += inlineContent ? ">" : ">\n";
    out += buffer;
    if (!inlineContent)
        out += indent;
    out += "</";
    out += tag;
    out += ">\n";
    return false;
}

} // namespace N
