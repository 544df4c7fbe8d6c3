/*
 * Tests the clip library by itself, with regions that mostly have no audio file. Its central idea
 * is the used count: the first items of a group, up to that count, have been taken, and inserting,
 * moving or taking an item has to keep the border right. The fixture makes a new library for each
 * test, records its notices and its calls to the modified hook, and releases it at the end.
 * Further tests cover undo steps, lookup, clearing, and saving to and loading from XML nodes.
 */
#include "Session/Library/Clipboard.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "Session/Tracks/Clip.h"
#include "Session/Tracks/Region.h"
#include "Session/Tracks/VRegion.h"
#include "SessionTestSupport.h"

#include <gtest/gtest.h>

#include <wx/cmdproc.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class Recorder : public Clipboard::Listener {
public:
    void OnClipboardChanged(int32_t group, int32_t item) override { calls.emplace_back(group, item); }
    // The pointers are kept for comparing identity; the recorder holds no reference to the items.
    void OnItemChanged(N::Element* item) override { changed.push_back(item); }

    std::vector<std::pair<int, int>> calls;
    std::vector<N::Element*> changed;
};

// The hook is a plain function without an object behind it, so its calls are collected in a
// variable of the file, which SetUp empties.
std::vector<bool> s_marks;
void RecordMark(bool showEdited)
{
    s_marks.push_back(showEdited);
}

using SessionTest::Attributes;
using SessionTest::ChildNames;
using SessionTest::ParseElement;

N::Ref<Region> MakeRegion(const char* name, int start = 0, int length = 1000)
{
    // The constructor takes the length before the start, the other way round from this helper's
    // parameters.
    return N::Ref<Region>(new Region(0, UString(name), length, start));
}

class ClipboardTest : public testing::Test {
protected:
    void SetUp() override
    {
        s_marks.clear();
        GetClipboardHooks().MarkDocumentModified = &RecordMark;
        // Makes a new library, since the previous test released its own.
        library = Clipboard::Get();
        Clipboard::SetListener(library, &recorder);
    }
    void TearDown() override
    {
        library->Release();
        // The release has to drop the last reference. A reference left over from a test would show
        // here, before it could carry a library into the next one.
        EXPECT_EQ(Clipboard::GetExisting(), nullptr);
        GetClipboardHooks().MarkDocumentModified = nullptr;
    }

    // Null for an index without a group, as the first test checks with 4.
    Clipboard::Group* Group(int index) { return library->GetGroup(index); }

    // Appends items named by the letters of names, without undo or notice.
    std::vector<Region*> Fill(int group, const char* names)
    {
        std::vector<Region*> made;
        for (const char* c = names; *c; ++c) {
            char name[2] = { *c, 0 };
            N::Ref<Region> region = MakeRegion(name);
            // The item is not in the group yet, so moving it to the end inserts it. The library
            // takes a reference of its own: the local one ends with this round, and the returned
            // pointers stay good while the group holds the items.
            library->MoveItem(Group(group), region.get(), INT32_MAX);
            made.push_back(region.get());
        }
        return made;
    }

    // The names of a group's items, joined.
    std::string Order(int group)
    {
        std::string out;
        for (size_t i = 0; i < Group(group)->GetCount(); ++i) {
            auto* object = dynamic_cast<Object*>(Group(group)->GetItem(i));
            // Nested groups are no Objects and show up as "?".
            out += object ? object->GetName().c_str() : "?";
        }
        return out;
    }

    Clipboard* library = nullptr;
    // A member, so it is still there when TearDown releases the library that points to it.
    Recorder recorder;
};

} // namespace

TEST_F(ClipboardTest, ANewMainLibraryHasFourEmptyGroups)
{
    ASSERT_EQ(library->GetGroupCount(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Group(i)->GetCaption(), wxString::Format(wxGetTranslation("Group %d"), i + 1));
        EXPECT_EQ(Group(i)->GetCount(), 0u);
        EXPECT_EQ(Group(i)->GetUsed(), 0);
        EXPECT_FALSE(Group(i)->IsExpanded());
        EXPECT_STREQ(N::Property::ToString(Group(i)->GetItems()->GetValue(N::Names::xName())).c_str(), "ClipItems");
    }
    EXPECT_EQ(Group(4), nullptr);
    EXPECT_FALSE(library->IsModified());
    EXPECT_FALSE(library->GetUndoManager()->CanUndo());
    EXPECT_EQ(Clipboard::Get(), library);
    EXPECT_STREQ(N::PropertyType::FindType("Group")->GetName().c_str(), "Group");
}

