/*
 * Holds reference-counted UTF-8 text, with an array of such strings and a tokenizer built on top.
 * A string points to a record carrying bytes, length, count and a cached hash; copies share that
 * record, and code that edits in place first calls MakePrivate to get a record of its own. Wide
 * text is converted at the edges by FromWide and ToWide, while searching, cutting and replacing
 * work on bytes, so positions and lengths are byte counts. Pieces are cut by Left, Right and Mid,
 * which share the record when the whole text is asked for. Running out of memory shows as a null
 * record or an unchanged text rather than an exception from the record code.
 */
#include "UString.h"

#include "Foundation/Text/ShortBytes.h"
#include "Foundation/Text/TextUtils.h"

#include <wx/arrstr.h>
#include <wx/buffer.h>
#include <wx/string.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <cwctype>
#include <new>

namespace {

// FromWide and ToWide treat one wchar_t as one whole code point; with 16-bit units, characters
// beyond U+FFFF would arrive as surrogate pairs and be replaced.
static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32 here");

constexpr uint32_t kReplacement = 0xFFFD;

// Code points UTF-8 cannot carry (surrogates, beyond U+10FFFF) are written as U+FFFD: wx's own
// converter accepts them on the way in and asserts on the way out.
inline uint32_t Encodable(uint32_t c)
{
    return (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF ? kReplacement : c;
}

// Converts wide text to a record; null when there is nothing to convert.
UString::Data* FromWide(const wchar_t* text, size_t count)
{
    if (!text || count == 0)
        return nullptr;
    std::string bytes;
    // One byte per character is exact for ASCII; other text makes the buffer grow.
    bytes.reserve(count);
    for (size_t i = 0; i < count; ++i)
        AppendUtf8(bytes, Encodable(uint32_t(text[i])));
    return UString::Data::Create(bytes.data(), bytes.size());
}

// Decodes UTF-8 to wide text; each byte of a malformed, overlong, surrogate or out-of-range
// sequence becomes U+FFFD, so damaged text keeps its readable parts.
wxString ToWide(const unsigned char* p, size_t n)
{
    std::wstring wide;
    // A byte yields at most one character, so n places are enough; made counts those really used
    // and cuts the result at the end.
    wide.resize(n);
    size_t made = 0;
    size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            wide[made++] = wchar_t(b);
            ++i;
            continue;
        }
        size_t extra = 0;
        uint32_t c = 0;
        uint32_t least = 0;
        // C0 and C1 could only begin overlong forms, and F5 upwards only values beyond U+10FFFF,
        // so neither is accepted as a lead byte. They and stray continuation bytes leave extra at
        // 0, which marks the sequence as bad.
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1, c = b & 0x1F, least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2, c = b & 0x0F, least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3, c = b & 0x07, least = 0x10000;
        }
        bool ok = extra > 0;
        for (size_t k = 1; ok && k <= extra; ++k) {
            // The bounds test comes first, so a sequence cut off by the end of the text is
            // rejected without reading past it.
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (p[i + k] & 0x3F);
        }
        // The shape alone is not enough: E0 80 AF decodes to 0x2F, below the 0x800 that three
        // bytes must reach, and ED A0 80 decodes to the surrogate 0xD800.
        if (ok && (c < least || Encodable(c) != c))
            ok = false;
        if (ok) {
            wide[made++] = wchar_t(c);
            i += extra + 1;
        } else {
            wide[made++] = wchar_t(kReplacement);
            // Only the offending byte is skipped, so a good character right behind it is still
            // read. E0 80 AF thus gives three U+FFFD, while E0 followed by "A" gives one and then
            // "A".
            ++i;
        }
    }
    return wxString(wide.data(), made);
}

// The wide set takes every byte up to 32, control characters included; the narrow one takes the
// blank and 9 to 13 (tab to carriage return). The parameter is unsigned so that UTF-8 bytes from
// 128 up do not compare as negative and pass for blanks.
bool IsBlank(unsigned char c, bool wide)
{
    if (wide)
        return c <= 32;
    return c == ' ' || (c >= 9 && c <= 13);
}

} // namespace

// ---- Data ----

