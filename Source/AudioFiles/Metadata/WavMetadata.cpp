/*
 * Moves metadata between the chunks of a WAV file and the metadata element, cue points and session
 * markers of the program. ReadChunk gets one chunk at a time, loads a bounded part of its body and
 * passes it to the reader for its id; fixed-layout bodies are then read by byte offset. Cue points
 * have to be read before the label list that renames them, and they need the sample rate, so a cue
 * chunk met too early is remembered by its offset in the file. WriteMetaChunks works the other
 * way: it appends cue, label and XMP chunks after the samples and then fills the chunks reserved
 * earlier. The import-to-session flag is shared by the readers and decides which fields are taken
 * and where timers go.
 */
#include "AudioFiles/Metadata/WavMetadata.h"

#include "AudioFiles/Wave/BextChunk.h"
#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Wave/RiffBytes.h"
#include "AudioFiles/Wave/WaveFormat.h"
#include "AudioFiles/Metadata/XmpMetadata.h"
#include "Foundation/Text/TextUtils.h"
#include "ObjectModel/Elements/Element.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <wx/datetime.h>
#include <wx/filename.h>

using namespace RiffBytes;

// ReadScot and FillScot address these names by index, so their order must match the five times
// computed there: start, intro, end, segue start, segue end.
const char* const kTimerNames[5] = { "AUDs", "INTs", "AUDe", "SEGs", "SEGe" };

