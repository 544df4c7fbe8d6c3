/*
 * Reads and edits the box tree of an MP4 file through a mapped window. For writing, the moov box
 * is copied into one flat buffer, where nodes find, append and insert boxes; they hold offsets and
 * are registered with the file, so they can follow bytes that move. New samples collect in a
 * second buffer under provisional offsets. Flush, which the destructor also calls, writes
 * everything back as ftyp, moov, free and mdat and corrects the chunk offsets. For reading alone,
 * the nodes work directly on the mapped udta box, which must be mapped again after the window was
 * used elsewhere.
 */
#include "AudioFiles/Codecs/Mp4/MP4File.h"

#include <wx/log.h>

#include <algorithm>
#include <cstring>

using namespace MP4Bytes;

namespace {

// Box sizes and chunk offsets are written with 32 bits here, so sizes, offsets and the file's
// length must stay below this.
constexpr uint64_t k4GiB = uint64_t(1) << 32;

// Where the children of a box start.
size_t HeaderLength(const uint8_t* box) { return IsType(box + 4, "meta") ? 12 : 8; }

} // namespace

// Walks the children of a box in memory and returns the first of the given type, or the next one
// behind after; passing the last result back in lists all of a type. Nothing is read beyond limit.
// A child smaller than 8 bytes or reaching past its parent ends the search with null, which also
// covers the special sizes 0 and 1.
const uint8_t* FindChildAtom(const uint8_t* box, size_t limit, const char* type, const uint8_t* after)
{
    if (!box || limit < 8)
        return nullptr;
    const size_t size = Get32(box);
    const size_t header = HeaderLength(box);
    if (size < header || size > limit)
        return nullptr;
    const uint8_t* end = box + size;
    const uint8_t* p = box + header;
    if (after) {
        if (after < p || after + 8 > end)
            return nullptr;
        const size_t afterSize = Get32(after);
        if (afterSize < 8 || afterSize > size_t(end - after))
            return nullptr;
        p = after + afterSize;
    }
    while (p + 8 <= end) {
        const size_t childSize = Get32(p);
        if (childSize < 8 || childSize > size_t(end - p))
            return nullptr;
        if (IsType(p + 4, type))
            return p;
        p += childSize;
    }
    return nullptr;
}

// Nodes

MP4Node::MP4Node(MP4File* file, size_t offset, MP4Node* parent)
    : m_file(file)
    , m_offset(offset)
    , m_parent(parent)
{
    // Registration lets OnMoved shift this node's offset when bytes are inserted before it. The
    // file must therefore outlive its nodes, which also unregister through it.
    m_file->Register(this);
}

MP4Node::~MP4Node() { m_file->Unregister(this); }

// Computed on each call, because the buffer may be reallocated by any addition. Keep the node
// across an edit, not this pointer.
uint8_t* MP4Node::GetData() const { return m_file->GetNodeBase() + m_offset; }

uint32_t MP4Node::GetSize() const { return Get32(GetData()); }

void MP4Node::SetSize(uint32_t size) { Put32(GetData(), size); }

std::unique_ptr<MP4Node> MP4Node::FindChild(const char* type, const MP4Node* after)
{
    uint8_t* base = m_file->GetNodeBase();
    if (!base)
        return nullptr;
    const size_t limit = m_file->GetNodeLimit() - m_offset;
    const uint8_t* found = FindChildAtom(GetData(), limit, type, after ? after->GetData() : nullptr);
    if (!found)
        return nullptr;
    // The new node keeps a plain pointer to this one and passes growth up through it, so a parent
    // must stay alive while its children are edited.
    return std::make_unique<MP4Node>(m_file, size_t(found - base), this);
}

// Opens a gap of delta zero bytes behind child and enlarges this box by it. The outer boxes go
// first, so there is already room behind this box when its tail moves. If a box of 1000 bytes at
// offset 0 has a child ending at 900, a delta of 50 moves the 100 bytes behind it to 950 and the
// size becomes 1050.
void MP4Node::Grow(const MP4Node& child, uint32_t delta)
{
    if (delta == 0)
        return;
    if (m_parent)
        m_parent->Grow(*this, delta);
    uint8_t* base = m_file->GetNodeBase();
    const size_t childEnd = child.GetOffset() + child.GetSize();
    const size_t end = m_offset + GetSize();
    if (childEnd < end) {
        std::memmove(base + childEnd + delta, base + childEnd, end - childEnd);
        m_file->OnMoved(childEnd, delta);
    }
    std::memset(base + childEnd, 0, delta);
    SetSize(GetSize() + delta);
}

