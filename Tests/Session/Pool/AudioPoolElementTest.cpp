#include "Session/Pool/AudioPool.h"

#include "AudioFiles/Aiff/AiffFile.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "PoolTestSupport.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using PoolTest::MakeWav;

namespace {

wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }

// The document text of an element, which it takes over.
std::string Text(wxXmlNode* root)
{
    wxXmlDocument document;
    document.SetRoot(root);
    wxStringOutputStream out;
    document.Save(out);
    return out.GetString().utf8_string();
}

std::unique_ptr<wxXmlNode> Parse(const std::string& xml)
{
    wxStringInputStream in(Wx(xml));
    wxXmlDocument document(in);
    EXPECT_TRUE(document.IsOk()) << xml;
    return std::unique_ptr<wxXmlNode>(document.DetachRoot());
}

std::string Attr(const wxXmlNode* node, const char* name)
{
    return node->GetAttribute(name, "<none>").utf8_string();
}

std::vector<wxXmlNode*> Children(const wxXmlNode* node)
{
    std::vector<wxXmlNode*> children;
    for (wxXmlNode* child = node->GetChildren(); child; child = child->GetNext())
        if (child->GetType() == wxXML_ELEMENT_NODE)
            children.push_back(child);
    return children;
}

const char* const kTranscript = "<Transcription Revision=\"2\"><p><w s=\"0.5\" l=\"0.25\" sp=\"S1\">Hello</w>"
                                "<w s=\"1\" l=\"0.5\">world</w></p></Transcription>";

// A session folder "<dir>" whose audio folder is "<dir>/Show Files".
class AudioPoolElementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Audio(""));
        pool.SetAudioPath(Wx(Audio("").substr(0, Audio("").size() - 1)), false, false);
    }
    void TearDown() override
    {
        pool.ReleaseFiles();
        other.ReleaseFiles();
    }

    std::string Audio(const std::string& name) const { return dir.File("Show Files/" + name); }

    // A file object over a written WAV, held by the test too (pools write only shared files).
    AudioFile* Add(AudioPool& into, const std::string& path, int ms, int channels)
    {
        if (!fs::exists(path))
            MakeWav(path, ms, uint32_t(channels));
        auto* file = new AudioFile(UString(path.c_str()), ms, channels);
        file->AddRef();
        into.AppendFile(file);
        held.emplace_back(file);
        return file;
    }

    // "Rich.wav" in the pool: session cue points (name or none, ms), the title "Episode 1" and a
    // transcript.
    AudioFile* AddRich(std::initializer_list<std::pair<const char*, int>> cues)
    {
        AudioFile* rich = Add(pool, Audio("Rich.wav"), 400, 2);
        N::Ref<CuePoints> sessionPoints(new CuePoints);
        sessionPoints->SetSessionMark(true);
        for (const auto& [name, ms] : cues)
            sessionPoints->Add(name ? UString(name) : UString(), ms);
        rich->SetCuePoints(sessionPoints.get());
        N::Ref<MetaData> meta(new MetaData);
        N::Property title("Episode 1");
        meta->SetValue(MetaDataNames::Title(), &title);
        rich->SetMetaData(meta.get());
        std::unique_ptr<wxXmlNode> transcriptNode = Parse(kTranscript);
        N::Ref<N::Property> transcript(N::Element::FromXmlNode(transcriptNode.get(), nullptr, false));
        rich->SetValue(GetTranscriptionPropertyName(), transcript.get());
        return rich;
    }

    // Holds a reference to every file of a pool that was read.
    void HoldAll(AudioPool& of)
    {
        for (AudioFile* file : of.GetFiles())
            held.push_back(N::Ref<AudioFile>::Share(file));
    }

    TempDir dir;
    AudioPool pool;
    AudioPool other;
    std::vector<N::Ref<AudioFile>> held;
};

} // namespace

