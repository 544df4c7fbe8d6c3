/*
 * Writes and reads ID3v2 tags and connects the reading side to the audio decoders and the WAV
 * metadata reader. For an export, Capture copies the session's data, then WriteMetaData appends
 * frames at m_cursor to a growing zero-filled buffer whose header size is kept current. For
 * reading, NextFrame walks the frames in the caller's bytes, and ReadMetaData and ReadCuePoints
 * turn them into properties, cue points or, while importing, session markers and images.
 * ScanAudioHeader looks behind the tag for the first MPEG or ADTS frame header and stores its
 * values for the duration methods. InstallID3Readers puts the entry points into the hook tables
 * during static initialisation.
 */
#include "AudioFiles/Metadata/ID3Tag.h"
#include "Foundation/Files/FileHelpers.h"

#include "AudioFiles/Codecs/Decoders.h"
#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Markers/Marker.h"
#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Metadata/HiResChapters.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Metadata/WavMetadata.h"
#include "Foundation/Text/ProductInfo.h"
#include "Foundation/Text/TextUtils.h"
#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Data/Json.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Threads/Dispatcher.h"

#include <wx/bitmap.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

uint32_t Be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Joins four bytes of seven bits each, the form of the tag header's size. Bytes 00 00 02 01 give 2
// * 128 + 1 = 257, where Be32 would give 513.
uint32_t SyncSafe(const uint8_t* p)
{
    return (uint32_t(p[0] & 0x7F) << 21) | (uint32_t(p[1] & 0x7F) << 14) | (uint32_t(p[2] & 0x7F) << 7)
        | (p[3] & 0x7F);
}

void PutBe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void AppendBe32(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t b[4];
    PutBe32(b, v);
    out.insert(out.end(), b, b + 4);
}

void AppendText(std::vector<uint8_t>& out, const char* text, bool terminator = true)
{
    out.insert(out.end(), text, text + std::strlen(text));
    if (terminator)
        out.push_back(0);
}

// Takes one code point and writes one to four bytes: U+00E9 becomes C3 A9. Surrogates are not
// tested here, so callers must have joined or replaced them before.
void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Latin-1 bytes as UTF-8; control bytes other than line feeds become ".".
UString Latin1Text(const uint8_t* p, size_t n)
{
    std::string out;
    out.reserve(n);
    // A zero byte ends the text even before n, so padded fields and terminated strings both come
    // out right.
    for (size_t i = 0; i < n && p[i]; ++i) {
        const uint8_t c = p[i];
        AppendUtf8(out, (c < 32 && c != '\n') ? uint32_t('.') : uint32_t(c));
    }
    return UString(out.data(), out.size());
}

// UTF-16 units up to a zero unit (or the end); *used gets the bytes taken with the zero unit.
UString Utf16Text(const uint8_t* p, size_t n, bool bigEndian, size_t* used = nullptr)
{
    std::string out;
    size_t i = 0;
    auto unit = [&](size_t at) {
        return bigEndian ? uint32_t((p[at] << 8) | p[at + 1]) : uint32_t(p[at] | (p[at + 1] << 8));
    };
    // The condition needs two whole bytes, so an odd last byte is never read as half a unit.
    for (; i + 1 < n; i += 2) {
        uint32_t c = unit(i);
        if (c == 0) {
            i += 2;
            break;
        }
        // A high surrogate needs its partner within the bytes: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = U+1F600. A high one without a low one after it becomes U+FFFD, and the
        // unit behind it is then read on its own.
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < n) {
            const uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c < 0xE000) {
            // Reached by a low surrogate standing alone and by a high one cut off at the end of
            // the bytes.
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    if (used)
        *used = std::min(i, n);
    return UString(out.data(), out.size());
}

// Skips a stray zero byte and a byte-order mark; returns whether the units are big-endian.
bool SkipMark(const uint8_t*& p, size_t& n)
{
    // The stray zero is dropped only when a complete mark follows it; otherwise it may be the
    // first half of a big-endian unit.
    if (n >= 3 && p[0] == 0 && ((p[1] == 0xFF && p[2] == 0xFE) || (p[1] == 0xFE && p[2] == 0xFF))) {
        ++p;
        --n;
    }
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        p += 2;
        n -= 2;
        return false;
    }
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        p += 2;
        n -= 2;
    }
    // Without a mark the units count as big-endian.
    return true;
}

bool IsValidUtf8(const uint8_t* p, size_t n)
{
    // wxString::FromUTF8 returns an empty string for invalid input, so empty input has to be
    // accepted before asking it.
    return n == 0 || !wxString::FromUTF8(reinterpret_cast<const char*>(p), n).empty();
}

// Code points of a UTF-8 text.
std::u32string CodePoints(const UString& text)
{
    const wxString wide = text.ToWxString();
    std::u32string out;
    out.reserve(wide.length());
    for (wxUniChar c : wide)
        out += char32_t(c.GetValue());
    return out;
}

void AppendUtf16(std::vector<uint8_t>& out, const std::u32string& text)
{
    for (char32_t c : text) {
        // Units go out low byte first, to match the FF FE mark the callers write. U+1F600 becomes
        // 3D D8 00 DE.
        if (c >= 0x10000) {
            const uint32_t v = uint32_t(c) - 0x10000;
            const uint32_t high = 0xD800 + (v >> 10);
            const uint32_t low = 0xDC00 + (v & 0x3FF);
            out.push_back(uint8_t(high));
            out.push_back(uint8_t(high >> 8));
            out.push_back(uint8_t(low));
            out.push_back(uint8_t(low >> 8));
        } else {
            out.push_back(uint8_t(c));
            out.push_back(uint8_t(c >> 8));
        }
    }
}

// UTF-16 units of a text (surrogate pairs count two).
size_t Utf16Length(const std::u32string& text)
{
    size_t n = 0;
    for (char32_t c : text)
        n += c >= 0x10000 ? 2 : 1;
    return n;
}

// A text prepared for a frame: its encoding (0 or 1) and its bytes without terminator.
struct EncodedText {
    int encoding = 0;
    std::vector<uint8_t> bytes;
};

// Picks the smallest encoding that holds the text: ASCII bytes as they are, Latin-1 when no code
// point is above 0xFF, else UTF-16 with a mark. maxLength counts Latin-1 bytes or UTF-16 units,
// without mark and terminator.
EncodedText EncodeText(const UString& text, size_t maxLength)
{
    EncodedText out;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text.c_str());
    const size_t n = text.Length();
    bool ascii = true;
    for (size_t i = 0; i < n && ascii; ++i)
        ascii = p[i] < 0x80;
    std::u32string points;
    bool latin1 = !ascii;
    if (!ascii) {
        points = CodePoints(text);
        for (char32_t c : points)
            latin1 = latin1 && c <= 0xFF;
    }
    if (ascii || latin1) {
        if (ascii)
            out.bytes.assign(p, p + n);
        else
            for (char32_t c : points)
                out.bytes.push_back(uint8_t(c));
        // Room for the dots comes out of the limit: with 255, a longer text keeps 252 bytes and
        // gets "...". Below 3 the dots would not fit and the subtraction would wrap, so such a
        // limit cuts nothing.
        if (out.bytes.size() > maxLength && maxLength >= 3) {
            out.bytes.resize(maxLength - 3);
            AppendText(out.bytes, "...", false);
        }
        return out;
    }
    out.encoding = 1;
    if (Utf16Length(points) > maxLength && maxLength >= 3) {
        // Cut by units, never between the two halves of a pair.
        std::u32string cut;
        size_t units = 0;
        for (char32_t c : points) {
            const size_t w = c >= 0x10000 ? 2 : 1;
            // With a limit of 10 there are 7 units before the dots; after 6 units a pair would
            // make 8, so it is left out whole.
            if (units + w > maxLength - 3)
                break;
            cut += c;
            units += w;
        }
        points = cut + U"...";
    }
    out.bytes = { 0xFF, 0xFE };
    AppendUtf16(out.bytes, points);
    return out;
}

