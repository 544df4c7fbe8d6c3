/*
 * Checks how a session text is split when SessionXml::Document parses it: what lies outside the
 * tracks becomes a wx tree, while the tracks go into a compact tree that is reached by handing an
 * empty "Tracks" node to FindTracks. Dump turns a wx tree into text, so whole trees can be
 * compared as strings with what wxXmlDocument loads from the same input. Damaged text and a second
 * encoding are tried too. The last test works on files: it saves a session, reads it back in both
 * ways, and expects the same regions and the same bytes when it is saved again.
 */
#include "Session/Document/SessionXml.h"

#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "DocumentTestSupport.h"
#include "Session/Document/Session.h"
#include "SessionTestSupport.h"

#include <gtest/gtest.h>

#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <string>

namespace {

using DocumentTest::ReadFile;

// Every node of a wx tree: type, name, content and attributes, children indented.
std::string Dump(const wxXmlNode* node, int depth = 0)
{
    // Two blanks for each level, then the numeric node type. The expected strings further down
    // rely on these numbers: 1 is an element, 3 is text and 4 is CDATA.
    std::string out(size_t(depth) * 2, ' ');
    out += std::to_string(int(node->GetType())) + " " + node->GetName().utf8_string() + " [" + node->GetContent().utf8_string()
        + "] " + SessionTest::Attributes(node) + "\n";
    for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext())
        out += Dump(child, depth + 1);
    return out;
}

// The tree wxXmlDocument builds, with the children of each "Tracks" under the root taken out.
std::string ReferenceOutsideTracks(const std::string& text)
{
    wxStringInputStream stream(wxString::FromUTF8(text.c_str()));
    wxXmlDocument document;
    // A failed load must not reach GetRoot() below. The returned marker can't equal a real dump,
    // which starts with a node type number.
    if (!document.Load(stream))
        return "<unparsable>";
    for (wxXmlNode* child = document.GetRoot()->GetChildren(); child; child = child->GetNext())
        if (child->GetName() == "Tracks")
            while (wxXmlNode* inner = child->GetChildren()) {
                // RemoveChild only unlinks the node, so it has to be deleted here. The loop asks
                // for the first child again each time and ends when none is left; stepping on with
                // GetNext() would read a deleted node.
                child->RemoveChild(inner);
                delete inner;
            }
    return Dump(document.GetRoot());
}

// Gathers the awkward cases in one text: a comment before the root, character references, CDATA
// between two pieces of text, a processing instruction, an empty element, stray text inside a
// region, plugin chains at two levels, and a second "Tracks" with an unknown child.
const char kDocument[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<!-- before the root -->\n"
                         "<Session Version=\"2.1.7\" Samplerate=\"44100\">\n"
                         "  <Info Description=\"one&#xA;two &amp; three\">\n"
                         "    <Credits Host=\"Ann\">  text with blanks  <![CDATA[ <raw> ]]> tail</Credits>\n"
                         "    <!-- a comment --><?note some data?>\n"
                         "    <Empty></Empty>   \n"
                         "  </Info>\n"
                         "  <AudioPool Path=\"Audio\"><File Id=\"1\" Name=\"a.wav\"/></AudioPool>\n"
                         "  <Tracks Count=\"2\">\n"
                         "    <Track Name=\"One\" Volume=\"-2.5\">\n"
                         "      <Region Ref=\"1\" Start=\"01.000\" Length=\"02.000\" Name=\"Talk &lt;1&gt;\">\n"
                         "        text the reader never sees\n"
                         "        <Fade Start=\"00.100\" Length=\"00.200\" Gain=\"-6\"/>\n"
                         "        <Plugins><Plugin Name=\"Comp\"><![CDATA[state]]></Plugin></Plugins>\n"
                         "      </Region>\n"
                         "      <Plugins Kind=\"chain\"><Plugin Name=\"Eq\">value</Plugin></Plugins>\n"
                         "    </Track>\n"
                         "    <Master/>\n"
                         "  </Tracks>\n"
                         "  <Markers><Marker Time=\"01.000\">Start</Marker></Markers>\n"
                         "  <Tracks><Oddity/></Tracks>\n"
                         "</Session>\n";

class SessionXmlFile : public DocumentTest::SessionFixture { };

} // namespace

