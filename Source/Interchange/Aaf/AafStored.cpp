/*
 * Turns a tree of objects into the storages and streams of a compound file, and reads such streams
 * back. Bytes packs little-endian values, and Object's builder methods collect property entries,
 * children, collections and extra streams in memory without touching a file. WriteObject then
 * walks the tree depth first, giving each object a storage with a "properties" stream. A strong
 * reference holds just a name in its property value, so that name must match the storage or index
 * stream written beside it. The parsers reverse the two stream formats, and CopyTree carries an
 * existing compound file's contents into a new one.
 */
#include "Interchange/Aaf/AafStored.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output.h>

#include <cstdio>
#include <cstring>
#include <random>

namespace Aaf {

// The first three fields are stored low byte first and d4 as it stands, so d1 = 0x01020304 becomes
// the bytes 04 03 02 01.
Auid Auid::Guid(uint32_t d1, uint16_t d2, uint16_t d3, const uint8_t (&d4)[8])
{
    Auid id;
    for (int i = 0; i < 4; ++i)
        id.bytes[i] = uint8_t(d1 >> (8 * i));
    id.bytes[4] = uint8_t(d2);
    id.bytes[5] = uint8_t(d2 >> 8);
    id.bytes[6] = uint8_t(d3);
    id.bytes[7] = uint8_t(d3 >> 8);
    memcpy(id.bytes + 8, d4, 8);
    return id;
}

// Swaps the halves of the label: its last eight bytes become the three integer fields and its
// first eight become d4. The integers are read high byte first, but Guid stores them low byte
// first, so label bytes 8 to 11 end up reversed in bytes 0 to 3.
Auid Auid::Label(const uint8_t (&label)[16])
{
    const uint32_t d1 = uint32_t(label[8]) << 24 | uint32_t(label[9]) << 16 | uint32_t(label[10]) << 8 | label[11];
    const uint16_t d2 = uint16_t(label[12] << 8 | label[13]);
    const uint16_t d3 = uint16_t(label[14] << 8 | label[15]);
    uint8_t d4[8];
    memcpy(d4, label, 8);
    return Guid(d1, d2, d3, d4);
}

bool Auid::operator==(const Auid& other) const { return memcmp(bytes, other.bytes, 16) == 0; }
// Orders by stored bytes, which differs from the order of the printed text because the first three
// fields are stored low byte first.
bool Auid::operator<(const Auid& other) const { return memcmp(bytes, other.bytes, 16) < 0; }

std::string Auid::Text() const
{
    // The text takes 36 characters and a terminator. The indices of the first three groups run
    // backwards to undo the little-endian storage.
    char text[40];
    snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[3],
        bytes[2], bytes[1], bytes[0], bytes[5], bytes[4], bytes[7], bytes[6], bytes[8], bytes[9], bytes[10],
        bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

MobId MobId::Random()
{
    // The SMPTE label of a basic UMID whose material number is a random UUID, its length byte
    // and a zero instance number.
    static const uint8_t kPrefix[16] = { 0x06, 0x0a, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x0f, 0x00,
        0x13, 0x00, 0x00, 0x00 };
    MobId id;
    memcpy(id.bytes, kPrefix, 16);
    static std::random_device device;
    for (int i = 0; i < 16; i += 4) {
        const uint32_t value = device();
        memcpy(id.bytes + 16 + i, &value, 4);
    }
    // Replaces the high four bits and keeps the random low ones: 0x3c becomes 0x4c.
    id.bytes[16 + 7] = uint8_t((id.bytes[16 + 7] & 0x0f) | 0x40); // version 4, in Data3's high byte
    // The variant takes the top two bits, so 0xff becomes 0xbf.
    id.bytes[16 + 8] = uint8_t((id.bytes[16 + 8] & 0x3f) | 0x80);
    return id;
}

Bytes& Bytes::U8(uint8_t value)
{
    m_bytes.push_back(char(value));
    return *this;
}

Bytes& Bytes::U16(uint16_t value)
{
    for (int i = 0; i < 2; ++i)
        m_bytes.push_back(char(value >> (8 * i)));
    return *this;
}

Bytes& Bytes::U32(uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        m_bytes.push_back(char(value >> (8 * i)));
    return *this;
}

Bytes& Bytes::U64(uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        m_bytes.push_back(char(value >> (8 * i)));
    return *this;
}

Bytes& Bytes::Raw(const void* data, size_t size)
{
    m_bytes.append(static_cast<const char*>(data), size);
    return *this;
}

// The result always ends in a 16-bit zero: "A" gives 41 00 00 00, and an empty string gives just
// the two zero bytes.
Bytes& Bytes::Text(const std::string& utf8)
{
    // UTF-8 decoded by hand (invalid bytes become U+FFFD), then encoded as UTF-16LE.
    size_t i = 0;
    while (i < utf8.size()) {
        const uint8_t lead = uint8_t(utf8[i]);
        uint32_t code = 0xFFFD;
        int extra = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            extra = 3;
        }
        // The lead byte is consumed before its continuation bytes are checked. A byte that breaks
        // a sequence is not consumed and is decoded afresh: C3 41 gives U+FFFD and then "A".
        ++i;
        // Catches a stray continuation byte and leads from 0xF8 up, which matched no branch above.
        bool bad = lead >= 0x80 && extra == 0;
        for (int k = 0; k < extra; ++k, ++i) {
            if (i >= utf8.size() || (uint8_t(utf8[i]) & 0xC0) != 0x80) {
                bad = true;
                break;
            }
            code = code << 6 | (uint8_t(utf8[i]) & 0x3F);
        }
        if (bad || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            code = 0xFFFD;
        // Codes beyond 16 bits become a surrogate pair: U+1F600 leaves 0xF600, which splits into
        // D83D and DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            U16(uint16_t(0xD800 | (code >> 10)));
            U16(uint16_t(0xDC00 | (code & 0x3FF)));
        } else {
            U16(uint16_t(code));
        }
    }
    return U16(0);
}

Object& Object::Data(uint16_t pid, const std::string& value)
{
    entries.push_back({ pid, kData, value });
    return *this;
}

// The reference is packed into the property value itself: tag, key pid, one byte of key size, then
// the key. A 16-byte key gives 21 bytes.
Object& Object::Weak(uint16_t pid, const WeakRef& ref)
{
    Bytes value;
    value.U16(ref.tag).U16(ref.keyPid).U8(uint8_t(ref.key.size())).Raw(ref.key.data(), ref.key.size());
    entries.push_back({ pid, kWeakReference, value.Str() });
    return *this;
}

// The property value holds just the name; the keys go to a stream called name plus " index". One
// key size, taken from the first key, covers the whole list, so all keys must have the same
// length. An empty list is written with count and key size zero.
Object& Object::WeakCollection(uint16_t pid, const std::string& name, bool set, uint16_t tag, uint16_t keyPid,
    const std::vector<std::string>& keys)
{
    entries.push_back({ pid, uint16_t(set ? kWeakReferenceSet : kWeakReferenceVector), Bytes().Text(name).Str() });
    Bytes index;
    index.U32(uint32_t(keys.size())).U16(tag).U16(keyPid).U8(uint8_t(keys.empty() ? 0 : keys[0].size()));
    for (const std::string& key : keys)
        index.Raw(key.data(), key.size());
    // The empty path marks a stream held in memory, which WriteObject writes from its bytes.
    streams.push_back({ name + " index", index.Str(), std::string(), 0 });
    return *this;
}

// Takes over the object, which is written later as a sub-storage under the same name as the
// property value.
Object& Object::Strong(uint16_t pid, const std::string& name, ObjectPtr object)
{
    entries.push_back({ pid, kStrongReference, Bytes().Text(name).Str() });
    children.push_back({ name, std::move(object) });
    return *this;
}

// Declares an empty collection; Append fills it afterwards, finding it by pid.
Object& Object::Vector(uint16_t pid, const std::string& name)
{
    entries.push_back({ pid, kStrongReferenceVector, Bytes().Text(name).Str() });
    Collection collection;
    collection.pid = pid;
    collection.name = name;
    collections.push_back(std::move(collection));
    return *this;
}

// As Vector, but the index also records the key's pid and size and a key for each element.
Object& Object::Set(uint16_t pid, const std::string& name, uint16_t keyPid, uint8_t keySize)
{
    entries.push_back({ pid, kStrongReferenceSet, Bytes().Text(name).Str() });
    Collection collection;
    collection.pid = pid;
    collection.name = name;
    collection.set = true;
    collection.keyPid = keyPid;
    collection.keySize = keySize;
    collections.push_back(std::move(collection));
    return *this;
}

// Vector or Set must have been called for this pid first, otherwise the element is dropped without
// an error. The key is used in sets and ignored in vectors.
Object& Object::Append(uint16_t pid, ObjectPtr element, const std::string& key)
{
    for (Collection& collection : collections)
        if (collection.pid == pid) {
            collection.elements.emplace_back(std::move(element), key);
            break;
        }
    return *this;
}

// Records the path without opening it, so the file must still be readable when the object is
// written. The size is the number of bytes CopyFile will demand; a shorter file makes it fail.
Object& Object::FileStream(uint16_t pid, const std::string& name, const std::string& path, uint64_t size)
{
    entries.push_back({ pid, kDataStream, Bytes().U8(kLittleEndian).Text(name).Str() });
    streams.push_back({ name, std::string(), path, size });
    return *this;
}

// Layout: a 4-byte header, 6 bytes per entry (pid, form, length), then the values in the same
// order. No offsets are stored, so a value's place is the sum of the lengths before it. Two values
// of 3 and 5 bytes make 24 bytes, with the second starting at 19.
std::string PropertiesStream(const std::vector<Object::Entry>& entries)
{
    Bytes stream;
    stream.U8(kLittleEndian).U8(kFormatVersion).U16(uint16_t(entries.size()));
    for (const Object::Entry& entry : entries)
        stream.U16(entry.pid).U16(entry.form).U16(uint16_t(entry.value.size()));
    for (const Object::Entry& entry : entries)
        stream.Raw(entry.value.data(), entry.value.size());
    return stream.Str();
}

namespace {

// Does no bounds check; callers must know that at + 1 is inside the string. The uint8_t casts keep
// bytes from 0x80 up from being sign-extended.
uint16_t Get16(const std::string& bytes, size_t at)
{
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

uint32_t Get32(const std::string& bytes, size_t at)
{
    return uint32_t(Get16(bytes, at)) | uint32_t(Get16(bytes, at + 2)) << 16;
}

} // namespace

// The inverse of PropertiesStream. On failure, entries may hold those read so far, so use them
// only after a true result.
bool ParseProperties(const std::string& stream, std::vector<Object::Entry>& entries)
{
    entries.clear();
    if (stream.size() < 4 || uint8_t(stream[0]) != kLittleEndian || uint8_t(stream[1]) != kFormatVersion)
        return false;
    const size_t count = Get16(stream, 2);
    size_t at = 4 + count * 6;
    // The whole entry table must be present before the loop reads from it with Get16.
    if (at > stream.size())
        return false;
    for (size_t i = 0; i < count; ++i) {
        const size_t length = Get16(stream, 4 + i * 6 + 4);
        if (at + length > stream.size())
            return false;
        entries.push_back({ Get16(stream, 4 + i * 6), Get16(stream, 4 + i * 6 + 2), stream.substr(at, length) });
        at += length;
    }
    // Bytes left over after the last value make the stream invalid.
    return at == stream.size();
}

// Each path is ended by a zero pid, so no path may contain zero. The pid total counts these
// terminators: paths of two pids and one pid give 3 + 2 = 5, and a stream of 7 + 10 = 17 bytes.
// Paths carry no number of their own, so their order must be kept.
std::string ReferencedPropertiesStream(const std::vector<std::vector<uint16_t>>& paths)
{
    uint32_t pids = 0;
    for (const auto& path : paths)
        pids += uint32_t(path.size() + 1);
    Bytes stream;
    stream.U8(kLittleEndian).U16(uint16_t(paths.size())).U32(pids);
    for (const auto& path : paths) {
        for (uint16_t pid : path)
            stream.U16(pid);
        stream.U16(0);
    }
    return stream.Str();
}

bool ParseReferencedProperties(const std::string& stream, std::vector<std::vector<uint16_t>>& paths)
{
    paths.clear();
    if (stream.size() < 7 || uint8_t(stream[0]) != kLittleEndian)
        return false;
    const size_t count = Get16(stream, 1);
    const size_t pids = Get32(stream, 3);
    // The exact size match keeps the reads in the loop within the stream.
    if (stream.size() != 7 + pids * 2)
        return false;
    std::vector<uint16_t> path;
    for (size_t i = 0; i < pids; ++i) {
        const uint16_t pid = Get16(stream, 7 + i * 2);
        if (pid == 0) {
            paths.push_back(path);
            path.clear();
        } else {
            path.push_back(pid);
        }
    }
    // A path still open here lacked its terminating zero.
    return path.empty() && paths.size() == count;
}

// Returns null on failure. The caller owns the new storage and must end it with CloseStorage.
_GsfOutfile* Writer::NewStorage(_GsfOutfile* parent, const std::string& name, const Auid& classId)
{
    GsfOutput* child = gsf_outfile_new_child(parent, name.c_str(), TRUE);
    if (child)
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(child), classId.bytes);
    return reinterpret_cast<_GsfOutfile*>(child);
}

bool Writer::WriteStream(_GsfOutfile* parent, const std::string& name, const std::string& bytes)
{
    GsfOutput* stream = gsf_outfile_new_child(parent, name.c_str(), FALSE);
    if (!stream)
        return false;
    // Empty content skips the write but still leaves a stream of length zero.
    bool ok = bytes.empty() || gsf_output_write(stream, bytes.size(), reinterpret_cast<const guint8*>(bytes.data()));
    // The close stands first so that it runs even after a failed write.
    ok = gsf_output_close(stream) && ok;
    g_object_unref(stream);
    return ok;
}

namespace {

// Closes and releases the storage whatever ok says, and returns false if either the earlier work
// or the close failed. Callers pass the recursive write as the argument, so the contents are
// written before the close.
bool CloseStorage(_GsfOutfile* storage, bool ok)
{
    GsfOutput* output = GSF_OUTPUT(storage);
    ok = gsf_output_close(output) && ok;
    g_object_unref(output);
    return ok;
}

// The key is in hexadecimal: element 26 of "Mobs" is "Mobs{1a}".
std::string KeyName(const std::string& name, size_t key)
{
    char text[16];
    snprintf(text, sizeof text, "{%zx}", key);
    return name + text;
}

} // namespace

// Copies exactly stream.size bytes in pieces of at most 1 MiB, so a large file is never wholly in
// memory. Anything beyond that size in the source is left out.
bool Writer::CopyFile(_GsfOutfile* parent, const Object::Stream& stream)
{
    FILE* in = fopen(stream.path.c_str(), "rb");
    if (!in) {
        m_error = "cannot read " + stream.path;
        return false;
    }
    GsfOutput* out = gsf_outfile_new_child(parent, stream.name.c_str(), FALSE);
    bool ok = out != nullptr;
    constexpr size_t kChunk = 1 << 20;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kChunk]);
    uint64_t left = stream.size;
    while (ok && left > 0) {
        const size_t want = size_t(std::min<uint64_t>(left, kChunk));
        const size_t got = fread(buffer.get(), 1, want, in);
        // A short read means the file is smaller than the declared size or failed to read; both
        // stop the copy.
        if (got != want) {
            m_error = "cannot read " + stream.path;
            ok = false;
            break;
        }
        ok = gsf_output_write(out, got, buffer.get());
        left -= got;
    }
    fclose(in);
    if (out) {
        ok = gsf_output_close(out) && ok;
        g_object_unref(out);
    }
    // The step callback runs once per successfully copied file, after its stream is closed.
    // Returning false stops the whole write, without setting m_error here.
    if (ok && m_step && !m_step(m_context))
        ok = false;
    return ok;
}

