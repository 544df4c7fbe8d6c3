// Markers and chapters: ids, names, listeners, ripple, the session file form with chapter
// images, text import and export, and tags.
#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Markers/Markers.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/image.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A file that cannot be opened gives an empty string, so a test that compares contents should
// first make sure that they are not empty.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // Opening for output empties an existing file, so a test can write the same path again for its
    // next case.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// True for a folder as well as for a file, since any successful stat counts.
bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Two names with the same inode number on one file system are hard links to one file. A path that
// cannot be read gives 0.
ino_t Inode(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A small image whose pixels tell its orientation: red at the left, blue at the right.
wxImage* MakeImage(int width = 4, int height = 2)
{
    // The caller owns the image. With the default width of 4, columns 0 and 1 are red and 2 and 3
    // are blue, so a quarter turn, a half turn and no turn all give different pictures.
    auto* image = new wxImage(width, height);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            image->SetRGB(x, y, x < width / 2 ? 255 : 0, 0, x < width / 2 ? 0 : 255);
    return image;
}

// Green is not compared, as MakeImage leaves it at 0 everywhere.
bool SameImage(const wxImage& a, const wxImage& b)
{
    // The sizes go first because the loops below read both images with the bounds of the first
    // one.
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return false;
    for (int x = 0; x < a.GetWidth(); ++x)
        for (int y = 0; y < a.GetHeight(); ++y)
            if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetBlue(x, y) != b.GetBlue(x, y))
                return false;
    return true;
}

// Records what the listeners hear, one text per call.
class RecordingListener : public Markers::Listener {
public:
    // The event is turned into text at once, so the record stays valid after the marker is gone
    // and keeps the time and id of that moment.
    void OnMarkerChanging(int time, Marker* marker) override
    {
        events.push_back(Describe("changing", time, marker));
    }
    void OnMarkerChanged(int time, Marker* marker) override
    {
        events.push_back(Describe("changed", time, marker));
    }
    std::vector<std::string> events;

private:
    // A null marker is written as "null", which is what listeners get for a removal or a change to
    // the whole list. A move ends as "changed 150 #8", a removal as "changed 150 null".
    static std::string Describe(const char* what, int time, Marker* marker)
    {
        return std::string(what) + " " + std::to_string(time) + " "
            + (marker ? "#" + std::to_string(marker->GetId()) : "null");
    }
};

// At namespace scope, so the hook's lambda can count without capturing anything.
int g_modified = 0;

// The tests work on the one shared list that Markers::Get returns. Whatever a test leaves in it,
// or in the hooks, would reach the next test, so both are reset around each one.
class MarkersTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Handlers are registered for the whole process, so this is done once and skipped by later
        // tests.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
            wxInitAllImageHandlers();
        markers = Markers::Get();
        ASSERT_NE(markers, nullptr);
        // The order matters: the list is emptied before the counter is zeroed and the listener
        // made, so every test starts with no events and a count of 0.
        markers->Clear();
        g_modified = 0;
        GetMarkersHooks().SetUnsavedChanges = [] { ++g_modified; };
        listener = std::make_unique<RecordingListener>();
    }
    void TearDown() override
    {
        // The listener goes before the list is cleared, so it does not hear the clean-up. The
        // hooks are reset last, which drops the counting lambda.
        listener.reset();
        markers->Clear();
        GetMarkersHooks() = MarkersHooks();
    }

    // The ids come in list order, so comparing them checks the order of the list as well as its
    // contents.
    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (const Marker* marker : markers->GetList())
            ids.push_back(marker->GetId());
        return ids;
    }

    // The caller owns the returned node: the tests either hold it in a unique_ptr or hand it to a
    // document as its root.
    wxXmlNode* SaveToNode(const wxString& folder, bool saveImages)
    {
        auto* node = new wxXmlNode(wxXML_ELEMENT_NODE, "Markers");
        markers->Save(node, folder, saveImages);
        return node;
    }

    // Points to the shared list, so the fixture never deletes it.
    Markers* markers = nullptr;
    std::unique_ptr<RecordingListener> listener;
    TempDir temp;
};

// ---------------------------------------------------------------------------------------------

TEST(Marker, TypesMakeMarkersByName)
{
    for (const char* name : { "Marker", "CuePoint" }) {
        // The Ref keeps the created object alive, and the plain pointer below may be used just as
        // long as it exists.
        N::Ref<N::Property> made(N::PropertyType::CreateByName(name));
        // The cast has to succeed for "CuePoint" too, so a cue point is also a Marker and starts
        // with the same values.
        auto* marker = dynamic_cast<Marker*>(made.get());
        ASSERT_NE(marker, nullptr) << name;
        EXPECT_EQ(N::PropertyType::GetName(marker->GetType()), name);
        // -1 means not set yet, for the time as for the id.
        EXPECT_EQ(marker->GetTime(), -1);
        EXPECT_EQ(marker->GetId(), -1);
        EXPECT_TRUE(marker->GetName().IsEmpty());
        EXPECT_EQ(marker->GetFlags(), 0u);
        EXPECT_EQ(marker->GetImageZoom(), 1.0f);
    }
}

TEST(Marker, TagNames)
{
    // The whole name has to match, in the right case: "AU" is too short, "AUDio" too long and
    // "aud" in lower case. "MRKx" and "OUT" count as tags although the tag menu does not offer
    // them.
    const struct {
        const char* name;
        bool tag;
    } cases[] = {
        { "AUDs", true },
        { "AUDe", true },
        { "SEC", true },
        { "TER", true },
        { "MRKx", true },
        { "OUT", true },
        { "INTs", true },
        { "SEGe", true },
        { "AU", false },
        { "AUDio", false },
        { "Intro", false },
        { "", false },
        { "aud", false },
        { "XYZ", false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsMarkerTag(c.name), c.tag) << c.name;
        // The free function and the marker's own test must agree for every name in the table.
        Marker marker(0, c.name, 3);
        EXPECT_EQ(marker.IsTag(), c.tag) << c.name;
    }
}

TEST(Marker, LinkPropertiesFollowTheLink)
{
    Marker marker(100, "Intro", 3);
    marker.SetLink("https://example.org/a", "More");
    EXPECT_EQ(N::Property::ToString(marker.GetLocalValue(MarkerNames::URL())), "https://example.org/a");
    EXPECT_EQ(N::Property::ToString(marker.GetLocalValue(MarkerNames::Title())), "More");
    // Empty strings remove the two properties instead of storing empty values, so the local
    // lookups give null while GetURL still returns an empty string.
    marker.SetLink("", "");
    EXPECT_EQ(marker.GetLocalValue(MarkerNames::URL()), nullptr);
    EXPECT_EQ(marker.GetLocalValue(MarkerNames::Title()), nullptr);
    EXPECT_TRUE(marker.GetURL().IsEmpty());
}

TEST(Marker, RotationTurnsTheLoadedImage)
{
    Marker marker(0, "A", 3);
    wxImage* original = MakeImage();
    // A wxImage shares its pixels when it is copied by assignment. Copy() makes separate pixels,
    // so the reference cannot change along with the marker's image. It has to be taken before the
    // marker gets the original.
    const wxImage reference = original->Copy();
    marker.SetImageData(original);
    // The path "-" marks an image that exists in memory and has no file yet.
    EXPECT_EQ(marker.GetImagePath(), "-");

    marker.SetImageRotation(90);
    EXPECT_TRUE(SameImage(*marker.GetImage(), reference.Rotate90(true)));
    marker.SetImageRotation(90); // the same angle again: no turn
    EXPECT_TRUE(SameImage(*marker.GetImage(), reference.Rotate90(true)));
    // The angle is absolute, not added to the last one: 180 after 90 gives a half turn in all, not
    // three quarters.
    marker.SetImageRotation(180);
    EXPECT_TRUE(SameImage(*marker.GetImage(), reference.Rotate180()));
    marker.SetImageRotation(90);
    // Quarter turns lose no pixels, so going back to 0 has to give exactly the first image.
    marker.SetImageRotation(0);
    EXPECT_TRUE(SameImage(*marker.GetImage(), reference));
}

