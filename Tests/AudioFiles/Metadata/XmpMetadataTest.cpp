// Custom metadata fields in XMP packets: the definition from the settings, the packet written
// for a file's metadata (escaped, always of even length) and read back, and the "_PMX" chunk of
// WAV files written and read with and without a definition.
#include "AudioFiles/Metadata/XmpMetadata.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Metadata/WavMetadata.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Data/Config.h"
#include "Support/TempDir.h"
#include "WavTestSupport.h"
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

using namespace WavTest;

namespace {

// Four Meta entries, of which two are usable: NoPrefix has no namespace prefix, and "Bad Name"
// holds a space. The second entry has no Name attribute and still counts; its value is stored
// under "Show", the part of Attribute after the prefix.
const char kSettings[] = "<CustomMeta>"
                         "<MetaGroup xmlns:radio=\"urn:example\" Name=\"Radio\">"
                         "<Meta Attribute=\"radio:Station\" Name=\"Station\"/>"
                         "<Meta Attribute=\"radio:Show\"/>"
                         "<Meta Attribute=\"NoPrefix\"/>"
                         "<Meta Attribute=\"radio:Bad Name\"/>"
                         "</MetaGroup>"
                         "</CustomMeta>";

// The "CustomMeta" settings element as the settings file reader makes it.
N::Ref<N::Element> ReadSettings(const char* xml)
{
    // A text that does not parse gives an empty Ref, which the callers test for before they use
    // the tree.
    wxXmlDocument document;
    wxMemoryInputStream stream(xml, std::strlen(xml));
    if (!document.Load(stream) || !document.GetRoot())
        return N::Ref<N::Element>();
    return N::Ref<N::Element>(dynamic_cast<N::Element*>(N::Element::FromXmlNode(document.GetRoot(), nullptr, true)));
}

CustomMetaDefinition Definition()
{
    // This Ref must stay in scope until FromElement returns, because groups and the item taken
    // from it are raw pointers into the tree it holds.
    N::Ref<N::Element> settings = ReadSettings(kSettings);
    auto* groups = dynamic_cast<N::Collection*>(settings.get());
    // With no group to read, the result is a default definition, which is not valid, so the ASSERT
    // in the first test reports the broken settings before any field is indexed.
    if (!groups || groups->GetCount() == 0)
        return CustomMetaDefinition();
    return CustomMetaDefinition::FromElement(dynamic_cast<N::Element*>(groups->Item(0)));
}

// Builds metadata from key and text pairs. Keys are bare names such as "Station", without the
// "radio:" prefix that the definition's fields carry. An empty list gives metadata with no custom
// value set.
N::Ref<N::Element> Meta(const std::vector<std::pair<const char*, const char*>>& values)
{
    N::Ref<N::Element> meta(new MetaData());
    for (const auto& [key, text] : values) {
        N::Property value(text);
        meta->SetValue(UString(key), &value);
    }
    return meta;
}

// A field that was never set comes back as "", just like one set to empty text, so a test that
// expects "" accepts both. The text is copied into the std::string before the temporary it comes
// from is gone.
std::string TextOf(const N::Element* element, const char* key)
{
    return N::Property::ToString(N::Element::GetValue(element, UString(key))).c_str();
}

// Looks at direct children only and returns the first match. Names are compared with their prefix,
// as in "rdf:RDF". A null node gives null, so a failed lookup can be passed on to the next one.
const wxXmlNode* Child(const wxXmlNode* node, const char* name)
{
    for (const wxXmlNode* child = node ? node->GetChildren() : nullptr; child; child = child->GetNext())
        if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == name)
            return child;
    return nullptr;
}

// The begin attribute holds the three bytes of the UTF-8 byte order mark. They count towards the
// packet's length: with its line feed the header is 54 bytes.
const std::string kHeader = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
const std::string kTrailer = "<?xpacket end=\"w\"?>";

} // namespace