// Appends an empty child; size includes its 8-byte header, and the body is zero. Room is reserved
// first, since that may replace the buffer, and base is fetched only afterwards. On failure
// nothing has changed.
std::unique_ptr<MP4Node> MP4Node::AddChild(const char* type, uint32_t size)
{
    if (size < 8 || !m_file->ReserveAddition(size))
        return nullptr;
    const size_t oldEnd = m_offset + GetSize();
    if (m_parent)
        m_parent->Grow(*this, size);
    uint8_t* base = m_file->GetNodeBase();
    std::memset(base + oldEnd, 0, size);
    SetSize(GetSize() + size);
    Put32(base + oldEnd, size);
    std::memcpy(base + oldEnd + 4, type, 4);
    return std::make_unique<MP4Node>(m_file, oldEnd, this);
}

std::unique_ptr<MP4Node> MP4Node::InsertChild(const char* type, uint32_t size, const MP4Node& sibling, bool before)
{
    if (size < 8 || !m_file->ReserveAddition(size))
        return nullptr;
    // Taken before anything moves. With before set, the sibling itself lies at this position and
    // is shifted by OnMoved, so its offset would then point behind the new box.
    const size_t at = before ? sibling.GetOffset() : sibling.GetOffset() + sibling.GetSize();
    if (m_parent)
        m_parent->Grow(*this, size);
    uint8_t* base = m_file->GetNodeBase();
    const size_t end = m_offset + GetSize();
    std::memmove(base + at + size, base + at, end - at);
    m_file->OnMoved(at, size);
    std::memset(base + at, 0, size);
    SetSize(GetSize() + size);
    Put32(base + at, size);
    std::memcpy(base + at + 4, type, 4);
    return std::make_unique<MP4Node>(m_file, at, this);
}

// The editor

MP4File::MP4File(const UString& path, bool forWriting, bool copyMoov)
    : m_file(std::make_unique<MappedFile>())
    , m_forWriting(forWriting)
{
    // The early returns leave the file without a moov copy, and Flush then has nothing to do.
    // Since ftyp must stand at offset 0, an offset of 0 can mean "not found" for the other boxes.
    if (!m_file->Open(path, forWriting))
        return;
    m_fileSize = m_file->GetSize();
    if (m_fileSize < 100)
        return;
    const uint8_t* first = m_file->MapOffset(0, 8);
    if (!first || !IsType(first + 4, "ftyp") || Get32(first) < 8)
        return;
    const uint64_t ftypSize = Get32(first);
    m_moovOffset = FindAtom(0, uint64_t(m_fileSize), "moov");
    m_mdatOffset = FindAtom(0, uint64_t(m_fileSize), "mdat");
    if (m_mdatOffset) {
        const uint8_t* header = m_file->MapOffset(int64_t(m_mdatOffset), 16);
        if (header) {
            m_mdatSize = Get32(header);
            // A size field of 1 means that the real size follows the type as 64 bits. CanRewrite
            // refuses such a box.
            if (m_mdatSize == 1) {
                m_mdatLarge = true;
                m_mdatSize = Get64(header + 8);
            }
        }
        // If the payload starts with a size of 8, the first 24 bytes of the box are treated as its
        // head. Flush keeps this head in front and puts the new samples behind it.
        if (m_mdatOffset + 24 <= uint64_t(m_fileSize))
            if (const uint8_t* inner = m_file->MapOffset(int64_t(m_mdatOffset + 8), 8))
                if (Get32(inner) == 8)
                    m_mdatHeaderSpan = 24;
    }
    m_ftypSize = ftypSize;
    if (!m_moovOffset || !forWriting || !copyMoov)
        return;
    const uint8_t* moovHeader = m_file->MapOffset(int64_t(m_moovOffset), 8);
    const uint64_t moovSize = moovHeader ? Get32(moovHeader) : 0;
    // Twice the size plus 4096 leaves room for edits before the buffer has to grow. The size must
    // be a plain 32-bit one and lie within the file.
    if (moovSize < 8 || m_moovOffset + moovSize > uint64_t(m_fileSize) || !ReserveMoov(2 * moovSize + 4096))
        return;
    for (uint64_t done = 0; done < moovSize; done += kPiece) {
        const uint32_t piece = uint32_t(std::min<uint64_t>(kPiece, moovSize - done));
        const uint8_t* bytes = m_file->MapOffset(int64_t(m_moovOffset + done), piece);
        if (!bytes) {
            m_copy.reset();
            return;
        }
        std::memcpy(m_copy.get() + done, bytes, piece);
    }
    Put32(m_copy.get(), uint32_t(moovSize));
    m_moov = std::make_unique<MP4Node>(this, 0, nullptr);
}