void AppendEncoded(std::vector<uint8_t>& body, const EncodedText& text)
{
    // The terminator is as wide as a unit of the encoding: one zero byte for Latin-1, two for
    // UTF-16.
    body.insert(body.end(), text.bytes.begin(), text.bytes.end());
    body.push_back(0);
    if (text.encoding == 1)
        body.push_back(0);
}

// A description in a frame's encoding, with its terminator.
void AppendDescription(std::vector<uint8_t>& body, const UString& description, int encoding)
{
    // A frame has one encoding byte for description and value alike, so the description follows
    // the encoding chosen for the value. In a Latin-1 frame its characters above 0xFF become
    // question marks.
    if (encoding == 1) {
        body.push_back(0xFF);
        body.push_back(0xFE);
        AppendUtf16(body, CodePoints(description));
        body.push_back(0);
        body.push_back(0);
        return;
    }
    const std::u32string points = CodePoints(description);
    for (char32_t c : points)
        body.push_back(c <= 0xFF ? uint8_t(c) : uint8_t('?'));
    body.push_back(0);
}

// Writes a marker list entry's time as hours:minutes:seconds.milliseconds.
UString FormatEventTime(int ms)
{
    // Negative times count as zero. 3723004 ms gives "01:02:03.004"; hours are not wrapped and may
    // take more than two digits.
    ms = std::max(ms, 0);
    return UString::Format("%02d:%02d:%02d.%03d", ms / 3600000, (ms / 60000) % 60, (ms / 1000) % 60, ms % 1000);
}

// "hh:mm:ss.mmm" (fewer fields count from the seconds) in ms; -1 when it is no time.
int ParseEventTime(const UString& text)
{
    // Each colon moves what was read so far up by a factor of 60. "1:02.5" gives total 60, field 2
    // and fraction 500, so 62500 ms.
    int64_t total = 0;
    int64_t field = 0;
    int64_t fraction = 0;
    int fractionDigits = 0;
    bool inFraction = false;
    bool any = false;
    for (size_t i = 0; i < text.Length(); ++i) {
        const char c = text.GetChar(i);
        if (c >= '0' && c <= '9') {
            any = true;
            if (inFraction) {
                // Digits after the third are accepted but do not count, since the result has whole
                // milliseconds.
                if (fractionDigits < 3) {
                    fraction = fraction * 10 + (c - '0');
                    ++fractionDigits;
                }
            } else if (field < 100000000) {
                field = field * 10 + (c - '0');
            }
        } else if (c == ':' && !inFraction) {
            total = (total + field) * 60;
            field = 0;
            if (total > INT32_MAX) // already beyond any time the markers hold
                return -1;
        } else if (c == '.' && !inFraction) {
            inFraction = true;
        } else {
            return -1;
        }
    }
    // Text without a digit, such as an empty one or ":", is no time rather than zero.
    if (!any)
        return -1;
    // Fills the fraction up to thousandths: ".5" must count as 500 and not as 5.
    while (fractionDigits < 3) {
        fraction *= 10;
        ++fractionDigits;
    }
    const int64_t ms = (total + field) * 1000 + fraction;
    return ms > INT32_MAX ? -1 : int(ms);
}

// Adds the RAD markers an export made to the session's marker list, on the UI thread.
class AddRadMarkersOperation : public DispatcherOperation {
public:
    // Takes the times and names by value, because the operation runs later, when the export's own
    // data may be gone.
    explicit AddRadMarkersOperation(std::vector<std::pair<int, UString>> markers)
        : DispatcherOperation(2)
        , m_markers(std::move(markers))
    {
    }
    void Invoke() override
    {
        // The marker list is looked up when the operation runs, not when it is queued, and may be
        // missing by then.
        Markers* list = Markers::Get();
        if (!list)
            return;
        for (const auto& [time, name] : m_markers)
            if (Marker* marker = list->Add(time, -1, name.ToWxString(), false))
                marker->SetFlags(marker->GetFlags() | Marker::kRAD);
    }

private:
    std::vector<std::pair<int, UString>> m_markers;
};

// Indexed by the four rate bits of an ADTS header. The zero entries mark indexes without a rate,
// on which ScanAudioHeader gives up.
const int kAdtsRates[16] = { 96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350,
    0, 0, 0 };
// The row is the header's two version bits and the column its rate index. Row 1 is a reserved
// version that ScanAudioHeader skips before it looks here.
const uint32_t kMpegRates[4][3] = {
    { 11025, 12000, 8000 }, // MPEG-2.5
    { 0, 0, 0 },
    { 22050, 24000, 16000 }, // MPEG-2
    { 44100, 48000, 32000 }, // MPEG-1
};
// Bit rates in kbit/s, indexed by the header's four bit-rate bits. ScanAudioHeader rejects index
// 15 first, so the closing zeros are not used.
const uint16_t kLayer2Rates[16] = { 14, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0 };
const uint16_t kLayer3Mpeg1Rates[16] = { 14, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
const uint16_t kLayer3Mpeg2Rates[16] = { 14, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 };

bool IsFrame(const char* id, const char* name)
{
    return std::strcmp(id, name) == 0;
}

// Maps three-letter ids of version 2 and four-letter ids of later versions to the same property
// names. Null means the frame is no plain property, and ReadMetaData then tests it for chapters,
// pictures and described text.
const char* KeyOfFrame(const char* id)
{
    static const char* const table[][2] = {
        { "TT2", "Title" },
        { "TIT2", "Title" },
        { "TP1", "Artist" },
        { "TPE2", "Artist" },
        { "TPE1", "Author" },
        { "TAL", "Album" },
        { "TALB", "Album" },
        { "TRK", "Track" },
        { "TRCK", "Track" },
        { "TYE", "Date" },
        { "TYER", "Date" },
        { "TRC", "ISRC" },
        { "TSRC", "ISRC" },
        { "TPB", "Publisher" },
        { "TPUB", "Publisher" },
        { "TCOM", "Composer" },
        { "TCOP", "Copyright" },
    };
    for (const auto& row : table)
        if (IsFrame(id, row[0]))
            return row[1];
    return nullptr;
}

// Version-2 text: a byte-order mark starts UTF-16, else Latin-1.
UString Version2Text(const uint8_t* p, size_t n)
{
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF)
        return Utf16Text(p + 2, n - 2, true);
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE)
        return Utf16Text(p + 2, n - 2, false);
    return Latin1Text(p, n);
}

