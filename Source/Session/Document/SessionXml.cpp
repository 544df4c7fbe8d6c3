/*
 * Parses session XML with expat into two linked forms: ordinary wx nodes for most of the document,
 * and small arena-allocated elements for the bulk under "Tracks". Document::Parse feeds the bytes
 * to the Builder callbacks, which keep a stack of open elements; the top frame decides which form
 * the next element takes. Each "Tracks" also leaves a childless wx node in the wx tree, and
 * FindTracks leads from that node to its compact twin. The compact elements and their strings live
 * in the document's arena, so they must not be used after the document is gone.
 */
#include "Session/Document/SessionXml.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include <expat.h>

#include <algorithm>
#include <climits>

namespace SessionXml {

// Blocks of memory handed out in order and freed together; what lives here is trivially
// destructible.
struct Document::Arena {
    static constexpr size_t kBlock = 65536;
    std::vector<std::unique_ptr<char[]>> blocks;
    char* next = nullptr;
    size_t left = 0;

    // The padding moves the address up to the next multiple of align: at an address ending in 13
    // (decimal modulo 16) with align 8, 13 % 8 is 5 and the pad is 3. An aligned address gives 8 %
    // 8, so no pad. The outer modulo is there for that case.
    void* Allocate(size_t size, size_t align)
    {
        size_t pad = (align - reinterpret_cast<uintptr_t>(next) % align) % align;
        if (!next || pad + size > left) {
            // A request larger than a block gets a block of its own, with align spare bytes so the
            // padding computed below still fits. What was left of the previous block is not used
            // again.
            const size_t want = std::max(kBlock, size + align);
            blocks.emplace_back(new char[want]);
            next = blocks.back().get();
            left = want;
            pad = (align - reinterpret_cast<uintptr_t>(next) % align) % align;
        }
        char* at = next + pad;
        next = at + size;
        left -= pad + size;
        return at;
    }
    const char* Copy(const char* text)
    {
        // The length includes the closing zero. Expat's strings last only for the duration of the
        // callback, so names and attribute values have to be copied to be kept.
        const size_t length = std::strlen(text) + 1;
        char* to = static_cast<char*>(Allocate(length, 1));
        std::memcpy(to, text, length);
        return to;
    }
};

namespace {

wxString Text(const char* bytes, size_t length = std::string::npos)
{
    return wxString::FromUTF8(bytes, length);
}

// What wxXmlDocument counts as nothing but blanks.
bool IsWhiteOnly(const char* bytes, int length)
{
    for (int i = 0; i < length; ++i)
        if (bytes[i] != ' ' && bytes[i] != '\t' && bytes[i] != '\n' && bytes[i] != '\r')
            return false;
    return true;
}

} // namespace

// The expat handlers. Inside a "Tracks" child of the root, an element is compact when it is a
// child of "Tracks" (a track, whatever its name) or a region, virtual region or envelope point
// inside a compact element; any other element there and everything outside is built as wx nodes.
// The wx nodes carry no line numbers, which no reader asks for (counting lines is a tenth of
// the parse).
class Builder {
public:
    explicit Builder(Document& document)
        : m_document(document)
    {
    }

    static void OnStart(void* user, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<Builder*>(user)->Start(name, attributes);
    }
    static void OnEnd(void* user, const XML_Char*)
    {
        auto* self = static_cast<Builder*>(user);
        self->m_stack.pop_back();
        // Without this, "y" in "<b>x</b>y" would be added to the text node inside the closed
        // element.
        self->m_lastText = nullptr;
    }
    static void OnText(void* user, const XML_Char* bytes, int length)
    {
        static_cast<Builder*>(user)->AddText(bytes, length);
    }
    static void OnStartCdata(void* user)
    {
        auto* self = static_cast<Builder*>(user);
        if (wxXmlNode* parent = self->WxParent()) {
            // The node starts empty and becomes the open text node, so AddText appends the
            // section's content to it, blanks included.
            self->m_lastText = new wxXmlNode(wxXML_CDATA_SECTION_NODE, "cdata", wxString());
            self->Append(parent, self->m_lastText);
        }
    }
    static void OnEndCdata(void* user) { static_cast<Builder*>(user)->m_lastText = nullptr; }
    static void OnComment(void* user, const XML_Char* text)
    {
        auto* self = static_cast<Builder*>(user);
        if (wxXmlNode* parent = self->WxParent())
            self->Append(parent, new wxXmlNode(wxXML_COMMENT_NODE, "comment", Text(text)));
        // Text after the comment starts a new node, which keeps the order of text and comment.
        self->m_lastText = nullptr;
    }
    static void OnInstruction(void* user, const XML_Char* target, const XML_Char* data)
    {
        auto* self = static_cast<Builder*>(user);
        if (wxXmlNode* parent = self->WxParent())
            self->Append(parent, new wxXmlNode(wxXML_PI_NODE, Text(target), Text(data)));
        self->m_lastText = nullptr;
    }

private:
    // Exactly one of compact and wx is set in a frame. Text, comments and instructions directly
    // inside a compact element find no wx parent and are dropped.
    struct Frame {
        Element* compact; // null for a wx element
        wxXmlNode* wx; // null for a compact element
        wxXmlNode* lastChild; // of wx
        bool tracks; // the compact "Tracks": all its children are compact
    };