MP4File::~MP4File()
{
    // The result is lost here, so a caller who needs to know whether writing worked calls Flush
    // first. That call drops the copy, which makes this one do nothing.
    Flush();
    DropCopy();
}

void MP4File::DropCopy()
{
    // Nodes go before the buffer, children before parents, and while the file's list of nodes
    // still exists for them to unregister from.
    m_ilst.reset();
    m_meta.reset();
    m_udta.reset();
    m_moov.reset();
    m_copy.reset();
}

// Makes the moov buffer large enough, doubling its capacity; 70000 bytes asked of a buffer of
// 65536 give 131072. Nodes survive a reallocation because they hold offsets, raw pointers do not.
// Returns false for more than 4 GiB or when memory runs out, with the old buffer kept.
bool MP4File::ReserveMoov(uint64_t bytes)
{
    if (bytes > k4GiB)
        return false;
    if (!m_copy) {
        uint64_t capacity = 2 * m_moovCapacity;
        while (capacity < bytes)
            capacity *= 2;
        m_copy.reset(new (std::nothrow) uint8_t[capacity]());
        if (!m_copy)
            return false;
        m_moovCapacity = capacity;
        return true;
    }
    if (m_moovCapacity > bytes)
        return true;
    uint64_t capacity = m_moovCapacity;
    while (capacity <= bytes)
        capacity *= 2;
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[capacity]());
    if (!grown)
        return false;
    std::memcpy(grown.get(), m_copy.get(), m_moovCapacity);
    m_copy = std::move(grown);
    m_moovCapacity = capacity;
    return true;
}

// Asks for 4096 bytes more than needed. It fails without a moov copy, so boxes cannot be added to
// a file opened for reading.
bool MP4File::ReserveAddition(uint64_t bytes)
{
    return m_copy && m_moov && ReserveMoov(uint64_t(m_moov->GetSize()) + bytes + 4096);
}

void MP4File::OnMoved(size_t from, uint32_t delta)
{
    // A node exactly at from moves too: that is the sibling in front of which a box was inserted.
    for (MP4Node* node : m_nodes)
        if (node->m_offset >= from)
            node->m_offset += delta;
}

// Walks neighbouring boxes by their offsets in the file, from start for length bytes, and returns
// the offset of the first match or 0.
uint64_t MP4File::FindAtom(uint64_t start, uint64_t length, const char* type)
{
    const uint64_t end = std::min<uint64_t>(start + length, uint64_t(m_fileSize));
    uint64_t offset = start;
    while (offset + 8 <= end) {
        const uint8_t* header = nullptr;
        if (m_copy && m_moov && offset >= m_moovOffset && offset + 8 <= m_moovOffset + m_moov->GetSize())
            header = m_copy.get() + (offset - m_moovOffset);
        else
            header = m_file->MapOffset(int64_t(offset), 8);
        if (!header)
            return 0;
        uint64_t size = Get32(header);
        if (size == 1) {
            if (offset + 16 > end)
                return 0;
            const uint8_t* large = m_file->MapOffset(int64_t(offset), 16);
            if (!large)
                return 0;
            size = Get64(large + 8);
            header = large;
        }
        // The type is compared before the size is checked. A box of size 0 or of 4 GiB and more
        // can thus be found itself, but the walk cannot go past it.
        if (IsType(header + 4, type))
            return offset;
        if (size < 8 || size >= k4GiB)
            return 0;
        offset += size;
    }
    return 0;
}

uint64_t MP4File::FindChild(uint64_t offset, const char* type)
{
    // An offset of 0 from a failed search gives 0 again, so lookups can be chained without a test
    // in between.
    if (offset == 0 || offset + 8 > uint64_t(m_fileSize))
        return 0;
    const uint8_t* header = m_file->MapOffset(int64_t(offset), 8);
    if (!header)
        return 0;
    const uint64_t size = Get32(header);
    const uint64_t headerLength = IsType(header + 4, "meta") ? 12 : 8;
    if (size < headerLength || offset + size > uint64_t(m_fileSize))
        return 0;
    return FindAtom(offset + headerLength, size - headerLength, type);
}