TEST_F(ClipboardTest, PastingAtTheEndTwiceMovesNothingTheSecondTime)
{
    N::Ref<Region> region = MakeRegion("Jingle", 500);
    EXPECT_EQ(library->Paste(region.get(), 0, INT32_MAX, false), 0);
    EXPECT_EQ(library->GetUndoManager()->GetStackCount(), 1u);
    EXPECT_TRUE(library->IsModified());
    EXPECT_EQ(s_marks, std::vector<bool>({ true })) << "the main window hears it once, on the UI thread";

    N::Ref<Region> copy = MakeRegion("Jingle", 9000); // equal: the start does not count
    // The equal item is at the end already, so nothing moves: the result is its index 0 plus
    // 65536. The listener gets the same value.
    EXPECT_EQ(library->Paste(copy.get(), 0, INT32_MAX, false), 65536);
    EXPECT_EQ(library->GetUndoManager()->GetStackCount(), 1u) << "no undo step";
    ASSERT_EQ(Group(0)->GetCount(), 1u);
    // The first region stays in the group; the equal copy is not taken in.
    EXPECT_EQ(Group(0)->GetItem(0), region.get());
    EXPECT_EQ(recorder.calls.back(), std::make_pair(0, 65536));
    EXPECT_STREQ(library->GetUndoManager()->GetUndoUnit()->GetDescription().c_str(), "Insert: Jingle");
}

TEST_F(ClipboardTest, PastingAnEqualCopyMovesTheItemAlreadyThere)
{
    auto items = Fill(0, "xy");
    N::Ref<Region> first = MakeRegion("Jingle", 0);
    library->Paste(first.get(), 0, INT32_MAX, false);
    N::Ref<Region> copy = MakeRegion("Jingle", 1234);
    // The library finds the equal item at index 2 and moves that one to the front. The copy itself
    // never enters the group, so the count stays at three.
    EXPECT_EQ(library->Paste(copy.get(), 0, 0, false), 0);
    EXPECT_EQ(Order(0), "Jinglexy");
    EXPECT_EQ(Group(0)->GetItem(0), first.get());
    EXPECT_EQ(Group(0)->GetCount(), 3u);

    // Another class, file, gain or fade is another item.
    N::Ref<Region> louder = MakeRegion("Jingle", 0);
    // Differs from the first region in nothing but the gain, as the faded one below does in its
    // fade.
    louder->SetGain(false, 3);
    N::Ref<Clip> clip(new Clip);
    clip->SetName("Jingle");
    EXPECT_FALSE(Clipboard::AreItemsEqual(first.get(), louder.get()));
    EXPECT_FALSE(Clipboard::AreItemsEqual(first.get(), clip.get()));
    N::Ref<Region> faded = MakeRegion("Jingle", 0);
    faded->SetFadeIn(10);
    EXPECT_FALSE(Clipboard::AreItemsEqual(first.get(), faded.get()));
}

