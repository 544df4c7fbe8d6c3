// The music report's rows without a window: which regions of a session built in memory are
// listed, the rounding of their times, the title, album and artist taken from the file's
// metadata and folders, the start order, and the copied text.
#include "Dialogs/MusicReport.h"

#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "ObjectModel/Elements/Collection.h"
#include "Session/Document/Session.h"
#include "Session/Tracks/Track.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace {

using Fields = std::initializer_list<std::pair<const char*, const char*>>;

// An imported stereo file of low dynamics carrying the metadata fields.
N::Ref<AudioFile> MusicFile(Fields metadata)
{
    // The file exists in memory only. Two channels and low dynamics are set for every file, so
    // whether a region counts as music by default depends on the "OriginalPath" given and on the
    // region's length.
    N::Ref<AudioFile> file(new AudioFile());
    file->SetChannels(2);
    file->SetDynamics(0.1f);
    N::Ref<MetaData> meta(new MetaData);
    for (const auto& [key, value] : metadata) {
        const N::Property text(value);
        meta->SetValue(UString(key), &text);
    }
    file->SetMetaData(meta.get());
    return file;
}

// A session built by hand, without a document on disk. Tracks and regions are handed to their
// lists with the reference from new, so the tests release nothing themselves; only files are held
// by the caller.
struct ReportSession {
    ReportSession() : session(new Session) { }
    Track* AddTrack()
    {
        // Numbers start at 1: the first track is made while the list is empty, so its number is 0
        // + 1.
        auto* track = new Track(UString("T"), int32_t(session->GetTracks().size()) + 1, 0);
        session->GetTracks().push_back(track);
        return track;
    }
    static Region* AddRegion(Track* track, const char* name, int start, int length, AudioFile* file)
    {
        // The Region constructor takes the length before the start, the other way round from
        // AddRegion's own parameters. Swapping them would still compile.
        auto* region = new Region(track->GetNumber(), UString(name), length, start);
        region->SetFile(file);
        track->push_back(region);
        return region;
    }
    // The rows and the hours flag of the session.
    N::Ref<N::Collection> Collect(bool& hours) const
    {
        N::Ref<N::Property> made(N::PropertyType::CreateByName(UString("MusicReports")));
        // Share gives rows a reference of its own, since made drops the first one on return. If
        // the type name gave no collection, the cast would yield null.
        auto rows = N::Ref<N::Collection>::Share(dynamic_cast<N::Collection*>(made.get()));
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns one.
        EXPECT_TRUE(rows);
        if (!rows)
            return rows;
        // The sort key is set before the rows are collected; the tests rely on rows coming out by
        // start, whatever the order of tracks and regions.
        rows->AddSortKey(UString("Start"));
        // The flag is reset here, so a value the caller put into it beforehand has no effect on
        // the result.
        hours = false;
        MusicReport::CollectRows(session.get(), rows.get(), hours);
        return rows;
    }
    N::Ref<Session> session;
};

std::string Field(const N::Collection* rows, size_t index, const char* name)
{
    // An entry that is not an element gives "<no row>", which keeps a missing row apart from a row
    // whose field is empty.
    const auto* row = dynamic_cast<const N::Element*>(rows->Item(index));
    return row ? std::string(N::Property::ToString(row->GetValue(UString(name))).c_str()) : std::string("<no row>");
}

