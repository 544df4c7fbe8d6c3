/*
 * Drives expat over one document at a time and delivers its callbacks as virtual calls on the
 * parser object. An entry point resets the state, prepares the expat parser and feeds it blocks;
 * expat calls the static functions installed here, and these call the overridable operations. A
 * failure in such an operation is kept in m_pending, stops the parse and comes back out of
 * ParseBytes as a C++ exception. An XmlException then ends in the entry point, which composes the
 * error text and returns false.
 */
#include "ObjectModel/Xml/XmlParser.h"

#include "ObjectModel/Xml/XmlException.h"

#include <climits>
#include <wx/file.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stream.h>

// One plain function per expat callback: it forwards expat's arguments to the virtual operation
// and turns any exception into a stop, so that nothing unwinds through expat.
template <typename... Args, void (XmlParserBase::*Method)(Args...)>
struct XmlParserBase::Forward<Method> {
    // The argument list is deduced from the operation's own signature, so a handler whose types
    // differ from what expat expects does not compile. The call through the member pointer still
    // dispatches virtually, so a subclass's override runs.
    static void Call(void* userData, Args... args)
    {
        auto* self = static_cast<XmlParserBase*>(userData);
        // Expat may still deliver a callback after XML_StopParser, such as the end of an empty
        // element whose start handler failed; the flag drops it.
        if (self->m_stopped)
            return;
        try {
            (self->*Method)(args...);
        } catch (...) {
            self->Stop(std::current_exception());
        }
    }
};

XmlParserBase::XmlParserBase(bool create)
{
    if (!create)
        return;
    // A null encoding leaves expat to detect it from the document itself. If creation fails,
    // m_parser stays null and the first Feed reports the error.
    m_parser = XML_ParserCreate(nullptr);
    if (m_parser)
        Install();
}

XmlParserBase::~XmlParserBase()
{
    if (m_parser)
        XML_ParserFree(m_parser);
}

void XmlParserBase::Install()
{
    // The thunks cast the void pointer back to XmlParserBase*, so exactly that type must go in
    // here, not a pointer to a subclass.
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, Forward<&XmlParserBase::OnStartElement>::Call, Forward<&XmlParserBase::OnEndElement>::Call);
    XML_SetCdataSectionHandler(m_parser, Forward<&XmlParserBase::OnStartCdataSection>::Call,
        Forward<&XmlParserBase::OnEndCdataSection>::Call);
    XML_SetDoctypeDeclHandler(m_parser, OnStartDoctypeThunk, Forward<&XmlParserBase::OnEndDoctypeDecl>::Call);
    XML_SetCharacterDataHandler(m_parser, Forward<&XmlParserBase::OnCharacterData>::Call);
    XML_SetProcessingInstructionHandler(m_parser, Forward<&XmlParserBase::OnProcessingInstruction>::Call);
    XML_SetDefaultHandlerExpand(m_parser, Forward<&XmlParserBase::OnDefault>::Call);
    XML_SetNotStandaloneHandler(m_parser, OnNotStandaloneThunk);
    XML_SetSkippedEntityHandler(m_parser, OnSkippedEntityThunk);
    XML_SetEntityDeclHandler(m_parser, Forward<&XmlParserBase::OnEntityDecl>::Call);
    XML_SetNotationDeclHandler(m_parser, Forward<&XmlParserBase::OnNotationDecl>::Call);
    XML_SetCommentHandler(m_parser, Forward<&XmlParserBase::OnComment>::Call);
    XML_SetExternalEntityRefHandler(m_parser, OnExternalEntityRefThunk);
    XML_SetUnknownEncodingHandler(m_parser, OnUnknownEncodingThunk, this);
    // This setting and the next take effect only before parsing begins, which is why Install runs
    // ahead of the first block.
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_ALWAYS);
    XML_UseForeignDTD(m_parser, XML_TRUE);
}

void XmlParserBase::PrepareDocument()
{
    // Without this, a document parsed after a failed one would have its callbacks dropped.
    m_stopped = false;
    m_pending = nullptr;
    if (!m_parser)
        return;
    // expat parses one document per parser; a second one needs a reset, which also clears the
    // handlers and settings.
    if (m_used) {
        XML_ParserReset(m_parser, nullptr);
        Install();
    }
    // Set before any byte is parsed, so a parse that fails halfway also leads to a reset next
    // time.
    m_used = true;
}

