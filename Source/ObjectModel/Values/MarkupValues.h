// Value types of markup and element trees: Time (milliseconds), Date (a day number), Uri (an
// address resolved against a base) and N::ByteArray (binary data written as hexadecimal).
#pragma once

#include "ObjectModel/Values/PropertyType.h"

#include <cstddef>
#include <cstdint>

// A duration or time of day in milliseconds. Its text form ("0:05", "5.500", "1:02:03.004")
// differs from the session's time text.
class Time : public N::Property {
public:
    explicit Time(int ms);
    int GetMilliseconds() const { return GetInt32(); }
};

// A calendar day: 1 is 1970-01-01, 2 the day after, and so on.
class Date : public N::Property {
public:
    explicit Date(int day);
    int GetDay() const { return GetInt32(); }
};

// A resource address. A new Uri takes the current base; relative texts resolve against it.
class Uri : public N::Property {
public:
    explicit Uri(const UString& text);
    Uri(const Uri& other);
    ~Uri() override;

    const UString& GetText() const { return m_text; }
    const Uri* GetBase() const { return m_base; }
    // The text, or base + "/" + text when the text is relative and the base has a text.
    UString GetAbsolutePath() const;

    // Makes a Uri the base of Uris made from now on (null for none). Not counted: when the
    // current base is destroyed, its own base becomes current.
    static void SetCurrentBase(const Uri* base);
    static const Uri* GetCurrentBase();
    // The process-wide empty Uri.
    static const Uri* GetEmpty();

private:
    UString m_text;
    const Uri* m_base = nullptr;
};

// While it lives, new Uris take a Uri of a document's folder as their base, so that relative
// addresses read from the document resolve against its folder; then the earlier base is current
// again. A reader of a markup file keeps one around the parse.
class UriBaseScope {
public:
    explicit UriBaseScope(const UString& folder);
    ~UriBaseScope();
    UriBaseScope(const UriBaseScope&) = delete;
    UriBaseScope& operator=(const UriBaseScope&) = delete;

    // The folder part of a document path: the text before its last "/", empty when it has none.
    static UString FolderOf(const UString& path);

private:
    const Uri* m_base;
    const Uri* m_previous;
};

namespace N {

// Binary data; the value word is the byte count, the extra word the owned buffer.
class ByteArray : public Property {
public:
    ByteArray(const void* bytes, size_t count);
    ~ByteArray() override;
    size_t GetSize() const { return size_t(uint32_t(GetWord())); }
    const uint8_t* GetData() const { return reinterpret_cast<const uint8_t*>(GetExtra()); }
};

PropertyType* GetByteArrayType(); // "ByteArray"

} // namespace N

N::PropertyType* GetTimeType(); // "Time"
N::PropertyType* GetDateType(); // "Date"
N::PropertyType* GetUriType(); // "Uri"