TEST(Marker, ImageFromFileIsTurnedByItsRotation)
{
    // This test does without the fixture, so it registers the image handlers itself.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    TempDir temp;
    std::unique_ptr<wxImage> reference(MakeImage());
    const std::string file = temp.File("pic.png");
    // PNG is lossless, so pixels read back from the file can be compared exactly.
    ASSERT_TRUE(reference->SaveFile(file, wxBITMAP_TYPE_PNG));

    const struct {
        int rotation;
        wxImage expected;
    } cases[] = {
        { 0, *reference }, { 90, reference->Rotate90(true) }, { -90, reference->Rotate90(false) },
        { 180, reference->Rotate180() },
        { 270, reference->Rotate90(false) }, // three quarters clockwise is one back
    };
    for (const auto& c : cases) {
        Marker marker(0, "A", 3);
        marker.SetImage(UString(file.c_str()));
        // The rotation is set before the image is first asked for, so it has to be applied to the
        // image that comes from the file.
        marker.SetImageRotation(c.rotation);
        wxImage* image = marker.GetImage();
        ASSERT_NE(image, nullptr) << c.rotation;
        EXPECT_TRUE(SameImage(*image, c.expected)) << c.rotation;
        // The second call must return the same object, not load and turn the file again.
        EXPECT_EQ(marker.GetImage(), image) << "kept for later calls";
    }

    Marker missing(0, "B", 4);
    missing.SetImage(UString(temp.File("none.png").c_str()));
    // A path without a file gives null, so callers of GetImage have to check the result.
    EXPECT_EQ(missing.GetImage(), nullptr);
    WriteBytes(temp.File("broken.png"), "not an image");
    Marker broken(0, "C", 5);
    broken.SetImage(UString(temp.File("broken.png").c_str()));
    EXPECT_EQ(broken.GetImage(), nullptr);
    // Failing to read the image does not clear the path, so the reference to the file is not lost.
    EXPECT_EQ(broken.GetImagePath(), UString(temp.File("broken.png").c_str()));
}

TEST(Marker, AssignmentCopiesContentNotPlace)
{
    Marker source(5000, "Chapter one", 7);
    source.SetFlags(Marker::kChapter);
    source.SetLink("https://example.org", "Site");
    source.SetImageData(MakeImage());
    source.SetImageOffset(wxPoint(3, 4));
    source.SetImageZoom(2.0f);
    source.SetImageRotation(90);

    Marker target(100, "Old", 3);
    // The target has an image of its own and another size, so the assignment has to replace it
    // rather than just fill a gap.
    target.SetImageData(MakeImage(6, 6));
    // Name, link, image and the image's settings come over. Time, id and flags stay the target's
    // own, so the chapter bit of the source does not appear.
    target = source;
    EXPECT_EQ(target.GetName(), "Chapter one");
    EXPECT_EQ(target.GetURL(), "https://example.org");
    EXPECT_EQ(N::Property::ToString(target.GetLocalValue(MarkerNames::Title())), "Site");
    EXPECT_EQ(target.GetImageOffset(), wxPoint(3, 4));
    EXPECT_EQ(target.GetImageZoom(), 2.0f);
    EXPECT_EQ(target.GetImagePath(), "-");
    EXPECT_EQ(target.GetImageRotation(), 90);
    ASSERT_NE(target.GetImage(), nullptr);
    EXPECT_TRUE(SameImage(*target.GetImage(), *source.GetImage())) << "the other's image is shared";
    // Equal pixels in two separate wxImage objects: neither marker holds a pointer to the object
    // of the other.
    EXPECT_NE(target.GetImage(), source.GetImage());
    EXPECT_EQ(target.GetTime(), 100);
    EXPECT_EQ(target.GetId(), 3);
    EXPECT_EQ(target.GetFlags(), 0u);
}

// ---------------------------------------------------------------------------------------------

TEST_F(MarkersTest, AddChoosesIdsAndNames)
{
    // Ids 1 and 2 belong to the range markers, so the first free id is 3 even in an empty list.
    // The default name is built from the id that was chosen.
    Marker* first = markers->Add(1000, -1, "", false);
    EXPECT_EQ(first->GetId(), 3);
    EXPECT_EQ(first->GetName(), "Marker 3");

    markers->Clear();
    markers->Add(10, 1, "Start", false);
    markers->Add(20, 2, "End", false);
    markers->Add(30, 5, "Five", false);
    // A new id is one more than the highest in use, 5 + 1 = 6. The gaps at 3 and 4 are not filled.
    EXPECT_EQ(markers->Add(40, -1, "Next", false)->GetId(), 6);
    EXPECT_EQ(markers->Add(50, 7, "", true)->GetName(), "Marker 7");
    EXPECT_EQ(markers->Add(0, 4, "Four", false)->GetId(), 4);
    // The list is kept in the order of ids. Id 4 was added last and still stands between 2 and 5.
    EXPECT_EQ(Ids(), (std::vector<int> { 1, 2, 4, 5, 6, 7 }));

    // An existing id moves that marker and keeps its name; the chapter bit follows the call.
    Marker* five = markers->FindById(5);
    // Both bits are set so that the next call can show that it clears the chapter bit and leaves
    // kRAD alone.
    five->SetFlags(Marker::kChapter | Marker::kRAD);
    listener->events.clear();
    EXPECT_EQ(markers->Add(3333, 5, "Other", false), five);
    EXPECT_EQ(five->GetName(), "Five");
    EXPECT_EQ(five->GetTime(), 3333);
    EXPECT_EQ(five->GetFlags(), Marker::kRAD);
    // The first event carries the old time and the second the new one, so a listener can update
    // both places.
    EXPECT_EQ(listener->events, (std::vector<std::string> { "changing 30 #5", "changed 3333 #5" }));
    EXPECT_EQ(markers->GetCount(), 6u);

    // A list read in a file's order, not in id order, still gives a free id.
    wxXmlDocument document;
    wxStringInputStream stream("<Markers><Marker Id=\"5\" Time=\"1.000\"/><Marker Id=\"3\" Time=\"2.000\"/>"
                               "<Marker Id=\"4\" Time=\"3.000\"/></Markers>");
    ASSERT_TRUE(document.Load(stream));
    // The list now holds 5, 3, 4 in that order. Adding one to the last id would give 5, which is
    // taken, so the highest id has to be searched for.
    markers->Load(document.GetRoot(), "");
    EXPECT_EQ(markers->Add(4000, -1, "New", false)->GetId(), 6);
    // Adding a marker also puts the loaded ones into id order.
    EXPECT_EQ(Ids(), (std::vector<int> { 3, 4, 5, 6 }));
}

