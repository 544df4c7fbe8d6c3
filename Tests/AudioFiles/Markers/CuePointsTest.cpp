// Cue points of files and regions: root and derived lists, placement through a region, lookups.
#include "AudioFiles/Markers/CuePoints.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

std::vector<std::pair<std::string, int>> Points(const CuePoints& cues)
{
    std::vector<std::pair<std::string, int>> points;
    for (const Marker* cue : cues.GetList())
        points.emplace_back(cue->GetName().c_str(), cue->GetTime());
    return points;
}

TEST(CuePoints, PlacesThroughARegion)
{
    const struct {
        int cue, start, offset, length;
        double ratio;
        int placed; // -1: not placed
    } cases[] = {
        { 1000, 60000, 500, 2000, 1.0, 60500 }, { 1000, 60000, 500, 505, 1.0, -1 }, // 500 is not below 500
        { 1000, 60000, 500, 506, 1.0, 60500 },
        { 1000, 60000, 500, 5000, 2.0, 61500 }, // 2000 ms of stretched time
        { 500, 60000, 500, 2000, 1.0, 60000 }, // exactly at the offset
        { 499, 60000, 500, 2000, 1.0, -1 }, { 333, 0, 0, 2000, 1.5, 499 }, // truncated
        { 2000000000, 0, 2100000000, INT_MAX, 1.5, 900000000 }, // 3e9 ms only in 64 bits
        { 2000000000, 2000000000, 0, INT_MAX, 1.0, -1 }, // beyond the timeline: not wrapped
    };
    for (const auto& c : cases) {
        N::Ref<CuePoints> root(new CuePoints());
        root->Add("Cue", c.cue);
        N::Ref<CuePoints> region(new CuePoints(root.get()));
        EXPECT_TRUE(region->Place(c.start, c.offset, c.length, c.ratio));
        if (c.placed < 0) {
            EXPECT_EQ(region->GetCount(), 0u) << c.cue << " " << c.length;
        } else {
            EXPECT_EQ(Points(*region), (std::vector<std::pair<std::string, int>> { { "Cue", c.placed } }))
                << c.cue << " " << c.length;
        }
    }
}

TEST(CuePoints, DerivedListsShowTheRoot)
{
    N::Ref<CuePoints> root(new CuePoints());
    root->Add("A", 1000);
    root->Add("B", 3000);
    N::Ref<CuePoints> first(new CuePoints(root.get()));
    EXPECT_EQ(first->GetSource(), root.get());
    EXPECT_EQ(root->GetCount(), 2u);
    EXPECT_EQ(static_cast<const N::Property*>(root.get())->GetCount(), 2u)
        << "the derived list holds the root";
    EXPECT_TRUE(first->Place(0, 2000, 5000, 1.0));
    EXPECT_EQ(Points(*first), (std::vector<std::pair<std::string, int>> { { "B", 1000 } }));

    // Deriving from a derived list derives from its root: the file's cue points, placed anew.
    N::Ref<CuePoints> second(new CuePoints(first.get()));
    EXPECT_EQ(second->GetSource(), root.get());
    EXPECT_TRUE(second->Place(10000, 0, 5000, 1.0));
    EXPECT_EQ(Points(*second), (std::vector<std::pair<std::string, int>> { { "A", 11000 }, { "B", 13000 } }));
    // Placing again replaces what was placed.
    EXPECT_TRUE(second->Place(0, 0, 2000, 1.0));
    EXPECT_EQ(Points(*second), (std::vector<std::pair<std::string, int>> { { "A", 1000 } }));

    // A root list is not placed.
    EXPECT_FALSE(root->Place(0, 0, 100000, 1.0));
    EXPECT_EQ(root->GetCount(), 2u);

    second.Reset();
    first.Reset();
    EXPECT_EQ(static_cast<const N::Property*>(root.get())->GetCount(), 1u);
}

TEST(CuePoints, FindNearSearchesTheFilesList)
{
    N::Ref<CuePoints> root(new CuePoints());
    root->Add("Cue", 1000);
    N::Ref<CuePoints> region(new CuePoints(root.get()));
    region->Place(60000, 0, 5000, 1.0);
    const struct {
        int time;
        bool found;
    } cases[] = { { 999, true }, { 1000, true }, { 1001, true }, { 998, false }, { 1002, false },
        { 61000, false } };
    for (const auto& c : cases) {
        EXPECT_EQ(root->FindNear(c.time) != nullptr, c.found) << c.time;
        // Through the region's list a file time finds the file's own cue point.
        Marker* found = region->FindNear(c.time);
        EXPECT_EQ(found != nullptr, c.found) << c.time;
        if (found) {
            EXPECT_EQ(found, root->GetList()[0]);
        }
    }
    EXPECT_EQ(root->FindNear(INT_MIN), nullptr);
    EXPECT_TRUE(root->Remove(root->GetList()[0]));
    EXPECT_EQ(root->FindNear(1000), nullptr);
    EXPECT_FALSE(root->Remove(nullptr));
}

TEST(CuePoints, CopiesAreRootLists)
{
    EXPECT_EQ(CuePoints::Copy(nullptr), nullptr);
    N::Ref<CuePoints> root(new CuePoints());
    root->SetSessionMark(true);
    root->Add("A", 100);
    root->Add("B", 200);
    N::Ref<CuePoints> region(new CuePoints(root.get()));
    region->Place(5000, 0, 1000, 1.0);

    N::Ref<CuePoints> copy(CuePoints::Copy(root.get()));
    EXPECT_EQ(Points(*copy), Points(*root));
    EXPECT_NE(copy->GetList()[0], root->GetList()[0]);
    EXPECT_EQ(N::PropertyType::GetName(copy->GetList()[0]->GetType()), "CuePoint");
    EXPECT_EQ(copy->GetList()[0]->GetId(), -1);
    EXPECT_FALSE(copy->IsSessionMarked());

    N::Ref<CuePoints> placed(CuePoints::Copy(region.get()));
    EXPECT_EQ(placed->GetSource(), nullptr);
    EXPECT_EQ(Points(*placed), (std::vector<std::pair<std::string, int>> { { "A", 5100 }, { "B", 5200 } }));
    EXPECT_FALSE(region->IsSessionMarked());
}

} // namespace
