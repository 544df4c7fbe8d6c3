/*
 * Moves metadata, cover pictures and chapters between the session and an MP4 file. For an export,
 * Collect takes a snapshot that WriteMP4Tags turns first into chapter tracks and then into tag
 * items, so the writer works from the snapshot and not from the live markers. For reading,
 * ReadMP4Tags goes through MP4File::ReadTags, which walks the item list against a key table. While
 * a document is imported it goes on to ReadChapters, which adds markers from the title track and
 * then hangs pictures and links on them. The reader is announced to the decoder registry by a
 * static initializer at the end.
 */
#include "AudioFiles/Codecs/Mp4/MP4Tags.h"

#include "AudioFiles/Codecs/Decoders.h"
#include "AudioFiles/Codecs/Mp4/MP4File.h"
#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Metadata/HiResChapters.h"
#include "AudioFiles/Metadata/MetaData.h"
#include "AudioFiles/Metadata/WavMetadata.h"
#include "Foundation/Drawing/DrawingHelpers.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Text/ProductInfo.h"
#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Threads/Dispatcher.h"

#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/thread.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

using namespace MP4Bytes;

// The function-local static is built on the first call, so code that runs during static
// initialization can already fill in hooks through the returned reference.
MP4TagHooks& GetMP4TagHooks()
{
    static MP4TagHooks hooks;
    return hooks;
}

namespace {

// The session keys the writer reads.
const char* const kSourceKeys[] = { "Title", "Author", "Album", "Artist", "Track", "Genre", "Date", "Keywords",
    "Copyright", "Description", "LongLat", "Link" };

// Item types and the keys they are read into; documentOnly items count only while a document
// is imported.
struct ItemKey {
    const char* type;
    // Null marks the picture item, which goes to the SetSessionImage hook instead of into the
    // metadata.
    const char* key;
    bool documentOnly;
};
const ItemKey kItemKeys[] = {
    { "\xA9" "nam", "Title", false },
    { "\xA9" "ART", "Author", false },
    { "\xA9" "alb", "Album", false },
    { "aART", "Artist", false },
    { "trkn", "Track", false },
    { "\xA9" "gen", "Genre", true },
    { "\xA9" "day", "Date", false },
    { "keyw", "Keywords", false },
    { "cprt", "Copyright", false },
    { "\xA9" "cmt", "Description", true },
    { "\xA9" "lyr", "Description", true },
    { "desc", "Description", true },
    { "\xA9" "xyz", "LongLat", false },
    { "purl", "Link", true },
    { "covr", nullptr, true },
};

// Sets one value of an element on the UI thread.
class SetValueOperation : public DispatcherOperation {
public:
    // Share gives the operation a reference of its own, since the export may be over and its
    // MP4TagSource gone before the UI thread gets to the queue.
    SetValueOperation(N::Element* target, const UString& key, const UString& value)
        : DispatcherOperation(2)
        , m_target(N::Ref<N::Element>::Share(target))
        , m_key(key)
        , m_value(value)
    {
    }
    void Invoke() override
    {
        N::Property value(m_value);
        m_target->SetValue(m_key, &value);
    }

private:
    N::Ref<N::Element> m_target;
    UString m_key;
    UString m_value;
};

// An image rendered into a bitmap and back, so that the writer holds a plain picture of its own.
std::shared_ptr<const wxImage> Scaled(const wxImage& image, int edge)
{
    // Null means that scaling failed. Callers store the result as it is, and a null picture is
    // treated as no picture further on.
    wxBitmap bitmap;
    if (!ScaleImageToFit(image, bitmap, edge) || !bitmap.IsOk())
        return nullptr;
    return std::make_shared<const wxImage>(bitmap.ConvertToImage());
}

bool Decode(const uint8_t* bytes, size_t length, wxImage& image)
{
    return LoadImageFromBytes(bytes, length, image);
}

// The leading decimal number of a text, 0 when there is none.
uint32_t LeadingNumber(const char* text) { return uint32_t(std::strtoul(text, nullptr, 10)); }

} // namespace

// The first match wins. A missing key and an empty value both give an empty string, so callers
// test IsEmpty for either case.
UString MP4TagSource::GetText(const char* key) const
{
    for (const auto& [name, value] : texts)
        if (name == key)
            return value;
    return UString();
}