TEST_F(MarkersTest, OnlyOrdinaryMarkersMarkTheSessionModified)
{
    markers->Add(10, 1, "Start", false);
    markers->Add(20, 2, "End", false);
    // Range markers can be added and moved without marking the session as modified.
    markers->Move(markers->FindById(2), 30);
    EXPECT_EQ(g_modified, 0);
    Marker* marker = markers->Add(100, -1, "A", false);
    EXPECT_EQ(g_modified, 1);
    // Renaming and changing the id do not call the hook, although listeners do hear of both.
    // Adding, moving and removing an ordinary marker call it once each.
    markers->Rename(marker, "B");
    markers->SetId(marker, 9);
    EXPECT_EQ(g_modified, 1);
    markers->Move(marker, 200);
    EXPECT_EQ(g_modified, 2);
    markers->Remove(marker);
    EXPECT_EQ(g_modified, 3);
    // Removing a range marker does not count as a modification either.
    markers->Remove(markers->FindById(1));
    EXPECT_EQ(g_modified, 3);
}

TEST_F(MarkersTest, ListenersHearEveryChange)
{
    Marker* a = markers->Add(100, -1, "A", false);
    markers->Rename(a, "AA");
    // The event for a new id already carries that id, so the record shows "#8" and not "#3".
    markers->SetId(a, 8);
    EXPECT_TRUE(markers->Move(a, 150));
    markers->Remove(a);
    // The list is already empty here, and clearing it still sends its notification, with time -1
    // and no marker.
    markers->Clear();
    // A move is the one operation here that also announces itself beforehand. The removal sends
    // the marker's last time, 150, with null in place of the marker.
    EXPECT_EQ(listener->events,
        (std::vector<std::string> { "changed 100 #3", "changed 100 #3", "changed 100 #8", "changing 100 #8",
            "changed 150 #8", "changed 150 null", "changed -1 null" }));

    // A listener that goes hears nothing more; one made later registers.
    RecordingListener second;
    listener.reset();
    markers->Add(10, -1, "B", false);
    EXPECT_EQ(second.events, (std::vector<std::string> { "changed 10 #3" }));
}

TEST_F(MarkersTest, ListenersMayGoDuringANotification)
{
    // Destroys another listener from inside a notification. The victim registered after this one,
    // so the loop that notifies has not reached it yet and must not call it any more.
    struct Dropper : Markers::Listener {
        // Points to the owning unique_ptr, not to the listener, so the test can see afterwards
        // that it is empty.
        std::unique_ptr<RecordingListener>* victim = nullptr;
        void OnMarkerChanging(int, Marker*) override { }
        // From the second notification on the pointer is already empty, and resetting it again
        // does nothing.
        void OnMarkerChanged(int, Marker*) override { victim->reset(); }
    };
    Dropper dropper;
    auto later = std::make_unique<RecordingListener>();
    dropper.victim = &later;
    markers->Add(10, -1, "A", false);
    EXPECT_EQ(later, nullptr);
    // The listener that registered earlier hears the event exactly once, so the removal does not
    // make the loop start over.
    EXPECT_EQ(listener->events, (std::vector<std::string> { "changed 10 #3" }));
    markers->Add(20, -1, "B", false);
    EXPECT_EQ(listener->events.size(), 2u);
}

TEST_F(MarkersTest, OperationsOnForeignMarkersDoNothing)
{
    // The stranger has id 3, the same id the list's own marker gets below. Membership therefore
    // has to be decided by the object, not by its id.
    Marker stranger(500, "Stranger", 3);
    markers->Add(100, -1, "A", false);
    listener->events.clear();
    EXPECT_FALSE(markers->Move(&stranger, 900));
    markers->Rename(&stranger, "X");
    markers->SetId(&stranger, 9);
    markers->Remove(&stranger);
    EXPECT_TRUE(listener->events.empty());
    EXPECT_EQ(stranger.GetTime(), 500);
    EXPECT_EQ(stranger.GetName(), "Stranger");
    // The reference count is unchanged, so Remove did not release a reference that the list never
    // had.
    EXPECT_EQ(stranger.GetCount(), 1u);
}

TEST_F(MarkersTest, Lookups)
{
    markers->Add(1000, 1, "Range start", false);
    markers->Add(5000, -1, "A", false);
    markers->Add(2000, -1, "B", false);
    int id = 0;
    // Indexes follow the id order 1, 3, 4, so index 1 is "A" although its time is the latest. The
    // second argument is optional and receives the id.
    EXPECT_EQ(markers->GetAt(1, &id)->GetName(), "A");
    EXPECT_EQ(id, 3);
    // An index outside the list, on either side, gives null.
    EXPECT_EQ(markers->GetAt(-1), nullptr);
    EXPECT_EQ(markers->GetAt(3), nullptr);
    EXPECT_EQ(markers->FindByName("B")->GetId(), 4);
    EXPECT_EQ(markers->FindByName("C"), nullptr);
    EXPECT_EQ(markers->FindById(4)->GetName(), "B");
    EXPECT_EQ(markers->FindById(9), nullptr);

    // The tolerance reaches forward from the given time. 4990 with 10 just reaches 5000, 4989 ends
    // at 4999, and 5001 has already passed the marker. Markers 1 and 2 are considered only when
    // reserved is true, so time 1000 finds nothing without it.
    const struct {
        int time;
        bool reserved;
        int tolerance;
        const char* found;
    } cases[] = {
        { 5000, false, 0, "A" },
        { 4990, false, 10, "A" },
        { 4989, false, 10, nullptr },
        { 5001, false, 10, nullptr },
        { 1000, false, 0, nullptr },
        { 1000, true, 0, "Range start" },
        { 1500, false, 600, "B" },
    };
    for (const auto& c : cases) {
        Marker* found = markers->FindNear(c.time, c.reserved, c.tolerance);
        if (c.found)
            EXPECT_TRUE(found && found->GetName() == c.found) << c.time;
        else
            EXPECT_EQ(found, nullptr) << c.time;
    }
}

TEST_F(MarkersTest, RippleOfACutAndItsUndo)
{
    // Holds what the cut takes out, so that undoing it can bring back the same objects.
    Markers holding;
    markers->Add(500, -1, "Before", false);
    Marker* cut = markers->Add(1500, -1, "Cut", false);
    markers->Add(3000, -1, "After", false);
    listener->events.clear();
    g_modified = 0;

    // Takes out the span from 1000 to 2000. The marker at 1500 goes to holding, and the one at
    // 3000 moves back by the length of the span to 2000.
    markers->Ripple(1000, 2000, true, false, &holding);
    EXPECT_EQ(markers->GetCount(), 2u);
    EXPECT_EQ(markers->FindByName("Before")->GetTime(), 500);
    EXPECT_EQ(markers->FindByName("After")->GetTime(), 2000);
    EXPECT_EQ(holding.GetCount(), 1u);
    EXPECT_EQ(holding.GetAt(0), cut);
    // The whole ripple sends one notification, with the start of the span and no marker, and marks
    // the session modified once.
    EXPECT_EQ(listener->events, (std::vector<std::string> { "changed 1000 null" }));
    EXPECT_EQ(g_modified, 1);

    // Meanwhile a new marker takes the held marker's id.
    EXPECT_EQ(markers->Add(9000, 4, "Taken", false)->GetId(), 4);
    // Opens the same span again: markers from 1000 on move up by 1000, so "Taken" goes from 9000
    // to 10000. The held marker returns at its own 1500 and must not be shifted as well.
    markers->Ripple(1000, 2000, false, false, &holding);
    EXPECT_EQ(markers->FindByName("After")->GetTime(), 3000);
    EXPECT_EQ(markers->FindByName("Taken")->GetTime(), 10000);
    ASSERT_EQ(markers->FindByName("Cut"), cut);
    EXPECT_EQ(cut->GetTime(), 1500);
    // The marker had id 4 before. That id is taken now, so it gets one more than the highest in
    // use, 5 + 1 = 6.
    EXPECT_EQ(cut->GetId(), 6);
    EXPECT_EQ(Ids(), (std::vector<int> { 3, 4, 5, 6 }));
    EXPECT_EQ(holding.GetCount(), 1u) << "held markers stay held";
    EXPECT_EQ(cut->GetCount(), 2u) << "one reference each in the list and in holding";

    // Undoing twice does not bring the same marker in twice.
    markers->Ripple(1000, 2000, false, false, &holding);
    EXPECT_EQ(markers->GetCount(), 4u);
}