XML_Status XmlParserBase::ParseBytes(const char* bytes, int length, bool isFinal)
{
    if (!m_parser)
        return XML_STATUS_ERROR;
    XML_Status status = XML_Parse(m_parser, bytes, length, isFinal ? XML_TRUE : XML_FALSE);
    // The stored exception goes before the status: a stopped parse also returns an error status,
    // and Feed would otherwise report expat's abort instead of the real cause.
    if (m_pending) {
        std::exception_ptr error = m_pending;
        m_pending = nullptr;
        std::rethrow_exception(error);
    }
    return status;
}

void XmlParserBase::Stop(std::exception_ptr error)
{
    m_stopped = true;
    m_pending = error;
    // XML_FALSE makes the stop final rather than a suspension that could be resumed.
    XML_StopParser(m_parser, XML_FALSE);
}

void XmlParserBase::OnStartDoctypeThunk(void* userData, const XML_Char* name, const XML_Char* systemId,
    const XML_Char* publicId, int hasInternalSubset)
{
    // Expat passes an int where the operation takes a bool, so Forward's deduced signature cannot
    // be installed directly.
    Forward<&XmlParserBase::OnStartDoctypeDecl>::Call(userData, name, systemId, publicId, hasInternalSubset != 0);
}

void XmlParserBase::OnSkippedEntityThunk(void* userData, const XML_Char* name, int isParameterEntity)
{
    Forward<&XmlParserBase::OnSkippedEntity>::Call(userData, name, isParameterEntity != 0);
}

int XmlParserBase::OnNotStandaloneThunk(void*)
{
    // A 0 here would make expat end the parse with its not-standalone error.
    return 1;
}

int XmlParserBase::OnExternalEntityRefThunk(XML_Parser parser, const XML_Char* context,
    const XML_Char* base, const XML_Char* systemId, const XML_Char* publicId)
{
    // This handler receives the parser instead of the user data, so the object has to be fetched
    // from it.
    auto* self = static_cast<XmlParserBase*>(XML_GetUserData(parser));
    if (self->m_stopped)
        return 1;
    try {
        return self->OnExternalEntityRef(context, base, systemId, publicId);
    } catch (...) {
        self->Stop(std::current_exception());
        // The parse is already stopped; a 0 would signal an external entity error on top of that.
        return 1;
    }
}

int XmlParserBase::OnUnknownEncodingThunk(void* handlerData, const XML_Char* name, XML_Encoding* info)
{
    auto* self = static_cast<XmlParserBase*>(handlerData);
    if (self->m_stopped)
        return 0;
    try {
        return self->OnUnknownEncoding(name, info);
    } catch (...) {
        // Refusing the encoding ends the parse; the stored exception is what the caller sees.
        self->m_stopped = true;
        self->m_pending = std::current_exception();
        return 0;
    }
}

void XmlParserBase::OnStartElement(const char*, const char**) { }
void XmlParserBase::OnEndElement(const char*) { }
void XmlParserBase::OnStartCdataSection() { }
void XmlParserBase::OnEndCdataSection() { }
void XmlParserBase::OnStartDoctypeDecl(const char*, const char*, const char*, bool) { }
void XmlParserBase::OnEndDoctypeDecl() { }
void XmlParserBase::OnCharacterData(const char*, int) { }
void XmlParserBase::OnProcessingInstruction(const char*, const char*) { }
void XmlParserBase::OnDefault(const char*, int) { }
int XmlParserBase::OnNotStandalone() { return 0; }
void XmlParserBase::OnSkippedEntity(const char*, bool) { }
void XmlParserBase::OnEntityDecl(const char*, int, const char*, int, const char*, const char*, const char*,
    const char*) { }
void XmlParserBase::OnNotationDecl(const char*, const char*, const char*, const char*) { }
void XmlParserBase::OnComment(const char*) { }
int XmlParserBase::OnExternalEntityRef(const char*, const char*, const char*, const char*) { return -1; }
int XmlParserBase::OnUnknownEncoding(const char*, XML_Encoding*) { return 0; }
void XmlParserBase::OnEndDocument() { }

XmlParser::XmlParser() : XmlParserBase(true) { }

void XmlParser::Reset()
{
    m_errorText.clear();
    m_line = -1;
}

void XmlParser::Feed(const char* bytes, int length, bool isFinal)
{
    // An error status also comes back when there is no expat parser at all, so that case is
    // reported here too.
    if (ParseBytes(bytes, length, isFinal) == XML_STATUS_ERROR)
        OnExpatError(wxString());
}

