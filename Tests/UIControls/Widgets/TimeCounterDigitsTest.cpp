#include "UI/Controls/Widgets/TimeCounterDigits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the digits ask of their window.
struct RecordingHost : TimeCounterDigits::Host {
    std::vector<wxRect> areas;
    int controlRefreshes = 0;
    int opened = 0;
    std::vector<int> committed;
    void RefreshArea(const wxRect& rect) override { areas.push_back(rect); }
    void RefreshControl() override { ++controlRefreshes; }
    void EntryOpened() override { ++opened; }
    void EntryCommitted(int ms) override { committed.push_back(ms); }
    void Clear()
    {
        areas.clear();
        controlRefreshes = 0;
    }
};

// Fixed metrics: big characters 20 x 40, small ones 12 x 24.
wxSize Measure(const wxString& text, bool small)
{
    return small ? wxSize(12 * int(text.length()), 24) : wxSize(20 * int(text.length()), 40);
}

const wxRect kControl(10, 4, 300, 39);

struct Counter {
    RecordingHost host;
    TimeCounterDigits digits { host, kControl, 1.0 };
    Counter() = default;
    // As the first paint does.
    void Paint()
    {
        if (!digits.IsLaidOut()) {
            digits.Layout(&Measure);
            digits.SetTime(0);
        }
    }
    std::string Codes() const
    {
        std::string text;
        for (uint8_t code : digits.GetShownCodes())
            text += code < 10 ? char('0' + code) : char('a' + code - 10);
        return text;
    }
    std::string Text() const { return std::string(digits.GetVisibleText().utf8_str()); }
    void Keys(const std::vector<int>& keys)
    {
        for (int key : keys)
            digits.OnKey(key);
    }
};

} // namespace

TEST(TimeCounterDigits, LayoutFollowsTheMeasuredTemplate)
{
    Counter c;
    EXPECT_FALSE(c.digits.IsLaidOut());
    c.digits.Layout(&Measure);
    const int x0 = kControl.x + 12;
    // Position 0 takes no room; 1 to 9 step by the big width, from the point on by the small one.
    const std::vector<int> expected = { x0, x0, x0 + 20, x0 + 40, x0 + 60, x0 + 80, x0 + 100, x0 + 120, x0 + 140,
        x0 + 160, x0 + 172, x0 + 184, x0 + 196, x0 + 208 };
    EXPECT_EQ(std::vector<int>(c.digits.GetPositions().begin(), c.digits.GetPositions().end()), expected);
    EXPECT_EQ(c.digits.GetBigHeight(), 40);
    EXPECT_EQ(c.digits.GetSmallHeight(), 24);
    EXPECT_EQ(c.digits.GetMsShift(), 40 - 24 - 3);
    EXPECT_EQ(c.digits.GetDigitsY(), kControl.y + 1 + (39 - 40) / 2);
    EXPECT_EQ(TimeCounterDigits::GetLabelColumn(), 32);
    EXPECT_EQ(TimeCounterDigits::GetRowHeight(), 11);
    EXPECT_EQ(c.digits.GetValuesX(), x0 + 208 + 32 + 6);
    EXPECT_EQ(c.digits.GetPanelRect(), wxRect(x0 + 208 + 38, kControl.y + 2, 80, 35));
    EXPECT_EQ(c.Codes(), "aaab99b99c999");
}

TEST(TimeCounterDigits, ShowsTimesAsThePartSays)
{
    Counter c;
    // A time before the first paint is stored, but the first paint shows 0.
    c.digits.SetTime(5000);
    EXPECT_EQ(c.host.controlRefreshes, 1);
    c.Paint();
    EXPECT_EQ(c.Text(), "00:00:00.000");
    EXPECT_EQ(c.Codes(), "aaad99b99c999");
    const struct {
        int origin, time;
        const char* text;
        const char* codes;
    } cases[] = {
        { 0, 3723004, "01:02:03.004", "aa0b91b92c993" },
        { 0, 45000, "00:00:45.000", "aaad99b34c999" },
        { 0, 36000000, "10:00:00.000", "a09b99b99c999" },
        // 100 hours fill the hidden place.
        { 0, 360000000 + 61001, "00:01:01.001", "099b90b90c990" },
        // Before the origin: the absolute difference.
        { 10000, 8500, "00:00:01.500", "aaad99b90c499" },
        { 10000, 12345, "00:00:02.345", "aaad99b91c234" },
    };
    for (const auto& k : cases) {
        c.digits.SetOrigin(k.origin);
        c.digits.SetTime(k.time);
        EXPECT_EQ(c.Text(), k.text) << k.time;
        EXPECT_EQ(c.Codes(), k.codes) << k.time;
    }
}