TEST_F(MarkersTest, RippleMovesTheSideThatMoves)
{
    // The span is 1000 long. With before false the later markers move, back for a removal and
    // forward for an insertion. With before true the later ones stay and those ahead of the span
    // move instead: 500 becomes 1500 for a removal and -500 for an insertion.
    const struct {
        bool removed, before;
        int expected[3]; // markers at 500, 1500 (gone when -1), 3000
    } cases[] = {
        { true, false, { 500, -1, 2000 } },
        { false, false, { 500, 2500, 4000 } },
        { true, true, { 1500, -1, 3000 } },
        { false, true, { -500, 1500, 3000 } },
    };
    for (const auto& c : cases) {
        markers->Clear();
        markers->Add(500, -1, "a", false);
        markers->Add(1500, -1, "b", false);
        markers->Add(3000, -1, "c", false);
        // Without a holding list the markers inside a removed span are simply dropped.
        markers->Ripple(1000, 2000, c.removed, c.before, nullptr);
        const char* names[] = { "a", "b", "c" };
        for (int i = 0; i < 3; ++i) {
            Marker* marker = markers->FindByName(names[i]);
            // The index is tested too, because -500 in the last row is a real time and not the
            // sign for a missing marker.
            if (c.expected[i] < 0 && i == 1)
                EXPECT_EQ(marker, nullptr) << c.removed << c.before;
            else
                EXPECT_TRUE(marker && marker->GetTime() == c.expected[i])
                    << names[i] << " " << c.removed << c.before;
        }
    }

    // Nothing moves for an empty span: no notification.
    listener->events.clear();
    markers->Ripple(100, 100, true, false, nullptr);
    EXPECT_TRUE(listener->events.empty());
}

TEST_F(MarkersTest, OffsetIdsMakesRoomForTheRangeMarkers)
{
    markers->Add(0, 1, "x", false);
    markers->Add(0, 2, "y", false);
    markers->Add(0, 3, "z", false);
    listener->events.clear();
    // Every id goes up by 2, so 1, 2, 3 become 3, 4, 5 and the two reserved ids are free.
    // Listeners get one notification for the whole list.
    markers->OffsetIds();
    EXPECT_EQ(Ids(), (std::vector<int> { 3, 4, 5 }));
    EXPECT_EQ(listener->events, (std::vector<std::string> { "changed -1 null" }));
}

// ---------------------------------------------------------------------------------------------
// The session file form

TEST_F(MarkersTest, WritesAttributesInOrder)
{
    // 62500 ms is 1 minute and 2.5 seconds, written as "01:02.500".
    Marker* marker = markers->Add(62500, -1, "Intro", true);
    marker->SetFlags(Marker::kChapter | Marker::kRAD);
    marker->SetImageOffset(wxPoint(12, -4));
    marker->SetImageZoom(1.5f);
    // Angles are written in the range around zero, so three quarters clockwise comes out as "-90".
    marker->SetImageRotation(270);
    marker->SetLink("https://example.org", "Site");
    N::Property maps(UString("geo:1,2"));
    marker->SetValue(MarkerNames::MapsURL(), &maps);
    std::unique_ptr<wxXmlNode> node(SaveToNode("", false));
    wxXmlNode* child = node->GetChildren();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetName(), "Marker");
    std::vector<std::string> attributes;
    // Walking the attributes as a chain checks their order, which looking them up by name would
    // not.
    for (wxXmlAttribute* a = child->GetAttributes(); a; a = a->GetNext())
        attributes.push_back((a->GetName() + "=" + a->GetValue()).ToStdString());
    EXPECT_EQ(attributes,
        (std::vector<std::string> { "Id=3", "Name=Intro", "Time=01:02.500", "Type=Chapter RAD",
            "ImageOffset=12, -4", "ImageZoom=1.5", "ImageRotate=-90", "Title=Site", "URL=https://example.org",
            "MapsURL=geo:1,2" }));
    // The folder is written only when an image in it is referred to, and this marker has none.
    EXPECT_FALSE(node->HasAttribute("Path"));
}

TEST_F(MarkersTest, WrittenValueForms)
{
    // Bit 1 and bit 2 each write "Chapter", bit 4 writes "RAD". Equal offsets are shortened to one
    // number. A rotation is reduced to a quarter turn, so -270 is written as 90, and 360 and 45
    // are left out.
    const struct {
        uint32_t flags;
        wxPoint offset;
        int rotation;
        const char* type;
        const char* imageOffset;
        const char* rotate;
    } cases[] = {
        { 5, { 0, 0 }, 0, "Chapter RAD", nullptr, nullptr },
        { 4, { 8, 8 }, 90, "RAD", "8", "90" },
        { 2, { 0, 3 }, 180, "Chapter", "0, 3", "180" },
        { 0, { 0, 0 }, 45, nullptr, nullptr, nullptr },
        { 1, { 0, 0 }, 360, "Chapter", nullptr, nullptr },
        { 0, { 0, 0 }, -270, nullptr, nullptr, "90" },
    };
    for (const auto& c : cases) {
        markers->Clear();
        Marker* marker = markers->Add(0, -1, "M", false);
        marker->SetFlags(c.flags);
        marker->SetImageOffset(c.offset);
        marker->SetImageRotation(c.rotation);
        std::unique_ptr<wxXmlNode> node(SaveToNode("", false));
        wxXmlNode* child = node->GetChildren();
        // A null expectation means that the attribute has to be missing altogether, not that it is
        // empty.
        auto check = [&](const char* name, const char* expected) {
            if (expected)
                EXPECT_EQ(child->GetAttribute(name), expected) << name << " " << c.flags;
            else
                EXPECT_FALSE(child->HasAttribute(name)) << name << " " << c.flags;
        };
        check("Type", c.type);
        check("ImageOffset", c.imageOffset);
        check("ImageRotate", c.rotate);
        // The zoom keeps its default of 1 in every case and is therefore not written.
        check("ImageZoom", nullptr);
    }
}

TEST_F(MarkersTest, MarkersGoBeforeOtherChildrenInListOrder)
{
    markers->Add(0, -1, "a", false);
    markers->Add(0, -1, "b", false);
    wxXmlNode node(wxXML_ELEMENT_NODE, "Markers");
    // The parent node owns the child and frees it, so nothing has to be deleted here.
    node.AddChild(new wxXmlNode(wxXML_ELEMENT_NODE, "Other"));
    // The child that is already there moves behind the markers, which still keep their own order.
    markers->Save(&node, "", false);
    std::vector<std::string> order;
    for (wxXmlNode* child = node.GetChildren(); child; child = child->GetNext())
        order.push_back((child->GetName() + ":" + child->GetAttribute("Name")).ToStdString());
    EXPECT_EQ(order, (std::vector<std::string> { "Marker:a", "Marker:b", "Other:" }));
}

