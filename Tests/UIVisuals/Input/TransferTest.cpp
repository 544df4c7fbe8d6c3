#include "InputTestTree.h"

#include "UI/Visuals/Input/DataFormat.h"
#include "UI/Visuals/Input/DataObject.h"
#include "UI/Visuals/Input/DataObjectImpl.h"
#include "UI/Visuals/Input/DragDrop.h"
#include "UI/Visuals/Input/DropTargetImpl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using N::Ref;

TEST(PrivateFormats, ATokenNamesItsElementOnlyInsideThisProcess)
{
    Ref<N::Element> element(new N::Element(UString("Clip")));
    std::vector<unsigned char> bytes;
    {
        ElementDataObject offered(element.get());
        bytes.resize(offered.GetDataSize());
        ASSERT_TRUE(offered.GetDataHere(bytes.data()));
        ElementDataObject received;
        EXPECT_TRUE(received.SetData(bytes.size(), bytes.data()));
        EXPECT_EQ(received.GetElement(), element.get());
    }
    // Once nothing offers it any more the token is stale.
    ElementDataObject late;
    EXPECT_FALSE(late.SetData(bytes.size(), bytes.data()));
    EXPECT_EQ(late.GetElement(), nullptr);
    EXPECT_EQ(element->GetCount(), 1u);
}

TEST(PrivateFormats, RandomBytesGiveAnEmptyObject)
{
    std::mt19937 random(8);
    Ref<N::Element> element(new N::Element(UString("Clip")));
    ElementDataObject offered(element.get()); // a live token of this process
    for (size_t length : { size_t(8), TransferTokens::kSize, TransferTokens::kSize + 12, size_t(0) }) {
        std::vector<unsigned char> bytes(length);
        for (auto& b : bytes)
            b = static_cast<unsigned char>(random());
        ElementDataObject element;
        EXPECT_FALSE(element.SetData(bytes.size(), bytes.data())) << length;
        EXPECT_EQ(element.GetElement(), nullptr);
        RegionDataObject regions;
        EXPECT_FALSE(regions.SetData(bytes.size(), bytes.data())) << length;
        EXPECT_EQ(regions.GetObject(), nullptr);
    }
}

TEST(PrivateFormats, RegionsCarryTheirObjectAndThreeValues)
{
    Ref<N::Element> regions(new N::Element(UString("Regions")));
    RegionDataObject offered(regions.get(), true, 7, 8, 9);
    std::vector<unsigned char> bytes(offered.GetDataSize());
    offered.GetDataHere(bytes.data());
    RegionDataObject received;
    ASSERT_TRUE(received.SetData(bytes.size(), bytes.data()));
    EXPECT_EQ(received.GetObject(), regions.get());
    EXPECT_EQ(received.GetA(), 7);
    EXPECT_EQ(received.GetB(), 8);
    EXPECT_EQ(received.GetC(), 9);

    // The empty one writes no token at all.
    RegionDataObject empty;
    std::vector<unsigned char> none(empty.GetDataSize());
    empty.GetDataHere(none.data());
    RegionDataObject reader;
    EXPECT_FALSE(reader.SetData(none.size(), none.data()));
}

TEST(DataObject, CarriedValuesAndFormats)
{
    Ref<N::Element> element(new N::Element(UString("Item")));
    Ref<DataObject> data(new DataObject(element.get()));
    EXPECT_EQ(data->GetValue(), element.get());
    EXPECT_FALSE(data->ContainsBitmap());
    EXPECT_FALSE(data->ContainsFormat(DataFormat::Get("iTunes")));
    EXPECT_TRUE(data->GetDataText(DataFormat::Get("iTunes")).IsEmpty());
    EXPECT_EQ(TextDataFormat::ToDataFormat(TextDataFormat::Get("Xaml")), DataFormat::Get("UnicodeText"));
    EXPECT_EQ(TextDataFormat::ToDataFormat(TextDataFormat::Get("Rtf")), DataFormat::Get("Rtf"));
    EXPECT_EQ(N::Property::ToInt(DataFormat::Get("iTunes")), 26);
    EXPECT_EQ(N::Property::ToInt(TextDataFormat::Get("Html")), 4);
    // By name the type makes an empty one whose value is its "Value".
    Ref<DataObject> byName(N::TakeAs<DataObject>(N::PropertyType::CreateByName(UString("DataObject"))));
    ASSERT_TRUE(byName);
    N::Property text("carried");
    byName->SetValue(UString("Value"), &text);
    EXPECT_EQ(N::Property::ToString(byName->GetValue()), "carried");
}