std::unique_ptr<MP4TagSource> MP4TagSource::Collect(N::Element* sessionMetaData, const Markers* markers,
    const wxImage* cover, int32_t lengthMs, const wxImage* fallbackImage)
{
    auto source = std::make_unique<MP4TagSource>();
    source->sessionMetaData = N::Ref<N::Element>::Share(sessionMetaData);
    for (const char* key : kSourceKeys)
        source->texts.emplace_back(UString(key), N::Property::ToString(N::Element::GetValue(sessionMetaData, UString(key))));
    // The coordinates are kept as numbers besides the text values, because the writer formats a
    // fresh "LongLat" from them.
    source->longitude = N::Property::ToDouble(N::Element::GetValue(sessionMetaData, UString("Longitude")));
    source->latitude = N::Property::ToDouble(N::Element::GetValue(sessionMetaData, UString("Latitude")));
    source->length = lengthMs;
    source->hiRes = GetHiResChapters();
    const int edge = source->hiRes ? 900 : 300;

    bool anyImage = false;
    if (markers) {
        for (Marker* marker : markers->GetList()) {
            // A chapter at or after the end would get no positive duration in WriteMP4Tags. With a
            // length of 60000 ms a marker at 59999 is kept and one at 60000 is dropped.
            if (!marker || !marker->IsChapter() || marker->GetTime() >= lengthMs)
                continue;
            Chapter chapter;
            chapter.time = marker->GetTime();
            chapter.name = marker->GetName();
            chapter.url = marker->GetURL();
            chapter.linkTitle = marker->GetTitle();
            wxBitmap bitmap;
            // A marker that draws nothing stays a chapter with a null image; the writer may give
            // it defaultImage later.
            if (marker->DrawImage(bitmap, -edge, 1.0) && bitmap.IsOk()) {
                chapter.image = std::make_shared<const wxImage>(bitmap.ConvertToImage());
                anyImage = true;
            }
            source->chapters.push_back(std::move(chapter));
        }
    }
    // The writer takes each duration as the difference of neighbouring times, so the list must
    // ascend. The stable sort keeps markers at equal times in their list order.
    std::stable_sort(source->chapters.begin(), source->chapters.end(),
        [](const Chapter& a, const Chapter& b) { return a.time < b.time; });
    const bool haveCover = cover && cover->IsOk();
    if (anyImage) {
        if (haveCover)
            source->defaultImage = Scaled(*cover, -edge);
        else if (fallbackImage && fallbackImage->IsOk())
            source->defaultImage = Scaled(*fallbackImage, -edge);
    }
    // A 640x200 cover is scaled, while a 320x200 one is taken at its size. Copy is needed there
    // because plain wxImage copies share their pixel data through a reference count, and this one
    // is used on another thread.
    if (haveCover) {
        if (cover->GetWidth() > 320 || cover->GetHeight() > 320)
            source->cover = Scaled(*cover, 320);
        else
            source->cover = std::make_shared<const wxImage>(cover->Copy());
    }
    return source;
}

