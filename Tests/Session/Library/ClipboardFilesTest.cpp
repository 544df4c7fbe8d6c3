/*
 * Runs the clip library together with the session, the audio pool and real files on disk. One test
 * merges the library of another saved session into the current one and follows the items through a
 * save and a reopening. The others collect and replace the audio files that items use, search the
 * item tree, and rename items when a title reaches their file. The fixture base empties the shared
 * session, pool and library around each test, so a test sets up what it needs from nothing.
 */
#include "Session/Library/Clipboard.h"

#include "DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using DocumentTest::WriteFile;

// Keeps the library's notices in the order they arrive, so a test can look at the last one.
class Recorder : public Clipboard::Listener {
public:
    void OnClipboardChanged(int32_t group, int32_t item) override { calls.emplace_back(group, item); }
    void OnItemChanged(N::Element*) override { }
    std::vector<std::pair<int, int>> calls;
};

class ClipboardFiles : public DocumentTest::SessionFixture {
protected:
    // Fetched while the fixture is constructed, before SetUp runs. Clean() resets this same object
    // instead of replacing it, so the pointer holds for the whole test; the base releases the
    // library in TearDown.
    Clipboard* library = Clipboard::Get();

    // A caption without text may give a null pointer, from which a std::string must not be built.
    std::string Caption(int32_t group) { return library->GetGroup(group)->GetCaption().c_str() ?: ""; }
    std::string ItemName(int32_t group, size_t index)
    {
        // An item that is no Object, such as a nested group, and an Object without a name both
        // read as an empty string.
        auto* object = dynamic_cast<Object*>(library->GetGroup(group)->GetItem(index));
        return object && object->GetName().c_str() ? object->GetName().c_str() : "";
    }

    // A session file written by the program: five library groups, a virtual region in the
    // library that shares its sub-region with one on a track.
    std::string WriteOtherSession(const TempDir& dir)
    {
        AudioFile* music = AddWav(dir.File("Other Files/music.wav"), 1500);
        AudioFile* voice = AddWav(dir.File("Other Files/voice.wav"), 800, 1);
        // This one region gets two holders: the virtual region on the track takes over the
        // reference from new, and the one in the library needs the AddRef below before it is
        // handed the same pointer.
        auto* shared = new Region(0, music, 0);
        shared->SetLength(700);
        auto* onTrack = new VRegion(0, UString("Bed"), 700, 0);
        onTrack->AddRegion(shared);
        session->GetTracks()[0]->push_back(onTrack);

        N::Ref<VRegion> inLibrary(new VRegion(-1, UString("Bed copy"), 700, 0));
        shared->AddRef();
        inLibrary->AddRegion(shared);
        library->MoveItem(library->GetGroup(0), inLibrary.get(), INT32_MAX);
        N::Ref<Region> intro(new Region(-1, voice, 0));
        intro->Object::SetName(UString("Intro"));
        library->MoveItem(library->GetGroup(0), intro.get(), INT32_MAX);
        // Gives groups 1 to 3 the captions "Theirs 2" to "Theirs 4"; group 0 gets its caption
        // further down.
        for (int g = 1; g < 4; ++g)
            library->GetGroup(g)->SetCaption(UString(("Theirs " + std::to_string(g + 1)).c_str()));
        N::Ref<Clipboard::Group> fifth(new Clipboard::Group(UString("Fifth")));
        library->GetGroups()->Add(fifth.get());
        N::Ref<Region> outro(new Region(-1, music, 0));
        outro->Object::SetName(UString("Outro"));
        library->MoveItem(fifth.get(), outro.get(), INT32_MAX);
        library->GetGroup(0)->SetCaption(UString("Theirs 1"));

        const std::string path = dir.File("Other.qstx");
        // EXPECT, because the ASSERT macros return without a value and can't be used in a function
        // that returns a string.
        EXPECT_TRUE(session->Save(UString(path.c_str()), false, false, false));
        // From here on the other session exists only as a file, and the caller starts with an
        // empty library and pool.
        Clean();
        return path;
    }
};

} // namespace

