/*
 * Writes an element tree to a stream as indented markup. Write builds the whole text in memory
 * through the recursive WriteElement and sends it in one piece. Each element puts its start tag
 * and attributes into the output while its children collect in a separate string, since properties
 * arrive in mixed order. An optional hook can rename or drop elements and take over attributes.
 * Inside inline content no indentation or line breaks are added, because they would become part of
 * the text.
 */
#include "ObjectModel/Xml/ElementXmlWriter.h"

#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Text/TextElement.h"

#include <memory>
#include <wx/stream.h>

namespace {

const UString& IdName()
{
    static const UString name("id");
    return name;
}

const UString& AltName()
{
    static const UString name("alt");
    return name;
}

void Indent(std::string& out, int level)
{
    out.append(size_t(2 * level), ' ');
}

void Append(std::string& out, const UString& text)
{
    out.append(text.c_str(), text.Length());
}

// Attribute values and run texts: markup characters, tabs and line breaks as references.
void AppendEscaped(std::string& out, const UString& text)
{
    Append(out, XmlEscape(text, false, true));
}

void AppendAttribute(std::string& out, const UString& name, const UString& value)
{
    out += ' ';
    Append(out, name);
    out += "=\"";
    AppendEscaped(out, value);
    out += '"';
}

// A CDATA section cannot hold "]]>": such a text is split over two sections.
void AppendCdata(std::string& out, const UString& text)
{
    out += "<![CDATA[";
    const char* bytes = text.c_str();
    // The cut falls after the two brackets. For a]]>b the first section ends with a]] and the
    // second starts with >b, so neither holds the full end mark.
    for (const char* end; (end = strstr(bytes, "]]>")); bytes = end + 2) {
        out.append(bytes, size_t(end - bytes) + 2);
        out += "]]><![CDATA[";
    }
    out += bytes;
    out += "]]>";
}

bool IsBlank(const std::string& text)
{
    // Besides the space, codes 9 to 13 count as blank: tab, the line breaks and the vertical
    // feeds. An empty text is blank too.
    for (char c : text)
        if (c != ' ' && (c < 9 || c > 13))
            return false;
    return true;
}

bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

} // namespace

ElementXmlWriter::ElementXmlWriter(wxOutputStream& stream, int flags, ElementXmlWriterHook* hook, bool allAttributes)
    : m_stream(stream), m_flags(flags), m_hook(hook), m_allAttributes(allAttributes)
{
}

bool ElementXmlWriter::Write(N::Element* element)
{
    if (!element) {
        m_ok = false;
        return false;
    }
    std::string out;
    WriteElement(element, 0, false, out);
    m_stream.Write(out.data(), out.size());
    // A short write still adds its bytes to the total. Write only clears m_ok, so after one
    // failure later calls report false as well.
    size_t written = m_stream.LastWrite();
    m_bytesWritten += written;
    if (written != out.size() || !m_stream.IsOk())
        m_ok = false;
    return m_ok;
}

// Inline when every child is an inline (a line break counts) and the children are not one line
// break alone; an empty collection is inline, a missing one is not.
bool ElementXmlWriter::HasInlineContent(const N::Element* element) const
{
    auto* children = dynamic_cast<N::Collection*>(element->GetLocalValue(nullptr, N::Names::Children()));
    if (!children)
        return false;
    const size_t count = children->GetCount();
    if (count == 0)
        return true;
    if (count == 1 && children->Item(0) && N::PropertyType::IsKindOf(children->Item(0)->GetType(), GetLineBreakType()))
        return false;
    for (size_t i = 0; i < count; ++i) {
        // A null item makes the content a block, as it has no type to test.
        const N::Property* child = children->Item(i);
        if (!child || !N::PropertyType::IsKindOf(child->GetType(), GetInlineType()))
            return false;
    }
    return true;
}

void ElementXmlWriter::WriteItems(const N::Element* collection, int level, bool isInline, std::string& out)
{
    auto* items = dynamic_cast<const N::Collection*>(collection);
    if (!items)
        return;
    for (size_t i = 0; i < items->GetCount(); ++i) {
        N::Property* item = items->Item(i);
        // Plain values in a collection have no element form.
        if (!item || dynamic_cast<N::Element*>(item))
            WriteElement(static_cast<N::Element*>(item), level, isInline, out);
    }
}