TEST_F(ClipboardTest, MovingItemsKeepsTheUsedCount)
{
    // Items "abcd"; the item at `old` is placed at `index`.
    const struct {
        // The target index counts places before the item is taken out. Moving "b" from 1 to 3 puts
        // it in front of "d", which gives "acbd", and the call returns 3 although "b" ends up at
        // 2. Sent to the end, "a" returns 3 and really is there.
        int used, old, index;
        int result, usedAfter;
        const char* order;
    } cases[] = {
        { 2, 1, 3, 3, 1, "acbd" }, // the last used item moves later: one fewer used
        { 2, 3, 0, 0, 3, "dabc" }, // an unused item moves into the used part
        { 2, 0, 3, 3, 1, "bcad" }, // a used item moves into the unused part
        { 2, 1, 0, 0, 2, "bacd" }, // a used item moves within the used part
        { 0, 3, INT32_MAX, 3 + 65536, 0, "abcd" }, // the last item sent to the end: nothing moves
        { 0, 0, INT32_MAX, 3, 0, "bcda" },
        { 2, 2, -1, 1, 3, "acbd" }, // a negative index means the last used position
        { 0, 2, -1, 0, 0, "cabd" }, // ... or the first without a used part
        { 2, 1, 1, 1, 1, "abcd" }, // in place: nothing moves, but it is no longer used
        { 1, 2, 2, 2, 1, "abcd" },
    };
    for (const auto& c : cases) {
        // Empties the group and sets its used count back to zero, so the cases don't build on each
        // other.
        library->ClearGroup(0);
        auto items = Fill(0, "abcd");
        Group(0)->SetUsed(c.used);
        EXPECT_EQ(library->MoveItem(Group(0), items[size_t(c.old)], c.index), c.result)
            << c.used << " " << c.old << " " << c.index;
        EXPECT_EQ(Group(0)->GetUsed(), c.usedAfter) << c.used << " " << c.old << " " << c.index;
        EXPECT_EQ(Order(0), c.order) << c.used << " " << c.old << " " << c.index;
    }
}

TEST_F(ClipboardTest, NewItemsGoWhereTheIndexSays)
{
    const struct {
        // For a new item, -1 means the first unused place, but the call returns -1 and not that
        // place. An index past the end is cut to the count, so 99 gives 3. An index equal to the
        // used count lies outside the used part: with two used, inserting at 2 leaves two used.
        int used, index;
        int result, usedAfter;
        const char* order;
    } cases[] = {
        { 1, -1, -1, 1, "aNbc" }, // first unused position
        { 1, 3, 3, 1, "abcN" },
        { 1, 99, 3, 1, "abcN" },
        { 2, 0, 0, 3, "Nabc" }, // inside the used part: one more used
        { 2, 2, 2, 2, "abNc" },
    };
    for (const auto& c : cases) {
        library->ClearGroup(0);
        Fill(0, "abc");
        Group(0)->SetUsed(c.used);
        N::Ref<Region> item = MakeRegion("N");
        EXPECT_EQ(library->MoveItem(Group(0), item.get(), c.index), c.result) << c.index;
        EXPECT_EQ(Group(0)->GetUsed(), c.usedAfter) << c.index;
        EXPECT_EQ(Order(0), c.order) << c.index;
    }
}

TEST_F(ClipboardTest, TakingItemsInOrder)
{
    auto items = Fill(1, "abc");
    recorder.calls.clear();
    EXPECT_EQ(library->MarkUsed(1, -1, false), items[0]);
    EXPECT_EQ(library->MarkUsed(1, -1, false), items[1]);
    EXPECT_EQ(library->MarkUsed(1, -1, false), items[2]);
    EXPECT_EQ(library->MarkUsed(1, -1, false), items[2]) << "every item used: the last again";
    EXPECT_EQ(Group(1)->GetUsed(), 3);
    // The second number is the next item to take, held at the last index. After the first take it
    // is 1, after the second 2, and it stays at 2 once all three are used.
    EXPECT_EQ(recorder.calls, (std::vector<std::pair<int, int>> { { 1, 1 }, { 1, 2 }, { 1, 2 }, { 1, 2 } }));

    // An index without a group gives null, just like a group without items.
    EXPECT_EQ(library->MarkUsed(7, -1, false), nullptr);
    EXPECT_EQ(library->MarkUsed(2, -1, false), nullptr) << "an empty group";
}