namespace {

std::vector<std::string> g_events;
int g_dropEffect = DragDropEffects::kCopy;
bool g_handleDrop = true;
wxDragResult g_platformResult = wxDragCopy;
int g_platformFlags = -1;

class DragLeaf : public InputLeaf {
public:
    using InputLeaf::InputLeaf;
    void OnDrag(N::Element*, RoutedEventArgs* args)
    {
        auto* drag = static_cast<DragEventArgs*>(args);
        g_events.push_back(name + ":" + args->GetRoutedEvent()->GetName().c_str());
        if (args->GetRoutedEvent() == &DragDrop::DragOverEvent)
            drag->SetEffects(overEffect);
        if (args->GetRoutedEvent() == &DragDrop::DragEnterEvent && refuseEnter) {
            drag->SetEffects(DragDropEffects::kNone);
            drag->SetHandled(true);
        }
        if (args->GetRoutedEvent() == &DragDrop::DropEvent && g_handleDrop) {
            drag->SetEffects(g_dropEffect);
            drag->SetHandled(true);
        }
        if (args->GetRoutedEvent() == &DragDrop::DragStartingEvent && cancelStart) {
            drag->SetEffects(startEffect);
            drag->SetHandled(true);
        }
        modifiers = drag->GetModifiers();
    }
    void ListenToDrags()
    {
        for (const RoutedEvent* e : { &DragDrop::DragEnterEvent, &DragDrop::DragLeaveEvent, &DragDrop::DragOverEvent,
                 &DragDrop::DropEvent, &DragDrop::DragStartingEvent, &DragDrop::DragCompletingEvent })
            AddHandler(e, ToRoutedEventHandler(&DragLeaf::OnDrag));
    }
    int overEffect = DragDropEffects::kCopy;
    bool refuseEnter = false;
    bool cancelStart = false;
    int startEffect = DragDropEffects::kNone;
    int modifiers = 0;
};

wxDragResult ScriptedDrag(wxDataObject&, wxWindow*, int flags)
{
    g_platformFlags = flags;
    g_events.push_back("platform");
    return g_platformResult;
}

struct DragFixture : testing::Test {
    void SetUp() override
    {
        ResetInput();
        g_events.clear();
        g_handleDrop = true;
        g_dropEffect = DragDropEffects::kCopy;
        GetDragDropHooks().RunDrag = &ScriptedDrag;
        root.Reset(new Panel);
        Place(root.get(), 0, 0, 300, 100);
        left.Reset(new DragLeaf("left"));
        right.Reset(new DragLeaf("right"));
        plain.Reset(new DragLeaf("plain"));
        for (DragLeaf* leaf : { left.get(), right.get(), plain.get() }) {
            AddChild(root.get(), leaf);
            leaf->ListenToDrags();
        }
        Place(left.get(), 0, 0, 100, 100);
        Place(right.get(), 100, 0, 100, 100);
        Place(plain.get(), 200, 0, 100, 100);
        left->SetValue(UString("AllowDrop"), N::GetTrue());
        right->SetValue(UString("AllowDrop"), N::GetTrue());
    }
    void TearDown() override
    {
        GetDragDropHooks().RunDrag = nullptr;
        ResetInput();
    }
    Ref<Panel> root;
    Ref<DragLeaf> left, right, plain;
};

} // namespace

TEST_F(DragFixture, MovingBetweenTargetsLeavesTheFirstBeforeEnteringTheNext)
{
    DropTargetImpl target(nullptr, root.get());
    EXPECT_EQ(target.OnDragOver(250, 50, wxDragCopy), wxDragNone); // no element allows drops there
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(target.OnDragOver(50, 50, wxDragCopy), wxDragCopy);
    EXPECT_EQ(target.OnDragOver(150, 50, wxDragCopy), wxDragCopy);
    EXPECT_EQ(g_events,
        (std::vector<std::string> { "left:DragEnter", "left:DragOver", "left:DragLeave", "right:DragEnter", "right:DragOver" }));
    // An effect the platform cannot show is refused.
    right->overEffect = DragDropEffects::kMoveOrCopy;
    EXPECT_EQ(target.OnDragOver(150, 60, wxDragCopy), wxDragNone);
    target.OnLeave();
    EXPECT_EQ(g_events.back(), "right:DragLeave");
}