// Records live in malloc'ed blocks. A record made by Create keeps its text in the same block,
// right after itself (one allocation per text); an adopted block, or text grown in place, is a
// block of its own.
namespace {

// Besides locating the text, this address is the test for ownership: a text pointer equal to it
// belongs to the record's block and must not be passed to free or realloc.
char* InlineText(UString::Data* data)
{
    return reinterpret_cast<char*>(data + 1);
}

// Gives the text its own block, so that it can be reallocated; false when memory ran out.
bool DetachInlineText(UString::Data* data)
{
    if (data->text != InlineText(data))
        return true;
    // The extra byte carries the terminator along. The inline copy stays behind unused until the
    // record itself is freed.
    char* own = static_cast<char*>(malloc(data->length + 1));
    if (!own)
        return false;
    memcpy(own, data->text, data->length + 1);
    data->text = own;
    return true;
}

} // namespace

// Takes ownership of a malloc'ed, NUL-terminated text whose length leaves out the terminator. The
// text is freed here even when no record can be made, so the caller must not free it after either
// outcome.
UString::Data* UString::Data::Adopt(char* text, uint64_t length)
{
    void* block = malloc(sizeof(Data));
    if (!block) {
        free(text);
        return nullptr;
    }
    Data* data = new (block) Data;
    data->text = text;
    data->length = length;
    data->count.store(1, std::memory_order_relaxed);
    return data;
}

// Copies the bytes and adds the terminator, so the source needs none. The record starts with a
// count of one, which belongs to the caller.
UString::Data* UString::Data::Create(const char* bytes, uint64_t length)
{
    void* block = malloc(sizeof(Data) + length + 1);
    if (!block)
        return nullptr;
    Data* data = new (block) Data;
    char* text = InlineText(data);
    if (length)
        memcpy(text, bytes, length);
    text[length] = '\0';
    data->text = text;
    data->length = length;
    data->count.store(1, std::memory_order_relaxed);
    return data;
}

void UString::Data::Release()
{
    // fetch_sub gives the count before the subtraction, so 1 means this was the last holder. The
    // acquire-release order makes other threads' earlier use of the record complete before it is
    // freed.
    if (count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        if (text != InlineText(this))
            free(text);
        // The record was built by placement new in a malloc'ed block, so it is destroyed by hand
        // and then freed; delete would not match.
        this->~Data();
        free(this);
    }
}

// Trades the caller's reference for one to a record nobody else holds. The old reference is given
// up even when the copy fails and null comes back, so the caller must store the result in place of
// its old pointer.
UString::Data* UString::Data::Unshare()
{
    if (count.load(std::memory_order_acquire) == 1)
        return this;
    Data* copy = Create(text, length);
    Release();
    return copy;
}

// ---- construction ----

UString::UString(char c)
{
    if (c)
        m_data = Data::Create(&c, 1);
}

UString::UString(const char* text)
{
    if (text && *text)
        m_data = Data::Create(text, strlen(text));
}

UString::UString(const char* bytes, size_t length)
{
    if (bytes && length)
        m_data = Data::Create(bytes, length);
}

UString::UString(wchar_t c)
{
    if (c)
        m_data = FromWide(&c, 1);
}

UString::UString(const wchar_t* text)
{
    if (text)
        m_data = FromWide(text, wcslen(text));
}

UString::UString(const wxString& text)
{
    if (!text.empty())
        m_data = FromWide(text.wc_str(), text.length());
}

UString::UString(const wxCharBuffer& buffer)
{
    // The buffer's text is taken up to its first NUL, whatever size the buffer has.
    const char* bytes = buffer.data();
    if (bytes && *bytes)
        m_data = Data::Create(bytes, strlen(bytes));
}

UString::UString(const UString& other) : m_data(other.m_data)
{
    if (m_data)
        m_data->AddRef();
}

UString::~UString()
{
    if (m_data)
        m_data->Release();
}

UString& UString::operator=(const UString& other)
{
    // Comparing records instead of object addresses covers self-assignment as well as two strings
    // that already share a record; in both cases the count stays untouched.
    if (m_data != other.m_data) {
        if (other.m_data)
            other.m_data->AddRef();
        if (m_data)
            m_data->Release();
        m_data = other.m_data;
    }
    return *this;
}

UString& UString::operator=(UString&& other) noexcept
{
    if (this != &other) {
        if (m_data)
            m_data->Release();
        // The reference moves over without a change of count, and the source is nulled so that its
        // destructor does not release the same record again.
        m_data = other.m_data;
        other.m_data = nullptr;
    }
    return *this;
}