TEST_F(AudioPoolElementTest, WritesTheFilesOthersHoldNumberedInOrder)
{
    AudioFile* inside = Add(pool, Audio("In.wav"), 1500, 2);
    inside->SetId(17);
    inside->SetLoudness(-16.34f);
    inside->SetDynamics(0.12f);
    AudioFile* outside = Add(pool, dir.File("Desktop/a.wav"), 2000, 1);
    outside->SetLoudness(1e-20f);
    outside->SetDynamics(0.5f);
    // Only the pool holds this one: it is not written.
    MakeWav(Audio("Unused.wav"), 100);
    pool.AppendFile(new AudioFile(UString(Audio("Unused.wav").c_str()), 100, 2));
    AudioFile* ownCues = Add(pool, Audio("Cart.wav"), 300, 2);
    N::Ref<CuePoints> cartPoints(new CuePoints);
    cartPoints->Add(UString("SEG"), 100);
    ownCues->SetCuePoints(cartPoints.get());
    ownCues->SetChunkFlags(AudioFile::kSkipPostTimers);
    ownCues->SetLoudness(-23.0f);
    ownCues->SetDynamics(0.05f);
    AudioFile* rich = AddRich({ { "Intro", 1500 }, { nullptr, 2500 } });

    auto element = std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, "AudioPool");
    ASSERT_TRUE(pool.WriteElement(element.get(), false));
    EXPECT_EQ(Attr(element.get(), "Path"), "Show Files");
    EXPECT_EQ(Attr(element.get(), "Location"), dir.Path());

    const std::vector<wxXmlNode*> files = Children(element.get());
    ASSERT_EQ(files.size(), 4u);
    const struct {
        const char* id;
        const char* name;
        const char* duration;
        const char* channels;
        const char* leq;
        const char* dyn;
        const char* meta;
    } expected[] = {
        { "1", "In.wav", "01.500", "2", "-16.3", "0.12", "<none>" },
        { "2", "../Desktop/a.wav", "02.000", "<none>", "-", "0.50", "<none>" },
        { "3", "Cart.wav", "00.300", "2", "-23.0", "<none>", "NoCart" },
        { "4", "Rich.wav", "00.400", "2", "<none>", "<none>", "<none>" },
    };
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i]->GetName(), "File");
        EXPECT_EQ(Attr(files[i], "Id"), expected[i].id) << i;
        EXPECT_EQ(Attr(files[i], "Name"), expected[i].name) << i;
        EXPECT_EQ(Attr(files[i], "Duration"), expected[i].duration) << i;
        EXPECT_EQ(Attr(files[i], "Channels"), expected[i].channels) << i;
        EXPECT_EQ(Attr(files[i], "Leq"), expected[i].leq) << i;
        EXPECT_EQ(Attr(files[i], "Dyn"), expected[i].dyn) << i;
        EXPECT_EQ(Attr(files[i], "Meta"), expected[i].meta) << i;
    }
    EXPECT_EQ(inside->GetId(), 1);
    EXPECT_EQ(rich->GetId(), 4);
    EXPECT_EQ(files[0]->GetAttributes()->GetName(), "Id"); // attributes in the written order

    const std::vector<wxXmlNode*> richChildren = Children(files[3]);
    ASSERT_EQ(richChildren.size(), 3u);
    EXPECT_EQ(richChildren[0]->GetName(), "File.CuePoints");
    const std::vector<wxXmlNode*> points = Children(richChildren[0]);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(Attr(points[0], "Time"), "01.500");
    EXPECT_EQ(Attr(points[0], "Name"), "Intro");
    EXPECT_EQ(Attr(points[1], "Name"), "<none>");
    EXPECT_EQ(richChildren[1]->GetName(), "MetaData");
    EXPECT_EQ(Attr(richChildren[1], "Title"), "Episode 1");
    EXPECT_EQ(richChildren[2]->GetName(), "Transcription");
    EXPECT_EQ(Attr(richChildren[2], "Revision"), "2");

    // Only the files in use, when asked.
    pool.GetInUseFiles().push_back(rich);
    auto inUse = std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, "AudioPool");
    pool.WriteElement(inUse.get(), true);
    ASSERT_EQ(Children(inUse.get()).size(), 1u);
    EXPECT_EQ(Attr(Children(inUse.get())[0], "Name"), "Rich.wav");
    EXPECT_EQ(Attr(Children(inUse.get())[0], "Id"), "1");
}