TEST_F(MarkersTest, ReadsTheSessionFileForm)
{
    wxXmlDocument document;
    // The reader takes more forms than the writer makes: flags in either order, a comma in the
    // zoom, and elements named Chapter.
    wxString xml
        = "<Markers Path=\"Audio Files\">"
          "<Marker Id=\"3\" Name=\"Intro\" Time=\"01:02.500\" Type=\"RAD Chapter\" ImageOffset=\"12, -4\""
          " ImageZoom=\"1,5\" ImageRotate=\"90\" URL=\"https://a.b\" Title=\"T\" MapsURL=\"geo:1\" "
          "WikiURL=\"w\"/>"
          "<Chapter Name=\"NoId\" Time=\"10.000\" ImageOffset=\"8\" Image=\"pic.jpg\"/>"
          "<Marker Id=\"\" Name=\"\" Time=\"\" Type=\"Plain\" Image=\"/abs/pic.png\"/>"
          "</Markers>";
    wxStringInputStream stream(xml);
    ASSERT_TRUE(document.Load(stream));
    // Loading replaces the list, so this pointer must not be used after the call.
    Marker* stale = markers->Add(1, -1, "stale", false);
    (void)stale;
    listener->events.clear();
    EXPECT_TRUE(markers->Load(document.GetRoot(), "/base"));
    // Two events for the list as a whole and none for single markers, however many are read.
    EXPECT_EQ(listener->events, (std::vector<std::string> { "changed -1 null", "changed -1 null" }));
    ASSERT_EQ(markers->GetCount(), 3u);

    Marker* a = markers->GetAt(0);
    EXPECT_EQ(a->GetId(), 3);
    EXPECT_EQ(a->GetName(), "Intro");
    EXPECT_EQ(a->GetTime(), 62500);
    EXPECT_EQ(a->GetFlags(), Marker::kChapter | Marker::kRAD);
    EXPECT_EQ(a->GetImageOffset(), wxPoint(12, -4));
    EXPECT_FLOAT_EQ(a->GetImageZoom(), 1.5f);
    EXPECT_EQ(a->GetImageRotation(), 90);
    EXPECT_EQ(a->GetURL(), "https://a.b");
    EXPECT_EQ(a->GetTitle(), "T");
    EXPECT_EQ(N::Property::ToString(a->GetLocalValue(MarkerNames::MapsURL())), "geo:1");
    EXPECT_EQ(N::Property::ToString(a->GetLocalValue(MarkerNames::WikiURL())), "w");
    // The Path attribute alone gives no image path. The marker needs an Image attribute too.
    EXPECT_TRUE(a->GetImagePath().IsEmpty());

    Marker* b = markers->GetAt(1);
    // A missing id is kept as -1 and no free one is assigned while loading.
    EXPECT_EQ(b->GetId(), -1);
    EXPECT_EQ(b->GetTime(), 10000);
    // A single number stands for both coordinates, the counterpart of the short form that is
    // written.
    EXPECT_EQ(b->GetImageOffset(), wxPoint(8, 8));
    // A relative name is joined from three parts: the base folder, the Path attribute and the
    // Image attribute.
    EXPECT_EQ(b->GetImagePath(), "/base/Audio Files/pic.jpg");
    EXPECT_EQ(b->GetLocalValue(MarkerNames::URL()), nullptr);

    Marker* c = markers->GetAt(2);
    // An unknown word in Type sets no flag, an empty Time reads as 0, and an absolute image path
    // is taken as it is.
    EXPECT_EQ(c->GetFlags(), 0u);
    EXPECT_EQ(c->GetTime(), 0);
    EXPECT_EQ(c->GetImagePath(), "/abs/pic.png");
}

TEST_F(MarkersTest, SessionFileRoundTripKeepsIdsFlagsAndLinks)
{
    markers->Add(1000, 1, "Range start", false);
    markers->Add(2000, 2, "Range end", false);
    // The quotes, the ampersand and the angle brackets have to survive the escaping in XML. The
    // time is 1 hour, 2 minutes and 3.004 seconds.
    Marker* chapter = markers->Add(3723004, -1, "Chapter \"one\" & <two>", true);
    chapter->SetLink("https://example.org/?a=1&b=2", "Link title");
    chapter->SetImageOffset(wxPoint(5, 6));
    // 0.75 has an exact binary form, so the value can be compared for equality after its way
    // through text.
    chapter->SetImageZoom(0.75f);
    chapter->SetImageRotation(-90);
    Marker* rad = markers->Add(5, 9, "RAD", false);
    rad->SetFlags(Marker::kRAD);
    N::Property wiki(UString("https://wiki.example.org"));
    rad->SetValue(MarkerNames::WikiURL(), &wiki);

    wxXmlDocument document;
    // The document takes over the node and deletes it together with itself.
    document.SetRoot(SaveToNode("", false));
    const std::string file = temp.File("markers.xml");
    ASSERT_TRUE(document.Save(file));

    // A second list beside the shared one, so the original is still there for the comparison.
    Markers copy;
    wxXmlDocument reread;
    ASSERT_TRUE(reread.Load(file));
    EXPECT_TRUE(copy.Load(reread.GetRoot(), ""));
    ASSERT_EQ(copy.GetCount(), markers->GetCount());
    for (size_t i = 0; i < copy.GetCount(); ++i) {
        // Comparing by index checks that the order survives as well, with the range markers
        // included.
        const Marker* x = markers->GetAt(int(i));
        const Marker* y = copy.GetAt(int(i));
        EXPECT_EQ(x->GetId(), y->GetId());
        EXPECT_EQ(x->GetName(), y->GetName());
        EXPECT_EQ(x->GetTime(), y->GetTime());
        EXPECT_EQ(x->GetFlags(), y->GetFlags());
        EXPECT_EQ(x->GetURL(), y->GetURL());
        EXPECT_EQ(x->GetTitle(), y->GetTitle());
        EXPECT_EQ(x->GetImageOffset(), y->GetImageOffset());
        EXPECT_EQ(x->GetImageZoom(), y->GetImageZoom());
        EXPECT_EQ(x->GetImageRotation(), y->GetImageRotation());
        EXPECT_EQ(N::Property::ToString(x->GetLocalValue(MarkerNames::WikiURL())),
            N::Property::ToString(y->GetLocalValue(MarkerNames::WikiURL())));
    }
}

// ---------------------------------------------------------------------------------------------
// Chapter images