bool WriteMP4Tags(const UString& path, const MP4TagSource& source, const N::Element* metadata, bool withChapters)
{
    MP4File file(path, true, true);
    auto exportText = [&](const char* key) {
        return N::Property::ToString(N::Element::GetValue(metadata, UString(key)));
    };
    // The title is the export's "Name", else the session's "Title", else the file name without its
    // extension. It also names the leading chapter below.
    UString title = exportText("Name");
    if (title.IsEmpty())
        title = source.GetText("Title");
    if (title.IsEmpty())
        title = UString(wxFileName(path.ToWxString()).GetName());

    if (withChapters && !source.chapters.empty()) {
        std::vector<MP4File::Chapter> chapters;
        bool anyImage = false;
        // Start of the previous marker's chapter, -1 before the first one. The leading chapter
        // leaves it at -1, so its duration, set when it is made, is not overwritten.
        int32_t prev = -1;
        for (const MP4TagSource::Chapter& marker : source.chapters) {
            int32_t start = marker.time;
            // Chapter tracks hold durations laid end to end, so the first chapter has to begin at
            // 0. A first marker at 800 ms is pulled to 0; one at 5000 ms gets a leading chapter of
            // 5000 ms in front. With a second marker at 20000 and a length of 60000, the durations
            // are 5000, 15000 and 41000.
            if (chapters.empty()) {
                if (start <= 1000) {
                    start = 0;
                } else {
                    MP4File::Chapter leading;
                    leading.duration = start;
                    leading.title = title;
                    chapters.push_back(leading);
                }
            }
            MP4File::Chapter chapter;
            chapter.title = marker.name;
            // A borrowed pointer: the picture belongs to source, which has to outlive the
            // AddChapters call.
            chapter.image = marker.image.get();
            anyImage = anyImage || chapter.image;
            UString url = marker.url;
            if (!url.IsEmpty()) {
                // A link without a scheme gets one. Link title and address then travel in one
                // string, split by a tab, with the chapter name standing in for a missing link
                // title.
                if (!url.Contains("://"))
                    url.Prepend(UString("http://"));
                chapter.link = (marker.linkTitle.IsEmpty() ? marker.name : marker.linkTitle) + '\t' + url;
            }
            if (prev >= 0)
                chapters.back().duration = start - prev;
            prev = start;
            chapters.push_back(chapter);
        }
        // The last chapter has no successor to measure against, so it runs to the end of the audio
        // plus one second.
        chapters.back().duration = source.length - prev + 1000;
        // Once one chapter has a picture, the others get the default one. It can still be null
        // when neither cover nor fallback could be used.
        if (anyImage)
            for (MP4File::Chapter& chapter : chapters)
                if (!chapter.image)
                    chapter.image = source.defaultImage.get();
        file.AddChapters(chapters, anyImage, source.hiRes);
    }

    file.AddTextItem("\xA9" "nam", title, 255);
    file.AddTextItem("\xA9" "ART", source.GetText("Author"), 255);
    file.AddTextItem("\xA9" "alb", source.GetText("Album"), 255);
    file.AddTextItem("aART", source.GetText("Artist"), 255);
    UString track = exportText("Track");
    if (track.IsEmpty())
        track = source.GetText("Track");
    // The number parser stops at the first character that is no digit, so "3/12" yields 3, and 12
    // from the text after the slash. A plain "7" yields 7 and 0.
    if (!track.IsEmpty()) {
        uint8_t numbers[8];
        Put32(numbers, LeadingNumber(track.c_str()));
        const long slash = track.Find('/');
        Put32(numbers + 4, slash >= 0 ? LeadingNumber(track.c_str() + slash + 1) : 0);
        file.AddItem("trkn", 0, 8, numbers);
    }
    const UString genre = source.GetText("Genre");
    file.AddTextItem("\xA9" "gen", genre.IsEmpty() ? UString("Other") : genre, 255);
    file.AddTextItem("\xA9" "day", source.GetText("Date"), 255);
    file.AddTextItem("keyw", source.GetText("Keywords"), 255);
    file.AddTextItem("cprt", source.GetText("Copyright"), 255);
    const UString description = source.GetText("Description");
    file.AddTextItem("\xA9" "cmt", description, 255);
    // A description longer than 255 is added a second time under another type with a much larger
    // limit. The key table reads both types back as Description.
    if (description.Length() > 255)
        file.AddTextItem("\xA9" "lyr", description, 65536);
    if (genre == "Podcast") {
        file.AddTextItem("desc", description, 255);
        const uint8_t zero = 0, one = 1;
        file.AddItem("stik", 21, 1, &zero);
        file.AddItem("pcst", 21, 1, &one);
    }
    UString longLat = source.GetText("LongLat");
    // When either number is zero, the stored "LongLat" text is written unchanged. Otherwise the
    // forced signs separate the two numbers without a delimiter: 13.4 and 52.5 become
    // "+13.4+52.5". The new text is queued for the session's element because this code runs off
    // the UI thread; the writer does not wait for it.
    if (source.longitude != 0 && source.latitude != 0) {
        longLat = UString::Format("%+g%+g", source.longitude, source.latitude);
        if (source.sessionMetaData)
            Dispatcher::Get()->Enqueue(new SetValueOperation(source.sessionMetaData.get(), UString("LongLat"), longLat));
    }
    file.AddTextItem("\xA9" "xyz", longLat, 255);
    file.AddTextItem("purl", source.GetText("Link"), 255);
    file.AddTextItem("\xA9" "too", GetProductVersion(), 255);

    if (source.cover && source.cover->IsOk()) {
        // The picture is encoded into memory first because AddItem needs the payload size up
        // front. Given null data it returns the place to fill, which is used at once, before any
        // other item is added.
        wxMemoryOutputStream png;
        if (source.cover->SaveFile(png, wxBITMAP_TYPE_PNG) && png.GetSize() > 0)
            if (uint8_t* payload = file.AddItem("covr", 14, uint32_t(png.GetSize()), nullptr))
                png.CopyTo(payload, png.GetSize());
    }
    return true;
}

