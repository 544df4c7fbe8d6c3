/*
 * Lets objects travel through wx transfers as tokens that lead back to them. A data object
 * registers its object on taking it, GetDataHere copies the token out, and SetData on the
 * receiving side looks the token up and registers the object again under a serial of its own. Each
 * registration holds a reference until the data object is cleared, refilled or destroyed, so a
 * token works only as long as the data object that wrote it keeps its entry.
 */
#include "UI/Visuals/Input/DataObjectImpl.h"

#include "ObjectModel/Elements/Element.h"

#include <cstring>
#include <random>
#include <unordered_map>

#include <unistd.h>

namespace {

struct TokenTable {
    uint32_t pid = uint32_t(getpid());
    unsigned char nonce[16];
    // Starts at 1 because serial 0 means nothing was registered.
    uint64_t next = 1;
    std::unordered_map<uint64_t, N::Property*> objects; // one reference each

    TokenTable()
    {
        std::random_device random;
        // Four random 32-bit words fill the 16 bytes.
        for (size_t i = 0; i < sizeof nonce; i += 4) {
            const uint32_t word = random();
            std::memcpy(nonce + i, &word, 4);
        }
    }
};

TokenTable& Table()
{
    // Never deleted, so data objects destroyed late in program exit can still unregister.
    static auto* table = new TokenTable;
    return *table;
}

// Copying bytes lets the buffer have any alignment. The byte order is the machine's own, which is
// enough because tokens resolve only in the process that wrote them.
void PutInt32(unsigned char* at, int32_t value) { std::memcpy(at, &value, 4); }

int32_t GetInt32(const unsigned char* at)
{
    int32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

} // namespace

uint64_t TransferTokens::Register(N::Property* object, unsigned char* token)
{
    // Zeroed first, so a null object leaves no old token behind and yields serial 0, which
    // Unregister ignores.
    std::memset(token, 0, kSize);
    if (!object)
        return 0;
    TokenTable& table = Table();
    // A fork keeps the table; its tokens must not pass for the parent's.
    table.pid = uint32_t(getpid());
    // The same object registered twice gets two serials and two references, so each holder can
    // unregister without affecting the other.
    const uint64_t serial = table.next++;
    object->AddRef();
    table.objects[serial] = object;
    // Process id in bytes 0 to 3, nonce in 4 to 19, serial in 20 to 27; Find reads the same
    // offsets.
    std::memcpy(token, &table.pid, 4);
    std::memcpy(token + 4, table.nonce, 16);
    std::memcpy(token + 20, &serial, 8);
    return serial;
}

void TransferTokens::Unregister(uint64_t serial)
{
    if (!serial)
        return;
    TokenTable& table = Table();
    auto it = table.objects.find(serial);
    if (it == table.objects.end())
        return;
    N::Property* object = it->second;
    // Erased before the release, because releasing may destroy the object, and its destructor
    // could come back to this table.
    table.objects.erase(it);
    object->Release();
}

N::Property* TransferTokens::Find(const void* token, size_t length)
{
    // A longer buffer is accepted: a region transfer passes 40 bytes, of which the first 28 are
    // the token.
    if (!token || length < kSize)
        return nullptr;
    const auto* bytes = static_cast<const unsigned char*>(token);
    TokenTable& table = Table();
    uint32_t pid;
    uint64_t serial;
    std::memcpy(&pid, bytes, 4);
    std::memcpy(&serial, bytes + 20, 8);
    // Compares with the current process id and not the table's, so a forked child refuses the
    // parent's tokens although it inherited the table and nonce.
    if (pid != uint32_t(getpid()) || std::memcmp(bytes + 4, table.nonce, 16) != 0)
        return nullptr;
    auto it = table.objects.find(serial);
    return it == table.objects.end() ? nullptr : it->second;
}

const wxDataFormat& TransferTokens::ClipFormat()
{
    static const wxDataFormat* format = new wxDataFormat(wxString("application/x-quillstone-clip"));
    return *format;
}

const wxDataFormat& TransferTokens::ElementFormat()
{
    static const wxDataFormat* format = new wxDataFormat(wxString("application/x-quillstone-element"));
    return *format;
}

const wxDataFormat& TransferTokens::PluginFormat()
{
    static const wxDataFormat* format = new wxDataFormat(wxString("application/x-quillstone-plugin"));
    return *format;
}

// An uncounted object is still kept alive by its table entry; the counted flag only decides
// whether this data object holds a second reference.
RegionDataObject::RegionDataObject(N::Property* object, bool counted, int32_t a, int32_t b, int32_t c)
    : wxDataObjectSimple(TransferTokens::ClipFormat()), m_object(object), m_counted(counted), m_a(a), m_b(b), m_c(c)
{
    if (m_object && m_counted)
        m_object->AddRef();
    m_serial = TransferTokens::Register(m_object, m_token);
}

RegionDataObject::~RegionDataObject() { Clear(); }

void RegionDataObject::Clear()
{
    // For an uncounted object this may drop the last reference, so the object must not be used
    // afterwards. A counted one lives until the release below.
    TransferTokens::Unregister(m_serial);
    m_serial = 0;
    std::memset(m_token, 0, sizeof m_token);
    if (m_object && m_counted)
        m_object->Release();
    m_object = nullptr;
    m_counted = false;
}

size_t RegionDataObject::GetDataSize() const { return TransferTokens::kSize + 12; }

bool RegionDataObject::GetDataHere(void* buffer) const
{
    // The buffer must have room for GetDataSize bytes: 28 of token, then b at 28, c at 32 and a at
    // 36, 40 in all.
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::memcpy(bytes, m_token, TransferTokens::kSize);
    PutInt32(bytes + TransferTokens::kSize, m_b);
    PutInt32(bytes + TransferTokens::kSize + 4, m_c);
    PutInt32(bytes + TransferTokens::kSize + 8, m_a);
    return true;
}

bool RegionDataObject::SetData(size_t length, const void* buffer)
{
    // Clearing first means each failure below leaves no object and the default values 0, -1, -1.
    Clear();
    m_a = 0, m_b = -1, m_c = -1;
    if (length != GetDataSize())
        return false;
    N::Property* object = TransferTokens::Find(buffer, length);
    if (!object)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    m_b = GetInt32(bytes + TransferTokens::kSize);
    m_c = GetInt32(bytes + TransferTokens::kSize + 4);
    m_a = GetInt32(bytes + TransferTokens::kSize + 8);
    // Held counted, so the object stays valid as long as this data object names it.
    m_object = object;
    m_counted = true;
    m_object->AddRef();
    // The object gets a token of its own here, so it can be passed on even after the sender's
    // entry is gone.
    m_serial = TransferTokens::Register(m_object, m_token);
    return true;
}

ElementDataObject::ElementDataObject(N::Element* element) : wxDataObjectSimple(TransferTokens::ElementFormat())
{
    Set(element);
}

ElementDataObject::~ElementDataObject() { Set(nullptr); }

void ElementDataObject::Set(N::Element* element)
{
    // Counted before the old registration and reference go, since those may be the only things
    // keeping the same element alive. Null empties the data object.
    if (element)
        element->AddRef();
    TransferTokens::Unregister(m_serial);
    if (m_element)
        m_element->Release();
    m_element = element;
    m_serial = TransferTokens::Register(element, m_token);
}

size_t ElementDataObject::GetDataSize() const { return TransferTokens::kSize; }

bool ElementDataObject::GetDataHere(void* buffer) const
{
    std::memcpy(buffer, m_token, TransferTokens::kSize);
    return true;
}

bool ElementDataObject::SetData(size_t length, const void* buffer)
{
    // The length must be exactly 28. The cast turns down a token that names an object other than
    // an element, and then the old content is dropped too.
    N::Element* element = length == GetDataSize() ? dynamic_cast<N::Element*>(TransferTokens::Find(buffer, length)) : nullptr;
    Set(element);
    return element != nullptr;
}

// The composite owns and deletes the parts added to it; the members only point at them, so they
// must not be deleted here.
DataObjectEx::DataObjectEx()
{
    m_regions = new RegionDataObject;
    m_files = new wxFileDataObject;
    m_element = new ElementDataObject;
    Add(m_regions, true);
    Add(m_files);
    Add(new DummyDataObject(TransferTokens::PluginFormat()));
    Add(m_element);
}

DataObjectEx::~DataObjectEx() = default;

DataObjectImpl::~DataObjectImpl() = default;