// The description and the value of a TXXX or WXXX frame body.
void ReadDescribed(const uint8_t* body, size_t size, UString& description, UString* value, bool urlValue)
{
    if (size < 1)
        return;
    // The first byte is the encoding; description, terminator and value follow. The description is
    // decoded from the same bytes as the value, which DecodeText finds by skipping past the
    // description.
    const int encoding = body[0];
    const uint8_t* p = body + 1;
    const size_t n = size - 1;
    description = ID3Tag::DecodeText(encoding, p, n, false);
    if (!value)
        return;
    if (urlValue) {
        // The URL is Latin-1 after the description's terminator.
        size_t at = 0;
        // UTF-16 is searched in steps of two, since a single zero byte is just half of a unit: "A"
        // is 41 00 in little-endian order.
        if (encoding == 1) {
            while (at + 1 < n && !(p[at] == 0 && p[at + 1] == 0 && (at % 2) == 0))
                at += 2;
            at += 2;
        } else {
            while (at < n && p[at])
                ++at;
            ++at;
        }
        *value = at < n ? Latin1Text(p + at, n - at) : UString();
        return;
    }
    *value = ID3Tag::DecodeText(encoding, p, n, true);
}

// Creates the element with the first text that is not empty, so a tag without usable frames leaves
// the caller's pointer null.
void SetKey(MetaData*& metaData, const char* key, const UString& text)
{
    if (text.IsEmpty())
        return;
    if (!metaData)
        metaData = new MetaData();
    N::Property value(text);
    metaData->SetValue(UString(key), &value);
}

} // namespace

ID3TagHooks& GetID3TagHooks()
{
    // Built on the first call, so it can be used from other static initialisers too.
    static ID3TagHooks hooks;
    return hooks;
}

// ---------------------------------------------------------------------------------------------
// Export data

UString ID3ExportData::Get(const char* key) const
{
    // The first entry of a name wins; a missing name gives empty text, which WriteTextFrame turns
    // into no frame.
    for (const auto& [name, value] : metaData)
        if (name == key)
            return value;
    return UString();
}

// Takes a snapshot of metadata, markers and images, so that the writing methods work on copies and
// not on the live session. With an item, the export is one part of the session and gets its title,
// track and cover from that item.
ID3ExportData ID3ExportData::Capture(const N::Element* metaData, const N::Element* item, const Markers* markers,
    const wxImage& cover, int sessionLength, const UString& sessionName)
{
    EnsureImageHandlers();
    ID3ExportData data;
    if (metaData) {
        // The iterator belongs to this function; the properties it hands out do not.
        std::unique_ptr<N::Element::PropertyIterator> values(metaData->GetProperties());
        UString name;
        for (N::Property* value = values->First(name); !values->AtEnd(); value = values->Next(name)) {
            const UString text = N::Property::ToString(value);
            if (!text.IsEmpty())
                data.metaData.emplace_back(name, text);
        }
    }
    const int size = GetHiResChapters() ? 900 : 300;
    if (markers)
        for (Marker* marker : markers->GetList()) {
            if (!marker || marker->GetId() < 3)
                continue;
            ID3ExportMarker copy;
            copy.time = marker->GetTime();
            copy.id = marker->GetId();
            copy.flags = marker->GetFlags();
            copy.name = marker->GetName();
            copy.url = marker->GetURL();
            copy.linkTitle = marker->GetTitle();
            if (marker->IsChapter() && !marker->GetImagePath().IsEmpty()) {
                wxBitmap bitmap;
                if (marker->DrawImage(bitmap, -size, 1.0) && bitmap.IsOk())
                    copy.image = bitmap.ConvertToImage();
            }
            data.markers.push_back(std::move(copy));
        }
    // Copy duplicates the pixels. A plain assignment would share them with the caller's image
    // through wxImage's reference count.
    data.cover = cover.IsOk() ? cover.Copy() : wxImage();
    data.sessionLength = sessionLength;
    data.sessionName = sessionName;
    if (item) {
        data.hasPart = true;
        data.partTrack = N::Property::ToString(N::Element::GetValue(item, UString("Track")));
        data.title = N::Property::ToString(N::Element::GetValue(item, UString("Name")));
        data.album = sessionName;
        const N::Property* id3 = N::Element::GetValue(item, UString("ID3V2"));
        // Tags are switched off only by a property that is present, not null and false; a missing
        // one leaves the default.
        if (id3 && id3->GetType() != N::GetNullType() && !N::Property::ToBool(id3))
            data.writeTags = false;
        // The part's own marker image, when it can be drawn, replaces the cover copied above.
        if (auto* marker = dynamic_cast<Marker*>(N::Element::GetValue(item, UString("Marker")))) {
            wxBitmap bitmap;
            if (marker->DrawImage(bitmap, 300, 1.0) && bitmap.IsOk())
                data.cover = bitmap.ConvertToImage();
        }
    } else {
        data.title = data.Get("Title");
    }
    return data;
}

// ---------------------------------------------------------------------------------------------
// Construction

ID3Tag::ID3Tag(const uint8_t* buffer, size_t size)
    : m_read(buffer)
    , m_size(buffer ? size : 0)
{
    // Version, size and cursor are set only for a full ten-byte header. The reading methods return
    // at once while m_version is zero. The bytes are used in place, so they must outlive this
    // object.
    if (m_size >= 10 && std::memcmp(buffer, "ID3", 3) == 0) {
        m_version = buffer[3];
        m_tagSize = SyncSafe(buffer + 6);
        m_cursor = 10;
    }
}

// Starts an empty version 3 tag. The buffer has at least ten bytes, which the header written here
// and PutHeaderSize depend on.
ID3Tag::ID3Tag(size_t bufferSize)
    : m_write(std::max<size_t>(bufferSize, 10), 0)
{
    m_size = m_write.size();
    m_version = 3;
    std::memcpy(m_write.data(), "ID3\x03\x00\x00", 6);
    m_cursor = 10;
    PutHeaderSize();
}

ID3Tag::~ID3Tag() = default;

// Returns the caller's bytes when reading, else the whole write buffer with its zero padding. When
// writing, a later frame may move the buffer and make the pointer stale.
const uint8_t* ID3Tag::GetBuffer(size_t* size) const
{
    if (size)
        *size = m_size;
    return m_read ? m_read : m_write.data();
}

// ---------------------------------------------------------------------------------------------
// Writing

void ID3Tag::PutHeaderSize()
{
    // The stored size leaves out the header and has seven bits per byte. A buffer of 1034 bytes
    // stores 1024 as 00 00 08 00.
    const uint32_t size = uint32_t(m_size - 10);
    m_tagSize = size;
    m_write[6] = uint8_t((size >> 21) & 0x7F);
    m_write[7] = uint8_t((size >> 14) & 0x7F);
    m_write[8] = uint8_t((size >> 7) & 0x7F);
    m_write[9] = uint8_t(size & 0x7F);
}

void ID3Tag::Reserve(size_t n)
{
    // A tag opened for reading has no buffer to grow. Otherwise the buffer always ends up larger
    // than n.
    if (m_read || m_size > n)
        return;
    // Rounds up to the next multiple of kGrowStep above n, a full step more when n is a multiple
    // itself. New bytes are zero, so the part behind the last frame stays valid padding.
    m_write.resize((n / kGrowStep) * kGrowStep + kGrowStep, 0);
    m_size = m_write.size();
    PutHeaderSize();
}

void ID3Tag::AppendFrame(const char* id, const std::vector<uint8_t>& body)
{
    if (m_read)
        return;
    // Asks for 1024 bytes beyond the frame, so zero padding follows it. The pointer is taken after
    // this call because growing may move the buffer.
    Reserve(m_cursor + 10 + body.size() + 1024);
    uint8_t* p = m_write.data() + m_cursor;
    std::memcpy(p, id, 4);
    // Version 3 frames carry a plain big-endian size that leaves out the ten header bytes.
    PutBe32(p + 4, uint32_t(body.size()));
    p[8] = p[9] = 0;
    if (!body.empty())
        std::memcpy(p + 10, body.data(), body.size());
    m_cursor += 10 + body.size();
}

