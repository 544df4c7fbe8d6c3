/*
 * Holds the fixed data of the properties form and the lookups over it: groups, fields, genres,
 * explicit flags, track types and categories. A group entry becomes a bit mask through GroupMask,
 * and that mask then decides through IsFieldShown and FieldLabel which field rows appear and under
 * which caption. The other functions turn stored values into table rows and back, or tidy text
 * before it is used. The tables are constant and the functions keep no state between calls, so
 * they can be called in any order. Table positions serve as row numbers, so reordering a table
 * changes what its lookups return.
 */
#include "Dialogs/PropertiesTables.h"

#include <wx/intl.h>

#include <cstring>

namespace SessionProperties {

namespace {

// Lists the eight groups one by one, for fields that belong to each of them. A new group has to be
// added here too, or Title and Description would not appear when it is chosen.
constexpr uint32_t kAllEight = kGeneral | kMp3 | kMp4 | kPodcast | kSoundCloud | kBroadcast | kCart | kWideOrbit;

} // namespace

// The position of a name is the entry GroupMask takes, so the names after the first must stay in
// the order of the group bits. wxTRANSLATE only marks a text for the catalogue; it is still
// English here and has to be translated when displayed.
const char* const kGroupNames[kGroupCount] = {
    wxTRANSLATE("Show All"),
    wxTRANSLATE("General"),
    wxTRANSLATE("MP3"),
    wxTRANSLATE("MP4"),
    wxTRANSLATE("Podcast"),
    wxTRANSLATE("SoundCloud"),
    wxTRANSLATE("Broadcast"),
    wxTRANSLATE("Cart"),
    wxTRANSLATE("WideOrbit"),
};

// Entry 0 stands for all groups, and entry n for bit n - 1: entry 3 gives 1 << 2 = 4. The entry
// must be negative or an index into kGroupNames.
uint32_t GroupMask(int entry)
{
    // A negative entry, such as the -1 for no choice yet, gives an empty mask, with which
    // IsFieldShown hides every row.
    if (entry < 0)
        return 0;
    return entry == 0 ? uint32_t(kShowAll) : uint32_t(1) << (entry - 1);
}

// Each row starts with the groups that show the field, then the groups that rename it, its key,
// its usual label and up to two alternative labels. A row missing against kFieldCount would still
// compile but leave a null key, which the string comparisons below cannot take.
const FieldRow kFields[kFieldCount] = {
    { kAllEight, kPodcast, "Title", wxTRANSLATE("Title"), wxTRANSLATE("Episode"), nullptr, FieldKind::Text, nullptr },
    { kPodcast, 0, "Subtitle", wxTRANSLATE("Subtitle"), nullptr, nullptr, FieldKind::Text, nullptr },
    { kMp3 | kMp4 | kPodcast, kPodcast, "Album", wxTRANSLATE("Album"), wxTRANSLATE("Podcast"), nullptr, FieldKind::Text,
        nullptr },
    { kMp3 | kMp4 | kPodcast, kPodcast, "Track", wxTRANSLATE("Track"), wxTRANSLATE("Episode No."), nullptr,
        FieldKind::Text, nullptr },
    { kPodcast | kSoundCloud | kBroadcast, kSoundCloud, "Keywords", wxTRANSLATE("Keywords"), nullptr,
        wxTRANSLATE("Tags"), FieldKind::Text, nullptr },
    { kGeneral | kMp3 | kMp4 | kPodcast | kSoundCloud, 0, "Image", wxTRANSLATE("Image"), nullptr, nullptr,
        FieldKind::Image, nullptr },
    { kMp3 | kMp4 | kCart | kWideOrbit, 0, "Artist", wxTRANSLATE("Artist"), nullptr, nullptr, FieldKind::Text, nullptr },
    { kGeneral | kMp3 | kMp4 | kPodcast | kBroadcast, 0, "Author", wxTRANSLATE("Author"), nullptr, nullptr,
        FieldKind::Author, nullptr },
    { kMp3 | kMp4 | kPodcast, kPodcast, "Composer", wxTRANSLATE("Composer"), wxTRANSLATE("Owner"), nullptr,
        FieldKind::Text, nullptr },
    { kAllEight, kPodcast, "Description", wxTRANSLATE("Description"), wxTRANSLATE("Summary"), nullptr,
        FieldKind::LongText, nullptr },
    { kMp3 | kMp4 | kPodcast | kSoundCloud | kBroadcast | kWideOrbit, kMp3 | kWideOrbit, "Date", wxTRANSLATE("Date"),
        wxTRANSLATE("Year"), nullptr, FieldKind::Text, nullptr },
    { kGeneral | kMp3 | kMp4 | kPodcast, 0, "Language", wxTRANSLATE("Language"), nullptr, nullptr, FieldKind::Language,
        nullptr },
    { kMp3 | kMp4 | kSoundCloud, 0, "Genre", wxTRANSLATE("Genre"), nullptr, nullptr, FieldKind::Genre, nullptr },
    { kPodcast, 0, "Explicit", wxTRANSLATE("Explicit"), nullptr, nullptr, FieldKind::Explicit, nullptr },
    { kMp3 | kMp4 | kPodcast, 0, "Copyright", wxTRANSLATE("Copyright"), nullptr, nullptr, FieldKind::Text, nullptr },
    { kPodcast, 0, "Email", wxTRANSLATE("Email"), nullptr, nullptr, FieldKind::Text, nullptr },
    { kMp4 | kPodcast | kCart, kCart, "Link", wxTRANSLATE("Feed URL"), wxTRANSLATE("URL"), nullptr, FieldKind::Text,
        nullptr },
    { kSoundCloud | kCart | kWideOrbit, kCart | kWideOrbit, "TrackType", wxTRANSLATE("Track Type"),
        wxTRANSLATE("Category"), nullptr, FieldKind::TrackType, nullptr },
    { kBroadcast | kCart, 0, "Originator", wxTRANSLATE("Originator"), nullptr, nullptr, FieldKind::Text, nullptr },
    { kBroadcast | kCart | kWideOrbit, kCart | kWideOrbit, "Identifier", wxTRANSLATE("Identifier"),
        wxTRANSLATE("Cut ID"), nullptr, FieldKind::Text, nullptr },
    { kCart, 0, "Classification", wxTRANSLATE("Classification"), nullptr, nullptr, FieldKind::Text, nullptr },
    { kCart, 0, "ClientID", wxTRANSLATE("Client ID"), nullptr, nullptr, FieldKind::Text, nullptr },
    { kCart, 0, "OutCue", wxTRANSLATE("Out Cue"), nullptr, nullptr, FieldKind::Text, nullptr },
    { kCart | kWideOrbit, 0, "StartDate", wxTRANSLATE("Start Date"), nullptr, nullptr, FieldKind::Text, nullptr },
    { kCart | kWideOrbit, 0, "EndDate", wxTRANSLATE("End Date"), nullptr, nullptr, FieldKind::Text, nullptr },
    { 0, 0, "RAD-URL", wxTRANSLATE("URL"), nullptr, nullptr, FieldKind::Text, nullptr },
    { 0, 0, "RAD-ID", wxTRANSLATE("Podcast ID"), nullptr, nullptr, FieldKind::Text, nullptr },
    { 0, 0, "RAD-Episode", wxTRANSLATE("Episode"), nullptr, nullptr, FieldKind::Text, nullptr },
    // The address of the RAD specification's page is the dialog's to give.
    { 0, 0, "RAD", "", nullptr, nullptr, FieldKind::Link, nullptr },
};

// Compares the whole key with case, so "title" does not find "Title". A key outside the table
// gives -1.
int FindField(const wxString& key)
{
    for (size_t row = 0; row < kFieldCount; ++row)
        if (key == kFields[row].key)
            return int(row);
    return -1;
}

// Goes by the first three letters of the key, so any new key starting with "RAD" joins this set.
// The range test comes first to keep the table read in bounds; a -1 from FindField becomes a huge
// size_t and yields false.
bool IsRemoteAudioDataRow(size_t row)
{
    return row < kFieldCount && std::strncmp(kFields[row].key, "RAD", 3) == 0;
}

// Picks the caption for one group. For Date, kMp3 gives "Year" and kPodcast gives "Date", because
// only the former is among its renaming groups. The result is untranslated and points to constant
// text, so the caller must not free it.
const char* FieldLabel(size_t row, uint32_t mask)
{
    if (row >= kFieldCount)
        return "";
    const FieldRow& field = kFields[row];
    // Showing all groups keeps the usual labels, since no single group's wording would fit.
    if (mask != kShowAll && (mask & field.alternativeGroups)) {
        // The second alternative is for kSoundCloud alone: Keywords becomes "Tags" there. A null
        // alternative falls through to the usual label.
        if (mask == kSoundCloud && field.secondAlternative)
            return field.secondAlternative;
        if (field.alternative)
            return field.alternative;
    }
    return field.label;
}

// One shared bit is enough: Explicit, listed for kPodcast only, is hidden under kMp3. The RAD rows
// stay hidden whatever the mask.
bool IsFieldShown(size_t row, uint32_t mask)
{
    return row < kFieldCount && !IsRemoteAudioDataRow(row) && (kFields[row].groups & mask) != 0;
}

const char* const kGenres[kGenreCount] = {
    wxTRANSLATE("Alternative"),
    wxTRANSLATE("Ambient"),
    wxTRANSLATE("Audiobook"),
    wxTRANSLATE("Blues"),
    wxTRANSLATE("Blues Rock"),
    wxTRANSLATE("Books & Spoken"),
    wxTRANSLATE("Classical"),
    wxTRANSLATE("Comedy"),
    wxTRANSLATE("Dance"),
    wxTRANSLATE("Easy Listening"),
    wxTRANSLATE("Electronica"),
    wxTRANSLATE("Folk/Rock"),
    wxTRANSLATE("Indie"),
    wxTRANSLATE("Jazz"),
    wxTRANSLATE("Metal"),
    wxTRANSLATE("Oldies"),
    wxTRANSLATE("Other"),
    wxTRANSLATE("Podcast"),
    wxTRANSLATE("Pop"),
    wxTRANSLATE("R&B"),
    wxTRANSLATE("Rap"),
    wxTRANSLATE("Reggae"),
    wxTRANSLATE("Rock"),
    wxTRANSLATE("Rock/Pop"),
    wxTRANSLATE("Soul"),
    wxTRANSLATE("Soundtrack"),
};

// The order is tied to the numbers in ExplicitEntry, and the English texts of entries 1 to 3 are
// also the values ExplicitValue returns. Rewording one means changing the comparison as well.
const char* const kExplicitLabels[kExplicitCount] = {
    wxTRANSLATE("Not defined"),
    wxTRANSLATE("No"),
    wxTRANSLATE("Yes"),
    wxTRANSLATE("Clean"),
};

// Any value other than the three exact spellings counts as entry 0, "Not defined"; "yes" in lower
// case does too.
int ExplicitEntry(const wxString& value)
{
    if (value == "No")
        return 1;
    if (value == "Yes")
        return 2;
    if (value == "Clean")
        return 3;
    return 0;
}

// Returns the English label, not its translation, so that ExplicitEntry recognises it under any
// interface language: 2 gives "Yes", which maps back to 2. Entry 0 and entries out of range give
// an empty string.
wxString ExplicitValue(int entry)
{
    return entry >= 1 && entry <= 3 ? wxString(kExplicitLabels[entry]) : wxString();
}

// The first text is the value FindTrackType compares, the second the label to translate for
// display.
const TrackType kTrackTypes[kTrackTypeCount] = {
    { "", wxTRANSLATE("Unspecified") },
    { "original", wxTRANSLATE("Original") },
    { "remix", wxTRANSLATE("Remix") },
    { "live", wxTRANSLATE("Live") },
    { "recording", wxTRANSLATE("Recording") },
    { "spoken", wxTRANSLATE("Spoken") },
    { "podcast", wxTRANSLATE("Podcast") },
    { "demo", wxTRANSLATE("Demo") },
    { "in progress", wxTRANSLATE("In Progress") },
    { "stem", wxTRANSLATE("Stem") },
    { "loop", wxTRANSLATE("Loop") },
    { "sound effect", wxTRANSLATE("Sound Effect") },
    { "sample", wxTRANSLATE("Sample") },
    { "other", wxTRANSLATE("Other") },
};

// Matches the value, not the label: "in progress" gives 8, while "In Progress" gives -1.
int FindTrackType(const wxString& value)
{
    for (size_t i = 0; i < kTrackTypeCount; ++i)
        if (value == kTrackTypes[i].value)
            return int(i);
    return -1;
}

// Down the left column ("All" to "Magic call"), then down the right one ("Music" to "Temporary").
const Category kCategories[kCategoryCount] = {
    { "All", "ALL", nullptr },
    { "Beds", "BED", "BEDS" },
    { "Sound bits", "BIT", "BITS" },
    { "Commercials", "COM", "COMM" },
    { "Contests", "CON", "CONT" },
    { "Daily playlists", "DAY", nullptr },
    { "Emergency broadcast", "EB", nullptr },
    { "Sound effects", "EFX", "SND" },
    { "Fillers", "FIL", "FILL" },
    { "Station ID", "ID", nullptr },
    { "Intros", "INT", "INTR" },
    { "Jingles", "JIN", "JING" },
    { "Liners", "LIN", "LINE" },
    { "Logos", "LOG", "LOGO" },
    { "Magic call", "MAG", "MAGI" },
    { "Music", "MUS", "MUSC" },
    { "Network delay", "NET", "NETW" },
    { "News", "NEW", "NEWS" },
    { "Promos", "PRO", "PROM" },
    { "Public Service Announcements", "PSA", nullptr },
    { "Segues", "SEG", nullptr },
    { "Shows", "SHW", "SHOW" },
    { "Spots", "SPO", "SPOT" },
    { "Sports", "SPR", "SPRT" },
    { "Stagers", "STG", "STAG" },
    { "Announcer stack", "STK", "STAK" },
    { "Sweeps", "SWP", "SWEP" },
    { "Test tones", "TST", "TEST" },
    { "Temporary", "TMP", "TEMP" },
};

// Prefers the long code where a row has one: Beds gives "BEDS", while Station ID has none and
// gives "ID".
const char* CategoryCode(size_t row)
{
    if (row >= kCategoryCount)
        return "";
    return kCategories[row].longCode ? kCategories[row].longCode : kCategories[row].code;
}

// Matches just the code CategoryCode prefers, so "SND" finds row 7, Sound effects, and "EFX" gives
// -1.
int FindCategoryByCode(const wxString& value)
{
    for (size_t i = 0; i < kCategoryCount; ++i)
        if (value == CategoryCode(i))
            return int(i);
    return -1;
}

// Turns "News" into "NEWS". Text that is no category name comes back unchanged, so a code typed by
// hand passes through.
wxString GetCategoryCode(const wxString& name)
{
    for (size_t i = 0; i < kCategoryCount; ++i)
        if (name == kCategories[i].name)
            return CategoryCode(i);
    return name;
}

// Brings an attribute name into the capitalised form of the field keys, dropping a prefix up to
// the first colon: "media:title" becomes "Title". A colon in first place is no prefix and stays.
wxString AttributeKey(const wxString& attribute)
{
    wxString key = attribute;
    const size_t colon = key.find(':');
    if (colon != wxString::npos && colon > 0)
        key = key.substr(colon + 1);
    // A name ending in its first colon, such as "media:", leaves nothing, and an empty string has
    // no first character to change.
    if (!key.empty())
        key[0] = wxToupper(key[0]);
    return key;
}

// Trims value in place, even when a check then fails. On failure message holds the reason; on
// success it is left untouched. An empty name passes.
bool CheckBaseFileName(wxString& value, wxString& message)
{
    // Trimming precedes the length test, so 50 characters plus trailing spaces are accepted.
    // Leading spaces stay and count.
    value.Trim(true);
    if (value.length() > 50) {
        message = _("Base filename may not be longer than 50 characters.");
        return false;
    }
    static const wxString kForbidden = "\\/:*?\"<>|";
    if (value.find_first_of(kForbidden) != wxString::npos) {
        wxString characters;
        // The space after each character separates the list and also sets it off from the closing
        // word of the message.
        for (const wxUniChar c : kForbidden)
            characters << c << ' ';
        message = _("Base filename may not contain ") + characters + _("characters.");
        return false;
    }
    return true;
}

} // namespace SessionProperties
