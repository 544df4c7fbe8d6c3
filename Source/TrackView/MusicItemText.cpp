/*
 * Finds a file path and an item name in property-list text by searching for fixed key strings,
 * without parsing the XML. Find needs a closed Location value and sends it through Decode; a name
 * is optional and does not affect the result.
 */
#include "TrackView/MusicItemText.h"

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

} // namespace

const wxDataFormat& MusicItemText::Format(int n)
{
    // Made on the first call and never freed, so the returned references stay valid until the
    // program ends.
    static const wxDataFormat* formats[2] = {
        new wxDataFormat(wxString("itun")),
        new wxDataFormat(wxString("CorePasteboardFlavorType 0x6974756E")),
    };
    return *formats[n == 0 ? 0 : 1];
}

std::string MusicItemText::Decode(std::string_view text)
{
    // XML entities go first, percent escapes second: "a%26amp;" becomes "a&amp;" and is not
    // unescaped again.
    const UString unescaped = XmlUnescape(UString(text.data(), text.size()));
    const std::string_view entities(unescaped.c_str(), unescaped.Length());
    std::string out;
    out.reserve(entities.size());
    for (size_t i = 0; i < entities.size(); ++i) {
        const char c = entities[i];
        // A percent sign without two hex digits after it is copied as it stands, so "100%"
        // survives.
        if (c == '%' && i + 2 < entities.size()) {
            const int high = HexDigitValue(entities[i + 1]), low = HexDigitValue(entities[i + 2]);
            if (high >= 0 && low >= 0) {
                // Each pair yields one byte, so a UTF-8 character escaped as several pairs is put
                // together again.
                out += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

bool MusicItemText::Find(std::string_view text, UString& location, UString& name)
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
    const std::string path = Decode(value);
    location = UString(path.data(), path.size());

    // The name search starts at most 750 bytes before the location value. A value at 2000 gives
    // 1250; one at 300 gives 0, as the subtraction would wrap around.
    const size_t from = valueStart > kNameWindow ? valueStart - kNameWindow : 0;
    const size_t nameKey = text.find(kNameKey, from);
    std::string_view itemName;
    // A name of three bytes or fewer, or an unclosed one, leaves the caller's name untouched.
    if (nameKey != std::string_view::npos && StringValue(text, nameKey + kNameKey.size(), itemName)
        && itemName.size() > 3) {
        const std::string decoded = Decode(itemName);
        name = UString(decoded.data(), decoded.size());
    }
    return true;
}
