/*
 * Checks the tables and small conversions behind the properties dialog without opening a window. A
 * group mask decides which rows appear and what label a row carries, so the first test turns a
 * mask into a list of key=label strings and compares the whole list. The others cover the stored
 * codes for categories, track types and the explicit flag, then the keys made from attribute names
 * and the base file name check. They share no state and can run in any order.
 */
#include "Dialogs/PropertiesTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SessionProperties;

TEST(PropertiesTables, EachGroupShowsItsRowsUnderItsLabels)
{
    const auto key = [](size_t row) { return std::string(kFields[row].key); };
    // The rows a group shows, each with the label it shows there.
    const auto view = [&](uint32_t mask) {
        // Rows are gathered in table order, so comparing the result with a list fails on a missing
        // row, an extra one, a wrong label or a changed order.
        std::vector<std::string> rows;
        for (size_t row = 0; row < kFieldCount; ++row)
            if (IsFieldShown(row, mask))
                rows.push_back(key(row) + "=" + FieldLabel(row, mask));
        return rows;
    };
    EXPECT_EQ(GroupMask(0), 255u);
    EXPECT_EQ(GroupMask(4), uint32_t(kPodcast));
    EXPECT_EQ(GroupMask(9), uint32_t(kCustomGroup));
    EXPECT_EQ(view(GroupMask(0)).size(), 25u) << "Show All: rows 0 to 24";
    EXPECT_EQ(view(GroupMask(0))[0], "Title=Title");
    EXPECT_EQ(view(kPodcast),
        (std::vector<std::string> { "Title=Episode", "Subtitle=Subtitle", "Album=Podcast", "Track=Episode No.",
            "Keywords=Keywords", "Image=Image", "Author=Author", "Composer=Owner", "Description=Summary", "Date=Date",
            "Language=Language", "Explicit=Explicit", "Copyright=Copyright", "Email=Email", "Link=Feed URL" }));
    EXPECT_EQ(view(kSoundCloud),
        (std::vector<std::string> { "Title=Title", "Keywords=Tags", "Image=Image", "Description=Description",
            "Date=Date", "Genre=Genre", "TrackType=Track Type" }));
    EXPECT_EQ(view(kCart),
        (std::vector<std::string> { "Title=Title", "Artist=Artist", "Description=Description", "Link=URL",
            "TrackType=Category", "Originator=Originator", "Identifier=Cut ID", "Classification=Classification",
            "ClientID=Client ID", "OutCue=Out Cue", "StartDate=Start Date", "EndDate=End Date" }));
    // A label depends on the mask as well as the row: row 10 is Year for two groups and Date under
    // Show All.
    EXPECT_EQ(std::string(FieldLabel(10, kMp3)), "Year");
    EXPECT_EQ(std::string(FieldLabel(10, kWideOrbit)), "Year");
    EXPECT_EQ(std::string(FieldLabel(10, kShowAll)), "Date");
    for (size_t row = 25; row < kFieldCount; ++row) {
        EXPECT_TRUE(IsRemoteAudioDataRow(row)) << row;
        EXPECT_FALSE(IsFieldShown(row, kShowAll)) << "the box's rows are not the grid's";
    }
    EXPECT_EQ(FindField("TrackType"), 17);
    EXPECT_EQ(FindField("BaseFile"), -1);
}

TEST(PropertiesTables, CategoriesTrackTypesAndExplicitMapToTheirStoredValues)
{
    const struct {
        const char* name;
        const char* code;
    } categories[] = {
        { "Music", "MUSC" }, { "Daily playlists", "DAY" }, { "All", "ALL" }, { "Station ID", "ID" },
        { "Sound effects", "SND" }, { "Temporary", "TEMP" }, { "Magic call", "MAGI" },
        { "My own category", "My own category" }, { "", "" },
    };
    // A name outside the table comes back unchanged as its own code, and so does the empty text.
    for (const auto& c : categories)
        EXPECT_EQ(GetCategoryCode(c.name), c.code) << c.name;
    EXPECT_EQ(std::string(kCategories[14].name), "Magic call") << "the left column ends with row 15";
    EXPECT_EQ(std::string(kCategories[15].name), "Music");
    EXPECT_EQ(FindCategoryByCode("MUSC"), 15);
    EXPECT_EQ(FindCategoryByCode("MUS"), -1) << "a category stores its four-letter code";

    EXPECT_EQ(FindTrackType(""), 0) << "Unspecified";
    EXPECT_EQ(FindTrackType("sound effect"), 11);
    EXPECT_EQ(FindTrackType("Remix"), -1);

    // Entry to value and back must give the same entry for 0 to 3. The reverse does not hold: an
    // unknown value such as yes falls back to entry 0, whose value is the empty text.
    for (int entry = 0; entry < 4; ++entry)
        EXPECT_EQ(ExplicitEntry(ExplicitValue(entry)), entry);
    EXPECT_EQ(ExplicitValue(0), "") << "Not defined stores the empty text";
    EXPECT_EQ(ExplicitEntry("yes"), 0);
}

TEST(PropertiesTables, CustomAttributesGiveKeysAndTheBaseFileNameIsChecked)
{
    // The part up to the first colon is dropped and the next letter raised: a:b:c loses a: and
    // becomes B:c. A colon in first place ends no prefix, so :odd stays whole.
    EXPECT_EQ(AttributeKey("dc:title"), "Title");
    EXPECT_EQ(AttributeKey("x:baseFile"), "BaseFile");
    EXPECT_EQ(AttributeKey("artist"), "Artist");
    EXPECT_EQ(AttributeKey(":odd"), ":odd");
    EXPECT_EQ(AttributeKey("a:b:c"), "B:c");
    EXPECT_EQ(AttributeKey(""), "");

    const std::string forbidden = "Base filename may not contain \\ / : * ? \" < > | characters.";
    const struct {
        std::string value;
        bool ok;
        std::string kept;
        std::string message;
    } cases[] = {
        { std::string(50, 'a'), true, std::string(50, 'a'), "" },
        { std::string(51, 'a'), false, "", "Base filename may not be longer than 50 characters." },
        { std::string(50, 'a') + "   \t", true, std::string(50, 'a'), "" },
        { "show/episode", false, "", forbidden },
        { "a|b", false, "", forbidden },
        { "quote\"d", false, "", forbidden },
        { "Show 12 - Final", true, "Show 12 - Final", "" },
    };
    for (const auto& c : cases) {
        // The check may shorten its argument, so a fresh string goes in for each case. Fifty
        // letters plus three spaces and a tab are 54 characters yet pass, so trailing blanks do
        // not count towards the limit.
        wxString value = wxString::FromUTF8(c.value);
        wxString message;
        EXPECT_EQ(CheckBaseFileName(value, message), c.ok) << c.value;
        EXPECT_EQ(message.utf8_string(), c.message) << c.value;
        if (c.ok) {
            EXPECT_EQ(value.utf8_string(), c.kept) << c.value;
        }
    }
}