// The caller vouches for itemSize readable bytes. An item has 8 header bytes, then a "data" atom
// with 16 of its own: size at 8, type name at 12, data type at 16, payload at 24. An item of 29
// bytes thus has a data size of 21 and 5 bytes of payload. Anything that does not fit gives an
// empty string.
UString GetItemText(const uint8_t* item, size_t itemSize)
{
    if (itemSize < 24 || !IsType(item + 12, "data"))
        return UString();
    const size_t dataSize = Get32(item + 8);
    if (dataSize < 16 || dataSize > itemSize - 8)
        return UString();
    const uint8_t* payload = item + 24;
    const size_t length = dataSize - 16;
    const uint32_t dataType = Get32(item + 16);
    // "purl" is read as text whatever data type it declares. The text ends at the first zero byte
    // or, without one, at the end of the payload.
    if (IsType(item + 4, "purl") || dataType == 1) {
        const void* zero = std::memchr(payload, 0, length);
        const size_t text = zero ? size_t(static_cast<const uint8_t*>(zero) - payload) : length;
        return UString(reinterpret_cast<const char*>(payload), text);
    }
    // Binary payloads are shown as the number in their first four bytes, so a track item yields
    // the track number without the total. Other data types count as having no text.
    if (dataType == 0 && length >= 4)
        return UString::Format("%d", int32_t(Get32(payload)));
    return UString();
}

// Returns a reference that the caller owns, or null when no item gave a value. Without an item
// list it stops at once, and chapters are not looked for either.
N::Element* MP4File::ReadTags(const UString& path)
{
    if (!GetItemList())
        return nullptr;
    // Pictures and chapters go into the session only while the UI thread imports a document.
    const bool document = IsImportToSession() && wxIsMainThread();
    N::Ref<N::Element> meta;
    const uint8_t* ilst = m_ilst->GetData();
    const size_t size = m_ilst->GetSize();
    const uint8_t* end = ilst + size;
    for (const uint8_t* p = ilst + 8; p + 8 <= end;) {
        // A size below 8 could not cover the item's own header, and 0 would keep the loop on the
        // spot. A size beyond the remaining bytes would lead out of the list. Both end the walk,
        // and the values read so far are kept.
        const size_t itemSize = Get32(p);
        if (itemSize < 8 || itemSize > size_t(end - p))
            break;
        for (const ItemKey& key : kItemKeys) {
            if (!IsType(p + 4, key.type) || (key.documentOnly && !document))
                continue;
            if (!key.key) {
                // The same bounds as in GetItemText: the data atom has to hold its 16 header bytes
                // and end inside the item before the picture bytes at 24 are decoded.
                const size_t dataSize = itemSize >= 24 ? Get32(p + 8) : 0;
                wxImage image;
                if (dataSize >= 16 && dataSize <= itemSize - 8 && IsType(p + 12, "data")
                    && Decode(p + 24, dataSize - 16, image) && GetMP4TagHooks().SetSessionImage)
                    GetMP4TagHooks().SetSessionImage(image);
                break;
            }
            const UString value = GetItemText(p, itemSize);
            if (value.IsEmpty())
                break;
            // Created at the first value that is not empty, so a file without usable items returns
            // null rather than an empty element.
            if (!meta)
                meta = N::Ref<N::Element>(new MetaData());
            N::Property property(value);
            meta->SetValue(UString(key.key), &property);
            break;
        }
        p += itemSize;
    }
    if (document && !path.IsEmpty())
        ReadChapters(path);
    return meta.Detach();
}