const UString& UString::Empty()
{
    static const UString empty;
    return empty;
}

const UString& UString::Blank()
{
    static const UString blank(' ');
    return blank;
}

// ---- access ----

wxString UString::ToWxString() const
{
    if (IsEmpty())
        return wxString();
    return ToWide(reinterpret_cast<const unsigned char*>(m_data->text), size_t(m_data->length));
}

// Must run before any write to the bytes, or the change would show in every string sharing the
// record. Pointers into the text taken earlier may afterwards belong to the old record. When the
// copy cannot be made, m_data becomes null.
void UString::MakePrivate()
{
    if (m_data) {
        m_data = m_data->Unshare();
        // Every change in place comes through here: a hash kept for the old text is gone.
        if (m_data)
            m_data->hash.store(0, std::memory_order_relaxed);
    }
}

char& UString::operator[](size_t index)
{
    // The returned reference may be written to, so even a plain read through this overload
    // unshares the text. The string must hold a record and the index is not checked.
    MakePrivate();
    return m_data->text[index];
}

// ---- comparison ----

bool UString::SameBytes(const UString& other) const
{
    // Most texts compared are names of a few bytes.
    return SameShortBytes(m_data->text, other.m_data->text, m_data->length);
}

bool UString::operator==(const char* text) const
{
    if (!text)
        return IsEmpty();
    if (IsEmpty())
        return false;
    return strcmp(m_data->text, text) == 0;
}

bool UString::operator==(const wxString& text) const
{
    if (IsEmpty())
        return text.empty();
    // Decoding makes at most one character per byte, so a text with fewer bytes than the other has
    // characters cannot be equal. This spares the conversion.
    if (m_data->length < text.length())
        return false;
    return ToWxString() == text;
}

bool UString::IsSameAsNoCase(const char* text) const
{
    if (IsEmpty())
        return !text || !*text;
    if (!text)
        return false;
    return strcasecmp(m_data->text, text) == 0;
}

bool UString::Matches(const UString& pattern) const
{
    const char* p = pattern.c_str();
    // Without a wildcard the pattern is an ordinary text, and equality decides.
    if (!strpbrk(p, "*?"))
        return *this == pattern;
    const char* t = c_str();
    size_t tlen = Length();
    size_t ti = 0;
    while (ti < tlen) {
        if (*p == '\0')
            return false;
        if (*p == '*') {
            if (p[1] == '\0')
                return true;
            // The rest of the pattern, taken literally, must occur; matching goes on there.
            const char* found = strstr(t + ti, p + 1);
            if (!found)
                return false;
            ti = size_t(found - t);
            // Only the "*" is passed here; the bytes just found are then matched one by one by the
            // loop. For "a*c" on "abbc" the text position jumps from 1 to 3, where "c" meets "c".
            ++p;
            continue;
        }
        if (*p == '?' || *p == t[ti]) {
            ++p;
            ++ti;
            continue;
        }
        return false;
    }
    return *p == '\0';
}

// ---- search ----

long UString::Find(char c, bool fromEnd) const
{
    if (IsEmpty())
        return -1;
    // The length bounds the search, so a NUL inside the text does not stop it, unlike the strstr
    // searches below.
    const void* hit = fromEnd ? memrchr(m_data->text, c, m_data->length) : memchr(m_data->text, c, m_data->length);
    return hit ? long(static_cast<const char*>(hit) - m_data->text) : -1;
}

// The flag changes the meaning of the argument: forwards the whole text is sought, from the end it
// is a set of bytes and the last byte belonging to it is reported. On "cabd", "ab" gives 1
// forwards and 2 from the end.
long UString::Find(const char* text, bool fromEnd) const
{
    if (IsEmpty() || !text)
        return -1;
    if (!fromEnd) {
        const char* hit = strstr(m_data->text, text);
        return hit ? long(hit - m_data->text) : -1;
    }
    size_t setLength = strlen(text);
    for (long i = long(m_data->length) - 1; i >= 0; --i) {
        if (memchr(text, m_data->text[i], setLength))
            return i;
    }
    return -1;
}

long UString::Find(char c, size_t start) const
{
    // This test also keeps the subtraction below from wrapping around.
    if (IsEmpty() || start >= m_data->length)
        return -1;
    const void* hit = memchr(m_data->text + start, c, m_data->length - start);
    return hit ? long(static_cast<const char*>(hit) - m_data->text) : -1;
}