// Writes the properties, then single children, collections and extra streams, and stops at the
// first failure. Recursion follows the strong references, so the object tree must not contain a
// cycle.
bool Writer::WriteObject(_GsfOutfile* storage, const Object& object)
{
    bool ok = WriteStream(storage, "properties", PropertiesStream(object.entries));
    for (const Object::Child& child : object.children) {
        if (!ok)
            break;
        _GsfOutfile* sub = NewStorage(storage, child.name, child.object->ClassId());
        ok = sub && CloseStorage(sub, WriteObject(sub, *child.object));
    }
    for (const Object::Collection& collection : object.collections) {
        if (!ok)
            break;
        Bytes index;
        const uint32_t count = uint32_t(collection.elements.size());
        // Local keys run from 0 to count - 1, so count is also the first unused key.
        index.U32(count).U32(count).U32(0xFFFFFFFF);
        if (collection.set)
            index.U16(collection.keyPid).U8(collection.keySize);
        for (uint32_t i = 0; i < count; ++i) {
            index.U32(i);
            if (collection.set) {
                std::string key = collection.elements[i].second;
                // Pads with zeros or cuts, because index entries have a fixed width. With 16-byte
                // keys an entry takes 24 bytes, so a set of two has an index of 15 + 48 = 63
                // bytes.
                key.resize(collection.keySize, '\0');
                index.U32(1).Raw(key.data(), key.size());
            }
        }
        ok = WriteStream(storage, collection.name + " index", index.Str());
        for (uint32_t i = 0; ok && i < count; ++i) {
            const Object& element = *collection.elements[i].first;
            // The number in the storage name must equal the local key written to the index for
            // this element.
            _GsfOutfile* sub = NewStorage(storage, KeyName(collection.name, i), element.ClassId());
            ok = sub && CloseStorage(sub, WriteObject(sub, element));
        }
    }
    for (const Object::Stream& stream : object.streams) {
        if (!ok)
            break;
        ok = stream.path.empty() ? WriteStream(storage, stream.name, stream.bytes) : CopyFile(storage, stream);
    }
    return ok;
}