// Works in two passes: the sample times, offsets and sizes of the text and video tracks are
// collected from the mapped moov atom, then the samples themselves are mapped one by one. A file
// that cannot be opened or mapped adds no markers.
void MP4File::ReadChapters(const UString& path)
{
    MappedFile file;
    if (!m_moovOffset || !file.Open(path, false))
        return;
    const int64_t fileSize = file.GetSize();
    if (int64_t(m_moovOffset) + 8 > fileSize)
        return;
    // At most one window is mapped. Each atom search below is limited to the bytes left between
    // its parent and the end of this mapping, so a moov larger than the window is read as far as
    // it is mapped.
    const uint32_t mapped = uint32_t(std::min<int64_t>(fileSize - int64_t(m_moovOffset), MappedFile::kWindowSize));
    const uint8_t* moov = file.MapOffset(int64_t(m_moovOffset), mapped);
    if (!moov)
        return;

    // Time in milliseconds, offset from the start of the file, size in bytes. These are plain
    // numbers, so nothing points into the moov mapping once samples are being mapped.
    struct Sample {
        int32_t time;
        uint64_t offset;
        uint32_t size;
    };
    std::vector<Sample> titles, links, images;
    bool haveTitles = false;
    for (const uint8_t* trak = FindChildAtom(moov, mapped, "trak"); trak;
         trak = FindChildAtom(moov, mapped, "trak", trak)) {
        const size_t limit = mapped - size_t(trak - moov);
        const uint8_t* mdia = FindChildAtom(trak, limit, "mdia");
        const size_t mdiaLimit = mdia ? mapped - size_t(mdia - moov) : 0;
        const uint8_t* hdlr = mdia ? FindChildAtom(mdia, mdiaLimit, "hdlr") : nullptr;
        if (!hdlr || Get32(hdlr) < 20)
            break;
        // First letter of the handler type, after 8 header bytes and two 32-bit fields: 't' for
        // text tracks, 'v' for video. Sound and other tracks are passed over.
        const uint8_t kind = hdlr[16];
        if (kind != 't' && kind != 'v')
            continue;
        const uint8_t* mdhd = FindChildAtom(mdia, mdiaLimit, "mdhd");
        const uint8_t* minf = FindChildAtom(mdia, mdiaLimit, "minf");
        const uint8_t* stbl = minf ? FindChildAtom(minf, mapped - size_t(minf - moov), "stbl") : nullptr;
        const size_t stblLimit = stbl ? mapped - size_t(stbl - moov) : 0;
        const uint8_t* stts = stbl ? FindChildAtom(stbl, stblLimit, "stts") : nullptr;
        const uint8_t* stsz = stbl ? FindChildAtom(stbl, stblLimit, "stsz") : nullptr;
        const uint8_t* stco = stbl ? FindChildAtom(stbl, stblLimit, "stco") : nullptr;
        if (!mdhd || !stts || !stsz || !stco)
            break;
        // These minimum sizes cover the fixed fields read below and keep the subtractions in the
        // entry counts from wrapping around.
        if (Get32(mdhd) < 24 || Get32(stts) < 16 || Get32(stsz) < 20 || Get32(stco) < 16)
            break;
        const uint64_t timescale = Get32(mdhd + 20);
        if (timescale == 0)
            continue;
        // The declared counts are capped by what the atom has room for: an stts atom of 40 bytes
        // holds (40 - 16) / 8 = 3 entries, even if it declares 1000.
        const uint64_t n = std::min<uint64_t>(Get32(stts + 12), (Get32(stts) - 16) / 8);
        const uint32_t fixedSize = Get32(stsz + 12);
        const uint64_t sizes = std::min<uint64_t>(Get32(stsz + 16), (Get32(stsz) - 20) / 4);
        const uint64_t chunks = std::min<uint64_t>(Get32(stco + 12), (Get32(stco) - 16) / 4);
        std::vector<Sample>* list = &images;
        if (kind == 't') {
            // The first text track holds the titles; text tracks after it are taken as links.
            list = haveTitles ? &links : &titles;
            haveTitles = true;
        }
        int64_t time = 0;
        // Entry i of each table is taken as sample i, with one time entry and one chunk to a
        // sample. A nonzero fixedSize replaces the size table. A duration of 90000 at a timescale
        // of 600 moves the time on by 150000 ms.
        for (uint64_t i = 0; i < n && i < chunks && (fixedSize || i < sizes); ++i) {
            const uint32_t sampleSize = fixedSize ? fixedSize : Get32(stsz + 20 + 4 * i);
            if (time <= INT32_MAX)
                list->push_back({ int32_t(time), Get32(stco + 16 + 4 * i), sampleSize });
            time += int64_t(uint64_t(Get32(stts + 16 + 8 * i + 4)) * 1000 / timescale);
        }
    }
    // Pictures and links attach to markers made from titles, so without titles there is nothing to
    // do.
    if (titles.empty())
        return;

    // The bytes of a sample, or null when they are not all in the file.
    auto map = [&](const Sample& sample) -> const uint8_t* {
        if (sample.size == 0 || sample.size > MappedFile::kWindowSize / 2
            || int64_t(sample.offset) + int64_t(sample.size) > fileSize)
            return nullptr;
        return file.MapOffset(int64_t(sample.offset), sample.size);
    };
    // The text of a title or link sample; false when it fails the length test or is empty.
    auto text = [](const uint8_t* bytes, uint32_t size, const uint8_t*& start, size_t& length) {
        // A sample starts with a 16-bit text length, which must be 1 to 147 and fit in the sample
        // together with its own two bytes.
        const uint32_t declared = size >= 2 ? Get16(bytes) : 0;
        if (declared < 1 || declared > 147 || declared + 2u > size)
            return false;
        start = bytes + 2;
        length = declared;
        // Text that begins with a line feed carries a prefix of five bytes, which is cut off: a
        // declared length of 12 leaves 7. Nothing but the prefix counts as no text.
        if (start[0] == '\n') {
            if (length <= 5)
                return false;
            start += 5;
            length -= 5;
        }
        return true;
    };
    Markers* markers = Markers::Get();
    if (!markers)
        return;
    // Titles go first because the two loops below look up the markers by time with FindNear. A
    // sample that cannot be mapped or read is skipped without ending the loop.
    for (const Sample& sample : titles) {
        const uint8_t* bytes = map(sample);
        const uint8_t* start = nullptr;
        size_t length = 0;
        if (bytes && text(bytes, sample.size, start, length))
            markers->Add(sample.time, -1, wxString::FromUTF8(reinterpret_cast<const char*>(start), length), true);
    }
    for (const Sample& sample : images) {
        const uint8_t* bytes = map(sample);
        wxImage image;
        if (!bytes || !Decode(bytes, sample.size, image))
            continue;
        if (Marker* marker = markers->FindNear(sample.time, true, 0))
            marker->SetImageData(new wxImage(image));
    }
    for (const Sample& sample : links) {
        const uint8_t* bytes = map(sample);
        const uint8_t* start = nullptr;
        size_t length = 0;
        if (!bytes || !text(bytes, sample.size, start, length))
            continue;
        // An "href" box may follow the text, with the address length in byte 12 and the address
        // from byte 13. The checks run in this order so that byte 12 is known to lie in the sample
        // before it is read. Without a valid box the link is set with an empty address and the
        // title alone.
        const uint8_t* box = bytes + 2 + Get16(bytes);
        const uint8_t* sampleEnd = bytes + sample.size;
        UString url;
        if (box + 13 <= sampleEnd && IsType(box + 4, "href") && box + 13 + box[12] <= sampleEnd)
            url = UString(reinterpret_cast<const char*>(box + 13), box[12]);
        if (Marker* marker = markers->FindNear(sample.time, true, 0))
            marker->SetLink(url, UString(reinterpret_cast<const char*>(start), length));
    }
}

N::Element* ReadMP4Tags(const UString& path, int* durationMs)
{
    MP4File file(path, false, false);
    N::Element* meta = file.ReadTags(path);
    // The duration is delivered even when no metadata was found, and is capped so that the
    // conversion to int cannot turn negative.
    if (durationMs)
        *durationMs = int(std::min<uint32_t>(file.GetDuration(), INT32_MAX));
    return meta;
}

namespace {
// The variable exists for its initializer, which enters the reader into the registry during static
// initialization.
const bool s_installed = [] {
    GetDecoderRegistry().readMP4Tags = &ReadMP4Tags;
    return true;
}();
} // namespace