// Makes m_ilst usable and returns 1, or returns 0. With a moov copy and no udta box it builds the
// whole chain udta, meta, hdlr, ilst; an existing udta without an item list is left alone and
// gives 0.
int MP4File::GetItemList()
{
    if (m_ilst)
        return 1;
    if (!m_moovOffset)
        return 0;
    if (m_copy) {
        if (!m_moov)
            return 0;
        if (auto udta = m_moov->FindChild("udta")) {
            auto meta = udta->FindChild("meta");
            auto ilst = meta ? meta->FindChild("ilst") : nullptr;
            if (!ilst)
                return 0;
            m_udta = std::move(udta);
            m_meta = std::move(meta);
            m_ilst = std::move(ilst);
            return 1;
        }
        m_udta = m_moov->AddChild("udta", 8);
        // A meta box has 4 bytes of version and flags behind its header, hence 12. The handler's
        // 33 bytes are 8 + 4 + 4, the 4-byte type at offset 16, 12 more bytes and one zero byte
        // for an empty name.
        m_meta = m_udta ? m_udta->AddChild("meta", 12) : nullptr;
        auto hdlr = m_meta ? m_meta->AddChild("hdlr", 33) : nullptr;
        if (!hdlr) {
            m_udta.reset();
            m_meta.reset();
            return 0;
        }
        std::memcpy(hdlr->GetData() + 16, "mdirappl", 8);
        m_ilst = m_meta->AddChild("ilst", 8);
        return m_ilst ? 1 : 0;
    }
    // Reading: the whole udta box is mapped, so its meta and ilst stay valid.
    const uint64_t udtaOffset = FindChild(m_moovOffset, "udta");
    if (!udtaOffset)
        return 0;
    const uint8_t* header = m_file->MapOffset(int64_t(udtaOffset), 8);
    const uint64_t udtaSize = header ? Get32(header) : 0;
    // Nodes need the box in one piece, so a udta larger than the mapped window cannot be read.
    if (udtaSize < 8 || udtaSize > MappedFile::kWindowSize || udtaOffset + udtaSize > uint64_t(m_fileSize))
        return 0;
    uint8_t* view = m_file->MapOffset(int64_t(udtaOffset), uint32_t(udtaSize));
    if (!view)
        return 0;
    m_readView = view;
    m_readLength = size_t(udtaSize);
    m_udtaOffset = udtaOffset;
    // In this mode offset 0 is the start of the udta box, not of the moov, and there is no parent.
    auto udta = std::make_unique<MP4Node>(this, 0, nullptr);
    auto meta = udta->FindChild("meta");
    auto ilst = meta ? meta->FindChild("ilst") : nullptr;
    if (!ilst)
        return 0;
    m_udta = std::move(udta);
    m_meta = std::move(meta);
    m_ilst = std::move(ilst);
    return 1;
}

// Adds an item holding one data box: 8 bytes of item header, 8 of data header, 4 of data type and
// 4 zero bytes make 24 in front of the value. A value of 10 bytes gives an item of 34 and a data
// box of 26. With null data the value stays zero for the caller to fill through the returned
// pointer, which is good only until the next addition.
uint8_t* MP4File::AddItem(const char* type, uint32_t dataType, uint32_t length, const void* data)
{
    if (!m_copy || !GetItemList() || length > k4GiB - 4096 - 24)
        return nullptr;
    auto item = m_ilst->AddChild(type, length + 24);
    if (!item)
        return nullptr;
    uint8_t* p = item->GetData();
    Put32(p + 8, length + 16);
    std::memcpy(p + 12, "data", 4);
    Put32(p + 16, dataType);
    Put32(p + 20, 0);
    if (data && length)
        std::memcpy(p + 24, data, length);
    return p + 24;
}

void MP4File::AddTextItem(const char* type, const UString& text, size_t maxBytes)
{
    UString value = text.Trimmed(7);
    if (value.IsEmpty())
        return;
    if (value.Length() > maxBytes) {
        // Cut at a character boundary: never inside a UTF-8 sequence.
        size_t cut = maxBytes > 3 ? maxBytes - 3 : 0;
        // With a limit of 255 the cut starts at 252, leaving 3 bytes for the dots. If byte 252
        // continues a character that began at 251, the cut goes back to 251 and the result has 254
        // bytes.
        while (cut > 0 && (uint8_t(value.GetChar(cut)) & 0xC0) == 0x80)
            --cut;
        value = value.Left(cut) + "...";
    }
    AddItem(type, 1, uint32_t(value.Length()), value.c_str());
}

