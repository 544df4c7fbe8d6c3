// The tables of the session properties' Info page: its groups (target formats and services),
// the 29 fixed metadata fields with the groups that show them and their alternative labels, the
// genre suggestions, the track types and the built-in broadcast categories with their codes,
// and the checks and mappings the page applies to them. Texts are kept untranslated; the dialog
// translates what it shows.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

namespace SessionProperties {

// Group bits, in the order of the group choice after "Show All".
enum : uint32_t {
    kGeneral = 1,
    kMp3 = 2,
    kMp4 = 4,
    kPodcast = 8,
    kSoundCloud = 16,
    kBroadcast = 32,
    kCart = 64,
    kWideOrbit = 128,
    kCustomGroup = 256,
    kShowAll = 255,
};

// The group choice's fixed entries ("Show All" first), untranslated; a custom group follows them
// when the settings define one.
constexpr size_t kGroupCount = 9;
extern const char* const kGroupNames[kGroupCount];
// The fields shown by entry n of the group choice: 255 for "Show All" (0), else bit n - 1 (the
// custom group, entry 9, is 256). 0 for a negative entry.
uint32_t GroupMask(int entry);

enum class FieldKind {
    Text,
    Image,
    Author,
    LongText,
    Genre,
    Explicit,
    TrackType,
    Language,
    Link,
    CustomMultiline, // a custom field of the format "Multiline"
};

struct FieldRow {
    uint32_t groups; // where the row is shown; 0 for the "Remote Audio Data" rows
    uint32_t alternativeGroups; // where it shows an alternative label
    const char* key; // the metadata key
    const char* label;
    const char* alternative; // or null
    const char* secondAlternative; // shown in SoundCloud, or null
    FieldKind kind;
    const char* extra; // a text field's hint or the link's address; may be null
};

constexpr size_t kFieldCount = 29;
extern const FieldRow kFields[kFieldCount];
// The row of a metadata key, or -1.
int FindField(const wxString& key);
// Rows whose key begins with "RAD" live in the "Remote Audio Data" box, never in the field grid.
bool IsRemoteAudioDataRow(size_t row);
// The label a row shows (untranslated, without its ":") in the view of a group mask: in a
// single-group view that lies in its alternative-label groups, the alternative (the second one
// in SoundCloud); otherwise its own label.
const char* FieldLabel(size_t row, uint32_t mask);
// Whether the group choice's mask shows a row of the field grid.
bool IsFieldShown(size_t row, uint32_t mask);

// The genre suggestions, in their order.
constexpr size_t kGenreCount = 26;
extern const char* const kGenres[kGenreCount];

// The explicit choice: entry 0 "Not defined" (the empty text), 1 "No", 2 "Yes", 3 "Clean".
constexpr size_t kExplicitCount = 4;
extern const char* const kExplicitLabels[kExplicitCount];
// The entry of a stored value (anything else than "No", "Yes" and "Clean" is 0).
int ExplicitEntry(const wxString& value);
// The value an entry stores.
wxString ExplicitValue(int entry);

struct TrackType {
    const char* value; // stored
    const char* label; // shown, translated
};
constexpr size_t kTrackTypeCount = 14;
extern const TrackType kTrackTypes[kTrackTypeCount];
// The track type entry of a stored value (the empty text is "Unspecified"), or -1.
int FindTrackType(const wxString& value);

struct Category {
    const char* name; // shown, not translated
    const char* code; // three letters (or fewer)
    const char* longCode; // four letters, or null
};
constexpr size_t kCategoryCount = 29;
extern const Category kCategories[kCategoryCount];
// The code a category stores: its four-letter code when it has one, else the three-letter one.
const char* CategoryCode(size_t row);
// The entry whose stored code is the value, or -1.
int FindCategoryByCode(const wxString& value);
// The stored code of a built-in category's name; any other name comes back unchanged.
wxString GetCategoryCode(const wxString& name);

// A custom field's metadata key from its "Attribute": everything up to and including the first
// ":" removed when that ":" is not the first character, then the first character upper-cased
// ("dc:title" gives "Title").
wxString AttributeKey(const wxString& attribute);

// The check of the key "BaseFile": white space at the end removed from value; false with the
// message when it is longer than 50 characters or holds one of \ / : * ? " < > |.
bool CheckBaseFileName(wxString& value, wxString& message);

} // namespace SessionProperties