TEST_F(ClipboardTest, TakingAGivenItemOrPeeking)
{
    auto items = Fill(0, "abcd");
    Group(0)->SetUsed(1);
    recorder.calls.clear();
    // An item inside the used part can't be taken a second time by its index.
    EXPECT_EQ(library->MarkUsed(0, 0, false), nullptr) << "already used";
    // The last argument asks for a peek: the item is returned, but neither order, used count nor
    // listener sees anything of it.
    EXPECT_EQ(library->MarkUsed(0, 3, true), items[3]);
    EXPECT_EQ(library->MarkUsed(0, 9, true), nullptr);
    EXPECT_EQ(library->MarkUsed(0, -1, true), items[1]);
    EXPECT_TRUE(recorder.calls.empty()) << "peeking tells nobody";
    EXPECT_EQ(Group(0)->GetUsed(), 1);

    // Taking "d" moves it to the end of the used part, from index 3 to 1, which makes "adbc", and
    // the used part then covers "ad".
    EXPECT_EQ(library->MarkUsed(0, 3, false), items[3]);
    EXPECT_EQ(Order(0), "adbc");
    EXPECT_EQ(Group(0)->GetUsed(), 2);
    EXPECT_EQ(recorder.calls, (std::vector<std::pair<int, int>> { { 0, 2 } }));
}