TEST(XmpMetadata, TheDefinitionNamesItsNamespaceAndFields)
{
    const CustomMetaDefinition definition = Definition();
    // An ASSERT, since the checks below mean nothing on an invalid definition; the one on the
    // field count likewise guards the indexing after it.
    ASSERT_TRUE(definition.IsValid());
    // The attribute's name is kept whole, with "xmlns:", so it can be compared directly with
    // attributes of a description element.
    EXPECT_STREQ(definition.namespaceName.c_str(), "xmlns:radio");
    EXPECT_STREQ(definition.namespaceUri.c_str(), "urn:example");
    // Fields without a prefix, or whose name is no XML name, cannot be written.
    ASSERT_EQ(definition.fields.size(), 2u);
    EXPECT_STREQ(definition.fields[0].c_str(), "radio:Station");
    EXPECT_STREQ(definition.fields[1].c_str(), "radio:Show");

    // A definition without a namespace attribute does not count.
    N::Ref<N::Element> bare(new N::Element(UString("MetaGroup")));
    EXPECT_FALSE(CustomMetaDefinition::FromElement(bare.get()).IsValid());
    EXPECT_FALSE(CustomMetaDefinition::FromElement(nullptr).IsValid());
}

TEST(XmpMetadata, APacketHoldsTheDefinedValuesInItsDescription)
{
    // "Title" is set in the metadata but is not among the defined fields, so its text must not
    // turn up anywhere in the packet.
    const std::string packet = MakeXmpPacket(Definition(), Meta({ { "Station", "Alpha" }, { "Title", "Not custom" } }).get());
    ASSERT_EQ(packet.compare(0, kHeader.size(), kHeader), 0);
    // Without this check a packet shorter than the trailer would make the unsigned subtraction
    // below wrap, and substr would throw.
    ASSERT_GE(packet.size(), kTrailer.size());
    EXPECT_EQ(packet.substr(packet.size() - kTrailer.size()), kTrailer);
    EXPECT_EQ(packet.size() % 2, 0u);
    EXPECT_EQ(packet.find("Not custom"), std::string::npos);

    wxXmlDocument document;
    // The stream reads the packet's own buffer, which therefore has to outlive the Load call. The
    // whole packet is parsed, header, padding and trailer included, so it must be well-formed as
    // it stands.
    wxMemoryInputStream stream(packet.data(), packet.size());
    ASSERT_TRUE(document.Load(stream));
    ASSERT_EQ(document.GetRoot()->GetName(), "x:xmpmeta");
    EXPECT_EQ(document.GetRoot()->GetAttribute("xmlns:x"), "adobe:ns:meta/");
    const wxXmlNode* rdf = Child(document.GetRoot(), "rdf:RDF");
    ASSERT_NE(rdf, nullptr);
    EXPECT_EQ(rdf->GetAttribute("xmlns:rdf"), "http://www.w3.org/1999/02/22-rdf-syntax-ns#");
    const wxXmlNode* description = Child(rdf, "rdf:Description");
    ASSERT_NE(description, nullptr);
    // GetAttribute returns an empty string for a missing attribute too, so only HasAttribute shows
    // that the empty rdf:about was really written.
    EXPECT_TRUE(description->HasAttribute("rdf:about"));
    EXPECT_EQ(description->GetAttribute("rdf:about"), "");
    EXPECT_EQ(description->GetAttribute("xmlns:radio"), "urn:example");
    const wxXmlNode* station = Child(description, "radio:Station");
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(station->GetNodeContent(), "Alpha");
    // "Show" is defined but has no value here; such a field is left out instead of being written
    // as an empty element.
    EXPECT_EQ(Child(description, "radio:Show"), nullptr);
}

TEST(XmpMetadata, WithoutValuesThePacketHoldsNoTree)
{
    const std::string packet = MakeXmpPacket(Definition(), Meta({}).get());
    std::string expected = kHeader + "<Null />\n";
    // Ten lines of 100 spaces and a line feed add 1010 bytes, an even number, so the padding
    // itself never changes the parity of the text before it.
    for (int i = 0; i < 10; ++i)
        expected += std::string(100, ' ') + "\n";
    // Here the header's 54 bytes, 9 for the Null line and 1010 of padding make 1073. That is odd,
    // so no line feed is added, and the 19-byte trailer brings the packet to 1092.
    if (expected.size() % 2 == 0)
        expected += "\n";
    expected += kTrailer;
    EXPECT_EQ(packet, expected);
    // An invalid definition gives an empty string, not a packet with the Null line, even when the
    // metadata has values.
    EXPECT_TRUE(MakeXmpPacket(CustomMetaDefinition(), Meta({ { "Station", "Alpha" } }).get()).empty());
}

