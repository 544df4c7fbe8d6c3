// The wx data objects of the program's transfers. The private formats "clip" (regions),
// "element" and "plugin" carry no addresses: a transfer holds an opaque token (process id, a
// random 128-bit nonce of the process and a serial) that is looked up in a table of counted
// objects inside this process. A token that is not found (another instance, stale, or made
// up) yields an empty object. DataObjectEx offers the private formats and file lists
// (text/uri-list); DataObjectImpl is that composite for one DataObject.
#pragma once

#include "ObjectModel/Values/Property.h"

#include <wx/dataobj.h>

#include <cstdint>

class DataObject;

// The process's table of objects handed out under tokens.
class TransferTokens {
public:
    static constexpr size_t kSize = 28; // 4 process id, 16 nonce, 8 serial

    // Records the object (counted while recorded) and writes its token; returns the serial.
    static uint64_t Register(N::Property* object, unsigned char* token);
    static void Unregister(uint64_t serial);
    // The object recorded under the token (not counted for the caller), or null.
    static N::Property* Find(const void* token, size_t length);
    static const wxDataFormat& ClipFormat(); // "application/x-quillstone-clip"
    static const wxDataFormat& ElementFormat(); // "application/x-quillstone-element"
    static const wxDataFormat& PluginFormat(); // "application/x-quillstone-plugin"
};

// Regions on the clipboard or in a drag: an object of the process and three 32-bit values.
// Its data is the token followed by b, c and a.
class RegionDataObject : public wxDataObjectSimple {
public:
    RegionDataObject(N::Property* object = nullptr, bool counted = false, int32_t a = 0, int32_t b = -1, int32_t c = -1);
    ~RegionDataObject() override;

    size_t GetDataSize() const override;
    bool GetDataHere(void* buffer) const override;
    // Takes the object of a token found in this process (counted); anything else leaves the
    // data object empty and fails.
    bool SetData(size_t length, const void* buffer) override;

    N::Property* GetObject() const { return m_object; }
    int32_t GetA() const { return m_a; }
    int32_t GetB() const { return m_b; }
    int32_t GetC() const { return m_c; }

private:
    void Clear();

    N::Property* m_object;
    bool m_counted;
    int32_t m_a, m_b, m_c;
    uint64_t m_serial = 0;
    unsigned char m_token[TransferTokens::kSize] = {};
};

class ElementDataObject : public wxDataObjectSimple {
public:
    explicit ElementDataObject(N::Element* element = nullptr);
    ~ElementDataObject() override;

    size_t GetDataSize() const override;
    bool GetDataHere(void* buffer) const override;
    bool SetData(size_t length, const void* buffer) override;
    N::Element* GetElement() const { return m_element; }

private:
    void Set(N::Element* element);

    N::Element* m_element = nullptr; // counted
    uint64_t m_serial = 0;
    unsigned char m_token[TransferTokens::kSize] = {};
};

// A format whose content travels outside the transfer: 4 bytes, never filled or read.
class DummyDataObject : public wxDataObjectSimple {
public:
    explicit DummyDataObject(const wxDataFormat& format) : wxDataObjectSimple(format) { }
    size_t GetDataSize() const override { return 4; }
    bool GetDataHere(void*) const override { return true; }
    bool SetData(size_t, const void*) override { return true; }
};

// The composite: regions (preferred), file names, plug-in, element.
class DataObjectEx : public wxDataObjectComposite {
public:
    DataObjectEx();
    ~DataObjectEx() override;

    RegionDataObject* GetRegions() const { return m_regions; }
    wxFileDataObject* GetFiles() const { return m_files; }
    ElementDataObject* GetElementPart() const { return m_element; }

private:
    RegionDataObject* m_regions;
    wxFileDataObject* m_files;
    ElementDataObject* m_element;
};

class DataObjectImpl : public DataObjectEx {
public:
    explicit DataObjectImpl(DataObject* owner) : m_owner(owner) { }
    ~DataObjectImpl() override;
    DataObject* GetOwner() const { return m_owner; }

private:
    DataObject* m_owner; // not counted
};