namespace {

constexpr uint32_t kCue = FourCC("cue ");
constexpr uint32_t kListUpper = FourCC("LIST");
constexpr uint32_t kListLower = FourCC("list");
constexpr uint32_t kInfo = FourCC("INFO");
constexpr uint32_t kAdtl = FourCC("adtl");
constexpr uint32_t kLabl = FourCC("labl");
constexpr uint32_t kLablUpper = FourCC("LABL");
constexpr uint32_t kInam = FourCC("INAM");
constexpr uint32_t kIart = FourCC("IART");
constexpr uint32_t kIcrd = FourCC("ICRD");
constexpr uint32_t kIcmt = FourCC("ICMT");
constexpr uint32_t kOlym = FourCC("olym");
constexpr uint32_t kFact = FourCC("fact");
constexpr uint32_t kId32 = FourCC("ID32");
constexpr uint32_t kPmx = FourCC("_PMX");
constexpr uint32_t kEod = FourCC("EOD ");

// The most of one chunk's body that is read into memory; larger chunks are read up to it.
constexpr uint32_t kBodyLimit = 64u << 20;
// Long bodies are read, and long trailers written, in steps of at most this many bytes.
constexpr uint32_t kPiece = 1u << 20;

// Sixteen records of ten bytes begin at this offset of the body.
constexpr uint32_t kOlymRecords = 522;
// Eight timers of eight bytes each, a four-byte name and a sample position, begin at this offset.
constexpr uint32_t kCartTimers = 684;
// The fixed fields end here and free text follows; shorter cart bodies are padded with zeros to
// this length.
constexpr uint32_t kCartText = 2048;

// Atomic because it may be set on one thread and read on another. The relaxed order used for it
// publishes no other data along with the flag.
std::atomic<bool> g_importToSession { false };

// The body of a chunk: at most `limit` bytes of what the file holds, then zeros up to `layout`
// bytes, so that fixed fields beyond a short body read as empty. False when the bytes cannot
// be read.
bool ReadBody(AudioFile& file, uint64_t offset, uint32_t size, uint32_t limit, uint32_t layout,
    std::vector<uint8_t>& body)
{
    // The offset is that of the chunk's header, whose id and size take eight bytes.
    const uint64_t start = offset + 8;
    const int64_t fileSize = file.GetFileSize();
    // The size in the header may exceed what the file holds, so the bytes really left set the
    // length and a false size cannot cause a huge allocation. A start beyond the end gives 0.
    uint64_t available = fileSize > 0 && uint64_t(fileSize) > start ? uint64_t(fileSize) - start : 0;
    const uint32_t length = uint32_t(std::min<uint64_t>({ size, limit, available }));
    // For example, a cart body of 1,000 bytes with a layout of 2,048 gives 2,048 bytes, the last
    // 1,048 of them zero. With a layout of 0 the vector is as long as what was read, so callers
    // must check its size.
    body.assign(std::max(length, layout), 0);
    for (uint32_t done = 0; done < length;) {
        const uint32_t piece = std::min(kPiece, length - done);
        if (!file.ReadBytes(int64_t(start + done), body.data() + done, piece))
            return false;
        done += piece;
    }
    return true;
}

// Adds an empty element to a file that has none, so readers that may find nothing, such as
// ReadInfo, call it only once they have a text to store.
N::Element* EnsureMetaData(AudioFile& file)
{
    if (!file.GetMetaData()) {
        N::Ref<N::Element> metaData(new MetaData());
        file.SetMetaData(metaData.get());
    }
    return file.GetMetaData();
}

// Null both when the file has no cue points and when its object is of another class.
CuePoints* GetCues(const AudioFile& file) { return dynamic_cast<CuePoints*>(file.GetCuePoints()); }

CuePoints* EnsureCuePoints(AudioFile& file)
{
    if (!GetCues(file)) {
        N::Ref<CuePoints> cues(new CuePoints());
        file.SetCuePoints(cues.get());
    }
    return GetCues(file);
}

// Replaces a value already there, unlike SetTextField, which leaves it alone.
void StoreText(N::Element* metaData, const char* key, const UString& text)
{
    N::Property value(text);
    metaData->SetValue(UString(key), &value);
}

// Milliseconds of a sample count, or -1 when the rate is unknown or the time does not fit.
int64_t SamplesToMs(uint64_t samples, uint64_t rate)
{
    // The bound keeps samples * 1000 from wrapping. The result is rounded down: 66,150 samples at
    // 44,100 Hz give 1,500 ms.
    if (rate == 0 || samples > UINT64_MAX / 1000)
        return -1;
    const uint64_t ms = samples * 1000 / rate;
    return ms > uint64_t(INT32_MAX) ? -1 : int64_t(ms);
}

uint32_t MsToSamples(int time, uint64_t rate)
{
    if (time <= 0)
        return 0;
    // Both factors come from non-negative ints, so the product fits 64 bits. Positions too large
    // for the 32-bit field are held at its maximum.
    return uint32_t(std::min<uint64_t>(uint64_t(time) * rate / 1000, UINT32_MAX));
}

int16_t Le16s(const uint8_t* p) { return int16_t(Le16(p)); }

int16_t ClampTo16(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// ReadCue names points with this and ReadLabels searches for the same text, so both must go
// through it. The identifier is shown as signed: 0xFFFFFFFF becomes "-1".
UString CueName(uint32_t identifier) { return UString::Format("%d", int32_t(identifier)); }

// A timer of a cart or scot chunk: a marker of the global list while importing into the
// session (at any time), else a cue point of the file at a positive time.
void AddTimer(AudioFile& file, const UString& name, int64_t ms)
{
    // SamplesToMs reports an unknown or too long time as -1, which is dropped here, so callers can
    // pass its result on unchecked.
    if (name.IsEmpty() || ms < 0)
        return;
    // During an import the timer never becomes a cue point of the file, even when there is no
    // marker list to take it.
    if (IsImportToSession()) {
        if (Markers* markers = Markers::Get())
            markers->Add(int(ms), -1, name.ToWxString(), false);
        return;
    }
    if (ms > 0)
        EnsureCuePoints(file)->Add(name, int(ms));
}

void AppendId(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

void Append32(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t b[4];
    Put32(b, v);
    out.insert(out.end(), b, b + 4);
}

// The cue chunk and its label list for the file's cue points, appended to the trailer.
void AppendCueChunks(std::vector<uint8_t>& out, const CuePoints& cues, uint64_t rate)
{
    const Marker::List& points = cues.GetList();
    // Both chunk sizes must fit their 32-bit fields.
    size_t count = std::min<size_t>(points.size(), (UINT32_MAX - 16) / 24);
    uint64_t labels = 0;
    std::vector<UString> names(count);
    for (size_t i = 0; i < count; ++i) {
        names[i] = points[i]->GetName();
        // A label holds a four-byte identifier, the text and a zero byte, rounded up to an even
        // size. "Intro" gives 4 + 5 + 1 = 10; a four-letter name gives 9 and is rounded to 10. The
        // loop that writes the labels must arrive at the same sizes, since the list's size is
        // fixed from this sum.
        const uint64_t size = (uint64_t(names[i].Length()) + 5 + 1) & ~uint64_t(1);
        if (labels + 8 + size > UINT32_MAX - 16) {
            // The first label that does not fit ends both chunks, so each point written has its
            // label.
            count = i;
            names.resize(count);
            break;
        }
        labels += 8 + size;
    }
    out.reserve(out.size() + 12 + 24 * count + 12 + labels);
    AppendId(out, "cue ");
    Append32(out, uint32_t(4 + 24 * count));
    Append32(out, uint32_t(count));
    for (size_t i = 0; i < count; ++i) {
        const uint32_t position = MsToSamples(points[i]->GetTime(), rate);
        // Points are numbered anew from 1 in list order, and the labels below repeat the same
        // numbers. ReadLabels passes over identifier 0, so counting must not start there.
        Append32(out, uint32_t(i + 1));
        // The position goes in twice, at bytes 4 and 20 of the record; ReadCue takes the one at 20
        // and turns to the other when that is zero.
        Append32(out, position);
        AppendId(out, "data");
        Append32(out, 0);
        Append32(out, 0);
        Append32(out, position);
    }
    AppendId(out, "list");
    // The extra four bytes are the list type "adtl"; each label's own eight-byte header is already
    // counted in the sum.
    Append32(out, uint32_t(4 + labels));
    AppendId(out, "adtl");
    for (size_t i = 0; i < count; ++i) {
        const size_t length = names[i].Length();
        const uint32_t size = uint32_t((length + 5 + 1) & ~size_t(1));
        AppendId(out, "labl");
        Append32(out, size);
        Append32(out, uint32_t(i + 1));
        out.insert(out.end(), names[i].c_str(), names[i].c_str() + length);
        out.push_back(0);
        // The rounded size counts this byte, so leaving it out would shift every label after it.
        if ((length + 5) & 1)
            out.push_back(0);
    }
}

// Copies text bytes into a field, at most its width.
void PutText(uint8_t* field, size_t width, const UString& text)
{
    // No zero byte is added, so a text may fill the whole field. Shorter texts end properly only
    // because the callers' buffers start out zeroed.
    std::memcpy(field, text.c_str(), Utf8CutLength(text.c_str(), text.Length(), width));
}

// A metadata date: a year, a year and month, "%Y-%m-%d" with or without a time (also the
// bext reader's "date, time" form), RFC 822 or free date-time text; the invalid date when the
// text is none of these, so that a value that is no date leaves the fields it would fill alone.
wxDateTime ParseMetaDate(const UString& text)
{
    const UString trimmed = text.Trimmed(3);
    if (trimmed.IsEmpty())
        return wxDateTime();
    const char* s = trimmed.c_str();
    const size_t length = trimmed.Length();
    // Reads s without a bounds check; the length has to be tested first, as the order of the
    // conditions below does.
    auto digits = [&](size_t at, size_t n) {
        for (size_t i = at; i < at + n; ++i)
            if (s[i] < '0' || s[i] > '9')
                return false;
        return true;
    };
    // A bare year or year and month is settled before the looser parsers see it, and only for
    // years beginning with 19 or 2. "1998-05" becomes 1 May 1998 and "2003" becomes 1 January
    // 2003. A month such as 13 falls through to the formats below.
    if ((length == 4 || (length == 7 && s[4] == '-' && digits(5, 2))) && digits(0, 4)
        && (s[0] == '2' || (s[0] == '1' && s[1] == '9'))) {
        const int month = length == 7 ? std::atoi(s + 5) : 1;
        if (month >= 1 && month <= 12)
            return wxDateTime(1, wxDateTime::Month(month - 1), std::atoi(std::string(s, 4).c_str()));
    }
    const wxString wide = trimmed.ToWxString();
    wxString::const_iterator end;
    // A format counts only when it uses up the whole text. "2020-03-04 10:20:30" would otherwise
    // pass as a date without its time; the check on the end iterator rejects such a partial match.
    for (const char* format : { "%Y-%m-%d %H:%M:%S", "%Y-%m-%d, %H:%M:%S", "%Y-%m-%dT%H:%M:%S", "%Y-%m-%d %H:%M",
             "%Y-%m-%d" }) {
        wxDateTime date;
        if (date.ParseFormat(wide, format, wxDefaultDateTime, &end) && end == wide.end())
            return date;
    }
    wxDateTime date;
    if (date.ParseRfc822Date(wide, &end) && end == wide.end())
        return date;
    if (date.ParseDateTime(wide, &end) && end == wide.end())
        return date;
    return wxDateTime();
}

// A missing value can show up as a null pointer or as the object model's null object; both count
// as none.
bool HasValue(const N::Element* metaData, const char* key)
{
    const N::Property* value = N::Element::GetValue(metaData, UString(key));
    return value && value != N::GetNull();
}

} // namespace

WavMetadataHooks& GetWavMetadataHooks()
{
    // Made on first use, so hooks can be installed by another file's static initialiser, before
    // this file's own statics have run.
    static WavMetadataHooks hooks;
    return hooks;
}

void SetImportToSession(bool importing) { g_importToSession.store(importing, std::memory_order_relaxed); }

bool IsImportToSession() { return g_importToSession.load(std::memory_order_relaxed); }

// A field filled to its last byte has no terminator, so the width ends the text then; otherwise
// the first zero does. Bytes that are not valid UTF-8 are taken as Latin-1, where a lone 0xE9 is
// é.
UString ChunkFieldText(const uint8_t* field, size_t width)
{
    const void* nul = std::memchr(field, 0, width);
    const size_t n = nul ? size_t(static_cast<const uint8_t*>(nul) - field) : width;
    if (IsUtf8(field, n))
        return UString(reinterpret_cast<const char*>(field), n);
    return Latin1ToUtf8(field, n);
}

WavMetadata& WavMetadata::Get()
{
    static WavMetadata instance;
    return instance;
}

void WavMetadata::Install() { GetAudioFileHooks().chunks = &Get(); }

// Every WAV file opened or written in the process goes through this reader and writer.
static const bool s_wavMetadataInstalled = (WavMetadata::Install(), true);

// ---------------------------------------------------------------------------------------------
// Text fields

void WavMetadata::SetTextField(
    N::Element* metaData, const char* key, const uint8_t* text, size_t width, const uint8_t* text2, size_t width2)
{
    // The first chunk to supply a key wins: a title taken from one chunk is not replaced by the
    // cart or scot chunk that follows.
    if (!metaData || metaData->GetLocalValue(UString(key)))
        return;
    UString value = ChunkFieldText(text, width).Trimmed(7);
    // The second field is joined on with a blank: the date "2024-01-05" and the time "12:30:00"
    // become "2024-01-05 12:30:00". GetTextField splits such a value at the first blank when
    // writing.
    if (text2) {
        const UString second = ChunkFieldText(text2, width2).Trimmed(7);
        if (!second.IsEmpty()) {
            if (!value.IsEmpty())
                value += ' ';
            value += second;
        }
    }
    // An empty result is not stored, which leaves the key open for a later chunk.
    if (!value.IsEmpty())
        StoreText(metaData, key, value);
}

bool WavMetadata::GetTextField(const N::Element* metaData, const char* key, uint8_t* field, size_t width,
    uint8_t* field2, size_t width2, bool cut)
{
    // The field stays untouched when there is no value, and the false result lets FillCart and
    // FillScot try "Author" after "Artist". A value with an empty text still counts as present.
    if (!HasValue(metaData, key))
        return false;
    UString value = N::Property::ToString(N::Element::GetValue(metaData, UString(key))).Trimmed(3);
    if (field2) {
        // A date and time: the date goes up to the first blank, the time after it.
        const long blank = value.Find(' ');
        if (blank >= 0) {
            PutText(field2, width2, value.Mid(size_t(blank) + 1).Trimmed(1));
            value = value.Left(size_t(blank));
        }
    }
    // With a width of 34, a text of 50 bytes keeps at most 31 and ends in "...". Without cut,
    // PutText shortens it and leaves no sign of that.
    if (cut && value.Length() > width && width > 3)
        value = value.Left(Utf8CutLength(value.c_str(), value.Length(), width - 3)) + "...";
    PutText(field, width, value);
    return true;
}

void WavMetadata::ParseScotDate(N::Element* metaData, const char* key, const uint8_t* date, uint8_t hour)
{
    if (!metaData)
        return;
    // The six date bytes have no terminator and the next field follows directly, so they are
    // copied into a zeroed buffer for sscanf.
    char text[7] = {};
    for (size_t i = 0; i < 6 && date[i]; ++i)
        text[i] = char(date[i]);
    int month = 0, day = 0, year = 0;
    // The order is month, day, year. Two numbers are enough; a missing year stays 0 and is read as
    // 2000.
    if (std::sscanf(text, "%2d%2d%2d", &month, &day, &year) < 2)
        return;
    // Rejects "000000", which FormatScotDate writes when there is no date.
    if (month < 1 || month > 12 || day == 0)
        return;
    // Two-digit years below 81 belong to the 2000s, the others to the 1900s: "123199" gives
    // 1999-12-31 and "010580" gives 2080-01-05.
    UString value = UString::Format("%04d-%02d-%02d", year + (year < 81 ? 2000 : 1900), month, day);
    // Hours from 24 up, among them the 128 that FormatScotDate writes, mean a date without a time.
    if (hour < 24)
        value += UString::Format(" %02d:00:00", int(hour));
    StoreText(metaData, key, value);
}

void WavMetadata::FormatScotDate(const N::Element* metaData, const char* key, uint8_t* field, uint8_t* hour)
{
    // A missing value gets an explicit empty date, while a value that is no date returns further
    // down with field and hour untouched.
    if (!HasValue(metaData, key)) {
        std::memcpy(field, "000000", 6);
        *hour = 128;
        return;
    }
    const wxDateTime date = ParseMetaDate(N::Property::ToString(N::Element::GetValue(metaData, UString(key))));
    if (!date.IsValid())
        return;
    char text[40];
    std::snprintf(text, sizeof text, "%02d%02d%02d", int(date.GetMonth()) + 1, int(date.GetDay()),
        int(date.GetYear() % 100));
    // Only the six digits are copied: the terminator would land on the first byte of the field
    // behind. "2024-03-09 15:00:00" gives "030924" and hour 15. Midnight is written as 128, since
    // a date without a time also parses to hour 0.
    std::memcpy(field, text, 6);
    *hour = date.GetHour() == 0 ? 128 : uint8_t(date.GetHour());
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

void ReadCue(AudioFile& file, uint64_t offset, uint32_t size)
{
    const uint64_t rate = uint64_t(std::max(file.GetSampleRate(), 0));
    if (rate == 0) {
        // The rate comes with the format chunk; the points are read once it is known.
        file.SetDeferredCueOffset(offset);
        return;
    }
    std::vector<uint8_t> body;
    if (size < 4 || !ReadBody(file, offset, size, kBodyLimit, 0, body) || body.size() < 4)
        return;
    // The stored count is limited to the 24-byte records that the body really holds: a body of 100
    // bytes yields at most (100 - 4) / 24 = 4 points, whatever its count says.
    const uint64_t count = std::min<uint64_t>(Le32(body.data()), (body.size() - 4) / 24);
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* point = body.data() + 4 + 24 * i;
        // The position at byte 20 is preferred and the one at byte 4 is the fallback; when both
        // are zero the point lies at the start.
        uint32_t samples = Le32(point + 20);
        if (samples == 0)
            samples = Le32(point + 4);
        const int64_t ms = SamplesToMs(samples, rate);
        if (ms >= 0)
            EnsureCuePoints(file)->Add(CueName(Le32(point)), int(ms));
    }
}

void ReadInfo(AudioFile& file, const std::vector<uint8_t>& body)
{
    uint16_t flags = file.GetChunkFlags();
    // Begins behind the list type. The loop condition guarantees eight bytes for the item header,
    // so the subtraction in the size check cannot wrap.
    for (size_t at = 4; at + 8 <= body.size();) {
        const uint32_t id = Le32(body.data() + at);
        const uint32_t size = Le32(body.data() + at + 4);
        if (size > body.size() - at - 8)
            break;
        const uint8_t* item = body.data() + at + 8;
        if (id == kInam || id == kIart || id == kIcrd) {
            UString text = ChunkFieldText(item, size).Trimmed(7);
            // Whatever follows the last digit is cut off: "2001 (live)" becomes "2001". A date
            // text without digits becomes empty and is not stored.
            if (id == kIcrd) {
                size_t end = text.Length();
                while (end > 0 && (text.GetChar(end - 1) < '0' || text.GetChar(end - 1) > '9'))
                    --end;
                text = text.Left(end);
            }
            if (!text.IsEmpty())
                StoreText(EnsureMetaData(file), id == kInam ? "Title" : id == kIart ? "Artist" : "Date", text);
            // The flags are set even when the text was empty. With kCartChunk set, WriteMetaChunks
            // writes the XMP packet and fills a reserved cart chunk, so a date or a comment item
            // alone brings that about.
            flags |= id == kInam ? AudioFile::kReadTitle : id == kIart ? AudioFile::kReadArtist : AudioFile::kCartChunk;
        } else if (id == kIcmt) {
            flags |= AudioFile::kCartChunk;
        }
        // Items start at even offsets: an item of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + uint64_t(size) + (size & 1);
    }
    file.SetChunkFlags(flags);
}

// Labels rename the cue points named after their identifiers; they are expected in the order
// of the points, so each search goes on from the point the previous label matched, and the
// first label that finds nothing ends the labelling.
void ReadLabels(AudioFile& file, const std::vector<uint8_t>& body)
{
    CuePoints* cues = GetCues(file);
    // Stands in for a missing list, so the first usable label finds nothing and ends the reading.
    const Marker::List none;
    const Marker::List& points = cues ? cues->GetList() : none;
    size_t from = 0;
    for (size_t at = 4; at + 8 <= body.size();) {
        const uint32_t id = Le32(body.data() + at);
        const uint32_t size = Le32(body.data() + at + 4);
        if (size == 0 || size > body.size() - at - 8)
            break;
        if ((id == kLabl || id == kLablUpper) && size > 4) {
            const uint8_t* label = body.data() + at + 8;
            const uint32_t identifier = Le32(label);
            const UString text = ChunkFieldText(label + 4, size - 4);
            if (identifier != 0 && !text.IsEmpty()) {
                const UString name = CueName(identifier);
                // With points named "1", "2" and "3" in that order, a label for 2 moves the start
                // to the second point; a label for 1 after it is not found and ends the list.
                size_t found = from;
                while (found < points.size() && points[found]->GetName() != name)
                    ++found;
                if (found >= points.size())
                    return;
                points[found]->SetName(text);
                from = found;
            }
        }
        at += 8 + uint64_t(size) + (size & 1);
    }
}

void ReadOlym(AudioFile& file, const std::vector<uint8_t>& body)
{
    for (uint32_t record = 0; record < 16; ++record) {
        const size_t at = kOlymRecords + 10 * size_t(record);
        if (at + 10 > body.size())
            break;
        const uint32_t time = Le32(body.data() + at);
        // Empty slots are passed over, but the name comes from the slot number: when the first
        // slot is empty, the second still becomes "2". The times are taken as milliseconds.
        if (time == 0 || time == 0xFFFFFFFF || time > uint32_t(INT32_MAX))
            continue;
        EnsureCuePoints(file)->Add(UString::Format("%u", record + 1), int(time));
    }
}

// A field that begins with a blank, a control byte or a byte above 127 is treated as not filled
// in.
bool IsScotText(uint8_t first) { return first >= 33 && first <= 127; }

// Reads at fixed offsets without checking, so the body must have the full kScotBodySize bytes;
// ReadChunk makes sure of it.
void ReadScot(AudioFile& file, const std::vector<uint8_t>& body)
{
    const uint8_t* b = body.data();
    N::Element* metaData = EnsureMetaData(file);
    if (IsScotText(b[4]))
        WavMetadata::SetTextField(metaData, "Title", b + 4, 43);
    if (IsScotText(b[275]))
        WavMetadata::SetTextField(metaData, "Artist", b + 275, 34);
    if (IsScotText(b[309]))
        WavMetadata::SetTextField(metaData, "Description", b + 309, 34);
    if (IsScotText(b[47]))
        WavMetadata::SetTextField(metaData, "Identifier", b + 47, 4);
    WavMetadata::ParseScotDate(metaData, "StartDate", b + 65, b[77]);
    WavMetadata::ParseScotDate(metaData, "EndDate", b + 71, b[78]);
    WavMetadata::SetTextField(metaData, "Date", b + 346, 4);
    // The track type is not in the chunk; the first three characters of the file's name serve as
    // one and replace any earlier value.
    const wxString base = wxFileName(file.GetPath().ToWxString()).GetName().Left(3);
    if (!base.empty())
        StoreText(metaData, "TrackType", UString(base));

    // The intro time is two digits of whole seconds with no terminator in the chunk.
    char intro[3] = { char(b[343]), char(b[344]), 0 };
    // Start and end times are stored as seconds plus hundredths, the segue start in tenths of a
    // second and the segue end in hundredths after that start. Seconds 12 and hundredths 34 give
    // 12,340 ms; a segue start of 1,800 with a length of 250 gives 180,000 and 182,500 ms.
    const int64_t segueStart = int64_t(int32_t(Le32(b + 84))) * 100;
    const int64_t times[5] = {
        int64_t(Le16s(b + 57)) * 1000 + int64_t(Le16s(b + 59)) * 10,
        int64_t(std::strtol(intro, nullptr, 10)) * 1000,
        int64_t(Le16s(b + 61)) * 1000 + int64_t(Le16s(b + 63)) * 10,
        segueStart,
        segueStart + int64_t(Le16s(b + 92)) * 10,
    };
    // Zero stands for a timer that is not set, so a time at the very start is not taken.
    for (int i = 0; i < 5; ++i)
        if (times[i] > 0 && times[i] <= INT32_MAX)
            AddTimer(file, UString(kTimerNames[i]), times[i]);
}

// Needs a body of at least kCartText bytes, which ReadChunk provides by padding. size is the
// length from the chunk's header and tells real text from that padding.
void ReadCart(AudioFile& file, const std::vector<uint8_t>& body, uint32_t size)
{
    const uint8_t* b = body.data();
    const bool importing = IsImportToSession();
    N::Element* metaData = EnsureMetaData(file);
    WavMetadata::SetTextField(metaData, "Title", b + 4, 64);
    WavMetadata::SetTextField(metaData, "Artist", b + 68, 64);
    WavMetadata::SetTextField(metaData, "Identifier", b + 132, 64);
    WavMetadata::SetTextField(metaData, "Originator", b + 488, 64, b + 552, 64);
    // The remaining fields are taken only when the file is imported into the session; otherwise
    // title, artist, identifier and originator are enough.
    if (importing) {
        WavMetadata::SetTextField(metaData, "TrackType", b + 260, 64);
        WavMetadata::SetTextField(metaData, "ClientID", b + 196, 64);
        WavMetadata::SetTextField(metaData, "OutCue", b + 388, 64);
        WavMetadata::SetTextField(metaData, "Classification", b + 324, 64);
        WavMetadata::SetTextField(metaData, "StartDate", b + 452, 10, b + 462, 8);
        WavMetadata::SetTextField(metaData, "EndDate", b + 470, 10, b + 480, 8);
        WavMetadata::SetTextField(metaData, "Link", b + 1024, 1024);
        // A header size of 2,100 leaves 52 bytes of text. The smaller of both sizes is used
        // because the body may have been cut short by the file's end or the read limit.
        const size_t text = std::min<size_t>(size, body.size());
        if (text > kCartText)
            WavMetadata::SetTextField(metaData, "Text", b + kCartText, text - kCartText);
        WavMetadata::SetTextField(metaData, "UserDef", b + 616, 64);
    }
    if (file.GetChunkFlags() & AudioFile::kSkipPostTimers)
        return;
    const uint64_t rate = uint64_t(std::max(file.GetSampleRate(), 0));
    for (int i = 0; i < 8; ++i) {
        const uint8_t* timer = b + kCartTimers + 8 * i;
        const uint32_t usage = Le32(timer);
        // A timer without a name, or one named "EOD ", is unused; the search goes on, since used
        // timers may follow it.
        if (usage == 0 || usage == kEod)
            continue;
        const int64_t ms = SamplesToMs(Le32(timer + 4), rate);
        AddTimer(file, ChunkFieldText(timer, 4).Trimmed(7), ms);
    }
}

void ReadBext(AudioFile& file, const std::vector<uint8_t>& body)
{
    BextSampleRate() = uint32_t(std::max(file.GetSampleRate(), 0));
    if (N::Element* metaData = file.GetMetaData()) {
        ReadBextChunk(body.data(), body.size(), metaData);
        return;
    }
    // A metadata element made for this chunk stays only when the chunk gave something.
    N::Ref<N::Element> metaData(new MetaData());
    if (ReadBextChunk(body.data(), body.size(), metaData.get()))
        file.SetMetaData(metaData.get());
}

} // namespace

void WavMetadata::ReadChunk(AudioFile& file, uint32_t id, uint64_t offset, uint32_t size)
{
    // The flags are compared as a whole, so chunks are skipped only when the value is exactly
    // kSkipMetaChunks.
    if (file.GetChunkFlags() == AudioFile::kSkipMetaChunks || id == 0 || size == 0)
        return;
    // A cue chunk met before the format is read as soon as the rate is known, so that a label
    // list between the format and the data finds its points.
    if (file.GetDeferredCueOffset() && file.GetSampleRate() > 0) {
        const uint64_t deferred = file.GetDeferredCueOffset();
        file.SetDeferredCueOffset(0);
        ReadDeferredCue(file, deferred);
    }
    std::vector<uint8_t> body;
    switch (id) {
    case kCue:
        ReadCue(file, offset, size);
        break;
    case kId32:
        // Cue points already read from the file take precedence over those in the ID3 tag.
        if (GetCues(file) && GetCues(file)->GetCount())
            break;
        if (auto read = GetWavMetadataHooks().ReadID3CuePoints)
            if (ReadBody(file, offset, size, kBodyLimit, 0, body)) {
                N::Ref<CuePoints> cues(read(body.data(), body.size(), uint64_t(std::max(file.GetSampleRate(), 0))));
                if (cues)
                    file.SetCuePoints(cues.get());
            }
        break;
    case kListUpper:
    case kListLower:
        // The first four bytes name the kind of list. The size is checked again after reading
        // because a truncated file gives fewer bytes than its header promises.
        if (size < 4 || !ReadBody(file, offset, size, kBodyLimit, 0, body) || body.size() < 4)
            break;
        if (Le32(body.data()) == kInfo)
            ReadInfo(file, body);
        else if (Le32(body.data()) == kAdtl)
            ReadLabels(file, body);
        break;
    case kPmx:
        // The cheap conditions come first, so the packet is not loaded unless it will be used.
        if (IsImportToSession() && GetCustomMetaDefinition() && ReadBody(file, offset, size, kBodyLimit, 0, body))
            ReadXmpPacket(body.data(), body.size(), EnsureMetaData(file));
        break;
    case kOlym:
        // Only the part up to the end of the sixteenth record is loaded: 522 + 160 = 682 bytes.
        if (size > kOlymRecords && ReadBody(file, offset, size, kOlymRecords + 160, 0, body))
            ReadOlym(file, body);
        break;
    case kFact:
        if (file.GetSampleRate() > 0 && size >= 4 && ReadBody(file, offset, size, 4, 4, body)) {
            const int64_t ms = SamplesToMs(Le32(body.data()), uint64_t(file.GetSampleRate()));
            // The rate is above zero here, so -1 can only mean a time too long for an int, and the
            // length is held at the maximum.
            file.SetLength(ms < 0 ? INT32_MAX : int(ms));
        }
        break;
    case kScot:
        // Both the declared size and the bytes really read must cover the whole layout, because
        // ReadScot does not check its offsets.
        if (size >= AudioFile::kScotBodySize && ReadBody(file, offset, size, AudioFile::kScotBodySize, 0, body)
            && body.size() >= AudioFile::kScotBodySize)
            ReadScot(file, body);
        break;
    case kCart:
        // The text behind the fixed part is limited to 1 MiB, and a short body is padded so that
        // its missing fields read as empty.
        if (ReadBody(file, offset, size, kCartText + (1u << 20), kCartText, body))
            ReadCart(file, body, size);
        break;
    case kBext:
        if (ReadBody(file, offset, size, 4096, 0, body))
            ReadBext(file, body);
        break;
    default:
        break;
    }
}

void WavMetadata::ReadDeferredCue(AudioFile& file, uint64_t offset)
{
    // Cleared before anything can fail, so the chunk is tried once. Only the offset was kept,
    // which is why the header is read again and its id compared.
    file.SetDeferredCueOffset(0);
    uint8_t header[8];
    if (file.GetChunkFlags() == AudioFile::kSkipMetaChunks || !file.ReadBytes(int64_t(offset), header, 8)
        || Le32(header) != kCue)
        return;
    const uint32_t size = Le32(header + 4);
    // The rate is tested here because ReadCue would otherwise store the offset again.
    if (size != 0 && file.GetSampleRate() > 0)
        ReadCue(file, offset, size);
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

void FillBext(AudioFile& file, N::Element* metaData, uint32_t at)
{
    std::vector<uint8_t> body(AudioFile::kBextBodySize, 0);
    WaveFormat format;
    format.SetFormatTag(1);
    format.SetChannels(uint16_t(file.GetChannels()));
    format.SetSampleRate(uint32_t(file.GetSampleRate()));
    format.SetBitsPerSample(uint16_t(file.GetSampleWidth() * 8));
    // When WriteBextChunk returns false, the reserved chunk keeps the bytes it has.
    if (WriteBextChunk(body.data(), body.size(), metaData, format))
        file.WriteBytes(at, body.data(), uint32_t(body.size()));
}

void FillCart(AudioFile& file, N::Element* metaData, uint32_t at)
{
    std::vector<uint8_t> body(AudioFile::kCartBodySize, 0);
    uint8_t* b = body.data();
    b[1] = '1';
    WavMetadata::GetTextField(metaData, "Title", b + 4, 64);
    if (!WavMetadata::GetTextField(metaData, "Artist", b + 68, 64))
        WavMetadata::GetTextField(metaData, "Author", b + 68, 64);
    WavMetadata::GetTextField(metaData, "Identifier", b + 132, 64);
    WavMetadata::GetTextField(metaData, "ClientID", b + 196, 64);
    WavMetadata::GetTextField(metaData, "TrackType", b + 260, 64);
    WavMetadata::GetTextField(metaData, "Classification", b + 324, 64);
    WavMetadata::GetTextField(metaData, "OutCue", b + 388, 64);
    WavMetadata::GetTextField(metaData, "StartDate", b + 452, 10, b + 462, 8);
    WavMetadata::GetTextField(metaData, "EndDate", b + 470, 10, b + 480, 8);
    // One byte less than the field's width, so the creator's name always ends with a zero.
    if (auto creator = GetAudioFileHooks().GetCreatorName)
        PutText(b + 488, 63, creator());
    if (auto version = GetWavMetadataHooks().GetProductVersion) {
        const UString text = version().Trimmed(3);
        const long blank = text.Find(' ', true);
        PutText(b + 552, 64, blank >= 0 ? text.Mid(size_t(blank) + 1) : text);
    }
    WavMetadata::GetTextField(metaData, "UserDef", b + 616, 64);
    Put32(b + 680, 32767);
    const uint64_t rate = uint64_t(std::max(file.GetSampleRate(), 0));
    // The timers come from the session's markers, not from the file's cue points: the first eight
    // that are tags, in list order. Slots left over stay zero, which ReadCart passes over.
    if (const Markers* markers = Markers::Get()) {
        int timer = 0;
        for (const Marker* marker : markers->GetList()) {
            if (timer == 8)
                break;
            if (!marker->IsTag())
                continue;
            uint8_t* field = b + kCartTimers + 8 * timer++;
            const UString name = marker->GetName();
            // Short names are filled up with blanks: "AB" is stored as "AB" and two blanks.
            // ReadCart trims them off again.
            std::memcpy(field, "    ", 4);
            std::memcpy(field, name.c_str(), std::min<size_t>(name.Length(), 4));
            Put32(field + 4, MsToSamples(marker->GetTime(), rate));
        }
    }
    WavMetadata::GetTextField(metaData, "Link", b + 1024, 1024);
    file.WriteBytes(at, b, uint32_t(body.size()));
}

void FillScot(AudioFile& file, N::Element* metaData, uint32_t at)
{
    std::vector<uint8_t> body(AudioFile::kScotBodySize, 0);
    uint8_t* b = body.data();
    WavMetadata::GetTextField(metaData, "Title", b + 4, 43);
    if (!WavMetadata::GetTextField(metaData, "Artist", b + 275, 34))
        WavMetadata::GetTextField(metaData, "Author", b + 275, 34);
    // The description is the one field written with cut set, so a long one ends in "...".
    WavMetadata::GetTextField(metaData, "Description", b + 309, 34, nullptr, 0, true);
    WavMetadata::FormatScotDate(metaData, "StartDate", b + 65, b + 77);
    WavMetadata::FormatScotDate(metaData, "EndDate", b + 71, b + 78);
    const uint64_t rate = uint64_t(std::max(file.GetSampleRate(), 0));
    b[79] = 'A';
    // Stored in hundreds of hertz, 44,100 as 441, and held at the 16-bit maximum.
    Put16(b + 80, uint16_t(std::min<uint64_t>(rate / 100, UINT16_MAX)));
    b[82] = file.GetChannels() == 2 ? 'S' : 'M';
    const uint64_t seconds = rate ? file.GetFrameCount() / rate : 0;
    char text[32];
    // The field takes exactly five characters: 215 seconds give " 3:35". Limiting the minutes to
    // 99 keeps that width.
    std::snprintf(text, sizeof text, "%2d:%02d", int(std::min<uint64_t>(seconds / 60, 99)), int(seconds % 60));
    std::memcpy(b + 52, text, 5);
    const wxDateTime date = ParseMetaDate(N::Property::ToString(N::Element::GetValue(metaData, UString("Date"))));
    if (date.IsValid()) {
        std::snprintf(text, sizeof text, "%04d", int(date.GetYear()) % 10000);
        std::memcpy(b + 346, text, 4);
    }
    const Markers* markers = Markers::Get();
    if (metaData && markers) {
        // Gives -1 when no marker has the name, so the field keeps its zeros and ReadScot sees no
        // timer. Negative times count as 0.
        auto timer = [&](int index) -> int64_t {
            const Marker* marker = markers->FindByName(UString(kTimerNames[index]));
            return marker ? std::max(marker->GetTime(), 0) : -1;
        };
        if (int64_t t = timer(0); t >= 0) {
            // Whole seconds and hundredths are stored apart: 12,345 ms become 12 and 34, so the
            // last digit is lost and ReadScot returns 12,340.
            Put16(b + 57, uint16_t(ClampTo16(t / 1000)));
            Put16(b + 59, uint16_t((t % 1000) / 10));
        }
        if (int64_t t = timer(1); t >= 0) {
            std::snprintf(text, sizeof text, "%02d", int(t / 1000));
            std::memcpy(b + 343, text, 2);
        }
        if (int64_t t = timer(2); t >= 0) {
            Put16(b + 61, uint16_t(ClampTo16(t / 1000)));
            Put16(b + 63, uint16_t((t % 1000) / 10));
        }
        if (int64_t t = timer(3); t >= 0)
            Put32(b + 84, uint32_t(t / 100));
        if (int64_t t = timer(4); t >= 0) {
            // The start is taken back from the field, already rounded down to tenths, so the
            // length makes up for the rounding. A start of 180,050 ms is stored as 1,800; an end
            // at 182,500 ms is then stored as 250, and ReadScot arrives at 182,500 again. Without
            // a segue start marker the length counts from 0. This step must therefore follow the
            // one for the start.
            const int64_t segueStart = int64_t(int32_t(Le32(b + 84)));
            Put16(b + 92, uint16_t(ClampTo16((t - segueStart * 100) / 10)));
        }
    }
    file.WriteBytes(at, b, uint32_t(body.size()));
}

} // namespace

void WavMetadata::WriteMetaChunks(AudioFile& file)
{
    const uint64_t dataSize = file.GetDataSize();
    if (dataSize == 0)
        return;
    const uint16_t flags = file.GetChunkFlags();
    const uint64_t rate = uint64_t(std::max(file.GetSampleRate(), 0));
    N::Element* metaData = file.GetMetaData();

    // The chunks after the data are put together first, so the file grows by exactly what
    // they need; an odd data size is followed by its pad byte.
    std::vector<uint8_t> trailer;
    if (dataSize & 1)
        trailer.push_back(0);
    const CuePoints* cues = GetCues(file);
    if (cues && cues->GetCount())
        AppendCueChunks(trailer, *cues, rate);
    // The XMP packet has no flag of its own; it goes with the cart chunk's.
    if ((flags & AudioFile::kCartChunk) && metaData) {
        const std::string packet = MakeXmpPacket(GetCustomMetaSettings(), metaData);
        if (!packet.empty() && packet.size() < UINT32_MAX - 16) {
            AppendId(trailer, "_PMX");
            Append32(trailer, uint32_t(packet.size()));
            trailer.insert(trailer.end(), packet.begin(), packet.end());
        }
    }
    // A trailer of one byte is only the pad byte with no chunk behind it, and the file is not
    // grown for that.
    if (trailer.size() > 1 && trailer.size() <= UINT32_MAX) {
        const int64_t at = int64_t(file.GetDataOffset() + dataSize);
        // Buffered samples must reach the file before the space behind them is claimed. The first
        // step that fails stops the rest, and the trailer length is then set to 0.
        bool written = file.FlushBuffer() && file.GrowFile(dataSize + trailer.size());
        for (size_t done = 0; written && done < trailer.size();) {
            const uint32_t piece = uint32_t(std::min<size_t>(kPiece, trailer.size() - done));
            written = file.WriteBytes(at + int64_t(done), trailer.data() + done, piece);
            done += piece;
        }
        // Without its trailer the file still ends with whole samples.
        file.SetTrailerLength(written ? uint32_t(trailer.size()) : 0);
    }

    // Needed apart from the flush above, which does not happen when there is no trailer. The fills
    // below write at fixed places near samples that may still be buffered.
    if (flags & (AudioFile::kCartChunk | AudioFile::kScotChunk | AudioFile::kBextChunk))
        file.FlushBuffer();
    // An offset of 0 means that no chunk was reserved, so the flag alone writes nothing. The same
    // holds for the cart and scot chunks.
    if (flags & AudioFile::kBextChunk)
        if (uint32_t at = file.GetReservedChunkOffset(kBext))
            FillBext(file, metaData, at);
    if (flags & AudioFile::kCartChunk)
        if (uint32_t at = file.GetReservedChunkOffset(kCart))
            FillCart(file, metaData, at);
    if (flags & AudioFile::kScotChunk)
        if (uint32_t at = file.GetReservedChunkOffset(kScot))
            FillScot(file, metaData, at);
}