TEST(TimeCounterDigits, RefreshesOnlyTheChangedDigits)
{
    Counter c;
    c.Paint();
    c.host.Clear();
    c.digits.SetTime(0); // the same time: nothing
    EXPECT_TRUE(c.host.areas.empty());
    c.digits.SetTime(7); // only the last millisecond digit
    const auto& pos = c.digits.GetPositions();
    ASSERT_EQ(c.host.areas.size(), 1u);
    EXPECT_EQ(c.host.areas[0], wxRect(pos[12], c.digits.GetDigitsY(), pos[13] + 14 - pos[12], 40));
    c.host.Clear();
    c.digits.SetTime(3600007); // the hours and their colon
    ASSERT_EQ(c.host.areas.size(), 1u);
    EXPECT_EQ(c.host.areas[0], wxRect(pos[2], c.digits.GetDigitsY(), pos[4] + 14 - pos[2], 40));
    // A new origin shows the last time again relative to it and refreshes the mark panel.
    c.host.Clear();
    c.digits.SetOrigin(7);
    EXPECT_EQ(c.Text(), "01:00:00.000");
    EXPECT_EQ(c.host.areas.back(), c.digits.GetPanelRect());
}

TEST(TimeCounterDigits, MarkPointsAndFormat)
{
    Counter c;
    c.digits.SetOrigin(1000);
    c.digits.SetMarkPoint(6000, 0);
    EXPECT_EQ(c.digits.GetMark(0), 5000);
    EXPECT_EQ(c.digits.GetMark(2), -1);
    c.digits.SetMarkPoint(500, 1); // before the origin: kept as it is
    EXPECT_EQ(c.digits.GetMark(1), 500);
    EXPECT_EQ(c.digits.GetMark(2), -4500);
    c.digits.SetMarkPoint(-1, 1); // cleared: -1 stays -1
    EXPECT_EQ(c.digits.GetMark(1), -1);
    EXPECT_EQ(c.digits.GetMark(2), -1);
    c.digits.SetMarkPoint(9000, 1);
    EXPECT_EQ(c.digits.GetMark(2), 3000);

    const struct {
        int ms;
        const char* text;
    } cases[] = { { -1, "  -" }, { 0, " 0:00:00" }, { 3723004, " 1:02:03" }, { 36000000, "10:00:00" },
        { 359999999, "99:59:59" } };
    for (const auto& k : cases)
        EXPECT_EQ(TimeCounterDigits::FormatHms(k.ms), k.text) << k.ms;
}

TEST(TimeCounterDigits, EntryFollowsTheKeyTable)
{
    Counter c;
    c.Paint();
    c.digits.SetTime(3723004); // 01:02:03.004
    // Keys before an entry are ignored; Enter with no entry does nothing.
    c.Keys({ '5', WXK_LEFT, WXK_RETURN });
    EXPECT_EQ(c.digits.GetCursor(), -1);
    EXPECT_TRUE(c.host.committed.empty());
    // "G" opens at the first non-zero digit among 0, 1, 2 and 4.
    c.Keys({ 'G' });
    EXPECT_EQ(c.digits.GetCursor(), 2);
    EXPECT_EQ(c.host.opened, 1);
    EXPECT_EQ(c.digits.GetBlink(), 2);
    // Transport times are stored, not shown.
    c.digits.SetTime(0);
    EXPECT_EQ(c.Text(), "01:02:03.004");

    const struct {
        int key;
        int cursor;
        const char* text;
    } steps[] = {
        { '7', 4, "07:02:03.004" },          // a digit moves on over the colon
        { '7', 4, "07:02:03.004" },          // tens of minutes take 0 to 5 only
        { '5', 5, "07:52:03.004" },
        { WXK_LEFT, 4, "07:52:03.004" },
        { WXK_UP, 4, "07:02:03.004" },       // 5 counts up to 0 here
        { WXK_DOWN, 4, "07:52:03.004" },     // and 0 down to 5
        { WXK_RIGHT, 5, "07:52:03.004" },
        { WXK_DOWN, 5, "07:51:03.004" },
        { WXK_UP, 5, "07:52:03.004" },
        { WXK_RIGHT, 7, "07:52:03.004" },
        { '6', 7, "07:52:03.004" },          // tens of seconds too
        { WXK_DOWN, 7, "07:52:53.004" },
        { WXK_RIGHT, 8, "07:52:53.004" },
        { '9', 10, "07:52:59.004" },         // on over the point
        { '1', 11, "07:52:59.104" },
        { WXK_RIGHT, 12, "07:52:59.104" },
        { WXK_RIGHT, 12, "07:52:59.104" },   // at most 12
        { WXK_BACK, 12, "00:00:00.000" },    // every digit zero, the cursor stays
    };
    for (const auto& s : steps) {
        c.digits.OnKey(s.key);
        EXPECT_EQ(c.digits.GetCursor(), s.cursor) << s.key;
        EXPECT_EQ(c.Text(), s.text) << s.key;
    }
    for (int i = 0; i < 20; ++i)
        c.digits.OnKey(WXK_LEFT);
    EXPECT_EQ(c.digits.GetCursor(), 1); // at least the first visible digit
    // Cancel shows the latest transport time, not the one shown when the entry started.
    c.digits.SetTime(61000);
    c.digits.EndEdit(false);
    EXPECT_EQ(c.digits.GetCursor(), -1);
    EXPECT_EQ(c.Text(), "00:01:01.000");
    EXPECT_TRUE(c.host.committed.empty());
}

