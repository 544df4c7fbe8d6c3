// The chapter tracks of MP4File: a QuickTime text track of titles, a second text track of links
// ("href" samples) and a video track of one JPEG per chapter, referenced from the audio track by
// a "chap" track reference.
#include "AudioFiles/Codecs/Mp4/MP4File.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cstring>

using namespace MP4Bytes;

namespace {

// AddChapters converts the movie header, the track headers and the first edit list entry to this
// many units per second, and the new tracks use it for their media too. A chapter of 1500 ms then
// lasts 900 units. The media timescale inside the existing tracks stays as it is.
constexpr uint32_t kTimescale = 600;

// Builds boxes into a byte array; Begin and End bracket a box and fill in its size.
class BoxWriter {
public:
    void U8(uint8_t v) { m_bytes.push_back(v); }
    void U16(uint16_t v)
    {
        U8(uint8_t(v >> 8));
        U8(uint8_t(v));
    }
    void U32(uint32_t v)
    {
        U16(uint16_t(v >> 16));
        U16(uint16_t(v));
    }
    void Zeros(size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }
    void Bytes(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
    void Type(const char* type) { Bytes(type, 4); }
    // Writes a zero size and the type, and returns the start as an index, not a pointer, since the
    // vector may reallocate before End. Boxes must be closed from the inside out: End counts
    // everything up to the current end of the bytes, so a box closed late would swallow what
    // follows it.
    size_t Begin(const char* type)
    {
        const size_t at = m_bytes.size();
        U32(0);
        Type(type);
        return at;
    }
    void End(size_t at) { Put32(m_bytes.data() + at, uint32_t(m_bytes.size() - at)); }
    void Matrix()
    {
        const uint32_t matrix[9] = { 0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000 };
        for (uint32_t v : matrix)
            U32(v);
    }
    std::vector<uint8_t>& Get() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// The sample entry for both text tracks. The titles flag changes only one colour and the face
// style, so the entry has the same size and layout for titles and links.
void WriteTx3g(BoxWriter& w, bool titles)
{
    const size_t entry = w.Begin("tx3g");
    w.Zeros(6);
    w.U16(1); // data reference index
    w.U32(0); // display flags
    w.U8(1); // horizontal justification
    w.U8(0xFF); // vertical justification
    if (titles)
        w.U32(0x1F1F1F00);
    else
        w.U32(0x00000099);
    w.U16(0x0111); // text box top, left, bottom, right
    w.U16(0);
    w.U16(0x012C);
    w.U16(0);
    w.U16(0); // style start and end
    w.U16(0);
    w.U16(1); // font ID
    w.U8(titles ? 1 : 0); // face style: bold titles
    w.U8(18); // font size
    w.U32(0x000000FF); // text colour
    // This inner box is not bracketed by Begin and End, so its size has to follow the font name by
    // hand: 8 bytes of header, 2 for the count, 2 for the ID, 1 for the name length and 10 for the
    // name make 23.
    w.U32(23);
    w.Type("ftab");
    w.U16(1);
    w.U16(0);
    w.U8(10);
    w.Bytes("Sans-Serif", 10);
    w.End(entry);
}

void WriteJpegEntry(BoxWriter& w, uint16_t edge)
{
    const size_t entry = w.Begin("jpeg");
    w.Zeros(6);
    w.U16(1); // data reference index
    w.U16(0); // version
    w.U16(0); // revision
    w.U32(0); // vendor
    w.U32(0); // temporal quality
    w.U32(0); // spatial quality
    w.U16(edge);
    w.U16(edge);
    w.U32(0x00480000);
    w.U32(0x00480000);
    w.U32(0); // data size
    w.U16(1); // frame count
    w.Zeros(32); // compressor name
    w.U16(24); // depth
    w.U16(0xFFFF); // colour table ID -1
    w.End(entry);
}

// The JPEG bytes of an image; empty for a missing or invalid one.
std::vector<uint8_t> EncodeJpeg(const wxImage* image)
{
    std::vector<uint8_t> bytes;
    if (!image || !image->IsOk())
        return bytes;
    wxMemoryOutputStream out;
    // A failed encoding, for instance when wxWidgets has no JPEG handler registered, gives no
    // bytes rather than an error. AddTrack then writes a sample of size zero, so the sample count
    // still matches the durations.
    if (!image->SaveFile(out, wxBITMAP_TYPE_JPEG))
        return bytes;
    bytes.resize(size_t(out.GetSize()));
    if (!bytes.empty())
        out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

bool IsBlank(const UString& text) { return text.Trimmed(3).IsEmpty(); }

// The fields of a tkhd box of either version.
struct TrackHeader {
    // Offsets from the start of the box, its 8-byte header included. Version 0 has two 4-byte
    // times before the ID, so 8 + 4 + 4 + 4 = 20; version 1 has two 8-byte times, so 8 + 4 + 8 + 8
    // = 28, and its duration takes 8 bytes, which is what wide tells the writer.
    size_t idOffset, durationOffset;
    bool wide;
};
bool GetTrackHeader(const MP4Node& tkhd, TrackHeader& out)
{
    const uint8_t* p = tkhd.GetData();
    if (p[8] == 1) {
        out = { 28, 36, true };
        return tkhd.GetSize() >= 44;
    }
    out = { 20, 28, false };
    return tkhd.GetSize() >= 32;
}

} // namespace

// Queues one sample per entry of durations, builds the whole trak box in a separate buffer and
// then copies it into the moov beside reference. Kind is "vide", "href" or, for anything else,
// plain titles. Missing strings or images count as empty. With before set, the node returned is
// the reference at its new place, otherwise the new track; null means that nothing was inserted.
std::unique_ptr<MP4Node> MP4File::AddTrack(uint32_t trackId, const char* kind, uint32_t duration,
    uint32_t timescale, const MP4Node& reference, bool before, const std::vector<int32_t>& durations,
    const std::vector<UString>& strings, const std::vector<const wxImage*>* images, bool hiRes)
{
    const bool video = std::strcmp(kind, "vide") == 0;
    const bool links = std::strcmp(kind, "href") == 0;
    const size_t n = durations.size();
    const uint16_t edge = hiRes ? 900 : 300;

    // The samples first: their provisional offsets go into the chunk offset table.
    std::vector<uint32_t> offsets(n), sizes(n);
    bool haveEmptyLink = false;
    uint32_t emptyOffset = 0, emptySize = 0;
    for (size_t i = 0; i < n; ++i) {
        const UString text = i < strings.size() ? strings[i] : UString();
        std::vector<uint8_t> sample;
        if (video) {
            const wxImage* image = images && i < images->size() ? (*images)[i] : nullptr;
            size_t same = i;
            // Images are compared by pointer, so chapters that share one wxImage share one stored
            // JPEG. For five chapters with the same cover, entries 1 to 4 take the offset and size
            // of entry 0. A null image skips the search and becomes an empty sample.
            for (size_t k = 0; k < i && image; ++k)
                if ((*images)[k] == image) {
                    same = k;
                    break;
                }
            if (same < i) {
                offsets[i] = offsets[same];
                sizes[i] = sizes[same];
                continue;
            }
            sample = EncodeJpeg(image);
        } else if (links) {
            UString title, url(" ");
            // A link arrives as title, tab, address. Without a tab both parts count as blank, and
            // the chapter gets the shared empty link.
            if (text.Find('\t') >= 0) {
                title = text.BeforeFirst('\t');
                url = text.AfterFirst('\t');
            }
            // A link too long for its one length byte is written as an empty link.
            const bool empty = (IsBlank(title) && IsBlank(url)) || url.Length() > 255;
            // The empty link is stored once, at its first use; later chapters without a link point
            // to the same bytes.
            if (empty && haveEmptyLink) {
                offsets[i] = emptyOffset;
                sizes[i] = emptySize;
                continue;
            }
            if (url.Length() > 255) {
                title = UString();
                url = UString(" ");
            }
            UString shown = UString("\n\t\t\t\t") + title;
            // The length in front of the text has 16 bits, so longer text is cut to what it can
            // express.
            if (shown.Length() > 65535)
                shown = shown.Left(65535);
            BoxWriter w;
            w.U16(uint16_t(shown.Length()));
            w.Bytes(shown.c_str(), shown.Length());
            // The box behind the text: 4 bytes of size, 4 of type, two 16-bit numbers, 1 length
            // byte and a closing 16-bit zero make 15, plus the address. An address of 20 bytes
            // gives 35.
            w.U32(uint32_t(url.Length() + 15));
            w.Type("href");
            w.U16(5);
            w.U16(28);
            w.U8(uint8_t(url.Length()));
            w.Bytes(url.c_str(), url.Length());
            w.U16(0);
            sample = std::move(w.Get());
            if (empty) {
                haveEmptyLink = true;
                emptySize = uint32_t(sample.size());
                emptyOffset = uint32_t(AppendSampleData(sample.data(), sample.size()));
                offsets[i] = emptyOffset;
                sizes[i] = emptySize;
                continue;
            }
        } else {
            const size_t length = std::min<size_t>(text.Length(), 65535);
            BoxWriter w;
            w.U16(uint16_t(length));
            w.Bytes(text.c_str(), length);
            sample = std::move(w.Get());
        }
        sizes[i] = uint32_t(sample.size());
        // An empty sample keeps the position where its bytes would be.
        offsets[i] = uint32_t(AppendSampleData(sample.data(), sample.size()));
    }

    BoxWriter w;
    const size_t trak = w.Begin("trak");
    const size_t tkhd = w.Begin("tkhd");
    w.U8(0);
    w.U8(0);
    w.U8(0);
    w.U8(video ? 1 : 0);
    w.Zeros(8);
    w.U32(trackId);
    w.U32(0);
    w.U32(duration);
    w.Zeros(8);
    // In QuickTime a lower layer lies nearer the viewer, so links (-2) are in front of titles
    // (-1), and both are in front of the pictures (1).
    w.U16(uint16_t(video ? 1 : links ? -2 : -1));
    w.U16(0);
    w.U16(0);
    w.U16(0);
    w.Matrix();
    const uint32_t size = (video || links) ? uint32_t(edge) << 16 : 0;
    w.U32(size);
    w.U32(size);
    w.End(tkhd);
    if (!video && !links) {
        const size_t load = w.Begin("load");
        w.U32(0xFFFFFFFF);
        w.U32(0);
        w.U32(1);
        w.U32(0);
        w.End(load);
    }
    const size_t mdia = w.Begin("mdia");
    const size_t mdhd = w.Begin("mdhd");
    w.U32(0);
    w.U32(0);
    w.U32(0);
    w.U32(timescale);
    w.U32(duration);
    w.U16(0x15C7);
    w.U16(0);
    w.End(mdhd);
    const size_t hdlr = w.Begin("hdlr");
    w.U32(0);
    w.U32(0);
    // Links are an ordinary text track to a player. The name "href" as a kind exists only within
    // this function; in the file it marks the box inside each link sample.
    w.Type(video ? "vide" : "text");
    w.Zeros(12);
    w.Zeros(2);
    w.End(hdlr);
    const size_t minf = w.Begin("minf");
    if (video) {
        const size_t vmhd = w.Begin("vmhd");
        w.U32(1);
        w.Zeros(8);
        w.End(vmhd);
    } else {
        const size_t gmhd = w.Begin("gmhd");
        const size_t gmin = w.Begin("gmin");
        w.U32(0);
        w.U16(0x0040);
        w.U16(0x8000);
        w.U16(0x8000);
        w.U16(0x8000);
        w.U16(0);
        w.U16(0);
        w.End(gmin);
        const size_t text = w.Begin("text");
        w.Matrix();
        w.End(text);
        w.End(gmhd);
    }
    const size_t dinf = w.Begin("dinf");
    const size_t dref = w.Begin("dref");
    w.U32(0);
    w.U32(1);
    const size_t url = w.Begin("url ");
    // Flag 1 says that the samples are in this same file, so no location follows.
    w.U32(1);
    w.End(url);
    w.End(dref);
    w.End(dinf);
    const size_t stbl = w.Begin("stbl");
    const size_t stsd = w.Begin("stsd");
    w.U32(0);
    w.U32(1);
    if (video)
        WriteJpegEntry(w, edge);
    else
        WriteTx3g(w, !links);
    w.End(stsd);
    const size_t stts = w.Begin("stts");
    w.U32(0);
    w.U32(uint32_t(n));
    // One entry per sample with a count of 1; equal neighbouring durations are not merged.
    for (size_t i = 0; i < n; ++i) {
        w.U32(1);
        w.U32(uint32_t(durations[i]));
    }
    w.End(stts);
    const size_t stsc = w.Begin("stsc");
    w.U32(0);
    // A single rule covers the track: from chunk 1 on, each chunk holds one sample. The chunk
    // offset table therefore has one entry per sample, and that is what lets several samples
    // repeat the same offset.
    w.U32(1);
    w.U32(1);
    w.U32(1);
    w.U32(1);
    w.End(stsc);
    const size_t stsz = w.Begin("stsz");
    w.U32(0);
    w.U32(0);
    w.U32(uint32_t(n));
    for (uint32_t s : sizes)
        w.U32(s);
    w.End(stsz);
    const size_t stco = w.Begin("stco");
    w.U32(0);
    w.U32(uint32_t(n));
    for (uint32_t o : offsets)
        w.U32(o);
    w.End(stco);
    w.End(stbl);
    w.End(minf);
    w.End(mdia);
    w.End(trak);

    std::vector<uint8_t>& bytes = w.Get();
    MP4Node* moov = reference.GetParent();
    if (!moov)
        return nullptr;
    // The size passed in is that of the finished box, so the copy below overwrites the new header
    // with equal values. The insertion may reallocate the moov copy, so the data pointer is taken
    // from the node only afterwards.
    auto node = moov->InsertChild("trak", uint32_t(bytes.size()), reference, before);
    if (!node)
        return nullptr;
    std::memcpy(node->GetData(), bytes.data(), bytes.size());
    // CanRewrite and Flush look the ID up here to tell queued samples from the old media data,
    // because the two move by different distances.
    m_newTrackIds.insert(trackId);
    // The insertion has pushed the reference up by the size of the new track. Returning the
    // reference lets the caller put its next track behind it.
    if (before)
        return std::make_unique<MP4Node>(this, reference.GetOffset(), moov);
    return node;
}

// Titles, and if present links and images, become tracks around the last track of the file, which
// is taken as the one the chapters belong to. The order becomes titles, last track, links, images.
// The checks up to the clash test only read, so a refusal there leaves the moov unchanged.
bool MP4File::AddChapters(const std::vector<Chapter>& chapters, bool withImages, bool hiRes)
{
    if (!m_moov || chapters.empty())
        return false;
    auto mvhd = m_moov->FindChild("mvhd");
    if (!mvhd || mvhd->GetSize() < 108 || mvhd->GetData()[8] != 0)
        return false;
    const uint64_t oldScale = Get32(mvhd->GetData() + 20);
    if (oldScale == 0)
        return false;

    // The traks and their IDs; the new IDs must not meet another track's.
    std::unique_ptr<MP4Node> last;
    std::vector<uint32_t> ids;
    uint32_t lastId = 0;
    for (auto trak = m_moov->FindChild("trak"); trak;) {
        if (auto tkhd = trak->FindChild("tkhd")) {
            TrackHeader header;
            if (GetTrackHeader(*tkhd, header)) {
                lastId = Get32(tkhd->GetData() + header.idOffset);
                ids.push_back(lastId);
            }
        }
        auto next = m_moov->FindChild("trak", trak.get());
        if (!next)
            last = std::move(trak);
        trak = std::move(next);
    }
    // The upper limit keeps lastId + 3, the highest ID handed out below, from wrapping around.
    if (!last || ids.empty() || lastId >= 0xFFFFFFF0u)
        return false;
    const bool hasLinks = std::any_of(chapters.begin(), chapters.end(), [](const Chapter& c) { return !c.link.IsEmpty(); });
    const uint32_t linkId = lastId + 2;
    // IDs are given without a gap. If the only track has ID 1, titles take 1, that track becomes
    // 2, links 3 and images 4; without links the images take 3.
    const uint32_t videoId = hasLinks ? lastId + 3 : lastId + 2;
    ids.pop_back(); // the last track is renumbered
    for (uint32_t id : ids)
        if (id == 1 || id == lastId + 1 || (hasLinks && id == linkId) || (withImages && id == videoId))
            return false;

    // Multiplied in 64 bits before dividing: 441000 units at 44100 per second become 6000 at 600.
    const uint32_t newDuration = uint32_t(uint64_t(Get32(mvhd->GetData() + 24)) * kTimescale / oldScale);
    Put32(mvhd->GetData() + 20, kTimescale);
    Put32(mvhd->GetData() + 24, newDuration);
    // Track header durations count in the movie's timescale, not the track's own, so they must
    // change together with the movie header. All tracks get the movie's full duration.
    for (auto trak = m_moov->FindChild("trak"); trak; trak = m_moov->FindChild("trak", trak.get())) {
        auto tkhd = trak->FindChild("tkhd");
        TrackHeader header;
        if (!tkhd || !GetTrackHeader(*tkhd, header))
            continue;
        uint8_t* p = tkhd->GetData() + header.durationOffset;
        if (header.wide) {
            std::memset(p, 0, 4);
            Put32(p + 4, newDuration);
        } else {
            Put32(p, newDuration);
        }
    }
    {
        auto tkhd = last->FindChild("tkhd");
        TrackHeader header;
        if (tkhd && GetTrackHeader(*tkhd, header))
            Put32(tkhd->GetData() + header.idOffset, lastId + 1);
    }
    m_keptTrackId = lastId + 1;
    // The segment duration of an edit also counts in movie units and is converted from the old
    // scale. The media time behind it counts in the track's own timescale and stays.
    if (auto edts = last->FindChild("edts")) {
        auto elst = edts->FindChild("elst");
        if (elst && elst->GetSize() >= 28 && elst->GetData()[8] == 0 && Get32(elst->GetData() + 12) > 0) {
            uint8_t* segment = elst->GetData() + 16;
            Put32(segment, uint32_t(uint64_t(Get32(segment)) * kTimescale / oldScale));
        }
    }

    // The number of track IDs in the reference. With links and images it is 3: tref takes 16 + 12
    // = 28 bytes, chap 20, and the IDs lie at bytes 8, 12 and 16 of chap. The title track comes
    // first and the images last.
    const uint32_t m = 1 + (hasLinks ? 1 : 0) + (withImages ? 1 : 0);
    auto tref = last->AddChild("tref", 16 + 4 * m);
    if (!tref)
        return false;
    uint8_t* chap = tref->GetData() + 8;
    Put32(chap, 8 + 4 * m);
    std::memcpy(chap + 4, "chap", 4);
    Put32(chap + 8, 1);
    if (hasLinks)
        Put32(chap + 12, linkId);
    if (withImages)
        Put32(chap + 8 + 4 * (m - 1), videoId);

    const size_t n = chapters.size();
    std::vector<int32_t> d(n);
    std::vector<UString> titles(n), links(n);
    std::vector<const wxImage*> images(n);
    for (size_t i = 0; i < n; ++i) {
        d[i] = int32_t(int64_t(chapters[i].duration) * kTimescale / 1000);
        titles[i] = chapters[i].title;
        links[i] = chapters[i].link;
        images[i] = chapters[i].image;
    }
    // The text track leaves out titles that are empty or start with "-"; their time goes to the
    // next title kept.
    std::vector<int32_t> textDurations;
    std::vector<UString> textTitles;
    // With durations 600, 600 and 900 and an empty second title, the track gets two samples of 600
    // and 1500, so the third title already shows during the second chapter. Links and images keep
    // one sample per chapter and use the plain durations.
    int32_t carried = 0;
    for (size_t i = 0; i < n; ++i) {
        if (titles[i].IsEmpty() || titles[i].GetChar(0) == '-') {
            carried += d[i];
            continue;
        }
        textDurations.push_back(d[i] + carried);
        textTitles.push_back(titles[i]);
        carried = 0;
    }

    auto position = AddTrack(1, "text", newDuration, kTimescale, *last, true, textDurations, textTitles, nullptr, hiRes);
    uint32_t highest = std::max<uint32_t>(lastId + 1, 1);
    if (position && hasLinks) {
        position = AddTrack(linkId, "href", newDuration, kTimescale, *position, false, d, links, nullptr, hiRes);
        highest = std::max(highest, linkId);
    }
    if (position && withImages) {
        // The titles only fill the parameter here; AddTrack takes its samples from the images for
        // this kind.
        position = AddTrack(videoId, "vide", newDuration, kTimescale, *position, false, d, titles, &images, hiRes);
        highest = std::max(highest, videoId);
    }
    if (!position)
        return false;
    for (const uint32_t id : ids)
        highest = std::max(highest, id);
    // The movie header's next free track ID must lie above those in use. The node is asked for its
    // data again because the added tracks may have moved the moov copy in memory.
    Put32(mvhd->GetData() + 104, highest + 1);
    return true;
}