TEST_F(AudioPoolElementTest, ReadsBackWhatItWrote)
{
    Add(pool, Audio("In.wav"), 1500, 2)->SetLoudness(-14.5f);
    AudioFile* outside = Add(pool, dir.File("Desktop/a.wav"), 2000, 1);
    AddRich({ { "Intro", 1500 } });
    auto written = std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, "AudioPool");
    pool.WriteElement(written.get(), false);

    EXPECT_TRUE(other.ReadElement(written.get(), Wx(dir.Path()), "Show"));
    HoldAll(other);
    EXPECT_EQ(other.GetFolder(), Wx(dir.File("Show Files")));
    ASSERT_EQ(other.GetFiles().size(), 3u);
    AudioFile* readOutside = other.FindById(2);
    ASSERT_NE(readOutside, nullptr);
    // Relative names keep their ".." components; the file is the same.
    EXPECT_TRUE(fs::equivalent(readOutside->GetName().c_str(), outside->GetName().c_str()));
    EXPECT_EQ(readOutside->GetChannels(), 1);
    EXPECT_TRUE(readOutside->IsOK());
    AudioFile* readRich = other.FindById(3);
    ASSERT_NE(readRich, nullptr);
    auto* readPoints = dynamic_cast<CuePoints*>(readRich->GetCuePoints());
    ASSERT_NE(readPoints, nullptr);
    EXPECT_TRUE(readPoints->IsSessionMarked());
    ASSERT_EQ(readPoints->GetCount(), 1u);
    EXPECT_EQ(readPoints->GetList()[0]->GetName(), "Intro");
    EXPECT_EQ(readPoints->GetList()[0]->GetTime(), 1500);
    ASSERT_NE(dynamic_cast<MetaData*>(readRich->GetMetaData()), nullptr);
    EXPECT_EQ(N::Property::ToString(readRich->GetMetaData()->GetValue(MetaDataNames::Title())), "Episode 1");
    EXPECT_NE(dynamic_cast<N::Element*>(readRich->GetLocalValue(GetTranscriptionPropertyName())), nullptr);
    EXPECT_FLOAT_EQ(other.FindById(1)->GetLoudness(), -14.5f);

    // Written again, the element is the same document.
    auto again = std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, "AudioPool");
    other.WriteElement(again.get(), false);
    EXPECT_EQ(Text(again.release()), Text(written.release()));
}