TEST(TimeCounterDigits, RefreshRules)
{
    Counter c;
    c.Paint();
    c.digits.SetTime(3723004);
    c.Keys({ 'G' });
    c.host.Clear();
    // A digit for a digit: only the boxes the cursor touched.
    c.Keys({ '3' });
    EXPECT_EQ(c.host.controlRefreshes, 0);
    const auto& pos = c.digits.GetPositions();
    ASSERT_EQ(c.host.areas.size(), 2u);
    EXPECT_EQ(c.host.areas[0], wxRect(pos[2] - 1, c.digits.GetDigitsY(), pos[3] - pos[2] + 3, 40));
    EXPECT_EQ(c.host.areas[1], wxRect(pos[4] - 1, c.digits.GetDigitsY(), pos[5] - pos[4] + 3, 40));
    // A zero made or replaced can move the bright part: the whole control.
    c.host.Clear();
    c.Keys({ '3' });
    EXPECT_EQ(c.host.controlRefreshes, 1);
    // Blink counts 2, 1, 0, 1, 0 and refreshes the cursor's box.
    c.Keys({ WXK_LEFT });
    std::vector<int> blinks;
    for (int i = 0; i < 4; ++i) {
        c.digits.Blink();
        blinks.push_back(c.digits.GetBlink());
    }
    EXPECT_EQ(blinks, (std::vector<int> { 1, 0, 1, 0 }));
}

TEST(TimeCounterDigits, ClicksOpenTheEntryAtTheDigit)
{
    Counter c;
    EXPECT_FALSE(c.digits.HitTest(wxPoint(50, 20), 1)); // not laid out yet
    c.Paint();
    const auto& pos = c.digits.GetPositions();
    const int y = 20;
    // Flags 0 only answer; right of the digits and outside the control no hit.
    EXPECT_TRUE(c.digits.HitTest(wxPoint(pos[5] + 1, y), 0));
    EXPECT_EQ(c.digits.GetCursor(), -1);
    EXPECT_FALSE(c.digits.HitTest(wxPoint(pos[13], y), 1));
    EXPECT_FALSE(c.digits.HitTest(wxPoint(pos[5], kControl.GetBottom() + 1), 1));
    const struct {
        int x;
        int cursor;
    } clicks[] = {
        { pos[5] + 1, 5 },
        { pos[3] + 1, 2 },      // a colon: the digit left of it
        { pos[9] + 1, 8 },      // the point
        { pos[12] + 1, 12 },
        { kControl.x + 2, 1 },  // left of the first visible digit: the first visible digit
    };
    for (const auto& k : clicks) {
        EXPECT_TRUE(c.digits.HitTest(wxPoint(k.x, y), 1)) << k.x;
        EXPECT_EQ(c.digits.GetCursor(), k.cursor) << k.x;
    }
    EXPECT_EQ(c.host.opened, 1); // one entry, moved by the later clicks
}

TEST(TimeCounterDigits, CommitAndEditTime)
{
    Counter c;
    c.Paint();
    c.digits.SetOrigin(2000);
    c.digits.SetTime(2000 + 360000000 + 1); // 100 hours and 1 ms after the origin
    EXPECT_EQ(c.digits.GetEditTime(), 360000001); // the hidden place counts
    c.Keys({ 'G' });
    EXPECT_EQ(c.digits.GetCursor(), 0); // the hundreds of hours are not zero
    c.Keys({ '5', '9', '9', WXK_RETURN });
    // 599 hours do not fit: the largest 32-bit time, and no negative time with the origin.
    ASSERT_EQ(c.host.committed.size(), 1u);
    EXPECT_EQ(c.host.committed[0], INT32_MAX);
    EXPECT_EQ(c.digits.GetCursor(), -1);

    c.digits.SetOrigin(0);
    c.digits.SetTime(0);
    c.Keys({ 'G', '1', '2', '3', '4', '5', '6', '7', '8' });
    // The last digit is typed over at the end.
    EXPECT_EQ(c.digits.GetEditTime(), 12 * 60000 + 34000 + 568);
    c.digits.SetOrigin(1000);
    c.Keys({ WXK_RETURN });
    ASSERT_EQ(c.host.committed.size(), 2u);
    EXPECT_EQ(c.host.committed[1], 12 * 60000 + 34000 + 568 + 1000);
    EXPECT_EQ(c.Text(), "00:12:34.568");
}