// GTK reports a leave just before each drop: the drop enters the element under the pointer again
// and reaches it; a drop after the pointer really went elsewhere (no element there) is refused.
TEST_F(DragFixture, ADropRightAfterTheLeaveGtkSendsReachesTheElementUnderThePointer)
{
    Ref<DataObject> data(new DataObject(N::Ref<N::Element>(new N::Element(UString("Item"))).get()));
    DragDrop::SetDragPosition(0, 0);
    DropTargetImpl target(nullptr, root.get());
    target.OnEnter(50, 50, wxDragCopy);
    EXPECT_EQ(target.OnDragOver(50, 50, wxDragCopy), wxDragCopy);
    target.OnLeave();
    ASSERT_TRUE(target.OnDrop(50, 50));
    EXPECT_EQ(target.OnData(50, 50, wxDragCopy), wxDragCopy);
    EXPECT_EQ(g_events,
        (std::vector<std::string> {
            "left:DragEnter", "left:DragOver", "left:DragLeave", "left:DragEnter", "left:DragOver", "left:Drop" }));

    g_events.clear();
    EXPECT_EQ(target.OnDragOver(50, 50, wxDragCopy), wxDragCopy);
    EXPECT_EQ(target.OnDragOver(250, 50, wxDragCopy), wxDragNone);
    target.OnLeave();
    EXPECT_FALSE(target.OnDrop(250, 50));
    EXPECT_EQ(g_events, (std::vector<std::string> { "left:DragEnter", "left:DragOver", "left:DragLeave" }));
}

// GTK answers a drag's first motion with what the enter says alone: a source that drops at the
// point it entered (one position, as some programs send) is answered by the element there.
TEST_F(DragFixture, TheFirstMotionIsAnsweredByTheElementUnderThePointer)
{
    Ref<DataObject> data(new DataObject(N::Ref<N::Element>(new N::Element(UString("Item"))).get()));
    {
        DropTargetImpl target(nullptr, root.get());
        EXPECT_EQ(target.OnEnter(250, 50, wxDragCopy), wxDragNone) << "no element allows drops there";
        EXPECT_FALSE(target.OnDrop(250, 50));
    }
    {
        right->refuseEnter = true;
        DropTargetImpl target(nullptr, root.get());
        EXPECT_EQ(target.OnEnter(150, 50, wxDragCopy), wxDragNone) << "the element refuses the data";
        EXPECT_FALSE(target.OnDrop(150, 50));
    }
    EXPECT_EQ(g_events, (std::vector<std::string> { "right:DragEnter" }));
    g_events.clear();
    DropTargetImpl target(nullptr, root.get());
    EXPECT_EQ(target.OnEnter(50, 50, wxDragCopy), wxDragCopy);
    ASSERT_TRUE(target.OnDrop(50, 50));
    EXPECT_EQ(target.OnData(50, 50, wxDragCopy), wxDragCopy);
    EXPECT_EQ(g_events, (std::vector<std::string> { "left:DragEnter", "left:Drop" }));
}

TEST_F(DragFixture, ADropReportsTheEffectOfTheHandlerThatTookIt)
{
    Ref<DataObject> data(new DataObject(N::Ref<N::Element>(new N::Element(UString("Item"))).get()));
    const struct {
        bool handled;
        int effect;
        wxDragResult result;
    } cases[] = {
        { true, DragDropEffects::kCopy, wxDragCopy },
        { true, DragDropEffects::kMove, wxDragMove },
        { false, DragDropEffects::kMove, wxDragNone }, // nobody took it: the source keeps its data
        { true, DragDropEffects::kNone, wxDragNone },
    };
    for (const auto& c : cases) {
        DropTargetImpl target(nullptr, root.get());
        g_handleDrop = c.handled;
        g_dropEffect = c.effect;
        target.OnDragOver(50, 50, wxDragCopy);
        EXPECT_TRUE(target.OnDrop(50, 50));
        EXPECT_EQ(target.OnData(50, 50, wxDragCopy), c.result) << c.effect;
    }
    DropTargetImpl outside(nullptr, root.get());
    outside.OnDragOver(250, 50, wxDragCopy);
    EXPECT_FALSE(outside.OnDrop(250, 50));
}