bool XmlParser::ParseBuffer(const wxString& sourceName, size_t length, const char* bytes)
{
    Reset();
    m_sourceName = sourceName;
    try {
        PrepareDocument();
        // One block as far as expat's int length allows; larger buffers go in a few blocks.
        do {
            // With 3000000000 bytes the first part is 2147483647 and the second 852516353. An
            // empty buffer still makes one call, with length 0.
            int part = int(std::min<size_t>(length, INT_MAX));
            Feed(bytes, part, false);
            bytes += part;
            length -= size_t(part);
        } while (length > 0);
        OnEndDocument();
        return true;
    } catch (const XmlException& error) {
        // Only XmlException becomes error text; an exception of another type raised in a callback
        // passes on to the caller.
        OnError(error.GetMessage(), m_sourceName);
        return false;
    }
}

template <typename ReadBlock>
bool XmlParser::ParseBlocks(ReadBlock read)
{
    Reset();
    try {
        PrepareDocument();
        // Expat copies each block into a buffer of its own, behind the context it keeps, and
        // sizes a new one only just above the need: made this large at the start, the buffer
        // is never allocated again for blocks of this size.
        XML_GetBuffer(GetExpatParser(), int(4 * BlockSize));
        char block[BlockSize];
        for (;;) {
            // A block that is not full marks the end, so read must fill the block while data
            // remains. 5000 bytes arrive as 2048, 2048 and a final 904; 4096 bytes take a third,
            // empty read to end the document.
            ssize_t count = read(block, sizeof block);
            // A read error (-1) is handed on as it is: expat refuses a negative length with its
            // invalid-argument error, which ends the parse as a failure.
            bool last = count >= 0 && size_t(count) < BlockSize;
            Feed(block, int(count), last);
            if (last) {
                OnEndDocument();
                return true;
            }
        }
    } catch (const XmlException& error) {
        OnError(error.GetMessage(), m_sourceName);
        return false;
    }
}

bool XmlParser::ParseStream(wxInputStream& stream)
{
    return ParseBlocks([&stream](char* block, size_t size) {
        stream.Read(block, size);
        return ssize_t(stream.LastRead());
    });
}

bool XmlParser::ParseOpenFile(wxFile& file)
{
    return ParseBlocks([&file](char* block, size_t size) {
        wxLogNull quiet; // the error text is the only report
        return file.Read(block, size);
    });
}

bool XmlParser::ParseFile(const wxString& path)
{
    Reset();
    m_sourceName = path;
    wxFile file;
    bool opened;
    {
        wxLogNull quiet;
        opened = file.Open(path, wxFile::read, 0666);
    }
    if (!opened) {
        OnError("Unable to open file", path);
        return false;
    }
    // The blocks are parsed after a second Reset, which leaves m_sourceName alone, so errors still
    // name the path.
    return ParseOpenFile(file);
}

void XmlParser::OnExpatError(const wxString& prefix)
{
    XML_Parser parser = GetExpatParser();
    // XmlParser always asks for a parser, so a null one means that its creation failed.
    XML_Error code = parser ? XML_GetErrorCode(parser) : XML_ERROR_NO_MEMORY;
    const XML_LChar* text = XML_ErrorString(code);
    // Inside a callback expat has usually recorded no error yet and its text is null; the message
    // is then just the prefix and a blank.
    wxString message = prefix + " " + (text ? wxString::FromUTF8(text) : wxString());
    if (parser) {
        XML_Size line = XML_GetCurrentLineNumber(parser);
        XML_Size column = XML_GetCurrentColumnNumber(parser);
        m_line = int(std::min<XML_Size>(line, INT_MAX));
        m_column = int(std::min<XML_Size>(column, INT_MAX));
    }
    // Thrown inside a callback, this is caught by the forwarding function and raised again by
    // ParseBytes; thrown from Feed, it goes straight to the entry point.
    throw XmlException(message, m_line, m_column);
}

void XmlParser::OnError(const wxString& message, const wxString& sourceName)
{
    m_errorText = message;
    if (!sourceName.empty())
        m_errorText << "\n\"" << sourceName << "\"";
    if (m_line >= 0)
        m_errorText << ", " << wxString::Format(wxGetTranslation("Line %d"), m_line);
    if (m_column >= 0)
        m_errorText << wxString::Format("[%d]", m_column);
}
