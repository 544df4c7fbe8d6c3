/*
 * Converts between a metadata element and an XMP packet, limited to the fields that the settings
 * define. Reading parses the packet into plain elements, picks the element that carries the
 * definition's namespace attribute and copies matching children into the metadata. Writing goes
 * the other way: non-empty metadata values are hung into a small RDF tree, which is then turned
 * into indented text and padded. Both directions work from a CustomMetaDefinition, and the one
 * from the settings is cached behind a mutex, so the overloads that take no definition work on
 * their own copy of it.
 */
#include "AudioFiles/Metadata/XmpMetadata.h"

#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Data/Config.h"
#include "ObjectModel/Xml/XmlElementParser.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <wx/string.h>

namespace {

const char kPacketHeader[] = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
const char kPacketTrailer[] = "<?xpacket end=\"w\"?>";
const char kRdfNamespace[] = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// The elements an element holds as children: a collection's own items, then its "Children";
// an element read leniently from the settings without registered types keeps a child under
// the child's tag instead, so element values count too when there is nothing else.
std::vector<N::Element*> ChildElements(const N::Element* element)
{
    // The pointers are borrowed: they stay usable only while the element keeps its children. A
    // null element gives an empty list, so callers can pass on the result of a failed search
    // unchecked.
    std::vector<N::Element*> children;
    if (!element)
        return children;
    if (auto* items = dynamic_cast<const N::Collection*>(element))
        for (size_t i = 0; i < items->GetCount(); ++i)
            if (auto* child = dynamic_cast<N::Element*>(items->Item(i)))
                children.push_back(child);
    // The shared empty collection stands for "no children" and is skipped by identity.
    if (N::Collection* items = element->GetChildren())
        if (items != N::GetEmptyCollection())
            for (size_t i = 0; i < items->GetCount(); ++i)
                if (auto* child = dynamic_cast<N::Element*>(items->Item(i)))
                    children.push_back(child);
    if (children.empty())
        if (const N::Element::PropertyMap* map = element->GetPropertyMap())
            for (const auto& entry : *map)
                if (auto* child = dynamic_cast<N::Element*>(entry.second))
                    if (entry.first != N::Names::Children() && !dynamic_cast<N::Collection*>(child))
                        children.push_back(child);
    return children;
}

// Element names written into the packet must be XML names, or the packet would not parse.
bool IsXmlName(const UString& name)
{
    if (name.IsEmpty())
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(name.c_str());
    for (size_t i = 0; i < name.Length(); ++i) {
        const unsigned char c = p[i];
        // Bytes from 0x80 up count as letters, so names with non-ASCII characters pass without
        // being decoded.
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
        // These may follow but not lead: "a-1" passes, "1a" and ":a" do not.
        const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
        if (!(letter || (i > 0 && other)))
            return false;
    }
    return true;
}

// The metadata key of a qualified name: the part after its first ":" (when the ":" is not the
// first character), with the first character upper-cased.
UString KeyOfTag(const UString& tag)
{
    UString key = tag;
    const long colon = tag.Find(':');
    // For "radio:station" the colon is at 5, the rest is "station" and the key becomes "Station".
    // A tag without a colon is kept whole.
    if (colon > 0)
        key = tag.Mid(size_t(colon) + 1);
    if (key.IsEmpty())
        return key;
    // The detour through wxString lets wxToupper work on a character instead of a single byte.
    wxString wide = key.ToWxString();
    if (wide.empty())
        return key;
    wide[0] = wxToupper(wide[0]);
    return UString(wide);
}

// Two spaces a level; the level must not be negative, as it is converted to an unsigned size.
UString Indent(int level) { return UString(std::string(size_t(level) * 2, ' ').c_str()); }

// Indented XML of a packet tree: the "Tag" as the name, the other text values as attributes in
// name order, "Content" as the escaped text, the "Children" as nested elements.
void AppendXml(const N::Element* element, std::string& out, int level)
{
    // The tag is written as it stands, without escaping, so it has to be a valid XML name already.
    // Field names get this from the IsXmlName check in FromElement.
    const UString tag = N::Property::ToString(element->GetValue(N::Names::Tag()));
    out += Indent(level).c_str();
    out += '<';
    out += tag.c_str();
    std::vector<std::pair<UString, UString>> attributes;
    if (const N::Element::PropertyMap* map = element->GetPropertyMap())
        for (const auto& entry : *map) {
            const N::Property* value = entry.second;
            // Element values are left out here because they are no text; ChildElements decides
            // which of them appear as nested elements.
            if (!value || dynamic_cast<const N::Element*>(value) || value == N::GetNull())
                continue;
            if (entry.first == N::Names::Tag() || entry.first == N::Names::Content())
                continue;
            attributes.emplace_back(entry.first, N::Property::ToString(value));
        }
    // Sorting by bytes makes the text independent of the map's order, so equal trees give equal
    // packets.
    std::sort(attributes.begin(), attributes.end(),
        [](const auto& a, const auto& b) { return std::strcmp(a.first.c_str(), b.first.c_str()) < 0; });
    for (const auto& [name, text] : attributes) {
        out += ' ';
        out += name.c_str();
        out += "=\"";
        out += XmlEscape(text).c_str();
        out += '"';
    }
    const UString content = N::Property::ToString(element->GetLocalValue(N::Names::Content()));
    const std::vector<N::Element*> children = ChildElements(element);
    if (content.IsEmpty() && children.empty()) {
        out += " />\n";
        return;
    }
    out += '>';
    if (!content.IsEmpty())
        out += XmlEscape(content).c_str();
    // Only nested elements bring line breaks. A leaf keeps its text directly between its tags,
    // since added blanks would become part of the value when it is read back. A field in a packet
    // from BuildXmpTree sits at level 3, so its line starts with six spaces.
    if (!children.empty()) {
        out += '\n';
        for (const N::Element* child : children)
            AppendXml(child, out, level + 1);
        out += Indent(level).c_str();
    }
    out += "</";
    out += tag.c_str();
    out += ">\n";
}

void SetText(N::Element* element, const UString& name, const UString& text)
{
    N::Property value(text);
    element->SetValue(name, &value);
}

// Every XML element becomes a plain element tagged with its name, so that its text is its
// "Content" whatever types the registry knows.
class XmpParser : public XmlElementParser {
public:
    XmpParser()
        : XmlElementParser(true, true)
    {
    }
    N::Element* CreateElement(const char* tag, const char** attributes) override
    {
        auto* element = new N::Element(UString(tag));
        // The array alternates names and values and ends at a null name. Namespace declarations
        // have to arrive here like other attributes, because ReadXmpPacket finds its description
        // element by one.
        for (const char** a = attributes; a && a[0]; a += 2)
            SetAttribute(element, UString(a[0]), UString(a[1]));
        return element;
    }
};

} // namespace

