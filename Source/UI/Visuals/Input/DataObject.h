// DataObject: the markup UI's carrier of transferred data. It holds a value of the program's
// own (an element, regions, text) for transfers inside the process, and reads what the current
// clipboard offers (text, file lists as text/uri-list, and the private formats, whose tokens
// count only inside this process). The current clipboard is the drag being offered while a drag
// is over one of the program's windows, else the desktop clipboard.
//
// The clipboard object: the program writes the text forms of a copy, then hands its own data
// object to SetClipboard; a later paste in the program gets that very object back for as long
// as no other program changed the clipboard (its change count says so).
#pragma once

#include "ObjectModel/Elements/Element.h"
#include "ObjectModel/Elements/EventHandler.h"

class DataObjectImpl;
class DropTargetImpl;

class DataObject : public N::Element {
public:
    // The clipboard a data object reads: the desktop clipboard, or the drag being offered.
    enum : int { kGeneralPasteboard = -1, kDragPasteboard = 1 };

    DataObject();
    // Carries the value (as Property::Acquire gives it) or the element (counted).
    explicit DataObject(const N::Property& value);
    explicit DataObject(N::Element* element);
    // Over a clipboard (one reference for the caller).
    static DataObject* OverPasteboard(int marker);
    ~DataObject() override;

    using N::Element::GetValue;
    // The carried value: given at construction, else the element's "Value", else for a data
    // object over a clipboard the object a private format's token names in this process.
    N::Property* GetValue();
    int GetPasteboardMarker() const { return m_marker; }
    // The wx form, made on first call and deleted with the data object (wx drag sources only
    // borrow it).
    DataObjectImpl* GetDataObjectImpl();

    // "FileDrop": a file list (text/uri-list) is offered; "Text" or "UnicodeText": text is
    // offered; every other format (bitmaps, elements, the music-library metadata) answers false.
    bool ContainsFormat(const N::Property* format);
    bool ContainsFileDrop();
    bool ContainsBitmap();
    bool ContainsText();
    // The offered file paths, in a list shared by all callers and refilled by each call.
    const UStringArray& GetFileDropList();
    // Empty for every format: no format offers text of its own here.
    UString GetDataText(const N::Property* format);

    // Called with the data object and an element whose "File" is a path, once per promised file
    // received. File promises do not exist here, so it never fires.
    N::EventHandler FileReceived;

    // The clipboard.
    static UString GetClipboardText();
    static void SetClipboardText(const UString& text);
    // Writes the text as the clipboard's plain text, whatever text format is named (not for
    // "Element"); the clipboard is not cleared first.
    static void SetClipboardTextWithFormat(const UString& text, const N::Property* textFormat);
    // Clears the clipboard unless keep is set.
    static void BeginClipboardWrite(bool keep);
    static void EndClipboardWrite() { }
    // The clipboard's data object, kept by the cache (the caller does not release it).
    static DataObject* GetClipboard();
    static void SetClipboard(DataObject* data);
    static void ClearClipboard();

    // The drag being offered over one of the program's windows, set by its drop target while
    // the drag hovers and until its data was handled; null otherwise.
    static void SetDragPasteboard(DropTargetImpl* target);
    static DropTargetImpl* GetDragPasteboard();

private:
    explicit DataObject(int marker);
    bool UsesDrag() const;

    DataObjectImpl* m_impl = nullptr;
    int m_marker = kGeneralPasteboard;
    N::Property* m_value = nullptr; // counted
    bool m_valueRead = false;
    UStringArray m_promisedTypes;
};

N::PropertyType* GetDataObjectType(); // "DataObject", base "Element"