TEST(XmpMetadata, PacketsAreOfEvenLengthWhateverTheValues)
{
    // The padding's last line ends in a line feed; a second one is added only when the text up
    // to there has an even length, so that with the trailer (19 bytes) the packet is even.
    int extraLineFeeds = 0;
    // Each value is one byte longer than the one before, so the parity of the text flips every
    // time and exactly two of the four packets need the extra line feed.
    for (const char* value : { "A", "Ab", "Abc", "Abcd" }) {
        const std::string packet = MakeXmpPacket(Definition(), Meta({ { "Station", value } }).get());
        EXPECT_EQ(packet.size() % 2, 0u) << value;
        const std::string body = packet.substr(0, packet.size() - kTrailer.size());
        // The last padding line ends in spaces and one line feed, so two line feeds at the end can
        // only mean that the extra one was added.
        const bool extra = body.size() >= 2 && body.compare(body.size() - 2, 2, "\n\n") == 0;
        // Taking the extra line feed off again gives the length the choice was based on: even
        // where it was added, odd where it was not.
        EXPECT_EQ((body.size() - (extra ? 1 : 0)) % 2, extra ? 0u : 1u) << value;
        extraLineFeeds += extra;
    }
    EXPECT_EQ(extraLineFeeds, 2);
}

TEST(XmpMetadata, ValuesAreEscapedAndReadBack)
{
    const CustomMetaDefinition definition = Definition();
    // Holds all five characters XML reserves, and a closing tag for the field's own element.
    // Unescaped, that tag would end the value early and leave a stray x element behind it.
    const char* tricky = "A & <B> \"C\" 'D' </radio:Station><x/>";
    const std::string packet = MakeXmpPacket(definition, Meta({ { "Station", tricky }, { "Show", "Früh" } }).get());
    N::Ref<N::Element> read(new MetaData());
    ASSERT_TRUE(ReadXmpPacket(definition, reinterpret_cast<const uint8_t*>(packet.data()), packet.size(), read.get()));
    EXPECT_EQ(TextOf(read.get(), "Station"), tricky);
    EXPECT_EQ(TextOf(read.get(), "Show"), "Früh");

    uint8_t small[100];
    EXPECT_EQ(WriteXmpPacket(small, sizeof small, Meta({ { "Station", "A" } }).get()), 0u);
}

TEST(XmpMetadata, ReadingKeepsOnlyTheDefinedFields)
{
    const CustomMetaDefinition definition = Definition();
    const struct {
        const char* what;
        std::string xml;
        // Whether ReadXmpPacket returns true, which depends on the text being parsable and not on
        // a field being found: the case without RDF returns true and sets nothing.
        bool parsed;
        std::string station, show, title;
    } cases[] = {
        { "a lower-case tag names the field",
            "<x:xmpmeta><rdf:RDF><rdf:Description rdf:about=\"\" xmlns:radio=\"urn:example\">"
            "<radio:station>Beta</radio:station><radio:Show></radio:Show><dc:title>T</dc:title>"
            "</rdf:Description></rdf:RDF></x:xmpmeta>",
            true, "Beta", "", "" },
        { "the description is the first child with the namespace",
            "<x:xmpmeta><rdf:RDF><rdf:Description><radio:Station>No</radio:Station></rdf:Description>"
            "<rdf:Description xmlns:radio=\"urn:example\"><radio:Show>Yes</radio:Show></rdf:Description>"
            "</rdf:RDF></x:xmpmeta>",
            true, "", "Yes", "" },
        { "no RDF", "<x:xmpmeta/>", true, "", "", "" },
        { "not XML", "<x:xmpmeta><rdf:RDF></x:xmpmeta>", false, "", "", "" },
    };
    for (const auto& c : cases) {
        // Fresh metadata for each case, so a value read in one cannot satisfy the next.
        N::Ref<N::Element> read(new MetaData());
        EXPECT_EQ(ReadXmpPacket(definition, reinterpret_cast<const uint8_t*>(c.xml.data()), c.xml.size(), read.get()),
            c.parsed)
            << c.what;
        EXPECT_EQ(TextOf(read.get(), "Station"), c.station) << c.what;
        EXPECT_EQ(TextOf(read.get(), "Show"), c.show) << c.what;
        EXPECT_EQ(TextOf(read.get(), "Title"), c.title) << c.what;
    }
    N::Ref<N::Element> read(new MetaData());
    const std::string packet = MakeXmpPacket(definition, Meta({ { "Station", "Alpha" } }).get());
    // The packet is well formed and holds a station, so the false result and the untouched
    // metadata come from the invalid definition alone.
    EXPECT_FALSE(ReadXmpPacket(CustomMetaDefinition(), reinterpret_cast<const uint8_t*>(packet.data()), packet.size(), read.get()));
    EXPECT_EQ(TextOf(read.get(), "Station"), "");
}