CustomMetaDefinition CustomMetaDefinition::FromElement(N::Element* element)
{
    CustomMetaDefinition definition;
    if (!element)
        return definition;
    // Share takes a further reference, so the definition keeps the element alive independently of
    // the caller.
    definition.element = N::Ref<N::Element>::Share(element);
    // The first namespace attribute; map order is no document order, so of several the first
    // by name.
    if (const N::Element::PropertyMap* map = element->GetPropertyMap())
        for (const auto& entry : *map) {
            const UString& name = entry.first;
            // The prefix "xmlns:" has six characters, so a longer name is needed for there to be
            // anything after the colon.
            if (!name.StartsWith("xmlns:") || name.Length() <= 6 || dynamic_cast<N::Element*>(entry.second))
                continue;
            if (definition.namespaceName.IsEmpty()
                || std::strcmp(name.c_str(), definition.namespaceName.c_str()) < 0) {
                definition.namespaceName = name;
                definition.namespaceUri = N::Property::ToString(entry.second);
            }
        }
    for (const N::Element* field : ChildElements(element)) {
        const UString attribute = N::Property::ToString(field->GetValue(UString("Attribute")));
        const long colon = attribute.Find(':');
        // Drops fields without a usable qualified name: "Station" has no colon, "radio:" has
        // nothing after it (5 + 1 reaches the length 6), and ":Station" fails as an XML name.
        if (colon < 0 || size_t(colon) + 1 >= attribute.Length() || !IsXmlName(attribute))
            continue;
        definition.fields.push_back(attribute);
    }
    return definition;
}

namespace {
// Guards g_settings, including the first read, so that threads arriving together load the settings
// once.
std::mutex g_settingsMutex;
// Empty means not read yet. A read that found no definition is stored as an invalid one and is not
// repeated until the reset.
std::optional<CustomMetaDefinition> g_settings;
} // namespace

CustomMetaDefinition GetCustomMetaSettings()
{
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    if (!g_settings) {
        N::Config* config = N::Config::Get(true);
        N::Element* customMeta = config ? config->FindElement(UString("CustomMeta")) : nullptr;
        const std::vector<N::Element*> children = ChildElements(customMeta);
        // Only the first child of "CustomMeta" is used; further definitions are ignored.
        g_settings = CustomMetaDefinition::FromElement(children.empty() ? nullptr : children.front());
    }
    // The copy is made before the lock is released.
    return *g_settings;
}

void ResetCustomMetaSettings()
{
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_settings.reset();
}

N::Element* GetCustomMetaDefinition()
{
    const CustomMetaDefinition definition = GetCustomMetaSettings();
    // The pointer carries no reference of its own; the cached definition is what keeps the element
    // alive after the local copy is gone.
    return definition.IsValid() ? definition.element.get() : nullptr;
}

bool ReadXmpPacket(const uint8_t* bytes, size_t length, N::Element* metaData)
{
    return ReadXmpPacket(GetCustomMetaSettings(), bytes, length, metaData);
}