// Returns false if the name is absent, names a storage or cannot be read. In the first two cases
// bytes is left unchanged.
bool ReadStream(_GsfInfile* storage, const char* name, std::string& bytes)
{
    GsfInput* input = gsf_infile_child_by_name(storage, name);
    if (!input)
        return false;
    bool ok = true;
    // The child count matters because libgsf may hand out a plain stream as an infile too, with a
    // negative count.
    if (GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0) {
        ok = false; // a storage
    } else {
        const gsf_off_t size = gsf_input_size(input);
        bytes.resize(size_t(size));
        ok = size == 0 || gsf_input_read(input, size_t(size), reinterpret_cast<guint8*>(bytes.data())) != nullptr;
    }
    g_object_unref(input);
    return ok;
}

// Copies the children of one storage into another, recursing into sub-storages and keeping names
// and class ids. The class id of the top storage is not copied, so the caller must set it. Both
// arguments stay open and owned by the caller.
bool Writer::CopyTree(_GsfInfile* from, _GsfOutfile* to)
{
    const int count = gsf_infile_num_children(from);
    for (int i = 0; i < count; ++i) {
        GsfInput* child = gsf_infile_child_by_index(from, i);
        if (!child) {
            m_error = "the template does not read";
            return false;
        }
        const char* name = gsf_infile_name_by_index(from, i);
        bool ok;
        if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
            Auid classId;
            gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(child), classId.bytes);
            _GsfOutfile* sub = NewStorage(to, name, classId);
            ok = sub && CloseStorage(sub, CopyTree(GSF_INFILE(child), sub));
        } else {
            std::string bytes;
            const gsf_off_t size = gsf_input_size(child);
            bytes.resize(size_t(size));
            // An empty stream needs no read and is still created in the copy.
            ok = size == 0 || gsf_input_read(child, size_t(size), reinterpret_cast<guint8*>(bytes.data()));
            if (!ok)
                m_error = "the template does not read";
            ok = ok && WriteStream(to, name, bytes);
        }
        // Released before the result is checked, so a failed copy does not leak the child.
        g_object_unref(child);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace Aaf