TEST_F(DragFixture, ADragRunsThePlatformLoopAndReportsTheOutcome)
{
    Ref<DataObject> data(new DataObject(N::Ref<N::Element>(new N::Element(UString("Item"))).get()));
    Keyboard::SetModifiers(Keyboard::kCommand | Keyboard::kAlt);
    left->CaptureMouse();
    g_platformResult = wxDragMove;
    EXPECT_EQ(DragDrop::DoDragDrop(left.get(), data.get(), DragDropEffects::kMoveOrCopy), DragDropEffects::kMove);
    EXPECT_EQ(g_platformFlags, wxDrag_AllowMove);
    EXPECT_EQ(g_events, (std::vector<std::string> { "left:DragStarting", "platform", "left:DragCompleting" }));
    EXPECT_EQ(left->modifiers, DragDropModifiers::kControl); // Alt is never reported
    EXPECT_EQ(Mouse::GetCaptured(), nullptr);
    EXPECT_EQ(DragDrop::GetDragData(), nullptr);
    EXPECT_EQ(DragDrop::GetDragSource(), nullptr);
    Keyboard::SetModifiers(0);

    const struct {
        int effects, flags;
    } flags[] = { { DragDropEffects::kMove, wxDrag_DefaultMove }, { DragDropEffects::kCopy, wxDrag_CopyOnly },
        { DragDropEffects::kAll, wxDrag_AllowMove } };
    for (const auto& f : flags)
        EXPECT_EQ(DragDrop::FlagsForEffects(f.effects), f.flags) << f.effects;
    EXPECT_EQ(DragDrop::EffectForResult(wxDragCancel), DragDropEffects::kNone);
    EXPECT_EQ(DragDrop::EffectForResult(wxDragLink), DragDropEffects::kLink);
}

TEST_F(DragFixture, AStartingHandlerCancelsOnlyByLeavingNoEffect)
{
    Ref<DataObject> data(new DataObject(N::Ref<N::Element>(new N::Element(UString("Item"))).get()));
    left->cancelStart = true;
    EXPECT_EQ(DragDrop::DoDragDrop(left.get(), data.get(), DragDropEffects::kCopy), DragDropEffects::kNone);
    EXPECT_EQ(g_events, (std::vector<std::string> { "left:DragStarting" }));
    g_events.clear();
    left->startEffect = DragDropEffects::kCopy;
    g_platformResult = wxDragCopy;
    EXPECT_EQ(DragDrop::DoDragDrop(left.get(), data.get(), DragDropEffects::kCopy), DragDropEffects::kCopy);
    EXPECT_EQ(g_events.size(), 3u);
}

TEST_F(DragFixture, AnInProcessDragIsSeenByTheDropTargetAndItsSourceMayGoFirst)
{
    Ref<DataObject> data(new DataObject(N::Ref<N::Element>(new N::Element(UString("Item"))).get()));
    static DataObject* seen = nullptr;
    static Panel* hostRoot = nullptr;
    hostRoot = root.get();
    GetDragDropHooks().RunDrag = [](wxDataObject&, wxWindow*, int) -> wxDragResult {
        DropTargetImpl target(nullptr, hostRoot);
        target.OnEnter(150, 50, wxDragCopy);
        target.OnDragOver(150, 50, wxDragCopy);
        seen = target.GetDataObject();
        target.OnDrop(150, 50);
        return target.OnData(150, 50, wxDragCopy);
    };
    EXPECT_EQ(DragDrop::DoDragDrop(plain.get(), data.get(), DragDropEffects::kCopy), DragDropEffects::kCopy);
    EXPECT_EQ(seen, data.get());

    // A source destroyed while its drag runs is forgotten.
    GetDragDropHooks().RunDrag = [](wxDataObject&, wxWindow*, int) -> wxDragResult { return wxDragNone; };
    {
        Ref<DragLeaf> gone(new DragLeaf("gone"));
        DragDrop::Forget(gone.get());
    }
    EXPECT_EQ(DragDrop::GetDragSource(), nullptr);
}