long UString::Find(const char* text, size_t start) const
{
    // A start equal to the length is allowed: it points at the terminator, where only an empty
    // text is found.
    if (IsEmpty() || !text || start > m_data->length)
        return -1;
    const char* hit = strstr(m_data->text + start, text);
    return hit ? long(hit - m_data->text) : -1;
}

long UString::FindFirstOf(const UString& set) const
{
    if (IsEmpty() || set.IsEmpty())
        return -1;
    for (size_t i = 0; i < m_data->length; ++i) {
        if (memchr(set.m_data->text, m_data->text[i], set.m_data->length))
            return long(i);
    }
    return -1;
}

bool UString::Contains(const char* text) const
{
    return text && *text && Find(text, false) >= 0;
}

bool UString::Contains(char c) const
{
    return c != '\0' && Find(c, false) >= 0;
}

bool UString::StartsWith(const char* prefix, UString* rest) const
{
    if (IsEmpty() || !prefix)
        return false;
    size_t n = strlen(prefix);
    if (n > m_data->length || memcmp(m_data->text, prefix, n) != 0)
        return false;
    // The rest is written only on a match, so the caller's string keeps its value otherwise.
    if (rest)
        *rest = Mid(n);
    return true;
}

// ---- pieces ----

UString UString::Left(size_t n) const
{
    if (n >= Length())
        return *this;
    return UString(m_data->text, n);
}

UString UString::Right(size_t n) const
{
    if (n == 0 || IsEmpty())
        return UString();
    if (n >= m_data->length)
        return *this;
    return UString(m_data->text + m_data->length - n, n);
}

UString UString::Mid(size_t start, size_t count) const
{
    size_t length = Length();
    if (start >= length)
        return UString();
    size_t available = length - start;
    // Clipping against what is left, rather than testing start + count, keeps a huge count from
    // overflowing.
    if (count > available)
        count = available;
    if (start == 0 && count == length)
        return *this;
    return UString(m_data->text + start, count);
}

// When the character is missing, the two Before methods give the whole text and the two After
// methods give an empty one. For "a.b.c" and ".", BeforeFirst gives "a", BeforeLast "a.b",
// AfterFirst "b.c" and AfterLast "c".
UString UString::BeforeFirst(char c) const
{
    long at = Find(c, false);
    return at < 0 ? *this : Left(size_t(at));
}

UString UString::BeforeLast(char c) const
{
    long at = Find(c, true);
    return at < 0 ? *this : Left(size_t(at));
}

UString UString::AfterFirst(char c) const
{
    long at = Find(c, false);
    return at < 0 ? UString() : Mid(size_t(at) + 1);
}

UString UString::AfterLast(char c) const
{
    long at = Find(c, true);
    return at < 0 ? UString() : Mid(size_t(at) + 1);
}

// The flags are bits: 1 trims the start, 2 the end, and 4 selects the wide set of blanks. So 3
// trims both ends with the narrow set, and 4 alone trims nothing.
UString UString::Trimmed(int flags) const
{
    if (IsEmpty())
        return UString();
    bool wide = (flags & 4) != 0;
    size_t begin = 0, end = m_data->length;
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_data->text);
    if (flags & 1)
        while (begin < end && IsBlank(bytes[begin], wide))
            ++begin;
    if (flags & 2)
        while (end > begin && IsBlank(bytes[end - 1], wide))
            --end;
    return Mid(begin, end - begin);
}

UString UString::Trim(bool fromEnd)
{
    *this = Trimmed(fromEnd ? 2 : 1);
    return *this;
}

namespace {
// Case is mapped on wide characters because a letter may take several UTF-8 bytes and its
// counterpart a different number. Each character maps to exactly one, following the character
// types of the current C locale; malformed bytes come back as U+FFFD.
template <typename Map>
UString MapCase(const UString& text, Map map)
{
    if (text.IsEmpty())
        return UString();
    wxString wide = text.ToWxString();
    for (auto it = wide.begin(); it != wide.end(); ++it)
        *it = wxUniChar(map(wint_t(wxUniChar(*it).GetValue())));
    return UString(wide);
}
} // namespace