// Builds the body in the order the readers expect: encoding byte, language and empty description
// for COMM and USLT, an optional description, then the terminated text. An empty source writes no
// frame.
void ID3Tag::WriteTextFrame(const char* id, const UString& source, size_t maxLength, const UString* description)
{
    if (source.IsEmpty())
        return;
    UString text = source;
    if (text.Contains('\n'))
        text.Replace("\n", " \n");
    const EncodedText encoded = EncodeText(text, maxLength);
    std::vector<uint8_t> body;
    body.reserve(encoded.bytes.size() + 16);
    body.push_back(uint8_t(encoded.encoding));
    if (IsFrame(id, "COMM") || IsFrame(id, "USLT")) {
        AppendText(body, "eng", false);
        // The description is empty but needs the form of the encoding: mark and double zero for
        // UTF-16, one zero for Latin-1. Without it a reader would take the text for the
        // description.
        if (encoded.encoding == 1)
            body.insert(body.end(), { 0xFF, 0xFE, 0, 0 });
        else
            body.push_back(0);
    }
    if (description)
        AppendDescription(body, *description, encoded.encoding);
    AppendEncoded(body, encoded);
    AppendFrame(id, body);
}

void ID3Tag::WritePicture(const char* id, const wxImage& source, int maxSize)
{
    // Images under 16 pixels on a side are not written; ReadPicture refuses them as well.
    if (!source.IsOk() || source.GetWidth() < 16 || source.GetHeight() < 16)
        return;
    EnsureImageHandlers();
    wxImage image = source;
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    if (w > maxSize || h > maxSize) {
        // Scales the longer side to maxSize and keeps the proportions: 1200 x 800 with 300 becomes
        // 300 x 200. A very thin image still keeps at least one pixel.
        const double scale = double(maxSize) / double(std::max(w, h));
        image = image.Scale(std::max(1, int(w * scale + 0.5)), std::max(1, int(h * scale + 0.5)),
            wxIMAGE_QUALITY_HIGH);
    }
    // JPEG has no alpha channel, so transparent images go out as PNG.
    const bool png = image.HasAlpha();
    wxMemoryOutputStream stream;
    if (!image.SaveFile(stream, png ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_JPEG))
        return;
    const size_t length = stream.GetLength();
    std::vector<uint8_t> body;
    body.reserve(length + 32);
    // The body starts with encoding 0, the terminated MIME type, a picture type byte and the
    // terminated description; ReadPicture steps over these in the same order.
    body.push_back(0);
    AppendText(body, png ? "image/png" : "image/jpeg");
    body.push_back(0);
    AppendText(body, "Image");
    const size_t at = body.size();
    body.resize(at + length);
    stream.CopyTo(body.data() + at, length);
    AppendFrame(id, body);
}

// Appends the frames of one export and fills the optional 128-byte version 1 tag in v1. data is
// not const because BuildRadJson may add markers to it.
void ID3Tag::WriteMetaData(ID3ExportData& data, const UString& title, const UString& album, const wxImage& cover,
    uint8_t* v1, bool chapters, int rangeStart, int rangeLength)
{
    const bool part = data.hasPart;
    WriteTextFrame("TIT2", title);
    WriteTextFrame("TIT3", data.Get("Subtitle"));
    UString usedAlbum = data.Get("Album");
    if (usedAlbum.IsEmpty())
        usedAlbum = album;
    WriteTextFrame("TALB", usedAlbum);
    WriteTextFrame("TPE1", data.Get("Author"));
    WriteTextFrame("TPE2", data.Get("Artist"));
    const UString description = data.Get("Description");
    WriteTextFrame("COMM", description);
    // A long description goes out a second time as USLT, with a limit of its own.
    if (description.Length() >= 256)
        WriteTextFrame("USLT", description, 65536);
    WriteTextFrame("TCOM", data.Get("Composer"));
    // A part's own track number goes before the session's, if it has one.
    WriteTextFrame("TRCK", part && !data.partTrack.IsEmpty() ? data.partTrack : data.Get("Track"));
    UString year;
    const UString date = data.Get("Date").Trimmed(3);
    // A date that is missing or cannot be parsed leaves year empty, and then no TYER frame is
    // written.
    if (!date.IsEmpty()) {
        const wxDateTime parsed = ParseDate(date);
        if (parsed.IsValid())
            year = UString::Format("%d", parsed.GetYear());
    }
    WriteTextFrame("TYER", year);
    const UString genre = data.Get("Genre");
    WriteTextFrame("TCON", genre);
    WriteTextFrame("TPUB", data.Get("Publisher"));
    WriteTextFrame("TCOP", data.Get("Copyright"));
    WriteTextFrame("WFED", data.Get("Link"));
    if (genre == "Podcast")
        WriteTextFrame("PCST", UString("Yes"));
    else if (genre.StartsWith("Audiobook"))
        WriteTextFrame("TMED", UString("Audiobook"));
    WritePicture("APIC", cover, 300);
    WriteTextFrame("TENC", GetProductVersion());
    UString json;
    // The JSON describes the whole session, as do the chapters below, so a part gets neither.
    if (!part && BuildRadJson(data, json)) {
        const UString rad("RAD");
        WriteTextFrame("TXXX", json, 50000, &rad);
    }
    if (chapters && !part)
        WriteChapters(data, rangeStart, rangeLength);

    if (!v1)
        return;
    // The fixed layout has no lengths, so the block is cleared first and short fields end in
    // zeros. v1 must have room for 128 bytes.
    std::memset(v1, 0, 128);
    std::memcpy(v1, "TAG", 3);
    auto field = [v1](size_t at, size_t width, const UString& text) {
        // Copies at most the field's width; text that fills the field has no terminator, and must
        // not run into the next field.
        std::memcpy(v1 + at, text.c_str(), std::min(width, text.Length()));
    };
    UString artist = data.Get("Artist");
    if (artist.IsEmpty())
        artist = data.Get("Author");
    field(3, 30, title);
    field(33, 30, artist);
    field(63, 30, usedAlbum);
    field(93, 4, year);
    field(97, 30, description);
    v1[127] = 255;
}