TEST(XmpMetadata, ExternalEntitiesAreNeverLoaded)
{
    TempDir dir;
    WriteFile(dir.File("secret.txt"), Bytes { 'S', 'E', 'C', 'R', 'E', 'T' });
    // Declares an entity that points to the file just written and uses it as the station's text.
    // If the parser followed it, the file's content would become the field's value.
    const std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE x:xmpmeta [<!ENTITY e SYSTEM \"file://" + dir.File("secret.txt")
        + "\">]><x:xmpmeta><rdf:RDF><rdf:Description xmlns:radio=\"urn:example\">"
          "<radio:Station>&e;</radio:Station></rdf:Description></rdf:RDF></x:xmpmeta>";
    N::Ref<N::Element> read(new MetaData());
    // The return value is left unchecked on purpose: refusing the document and dropping the entity
    // are both acceptable, as long as the file's text does not reach the metadata.
    ReadXmpPacket(Definition(), reinterpret_cast<const uint8_t*>(xml.data()), xml.size(), read.get());
    EXPECT_EQ(TextOf(read.get(), "Station").find("SECRET"), std::string::npos);
}

// The settings' definition carried through a WAV file's "_PMX" chunk.
TEST(XmpMetadata, WavFilesCarryThePacketOfTheSettings)
{
    RateScope rate(48000);
    TempDir dir;
    // Kept before Install so that the end of the test can put the previous chunk handler back for
    // the tests that follow.
    AudioFileChunks* saved = GetAudioFileHooks().chunks;
    WavMetadata::Install();
    N::Config* config = N::Config::Get(true);
    ASSERT_NE(config, nullptr);

    auto write = [&](const std::string& path) {
        N::Ref<AudioFile> file(new AudioFile(UString(path.c_str()), 4800, false, 2, 48000, 2, AudioFile::kCartChunk));
        N::Property station("Alpha & Omega");
        // The value goes in before the samples and EndWrite. The file object is released when the
        // lambda returns, so read opens the path anew and sees only what was stored.
        file->GetMetaData()->SetValue(UString("Station"), &station);
        std::vector<double> samples(2 * 4800, 0.5);
        file->WriteDouble(samples.data(), 4800, 0, 2);
        file->EndWrite(UString());
    };
    auto read = [&](const std::string& path, bool importing) {
        // The flag is on only while the constructor runs, so it is there that the import decision
        // takes effect; GetMetaData afterwards just returns the result.
        SetImportToSession(importing);
        N::Ref<AudioFile> file(new AudioFile(UString(path.c_str()), 0, 2));
        SetImportToSession(false);
        return TextOf(file->GetMetaData(), "Station");
    };
    auto hasChunk = [](const std::string& path) {
        const Bytes b = ReadFile(path);
        return std::search(b.begin(), b.end(), "_PMX", "_PMX" + 4) != b.end();
    };

    N::Ref<N::Element> settings = ReadSettings(kSettings);
    ASSERT_TRUE(settings);
    // The whole CustomMeta element is stored, not the single group Definition() picks out. The
    // reset has to follow each change of this setting, so that the definition fetched next
    // reflects it.
    config->SetValue(UString("CustomMeta"), settings.get());
    ResetCustomMetaSettings();
    ASSERT_NE(GetCustomMetaDefinition(), nullptr);
    write(dir.File("with.wav"));
    EXPECT_TRUE(hasChunk(dir.File("with.wav")));
    EXPECT_EQ(read(dir.File("with.wav"), true), "Alpha & Omega");
    // Same file and same definition as the line above: without the import flag the stored station
    // is not taken into the metadata.
    EXPECT_EQ(read(dir.File("with.wav"), false), "");

    config->SetValue(UString("CustomMeta"), N::GetNull());
    ResetCustomMetaSettings();
    // With the setting cleared the result is a null pointer, not an invalid definition, so callers
    // have to test the pointer.
    EXPECT_EQ(GetCustomMetaDefinition(), nullptr);
    write(dir.File("without.wav"));
    EXPECT_FALSE(hasChunk(dir.File("without.wav")));
    // The first file still holds its chunk, but with no definition none of its fields is read,
    // even on import.
    EXPECT_EQ(read(dir.File("with.wav"), true), "");

    ResetCustomMetaSettings();
    GetAudioFileHooks().chunks = saved;
}