bool ReadXmpPacket(
    const CustomMetaDefinition& definition, const uint8_t* bytes, size_t length, N::Element* metaData)
{
    if (!definition.IsValid() || !bytes || !metaData)
        return false;
    // A chunk may carry NUL padding after the packet.
    if (const void* nul = std::memchr(bytes, 0, length))
        length = size_t(static_cast<const uint8_t*>(nul) - bytes);
    XmpParser parser;
    if (!parser.ParseBuffer("XMP", length, reinterpret_cast<const char*>(bytes)) || !parser.GetRoot())
        return false;
    N::Property rdfTag("rdf:RDF");
    // If there is no rdf:RDF element, the child list below is empty and the call ends as a packet
    // without custom fields.
    N::Element* rdf = parser.GetRoot()->FindElement(N::Names::Tag(), &rdfTag, true);
    N::Element* description = nullptr;
    for (N::Element* child : ChildElements(rdf))
        if (child->GetLocalValue(definition.namespaceName)) {
            description = child;
            break;
        }
    // A well-formed packet without the definition's namespace attribute is a success that leaves
    // the metadata untouched.
    if (!description)
        return true;
    for (const N::Element* child : ChildElements(description)) {
        const UString key = KeyOfTag(N::Property::ToString(child->GetValue(N::Names::Tag())));
        // Both sides go through KeyOfTag and are compared without case, so the prefix plays no
        // part. The key stored is the packet's spelling, not the definition's.
        const bool defined = std::any_of(definition.fields.begin(), definition.fields.end(),
            [&](const UString& field) { return KeyOfTag(field).IsSameAsNoCase(key.c_str()); });
        if (!defined)
            continue;
        const UString value = N::Property::ToString(child->GetValue(N::Names::Content()));
        // An empty field does not overwrite a value that the metadata already has.
        if (!value.IsEmpty())
            SetText(metaData, key, value);
    }
    return true;
}

N::Element* BuildXmpTree(const CustomMetaDefinition& definition, N::Collection** description)
{
    auto* root = new N::Element(UString("x:xmpmeta"));
    SetText(root, UString("xmlns:x"), UString("adobe:ns:meta/"));
    N::Ref<N::Element> rdf(new N::Element(UString("rdf:RDF")));
    SetText(rdf.get(), UString("xmlns:rdf"), UString(kRdfNamespace));
    root->GetChildren(true)->Add(rdf.get());
    N::Ref<N::Element> about(new N::Element(UString("rdf:Description")));
    SetText(about.get(), UString("rdf:about"), UString());
    if (!definition.namespaceName.IsEmpty())
        SetText(about.get(), definition.namespaceName, definition.namespaceUri);
    rdf->GetChildren(true)->Add(about.get());
    // This collection belongs to the tree, so the caller may use it only while it holds the
    // returned root.
    if (description)
        *description = about->GetChildren(true);
    return root;
}

std::string MakeXmpPacket(const CustomMetaDefinition& definition, const N::Element* metaData)
{
    std::string packet;
    if (!definition.IsValid())
        return packet;
    N::Ref<N::Element> tree;
    N::Collection* description = nullptr;
    for (const UString& field : definition.fields) {
        // The field "radio:Station" is looked up in the metadata as "Station".
        const UString value = N::Property::ToString(N::Element::GetValue(metaData, field.AfterFirst(':')));
        if (value.IsEmpty())
            continue;
        // The tree is built at the first value found, which also sets description before its first
        // use below. With no values at all the body becomes the Null element.
        if (!tree)
            tree.Reset(BuildXmpTree(definition, &description));
        N::Ref<N::Element> item(new N::Element(field));
        SetText(item.get(), N::Names::Content(), value);
        description->Add(item.get());
    }
    packet = kPacketHeader;
    if (tree)
        AppendXml(tree.get(), packet, 0);
    else
        packet += "<Null />\n";
    // Ten lines of 100 blanks and a line break add 1010 bytes of padding.
    const std::string blanks(100, ' ');
    for (int line = 0; line < 10; ++line) {
        packet += blanks;
        packet += '\n';
    }
    // The trailer has 19 characters, so the text before it must be odd for an even total: 1200
    // bytes become 1201, and 1220 with the trailer. A trailer of even length would need the
    // opposite test.
    if (packet.size() % 2 == 0)
        packet += '\n';
    packet += kPacketTrailer;
    return packet;
}

size_t WriteXmpPacket(uint8_t* buffer, size_t room, const N::Element* metaData)
{
    const std::string packet = MakeXmpPacket(GetCustomMetaSettings(), metaData);
    // All or nothing: a packet that does not fit is not cut short, and the buffer stays unchanged.
    if (packet.empty() || packet.size() > room || !buffer)
        return 0;
    std::memcpy(buffer, packet.data(), packet.size());
    return packet.size();
}