    // The wx element that text, comments and instructions go into, or null.
    wxXmlNode* WxParent() const { return m_stack.empty() ? nullptr : m_stack.back().wx; }

    // The parent must be the wx node of the top frame, so this has to run before the child's own
    // frame is pushed. Remembering the last child spares AddChild's walk along all the siblings.
    void Append(wxXmlNode* parent, wxXmlNode* child)
    {
        Frame& top = m_stack.back();
        if (top.lastChild)
            parent->InsertChildAfter(child, top.lastChild);
        else
            parent->AddChild(child);
        top.lastChild = child;
    }

    static bool IsCompactName(const char* name)
    {
        return std::strcmp(name, "Region") == 0 || std::strcmp(name, "VRegion") == 0 || std::strcmp(name, "Fade") == 0;
    }

    wxXmlNode* MakeWxNode(const char* name, const char** attributes)
    {
        auto* node = new wxXmlNode(wxXML_ELEMENT_NODE, Text(name), wxString());
        // Expat passes names and values alternately with a null at the end: { a, 1, b, 2, null }
        // counts as 2.
        size_t count = 0;
        while (attributes[2 * count])
            ++count;
        wxXmlAttribute* first = nullptr;
        // Each new attribute is linked in front of the previous one, so going backwards keeps the
        // document order.
        for (size_t i = count; i-- > 0;)
            first = new wxXmlAttribute(Text(attributes[2 * i]), Text(attributes[2 * i + 1]), first);
        node->SetAttributes(first);
        return node;
    }

    Element* MakeElement(const char* name, const char** attributes)
    {
        Document::Arena& arena = *m_document.m_arena;
        // No destructor runs for an element; its memory goes with the arena's blocks.
        auto* element = new (arena.Allocate(sizeof(Element), alignof(Element))) Element;
        element->m_name = arena.Copy(name);
        size_t count = 0;
        while (attributes[2 * count])
            ++count;
        if (count > 0) {
            // The list gets no closing null, so readers must go by m_attributeCount.
            auto** list = static_cast<const char**>(arena.Allocate(2 * count * sizeof(char*), alignof(char*)));
            for (size_t i = 0; i < 2 * count; ++i)
                list[i] = arena.Copy(attributes[i]);
            element->m_attributes = list;
            element->m_attributeCount = count;
        }
        return element;
    }

    static void AppendCompact(Element* parent, Element* child)
    {
        if (parent->m_lastChild)
            parent->m_lastChild->m_next = child;
        else
            parent->m_firstChild = child;
        parent->m_lastChild = child;
    }