TEST_F(ClipboardTest, TheKeepFlagNeverUsesItemsUp)
{
    auto items = Fill(0, "ab");
    // With the flag set the first item is handed out again and again, and since the group doesn't
    // change, no notice is sent.
    library->SetKeep(true);
    recorder.calls.clear();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(library->MarkUsed(0, -1, false), items[0]);
    EXPECT_EQ(Group(0)->GetUsed(), 0);
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(ClipboardTest, UndoAndRedoOfPasteDeleteAndRename)
{
    auto items = Fill(0, "abc");
    N::Ref<Region> pasted = MakeRegion("P");
    // Three steps are built up here and then undone in reverse order. Fill has left none of its
    // own, so after three undos there is nothing more to undo.
    library->Paste(pasted.get(), 0, 1, false);
    EXPECT_EQ(Order(0), "aPbc");
    EXPECT_TRUE(library->DeleteItems(items[2]));
    EXPECT_EQ(Order(0), "aPb");
    EXPECT_STREQ(library->GetUndoManager()->GetUndoUnit()->GetDescription().c_str(),
        UString(wxGetTranslation("&Delete\tDelete")).c_str());
    // The trailing blanks are cut off, as the order "NewPb" shows.
    EXPECT_TRUE(library->RenameItem(items[0], "New  "));
    EXPECT_EQ(Order(0), "NewPb");
    EXPECT_STREQ(library->GetUndoManager()->GetUndoUnit()->GetDescription().c_str(), "Re&name\tEnter");

    UndoManager* undo = library->GetUndoManager();
    ASSERT_TRUE(undo->Undo());
    EXPECT_EQ(Order(0), "aPb");
    // One entry after renaming and undoing: the rename itself does not report the item, but its
    // undo does, and the redo below adds the second entry.
    EXPECT_EQ(recorder.changed, std::vector<N::Element*>({ items[0] }));
    ASSERT_TRUE(undo->Undo());
    EXPECT_EQ(Order(0), "aPbc");
    ASSERT_TRUE(undo->Undo());
    EXPECT_EQ(Order(0), "abc");
    EXPECT_FALSE(undo->CanUndo());

    ASSERT_TRUE(undo->Redo());
    EXPECT_EQ(Order(0), "aPbc");
    ASSERT_TRUE(undo->Redo());
    EXPECT_EQ(Order(0), "aPb");
    ASSERT_TRUE(undo->Redo());
    EXPECT_EQ(Order(0), "NewPb");
    EXPECT_EQ(recorder.changed.size(), 2u);
}

TEST_F(ClipboardTest, DeletingAndRenamingGroups)
{
    Clipboard::Group* second = Group(1);
    EXPECT_TRUE(library->DeleteItems(second));
    EXPECT_EQ(library->GetGroupCount(), 3u);
    library->GetUndoManager()->Undo();
    ASSERT_EQ(library->GetGroupCount(), 4u);
    // Undo brings back the same object at its old index and not a copy, so pointers to the group
    // stay good.
    EXPECT_EQ(Group(1), second);

    // Renaming from an empty caption is undone too.
    EXPECT_TRUE(library->RenameItem(second, ""));
    EXPECT_TRUE(library->RenameItem(second, "Music"));
    // The caption is the same already, so nothing is renamed and the call says so.
    EXPECT_FALSE(library->RenameItem(second, "Music"));
    library->GetUndoManager()->Undo();
    EXPECT_TRUE(second->GetCaption().IsEmpty());
    library->GetUndoManager()->Redo();
    EXPECT_STREQ(second->GetCaption().c_str(), "Music");

    const size_t steps = library->GetUndoManager()->GetStackCount();
    N::Ref<Region> stranger = MakeRegion("S");
    EXPECT_FALSE(library->DeleteItems(stranger.get()));
    EXPECT_EQ(library->GetUndoManager()->GetStackCount(), steps);
    // A delete that finds nothing must not leave its step open, or later changes would end up in
    // it.
    EXPECT_EQ(library->GetOpenUndoUnit(), nullptr);
}

TEST_F(ClipboardTest, RenamingAClipOfOneRegionRenamesTheRegion)
{
    N::Ref<Clip> clip(new Clip);
    // AddRegion takes over the reference it is given, so Detach hands it on instead of letting the
    // temporary Ref release it.
    clip->AddRegion(MakeRegion("Inner").Detach());
    library->MoveItem(Group(0), clip.get(), 0);
    EXPECT_TRUE(library->RenameItem(clip.get(), "Outer"));
    EXPECT_STREQ(clip->GetName().c_str(), "Outer");
    EXPECT_STREQ(clip->GetFirstRegion()->GetName().c_str(), "Outer");
}

TEST_F(ClipboardTest, AStepRecordsOnlyTheFirstCollectionAndNestedStepsCommitOnce)
{
    Fill(0, "a");
    Fill(1, "b");
    library->BeginUndo("Outer");
    library->BeginUndo("Inner");
    N::Ref<Region> x = MakeRegion("x"), y = MakeRegion("y");
    library->Insert(Group(0)->GetItems(), x.get(), 0);
    // Closes the inner step only. The outer one stays open, and with it the unit that will be
    // committed under the name "Outer".
    library->EndUndo(true);
    EXPECT_NE(library->GetOpenUndoUnit(), nullptr);
    // The step has already recorded the collection of group 0, so this change to group 1 is not
    // part of it. That is why undo takes "x" away and leaves "y" in place. The index 99 lands at
    // the end.
    library->Insert(Group(1)->GetItems(), y.get(), 99);
    library->EndUndo(true);
    EXPECT_EQ(library->GetOpenUndoUnit(), nullptr);
    EXPECT_EQ(library->GetUndoManager()->GetStackCount(), 1u);
    EXPECT_STREQ(library->GetUndoManager()->GetUndoUnit()->GetDescription().c_str(), "Outer");

    library->GetUndoManager()->Undo();
    EXPECT_EQ(Order(0), "a");
    EXPECT_EQ(Order(1), "by");

    library->BeginUndo("Dropped");
    library->Insert(Group(2)->GetItems(), x.get(), 0);
    // Ending with false drops the step, so the stack still holds just the one from before.
    library->EndUndo(false);
    EXPECT_EQ(library->GetUndoManager()->GetStackCount(), 1u);
}

TEST_F(ClipboardTest, StepsGoToACommandProcessorAsTaggedCommands)
{
    wxCommandProcessor processor;
    // From now on a step goes into the wx processor as a command, and undo and redo can be driven
    // from there.
    library->GetUndoManager()->SetCommandProcessor(&processor);
    Fill(0, "ab");
    N::Ref<Region> item = MakeRegion("c");
    library->Paste(item.get(), 0, 0, false);
    ASSERT_EQ(processor.GetCommands().GetCount(), 1u);
    auto* command = dynamic_cast<CommandWrapper*>(processor.GetCommands().GetFirst()->GetData());
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetTag(), 11421143);
    EXPECT_TRUE(processor.Undo());
    EXPECT_EQ(Order(0), "ab");
    EXPECT_TRUE(processor.Redo());
    EXPECT_EQ(Order(0), "cab");
    // The processor is a local variable, so the undo manager has to let go of it before it is
    // destroyed.
    library->GetUndoManager()->SetCommandProcessor(nullptr);
}

