/*
 * Carries a transferred value and answers what a drag or the desktop clipboard offers. Each read
 * picks its source by the marker: a drag object asks the drop target set through
 * SetDragPasteboard, and a general one opens the desktop clipboard briefly for that one read. The
 * program's own clipboard object sits in a cache that is valid only while the change count stays
 * the same. SetClipboard records the count at the time of the call, so it belongs after the writes
 * that go with it.
 */
#include "UI/Visuals/Input/DataObject.h"

#include "Platform/ClipboardChangeCount.h"
#include "Platform/ClipboardText.h"
#include "UI/Visuals/Input/DataFormat.h"
#include "UI/Visuals/Input/DataObjectImpl.h"
#include "UI/Visuals/Input/DropTargetImpl.h"

#include <wx/clipbrd.h>
#include <wx/log.h>

namespace {

class DataObjectTypeImpl : public N::ElementTypeImpl {
public:
    DataObjectTypeImpl() : ElementTypeImpl(UString("DataObject"), N::GetElementType()) { }
    N::Property* CreateInstance() const override { return new DataObject; }
};

DataObject* g_clipboard = nullptr; // one reference
// The change count at which g_clipboard was stored; a different count makes the cached object
// stale.
uint64_t g_clipboardCount = 0;
DropTargetImpl* g_dragPasteboard = nullptr;

// Opens the desktop clipboard for the scope of one read or write.
class ClipboardScope {
public:
    // Opening fails when there is no clipboard or it cannot be had; callers must test IsOpen, and
    // the destructor closes only what was opened here.
    ClipboardScope() : m_open(wxTheClipboard && wxTheClipboard->Open()) { }
    ~ClipboardScope()
    {
        if (m_open)
            wxTheClipboard->Close();
    }
    bool IsOpen() const { return m_open; }

private:
    bool m_open;
};

bool ClipboardHas(const wxDataFormat& format)
{
    ClipboardScope scope;
    return scope.IsOpen() && wxTheClipboard->IsSupported(format);
}

// False covers a clipboard that would not open, a format not on offer and a failed transfer alike.
// The data object is not touched unless the format is supported.
bool ClipboardRead(wxDataObject& data, const wxDataFormat& format)
{
    ClipboardScope scope;
    return scope.IsOpen() && wxTheClipboard->IsSupported(format) && wxTheClipboard->GetData(data);
}

UString FromWx(const wxString& text) { return UString(text.utf8_str().data()); }

} // namespace

// Leaves the value unread and the marker at the desktop clipboard, so the first GetValue looks
// there when the element has no "Value".
DataObject::DataObject() : Element(GetDataObjectType()) { }

DataObject::DataObject(const N::Property& value) : Element(GetDataObjectType())
{
    m_value = N::Property::Acquire(&value);
    m_valueRead = true;
}

// A null element also counts as a value already read: GetValue then returns null without asking
// the element's "Value" or a clipboard.
DataObject::DataObject(N::Element* element) : Element(GetDataObjectType())
{
    if (element)
        element->AddRef();
    m_value = element;
    m_valueRead = true;
}

DataObject::DataObject(int marker) : Element(GetDataObjectType()), m_marker(marker) { }

DataObject* DataObject::OverPasteboard(int marker) { return new DataObject(marker); }

DataObject::~DataObject()
{
    delete m_impl;
    if (m_value)
        m_value->Release();
}

// False for a drag object while no drag is set, so callers must handle that case apart from the
// desktop clipboard.
bool DataObject::UsesDrag() const { return m_marker != kGeneralPasteboard && g_dragPasteboard; }

N::Property* DataObject::GetValue()
{
    if (m_valueRead)
        return m_value;
    // Set before the lookup, so a null result is remembered too and the source is asked only once.
    // A later change of the clipboard needs a new data object, which GetClipboard makes.
    m_valueRead = true;
    if (N::Property* value = GetValue(N::Names::Value())) {
        m_value = N::Property::Acquire(value);
        return m_value;
    }
    if (UsesDrag()) {
        DataObjectEx* received = g_dragPasteboard->GetReceived();
        N::Property* object = nullptr;
        // An element wins over regions. Both are only borrowed from the received data, hence the
        // reference taken below for m_value.
        if (received && received->GetElementPart()->GetElement())
            object = received->GetElementPart()->GetElement();
        else if (received)
            object = received->GetRegions()->GetObject();
        if (object)
            object->AddRef();
        m_value = object;
        return m_value;
    }
    if (m_marker == kGeneralPasteboard) {
        // These locals drop their references at the end of the block, so the one for m_value must
        // be taken before that. Each read opens and closes the clipboard separately.
        ElementDataObject element;
        RegionDataObject regions;
        N::Property* object = nullptr;
        if (ClipboardRead(element, TransferTokens::ElementFormat()))
            object = element.GetElement();
        else if (ClipboardRead(regions, TransferTokens::ClipFormat()))
            object = regions.GetObject();
        if (object)
            object->AddRef();
        m_value = object;
    }
    return m_value;
}

DataObjectImpl* DataObject::GetDataObjectImpl()
{
    // The wx form keeps an uncounted pointer back to this object, which is why the destructor
    // deletes it.
    if (!m_impl)
        m_impl = new DataObjectImpl(this);
    return m_impl;
}

