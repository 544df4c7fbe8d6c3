/*
 * These tests drive XmlParser through its three entry points, memory buffer, stream and file, and
 * compare the callbacks, error texts and line numbers that come out. RecordingParser overrides the
 * callbacks and flattens them into one string, so a whole parse can be checked by comparing text.
 * Its fields let a test make a chosen start tag fail or throw. The events pile up over successive
 * parses of one object, so a test that reuses a parser and compares its events clears them first.
 */
#include "ObjectModel/Xml/XmlException.h"
#include "ObjectModel/Xml/XmlParser.h"
#include "Support/TempDir.h"
#include "Support/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <wx/file.h>
#include <wx/mstream.h>

namespace {

// Writes every element and text callback into one line of events. Adjacent character data is
// joined, since expat splits text differently depending on where the blocks end.
class RecordingParser : public XmlParser {
public:
    std::string events;
    // Both triggers are off while empty, since an element name has at least one character.
    std::string failOn; // element name whose start raises a parse error
    std::string throwOn; // element name whose start throws an unrelated exception
    // Counts over all parses of the object; a failed parse is expected to leave it as it was.
    int endDocuments = 0;

    // The tag is recorded before the triggers are looked at, so the element that stops a parse is
    // still the last event.
    void OnStartElement(const char* name, const char** attributes) override
    {
        events += "<";
        events += name;
        // The array alternates names and values and ends with a null name, hence the step of two.
        for (const char** a = attributes; *a; a += 2)
            events += std::string(" ") + a[0] + "=" + a[1];
        events += ">";
        if (failOn == name)
            OnExpatError("Refused");
        if (throwOn == name)
            throw std::runtime_error("not a parse error");
    }
    void OnEndElement(const char* name) override { events += std::string("</") + name + ">"; }
    // Expat's text has no terminating zero, so the length must be used.
    void OnCharacterData(const char* bytes, int length) override { events.append(bytes, size_t(length)); }
    void OnEndDocument() override { ++endDocuments; }
};

// Items 100 to 299 take 41 bytes each and the whole text is 12126 bytes, so block ends fall inside
// tags, text and entities.
std::string LargeDocument()
{
    std::string doc = "<?xml version=\"1.0\"?>\n<root kind=\"big\">";
    for (int i = 0; i < 300; ++i)
        doc += "<item n=\"" + std::to_string(i) + "\">text &amp; more " + std::to_string(i) + "</item>\n";
    return doc + "</root>";
}

} // namespace

TEST(XmlParser, BufferStreamAndFileGiveTheSameCallbacks)
{
    const std::string doc = LargeDocument();
    // Guards the purpose of the test: with a larger block size the document might fit one block,
    // and joining across blocks would go unchecked.
    ASSERT_GT(doc.size(), 3 * XmlParser::BlockSize);
    TempDir dir;
    WriteFile(dir.File("doc.xml"), doc);

    RecordingParser fromBuffer, fromStream, fromFile;
    ASSERT_TRUE(fromBuffer.ParseBuffer("doc", doc.size(), doc.data())) << fromBuffer.GetErrorText();
    wxMemoryInputStream stream(doc.data(), doc.size());
    ASSERT_TRUE(fromStream.ParseStream(stream)) << fromStream.GetErrorText();
    ASSERT_TRUE(fromFile.ParseFile(dir.File("doc.xml"))) << fromFile.GetErrorText();

    EXPECT_NE(fromBuffer.events.find("<item n=299>text & more 299</item>"), std::string::npos);
    EXPECT_EQ(fromStream.events, fromBuffer.events);
    EXPECT_EQ(fromFile.events, fromBuffer.events);
    EXPECT_EQ(fromBuffer.endDocuments, 1);
    EXPECT_EQ(fromStream.endDocuments, 1);
    EXPECT_EQ(fromFile.endDocuments, 1);
    EXPECT_EQ(fromFile.GetSourceName(), wxString(dir.File("doc.xml")));
}

// A buffer is never marked final, so an unclosed root is no error there; the blocked readers end
// with a final block (a zero-length one after an exact multiple of the block size), where expat
// does object.
TEST(XmlParser, OnlyBlockedReadersTellExpatTheDocumentEnded)
{
    for (size_t size : { size_t(100), XmlParser::BlockSize, 2 * XmlParser::BlockSize }) {
        // "<root>" takes 6 bytes, and "<r>" with "</r>" takes 7, so the filler brings both
        // documents to exactly the wanted size.
        std::string open = "<root>" + std::string(size - 6, 'x');
        ASSERT_EQ(open.size(), size);
        std::string closed = "<r>" + std::string(size - 7, 'x') + "</r>";
        ASSERT_EQ(closed.size(), size);

        RecordingParser buffer;
        EXPECT_TRUE(buffer.ParseBuffer("", open.size(), open.data())) << size;
        EXPECT_EQ(buffer.endDocuments, 1);

        RecordingParser stream;
        wxMemoryInputStream openStream(open.data(), open.size());
        EXPECT_FALSE(stream.ParseStream(openStream)) << size;
        EXPECT_TRUE(stream.GetErrorText().StartsWith(" no element found")) << stream.GetErrorText();
        EXPECT_EQ(stream.endDocuments, 0);

        // The parser that has just failed is used again, so the count of 1 below comes from this
        // run alone.
        wxMemoryInputStream closedStream(closed.data(), closed.size());
        EXPECT_TRUE(stream.ParseStream(closedStream)) << size << stream.GetErrorText();
        EXPECT_EQ(stream.endDocuments, 1);

        TempDir dir;
        WriteFile(dir.File("open.xml"), open);
        WriteFile(dir.File("closed.xml"), closed);
        RecordingParser file;
        EXPECT_FALSE(file.ParseFile(dir.File("open.xml"))) << size;
        EXPECT_TRUE(file.ParseFile(dir.File("closed.xml"))) << size << file.GetErrorText();
    }
}