// Queues bytes for Flush and returns the offset they would have if they stood right behind the
// head of the old media data box. With that box at 40000, a head of 8 and 500 bytes queued, this
// is 40508. Null data appends zeros.
uint64_t MP4File::AppendSampleData(const void* data, uint64_t length)
{
    const uint64_t offset = m_sampleLength + m_mdatOffset + m_mdatHeaderSpan;
    if (!m_samples || m_sampleLength + length > m_sampleCapacity) {
        uint64_t capacity = m_samples ? m_sampleCapacity : 8192;
        while (capacity < m_sampleLength + length)
            capacity *= 2;
        std::unique_ptr<uint8_t[]> grown(new uint8_t[capacity]);
        if (m_samples)
            std::memcpy(grown.get(), m_samples.get(), m_sampleLength);
        m_samples = std::move(grown);
        m_sampleCapacity = capacity;
    }
    if (data)
        std::memcpy(m_samples.get() + m_sampleLength, data, length);
    else
        std::memset(m_samples.get() + m_sampleLength, 0, length);
    m_sampleLength += length;
    return offset;
}

// The movie's length in milliseconds, or 0 if unknown. The item list is fetched first, so with a
// moov copy this may also add an empty one, and a file without one gives 0 when reading.
uint32_t MP4File::GetDuration()
{
    if (!GetItemList())
        return 0;
    uint8_t mvhd[40] = {};
    uint32_t size = 0;
    if (m_moov) {
        const auto node = m_moov->FindChild("mvhd");
        if (!node)
            return 0;
        size = node->GetSize();
        std::memcpy(mvhd, node->GetData(), std::min<size_t>(size, sizeof mvhd));
    } else {
        const uint64_t offset = FindChild(m_moovOffset, "mvhd");
        const uint8_t* bytes = offset ? m_file->MapOffset(int64_t(offset), 8) : nullptr;
        // The size is read first, and then only as much as the box holds, at most 40 bytes, is
        // mapped.
        size = bytes ? Get32(bytes) : 0;
        const uint32_t wanted = std::min<uint32_t>(size, sizeof mvhd);
        bytes = size >= 8 && offset + wanted <= uint64_t(m_fileSize) ? m_file->MapOffset(int64_t(offset), wanted)
                                                                     : nullptr;
        if (bytes)
            std::memcpy(mvhd, bytes, wanted);
        else
            size = 0;
        // The item nodes point into the udta window: map it again.
        m_readView = m_file->MapOffset(int64_t(m_udtaOffset), uint32_t(m_readLength));
        if (!m_readView) {
            m_ilst.reset();
            m_meta.reset();
            m_udta.reset();
        }
    }
    uint64_t timescale = 0, duration = 0;
    // Version 1 has 8-byte times, which puts the timescale at 28 and a 64-bit duration at 32;
    // version 0 has them at 20 and 24.
    if (mvhd[8] == 1 && size >= 40) {
        timescale = Get32(mvhd + 28);
        duration = Get64(mvhd + 32);
    } else if (mvhd[8] == 0 && size >= 28) {
        timescale = Get32(mvhd + 20);
        duration = Get32(mvhd + 24);
    }
    if (timescale == 0)
        return 0;
    return uint32_t(duration * 1000 / timescale);
}

// Rewriting

