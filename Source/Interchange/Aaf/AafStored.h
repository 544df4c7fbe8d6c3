// The stored-object layer of AAF files: objects kept in a compound file, one storage per
// object (its class id on the storage) holding a "properties" stream of the object's property
// values. Strong references are child storages, strong-reference vectors and sets are index
// streams beside their element storages, weak references name a path of the root's
// "referenced properties" table and the key of the target, texts are UTF-16LE.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct _GsfInfile;
struct _GsfOutfile;

namespace Aaf {

// A 16-byte identifier in its stored byte order: Data1, Data2, Data3 little-endian, Data4 as is.
struct Auid {
    uint8_t bytes[16] = {};

    static Auid Guid(uint32_t d1, uint16_t d2, uint16_t d3, const uint8_t (&d4)[8]);
    // A SMPTE universal label as an identifier: its last eight bytes lead.
    static Auid Label(const uint8_t (&label)[16]);
    bool operator==(const Auid& other) const;
    bool operator<(const Auid& other) const;
    std::string Text() const;
};

// The 32-byte material identifier of a mob: a basic UMID around a random material number.
struct MobId {
    uint8_t bytes[32] = {};
    static MobId Random();
};

// Stored forms of the properties stream.
enum StoredForm : uint16_t {
    kData = 0x82,
    kDataStream = 0x42,
    kStrongReference = 0x22,
    kStrongReferenceVector = 0x32,
    kStrongReferenceSet = 0x3A,
    kWeakReference = 0x02,
    kWeakReferenceVector = 0x12,
    kWeakReferenceSet = 0x1A,
};

// The header bytes of a properties stream: little-endian byte order mark, format version.
constexpr uint8_t kLittleEndian = 0x4C;
constexpr uint8_t kFormatVersion = 0x20;

// Little-endian value bytes.
class Bytes {
public:
    Bytes& U8(uint8_t value);
    Bytes& U16(uint16_t value);
    Bytes& U32(uint32_t value);
    Bytes& U64(uint64_t value);
    Bytes& I16(int16_t value) { return U16(uint16_t(value)); }
    Bytes& I32(int32_t value) { return U32(uint32_t(value)); }
    Bytes& I64(int64_t value) { return U64(uint64_t(value)); }
    Bytes& Raw(const void* data, size_t size);
    Bytes& Id(const Auid& id) { return Raw(id.bytes, 16); }
    // UTF-8 text as UTF-16LE with its terminating zero.
    Bytes& Text(const std::string& utf8);
    const std::string& Str() const { return m_bytes; }

private:
    std::string m_bytes;
};

class Object;
using ObjectPtr = std::unique_ptr<Object>;

// A weak reference: a tag of the referenced-properties table, the key property and the key.
struct WeakRef {
    uint16_t tag = 0;
    uint16_t keyPid = 0;
    std::string key;
};

// One object to write: its class, its values in the order given, its strong references.
class Object {
public:
    explicit Object(const Auid& classId) : m_class(classId) { }

    const Auid& ClassId() const { return m_class; }

    Object& Data(uint16_t pid, const std::string& value);
    Object& Data(uint16_t pid, const Bytes& value) { return Data(pid, value.Str()); }
    Object& Text(uint16_t pid, const std::string& utf8) { return Data(pid, Bytes().Text(utf8)); }
    Object& Id(uint16_t pid, const Auid& id) { return Data(pid, Bytes().Id(id)); }
    Object& U8(uint16_t pid, uint8_t v) { return Data(pid, Bytes().U8(v)); }
    Object& U32(uint16_t pid, uint32_t v) { return Data(pid, Bytes().U32(v)); }
    Object& I32(uint16_t pid, int32_t v) { return Data(pid, Bytes().I32(v)); }
    Object& I64(uint16_t pid, int64_t v) { return Data(pid, Bytes().I64(v)); }
    Object& Rational(uint16_t pid, int32_t numerator, int32_t denominator)
    {
        return Data(pid, Bytes().I32(numerator).I32(denominator));
    }
    Object& Weak(uint16_t pid, const WeakRef& ref);
    // A weak-reference vector or set: every key of the same table path and key property.
    Object& WeakCollection(uint16_t pid, const std::string& name, bool set, uint16_t tag, uint16_t keyPid,
        const std::vector<std::string>& keys);
    Object& Strong(uint16_t pid, const std::string& name, ObjectPtr object);
    // A vector of strong references; elements are appended with Append.
    Object& Vector(uint16_t pid, const std::string& name);
    // A set of strong references identified by the key property of its elements.
    Object& Set(uint16_t pid, const std::string& name, uint16_t keyPid, uint8_t keySize);
    // Appends an element to the vector or set of the property; for a set, key is its identity.
    Object& Append(uint16_t pid, ObjectPtr element, const std::string& key = std::string());
    // A data stream: its bytes come from the file at the path (size bytes from the start).
    Object& FileStream(uint16_t pid, const std::string& name, const std::string& path, uint64_t size);

    struct Entry {
        uint16_t pid;
        uint16_t form;
        std::string value;
    };
    struct Child {
        std::string name;
        ObjectPtr object;
    };
    struct Collection {
        uint16_t pid = 0;
        std::string name;
        bool set = false;
        uint16_t keyPid = 0;
        uint8_t keySize = 0;
        std::vector<std::pair<ObjectPtr, std::string>> elements;
    };
    struct Stream {
        std::string name;
        std::string bytes; // a stream of the object's own bytes, or
        std::string path;  // one copied from this file
        uint64_t size = 0;
    };

    std::vector<Entry> entries;
    std::vector<Child> children;
    std::vector<Collection> collections;
    std::vector<Stream> streams;

private:
    Auid m_class;
};

// The properties stream of an object's entries.
std::string PropertiesStream(const std::vector<Object::Entry>& entries);

// Parsed properties stream; false when it does not parse to its end.
bool ParseProperties(const std::string& stream, std::vector<Object::Entry>& entries);

// The "referenced properties" table: paths of property ids from the root, each ending in 0.
std::string ReferencedPropertiesStream(const std::vector<std::vector<uint16_t>>& paths);
bool ParseReferencedProperties(const std::string& stream, std::vector<std::vector<uint16_t>>& paths);

// Writes objects into a compound file. Each stream copied from a file is reported to the
// callback once written; the callback stops the write by returning false.
class Writer {
public:
    using StepCallback = bool (*)(void* context);
    Writer(_GsfOutfile* root, StepCallback step = nullptr, void* context = nullptr)
        : m_root(root), m_step(step), m_context(context)
    {
    }

    // Writes the object into the storage (its class id set on it); false on a failure (a file
    // that could not be read names itself in Error()).
    bool WriteObject(_GsfOutfile* storage, const Object& object);
    // A new child storage with the class id.
    static _GsfOutfile* NewStorage(_GsfOutfile* parent, const std::string& name, const Auid& classId);
    static bool WriteStream(_GsfOutfile* parent, const std::string& name, const std::string& bytes);
    // Copies a storage tree of a compound file being read, with its class ids.
    bool CopyTree(_GsfInfile* from, _GsfOutfile* to);
    const std::string& Error() const { return m_error; }

private:
    bool CopyFile(_GsfOutfile* parent, const Object::Stream& stream);

    _GsfOutfile* m_root;
    StepCallback m_step;
    void* m_context;
    std::string m_error;
};

// Reads a whole stream of a storage being read; false when it is no stream or does not read.
bool ReadStream(_GsfInfile* storage, const char* name, std::string& bytes);

} // namespace Aaf