bool DataObject::ContainsFormat(const N::Property* format)
{
    const bool files = N::IsSameObject(format, DataFormat::Get("FileDrop"));
    const bool text = N::IsSameObject(format, DataFormat::Get("Text"))
        || N::IsSameObject(format, DataFormat::Get("UnicodeText"));
    if (!files && !text)
        return false;
    // A drag is judged by its one offered format: when that is file names, "FileDrop" answers true
    // and "Text" false.
    if (UsesDrag()) {
        const wxDataFormat offered = g_dragPasteboard->GetOfferedFormat();
        return files ? offered == wxDataFormat(wxDF_FILENAME) : offered == wxDataFormat(wxDF_UNICODETEXT);
    }
    // A drag object without a drag offers nothing; the desktop clipboard must not answer in its
    // place.
    if (m_marker != kGeneralPasteboard)
        return false;
    return ClipboardHas(files ? wxDataFormat(wxDF_FILENAME) : wxDataFormat(wxDF_UNICODETEXT));
}

bool DataObject::ContainsFileDrop() { return ContainsFormat(DataFormat::Get("FileDrop")); }

bool DataObject::ContainsBitmap() { return false; }

bool DataObject::ContainsText() { return ContainsFormat(DataFormat::Get("Text")); }

const UStringArray& DataObject::GetFileDropList()
{
    static auto* list = new UStringArray;
    // Emptied before a source is chosen, so a failed read or a drag without received data gives an
    // empty list and not the paths of the last call. A caller that keeps paths must copy them.
    list->Clear();
    wxArrayString names;
    if (UsesDrag()) {
        if (DataObjectEx* received = g_dragPasteboard->GetReceived())
            names = received->GetFiles()->GetFilenames();
    } else if (m_marker == kGeneralPasteboard) {
        wxFileDataObject files;
        if (ClipboardRead(files, wxDataFormat(wxDF_FILENAME)))
            names = files.GetFilenames();
    }
    for (const wxString& name : names) {
        wxLogDebug("Transferred file: %s", name);
        list->Add(FromWx(name));
    }
    return *list;
}

UString DataObject::GetDataText(const N::Property*) { return UString(); }

UString DataObject::GetClipboardText()
{
    wxTextDataObject text;
    if (!ClipboardRead(text, wxDataFormat(wxDF_UNICODETEXT)))
        return UString();
    return FromWx(text.GetText());
}

void DataObject::SetClipboardText(const UString& text)
{
    SetClipboardTextWithFormat(text, TextDataFormat::Get("Text"));
}

void DataObject::SetClipboardTextWithFormat(const UString& text, const N::Property* textFormat)
{
    if (N::IsSameObject(TextDataFormat::ToDataFormat(textFormat), DataFormat::Get("Element")))
        return;
    ClipboardScope scope;
    // When the clipboard cannot be opened, nothing is written and no change is noted. On success
    // wx takes ownership of the text object passed to AddData.
    if (!scope.IsOpen())
        return;
    // An empty text object of wx would offer text and then serve none.
    if (text.IsEmpty())
        SetEmptyClipboardText();
    else
        wxTheClipboard->AddData(new wxTextDataObject(wxString::FromUTF8(text.c_str())));
    ClipboardChangeCount::NoteOwnChange();
}

void DataObject::BeginClipboardWrite(bool keep)
{
    if (keep)
        return;
    ClipboardScope scope;
    if (scope.IsOpen())
        wxTheClipboard->Clear();
    ClipboardChangeCount::NoteOwnChange();
}

// With an object stored at count 7, calls return it while the count is 7. At 8 it is released and
// replaced by a new one that has read nothing yet. A pointer held across such a change needs its
// own reference.
DataObject* DataObject::GetClipboard()
{
    const uint64_t count = ClipboardChangeCount::Get();
    if (g_clipboard && g_clipboardCount == count)
        return g_clipboard;
    g_clipboardCount = count;
    if (g_clipboard)
        g_clipboard->Release();
    g_clipboard = OverPasteboard(kGeneralPasteboard);
    return g_clipboard;
}

void DataObject::SetClipboard(DataObject* data)
{
    // The new object is counted before the old one is released, so passing the object already
    // cached does not destroy it.
    if (data)
        data->AddRef();
    if (g_clipboard)
        g_clipboard->Release();
    g_clipboard = data;
    g_clipboardCount = ClipboardChangeCount::Get();
}

void DataObject::ClearClipboard()
{
    if (g_clipboard)
        g_clipboard->Release();
    // With no cached object, the next GetClipboard makes a new one whatever the count says.
    g_clipboard = nullptr;
    ClipboardScope scope;
    if (scope.IsOpen())
        wxTheClipboard->Clear();
    ClipboardChangeCount::NoteOwnChange();
}

void DataObject::SetDragPasteboard(DropTargetImpl* target) { g_dragPasteboard = target; }

DropTargetImpl* DataObject::GetDragPasteboard() { return g_dragPasteboard; }

N::PropertyType* GetDataObjectType()
{
    static N::PropertyType* type = new DataObjectTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetDataObjectType(), true);
}