TEST_F(ClipboardFiles, MergingASessionsLibraryAppendsGroupsAndResolvesSharedSubRegions)
{
    TempDir dir;
    // Has to come before the test's own items are added, because it empties the library at its
    // end.
    const std::string other = WriteOtherSession(dir);

    // This library: group 1 holds an item, group 2 is empty, four groups in all.
    AudioFile* own = AddWav(dir.File("own.wav"), 400);
    N::Ref<Region> mine(new Region(-1, own, 0));
    mine->Object::SetName(UString("Mine"));
    library->MoveItem(library->GetGroup(0), mine.get(), INT32_MAX);
    library->GetGroup(1)->SetCaption(UString("Empty"));
    Recorder recorder;
    // The recorder lives on the stack, while the library still gets reset in TearDown. That is why
    // the listener is taken out again in the last line of the test.
    Clipboard::SetListener(library, &recorder);
    const size_t undoBefore = library->GetUndoManager()->GetCount();

    ASSERT_TRUE(library->LoadFile(wxString::FromUTF8(other.c_str())));
    // Groups merge by position: four here and five in the file make five. Group 0 keeps "Mine" and
    // gets "Bed copy" and "Intro" after it, three items in all, and the captions come from the
    // file, so "Empty" turns into "Theirs 2".
    ASSERT_EQ(library->GetGroupCount(), 5u);
    EXPECT_EQ(Caption(0), "Theirs 1");
    EXPECT_EQ(Caption(1), "Theirs 2");
    EXPECT_EQ(Caption(4), "Fifth");
    ASSERT_EQ(library->GetGroup(0)->GetCount(), 3u);
    EXPECT_EQ(ItemName(0, 0), "Mine");
    EXPECT_EQ(ItemName(0, 2), "Intro");
    EXPECT_EQ(ItemName(4, 0), "Outro");
    EXPECT_EQ(recorder.calls.back(), std::make_pair(-1, INT_MIN));
    EXPECT_FALSE(library->IsModified());
    // Merging is no editing step: it leaves neither an undo entry nor the modified flag behind.
    EXPECT_EQ(library->GetUndoManager()->GetCount(), undoBefore);
    EXPECT_EQ(AudioPool::Get(), AudioPool::GetDefault()) << "the temporary pool is gone";

    // The shared sub-region was written in full under "Tracks" and resolves through them.
    auto* bed = dynamic_cast<VRegion*>(library->GetGroup(0)->GetItem(1));
    // Item 1 is "Bed copy", the first one appended after "Mine".
    ASSERT_TRUE(bed);
    ASSERT_EQ(bed->GetRegions().size(), 1u);
    ASSERT_TRUE(bed->GetRegions()[0]->GetFile());
    // The path still leads into the other session's folder; a merge alone does not move or link
    // the file.
    EXPECT_EQ(std::string(bed->GetRegions()[0]->GetFile()->GetPath().c_str()), dir.File("Other Files/music.wav"));
    EXPECT_EQ(bed->GetRegions()[0]->GetLength(), 700);

    // Saving takes the merged items' files into the pool, linked into its audio folder (the
    // default one: this session has none); reading back finds them there.
    const std::string saved = dir.File("Merged.qstx");
    ASSERT_TRUE(session->Save(UString(saved.c_str()), false, false, false));
    Clean();
    ASSERT_TRUE(session->Open(UString(saved.c_str()), UString(dir.Path().c_str()), false));
    ASSERT_EQ(library->GetGroupCount(), 5u);
    auto* outro = dynamic_cast<Region*>(library->GetGroup(4)->GetItem(0));
    ASSERT_TRUE(outro && outro->GetFile());
    // After saving and reopening, the file is known by its place in the default audio folder and
    // no longer by the path in "Other Files".
    EXPECT_EQ(std::string(outro->GetFile()->GetName().c_str()),
        (AudioPool::GetDefaultAudioPath() + "/music.wav").utf8_string());
    EXPECT_TRUE(outro->GetFile()->IsOK());

    EXPECT_FALSE(library->LoadFile(wxString::FromUTF8(dir.File("missing.qstx").c_str())));
    WriteFile(dir.File("broken.qstx"), "<Session><Clipboard>");
    // Silences wx logging until the end of the test, since the unclosed elements of the broken
    // file make the parser complain.
    wxLogNull quiet;
    EXPECT_FALSE(library->LoadFile(wxString::FromUTF8(dir.File("broken.qstx").c_str())));
    // Neither failed load has changed the groups.
    EXPECT_EQ(library->GetGroupCount(), 5u);
    Clipboard::SetListener(library, nullptr);
}