TEST_F(AudioPoolElementTest, IdsFromTheFileAreBoundedByWhatIsThere)
{
    MakeWav(Audio("a.wav"), 100);
    MakeWav(Audio("b.wav"), 100);
    MakeWav(Audio("c.wav"), 100);
    std::unique_ptr<wxXmlNode> element = Parse("<AudioPool Path=\"Show Files\">"
                                               "<File Id=\"2000000000\" Name=\"a.wav\" Duration=\"00.100\"/>"
                                               "<File Id=\"-5\" Name=\"b.wav\" Duration=\"00.100\"/>"
                                               "<File Id=\"2\" Name=\"c.wav\" Duration=\"00.100\"/>"
                                               "<File Id=\"1\" Name=\"\"/>"
                                               "</AudioPool>");
    other.ReadElement(element.get(), Wx(dir.Path()), "Show");
    HoldAll(other);
    ASSERT_EQ(other.GetFiles().size(), 3u);
    EXPECT_LE(other.GetIdTable().size(), 5u);
    ASSERT_NE(other.FindById(2000000000), nullptr);
    EXPECT_EQ(fs::path(other.FindById(2000000000)->GetName().c_str()).filename(), "a.wav");
    ASSERT_NE(other.FindById(-5), nullptr);
    EXPECT_EQ(fs::path(other.FindById(-5)->GetName().c_str()).filename(), "b.wav");
    AudioFile* c = other.FindById(2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(fs::path(c->GetName().c_str()).filename(), "c.wav");

    // Inside the table the table answers, even when a list file carries the same id.
    other.FindById(-5)->SetId(2);
    EXPECT_EQ(other.FindById(2), c);
    // Beyond the table the list answers.
    EXPECT_EQ(other.FindById(2000000000), other.GetFiles()[0]);
    EXPECT_EQ(other.FindById(7), nullptr);
}

TEST_F(AudioPoolElementTest, FindsTheAudioFolderAndMissingFiles)
{
    fs::rename(Audio(""), dir.File("Moved Files"));
    MakeWav(dir.File("Moved Files/Here.wav"), 100);
    // Written on another machine: the folder named by "Path" is not beside the session.
    std::unique_ptr<wxXmlNode> element
        = Parse("<AudioPool Path=\"Old Files\" Location=\"C:\\Users\\x\">"
                "<File Id=\"1\" Name=\"Here.wav\" Duration=\"00.100\"/>"
                "<File Id=\"2\" Name=\"/elsewhere/Take.wav\" Duration=\"00.500\"/>"
                "</AudioPool>");
    EXPECT_TRUE(other.ReadElement(element.get(), Wx(dir.Path()), "Moved"));
    HoldAll(other);
    EXPECT_TRUE(AudioPool::IsSessionFromWindows());
    EXPECT_EQ(other.GetFolder(), Wx(dir.File("Moved Files")));
    AudioFile* here = other.FindById(1);
    ASSERT_NE(here, nullptr);
    EXPECT_TRUE(here->IsOK());
    EXPECT_EQ(here->GetChannels(), 1); // "Channels" absent
    // Missing everywhere: made in the audio folder with error 2, so that regions keep it.
    AudioFile* take = other.FindById(2);
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(take->GetStatus(), AudioFile::kStatusMissing);
    EXPECT_EQ(take->GetName(), UString(dir.File("Moved Files/Take.wav").c_str()));
    EXPECT_EQ(take->GetLengthField(), 500);
}

TEST_F(AudioPoolElementTest, FolderAndLocationForms)
{
    const struct {
        const char* path;
        const char* location;
        const char* session;
        const char* folder;
        bool windows;
    } cases[] = {
        { "Show Files", "/Users/x", "Show", "Show Files", false },
        { "", "C:\\Users\\x", "Folder", "Folder Files", true }, // found beside the session by its name
        { "Nothing Here", "\\\\server\\share", "Nobody", nullptr, false }, // at the very start: no
        { "Nothing Here", "Data\\\\Shows", "Nobody", nullptr, true },
        { "..", "/Users/x", "Nobody", nullptr, false }, // never followed out of the session folder
        { "a/../..", "", "Nobody", nullptr, false },
    };
    fs::create_directory(dir.File("Folder Files"));
    for (const auto& c : cases) {
        const std::string xml
            = std::string("<AudioPool Path=\"") + c.path + "\" Location=\"" + c.location + "\"/>";
        std::unique_ptr<wxXmlNode> element = Parse(xml);
        AudioPool::SetSessionFromWindows(!c.windows);
        EXPECT_EQ(other.ReadElement(element.get(), Wx(dir.Path()), c.session), c.folder != nullptr) << c.path;
        EXPECT_EQ(AudioPool::IsSessionFromWindows(), c.windows) << c.location;
        if (c.folder)
            EXPECT_EQ(other.GetFolder(), Wx(dir.File(c.folder))) << c.path;
        else
            EXPECT_FALSE(other.GetFolder().StartsWith(Wx(dir.Path() + "/.."))) << c.path;
    }
}

// The folder's own name and where it lies, as written; the root folder has no own name.
TEST_F(AudioPoolElementTest, WritesTheFolderAsNameAndLocation)
{
    const struct {
        const char* folder;
        const char* path;
        const char* location;
    } cases[] = {
        { "/Shows/Show Files", "Show Files", "/Shows" },
        { "/Show Files/", "Show Files", "/" },
        { "/", "", "/" },
    };
    for (const auto& c : cases) {
        AudioPool written;
        written.SetAudioPath(c.folder, false, false);
        auto element = std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, "AudioPool");
        written.WriteElement(element.get(), false);
        EXPECT_EQ(Attr(element.get(), "Path"), c.path) << c.folder;
        EXPECT_EQ(Attr(element.get(), "Location"), c.location) << c.folder;
    }
}