bool MP4File::CanRewrite(uint64_t shift, uint64_t newLength, const char*& reason)
{
    // Only reads, and runs before the file is touched. The first rule broken sets reason, which
    // Flush shows in its warning.
    reason = nullptr;
    if (!m_mdatOffset || m_mdatSize < 8)
        reason = "it has no media data box";
    else if (m_mdatLarge)
        reason = "its media data box has a 64-bit size";
    else if (m_mdatOffset + m_mdatSize > uint64_t(m_fileSize))
        reason = "its media data box runs past the end of the file";
    else if (m_mdatOffset < m_ftypSize)
        reason = "its media data box overlaps the file type box";
    else if (newLength >= k4GiB || m_mdatSize + m_sampleLength >= k4GiB)
        reason = "the rewritten file would reach 4 GiB";
    if (reason)
        return false;
    const uint64_t oldMdatEnd = m_mdatOffset + m_mdatSize;
    const uint64_t samplesStart = m_mdatOffset + m_mdatHeaderSpan;
    for (auto trak = m_moov->FindChild("trak"); trak; trak = m_moov->FindChild("trak", trak.get())) {
        auto mdia = trak->FindChild("mdia");
        auto minf = mdia ? mdia->FindChild("minf") : nullptr;
        auto stbl = minf ? minf->FindChild("stbl") : nullptr;
        if (!stbl)
            continue;
        if (stbl->FindChild("co64")) {
            reason = "a track has 64-bit chunk offsets";
            return false;
        }
        auto stco = stbl->FindChild("stco");
        if (!stco)
            continue;
        auto tkhd = trak->FindChild("tkhd");
        const bool added = tkhd && tkhd->GetSize() >= 24 && m_newTrackIds.count(Get32(tkhd->GetData() + 20));
        const uint8_t* p = stco->GetData();
        const uint64_t count = stco->GetSize() >= 16 ? Get32(p + 12) : 0;
        // The count is compared with the entries that fit, so no product can overflow: a box of 56
        // bytes holds at most 10.
        if (stco->GetSize() < 16 || count > (stco->GetSize() - 16) / 4) {
            reason = "a chunk offset table is larger than its box";
            return false;
        }
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t offset = Get32(p + 16 + 4 * i);
            // The end is included in both ranges because an empty sample may stand there.
            const bool inside = added ? offset >= samplesStart && offset <= samplesStart + m_sampleLength
                                      : offset >= m_mdatOffset && offset <= oldMdatEnd;
            if (!inside) {
                reason = "a chunk offset lies outside the media data";
                return false;
            }
            // The shift may be negative, stored modulo 2^64. The sum then wraps back to the right
            // value, and one that would fall below zero turns out huge and is refused as well.
            if (offset + (added ? shift - m_sampleLength : shift) >= k4GiB) {
                reason = "a chunk offset would reach 4 GiB";
                return false;
            }
        }
    }
    return true;
}

// Moves a range within the file piece by piece, with source and target allowed to overlap. A false
// return can leave part of the range moved.
bool MP4File::MoveBytes(uint64_t from, uint64_t to, uint64_t length)
{
    if (from == to || length == 0)
        return true;
    std::unique_ptr<uint8_t[]> buffer;
    const bool up = to > from;
    const uint64_t distance = up ? to - from : from - to;
    for (uint64_t done = 0; done < length;) {
        const uint64_t piece = std::min<uint64_t>(kPiece, length - done);
        // Moving up, the pieces go from the end towards the start, so nothing is overwritten
        // before it was read.
        const uint64_t at = up ? length - done - piece : done;
        // Close ranges are mapped together and moved in place. Otherwise the piece goes through a
        // buffer, because mapping the target may replace the view of the source.
        if (distance + piece <= MappedFile::kWindowSize / 2) {
            // Source and target in one window.
            const uint64_t low = std::min(from, to) + at;
            uint8_t* bytes = m_file->MapOffset(int64_t(low), uint32_t(distance + piece));
            if (!bytes)
                return false;
            std::memmove(up ? bytes + distance : bytes, up ? bytes : bytes + distance, piece);
        } else {
            if (!buffer)
                buffer.reset(new uint8_t[kPiece]);
            const uint8_t* source = m_file->MapOffset(int64_t(from + at), uint32_t(piece));
            if (!source)
                return false;
            std::memcpy(buffer.get(), source, piece);
            uint8_t* target = m_file->MapOffset(int64_t(to + at), uint32_t(piece));
            if (!target)
                return false;
            std::memcpy(target, buffer.get(), piece);
        }
        done += piece;
    }
    return true;
}

// The bytes must not lie in the mapped window, which each step maps anew.
bool MP4File::WriteBytes(uint64_t to, const uint8_t* bytes, uint64_t length)
{
    for (uint64_t done = 0; done < length; done += kPiece) {
        const uint32_t piece = uint32_t(std::min<uint64_t>(kPiece, length - done));
        uint8_t* target = m_file->MapOffset(int64_t(to + done), piece);
        if (!target)
            return false;
        std::memcpy(target, bytes + done, piece);
    }
    return true;
}