bool ElementXmlWriter::WriteElement(N::Element* element, int level, bool isInline, std::string& out)
{
    if (!element) {
        Indent(out, level);
        out += "<Null />";
        return false;
    }
    const N::PropertyType* type = element->GetType();
    UString tag = N::Property::ToString(element->GetValue(N::Names::Tag()));
    if (tag.IsEmpty())
        tag = N::PropertyType::GetName(type);
    if (m_hook) {
        // An empty tag from the hook leaves out the element with everything below it, and still
        // counts as success.
        tag = m_hook->GetTag(element, tag);
        if (tag.IsEmpty())
            return true;
    }

    // Tested after the hook, so a renamed element is treated by its new tag. A Run writes no tag
    // or attributes of its own, only its text.
    const bool isRun = tag == N::Names::Run();
    const bool isSpan = N::PropertyType::IsKindOf(type, GetSpanType());
    bool inlineContent = false;
    if (!isRun) {
        // A span is not indented even among blocks. Within inline content all descendants are
        // inline too, whatever their own children are.
        if (!isInline && !isSpan) {
            Indent(out, level);
            inlineContent = HasInlineContent(element);
        } else {
            inlineContent = isInline || HasInlineContent(element);
        }
        out += '<';
        Append(out, tag);
        // Written first, and skipped in the loop below.
        UString id = N::Property::ToString(element->GetValue(IdName()));
        if (!id.IsEmpty())
            AppendAttribute(out, IdName(), id);
    }

    std::string content;
    const int childLevel = isInline ? 0 : level + 1;
    std::unique_ptr<N::Element::PropertyIterator> properties(element->GetProperties());
    UString name;
    for (N::Property* value = properties->First(name); !properties->AtEnd(); value = properties->Next(name)) {
        // An empty name cannot be written as an attribute.
        if (name.IsEmpty() || name == N::Names::Tag() || name == IdName())
            continue;
        if (name == N::Names::cdata()) {
            UString text = N::Property::ToString(value);
            if (!text.IsEmpty()) {
                Indent(content, level + 1);
                AppendCdata(content, text);
                content += '\n';
            }
            continue;
        }
        if (name == N::Names::Child()) {
            // A null Child is shown as a Null tag, whereas a plain value there is dropped.
            if (!value || dynamic_cast<N::Element*>(value))
                WriteElement(static_cast<N::Element*>(value), level + 1, false, content);
            continue;
        }
        if (name == N::Names::Children()) {
            WriteItems(dynamic_cast<N::Element*>(value), childLevel, inlineContent, content);
            continue;
        }
        if (!value || !value->GetType())
            continue;
        UString text = N::Property::ToString(value);
        // An empty alt is still written; other empty values are not.
        if (text.IsEmpty() && name != AltName())
            continue;
        // The hook gets both strings, so it can add to the start tag or to the content. It is
        // asked before the Run and capital letter rules, and true means the property is done.
        if (m_hook && m_hook->WriteAttribute(element, tag, out, content, name, text))
            continue;
        if (isRun) {
            if (name == N::Names::Text())
                AppendEscaped(content, text);
            continue;
        }
        // Without m_allAttributes, "width" is written and "Width" is left out.
        if (!m_allAttributes && IsUpper(name.GetChar(0)))
            continue;
        AppendAttribute(out, name, text);
    }
    if (dynamic_cast<N::Collection*>(element))
        WriteItems(element, childLevel, inlineContent, content);

    if (isRun) {
        out += content;
        return true;
    }
    // White space alone counts as no content and is not written. A section still gets a separate
    // end tag, while other elements close themselves.
    if (IsBlank(content)) {
        if (N::PropertyType::IsKindOf(type, GetSectionType())) {
            out += "></";
            Append(out, tag);
            out += ">\n";
            return true;
        }
        out += " />";
    } else if (!inlineContent) {
        out += ">\n";
        out += content;
        Indent(out, level);
        out += "</";
        Append(out, tag);
        out += '>';
    } else {
        out += '>';
        out += content;
        out += "</";
        Append(out, tag);
        out += '>';
    }
    // Only a block ends its line; after an inline element a line break would show up as a space in
    // the text.
    if (!isInline)
        out += '\n';
    return true;
}
