/*
 * Searches raw property-list text for a location and a name and turns both into plain text,
 * without parsing the list. The two public searches share one routine and differ only in the
 * decoder they pass and in the shortest name they accept. Raw values stay views into the caller's
 * text until they are decoded into strings of their own. The location alone decides success; a
 * missing or short name leaves the caller's name untouched.
 */
#include "TrackView/Import/MusicItemText.h"

#include "Foundation/Text/TextUtils.h"

namespace {

constexpr std::string_view kLocationKey = "<key>Location</key><string>";
constexpr std::string_view kNameKey = "<key>Name</key><string>";
constexpr std::string_view kStringEnd = "</string>";
constexpr size_t kNameWindow = 750;

// The string value that starts at `from` and ends before the next "</string>"; false when the
// value is not closed within the text.
bool StringValue(std::string_view text, size_t from, std::string_view& value)
{
    const size_t end = text.find(kStringEnd, from);
    if (end == std::string_view::npos)
        return false;
    value = text.substr(from, end - from);
    return true;
}

// "%" and two hex digits give that byte; any other "%" stays.
std::string DecodeEscapes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both digits must lie within the text: "%41" at the very end still decodes to "A", while
        // a trailing "%4" is copied as it stands.
        if (c == '%' && i + 2 < text.size()) {
            const int high = HexDigitValue(text[i + 1]), low = HexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string DecodeEntities(std::string_view text)
{
    const UString unescaped = XmlUnescape(UString(text.data(), text.size()));
    return std::string(unescaped.c_str(), unescaped.Length());
}

// The search of Find and FindDropped: decode turns a raw value into its text, and a name must
// be longer than shortestName bytes.
bool FindItem(std::string_view text, UString& location, UString& name, std::string (*decode)(std::string_view),
    size_t shortestName)
{
    const size_t key = text.find(kLocationKey);
    if (key == std::string_view::npos)
        return false;
    const size_t valueStart = key + kLocationKey.size();
    std::string_view value;
    if (!StringValue(text, valueStart, value))
        return false;
    for (std::string_view prefix : { std::string_view("file://localhost"), std::string_view("file://") })
        if (value.substr(0, prefix.size()) == prefix) {
            value.remove_prefix(prefix.size());
            break;
        }
    const std::string path = decode(value);
    location = UString(path.data(), path.size());

    // The subtraction is guarded because size_t would wrap for a value near the start. A value at
    // 1000 has the name key searched from 250, one at 600 from 0; the first key found there is
    // taken.
    const size_t from = valueStart > kNameWindow ? valueStart - kNameWindow : 0;
    const size_t nameKey = text.find(kNameKey, from);
    std::string_view itemName;
    // The length is that of the raw value, before decoding: "&amp;" counts as 5 bytes and is
    // accepted by both searches, although it decodes to one character.
    if (nameKey != std::string_view::npos && StringValue(text, nameKey + kNameKey.size(), itemName)
        && itemName.size() > shortestName) {
        const std::string decoded = decode(itemName);
        name = UString(decoded.data(), decoded.size());
    }
    return true;
}

} // namespace

const wxDataFormat& MusicItemText::Format(int n)
{
    // Created on the first call and kept until the program ends, so the returned references stay
    // valid.
    static const wxDataFormat* formats[2] = {
        new wxDataFormat(wxString("itun")),
        new wxDataFormat(wxString("CorePasteboardFlavorType 0x6974756E")),
    };
    return *formats[n == 0 ? 0 : 1];
}

// The order matters when an escape yields an entity: "%26amp;" becomes "&amp;" here, but "&" in
// DecodeEscapesFirst, where the entity pass comes last.
std::string MusicItemText::Decode(std::string_view text) { return DecodeEscapes(DecodeEntities(text)); }

std::string MusicItemText::DecodeEscapesFirst(std::string_view text) { return DecodeEntities(DecodeEscapes(text)); }

bool MusicItemText::Find(std::string_view text, UString& location, UString& name)
{
    return FindItem(text, location, name, &Decode, 3);
}

bool MusicItemText::FindDropped(std::string_view text, UString& location, UString& name)
{
    return FindItem(text, location, name, &DecodeEscapesFirst, 4);
}