TEST_F(ClipboardTest, FindsItemsGroupsAndFreeNames)
{
    auto items = Fill(2, "ab");
    N::Ref<Clipboard::Group> sub(new Clipboard::Group("Sub"));
    library->MoveItem(Group(2), sub.get(), 5);
    N::Ref<Region> nested = MakeRegion("n");
    sub->GetItems()->Add(nested.get());

    // The start values belong to no group or item, so the checks below prove that Find wrote both.
    int32_t group = -9, index = -9;
    EXPECT_TRUE(library->Find(items[1], group, index));
    EXPECT_EQ(group, 2);
    EXPECT_EQ(index, 1);
    group = index = -9;
    // For a group the result is false, yet the outputs are filled: its own index, and -1 because
    // no item is meant. A caller can't take false to mean that nothing was found.
    EXPECT_FALSE(library->Find(Group(1), group, index));
    EXPECT_EQ(group, 1);
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(library->Find(nested.get(), group, index)) << "only direct items";

    // Unlike Find, this looks into nested groups as well. The parent of a top-level group is the
    // library itself, and an item from outside gives null.
    EXPECT_EQ(library->FindGroupOf(nested.get()), sub.get());
    EXPECT_EQ(library->FindGroupOf(items[0]), Group(2));
    EXPECT_EQ(library->FindGroupOf(Group(3)), library);
    EXPECT_EQ(library->FindGroupOf(sub.get()), Group(2));
    N::Ref<Region> stranger = MakeRegion("s");
    EXPECT_EQ(library->FindGroupOf(stranger.get()), nullptr);

    EXPECT_TRUE(library->DeleteItems(nested.get()));
    EXPECT_EQ(sub->GetCount(), 0u);

    Fill(0, "T");
    N::Ref<Region> second = MakeRegion("T 2");
    library->MoveItem(Group(0), second.get(), 9);
    // "T" and "T 2" are taken, so the next free number is 3. A name that is free comes back
    // unchanged, and so does one for a group that doesn't exist.
    EXPECT_STREQ(library->MakeUniqueName(0, "T").c_str(), "T 3");
    EXPECT_STREQ(library->MakeUniqueName(0, "U").c_str(), "U");
    EXPECT_STREQ(library->MakeUniqueName(9, "T").c_str(), "T");
}

TEST_F(ClipboardTest, ClearingGroupsAndTheLibrary)
{
    Fill(0, "ab");
    Group(0)->SetUsed(1);
    recorder.calls.clear();
    EXPECT_TRUE(library->ClearGroup(0));
    // False when there was nothing to clear, be it an empty group or an invalid index. No notice
    // goes out for these two calls.
    EXPECT_FALSE(library->ClearGroup(0));
    EXPECT_FALSE(library->ClearGroup(-1));
    EXPECT_EQ(Group(0)->GetUsed(), 0);
    EXPECT_FALSE(library->IsModified());
    EXPECT_EQ(recorder.calls, (std::vector<std::pair<int, int>> { { 0, 0 } }));

    library->ClearAll();
    EXPECT_FALSE(library->IsModified()) << "nothing was cleared";
    Fill(3, "c");
    // Clears the items but keeps the groups, and sets the modified flag only if something was
    // there. ClearItems below removes the groups as well and leaves the flag off; Reset then
    // brings back the four default groups.
    library->ClearAll();
    EXPECT_TRUE(library->IsModified());
    EXPECT_EQ(Group(3)->GetCount(), 0u);

    library->ClearItems();
    EXPECT_EQ(library->GetGroupCount(), 0u);
    EXPECT_FALSE(library->IsModified());
    library->Reset();
    EXPECT_EQ(library->GetGroupCount(), 4u);
    EXPECT_EQ(recorder.calls.back(), std::make_pair(-1, 0));
}

TEST_F(ClipboardTest, OnlyTheMainLibraryMarksTheDocument)
{
    N::Ref<Clipboard> favourites(new Clipboard(1));
    EXPECT_EQ(favourites->GetGroupCount(), 1u);
    favourites->SetModified();
    EXPECT_TRUE(favourites->IsModified());
    EXPECT_TRUE(s_marks.empty());
    library->SetModified();
    // The flag is already set, so the second call doesn't reach the hook again.
    library->SetModified();
    EXPECT_EQ(s_marks.size(), 1u);
}