TEST(SessionXml, OutsideTheTracksTheTreeIsWhatWxXmlDocumentBuilds)
{
    SessionXml::Document document;
    // The size leaves out the terminating null, which is not part of the XML text.
    ASSERT_TRUE(document.Parse(kDocument, sizeof kDocument - 1));
    const wxXmlNode* root = document.GetWxDocument().GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Dump(root), ReferenceOutsideTracks(kDocument));

    // Each "Tracks" stands for its own compact tree.
    std::vector<const SessionXml::Element*> tracks;
    // The wx tree keeps a "Tracks" node at both places, so the two are met in document order:
    // tracks[0] is the one with Count="2", tracks[1] the one holding "Oddity".
    for (const wxXmlNode* child = root->GetChildren(); child; child = child->GetNext())
        if (child->GetName() == "Tracks")
            tracks.push_back(document.FindTracks(child));
    ASSERT_EQ(tracks.size(), 2u);
    ASSERT_TRUE(tracks[0] && tracks[1]);
    EXPECT_NE(tracks[0], tracks[1]);
    EXPECT_EQ(tracks[0]->Get("Count"), "2");
    // A node that stands for no tracks gives null, not an empty element.
    EXPECT_EQ(document.FindTracks(root), nullptr);
    const SessionXml::Element* oddity = tracks[1]->GetFirstChild();
    ASSERT_NE(oddity, nullptr);
    EXPECT_TRUE(oddity->NameIs("Oddity")) << "every child of the tracks is a compact track";
    EXPECT_EQ(oddity->GetWxNode(), nullptr);
}

TEST(SessionXml, TheCompactTreeHoldsTracksRegionsAndPointsAndLeavesChainsInWxForm)
{
    SessionXml::Document document;
    ASSERT_TRUE(document.Parse(kDocument, sizeof kDocument - 1));
    // Steps over "Info" and "AudioPool". This works because the blanks between the elements make
    // no text nodes of their own; the next line guards the assumption.
    const wxXmlNode* standIn = document.GetWxDocument().GetRoot()->GetChildren()->GetNext()->GetNext();
    ASSERT_EQ(standIn->GetName(), "Tracks");
    EXPECT_EQ(standIn->GetChildren(), nullptr);
    const SessionXml::Element* tracks = document.FindTracks(standIn);
    ASSERT_NE(tracks, nullptr);

    const SessionXml::Element* track = tracks->GetFirstChild();
    ASSERT_TRUE(track && track->NameIs("Track"));
    const SessionXml::Element* master = track->GetNext();
    ASSERT_TRUE(master && master->NameIs("Master"));
    EXPECT_EQ(master->GetNext(), nullptr);

    const SessionXml::Element* region = track->GetFirstChild();
    ASSERT_TRUE(region && region->NameIs("Region"));
    // Asked in any order, missing ones included, through one source that keeps its cursor.
    SessionXml::CompactSource source(region);
    // "Name" is the last attribute in the text and "Ref" the first, so the second lookup has to go
    // back behind the place of the first hit. Values come out with their entities resolved.
    EXPECT_EQ(source.Get("Name"), "Talk <1>");
    EXPECT_EQ(source.Get("Ref"), "1");
    // Find tells a missing attribute from an empty one, while Get gives an empty string for a
    // missing one, as "Missing" shows below.
    EXPECT_FALSE(source.Find("Offset").has_value());
    EXPECT_EQ(source.Get("Length"), "02.000");
    EXPECT_EQ(source.Get("Start"), "01.000");
    EXPECT_EQ(source.Get("Name"), "Talk <1>");
    EXPECT_EQ(source.Get("Missing"), "");

    // The first child is "Fade" although text comes before it in the region: the compact tree
    // drops that text.
    const SessionXml::Element* fade = region->GetFirstChild();
    ASSERT_TRUE(fade && fade->NameIs("Fade"));
    EXPECT_EQ(fade->Get("Gain"), "-6");
    EXPECT_EQ(fade->GetWxNode(), nullptr);
    const SessionXml::Element* regionChain = fade->GetNext();
    ASSERT_TRUE(regionChain && regionChain->NameIs("Plugins"));
    ASSERT_NE(regionChain->GetWxNode(), nullptr);
    // The chain keeps CDATA as a node of its own type. The blank before a line end is what Dump
    // leaves when a node has no attributes.
    EXPECT_EQ(Dump(regionChain->GetWxNode()), "1 Plugins [] \n  1 Plugin [] Name=Comp\n    4 cdata [state] \n");

    const SessionXml::Element* trackChain = region->GetNext();
    ASSERT_TRUE(trackChain && trackChain->NameIs("Plugins"));
    ASSERT_NE(trackChain->GetWxNode(), nullptr);
    EXPECT_EQ(SessionTest::Attributes(trackChain->GetWxNode()), "Kind=chain");
    EXPECT_EQ(Dump(trackChain->GetWxNode()->GetChildren()), "1 Plugin [] Name=Eq\n  3 text [value] \n");
}

