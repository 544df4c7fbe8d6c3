// MP4File: a small editor of MP4/M4A/QuickTime files that works on a MappedFile. It finds the
// top-level boxes, keeps a working copy of the moov box in memory in which boxes are appended or
// inserted, collects the sample data of new tracks in a second buffer and, when it goes, rewrites
// the file in place as ftyp, moov, a 512-byte free box and mdat. Reading needs no working copy.
//
// Nodes refer to boxes by offset (into the working copy, or into the mapped udta box when
// reading), so they survive a reallocation of the copy; the editor moves every live node whose
// box is moved by an insertion. An editor belongs to one thread for its whole life.
#pragma once

#include "AudioFiles/Streams/MappedFile.h"
#include "Foundation/Text/UString.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class MP4File;
class wxImage;
namespace N {
class Element;
}

// Big-endian helpers of the box code.
namespace MP4Bytes {
inline uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline uint64_t Get64(const uint8_t* p) { return uint64_t(Get32(p)) << 32 | Get32(p + 4); }
inline void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
}
inline bool IsType(const uint8_t* p, const char* type)
{
    return p[0] == uint8_t(type[0]) && p[1] == uint8_t(type[1]) && p[2] == uint8_t(type[2])
        && p[3] == uint8_t(type[3]);
}
} // namespace MP4Bytes

// The first child of that type inside an in-memory box of at most limit bytes (the box's size
// field is believed only when it fits), or, with after, the first such child behind after; null
// when none. Children start 4 bytes later in a "meta" box; the walk stops at a child of size 0
// or one that runs past the box.
const uint8_t* FindChildAtom(const uint8_t* box, size_t limit, const char* type, const uint8_t* after = nullptr);

// The text value of an ilst item of itemSize bytes: a UTF-8 payload, or a number payload
// (data type 0) as "%d"; empty for other data types or an item without a data box.
UString GetItemText(const uint8_t* item, size_t itemSize);

// A box of the working copy (or of the mapped udta box when reading).
class MP4Node {
public:
    MP4Node(MP4File* file, size_t offset, MP4Node* parent);
    ~MP4Node();
    MP4Node(const MP4Node&) = delete;
    MP4Node& operator=(const MP4Node&) = delete;

    uint8_t* GetData() const;
    uint32_t GetSize() const;
    size_t GetOffset() const { return m_offset; }
    MP4Node* GetParent() const { return m_parent; }

    // The first child of that type (behind after when given); null when none.
    std::unique_ptr<MP4Node> FindChild(const char* type, const MP4Node* after = nullptr);
    // Appends a child box of size bytes (header included, payload zero) and grows every
    // enclosing box; null when the working copy cannot hold it.
    std::unique_ptr<MP4Node> AddChild(const char* type, uint32_t size);
    // The same at sibling's position (before) or right behind it.
    std::unique_ptr<MP4Node> InsertChild(const char* type, uint32_t size, const MP4Node& sibling, bool before);
    // Grows this box by delta behind child, after growing the enclosing boxes for this one.
    void Grow(const MP4Node& child, uint32_t delta);

private:
    friend class MP4File;
    void SetSize(uint32_t size);

    MP4File* m_file;
    size_t m_offset;
    MP4Node* m_parent;
};

class MP4File {
public:
    static constexpr uint32_t kPiece = 131072;
    static constexpr uint32_t kFreeSize = 512;

    // One chapter of AddChapters.
    struct Chapter {
        int32_t duration = 0; // ms
        UString title;
        UString link; // empty, or the link title, a tab and the URL
        const wxImage* image = nullptr;
    };

    MP4File(const UString& path, bool forWriting, bool copyMoov);
    // Rewrites the file when a working copy was made (Flush), then closes it.
    ~MP4File();
    MP4File(const MP4File&) = delete;
    MP4File& operator=(const MP4File&) = delete;

    // Rewrites the file from the working copy; nothing without one. A file whose layout cannot be
    // rewritten safely is left exactly as it was, with a warning; false then.
    bool Flush();

    uint64_t FindAtom(uint64_t start, uint64_t length, const char* type);
    uint64_t FindChild(uint64_t offset, const char* type);