    void Start(const char* name, const char** attributes)
    {
        m_lastText = nullptr;
        if (m_stack.empty()) {
            // The root is built in wx form whatever its name; a root called "Tracks" is not
            // treated as the compact one.
            wxXmlNode* root = MakeWxNode(name, attributes);
            m_document.m_wxDocument->SetRoot(root);
            m_stack.push_back({ nullptr, root, nullptr, false });
            return;
        }
        // The reference points into the vector, so it must not be used after a push_back.
        Frame& top = m_stack.back();
        if (top.compact) {
            if (top.tracks || IsCompactName(name)) {
                Element* element = MakeElement(name, attributes);
                AppendCompact(top.compact, element);
                m_stack.push_back({ element, nullptr, nullptr, false });
                return;
            }
            // Read in wx form: stands in the compact tree as an element that points to it.
            wxXmlNode* node = MakeWxNode(name, attributes);
            // The node has no wx parent that would delete it, so the document keeps it here and
            // its destructor frees it.
            m_document.m_wxChildren.push_back(node);
            static const char* const kNone[] = { nullptr };
            // The holder carries the name only; the attributes are found on the wx node.
            Element* holder = MakeElement(name, const_cast<const char**>(kNone));
            holder->m_wxNode = node;
            AppendCompact(top.compact, holder);
            // A wx frame, so everything below is built as wx nodes too, even an element named
            // "Region".
            m_stack.push_back({ nullptr, node, nullptr, false });
            return;
        }
        wxXmlNode* parent = top.wx;
        wxXmlNode* node = MakeWxNode(name, attributes);
        Append(parent, node);
        // A stack of one means that only the root is open, so a "Tracks" deeper down stays an
        // ordinary wx element.
        if (m_stack.size() == 1 && std::strcmp(name, "Tracks") == 0) {
            Element* tracks = MakeElement(name, attributes);
            m_document.m_tracks.emplace_back(node, tracks);
            m_stack.push_back({ tracks, nullptr, nullptr, true });
            return;
        }
        m_stack.push_back({ nullptr, node, nullptr, false });
    }

    void AddText(const char* bytes, int length)
    {
        wxXmlNode* parent = WxParent();
        if (!parent)
            return;
        // Expat may deliver one run of text in several pieces. This test comes before the one for
        // blanks so that "a", a line break and "b" join with the break kept; only blanks with no
        // open text node are dropped.
        if (m_lastText) {
            m_lastText->SetContent(m_lastText->GetContent() + Text(bytes, size_t(length)));
            return;
        }
        if (IsWhiteOnly(bytes, length))
            return;
        m_lastText = new wxXmlNode(wxXML_TEXT_NODE, "text", Text(bytes, size_t(length)));
        Append(parent, m_lastText);
    }

    Document& m_document;
    std::vector<Frame> m_stack;
    // The text or CDATA node that further text is appended to; null when the next text must start
    // a new node. The wx tree owns it.
    wxXmlNode* m_lastText = nullptr;
};

Document::Document()
    : m_wxDocument(new wxXmlDocument)
    , m_arena(new Arena)
{
}

Document::~Document()
{
    // Only the holder elements point to these nodes, and deleting one deletes its descendants as
    // well.
    for (wxXmlNode* node : m_wxChildren)
        delete node;
}

bool Document::Parse(const char* bytes, size_t length, wxString* complaint)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser)
        return false;
    Builder builder(*this);
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(parser, Builder::OnStart, Builder::OnEnd);
    XML_SetCharacterDataHandler(parser, Builder::OnText);
    XML_SetCdataSectionHandler(parser, Builder::OnStartCdata, Builder::OnEndCdata);
    XML_SetCommentHandler(parser, Builder::OnComment);
    XML_SetProcessingInstructionHandler(parser, Builder::OnInstruction);

    bool ok = true;
    // XML_Parse takes the length as an int, so large input goes in pieces: 1500000000 bytes become
    // 1073741823 and then 426258177, and only the last piece is flagged as final.
    constexpr size_t kMost = size_t(INT_MAX / 2);
    // The body runs once even for empty input, so expat sees the end of the document and reports
    // the lack of a root element as an error.
    do {
        const size_t n = std::min(length, kMost);
        ok = XML_Parse(parser, bytes, int(n), n == length) == XML_STATUS_OK;
        bytes += n;
        length -= n;
    } while (ok && length > 0);
    if (!ok) {
        // The message must be made before XML_ParserFree, since the error code and the line come
        // from the parser. It is logged only when the caller passes no complaint; nodes built
        // before the error stay in the document.
        const wxString text = wxString::Format(_("XML parsing error: '%s' at line %d"),
            wxString::FromUTF8(XML_ErrorString(XML_GetErrorCode(parser))),
            int(XML_GetCurrentLineNumber(parser)));
        if (complaint)
            *complaint = text;
        else
            wxLogError("%s", text);
    }
    XML_ParserFree(parser);
    if (ok && !m_wxDocument->GetRoot())
        ok = false;
    return ok;
}

const Element* Document::FindTracks(const wxXmlNode* standIn) const
{
    // Compares addresses, not names, so only the very node made for a "Tracks" child of the root
    // matches; any other node gives null.
    for (const auto& [node, tracks] : m_tracks)
        if (node == standIn)
            return tracks;
    return nullptr;
}

} // namespace SessionXml