TEST_F(AudioPoolElementTest, LoudnessAndDynamics)
{
    const struct {
        const char* leq;
        const char* dyn;
        int ms;
        float loudness;
        float dynamics;
    } cases[] = {
        { "-20", "", 10000, -20.0f, 0.0f },
        { "-20", "", 10001, -20.0f, 0.05f },
        { "-30", "", 20000, -30.0f, 0.0f },
        { "-18,5", "0,30", 500, -18.5f, 0.3f },
        { "-", "0.5", 20000, 1e-20f, 0.0f },
    };
    for (const auto& c : cases) {
        const std::string xml = std::string("<AudioPool><File Id=\"1\" Name=\"") + dir.File("none.wav")
            + "\" Duration=\"" + std::to_string(c.ms / 1000) + "."
            + std::to_string(c.ms % 1000 + 1000).substr(1) + "\" Leq=\"" + c.leq + "\""
            + (c.dyn[0] ? std::string(" Dyn=\"") + c.dyn + "\"" : std::string()) + "/></AudioPool>";
        std::unique_ptr<wxXmlNode> element = Parse(xml);
        other.ReadElement(element.get(), Wx(dir.Path()), "Show");
        ASSERT_EQ(other.GetFiles().size(), 1u) << xml;
        EXPECT_EQ(other.GetFiles()[0]->GetLoudness(), c.loudness) << xml;
        EXPECT_FLOAT_EQ(other.GetFiles()[0]->GetDynamics(), c.dynamics) << xml;
    }
}

TEST_F(AudioPoolElementTest, FavouritesReadWithoutSessionFolder)
{
    std::unique_ptr<wxXmlNode> element
        = Parse("<AudioPool Path=\"Favourites\">"
                "<File Id=\"1\" Name=\"Jingle.wav\" Duration=\"01.000\" Channels=\"2\"/>"
                "</AudioPool>");
    EXPECT_TRUE(other.ReadElement(element.get(), wxString(), wxString()));
    HoldAll(other);
    ASSERT_EQ(other.GetFiles().size(), 1u);
    AudioFile* jingle = other.GetFiles()[0];
    EXPECT_EQ(jingle->GetStatus(), 0); // taken as there without looking
    EXPECT_FALSE(jingle->IsReadable());
    EXPECT_EQ(jingle->GetChannels(), 2);
}