TEST(MusicReportRules, TitleAlbumAndArtistComeFromTheMetadataElseFromTheFolders)
{
    // The folder holding the file gives the album and the one above it the artist:
    // "/home/ann/Band/Greatest/track.mp3" gives "Greatest" and "Band". A generic folder such as
    // "Music" gives neither and ends the search, so the home folder is not taken for an artist. A
    // "Title" in the metadata switches the folders off altogether, and an "Album" keeps the artist
    // from being read from them.
    const struct {
        const char* what;
        Fields metadata;
        const char* title;
        const char* artist;
        const char* album;
    } cases[] = {
        { "band and album folders", { { "OriginalPath", "/home/ann/Band/Greatest/track.mp3" } }, "song", "Band",
            "Greatest" },
        { "a generic folder", { { "OriginalPath", "/home/ann/Music/track.mp3" } }, "song", "", "" },
        { "the folder above is generic", { { "OriginalPath", "/home/ann/Music/Live/track.mp3" } }, "song", "",
            "Live" },
        { "a folder of the music app", { { "OriginalPath", "/home/ann/iTunes Media/track.mp3" } }, "song", "", "" },
        { "downloads and documents", { { "OriginalPath", "/Documents/Downloads/track.mp3" } }, "song", "", "" },
        { "backslashes", { { "OriginalPath", "C:\\Users\\ann\\Band\\Greatest\\track.mp3" } }, "song", "Band",
            "Greatest" },
        { "a file name only", { { "OriginalPath", "track.mp3" } }, "song", "", "" },
        { "one folder", { { "OriginalPath", "/Greatest/track.mp3" } }, "song", "", "Greatest" },
        { "a title: no folders read",
            { { "OriginalPath", "/home/ann/Band/Greatest/track.mp3" }, { "Title", "Real Title" } }, "Real Title", "",
            "" },
        { "the author stands for the artist",
            { { "OriginalPath", "/home/ann/Band/Greatest/track.mp3" }, { "Author", "Writer" } }, "song", "Writer",
            "Greatest" },
        { "the artist wins over the author",
            { { "OriginalPath", "/x/Band/Greatest/t.mp3" }, { "Author", "Writer" }, { "Artist", "Singer" } }, "song",
            "Singer", "Greatest" },
        { "an album of its own: no artist from the folders",
            { { "OriginalPath", "/home/ann/Band/Greatest/track.mp3" }, { "Album", "Own" } }, "song", "", "Own" },
    };
    for (const auto& c : cases) {
        ReportSession fixture;
        N::Ref<AudioFile> file = MusicFile(c.metadata);
        // The region's name "song" is the title wherever the metadata has none. With a length of
        // 60000 the region counts as music without a value of its own.
        ReportSession::AddRegion(fixture.AddTrack(), "song", 1000, 60000, file.get());
        bool hours = false;
        N::Ref<N::Collection> rows = fixture.Collect(hours);
        ASSERT_EQ(rows->GetCount(), 1u) << c.what;
        EXPECT_EQ(Field(rows.get(), 0, "Title"), c.title) << c.what;
        EXPECT_EQ(Field(rows.get(), 0, "Artist"), c.artist) << c.what;
        EXPECT_EQ(Field(rows.get(), 0, "Album"), c.album) << c.what;
        EXPECT_EQ(Field(rows.get(), 0, "Tag"), "Item") << c.what;
    }
}

TEST(MusicReportRules, OnlyMusicRegionsAreListedInStartOrderWithTheirMetadata)
{
    ReportSession fixture;
    N::Ref<AudioFile> music = MusicFile({ { "OriginalPath", "/m/Band/Album/a.mp3" }, { "ISRC", "GBAAA0000001" },
        { "Genre", "Jazz" } });
    N::Ref<AudioFile> speech(new AudioFile()); // recorded here: no original path
    Track* one = fixture.AddTrack();
    Track* two = fixture.AddTrack();
    ReportSession::AddRegion(one, "late", 300000, 60000, music.get());
    ReportSession::AddRegion(one, "short", 10000, 7000, music.get()); // too short
    // It has the same length and file as the region before, so only its own "IsMusic" value gets
    // it listed. The next region shows the reverse: long enough, but kept out by its own value.
    Region* shortMusic = ReportSession::AddRegion(one, "short music", 20000, 7000, music.get());
    shortMusic->SetValue(UString("IsMusic"), N::GetTrue());
    Region* notMusic = ReportSession::AddRegion(two, "no music", 5000, 90000, music.get());
    notMusic->SetValue(UString("IsMusic"), N::GetFalse());
    ReportSession::AddRegion(two, "talk", 40000, 90000, speech.get());
    ReportSession::AddRegion(two, "early", 1000, 60000, music.get());
    // Its own value is enough to list a region even without a file; album and metadata fields then
    // stay empty.
    Region* noFile = ReportSession::AddRegion(two, "jingle", 100000, 9000, nullptr);
    noFile->SetValue(UString("IsMusic"), N::GetTrue());

    bool hours = true;
    N::Ref<N::Collection> rows = fixture.Collect(hours);
    EXPECT_FALSE(hours);
    // Four of the seven regions remain, ordered by start across both tracks: 1000, 20000, 100000
    // and 300000.
    ASSERT_EQ(rows->GetCount(), 4u);
    EXPECT_EQ(Field(rows.get(), 0, "Title"), "early");
    EXPECT_EQ(Field(rows.get(), 1, "Title"), "short music");
    EXPECT_EQ(Field(rows.get(), 2, "Title"), "jingle");
    EXPECT_EQ(Field(rows.get(), 2, "Album"), "");
    EXPECT_EQ(Field(rows.get(), 3, "Title"), "late");
    // Every field of the file's metadata comes along.
    EXPECT_EQ(Field(rows.get(), 3, "ISRC"), "GBAAA0000001");
    EXPECT_EQ(Field(rows.get(), 3, "Genre"), "Jazz");
    EXPECT_EQ(Field(rows.get(), 3, "OriginalPath"), "/m/Band/Album/a.mp3");
    // The file's own metadata is not changed by the rows.
    EXPECT_EQ(N::Property::ToString(music->GetMetaData()->GetValue(UString("Title"))), UString());
}

