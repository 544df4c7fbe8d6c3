/*
 * Converts between the fixed byte layout of a bext body and named values on a metadata element.
 * Reading turns each non-empty field into a property, and the time reference into milliseconds
 * with the rate held in a thread-local slot. Writing goes the other way for the texts and loudness
 * values, but stamps the current date and time and builds the coding history from the WaveFormat.
 * Both directions share the offsets and the loudness key table, so a layout change must suit both.
 */
#include "AudioFiles/Wave/BextChunk.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Values/MarkupValues.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <wx/datetime.h>

const char* const kBextLoudnessKeys[5]
    = { "Loudness", "LoudnessRange", "TruePeak", "MaxMomentary", "MaxShortTerm" };

namespace {

// Byte offsets into the body. The history starts exactly at the minimum size, so a body of 602
// bytes has no room for it.
constexpr size_t kDescription = 0, kOriginator = 256, kReference = 288, kDate = 320, kTime = 330;
constexpr size_t kTimeLow = 338, kTimeHigh = 342, kVersion = 346, kLoudness = 412, kHistory = 602;

size_t FieldLength(const uint8_t* p, size_t max)
{
    // A text that fills its field has no terminator, so the search stops at the field's end and
    // the full width counts.
    const void* nul = std::memchr(p, 0, max);
    return nul ? size_t(static_cast<const uint8_t*>(nul) - p) : max;
}

// Bytes of the UTF-8 sequence that starts with this byte; 0 for a byte that cannot start one.
size_t SequenceLength(uint8_t c)
{
    // Continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up match no case and give 0.
    return c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
}

// A text field up to its first NUL. Latin-1 always for the description; the other fields are
// taken as UTF-8 when they are valid UTF-8, else as Latin-1.
UString TextField(const uint8_t* p, size_t max, bool latin1)
{
    const size_t n = FieldLength(p, max);
    if (!latin1 && IsUtf8(p, n))
        return UString(reinterpret_cast<const char*>(p), n);
    return Latin1ToUtf8(p, n);
}

bool StoreText(N::Element* metaData, const char* key, const UString& text)
{
    UString trimmed = text.Trimmed(3);
    // Text that trims to nothing sets no property and doesn't count as stored.
    if (trimmed.IsEmpty())
        return false;
    N::Ref<N::Property> value(new N::Property(trimmed));
    metaData->SetValue(UString(key), value.get());
    return true;
}

// UTF-8 text into a Latin-1 field: characters beyond U+00FF become '?', the rest is cut to
// the field; shorter texts are NUL-terminated by the zeroed body.
void PutLatin1(uint8_t* field, size_t size, const UString& text)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text.c_str());
    const size_t n = text.Length();
    size_t out = 0;
    for (size_t i = 0; i < n && out < size;) {
        size_t length = SequenceLength(p[i]);
        uint32_t code;
        // A stray byte or a sequence cut off by the end of the text becomes one '?', and decoding
        // resumes at the very next byte.
        if (length == 0 || i + length > n) {
            code = '?';
            length = 1;
        } else {
            // The mask drops the length bits of the lead byte: for C3 A9 it is 0x1F, leaving 3,
            // and 3 << 6 | 0x29 gives 0xE9, which fits one Latin-1 byte.
            code = length == 1 ? p[i] : p[i] & (0x7Fu >> length);
            for (size_t k = 1; k < length; ++k)
                code = code << 6 | (p[i + k] & 0x3Fu);
        }
        field[out++] = code <= 0xFF ? uint8_t(code) : uint8_t('?');
        i += length;
    }
}

// UTF-8 bytes cut to the field without splitting a character.
void PutUtf8(uint8_t* field, size_t size, const UString& text)
{
    std::memcpy(field, text.c_str(), Utf8CutLength(text.c_str(), text.Length(), size));
}