UString UString::Lower() const
{
    return MapCase(*this, [](wint_t c) { return towlower(c); });
}

UString UString::Upper() const
{
    return MapCase(*this, [](wint_t c) { return towupper(c); });
}

UString UString::Ellipsize(size_t n) const
{
    if (Length() <= n)
        return *this;
    size_t k = n;
    // text[k] is the first byte to be dropped. Stepping back until it is ASCII, or until nothing
    // is left, keeps the cut out of a multi-byte character. The dots are added after the cut, so
    // the result can be three bytes longer than n.
    while (k > 0 && static_cast<unsigned char>(m_data->text[k]) >= 128)
        --k;
    return Left(k) + "...";
}

// Looks for the key directly followed by "=" or ":" and returns what comes after: a quoted value
// up to its closing quote, otherwise everything up to "," or ";" or the end. With the key "name",
// the text a=1;name="x,y" gives x,y because the quotes protect the comma.
UString UString::ExtractValue(const UString& key) const
{
    if (IsEmpty() || key.IsEmpty())
        return UString();
    const char* text = m_data->text;
    size_t length = m_data->length;
    size_t from = 0;
    for (;;) {
        const char* hit = strstr(text + from, key.c_str());
        if (!hit)
            return UString();
        size_t after = size_t(hit - text) + key.Length();
        if (after >= length)
            return UString();
        if (text[after] == '=' || text[after] == ':') {
            size_t start = after + 1;
            if (start < length && text[start] == '"') {
                ++start;
                size_t end = start;
                // A quote after a backslash does not close the value, and the backslash stays in
                // the result. On the first pass text[end - 1] is the opening quote, so the look
                // back stays inside the text. Without a closing quote the value runs to the end.
                while (end < length && !(text[end] == '"' && text[end - 1] != '\\'))
                    ++end;
                return Mid(start, end - start);
            }
            size_t end = start;
            while (end < length && text[end] != ',' && text[end] != ';')
                ++end;
            return Mid(start, end - start);
        }
        // This occurrence was not followed by a sign, so the search resumes behind it.
        from = after;
    }
}

UString UString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    UString result = FormatV(format, args);
    va_end(args);
    return result;
}

UString UString::FormatV(const char* format, va_list args)
{
    char stack[512];
    va_list copy;
    // vsnprintf uses up the list it is given, so each attempt works on a fresh copy and args stays
    // usable for the next one.
    va_copy(copy, args);
    int n = vsnprintf(stack, sizeof stack, format, copy);
    va_end(copy);
    // The count leaves out the terminator: a result of 511 bytes still fits in the 512, while one
    // of 512 goes to the heap with a size of 513.
    if (n >= 0 && size_t(n) < sizeof stack)
        return UString(stack, size_t(n));
    size_t size = n >= 0 ? size_t(n) + 1 : 2 * sizeof stack;
    for (;;) {
        char* heap = static_cast<char*>(malloc(size));
        if (!heap)
            return UString();
        va_copy(copy, args);
        n = vsnprintf(heap, size, format, copy);
        va_end(copy);
        if (n >= 0 && size_t(n) < size) {
            if (n == 0) {
                free(heap);
                return UString();
            }
            // The record takes the buffer over as its text, without another copy; Adopt frees it
            // should the record fail, so it is not freed here.
            return UString(Data::Adopt(heap, size_t(n)));
        }
        free(heap);
        size = n >= 0 ? size_t(n) + 1 : size * 2;
    }
}

// ---- changes in place ----

void UString::Append(const char* bytes, size_t length)
{
    if (!m_data) {
        m_data = Data::Create(bytes, length);
        return;
    }
    MakePrivate();
    // realloc accepts only the start of a malloc'ed block, which inline text is not; hence the
    // move to a block of its own first.
    if (!m_data || !DetachInlineText(m_data))
        return;
    char* grown = static_cast<char*>(realloc(m_data->text, m_data->length + length + 1));
    // A failed realloc leaves the old block valid, and nothing in the record has changed yet, so
    // the string keeps its former text.
    if (!grown)
        return;
    memcpy(grown + m_data->length, bytes, length);
    m_data->length += length;
    grown[m_data->length] = '\0';
    m_data->text = grown;
}

UString& UString::operator+=(char c)
{
    Append(&c, 1);
    return *this;
}

UString& UString::operator+=(const char* text)
{
    if (text)
        Append(text, strlen(text));
    return *this;
}