// Writes the edited moov and the queued samples to the file and ends the editing. True also when
// there is nothing to write. The copy is dropped in any case, so a second call does nothing.
bool MP4File::Flush()
{
    if (!m_copy || !m_moov || !m_forWriting)
        return true;
    // A zero byte that belongs to no sample keeps the added length even.
    if (m_sampleLength & 1)
        AppendSampleData(nullptr, 1);
    const uint64_t moovSize = m_moov->GetSize();
    const uint64_t oldMdatSize = m_mdatSize;
    const uint64_t freeOffset = m_ftypSize + moovSize;
    const uint64_t newMdat = freeOffset + kFreeSize;
    // The distance for the old media data. With the box at 3000, its new place at 5000 and 400
    // bytes queued it is 2400, so old data at 3100 moves to 5500. Queued samples stand in front of
    // the old data and move by 400 less: a provisional 3008 becomes 5008.
    const uint64_t shift = newMdat + m_sampleLength - m_mdatOffset; // modulo 2^64 when negative
    const uint64_t newLength = newMdat + m_sampleLength + oldMdatSize;

    const char* reason = nullptr;
    const bool safe = CanRewrite(shift, newLength, reason);
    // The growth comes first: a file that cannot be extended is not touched.
    if (!safe || !m_file->GrowFile(int64_t(newLength))) {
        wxLogWarning("The file \"%s\" was left as it was: %s.", m_file->GetPath().ToWxString(),
            reason ? reason : "it could not be extended");
        DropCopy();
        return false;
    }
    // The media data must move before the moov is written, as the larger moov may reach into its
    // old place.
    bool ok = MoveBytes(m_mdatOffset, m_mdatOffset + shift, oldMdatSize);
    const uint64_t moved = m_mdatOffset + shift;
    if (ok && m_sampleLength > 0) {
        uint8_t* header = m_file->MapOffset(int64_t(moved), uint32_t(m_mdatHeaderSpan));
        if (header) {
            Put32(header, uint32_t(oldMdatSize + m_sampleLength));
            // The head is copied out of the window first, since WriteBytes maps its target anew.
            // It goes in front of the samples, which then overwrite the moved old head, so that
            // new and old data join without a gap.
            uint8_t copy[24];
            std::memcpy(copy, header, size_t(m_mdatHeaderSpan));
            ok = WriteBytes(newMdat, copy, m_mdatHeaderSpan);
        } else {
            ok = false;
        }
    }
    // Corrects the tables in memory, so this has to happen before the moov is written. The counts
    // and the 32-bit results were checked by CanRewrite.
    for (auto trak = m_moov->FindChild("trak"); trak; trak = m_moov->FindChild("trak", trak.get())) {
        auto mdia = trak->FindChild("mdia");
        auto minf = mdia ? mdia->FindChild("minf") : nullptr;
        auto stbl = minf ? minf->FindChild("stbl") : nullptr;
        auto stco = stbl ? stbl->FindChild("stco") : nullptr;
        if (!stco)
            continue;
        auto tkhd = trak->FindChild("tkhd");
        const bool added = tkhd && tkhd->GetSize() >= 24 && m_newTrackIds.count(Get32(tkhd->GetData() + 20));
        const uint64_t delta = added ? shift - m_sampleLength : shift;
        uint8_t* p = stco->GetData();
        const uint32_t count = Get32(p + 12);
        for (uint32_t i = 0; i < count; ++i)
            Put32(p + 16 + 4 * i, uint32_t(Get32(p + 16 + 4 * i) + delta));
    }
    ok = ok && WriteBytes(m_ftypSize, m_copy.get(), moovSize);
    uint8_t freeBox[kFreeSize] = {};
    Put32(freeBox, kFreeSize);
    std::memcpy(freeBox + 4, "free", 4);
    ok = ok && WriteBytes(freeOffset, freeBox, kFreeSize);
    if (ok && m_sampleLength > 0)
        ok = WriteBytes(newMdat + m_mdatHeaderSpan, m_samples.get(), m_sampleLength);
    // The media data is now the last box. A file that was longer is cut here, so no old bytes
    // remain behind it.
    if (newLength < uint64_t(m_fileSize))
        m_file->SetFinalLength(int64_t(newLength));
    DropCopy();
    if (!ok)
        wxLogWarning("The file \"%s\" could not be rewritten completely.", m_file->GetPath().ToWxString());
    return ok;
}