// Joined as unsigned first, then reinterpreted as signed: the bytes 04 F7 give 0xF704, which is
// -2300.
int16_t Le16s(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

uint32_t& BextSampleRate()
{
    // Starts at 0 on each thread, so a rate set on one thread is not seen by a reader on another.
    thread_local uint32_t rate = 0;
    return rate;
}

bool ReadBextChunk(const uint8_t* body, size_t size, N::Element* metaData)
{
    if (!body || !metaData || size < kBextMinimumSize)
        return false;
    bool stored = false;
    bool titleIsDescription = false;
    // Read before the description, because a reference starting with "FRDM" decides that the
    // description is stored under "Title".
    if (body[kReference]) {
        UString reference = TextField(body + kReference, 32, false);
        titleIsDescription = reference.StartsWith("FRDM");
        stored |= StoreText(metaData, "Identifier", reference);
    }
    if (body[kDescription])
        stored |= StoreText(metaData, titleIsDescription ? "Title" : "Description",
            TextField(body + kDescription, 256, true));
    if (body[kOriginator])
        stored |= StoreText(metaData, "Originator", TextField(body + kOriginator, 32, false));
    if (body[kDate]) {
        UString date = TextField(body + kDate, 10, true);
        // Files differ in their separators; the date is brought to dashes and the time to colons,
        // so "2024:05:01" and "10-20-30" become "2024-05-01, 10:20:30".
        date.Replace(':', '-');
        if (body[kTime]) {
            UString time = TextField(body + kTime, 8, true);
            if (!time.IsEmpty()) {
                time.Replace('-', ':');
                if (!date.IsEmpty())
                    date += ", ";
                date += time;
            }
        }
        stored |= StoreText(metaData, "Date", date);
    }
    const uint64_t reference = uint64_t(Le32(body + kTimeHigh)) << 32 | Le32(body + kTimeLow);
    const uint32_t rate = BextSampleRate();
    if (reference != 0 && rate != 0) {
        // The product with 1000 can exceed 64 bits, hence the wider type. 158760000 samples at
        // 44100 Hz give 3600000 ms; results beyond INT32_MAX are clamped to it.
        const unsigned __int128 ms = (unsigned __int128)reference * 1000 / rate;
        N::Ref<N::Property> value(new Time(int(std::min<unsigned __int128>(ms, INT32_MAX))));
        metaData->SetValue(UString("RefTime"), value.get());
        stored = true;
    }
    // A first loudness value of zero counts as not filled in, and then none of the five is stored.
    if (Le16s(body + kVersion) >= 2 && Le16s(body + kLoudness) != 0) {
        for (int n = 0; n < 5; ++n) {
            // Fields hold hundredths: -2300 is stored as -23.0.
            N::Ref<N::Property> value(new N::Property(Le16s(body + kLoudness + 2 * n) / 100.0));
            metaData->SetValue(UString(kBextLoudnessKeys[n]), value.get());
        }
        stored = true;
    }
    return stored;
}

bool WriteBextChunk(uint8_t* body, size_t size, N::Element* metaData, const WaveFormat& format)
{
    if (!body || size < kBextMinimumSize)
        return false;
    auto text = [&](const char* key) {
        return N::Property::ToString(N::Element::GetValue(metaData, UString(key)));
    };
    auto has = [&](const char* key) {
        const N::Property* value = N::Element::GetValue(metaData, UString(key));
        // A missing value may come back as a null pointer or as the shared null object; both count
        // as absent.
        return value && value != N::GetNull();
    };
    // "Loudness" alone decides the version; without it the other four loudness values are not
    // written either.
    const int version = has("Loudness") ? 2 : 1;
    body[kVersion] = uint8_t(version);
    body[kVersion + 1] = 0;

    const wxDateTime now = wxDateTime::Now();
    char stamp[40];
    // wxDateTime counts months from 0, hence the + 1.
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d", int(now.GetYear()), int(now.GetMonth()) + 1,
        int(now.GetDay()));
    // Exactly ten characters without the terminator, since the time field follows directly at 330.
    std::memcpy(body + kDate, stamp, 10);
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d", int(now.GetHour()), int(now.GetMinute()),
        int(now.GetSecond()));
    std::memcpy(body + kTime, stamp, 8);

    PutUtf8(body + kReference, 32, text("Identifier"));
    UString originator = text("Originator");
    if (originator.IsEmpty() && GetAudioFileHooks().GetCreatorName)
        originator = GetAudioFileHooks().GetCreatorName();
    PutLatin1(body + kOriginator, 32, originator);
    UString description = text("Description");
    if (description.IsEmpty())
        description = text("Title");
    PutLatin1(body + kDescription, 256, description);

    // From this size on, at least 65 bytes follow the fixed part. The copy is still limited to
    // what the body holds and adds no terminator.
    if (size >= 667) {
        char history[128];
        int n = std::snprintf(history, sizeof history, "A=%s,F=%lu,B=%lu,W=%d,M=%s",
            format.formatTag == 1 ? "PCM" : "MPEG1L2", (unsigned long)format.samplesPerSec,
            (unsigned long)format.avgBytesPerSec * 8, int(format.bitsPerSample),
            format.channels == 1 ? "mono" : "stereo");
        std::memcpy(body + kHistory, history, std::min<size_t>(size_t(std::max(n, 0)), size - kHistory));
    }
    if (version == 2) {
        for (int n = 0; n < 5; ++n) {
            // An absent key leaves its two bytes as the caller passed them.
            if (!has(kBextLoudnessKeys[n]))
                continue;
            // Rounded, not truncated, so that a product just off a whole number still lands on it;
            // the clamp keeps the conversion to 16 bits in range.
            double v = std::round(
                N::Property::ToDouble(N::Element::GetValue(metaData, UString(kBextLoudnessKeys[n]))) * 100.0);
            int16_t field = int16_t(std::clamp(v, -32768.0, 32767.0));
            body[kLoudness + 2 * n] = uint8_t(field);
            body[kLoudness + 2 * n + 1] = uint8_t(uint16_t(field) >> 8);
        }
    }
    return true;
}