void ID3Tag::WriteChapters(const ID3ExportData& data, int rangeStart, int rangeLength)
{
    std::vector<const ID3ExportMarker*> chapters;
    // Computed in 64 bits so that start plus length cannot overflow. A chapter exactly at the end
    // of the range is left out.
    const int64_t rangeEnd = int64_t(rangeStart) + rangeLength;
    for (const ID3ExportMarker& marker : data.markers)
        if ((marker.flags & Marker::kChapter) && marker.time >= rangeStart && marker.time < rangeEnd)
            chapters.push_back(&marker);
    if (chapters.empty())
        return;
    // Sorted because each chapter ends where the next one starts; the stable sort keeps chapters
    // of equal time in list order.
    std::stable_sort(chapters.begin(), chapters.end(),
        [](const ID3ExportMarker* a, const ID3ExportMarker* b) { return a->time < b->time; });
    // "-" is what ReadChapter uses for a chapter without a title, so it counts as unnamed here.
    auto named = [](const ID3ExportMarker* m) { return !m->name.IsEmpty() && m->name != "-"; };

    std::vector<uint8_t> toc;
    AppendText(toc, "TOC");
    toc.push_back(3);
    // The count is known only after the loop, so its place is remembered and filled in later. It
    // is one byte, hence the limit of 255 ids.
    const size_t countAt = toc.size();
    toc.push_back(0);
    int count = 0;
    // Unnamed chapters still get a CHAP frame below but are not listed in the table.
    for (const ID3ExportMarker* m : chapters)
        if (named(m) && count < 255) {
            AppendText(toc, UString::Format("id%d", m->id).c_str());
            ++count;
        }
    toc[countAt] = uint8_t(count);
    AppendFrame("CTOC", toc);

    for (size_t i = 0; i < chapters.size(); ++i) {
        const ID3ExportMarker* m = chapters[i];
        std::vector<uint8_t> body;
        AppendText(body, UString::Format("id%d", m->id).c_str());
        AppendBe32(body, uint32_t(m->time - rangeStart));
        // Times are relative to the range, and the last chapter ends with it. For a range from
        // 10000 of 60000 ms, chapters at 15000 and 40000 become 5000 to 30000 and 30000 to 60000.
        AppendBe32(body, uint32_t(i + 1 < chapters.size() ? chapters[i + 1]->time - rangeStart : rangeLength));
        // All ones in both byte offsets tell readers to go by the times.
        AppendBe32(body, 0xFFFFFFFF);
        AppendBe32(body, 0xFFFFFFFF);
        // Kept as an offset and not as a pointer, since the sub-frames appended next may move the
        // buffer.
        const size_t frameAt = m_cursor;
        AppendFrame("CHAP", body);
        if (named(m))
            WriteTextFrame("TIT2", m->name);
        if (!m->url.IsEmpty()) {
            UString url = m->url;
            if (!url.Contains("://"))
                url.Prepend(UString("http://"));
            // The chapter's name stands in when the link has no title of its own.
            const UString linkTitle = m->linkTitle.IsEmpty() ? m->name : m->linkTitle;
            const EncodedText title = EncodeText(linkTitle, 255);
            std::vector<uint8_t> link;
            link.push_back(uint8_t(title.encoding));
            AppendEncoded(link, title);
            const std::u32string points = CodePoints(url);
            bool latin1 = true;
            for (char32_t c : points)
                latin1 = latin1 && c <= 0xFF;
            // The address is written as Latin-1 whatever the title's encoding is, and without a
            // terminator, as it ends with the frame.
            if (latin1)
                for (size_t k = 0; k < points.size() && k < 1000; ++k)
                    link.push_back(uint8_t(points[k]));
            AppendFrame("WXXX", link);
        }
        if (m->image.IsOk())
            WritePicture("APIC", m->image, 4000);
        // The sub-frames were appended as ordinary frames, so the CHAP size must be raised to
        // enclose them. With id "id7" the body has 20 bytes; a TIT2 "Intro" adds 10 + 7, so 37
        // replaces 20.
        PutBe32(m_write.data() + frameAt + 4, uint32_t(m_cursor - frameAt - 10));
    }
}