TEST_F(ClipboardTest, SavesGroupsAndItemsInTheirElements)
{
    // Set to empty on purpose: no caption is written then, and reading must give an empty one
    // again and not the default name.
    Group(0)->SetCaption("");
    auto items = Fill(1, "ab");
    Group(1)->SetUsed(1);
    Group(1)->SetExpanded(true);
    N::Ref<VRegion> vregion(new VRegion(0, UString("V"), 500, 0));
    vregion->AddRegion(MakeRegion("inside", 0, 500).Detach());
    library->MoveItem(Group(1), vregion.get(), INT32_MAX);
    N::Ref<Clip> clip(new Clip);
    clip->AddRegion(MakeRegion("one", 0, 100).Detach());
    clip->AddRegion(MakeRegion("two", 200, 100).Detach());
    library->MoveItem(Group(1), clip.get(), INT32_MAX);
    N::Ref<Clipboard::Group> sub(new Clipboard::Group("Sub"));
    // The temporary region ends with this statement, so the collection has to keep a reference of
    // its own.
    sub->GetItems()->Add(MakeRegion("deep").get());
    library->MoveItem(Group(1), sub.get(), INT32_MAX);
    library->SetModified();

    wxXmlNode node(wxXML_ELEMENT_NODE, "Clipboard");
    // The shared regions are kept in one place for the whole process. They are reset around saving
    // and after loading, so nothing from one pass is found by the next.
    VRegion::ResetSharedRegions();
    EXPECT_TRUE(library->Save(&node));
    VRegion::ResetSharedRegions();
    EXPECT_FALSE(library->IsModified());
    EXPECT_EQ(ChildNames(&node), "Group Group Group Group");
    const wxXmlNode* first = node.GetChildren();
    EXPECT_EQ(Attributes(first), "") << "an empty caption, no used item, collapsed";
    EXPECT_EQ(first->GetChildren(), nullptr);
    const wxXmlNode* second = first->GetNext();
    EXPECT_EQ(Attributes(second), std::string("Caption=") + Group(1)->GetCaption().c_str() + " Used=1 IsExpanded=True");
    EXPECT_EQ(ChildNames(second), "Region Region VRegion Clip Group");
    // An item in the library belongs to no track, so the attribute is left out.
    EXPECT_FALSE(second->GetChildren()->HasAttribute("Track"));

    // Read back into the library.
    recorder.calls.clear();
    EXPECT_TRUE(library->Load(&node));
    VRegion::ResetSharedRegions();
    // One notice per group as it is read, with -1 for the item, and a closing one for the whole
    // library.
    EXPECT_EQ(recorder.calls,
        (std::vector<std::pair<int, int>> { { 0, -1 }, { 1, -1 }, { 2, -1 }, { 3, -1 }, { -2, INT_MIN } }));
    // Still four groups: loading replaces the ones that were there.
    ASSERT_EQ(library->GetGroupCount(), 4u);
    EXPECT_TRUE(Group(0)->GetCaption().IsEmpty());
    Clipboard::Group* read = Group(1);
    ASSERT_EQ(read->GetCount(), 5u);
    EXPECT_EQ(read->GetUsed(), 1);
    EXPECT_TRUE(read->IsExpanded());
    // The clip was given no name and shows that of its first region, "one"; the "?" is the nested
    // group.
    EXPECT_EQ(Order(1), "abVone?");
    EXPECT_EQ(typeid(*read->GetItem(2)), typeid(VRegion));
    auto* readClip = dynamic_cast<Clip*>(read->GetItem(3));
    ASSERT_NE(readClip, nullptr);
    EXPECT_EQ(readClip->GetRegions().size(), 2u);
    auto* readSub = dynamic_cast<Clipboard::Group*>(read->GetItem(4));
    ASSERT_NE(readSub, nullptr);
    EXPECT_STREQ(readSub->GetCaption().c_str(), "Sub");
    ASSERT_EQ(readSub->GetCount(), 1u);
    EXPECT_TRUE(readSub->IsExpanded()) << "holds items and said nothing";
    EXPECT_FALSE(Group(2)->IsExpanded()) << "holds nothing";
    EXPECT_FALSE(library->IsModified());
}