TEST(XmlParser, ErrorTexts)
{
    // Columns count from 0: the second x of the duplicate attribute stands after 11 characters. An
    // empty source name leaves out the quoted name and its line break. The leading blank is the
    // joint after an empty message of the parser's own.
    const struct {
        const char* name;
        const char* doc;
        const char* text;
    } cases[] = {
        { "Preset.qpsx", "<a>\n<b>\n</a>", " mismatched tag\n\"Preset.qpsx\", Line 3[2]" },
        { "", "<a>\n  <b x='1' x='2'/></a>", " duplicate attribute, Line 2[11]" },
        { "doc", "<?xml version='1.0' encoding='x-unheard-of'?><a/>", " unknown encoding\n\"doc\", Line 1[30]" },
        { "doc", "<a>&undefined;</a>", " undefined entity\n\"doc\", Line 1[3]" },
        { "doc", "<a/>\n<b/>", " junk after document element\n\"doc\", Line 2[0]" },
    };
    for (const auto& c : cases) {
        RecordingParser parser;
        EXPECT_FALSE(parser.ParseBuffer(c.name, strlen(c.doc), c.doc)) << c.doc;
        EXPECT_EQ(parser.GetErrorText(), wxString(c.text)) << c.doc;
    }
}

TEST(XmlParser, MissingFileGivesUnableToOpen)
{
    TempDir dir;
    RecordingParser parser;
    std::string path = dir.File("absent.xml");
    EXPECT_FALSE(parser.ParseFile(path));
    // No line is known before parsing starts, so the text has only "[0]" and GetLine gives -1.
    EXPECT_EQ(parser.GetErrorText(), wxString("Unable to open file\n\"" + path + "\"[0]"));
    EXPECT_EQ(parser.GetLine(), -1);
}

TEST(XmlParser, CallbackErrorsStopTheParse)
{
    const char doc[] = "<a>\n <b/>\n <fail/>\n <c>after</c>\n</a>";
    RecordingParser parser;
    parser.failOn = "fail";
    EXPECT_FALSE(parser.ParseBuffer("doc", strlen(doc), doc));
    // The subclass's message ends with the blank that joins it to expat's (empty) text.
    EXPECT_EQ(parser.GetErrorText(), wxString("Refused \n\"doc\", Line 3[1]"));
    // Expat may still report the end of an empty element after being stopped in its start
    // callback; the missing "</fail>" shows that this is held back.
    EXPECT_EQ(parser.events, "<a>\n <b></b>\n <fail>"); // nothing reaches the object after the stop
    EXPECT_EQ(parser.endDocuments, 0);

    // Other exceptions pass on to the caller, after expat has returned.
    RecordingParser throwing;
    throwing.throwOn = "b";
    EXPECT_THROW(throwing.ParseBuffer("doc", strlen(doc), doc), std::runtime_error);
    wxMemoryInputStream stream(doc, strlen(doc));
    EXPECT_THROW(throwing.ParseStream(stream), std::runtime_error);

    // The same object parses the next document afresh.
    throwing.throwOn.clear();
    // The two aborted runs left their events behind.
    throwing.events.clear();
    EXPECT_TRUE(throwing.ParseBuffer("doc", 8, "<x>y</x>")) << throwing.GetErrorText();
    EXPECT_EQ(throwing.events, "<x>y</x>");
    EXPECT_TRUE(throwing.GetErrorText().empty());
}

TEST(XmlParser, ParsesAgainAfterSuccessAndFailure)
{
    RecordingParser parser;
    const char broken[] = "<a></b>";
    const char good[] = "<ok v='1'>fine</ok>";
    EXPECT_TRUE(parser.ParseBuffer("", strlen(good), good));
    EXPECT_FALSE(parser.ParseBuffer("", strlen(broken), broken));
    EXPECT_EQ(parser.GetLine(), 1);
    parser.events.clear();
    wxMemoryInputStream stream(good, strlen(good));
    EXPECT_TRUE(parser.ParseStream(stream)) << parser.GetErrorText();
    EXPECT_EQ(parser.events, "<ok v=1>fine</ok>");
    // Success must clear the line that the failure before it had set to 1.
    EXPECT_EQ(parser.GetLine(), -1);
    EXPECT_TRUE(parser.GetErrorText().empty());
}

TEST(XmlParser, ExternalEntitiesAreNeverRead)
{
    TempDir dir;
    WriteFile(dir.File("secret.txt"), "SECRET");
    WriteFile(dir.File("dtd.dtd"), "<!ENTITY leak 'FROMDTD'>");
    // Both files exist, so an attempt to read them would show in the events. The entity "inner"
    // has to be declared before %param;, because a parser that skips a parameter entity ignores
    // the entity declarations after it. The unread DTD is also why &leak; is skipped quietly,
    // where an undefined entity in a document without one is an error.
    std::string doc = "<!DOCTYPE r SYSTEM \"file://" + dir.File("dtd.dtd") + "\" [\n"
        "<!ENTITY ext SYSTEM \"file://" + dir.File("secret.txt") + "\">\n"
        "<!ENTITY inner \"kept\">\n"
        "<!ENTITY % param SYSTEM \"file://" + dir.File("dtd.dtd") + "\">\n%param;\n]>\n"
        "<r>&ext;|&inner;|&leak;</r>";
    RecordingParser parser;
    ASSERT_TRUE(parser.ParseBuffer("doc", doc.size(), doc.data())) << parser.GetErrorText();
    EXPECT_EQ(parser.events, "<r>|kept|</r>");
}