    // Nonzero when the ilst box is there (found, or made when there is no udta at all).
    int GetItemList();
    // Appends an item box with its data box; the payload in the working copy (filled from data
    // when given), or null without an item list.
    uint8_t* AddItem(const char* type, uint32_t dataType, uint32_t length, const void* data);
    // Trimmed, cut at a character boundary to maxBytes with "...", written as UTF-8 text.
    void AddTextItem(const char* type, const UString& text, size_t maxBytes);
    // Appends sample data of a new track; the provisional file offset of the bytes.
    uint64_t AppendSampleData(const void* data, uint64_t length);
    bool ReserveMoov(uint64_t bytes);
    // The movie duration in ms; 0 without an item list or a usable mvhd.
    uint32_t GetDuration();

    // Chapter tracks (MP4Chapters.cpp): a text track of titles, an href track of links when any
    // chapter has one, a video track of JPEGs when the images are given. False without moov,
    // mvhd or trak. hiRes renders the tracks' box at 900 pixels instead of 300.
    bool AddChapters(const std::vector<Chapter>& chapters, bool withImages, bool hiRes);
    // Reads the items into a new MetaData element (null when none gave a value); during a
    // document import also the cover and the chapters of the file at path (MP4Tags.cpp).
    N::Element* ReadTags(const UString& path);

    bool IsOpen() const { return m_ftypSize != 0; }
    uint64_t GetMoovOffset() const { return m_moovOffset; }
    uint64_t GetMdatOffset() const { return m_mdatOffset; }
    uint64_t GetKeptTrackId() const { return m_keptTrackId; }
    MP4Node* GetMoov() const { return m_moov.get(); }
    MP4Node* GetIlst() const { return m_ilst.get(); }
    // The base the nodes' offsets count from.
    uint8_t* GetNodeBase() const { return m_copy ? m_copy.get() : m_readView; }
    // Bytes the nodes may reach from their base.
    size_t GetNodeLimit() const { return m_copy ? size_t(m_moovCapacity) : m_readLength; }

private:
    friend class MP4Node;
    void Register(MP4Node* node) { m_nodes.insert(node); }
    void Unregister(MP4Node* node) { m_nodes.erase(node); }
    // Moves every live node at or behind from by delta.
    void OnMoved(size_t from, uint32_t delta);
    // Makes room in the working copy for an addition of bytes to the moov box.
    bool ReserveAddition(uint64_t bytes);
    // A track of the chapter lists (MP4Chapters.cpp); the node behind which the next goes.
    std::unique_ptr<MP4Node> AddTrack(uint32_t trackId, const char* kind, uint32_t duration, uint32_t timescale,
        const MP4Node& reference, bool before, const std::vector<int32_t>& durations,
        const std::vector<UString>& strings, const std::vector<const wxImage*>* images, bool hiRes);
    // What Flush checks before the first byte moves; false, with the reason, when the file
    // cannot be rewritten safely.
    void ReadChapters(const UString& path);
    bool CanRewrite(uint64_t shift, uint64_t newLength, const char*& reason);
    // Drops the working copy and the nodes into it.
    void DropCopy();
    bool MoveBytes(uint64_t from, uint64_t to, uint64_t length);
    bool WriteBytes(uint64_t to, const uint8_t* bytes, uint64_t length);

    std::unique_ptr<MappedFile> m_file;
    bool m_forWriting = false;
    uint64_t m_ftypSize = 0;
    uint64_t m_mdatHeaderSpan = 8;
    uint64_t m_moovOffset = 0;
    uint64_t m_mdatOffset = 0;
    uint64_t m_mdatSize = 0;
    bool m_mdatLarge = false; // 64-bit size form
    uint64_t m_keptTrackId = 1;
    std::unique_ptr<MP4Node> m_moov, m_udta, m_meta, m_ilst;
    int64_t m_fileSize = 0;
    uint64_t m_moovCapacity = 4194304;
    uint64_t m_sampleCapacity = 8192;
    uint64_t m_sampleLength = 0;
    std::unique_ptr<uint8_t[]> m_copy;
    std::unique_ptr<uint8_t[]> m_samples;
    // Reading: the mapped udta box.
    uint8_t* m_readView = nullptr;
    size_t m_readLength = 0;
    uint64_t m_udtaOffset = 0;
    std::set<MP4Node*> m_nodes;
    // Tracks this editor added: their chunk offsets point into the new sample data.
    std::set<uint32_t> m_newTrackIds;
};
