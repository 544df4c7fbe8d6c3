// XmlParserBase and XmlParser: the program's thin layer over expat. The base owns one expat
// parser and turns each expat callback into a virtual operation; XmlParser adds the entry points
// (memory, stream, open file, path) and one error text with source name, line and column.
//
// Errors raised inside a callback (an XmlException, or any other exception) are caught before
// control returns to expat: the parser is stopped with XML_StopParser and the exception is
// raised again in C++ frames once XML_Parse has returned. No exception ever unwinds through
// expat's own C frames, and no further callback reaches the object after a stop.
#pragma once

#include <cstddef>
#include <exception>
#include <expat.h>
#include <wx/string.h>

class wxFile;
class wxInputStream;

class XmlParserBase {
public:
    // With create true, makes the expat parser and installs every handler; with false, none.
    explicit XmlParserBase(bool create = true);
    virtual ~XmlParserBase();
    XmlParserBase(const XmlParserBase&) = delete;
    XmlParserBase& operator=(const XmlParserBase&) = delete;

    virtual void OnStartElement(const char* name, const char** attributes);
    virtual void OnEndElement(const char* name);
    virtual void OnStartCdataSection();
    virtual void OnEndCdataSection();
    virtual void OnStartDoctypeDecl(const char* name, const char* systemId, const char* publicId,
        bool hasInternalSubset);
    virtual void OnEndDoctypeDecl();
    virtual void OnCharacterData(const char* bytes, int length);
    virtual void OnProcessingInstruction(const char* target, const char* data);
    // Reached from the expanding default handler, so internal entities still expand.
    virtual void OnDefault(const char* bytes, int length);
    // Not called: expat's not-standalone handler always answers 1 (go on).
    virtual int OnNotStandalone();
    virtual void OnSkippedEntity(const char* name, bool isParameterEntity);
    virtual void OnEntityDecl(const char* entityName, int isParameterEntity, const char* value,
        int valueLength, const char* base, const char* systemId, const char* publicId,
        const char* notationName);
    virtual void OnNotationDecl(const char* notationName, const char* base, const char* systemId,
        const char* publicId);
    virtual void OnComment(const char* text);
    // Non-zero lets parsing go on; the default never reads the entity, so external entities
    // (the foreign DTD included) are never loaded.
    virtual int OnExternalEntityRef(const char* context, const char* base, const char* systemId,
        const char* publicId);
    // 0 refuses the encoding; expat then reports its unknown-encoding error.
    virtual int OnUnknownEncoding(const char* name, XML_Encoding* info);
    // Called by XmlParser after the last block was parsed.
    virtual void OnEndDocument();

    XML_Parser GetExpatParser() const { return m_parser; }

protected:
    // Makes the expat parser ready for a new document: after a previous parse it is reset and
    // its handlers and settings installed again. Never call it from inside a callback.
    void PrepareDocument();
    // Hands bytes to XML_Parse; a callback's exception is raised again here, after expat
    // returned. Returns expat's status otherwise.
    XML_Status ParseBytes(const char* bytes, int length, bool isFinal);

private:
    void Install();
    void Stop(std::exception_ptr error);

    template <auto Method>
    struct Forward;
    static void OnStartDoctypeThunk(void* userData, const XML_Char* name, const XML_Char* systemId,
        const XML_Char* publicId, int hasInternalSubset);
    static void OnSkippedEntityThunk(void* userData, const XML_Char* name, int isParameterEntity);
    static int OnNotStandaloneThunk(void* userData);
    static int OnExternalEntityRefThunk(XML_Parser parser, const XML_Char* context,
        const XML_Char* base, const XML_Char* systemId, const XML_Char* publicId);
    static int OnUnknownEncodingThunk(void* handlerData, const XML_Char* name, XML_Encoding* info);

    XML_Parser m_parser = nullptr;
    bool m_used = false; // a document was given to the parser since it was made or reset
    bool m_stopped = false; // a callback failed; expat is told to stop and nothing more is forwarded
    std::exception_ptr m_pending; // the exception of the failed callback
};

class XmlParser : public XmlParserBase {
public:
    XmlParser();

    // Sets the source name to the path and parses the file; false and "Unable to open file"
    // when it cannot be opened.
    virtual bool ParseFile(const wxString& path);
    // Parses a buffer in one block; expat is not told that the document ended, so an
    // unfinished document is no error here.
    virtual bool ParseBuffer(const wxString& sourceName, size_t length, const char* bytes);
    // Parses from the stream's position to its end in blocks of 2048 bytes. The source name is
    // left as it is.
    virtual bool ParseStream(wxInputStream& stream);
    // Drops the state of the last parse: the error text is emptied and the line becomes -1.
    virtual void Reset();
    // Raises the parse error: the prefix, a blank and expat's text for its current error code;
    // records expat's current line and column. Subclasses raise their own errors through it.
    [[noreturn]] virtual void OnExpatError(const wxString& prefix);
    // Composes the error text from the message, the quoted source name, the line and column.
    virtual void OnError(const wxString& message, const wxString& sourceName);
    // Parses an open file from its position in blocks of 2048 bytes.
    virtual bool ParseOpenFile(wxFile& file);

    const wxString& GetErrorText() const { return m_errorText; }
    const wxString& GetSourceName() const { return m_sourceName; }
    void SetSourceName(const wxString& name) { m_sourceName = name; }
    int GetLine() const { return m_line; }
    int GetColumn() const { return m_column; }

    static constexpr size_t BlockSize = 2048;

private:
    // Feeds one block and raises expat's error when it refuses it.
    void Feed(const char* bytes, int length, bool isFinal);
    // Resets and parses blocks of BlockSize bytes from read(block, size) up to the first short one.
    template <typename ReadBlock>
    bool ParseBlocks(ReadBlock read);

    wxString m_sourceName;
    wxString m_errorText;
    int m_line = -1;
    int m_column = 0;
};