bool ID3Tag::BuildRadJson(ID3ExportData& data, UString& out)
{
    // Tracking addresses are what the JSON exists for; without them nothing is built and no
    // markers are added.
    const UString urls = data.Get("RAD-URL");
    if (urls.IsEmpty())
        return false;
    UString podcast = data.Get("RAD-ID");
    if (podcast.IsEmpty())
        podcast = data.Get("Album");
    UString episode = data.Get("RAD-Episode");
    if (episode.IsEmpty())
        episode = data.Get("Track");

    bool hasRad = false;
    for (const ID3ExportMarker& m : data.markers)
        hasRad = hasRad || (m.flags & Marker::kRAD);
    // Without RAD markers three are made up at 0, 50 and 95 percent: 200000 ms gives 0, 100000 and
    // 190000. They go into data for this export and, through the dispatcher, into the session's
    // marker list.
    if (!hasRad) {
        const int length = data.sessionLength;
        const int times[3] = { 0, length / 2, int(0.95 * length) };
        const int percents[3] = { 0, 50, 95 };
        std::vector<std::pair<int, UString>> added;
        for (int i = 0; i < 3; ++i) {
            ID3ExportMarker m;
            m.time = times[i];
            m.id = -1;
            m.flags = Marker::kRAD;
            m.name = UString::Format("RAD%d", percents[i]);
            added.emplace_back(m.time, m.name);
            data.markers.push_back(std::move(m));
        }
        // The session's list is changed by a queued operation and not from here; without a
        // dispatcher just the export gets the markers.
        if (Dispatcher* dispatcher = Dispatcher::Get())
            dispatcher->Enqueue(new AddRadMarkersOperation(std::move(added)));
    }

    auto quoted = [](const UString& text) { return "\"" + EscapeJsonString(text) + "\""; };
    UString json = "{\"remoteAudioData\":{\"podcastID\":" + quoted(podcast) + ",\"episodeID\":" + quoted(episode)
        + ",\"trackingUrls\":[";
    UString rest = urls;
    bool first = true;
    while (true) {
        const long semicolon = rest.Find(';');
        const UString piece = (semicolon < 0 ? rest : rest.Left(size_t(semicolon))).Trimmed(3);
        // An empty piece ends the list, so a semicolon at the end adds no empty address.
        if (piece.IsEmpty())
            break;
        if (!first)
            json += ", ";
        first = false;
        json += quoted(piece);
        if (semicolon < 0)
            break;
        rest = rest.Mid(size_t(semicolon) + 1);
    }
    json += "],\"events\":[";
    first = true;
    for (const ID3ExportMarker& m : data.markers) {
        if (!(m.flags & Marker::kRAD))
            continue;
        if (m.time > data.sessionLength)
            break;
        UString label;
        // Percent signs and spaces are left out of the label: "RAD 50%" becomes "RAD50".
        for (size_t i = 0; i < m.name.Length(); ++i)
            if (m.name.GetChar(i) != '%' && m.name.GetChar(i) != ' ')
                label += m.name.GetChar(i);
        if (!first)
            json += ", ";
        first = false;
        json += "{\"label\":" + quoted(label) + ",\"eventTime\":" + quoted(FormatEventTime(m.time)) + "}";
    }
    json += "]}}";
    out = json;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading

size_t ID3Tag::DataEnd() const
{
    if (!m_version)
        return 0;
    // The header may promise more than the buffer holds, for instance when only the start of a
    // file was read, so the end is capped. The sum is made in 64 bits.
    return size_t(std::min<uint64_t>(uint64_t(m_tagSize) + 10, m_size));
}

size_t ID3Tag::AudioStart() const
{
    // Without a tag the audio search starts at the first byte.
    return m_version ? size_t(std::min<uint64_t>(uint64_t(m_tagSize) + 10, m_size)) : 0;
}

// Steps to the next frame and moves offset behind it. On success the body has at least one byte
// and lies wholly before end, so callers may read body[0] unchecked. On false, offset is unchanged
// but frame.id may be overwritten.
bool ID3Tag::NextFrame(size_t& offset, size_t end, Frame& frame, int version) const
{
    const uint8_t* b = GetBuffer(nullptr);
    // Version 2 has three bytes of id and three of size; later versions have four of each and two
    // flag bytes.
    const size_t header = version == 2 ? 6 : 10;
    if (offset + header > end)
        return false;
    const uint8_t* p = b + offset;
    uint64_t size;
    if (version == 2) {
        std::memcpy(frame.id, p, 3);
        frame.id[3] = 0;
        size = (uint32_t(p[3]) << 16) | (uint32_t(p[4]) << 8) | p[5];
    } else {
        std::memcpy(frame.id, p, 4);
        frame.id[4] = 0;
        // Version 4 gives frame sizes as syncsafe numbers.
        size = version == 4 ? SyncSafe(p + 4) : Be32(p + 4);
    }
    // Size zero is where padding starts, which ends the walk. The subtraction cannot wrap, because
    // the header was found to fit before end.
    if (size == 0 || size > 0xFFFFFFFEull || size > end - offset - header)
        return false;
    frame.body = p + header;
    frame.size = size_t(size);
    offset += header + frame.size;
    return true;
}

// Decodes Latin-1 (0), UTF-16 with a mark (1) and UTF-8 (3); other encodings give empty text. With
// skipDescription the text up to and including the first terminator is passed over.
UString ID3Tag::DecodeText(int encoding, const uint8_t* p, size_t n, bool skipDescription)
{
    if (!p)
        return UString();
    switch (encoding) {
    case 0:
    case 3: {
        if (skipDescription) {
            size_t at = 0;
            while (at < n && p[at])
                ++at;
            // Without a terminator this stops at n, which leaves an empty value.
            at = std::min(at + 1, n);
            p += at;
            n -= at;
        }
        if (encoding == 0)
            return Latin1Text(p, n);
        size_t end = 0;
        while (end < n && !(p[end] < 32 && (end == 0 || p[end - 1] < 128)))
            ++end;
        // Bytes labelled UTF-8 that are not valid UTF-8 are read as Latin-1, so the text is not
        // lost.
        if (!IsValidUtf8(p, end))
            return Latin1Text(p, end);
        return UString(reinterpret_cast<const char*>(p), end);
    }
    case 1: {
        bool big = SkipMark(p, n);
        if (skipDescription) {
            size_t used = 0;
            // Decoded just to learn its length in bytes; the value behind it may start with a mark
            // of its own, so the mark is looked for again.
            Utf16Text(p, n, big, &used);
            p += used;
            n -= used;
            big = SkipMark(p, n);
        }
        return Utf16Text(p, n, big);
    }
    default:
        return UString();
    }
}

UString ID3Tag::ReadTextFrame(const Frame& frame) const
{
    if (frame.size < 1)
        return UString();
    const int encoding = frame.body[0];
    const uint8_t* p = frame.body + 1;
    size_t n = frame.size - 1;
    bool skip = false;
    // These frames have three language bytes and a description ahead of the text.
    if ((IsFrame(frame.id, "COMM") || IsFrame(frame.id, "USLT")) && frame.size > 5) {
        p += 3;
        n -= 3;
        skip = true;
    }
    return DecodeText(encoding, p, n, skip);
}

void ID3Tag::ReadTableOfContents(const Frame& frame)
{
    // Set even when the table turns out cut short or empty; ReadChapter then gives titles only to
    // chapters whose ids were read.
    m_hasToc = true;
    const uint8_t* p = frame.body;
    const size_t n = frame.size;
    size_t at = 0;
    while (at < n && p[at])
        ++at;
    at += 1; // element id's terminator
    if (at + 2 > n)
        return;
    // The byte before the count holds the table's flags, which are not used.
    const int count = p[at + 1];
    at += 2;
    for (int i = 0; i < count && at < n; ++i) {
        size_t end = at;
        while (end < n && p[end])
            ++end;
        // Ids are added to those already there. Reading metadata and then cue points from one tag
        // stores them twice, which does no harm because ReadChapter just looks for a match.
        if (end > at)
            m_toc.emplace_back(reinterpret_cast<const char*>(p + at), end - at);
        at = end + 1;
    }
}

bool ID3Tag::ReadPicture(const uint8_t* p, size_t n, wxImage& image)
{
    if (n < 2)
        return false;
    const int encoding = p[0];
    if (encoding != 0 && encoding != 1)
        return false;
    size_t at = 1;
    while (at < n && p[at])
        ++at;
    if (at >= n)
        return false;
    const std::string mime(reinterpret_cast<const char*>(p + 1), at - 1);
    // May step past n on a short frame; the loops below test the bound first, and the check after
    // them rejects it.
    at += 2; // terminator and picture type
    if (encoding == 0) {
        while (at < n && p[at])
            ++at;
        at += 1;
    } else {
        while (at + 1 < n && !(p[at] == 0 && p[at + 1] == 0))
            at += 2;
        at += 2;
    }
    if (at >= n)
        return false;
    // Only PNG is named to the loader; for other types it finds the format from the bytes.
    const bool ok = LoadImageFromBytes(p + at, n - at, image, mime == "image/png" ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_ANY);
    return ok && image.GetWidth() >= 16 && image.GetHeight() >= 16;
}

// Reads one CHAP body. With cues the chapter becomes a cue point; without, it becomes a session
// marker, provided an import is running and the tag may add to the session.
void ID3Tag::ReadChapter(const uint8_t* p, size_t n, CuePoints* cues)
{
    size_t idEnd = 0;
    while (idEnd < n && p[idEnd])
        ++idEnd;
    // Behind the terminated id come four 32-bit numbers, start and end time and two byte offsets,
    // so 16 bytes. Only the start is used.
    if (idEnd + 1 + 16 > n)
        return;
    const UString elementId(reinterpret_cast<const char*>(p), idEnd);
    const uint32_t start = Be32(p + idEnd + 1);
    // Marker and cue times are signed, so a start beyond INT32_MAX drops the chapter.
    if (start > uint32_t(INT32_MAX))
        return;
    const bool importing = IsImportToSession() && m_takeToSession;
    UString title("-");
    UString url;
    UString linkTitle;
    wxImage picture;
    size_t at = idEnd + 1 + 16;
    // Sub-frames inside the chapter body.
    while (at + 10 <= n) {
        const uint8_t* h = p + at;
        const uint64_t size = m_version == 4 ? SyncSafe(h + 4) : Be32(h + 4);
        // Also makes sure the body has its encoding byte, so that size - 1 below cannot wrap.
        if (size == 0 || size > n - at - 10)
            break;
        char id[5];
        std::memcpy(id, h, 4);
        id[4] = 0;
        const uint8_t* body = h + 10;
        if (IsFrame(id, "TIT2")) {
            // When a table was read before this chapter, an id missing from it keeps the title
            // "-". The table therefore has to come before the chapters, as WriteChapters writes
            // it.
            const bool listed = !m_hasToc || std::find(m_toc.begin(), m_toc.end(), elementId) != m_toc.end();
            if (listed)
                title = DecodeText(body[0], body + 1, size_t(size) - 1, false);
        } else if (importing && IsFrame(id, "APIC")) {
            ReadPicture(body, size_t(size), picture);
        } else if (importing && IsFrame(id, "WXXX")) {
            ReadDescribed(body, size_t(size), linkTitle, &url, true);
        }
        at += 10 + size_t(size);
    }
    if (cues) {
        cues->Add(title, int(start));
        return;
    }
    if (!importing)
        return;
    Markers* markers = Markers::Get();
    if (!markers)
        return;
    markers->Add(int(start), -1, title.ToWxString(), true);
    // The marker is looked up again by its time, so that picture and link can be attached to it.
    if (Marker* marker = markers->FindNear(int(start), false, 0)) {
        if (picture.IsOk())
            marker->SetImageData(new wxImage(picture));
        if (!url.IsEmpty() || !linkTitle.IsEmpty())
            marker->SetLink(UrlDecode(url), linkTitle);
    }
}

// Returns a new element the caller owns, or null when no property was found. While importing it
// also sets the session image and adds markers, so a second reading of the same tag would add them
// again.
N::Element* ID3Tag::ReadMetaData()
{
    if (!m_version)
        return nullptr;
    MetaData* metaData = nullptr;
    const size_t end = DataEnd();
    const bool importing = IsImportToSession() && m_takeToSession;
    size_t at = m_cursor;
    Frame frame;
    while (NextFrame(at, end, frame, int(m_version))) {
        if (const char* key = KeyOfFrame(frame.id)) {
            // Version 2 text skips the encoding byte and goes by the byte-order mark instead.
            // NextFrame's minimum size of one keeps the subtraction valid.
            SetKey(metaData, key, m_version == 2 ? Version2Text(frame.body + 1, frame.size - 1) : ReadTextFrame(frame));
        } else if (IsFrame(frame.id, "CTOC")) {
            ReadTableOfContents(frame);
        } else if (importing && IsFrame(frame.id, "APIC")) {
            wxImage image;
            if (ReadPicture(frame.body, frame.size, image))
                if (auto set = GetID3TagHooks().SetSessionImage)
                    set(image);
        } else if (importing && IsFrame(frame.id, "CHAP")) {
            ReadChapter(frame.body, frame.size, nullptr);
        } else if (importing && IsFrame(frame.id, "TXXX")) {
            UString description;
            UString value;
            ReadDescribed(frame.body, frame.size, description, &value, false);
            // Other described texts are ignored.
            if (description == "RAD") {
                if (!metaData)
                    metaData = new MetaData();
                ReadRadJson(metaData, value);
            }
        }
    }
    return metaData;
}

// Makes cue points from a run of "DDJ/" TXXX frames, or from chapters when the tag has no TXXX
// frame at all. The caller owns the result; null means no cue was found.
CuePoints* ID3Tag::ReadCuePoints(uint32_t sampleRate)
{
    if (!m_version)
        return nullptr;
    const size_t end = DataEnd();
    const int version = int(m_version);
    N::Ref<CuePoints> cues(new CuePoints());
    // The first TXXX frame, if any.
    size_t at = m_cursor;
    // Zero can mean "none", because frames start behind the ten-byte header.
    size_t txxxAt = 0;
    Frame frame;
    for (size_t walk = at; NextFrame(walk, end, frame, version);)
        if (IsFrame(frame.id, "TXXX")) {
            // NextFrame has already moved on, so the frame's start is worked back from its body.
            txxxAt = size_t(frame.body - GetBuffer(nullptr)) - (version == 2 ? 6 : 10);
            break;
        }
    if (txxxAt) {
        // An unknown rate is taken from the audio behind the tag, as the factor below depends on
        // it.
        if (!sampleRate)
            sampleRate = ScanAudioHeader();
        // Turns the stored number into milliseconds: at 44100 Hz a value of 900 becomes 1000.
        const double factor = sampleRate == 44100 ? 10.0 / 9.0 : 53.0 / 48.0;
        at = txxxAt;
        // Only consecutive TXXX frames are read; the first frame of another kind ends the run.
        while (NextFrame(at, end, frame, version) && IsFrame(frame.id, "TXXX")) {
            if (frame.size < 12 || frame.size > 47)
                continue;
            UString description;
            UString value;
            ReadDescribed(frame.body, frame.size, description, &value, false);
            UString name;
            if (!description.StartsWith("DDJ/", &name) || description == "DDJ/VER")
                continue;
            const double number = std::atof(value.c_str());
            const double ms = number * factor;
            // Written as a negation so that NaN, which atof can return, is rejected too.
            if (!(ms >= 1.0) || ms > double(INT32_MAX))
                continue;
            cues->Add(name, int(ms));
        }
    } else {
        while (NextFrame(at, end, frame, version))
            if (IsFrame(frame.id, "CTOC"))
                ReadTableOfContents(frame);
            else if (IsFrame(frame.id, "CHAP"))
                ReadChapter(frame.body, frame.size, cues.get());
    }
    // Detach hands the reference to the caller; an empty list is released by the Ref.
    return cues->GetCount() ? cues.Detach() : nullptr;
}

// Finds the first plausible frame header and stores rate, layer, samples per frame, bit rate and
// padding from it; zero means none. Bytes FF FB 90 give MPEG-1 Layer III, 44100 Hz and, from index
// 9, 128000 bit/s.
uint32_t ID3Tag::ScanAudioHeader(uint32_t* samplesPerFrame)
{
    const uint8_t* b = GetBuffer(nullptr);
    for (size_t i = AudioStart(); i + 3 < m_size; ++i) {
        // A header starts with eleven set bits. That pattern also occurs by chance, so reserved
        // values further down send the search on to the next byte.
        if (b[i] != 0xFF || (b[i + 1] & 0xE0) != 0xE0)
            continue;
        const int version = (b[i + 1] >> 3) & 3;
        if (version == 1)
            continue;
        const int layerBits = (b[i + 1] >> 1) & 3;
        // Layer bits of zero mean ADTS, whose rate index has four bits: in FF F1 50 it is 4, so
        // 44100 Hz. No bit rate is stored, so EstimateDuration returns 0 for such files.
        if (layerBits == 0) {
            const int rate = kAdtsRates[(b[i + 2] >> 2) & 0xF];
            if (!rate)
                return 0;
            m_sampleRate = uint32_t(rate);
            m_layer = 0;
            m_samplesPerFrame = 1024;
            if (samplesPerFrame)
                *samplesPerFrame = m_samplesPerFrame;
            return m_sampleRate;
        }
        if (layerBits == 3)
            return 0;
        const int rateIndex = (b[i + 2] >> 2) & 3;
        const int bitIndex = (b[i + 2] >> 4) & 0xF;
        // Tested before anything is stored, so a false match leaves no values behind.
        if (rateIndex == 3 || bitIndex == 15)
            continue;
        m_layer = uint32_t(4 - layerBits);
        m_sampleRate = kMpegRates[version][rateIndex];
        // Layer II frames hold 1152 samples in every version; Layer III 576 below MPEG-1.
        m_samplesPerFrame = (version == 3 || m_layer == 2) ? 1152 : 576;
        const uint16_t* table = m_layer == 2 ? kLayer2Rates : (version == 3 ? kLayer3Mpeg1Rates : kLayer3Mpeg2Rates);
        m_bitRate = m_nominalBitRate = uint32_t(table[bitIndex]) * 1000;
        m_padding = (b[i + 2] >> 1) & 1;
        if (samplesPerFrame)
            *samplesPerFrame = m_samplesPerFrame;
        return m_sampleRate;
    }
    return 0;
}

int ID3Tag::GetVbrDuration()
{
    const uint8_t* b = GetBuffer(nullptr);
    if (m_size < 64)
        return 0;
    // Stopping 64 bytes early lets the fields behind a mark be read without further checks.
    const size_t last = m_size - 64;
    uint64_t frames = 0;
    for (size_t i = AudioStart(); i < last; ++i) {
        const uint8_t* p = b + i;
        if (std::memcmp(p, "Xing", 4) == 0 || std::memcmp(p, "Info", 4) == 0) {
            // The lowest flag bit says whether the frame count is there; without it frames stays
            // zero and no duration is given.
            if (p[7] & 1)
                frames = Be32(p + 8);
            break;
        }
        // Accepts versions 1 to 5. For 0 the subtraction wraps to 65535 in 16 bits and fails the
        // test.
        if (std::memcmp(p, "VBRI", 4) == 0 && uint16_t(((p[4] << 8) | p[5]) - 1) < 5) {
            frames = Be32(p + 14);
            break;
        }
    }
    if (!frames)
        return 0;
    uint32_t spf = 0;
    uint32_t rate = ScanAudioHeader(&spf);
    if (!rate || !spf) {
        // The count is still useful without a readable header, so the usual MPEG-1 values stand
        // in.
        rate = 44100;
        spf = 1152;
    }
    // 1000 frames of 1152 samples at 44100 Hz give 26122 ms. The product of a 32-bit count fits 64
    // bits easily.
    const uint64_t ms = frames * 1000 * spf / rate;
    return ms < 1 ? 0 : int(std::min<uint64_t>(ms, INT32_MAX));
}

int ID3Tag::EstimateDuration(uint64_t bytes)
{
    // Uses the values of an earlier scan if there was one, as in ParseMpegFrameHeaderSlot.
    if (!m_sampleRate && !ScanAudioHeader())
        return 0;
    if (!m_bitRate)
        return 0;
    uint64_t ms;
    if (m_sampleRate == 44100 && !m_padding) {
        // Counts whole frames: 128000 bit/s gives 417 bytes a frame, so 4170000 bytes are 10000
        // frames or 261224 ms.
        const uint64_t frameBytes = uint64_t(m_bitRate) * 144 / 44100;
        if (!frameBytes)
            return 0;
        ms = bytes / frameBytes * 1152 * 1000 / 44100;
    } else {
        // Bytes times 8 bits times 1000 ms, over bits per second: 1600000 bytes at 128000 bit/s
        // last 100000 ms.
        ms = bytes * 8000 / m_bitRate;
    }
    return int(std::min<uint64_t>(ms, INT32_MAX));
}

// Reads back what BuildRadJson writes: ids and addresses go into metaData, which may be null, and
// events become RAD markers in the session. Returns whether the text held a "remoteAudioData"
// object, even if that was empty.
bool ID3Tag::ReadRadJson(N::Element* metaData, const UString& text)
{
    // Keeps the parsed tree alive; the elements used below are plain pointers into it.
    N::Ref<N::Property> root(ParseJson(text));
    auto* element = dynamic_cast<N::Element*>(root.get());
    if (!element)
        return false;
    auto* rad = dynamic_cast<N::Element*>(element->GetValue(UString("remoteAudioData")));
    // A collection also passes the cast to Element, so an array has to be ruled out separately.
    if (!rad || dynamic_cast<N::Collection*>(rad))
        return false;
    auto store = [metaData](const char* key, const UString& value) {
        if (!metaData || value.IsEmpty())
            return;
        N::Property property(value);
        metaData->SetValue(UString(key), &property);
    };
    store("RAD-ID", N::Property::ToString(rad->GetValue(UString("podcastID"))));
    store("RAD-Episode", N::Property::ToString(rad->GetValue(UString("episodeID"))));
    if (auto* urls = dynamic_cast<N::Collection*>(rad->GetValue(UString("trackingUrls")))) {
        UString joined;
        for (size_t i = 0; i < urls->GetCount(); ++i) {
            // Scalar array items arrive wrapped in an element's "Value".
            N::Property* item = urls->Item(i);
            if (auto* wrapped = dynamic_cast<N::Element*>(item))
                item = wrapped->GetValue(UString("Value"));
            const UString url = N::Property::ToString(item);
            if (url.IsEmpty())
                continue;
            if (!joined.IsEmpty())
                joined += "; ";
            // Joined with semicolons, the form in which BuildRadJson splits the property again.
            joined += url;
        }
        store("RAD-URL", joined);
    }
    if (auto* events = dynamic_cast<N::Collection*>(rad->GetValue(UString("events"))))
        if (Markers* markers = Markers::Get())
            for (size_t i = 0; i < events->GetCount(); ++i) {
                auto* event = dynamic_cast<N::Element*>(events->Item(i));
                if (!event)
                    continue;
                const int time = ParseEventTime(N::Property::ToString(event->GetValue(UString("eventTime"))));
                // An event whose time cannot be read is left out, the others still count.
                if (time < 0)
                    continue;
                const UString label = N::Property::ToString(event->GetValue(UString("label")));
                if (Marker* marker = markers->Add(time, -1, label.ToWxString(), false))
                    marker->SetFlags(marker->GetFlags() | Marker::kRAD);
            }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Installation

namespace {

bool ReadID3v2TagSlot(const uint8_t* bytes, size_t size, ID3v2Tag& out)
{
    ID3Tag tag(bytes, size);
    // Returns before the flag byte is read below, since a version is set only when ten bytes are
    // there.
    if (!tag.GetVersion() || !tag.GetTagSize())
        return false;
    // Where the audio starts: after the header, the frames and a footer when the flags say so.
    out.size = uint64_t(tag.GetTagSize()) + 10 + ((bytes[5] & 0x10) ? 10 : 0);
    // The importer reads the whole tag again when these bytes hold only its start: only that
    // reading takes chapters and pictures into the session, so they come once.
    tag.SetTakeToSession(size >= out.size);
    out.metaData = tag.ReadMetaData();
    // Rate 0 makes ReadCuePoints look it up in the audio when it needs it.
    out.cuePoints = tag.ReadCuePoints(0);
    return true;
}

bool ParseMpegFrameHeaderSlot(const uint8_t* bytes, size_t size, uint64_t audioBytes, MpegFrameInfo& info)
{
    ID3Tag tag(bytes, size);
    const uint32_t rate = tag.ScanAudioHeader();
    if (!rate)
        return false;
    info.sampleRate = int(rate);
    info.layer = int(tag.GetLayer());
    // The frame count of a VBR header is exact, so the estimate from size and bit rate is used
    // only when that gives zero.
    info.durationMs = tag.GetVbrDuration();
    if (!info.durationMs)
        info.durationMs = tag.EstimateDuration(audioBytes);
    return true;
}

CuePoints* ReadID3CuePointsHook(const uint8_t* bytes, size_t size, uint64_t sampleRate)
{
    ID3Tag tag(bytes, size);
    // Clamped, because a plain cast would cut a larger value down to an unrelated rate.
    return tag.ReadCuePoints(uint32_t(std::min<uint64_t>(sampleRate, UINT32_MAX)));
}

N::Element* ReadID3MetaDataHook(const uint8_t* bytes, size_t size)
{
    ID3Tag tag(bytes, size);
    return tag.ReadMetaData();
}

} // namespace

// Later calls store the same pointers again, so calling it more than once does no harm.
void InstallID3Readers()
{
    GetDecoderRegistry().readID3v2Tag = ReadID3v2TagSlot;
    GetDecoderRegistry().parseMpegFrameHeader = ParseMpegFrameHeaderSlot;
    GetWavMetadataHooks().ReadID3CuePoints = ReadID3CuePointsHook;
    GetWavMetadataHooks().ReadID3MetaData = ReadID3MetaDataHook;
}

// The comma expression runs the installation while statics are initialised and gives the constant
// its value.
static const bool s_id3ReadersInstalled = (InstallID3Readers(), true);
