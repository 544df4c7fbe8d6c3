// Feeds arbitrary bytes to the XML parser entry points, from memory and from a stream: once with
// a subclass that touches every piece of data the callbacks hand over, once into an element tree,
// which is then written out and read again.
#include "ObjectModel/Xml/ElementXmlWriter.h"
#include "ObjectModel/Xml/XmlElementParser.h"
#include "ObjectModel/Xml/XmlParser.h"

#include <cstddef>
#include <cstdint>
#include <vector>
#include <wx/mstream.h>

namespace {

class TouchingParser : public XmlParser {
public:
    size_t sum = 0;
    int depth = 0;

    void OnStartElement(const char* name, const char** attributes) override
    {
        sum += strlen(name);
        for (const char** a = attributes; *a; ++a)
            sum += strlen(*a);
        if (++depth > 64) // reaches the stop taken when a callback raises an error
            OnExpatError("Too deep");
    }
    void OnEndElement(const char* name) override
    {
        sum += strlen(name);
        --depth;
    }
    void OnCharacterData(const char* bytes, int length) override
    {
        for (int i = 0; i < length; ++i)
            sum += uint8_t(bytes[i]);
    }
    void OnComment(const char* text) override { sum += strlen(text); }
    void OnProcessingInstruction(const char* target, const char* data) override
    {
        sum += strlen(target) + strlen(data);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    TouchingParser parser;
    if (!parser.ParseBuffer("fuzz", size, bytes))
        (void)parser.GetErrorText().length();
    wxMemoryInputStream stream(bytes, size);
    if (!parser.ParseStream(stream))
        (void)parser.GetErrorText().length();

    XmlElementParser elements(true, size > 0 && (data[0] & 1));
    wxMemoryInputStream again(bytes, size);
    if (elements.ParseStream(again) && elements.GetRoot()) {
        wxMemoryOutputStream written;
        ElementXmlWriter writer(written, 0, nullptr, size > 1 && (data[1] & 1));
        writer.Write(elements.GetRoot());
        // A run without text writes nothing at all.
        const size_t length = size_t(written.GetLength());
        if (length > 0) {
            std::vector<char> text(length);
            written.CopyTo(text.data(), length);
            XmlElementParser reread;
            reread.ParseBuffer("written", length, text.data());
        }
    }
    elements.ParseBuffer("fuzz", size, bytes);
    return 0;
}