TEST_F(ClipboardFiles, CollectingAndReplacingFiles)
{
    TempDir dir;
    AudioFile* pooled = AddWav(dir.File("pooled.wav"), 300);
    N::Ref<Region> item(new Region(-1, pooled, 0));
    N::Ref<Clip> clip(new Clip);
    clip->AddRegion(new Region(0, pooled, 0));
    auto* inner = new VRegion(0, UString("v"), 300, 0);
    inner->AddRegion(new Region(0, pooled, 0));
    clip->AddRegion(inner);
    library->MoveItem(library->GetGroup(0), item.get(), INT32_MAX);
    N::Ref<Clipboard::Group> nested(new Clipboard::Group(UString("Nested")));
    // A group is an item too and can be put into another group. The clip therefore lies two levels
    // down, and its virtual region holds a further region on the same file.
    library->MoveItem(library->GetGroup(1), nested.get(), INT32_MAX);
    library->MoveItem(nested.get(), clip.get(), INT32_MAX);

    // Files the pool holds only fill the in-use list, once each.
    const size_t poolSize = AudioPool::Get()->GetFiles().size();
    library->CollectFiles(false);
    EXPECT_EQ(AudioPool::Get()->GetFiles().size(), poolSize);
    // Three regions use the file, but it is listed once.
    EXPECT_EQ(AudioPool::Get()->GetInUseFiles(), std::vector<AudioFile*> { pooled });

    // Replacing a file by itself is a hit that changes nothing; a real replacement reaches the
    // clip's regions and the virtual region's sub-regions inside nested groups.
    EXPECT_TRUE(library->ReplaceFile(nullptr, pooled, pooled));
    N::Ref<AudioFile> outsider(new AudioFile(UString(dir.File("outside.wav").c_str()), 300, 2));
    // With null in place of a collection, the whole library is searched: the hits lie in group 0
    // and below group 1.
    EXPECT_TRUE(library->ReplaceFile(nullptr, pooled, outsider.get()));
    EXPECT_EQ(item->GetFile(), outsider.get());
    EXPECT_EQ(clip->GetRegions()[0]->GetFile(), outsider.get());
    EXPECT_EQ(inner->GetRegions()[0]->GetFile(), outsider.get());
    // The previous call left no region on the old file, so there is nothing to replace and the
    // result is false.
    EXPECT_FALSE(library->ReplaceFile(nested->GetItems(), pooled, outsider.get()));

    // A file no pool holds is taken in: a pool file at its path, which the items then use.
    AudioPool::Get()->GetInUseFiles().clear();
    // The in-use list was emptied by hand just before, so what is compared below comes from this
    // second round.
    library->CollectFiles(false);
    AudioFile* taken = AudioPool::Get()->FindFile(outsider->GetName(), false);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(AudioPool::Get()->Contains(taken));
    EXPECT_EQ(AudioPool::Get()->GetInUseFiles(), std::vector<AudioFile*> { taken });
    // The items have moved on from the outside object to the pool's own file, including the region
    // inside the virtual region.
    EXPECT_EQ(item->GetFile(), taken);
    EXPECT_EQ(inner->GetRegions()[0]->GetFile(), taken);
}