TEST(MusicReportRules, TimesAreRoundedToWholeSecondsAndAStartPastAnHourSwitchesEveryStartToHours)
{
    // Rounding comes before the test for an hour: 3600499 gives 3600 seconds, which is not past
    // the hour, while 3600500 gives 3601 and sets the flag. In the last case 7199600 gives 7200
    // seconds, shown as 2:00:00. A null in the last column skips the check of the copied text.
    const struct {
        const char* what;
        int start;
        int length;
        const char* shownStart;
        const char* shownDuration;
        bool hours;
        const char* copied; // the first row's text
    } cases[] = {
        { "minutes", 195000, 45000, "3:15", "0:45", false, "3:15\t0:45\tsong\tBand\tGreatest\t\n" },
        { "half a second rounds up", 194500, 44500, "3:15", "0:45", false, nullptr },
        { "below half a second rounds down", 195499, 45499, "3:15", "0:45", false, nullptr },
        { "exactly one hour", 3600000, 60000, "1:00:00", "1:00", false, "1:00:00\t1:00\tsong\tBand\tGreatest\t\n" },
        { "rounded down to one hour", 3600499, 60000, "1:00:00", "1:00", false, nullptr },
        { "past one hour", 3600500, 60000, "1:00:01", "1:00", true, nullptr },
        { "1:59:59.600", 7199600, 3600400, "2:00:00", "1:00:00", true,
            "0:00:10\t0:20\tsong\tBand\tGreatest\t\n2:00:00\t1:00:00\tsong\tBand\tGreatest\t\n" },
    };
    for (const auto& c : cases) {
        ReportSession fixture;
        N::Ref<AudioFile> file = MusicFile({ { "OriginalPath", "/m/Band/Greatest/a.mp3" } });
        Track* track = fixture.AddTrack();
        ReportSession::AddRegion(track, "song", c.start, c.length, file.get());
        if (c.hours) // A second region early on shows the hours form of every start.
            ReportSession::AddRegion(track, "song", 10000, 20000, file.get());
        bool hours = false;
        N::Ref<N::Collection> rows = fixture.Collect(hours);
        ASSERT_EQ(rows->GetCount(), c.hours ? 2u : 1u) << c.what;
        // The region at 10000 is added last but sorts first, so the one under test moves to row 1.
        const size_t row = c.hours ? 1 : 0;
        EXPECT_EQ(Field(rows.get(), row, "Start"), c.shownStart) << c.what;
        EXPECT_EQ(Field(rows.get(), row, "Duration"), c.shownDuration) << c.what;
        EXPECT_EQ(hours, c.hours) << c.what;
        if (c.hours) {
            // The row itself keeps the short form "0:10". Only FormatRows, given the flag, writes
            // the start as "0:00:10", and it leaves durations as they are.
            EXPECT_EQ(Field(rows.get(), 0, "Start"), "0:10") << c.what;
        }
        if (c.copied) {
            EXPECT_EQ(std::string(MusicReport::FormatRows(rows.get(), hours).c_str()), c.copied) << c.what;
        }
    }
}

TEST(MusicReportRules, NoRowsCopyAsAnEmptyText)
{
    ReportSession fixture;
    bool hours = false;
    N::Ref<N::Collection> rows = fixture.Collect(hours);
    EXPECT_EQ(rows->GetCount(), 0u);
    EXPECT_EQ(MusicReport::FormatRows(rows.get(), false), UString());
    // A null collection is accepted and gives the same empty text, with the hours flag set too.
    EXPECT_EQ(MusicReport::FormatRows(nullptr, true), UString());
}

} // namespace