TEST_F(AudioPoolElementTest, OwnCuePointsAreReadFromTheFile)
{
    MakeWav(Audio("Cart.wav"), 200);
    std::unique_ptr<wxXmlNode> element
        = Parse("<AudioPool Path=\"Show Files\">"
                "<File Id=\"1\" Name=\"Cart.wav\" Duration=\"00.200\" Meta=\"NoCart\"/>"
                "<File Id=\"2\" Name=\"Cart2.wav\" Duration=\"00.200\" Meta=\"True\"/>"
                "<File Id=\"3\" Name=\"Cues.wav\" Meta=\"NoCart\"><File.CuePoints>"
                "<CuePoint Time=\"00.000\" Name=\"Start\"/><CuePoint Time=\"01.250\"/>"
                "</File.CuePoints></File>"
                "</AudioPool>");
    other.ReadElement(element.get(), Wx(dir.Path()), "Show");
    HoldAll(other);
    AudioFile* cart = other.FindById(1);
    ASSERT_NE(cart, nullptr);
    EXPECT_TRUE(cart->GetChunkFlags() & AudioFile::kSkipPostTimers);
    EXPECT_TRUE(cart->IsOpen());
    AudioFile* missing = other.FindById(2);
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->GetChunkFlags() & AudioFile::kSkipPostTimers);
    // Cue points kept in the session file: only those after the start, marked as the session's.
    auto* points = dynamic_cast<CuePoints*>(other.FindById(3)->GetCuePoints());
    ASSERT_NE(points, nullptr);
    EXPECT_TRUE(points->IsSessionMarked());
    ASSERT_EQ(points->GetCount(), 1u);
    EXPECT_EQ(points->GetList()[0]->GetTime(), 1250);
}

TEST_F(AudioPoolElementTest, ReadingKeepsSharedFilesAndReusesThem)
{
    AudioFile* shared = Add(other, Audio("Shared.wav"), 300, 2);
    std::unique_ptr<wxXmlNode> element
        = Parse("<AudioPool Path=\"Show Files\">"
                "<File Id=\"1\" Name=\"Shared.wav\" Duration=\"00.300\" Channels=\"2\"/>"
                "</AudioPool>");
    other.ReadElement(element.get(), Wx(dir.Path()), "Show");
    ASSERT_EQ(other.GetFiles().size(), 1u);
    EXPECT_EQ(other.FindById(1), shared);
    EXPECT_EQ(shared->GetId(), 1);
}

TEST_F(AudioPoolElementTest, AiffFilesAreReadAsAiff)
{
    const std::string made = "sox -q -n -r 44100 -c 2 -b 16 '" + Audio("Song.aif") + "' trim 0 0.2";
    ASSERT_EQ(system(made.c_str()), 0);
    std::unique_ptr<wxXmlNode> element
        = Parse("<AudioPool Path=\"Show Files\">"
                "<File Id=\"1\" Name=\"Song.aif\" Duration=\"00.200\" Channels=\"2\"/>"
                "<File Id=\"2\" Name=\"Other.AIFF\" Duration=\"00.200\"/>"
                "</AudioPool>");
    other.ReadElement(element.get(), Wx(dir.Path()), "Show");
    HoldAll(other);
    EXPECT_NE(dynamic_cast<AudioFileAIFF*>(other.FindById(1)), nullptr);
    EXPECT_NE(dynamic_cast<AudioFileAIFF*>(other.FindById(2)), nullptr);
    // The header is read when the rate is asked for.
    EXPECT_EQ(other.FindFile(UString(Audio("Song.aif").c_str()), true), other.FindById(1));
}

// The process's pool is never destroyed: files read into it that nothing else holds (entries
// with ids beyond the list, a missing file, an AIFF name) are still held when the process ends,
// so the leak check at exit finds none of them. The read runs in a child that ends by exit(),
// whose exit code is the leak checker's verdict.
TEST(AudioPoolDefaultDeathTest, FilesReadIntoTheDefaultPoolAreHeldAtExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    MakeWav(dir.File("Show Files/a.wav"), 100);
    EXPECT_EXIT(
        {
            std::unique_ptr<wxXmlNode> element
                = Parse("<AudioPool Path=\"Show Files\">"
                        "<File Id=\"2000000000\" Name=\"a.wav\" Channels=\"-4\" Duration=\"-5\"/>"
                        "<File Id=\"-3\" Name=\"Gone.wav\" Duration=\"01.000\"/>"
                        "<File Id=\"1\" Name=\"b^^.aif\" Leq=\"-\"/>"
                        "</AudioPool>");
            AudioPool* pool = AudioPool::GetDefault();
            pool->ReadElement(element.get(), Wx(dir.Path()), "Show");
            std::exit(pool->GetFiles().size() == 3 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