TEST_F(MarkersTest, InMemoryImagesOfUnnamedMarkersAreNumbered)
{
    const std::string audio = temp.File("Audio Files");
    ASSERT_EQ(mkdir(audio.c_str(), 0700), 0);
    Marker* a = markers->Add(0, -1, "", true);
    // Add has filled in a default name, so the empty one has to be set afterwards.
    a->SetName("");
    a->SetImageData(MakeImage());
    // The name "-" counts as no name, and the image is numbered as for an empty one.
    Marker* b = markers->Add(1000, -1, "-", true);
    b->SetImageData(MakeImage(8, 4));

    std::unique_ptr<wxXmlNode> node(SaveToNode(audio, true));
    // Just the last part of the folder is stored, and loading joins it to the folder of the
    // session.
    EXPECT_EQ(node->GetAttribute("Path"), "Audio Files");
    wxXmlNode* first = node->GetChildren();
    EXPECT_EQ(first->GetAttribute("Image"), "Img1.jpg");
    EXPECT_EQ(first->GetNext()->GetAttribute("Image"), "Img2.jpg");
    EXPECT_TRUE(Exists(audio + "/Img1.jpg"));
    EXPECT_TRUE(Exists(audio + "/Img2.jpg"));
    // Once written, the image has a real path in place of "-", so a later save does not treat it
    // as unsaved.
    EXPECT_EQ(a->GetImagePath(), UString((audio + "/Img1.jpg").c_str()));
    EXPECT_NE(a->GetImage(), nullptr) << "the loaded image stays";

    // Read back beside the session, the images come from the files.
    Markers copy;
    EXPECT_TRUE(copy.Load(node.get(), temp.Path()));
    wxImage* image = copy.GetAt(1)->GetImage();
    ASSERT_NE(image, nullptr);
    // JPEG changes pixels, so the sizes are compared. 8 by 4 also tells this image from the other
    // marker's 4 by 2.
    EXPECT_EQ(image->GetWidth(), 8);
    EXPECT_EQ(image->GetHeight(), 4);
}

TEST_F(MarkersTest, InMemoryImagesNeedAUserSaveAndAFolder)
{
    Marker* a = markers->Add(0, -1, "Intro", true);
    a->SetImageData(MakeImage());
    for (bool saveImages : { false, true }) {
        // The loop tries the two halves of the condition: first a folder without the permission to
        // save images, then the permission without a folder. Neither may write a file or an
        // attribute.
        std::unique_ptr<wxXmlNode> node(SaveToNode(saveImages ? "" : temp.Path(), saveImages));
        EXPECT_FALSE(node->GetChildren()->HasAttribute("Image"));
        EXPECT_FALSE(node->HasAttribute("Path"));
    }
    EXPECT_FALSE(Exists(temp.File("Intro.jpg")));
    EXPECT_EQ(a->GetImagePath(), "-");

    // No image in memory behind the "-": nothing to write.
    Marker* b = markers->Add(0, -1, "Empty", true);
    // Setting a null image leaves nothing to save, so the attribute has to be missing even in a
    // full save.
    b->SetImageData(nullptr);
    std::unique_ptr<wxXmlNode> node(SaveToNode(temp.Path(), true));
    EXPECT_FALSE(node->GetChildren()->GetNext()->HasAttribute("Image"));
}

TEST_F(MarkersTest, ImageFileNamesComeFromCleanedNames)
{
    // Separators and tabs become blanks, so a name cannot lead into another folder. A name of
    // nothing but dots cannot serve as a file name and falls back to the numbered form.
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        { "Intro", "Intro.jpg" },
        { "../../escape", ".. .. escape.jpg" },
        { "a/b\\c", "a b c.jpg" },
        { "..", "Img1.jpg" },
        { "Tab\there", "Tab here.jpg" },
    };
    for (const auto& c : cases) {
        // A new folder for each case, so the files of one case cannot influence the names chosen
        // in the next.
        TempDir folder;
        markers->Clear();
        Marker* marker = markers->Add(0, -1, c.name, true);
        marker->SetImageData(MakeImage());
        std::unique_ptr<wxXmlNode> node(SaveToNode(folder.Path(), true));
        EXPECT_EQ(node->GetChildren()->GetAttribute("Image"), c.file) << c.name;
        EXPECT_TRUE(Exists(folder.File(c.file))) << c.name;
        EXPECT_EQ(marker->GetImagePath(), UString(folder.File(c.file).c_str())) << c.name;
    }
    EXPECT_FALSE(Exists(temp.Path() + "/../escape.jpg"));
}

TEST_F(MarkersTest, AnotherMarkersImageIsNeverReplaced)
{
    Marker* first = markers->Add(0, -1, "Intro", true);
    first->SetImageData(MakeImage(4, 2));
    std::unique_ptr<wxXmlNode> saved(SaveToNode(temp.Path(), true));
    const std::string firstFile = temp.File("Intro.jpg");
    // The bytes are kept because a new JPEG file under the same name could have the same size in
    // pixels and still be another file.
    const std::string before = ReadBytes(firstFile);
    ASSERT_FALSE(before.empty());

    Marker* second = markers->Add(1000, -1, "Intro", true);
    second->SetImageData(MakeImage(10, 10));
    std::unique_ptr<wxXmlNode> node(SaveToNode(temp.Path(), true));
    EXPECT_EQ(node->GetChildren()->GetAttribute("Image"), "Intro.jpg");
    // The first marker now refers to Intro.jpg, so the second one with the same name gets a number
    // before the extension.
    EXPECT_EQ(node->GetChildren()->GetNext()->GetAttribute("Image"), "Intro 2.jpg");
    EXPECT_EQ(ReadBytes(firstFile), before);
    EXPECT_EQ(second->GetImagePath(), UString(temp.File("Intro 2.jpg").c_str()));

    // A file that no marker owns is the marker's own earlier image: it is replaced.
    markers->Remove(second);
    // New image data puts the path back to "-", so no marker refers to Intro.jpg any more and its
    // name can be used again.
    first->SetImageData(MakeImage(6, 6));
    std::unique_ptr<wxXmlNode> again(SaveToNode(temp.Path(), true));
    EXPECT_EQ(again->GetChildren()->GetAttribute("Image"), "Intro.jpg");
    wxImage reread(firstFile);
    // The width of 6, where it was 4, shows that the file was really written again.
    EXPECT_EQ(reread.GetWidth(), 6);
}