UString& UString::operator+=(const UString& other)
{
    if (!other.IsEmpty())
        Append(other.m_data->text, other.m_data->length);
    return *this;
}

UString& UString::Prepend(const UString& other)
{
    if (other.IsEmpty())
        return *this;
    if (IsEmpty()) {
        *this = other;
        return *this;
    }
    UString keep(other); // the other may be this string itself
    // With the string prepended to itself, keep raises the count to two, so this makes a separate
    // copy and keep's bytes stay intact while this text is moved.
    MakePrivate();
    if (!m_data || !DetachInlineText(m_data))
        return *this;
    size_t old = m_data->length, add = keep.m_data->length;
    char* grown = static_cast<char*>(realloc(m_data->text, old + add + 1));
    if (!grown)
        return *this;
    // Source and target overlap, which memmove allows, and old + 1 takes the terminator along.
    // Putting "a" before "bc" moves three bytes up by one and then fills the gap.
    memmove(grown + add, grown, old + 1);
    memcpy(grown, keep.m_data->text, add);
    m_data->text = grown;
    m_data->length = old + add;
    return *this;
}

// The caller keeps start + count within the length. Removing 2 bytes at 1 from "abcdef" moves 6 -
// 1 - 2 + 1 = 4 bytes, "def" and its terminator, and leaves "adef". The block is not shrunk.
UString& UString::Remove(size_t start, size_t count)
{
    if (!m_data)
        return *this;
    MakePrivate();
    memmove(m_data->text + start, m_data->text + start + count, m_data->length - start - count + 1);
    m_data->length -= count;
    return *this;
}

UString& UString::Replace(char from, char to)
{
    // Looking first avoids copying a shared record when there is nothing to replace.
    if (Find(from, false) < 0)
        return *this;
    MakePrivate();
    for (size_t i = 0; i < m_data->length; ++i)
        if (m_data->text[i] == from)
            m_data->text[i] = to;
    return *this;
}

UString& UString::Replace(const char* from, const char* to)
{
    if (IsEmpty() || !from || !*from)
        return *this;
    if (!to)
        to = "";
    size_t fromLength = strlen(from), toLength = strlen(to);
    long first = Find(from, false);
    if (first < 0)
        return *this;
    if (fromLength == toLength) {
        MakePrivate();
        // The first hit is kept as an offset because MakePrivate may have moved the text to
        // another record. Searching on behind the replacement keeps inserted text from being
        // replaced again.
        for (char* hit = m_data->text + first; hit; hit = strstr(hit + toLength, from))
            memcpy(hit, to, toLength);
        return *this;
    }
    std::string out;
    out.reserve(m_data->length);
    const char* text = m_data->text;
    const char* end = text + m_data->length;
    const char* at = text;
    // Hits are sought in the old text and do not overlap: replacing "aa" by "b" in "aaa" takes the
    // first two letters, then copies the remaining "a", giving "ba".
    for (const char* hit = text + first; hit; hit = strstr(at, from)) {
        out.append(at, hit);
        out.append(to, toLength);
        at = hit + fromLength;
        if (at >= end)
            break;
    }
    if (at < end)
        out.append(at, end);
    *this = UString(out.data(), out.size());
    return *this;
}

void UString::Clear()
{
    if (m_data) {
        m_data->Release();
        m_data = nullptr;
    }
}

int UString::Printf(const char* format, ...)
{
    size_t size = 256;
    for (;;) {
        char* heap = static_cast<char*>(malloc(size));
        if (!heap)
            return -1;
        va_list args;
        // The list is started anew on each round, since vsnprintf used up the previous one.
        va_start(args, format);
        int n = vsnprintf(heap, size, format, args);
        va_end(args);
        if (n >= 0 && size_t(n) < size) {
            Data* data = Data::Adopt(heap, size_t(n));
            if (!data)
                return -1;
            // The old text goes only after the new one is complete, so the arguments may point
            // into this very string, as in s.Printf("%s!", s.c_str()). A return of -1 leaves the
            // old text in place.
            Clear();
            m_data = data;
            return n;
        }
        free(heap);
        size = n >= 0 ? size_t(n) + 1 : size * 2;
    }
}

UString operator+(const UString& a, char c)
{
    UString result(a);
    result += c;
    return result;
}