TEST_F(ClipboardTest, LoadReadsDamagedAndShortFormsSafely)
{
    auto node = ParseElement("<Clipboard>"
                             "<Group Caption='A' Used='-5'><Region Name='r' Length='01.000'/></Group>"
                             "<Other/>"
                             "<Group IsExpanded='False'><Region Name='r' Length='01.000'/></Group>"
                             "<Group>"
                             "<Clip Name='Whole' Start='02.000' Length='01.000'>"
                             "<Region Name='inner' Start='02.000' Length='01.000'/></Clip>"
                             "<Clip Name='Longer' Start='02.000' Length='05.000'>"
                             "<Region Name='inner' Start='02.000' Length='01.000'/></Clip>"
                             "</Group>"
                             "</Clipboard>");
    ASSERT_TRUE(node);
    recorder.calls.clear();
    library->Load(node.get());
    // The unknown element "Other" is skipped and makes no group.
    ASSERT_EQ(library->GetGroupCount(), 3u);
    EXPECT_EQ(Group(0)->GetUsed(), 0) << "a negative count reads as none";
    // Without the attribute a group that holds items opens expanded; the next group has an item
    // too, but its "False" decides.
    EXPECT_TRUE(Group(0)->IsExpanded());
    EXPECT_FALSE(Group(1)->IsExpanded());
    ASSERT_EQ(Group(2)->GetCount(), 2u);
    // Clip and region both start at 2 s and last 1 s, so a plain region is made, which keeps the
    // clip's name "Whole" and not "inner". The second clip lasts 5 s, longer than its region, and
    // stays a clip.
    EXPECT_EQ(typeid(*Group(2)->GetItem(0)), typeid(Region)) << "a clip of one region covering it";
    EXPECT_EQ(Order(2), "WholeLonger");
    EXPECT_EQ(typeid(*Group(2)->GetItem(1)), typeid(Clip));
    EXPECT_EQ(recorder.calls.back(), std::make_pair(-2, INT_MIN));
    EXPECT_NE(library->MarkUsed(0, -1, false), nullptr);

    auto empty = ParseElement("<Clipboard/>");
    recorder.calls.clear();
    library->Load(empty.get());
    // An element without groups leaves the library without any; the four default ones are not
    // added here.
    EXPECT_EQ(library->GetGroupCount(), 0u);
    EXPECT_EQ(recorder.calls, (std::vector<std::pair<int, int>> { { -2, INT_MIN } }));
}

TEST_F(ClipboardTest, PastedRegionsTakeTheirFilesTitle)
{
    // The path leads nowhere, but length and channels are given, so the test gets by without a
    // file on disk.
    N::Ref<AudioFile> titled(new AudioFile(UString("/nonexistent/a.wav"), 1000, 2));
    N::Ref<MetaData> titledMeta(new MetaData);
    N::Property title("Intro  ");
    titledMeta->SetValue(MetaDataNames::Title(), &title);
    titled->SetMetaData(titledMeta.get());
    N::Ref<Region> first(new Region(0, titled.get(), 0));
    library->Paste(first.get(), 0, 0, true);
    EXPECT_STREQ(first->GetName().c_str(), "Intro");

    N::Ref<AudioFile> later(new AudioFile(UString("/nonexistent/b.wav"), 1000, 2));
    N::Ref<MetaData> laterMeta(new MetaData);
    later->SetMetaData(laterMeta.get());
    N::Ref<Region> second(new Region(0, later.get(), 0));
    library->Paste(second.get(), 0, INT32_MAX, true);
    // As long as there is no title, the name comes from the file: "b.wav" gives "b".
    EXPECT_STREQ(second->GetName().c_str(), "b");

    N::Property artist("Ann"), track("3"), arrived("Intro");
    laterMeta->SetValue(UString("Artist"), &artist);
    laterMeta->SetValue(UString("Track"), &track);
    // Artist and track are set before this, so the notice checked below belongs to the title
    // alone.
    recorder.calls.clear();
    laterMeta->SetValue(MetaDataNames::Title(), &arrived);
    EXPECT_STREQ(second->GetName().c_str(), "3. Intro - Ann");
    // The region was pasted after the first one, so it is reported as item 1 of group 0.
    EXPECT_EQ(recorder.calls, (std::vector<std::pair<int, int>> { { 0, 1 } }));
}