TEST_F(MarkersTest, AnotherUsersFileIsNeverReplacedByAnImage)
{
    // Changing the owner of a file needs root, so the test is skipped for other users.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs to give a file to another user";
    const std::string audio = temp.File("Audio");
    const std::string pictures = temp.File("Pictures");
    ASSERT_EQ(mkdir(audio.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(pictures.c_str(), 0700), 0);
    std::unique_ptr<wxImage> image(MakeImage());
    ASSERT_TRUE(image->SaveFile(pictures + "/cover.png", wxBITMAP_TYPE_PNG));
    // These are the two names the save would choose: one from the marker's name, one from the name
    // of the picture.
    for (const char* name : { "/Intro.jpg", "/cover.png" }) {
        WriteBytes(audio + name, "theirs");
        ASSERT_EQ(chown((audio + name).c_str(), 65534, 65534), 0);
    }

    Marker* inMemory = markers->Add(0, -1, "Intro", true);
    inMemory->SetImageData(MakeImage());
    Marker* fromFile = markers->Add(1000, -1, "Cover", true);
    fromFile->SetImage(UString((pictures + "/cover.png").c_str()));
    std::unique_ptr<wxXmlNode> node(SaveToNode(audio, true));
    // The image could not be written and stays in memory, so the marker is saved with "-". The one
    // from a file keeps its full path instead.
    EXPECT_EQ(node->GetChildren()->GetAttribute("Image"), "-");
    EXPECT_EQ(node->GetChildren()->GetNext()->GetAttribute("Image"), pictures + "/cover.png");
    for (const char* name : { "/Intro.jpg", "/cover.png" }) {
        EXPECT_EQ(ReadBytes(audio + name), "theirs") << name;
        // The owner is checked along with the bytes, since a file that was deleted and made again
        // would belong to root.
        struct stat st;
        ASSERT_EQ(stat((audio + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u) << name;
    }
    EXPECT_EQ(inMemory->GetImagePath(), "-");
    EXPECT_EQ(fromFile->GetImagePath(), UString((pictures + "/cover.png").c_str()));
}

TEST_F(MarkersTest, ImageFilesAreBroughtIntoTheAudioFolder)
{
    const std::string audio = temp.File("Audio");
    const std::string pictures = temp.File("Pictures");
    const std::string other = temp.File("Other");
    for (const std::string& folder : { audio, pictures, other })
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::unique_ptr<wxImage> image(MakeImage());
    ASSERT_TRUE(image->SaveFile(pictures + "/cover.png", wxBITMAP_TYPE_PNG));
    // The same file name in another folder, so the two pictures compete for one name in the audio
    // folder.
    ASSERT_TRUE(image->SaveFile(other + "/cover.png", wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(image->SaveFile(audio + "/inside.png", wxBITMAP_TYPE_PNG));

    Marker* outside = markers->Add(0, -1, "A", true);
    outside->SetImage(UString((pictures + "/cover.png").c_str()));
    Marker* sameName = markers->Add(0, -1, "B", true);
    sameName->SetImage(UString((other + "/cover.png").c_str()));
    Marker* inside = markers->Add(0, -1, "C", true);
    inside->SetImage(UString((audio + "/inside.png").c_str()));
    Marker* missing = markers->Add(0, -1, "D", true);
    missing->SetImage(UString((pictures + "/gone.png").c_str()));

    // Without a user save the paths stay as they are.
    std::unique_ptr<wxXmlNode> background(SaveToNode(audio, false));
    EXPECT_EQ(background->GetChildren()->GetAttribute("Image"), pictures + "/cover.png");
    EXPECT_FALSE(background->HasAttribute("Path"));

    // The slash at the end must not matter: Path is still "Audio" and not empty.
    std::unique_ptr<wxXmlNode> node(SaveToNode(audio + "/", true));
    wxXmlNode* child = node->GetChildren();
    EXPECT_EQ(child->GetAttribute("Image"), "cover.png");
    EXPECT_EQ(child->GetNext()->GetAttribute("Image"), "cover 2.png");
    EXPECT_EQ(child->GetNext()->GetNext()->GetAttribute("Image"), "inside.png");
    // A picture that does not exist cannot be brought over, so its full path is written unchanged.
    EXPECT_EQ(child->GetNext()->GetNext()->GetNext()->GetAttribute("Image"), pictures + "/gone.png");
    EXPECT_EQ(node->GetAttribute("Path"), "Audio");
    // Equal inode numbers prove that the picture was linked and not copied. Both folders are in
    // the same temporary folder, as a hard link cannot cross file systems.
    EXPECT_EQ(Inode(audio + "/cover.png"), Inode(pictures + "/cover.png")) << "a hard link";
    EXPECT_EQ(Inode(audio + "/cover 2.png"), Inode(other + "/cover.png"));
    EXPECT_EQ(outside->GetImagePath(), UString((audio + "/cover.png").c_str()));
    EXPECT_EQ(missing->GetImagePath(), UString((pictures + "/gone.png").c_str()));
}

// ---------------------------------------------------------------------------------------------
// Text files

TEST_F(MarkersTest, ImportsTextFiles)
{
    // Either column may hold the time. An empty name in the table means that the name is not
    // checked, and a count of 0 means that the import succeeds but finds no marker. In the second
    // row the part after the last colon counts hundredths, so 10:50 is 10500 ms.
    const struct {
        const char* text;
        int time;
        const char* name;
        const char* title;
        const char* url;
        size_t count;
    } cases[] = {
        { "0:01:02.500\tIntro\n", 62500, "Intro", "", "", 1 },
        { "Intro\t00:00:10:50\n", 10500, "Intro", "", "", 1 },
        { "Ad break\t5.000\n", 0, "", "", "", 1 }, // two hexadecimal letters: read as time first
        { " 1:00:00.000\tHour\r\n", 3600000, "Hour", "", "", 1 },
        { "02:03.004 Name \"The title\" <https://a.b>\n", 123004, "Name", "The title", "https://a.b", 1 },
        { "02:03.004 Name <https://a.b>\n", 123004, "Name", "", "https://a.b", 1 },
        { "Intro\t0:10.000\t\"My title\"\t<https://x.y/z>\n", 10000, "Intro", "My title", "https://x.y/z",
            1 },
        { "Intro\t0:10.000\t<https://x.y>\n", 10000, "Intro", "", "https://x.y", 1 },
        { "1.000\tA\n\n3.000\tC\n", 1000, "A", "", "", 1 }, // an empty line ends the import
        { "1.000\tA\nB\n3.000\tC\n", 1000, "A", "", "", 3 }, // time first: "B" is a time
        { "Name only\n", 0, "", "", "", 0 },
        { "Intro\t\t0:10.000\n", 0, "", "", "", 0 }, // an empty field ends the fields: no time
    };
    for (const auto& c : cases) {
        markers->Clear();
        const std::string file = temp.File("list.txt");
        WriteBytes(file, c.text);
        EXPECT_TRUE(markers->Import(file, false)) << c.text;
        ASSERT_EQ(markers->GetCount(), c.count) << c.text;
        // With an empty list GetAt would give null, and the checks below would read through it.
        if (c.count == 0)
            continue;
        Marker* marker = markers->GetAt(0);
        EXPECT_EQ(marker->GetTime(), c.time) << c.text;
        if (*c.name) {
            EXPECT_EQ(marker->GetName(), c.name) << c.text;
        }
        EXPECT_STREQ(marker->GetTitle().c_str(), c.title) << c.text;
        EXPECT_STREQ(marker->GetURL().c_str(), c.url) << c.text;
        // The import was not told to make chapters, so a marker becomes one just by having a link.
        EXPECT_EQ(marker->IsChapter(), *c.url != 0) << c.text;
    }

    markers->Clear();
    WriteBytes(temp.File("chapters.txt"), "1.000\tA\n2.000\tB\n");
    // With true every line becomes a chapter, with or without a link.
    EXPECT_TRUE(markers->Import(temp.File("chapters.txt"), true));
    EXPECT_TRUE(markers->GetAt(0)->IsChapter() && markers->GetAt(1)->IsChapter());
    // A file that cannot be opened is a failure, unlike one in which no marker is found.
    EXPECT_FALSE(markers->Import(temp.File("absent.txt"), true));
}

TEST_F(MarkersTest, TextExportReadsBackAsTheSameChapters)
{
    // The range markers are chapters here, so their absence from the export is due to their ids
    // and not to their flags.
    markers->Add(10, 1, "Range start", true);
    markers->Add(20, 2, "Range end", true);
    markers->Add(0, -1, "Opening", true);
    markers->Add(62500, -1, "Ad break", false);
    markers->Add(3723004, -1, "Chapter \"two\" <b>", true);
    // A tab separates the columns of the file, so the one in this name has to be written as a
    // blank.
    markers->Add(36000000, -1, "Ten hours\tlater", true);

    const std::string file = temp.File("chapters.txt");
    WriteBytes(file, "old content");
    EXPECT_TRUE(markers->ExportText(file, false));
    // The hour is padded to two places with a blank, so the columns line up at ten hours. The old
    // content is gone completely.
    EXPECT_EQ(ReadBytes(file),
        " 0:00:00.000\tOpening\r\n 0:01:02.500\tAd break\r\n 1:02:03.004\tChapter \"two\" <b>\r\n"
        "10:00:00.000\tTen hours later\r\n");

    // With true the markers that are not chapters, here "Ad break", are left out.
    EXPECT_TRUE(markers->ExportText(file, true));
    std::vector<std::pair<int, std::string>> expected;
    // The expected values are copied before the list is cleared, as the markers do not outlive
    // that.
    for (const Marker* marker : markers->GetList())
        if (marker->GetId() >= 3 && marker->IsChapter())
            expected.emplace_back(marker->GetTime(), marker->GetName().c_str());
    markers->Clear();
    EXPECT_TRUE(markers->Import(file, true));
    std::vector<std::pair<int, std::string>> imported;
    for (const Marker* marker : markers->GetList()) {
        imported.emplace_back(marker->GetTime(), marker->GetName().c_str());
        EXPECT_TRUE(marker->IsChapter());
    }
    ASSERT_EQ(imported.size(), 3u);
    // The tab does not come back, so the third chapter, the last one written, is expected with a
    // blank.
    expected[2].second = "Ten hours later";
    EXPECT_EQ(imported, expected);
    // The import numbers the chapters from 3 again. Before, they had the ids 3, 5 and 6.
    EXPECT_EQ(Ids(), (std::vector<int> { 3, 4, 5 }));
}

TEST_F(MarkersTest, FailedExportLeavesFilesAlone)
{
    markers->Add(0, -1, "A", false);
    EXPECT_FALSE(markers->ExportText(temp.File("missing/list.txt"), false));
    // A folder already has the name of the target, so the text cannot take its place.
    const std::string folder = temp.File("taken");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    EXPECT_FALSE(markers->ExportText(folder, false));
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    std::vector<std::string> left;
    // The default listing also covers hidden files, so a leftover with a leading dot would be
    // seen.
    wxDir dir(temp.Path());
    wxString name;
    for (bool more = dir.GetFirst(&name); more; more = dir.GetNext(&name))
        left.push_back(name.ToStdString());
    EXPECT_EQ(left, (std::vector<std::string> { "taken" })) << "no temporary file stays behind";
}

TEST_F(MarkersTest, ImportsSessionFiles)
{
    const std::string file = temp.File("other.qstx");
    // The Markers element is not the first child of the root, so it has to be searched for among
    // the others.
    WriteBytes(file,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Session><Tracks/>"
        "<Markers Path=\"Audio Files\"><Marker Id=\"4\" Name=\"Imported\" Time=\"5.000\" Type=\"Chapter\" "
        "Image=\"c.jpg\"/></Markers></Session>");
    markers->Add(1, -1, "Existing", false);
    EXPECT_TRUE(markers->Import(file, false));
    // Importing a session replaces the markers, so "Existing" is gone.
    ASSERT_EQ(markers->GetCount(), 1u);
    EXPECT_EQ(markers->GetAt(0)->GetName(), "Imported");
    EXPECT_EQ(markers->GetAt(0)->GetId(), 4);
    EXPECT_TRUE(markers->GetAt(0)->IsChapter());
    // The image path starts from the folder of the imported file.
    EXPECT_EQ(markers->GetAt(0)->GetImagePath(), UString((temp.Path() + "/Audio Files/c.jpg").c_str()));

    // The elements are not closed, so the document does not parse. The list must not be emptied
    // before the file has been read.
    WriteBytes(file, "<Session><Markers>");
    EXPECT_FALSE(markers->Import(file, false));
    EXPECT_EQ(markers->GetCount(), 1u) << "a file that cannot be read leaves the markers";
    // Neither file exists, and both calls still report success: with such an extension nothing is
    // opened and the list stays as it is.
    EXPECT_TRUE(markers->Import(temp.File("list.csv"), false));
    EXPECT_TRUE(markers->Import(temp.File("noextension"), false));
    EXPECT_EQ(markers->GetCount(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Tags and cue points

TEST_F(MarkersTest, TagPairs)
{
    // The number is the index of the start tag, so 0 sets AUDs and AUDe and 6 sets SEC and TER. 8
    // and -1 lie outside the table and are refused.
    EXPECT_TRUE(markers->SetTagPair(0, 1000, 5000));
    EXPECT_TRUE(markers->SetTagPair(6, 7000, 7000));
    EXPECT_FALSE(markers->SetTagPair(8, 0, 1));
    EXPECT_FALSE(markers->SetTagPair(-1, 0, 1));
    ASSERT_EQ(markers->GetCount(), 3u);
    EXPECT_EQ(markers->FindByName("AUDs")->GetTime(), 1000);
    EXPECT_EQ(markers->FindByName("AUDe")->GetTime(), 5000);
    EXPECT_EQ(markers->FindByName("SEC")->GetTime(), 7000);
    EXPECT_EQ(markers->FindByName("TER"), nullptr) << "an end not after the start is not set";
}

TEST_F(MarkersTest, OrdinaryMarkersBecomeCuePoints)
{
    // No cue points means null, not an empty list, so callers have to check before they use the
    // result.
    EXPECT_EQ(markers->ToCuePoints(), nullptr);
    markers->Add(10, 1, "Range", false);
    markers->Add(100, -1, "AUDs", false);
    EXPECT_EQ(markers->ToCuePoints(), nullptr) << "tags and range markers are no cue points";
    markers->Add(200, -1, "One", false);
    markers->Add(300, -1, "Two", true);
    // The Ref takes over the returned object and releases it at the end of the test.
    N::Ref<CuePoints> cues(markers->ToCuePoints());
    ASSERT_TRUE(cues);
    ASSERT_EQ(cues->GetCount(), 2u);
    EXPECT_EQ(cues->GetList()[0]->GetName(), "One");
    EXPECT_EQ(cues->GetList()[0]->GetTime(), 200);
    // A chapter becomes a cue point like any ordinary marker.
    EXPECT_EQ(cues->GetList()[1]->GetName(), "Two");
    EXPECT_EQ(N::PropertyType::GetName(cues->GetList()[1]->GetType()), "CuePoint");
    EXPECT_EQ(cues->GetSource(), nullptr);
}

TEST_F(MarkersTest, TagCuePointsReplaceTagMarkers)
{
    markers->Add(50, -1, "AUDs", false);
    markers->Add(60, -1, "Keep", false);
    N::Ref<CuePoints> cues(new CuePoints());
    cues->Add("Verse", 100);
    cues->Add("INTs", 200);
    cues->Add("SEC", 300);

    N::Ref<CuePoints> none(new CuePoints());
    none->Add("Verse", 1);
    // Without a tag among the cue points nothing is replaced, so even the old tag marker stays.
    EXPECT_FALSE(markers->ImportTags(none.get()));
    EXPECT_EQ(markers->GetCount(), 2u);

    listener->events.clear();
    EXPECT_TRUE(markers->ImportTags(cues.get()));
    // The tags move over: they become markers and leave the cue points, where the ordinary "Verse"
    // remains.
    ASSERT_EQ(cues->GetCount(), 1u);
    EXPECT_EQ(cues->GetList()[0]->GetName(), "Verse");
    // Old tag markers go even when the new set has no such tag, while markers with other names
    // stay.
    EXPECT_EQ(markers->FindByName("AUDs"), nullptr);
    ASSERT_NE(markers->FindByName("Keep"), nullptr);
    EXPECT_EQ(markers->FindByName("INTs")->GetTime(), 200);
    EXPECT_EQ(markers->FindByName("SEC")->GetTime(), 300);
    EXPECT_FALSE(markers->FindByName("SEC")->IsChapter());
    // The removal is reported before any addition, with the old tag's time of 50.
    EXPECT_EQ(listener->events.front(), "changed 50 null") << "the views hear of the removed tag";
}

} // namespace
