// UString: the program's text type. UTF-8 bytes in a shared, counted record; cheap to copy and
// pass by value. Positions, lengths and comparisons are in bytes. The empty string is the null
// record pointer. Copies share the record; every writing operation makes it private first.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

class wxString;
class wxCharBuffer;
class wxArrayString;

class UString {
public:
    // The shared record. The count is atomic because worker threads hold references too.
    struct Data {
        char* text; // length + 1 bytes, NUL-terminated
        uint64_t length; // bytes, not counting the terminator
        std::atomic<uint64_t> count;
        // A hash of the bytes kept by the hash tables that look this record up, so that a text
        // is hashed once however often it is looked up; 0 while none is known. Cleared when the
        // text is changed in place (only a record with one owner is).
        mutable std::atomic<uint64_t> hash { 0 };

        // A record that takes ownership of a malloc'ed block of length + 1 bytes.
        static Data* Adopt(char* text, uint64_t length);
        static Data* Create(const char* bytes, uint64_t length);
        void AddRef() { count.fetch_add(1, std::memory_order_relaxed); }
        // Lowers the count and frees the record when it drops from 1.
        void Release();
        // A record of one's own: this one when not shared, else a fresh copy (the count of this
        // one is lowered).
        Data* Unshare();
    };

    UString() = default;
    UString(char c);
    UString(const char* text);
    UString(const char* bytes, size_t length);
    UString(wchar_t c);
    UString(const wchar_t* text);
    UString(const wxString& text);
    UString(const wxCharBuffer& buffer);
    UString(const UString& other);
    UString(UString&& other) noexcept : m_data(other.m_data) { other.m_data = nullptr; }
    ~UString();
    UString& operator=(const UString& other);
    UString& operator=(UString&& other) noexcept;

    // Access and conversion.
    const char* c_str() const { return m_data ? m_data->text : ""; }
    wxString ToWxString() const;
    size_t Length() const { return m_data ? size_t(m_data->length) : 0; }
    bool IsEmpty() const { return !m_data || m_data->length == 0; }
    char& operator[](size_t index);
    char GetChar(size_t index) const { return m_data->text[index]; }
    // The shared record (null for the empty string); for tests and counted hand-overs.
    const Data* GetData() const { return m_data; }

    // Comparison.
    // Records are compared by address, then length and kept hashes, before their bytes.
    bool operator==(const UString& other) const
    {
        if (m_data == other.m_data)
            return true;
        if (!m_data || !other.m_data || m_data->length != other.m_data->length)
            return false;
        const uint64_t a = m_data->hash.load(std::memory_order_relaxed);
        const uint64_t b = other.m_data->hash.load(std::memory_order_relaxed);
        if (a && b && a != b)
            return false;
        return SameBytes(other);
    }
    bool operator!=(const UString& other) const { return !(*this == other); }
    bool operator==(const char* text) const;
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator==(const wxString& text) const;
    bool operator!=(const wxString& text) const { return !(*this == text); }
    bool IsSameAsNoCase(const char* text) const;
    bool Matches(const UString& pattern) const;

    // Search; -1 when absent.
    long Find(char c, bool fromEnd = false) const;
    long Find(const char* text, bool fromEnd = false) const;
    long Find(char c, size_t start) const;
    long Find(const char* text, size_t start) const;
    long FindFirstOf(const UString& set) const;
    bool Contains(const char* text) const;
    bool Contains(char c) const;
    bool StartsWith(const char* prefix, UString* rest = nullptr) const;

    // Pieces.
    UString Left(size_t n) const;
    UString Right(size_t n) const;
    UString Mid(size_t start, size_t count = size_t(-1)) const;
    UString BeforeFirst(char c) const;
    UString BeforeLast(char c) const;
    UString AfterFirst(char c) const;
    UString AfterLast(char c) const;
    // Flag 1 trims the front, 2 the end; 4 widens white space to every byte from 0 to 32.
    UString Trimmed(int flags) const;
    UString Trim(bool fromEnd = true);
    UString Lower() const;
    UString Upper() const;
    UString Ellipsize(size_t n) const;
    UString ExtractValue(const UString& key) const;
    static UString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static UString FormatV(const char* format, va_list args);

    // Changes in place.
    UString& operator+=(char c);
    UString& operator+=(const char* text);
    UString& operator+=(const UString& other);
    UString& Prepend(const UString& other);
    UString& Remove(size_t start, size_t count);
    UString& Replace(char from, char to);
    UString& Replace(const char* from, const char* to);
    void Clear();
    int Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The empty string and a string holding one blank, shared by the whole process.
    static const UString& Empty();
    static const UString& Blank();

private:
    explicit UString(Data* data) : m_data(data) { }
    void Append(const char* bytes, size_t length);
    bool SameBytes(const UString& other) const;
    void MakePrivate();

    Data* m_data = nullptr;

    friend UString operator+(const UString&, char);
    friend UString operator+(const UString&, const UString&);
    friend UString operator+(const UString&, const char*);
};

UString operator+(const UString& a, char c);
UString operator+(const UString& a, const UString& b);
UString operator+(const UString& a, const char* b);

// A growable array of shared strings.
class UStringArray {
public:
    UStringArray() = default;
    explicit UStringArray(const UString& item);
    explicit UStringArray(const char* const* items);
    explicit UStringArray(const wxArrayString& items);
    UStringArray(const UStringArray& other);
    ~UStringArray() { Clear(); }
    UStringArray& operator=(const UStringArray& other);

    size_t Add(const UString& item);
    // Inserts before the first item that is not smaller, comparing case-insensitively.
    size_t AddSorted(const UString& item);
    long Index(const UString& item) const;
    UString& operator[](size_t index) { return m_items[index]; }
    const UString& operator[](size_t index) const { return m_items[index]; }
    UString& Item(size_t index) { return m_items[index]; }
    const UString& Item(size_t index) const { return m_items[index]; }
    size_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    void Clear();

private:
    void Reserve(size_t needed);

    uint64_t m_capacity = 0;
    uint64_t m_count = 0;
    UString* m_items = nullptr;
};

// Splits a text at one delimiter byte.
class UStringTokenizer {
public:
    UStringTokenizer(const UString& text, char delimiter) : m_text(text), m_delimiter(delimiter) { }
    UString GetNextToken();
    bool HasMoreTokens() const;
    bool Tokenize(UStringArray& into);

private:
    UString m_text;
    char m_delimiter;
    long m_position = -1;
};

// Defines `const UString& Function()`, a process-wide name text made on first use and never freed
// (names of properties and elements, compared by value many times over).
#define QS_NAME(Function, Text)                                                                              \
    const UString& Function()                                                                                \
    {                                                                                                        \
        static const UString* name = new UString(Text);                                                      \
        return *name;                                                                                        \
    }