TEST(SessionXml, DamagedTextIsRefusedWithTheParsersComplaint)
{
    // No content, an unclosed root, crossed tags, plain words, two roots, and an attribute given
    // twice. The last one sits inside the tracks, so the compact part has to refuse it as well.
    const char* cases[] = { "", "<Session>", "<Session><Tracks><Track></Session>", "not xml", "<a/><b/>",
        "<Session><Tracks><Track Name=\"x\" Name=\"y\"/></Tracks></Session>" };
    for (const char* text : cases) {
        // A new capture for each text, so the last entry checked below can't come from an earlier
        // case.
        PoolTest::LogCapture log;
        SessionXml::Document document;
        EXPECT_FALSE(document.Parse(text, std::strlen(text))) << text;
        ASSERT_FALSE(log.entries.empty()) << text;
        EXPECT_NE(log.entries.back().text.find("XML parsing error"), std::string::npos) << log.entries.back().text;
    }
    // Another declared encoding reaches the readers as UTF-8.
    const std::string latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Session><Tracks><Track Name=\"Caf\xe9\"/>"
                              "</Tracks><Info Title=\"\xe9t\xe9\"/></Session>";
    SessionXml::Document document;
    // In this text the single byte \xe9 is an é, which alone would not be valid UTF-8. Both forms
    // must give it back as the two bytes \xc3\xa9: the track name from the compact tree, the title
    // from the wx node.
    ASSERT_TRUE(document.Parse(latin.data(), latin.size()));
    const wxXmlNode* standIn = document.GetWxDocument().GetRoot()->GetChildren();
    EXPECT_EQ(document.FindTracks(standIn)->GetFirstChild()->Get("Name"), "Caf\xc3\xa9");
    EXPECT_EQ(standIn->GetNext()->GetAttribute("Title").utf8_string(), "\xc3\xa9t\xc3\xa9");
}

// Opening reads the tracks from the compact tree; loading a wxXmlDocument reads them from wx
// nodes. Both give the same session, cue points of the regions included.
TEST_F(SessionXmlFile, BothFormsOfTheTracksReadTheSameSession)
{
    TempDir dir;
    BuildRichSession(dir);
    AudioFile* file = AddWav(dir.File("c.wav"), 4000);
    N::Ref<CuePoints> cues(new CuePoints);
    for (int t : { 100, 900, 1500, 2600, 3990 })
        cues->Add(UString(("Cue " + std::to_string(t)).c_str()), t);
    cues->SetSessionMark(true);
    file->SetCuePoints(cues.get());
    // Plays the file from 800 ms on for 2000 ms, placed at 7000, so cue times have to be moved by
    // both start and offset.
    auto* cut = new Region(3, file, 7000);
    cut->SetLength(2000);
    cut->SetOffset(800, false);
    cut->SetCuePoints(cues.get(), false);
    session->GetTracks()[3]->push_back(cut);
    auto* stretched = new Region(3, file, 10000);
    // The same cues once more, this time on a region with a ratio other than 1.
    stretched->SetRatio(false, 1.5);
    stretched->SetCuePoints(cues.get(), false);
    session->GetTracks()[3]->push_back(stretched);
    const std::string path = dir.File("Show.qstx");
    ASSERT_TRUE(session->Save(UString(path.c_str()), true, false, false));

    // One line per region with name, start, length and offset, then its cues as name@time.
    // Comparing text lets a failure print what was really read.
    auto describe = [this] {
        std::string out;
        for (const Track* track : session->GetTracks())
            for (const Region* region : *track) {
                out += std::string(region->GetName().c_str()) + " " + std::to_string(region->GetStart()) + " "
                    + std::to_string(region->GetLength()) + " " + std::to_string(region->GetOffset()) + ":";
                if (const CuePoints* placed = region->GetCuePoints())
                    for (const Marker* cue : placed->GetList())
                        out += " " + std::string(cue->GetName().c_str()) + "@" + std::to_string(cue->GetTime());
                out += "\n";
            }
        return out;
    };

    // Empties the session in place, so the pointer stays usable and what is described next can
    // only come from the file.
    Clean();
    ASSERT_TRUE(session->Open(UString(path.c_str()), UString(dir.Path().c_str()), false));
    const std::string opened = describe();
    // The cue at 900 ms in the file lies 100 ms after the offset of 800, so it appears at 7000 +
    // 100 = 7100.
    EXPECT_NE(opened.find("Cue 900@7100"), std::string::npos) << opened;
    const std::string resaved = dir.File("Opened.qstx");
    ASSERT_TRUE(session->Save(UString(resaved.c_str()), false, false, false));

    Clean();
    wxXmlDocument document;
    ASSERT_TRUE(document.Load(wxString::FromUTF8(path.c_str())));
    ASSERT_TRUE(session->Load(document, wxString::FromUTF8(dir.Path().c_str()), "Show", false, false));
    // The name is set by hand before saving, because the two resaved files are compared byte for
    // byte.
    session->SetName(UString("Show"));
    EXPECT_EQ(describe(), opened);
    const std::string loaded = dir.File("Loaded.qstx");
    ASSERT_TRUE(session->Save(UString(loaded.c_str()), false, false, false));
    EXPECT_EQ(ReadFile(loaded), ReadFile(resaved));
}