UString operator+(const UString& a, const UString& b)
{
    if (a.IsEmpty())
        return b;
    UString result(a);
    result += b;
    return result;
}

UString operator+(const UString& a, const char* b)
{
    UString result(a);
    result += b;
    return result;
}

// ---- UStringArray ----

UStringArray::UStringArray(const UString& item)
{
    Add(item);
}

// The list ends at a null pointer; a null list gives an empty array.
UStringArray::UStringArray(const char* const* items)
{
    for (; items && *items; ++items)
        Add(UString(*items));
}

UStringArray::UStringArray(const wxArrayString& items)
{
    for (const wxString& item : items)
        Add(UString(item));
}

UStringArray::UStringArray(const UStringArray& other)
{
    *this = other;
}

UStringArray& UStringArray::operator=(const UStringArray& other)
{
    if (this == &other)
        return *this;
    Clear();
    if (other.m_count) {
        m_items = new UString[other.m_count];
        m_capacity = other.m_count;
        for (size_t i = 0; i < other.m_count; ++i)
            m_items[i] = other.m_items[i];
        m_count = other.m_count;
    }
    return *this;
}

void UStringArray::Reserve(size_t needed)
{
    if (needed <= m_capacity)
        return;
    // Taking twice what is needed keeps repeated adding from reallocating each time: growing one
    // by one, the capacity goes 2, 6, 14.
    size_t capacity = needed * 2;
    UString* items = new UString[capacity];
    for (size_t i = 0; i < m_count; ++i)
        items[i] = std::move(m_items[i]);
    delete[] m_items;
    m_items = items;
    m_capacity = capacity;
}

// Returns the new number of items, not the index of the added one; AddSorted returns the index.
size_t UStringArray::Add(const UString& item)
{
    Reserve(m_count + 1);
    m_items[m_count++] = item;
    return m_count;
}

size_t UStringArray::AddSorted(const UString& item)
{
    Reserve(m_count + 1);
    wxString key = item.ToWxString().Lower();
    size_t at = 0;
    // Expects the array to be in lower-case order already. The strict comparison places the new
    // item before those equal to it apart from case; "banana" added to "apple" and "Cherry" lands
    // at 1.
    while (at < m_count && m_items[at].ToWxString().Lower() < key)
        ++at;
    // Runs from the end downwards so that no item is overwritten before it has been moved.
    for (size_t i = m_count; i > at; --i)
        m_items[i] = std::move(m_items[i - 1]);
    m_items[at] = item;
    ++m_count;
    return at;
}

long UStringArray::Index(const UString& item) const
{
    for (size_t i = 0; i < m_count; ++i)
        if (m_items[i] == item)
            return long(i);
    return -1;
}

void UStringArray::Clear()
{
    delete[] m_items;
    m_items = nullptr;
    m_capacity = 0;
    m_count = 0;
}

// ---- UStringTokenizer ----

UString UStringTokenizer::GetNextToken()
{
    size_t length = m_text.Length();
    // m_position is the index of the delimiter that ended the last token, so the next token starts
    // one further on, and at 0 while the position is -1. In "a,,b" it becomes 1, 2 and then 4, the
    // length, for the tokens "a", "" and "b".
    size_t start = size_t(m_position + 1);
    // Returning here leaves m_position as it was, which is how Tokenize notices that nothing was
    // read.
    if (length == 0 || start >= length)
        return UString();
    long at = m_text.Find(m_delimiter, start);
    m_position = at < 0 ? long(length) : at;
    return m_text.Mid(start, size_t(m_position) - start);
}

bool UStringTokenizer::HasMoreTokens() const
{
    // A negative position is taken as 0, since converted to size_t it would exceed any length and
    // end the tokens before the first.
    return size_t(m_position < 0 ? 0 : m_position) < m_text.Length();
}

// Appends to what the array already holds; the result tells whether it holds anything afterwards,
// earlier items included. "a," adds only "a": the second call leaves the position at 1 and the
// loop ends.
bool UStringTokenizer::Tokenize(UStringArray& into)
{
    while (HasMoreTokens()) {
        long before = m_position;
        UString token = GetNextToken();
        // A text that ends with the delimiter leaves nothing after it: stop without an empty
        // last token.
        if (m_position == before)
            break;
        into.Add(token);
    }
    return !into.IsEmpty();
}