TEST_F(ClipboardFiles, SearchByNameMetadataAndTranscriptInTreeOrder)
{
    TempDir dir;
    AudioFile* withAlbum = AddWav(dir.File("album.wav"), 200);
    N::Ref<MetaData> meta(new MetaData);
    N::Property album { UString("INTRO SERIES") };
    meta->SetValue(MetaDataNames::Album(), &album);
    withAlbum->SetMetaData(meta.get());

    N::Ref<Region> music(new Region(-1, UString("Intro Music"), 100, 0));
    N::Ref<Region> plain(new Region(-1, UString("Outro"), 100, 0));
    N::Ref<Region> albumItem(new Region(-1, withAlbum, 0));
    albumItem->Object::SetName(UString("Track 7"));
    N::Ref<Clipboard::Group> nested(new Clipboard::Group(UString("Nested")));
    library->MoveItem(library->GetGroup(0), plain.get(), INT32_MAX);
    library->MoveItem(library->GetGroup(0), nested.get(), INT32_MAX);
    library->MoveItem(nested.get(), albumItem.get(), INT32_MAX);
    library->MoveItem(library->GetGroup(1), music.get(), INT32_MAX);

    // One collection serves all the cases, so a search has to drop the hits of the one before:
    // "outro" finds one item and "nothing" right after it must find none.
    N::Ref<N::Collection> results(new N::Collection);
    // "intro" matches the upper-case album before "Intro Music", because the nested group lies in
    // group 0 and the music in group 1. "o mus" runs across two words, so the text is matched as a
    // whole and not word by word. An empty text is refused with false, unlike a search without
    // hits.
    const struct {
        const char* text;
        std::vector<const N::Property*> found;
        bool result;
    } cases[] = {
        { "intro", { albumItem.get(), music.get() }, true },
        { "series", { albumItem.get() }, true },
        { "outro", { plain.get() }, true },
        { "nothing", {}, true },
        { "o mus", { music.get() }, true },
        { "intro music, longer", {}, true },
        { "", {}, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(library->Search(UString(c.text), results.get()), c.result) << c.text;
        std::vector<const N::Property*> found;
        for (size_t i = 0; i < results->GetCount(); ++i)
            found.push_back(results->Item(i));
        // Pointers are compared, so both the identity and the order of the hits count.
        EXPECT_EQ(found, c.found) << c.text;
    }
}

TEST_F(ClipboardFiles, ItemsTakeTheirFilesTitleWhenItArrives)
{
    TempDir dir;
    const struct {
        const char* artist;
        const char* title;
        const char* name;
    } cases[] = { { "Ann", "Intro", "3. Intro - Ann" }, { "", "Intro  ", "Intro" } };
    for (const auto& c : cases) {
        AudioFile* file = AddWav(dir.File(std::string("t") + c.name + ".wav"), 200);
        N::Ref<MetaData> meta(new MetaData);
        // The metadata is attached while still empty; the title is set only after the paste, and
        // that is what renames the item.
        file->SetMetaData(meta.get());
        N::Property artist { UString(c.artist) };
        meta->SetValue(UString("Artist"), &artist);
        N::Property track { UString("3") };
        meta->SetValue(UString("Track"), &track);
        N::Ref<Region> item(new Region(-1, file, 0));
        library->Paste(item.get(), 0, INT32_MAX, true);
        N::Property title { UString(c.title) };
        // Track, title and artist make "3. Intro - Ann". Without an artist the name is the title
        // alone, trailing blanks removed, even though the track number is set.
        meta->SetValue(MetaDataNames::Title(), &title);
        EXPECT_EQ(std::string(item->GetName().c_str()), c.name);
        EXPECT_EQ(std::string(N::Property::ToString(item->GetValue(UString("Name"))).c_str()), c.name);
        // Takes the item out, so the next case starts with an empty group.
        library->ClearAll();
    }
}
