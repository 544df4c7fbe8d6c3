#include "ObjectModel/Values/MarkupValues.h"

#include "Foundation/Text/TextUtils.h"
#include "Foundation/Text/TimeText.h"

#include <wx/datetime.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

using N::Property;
using N::PropertyType;

namespace {

// Reads an optionally signed whole number at `at`, moving past it.
long ReadWhole(const char* text, size_t length, size_t& at)
{
    bool negative = false;
    if (at < length && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    long value = 0;
    while (at < length && isdigit(static_cast<unsigned char>(text[at]))) {
        if (value < LONG_MAX / 20)
            value = value * 10 + (text[at] - '0');
        ++at;
    }
    return negative ? -value : value;
}

// ---- Time ----

class TimeTypeImpl : public PropertyType {
public:
    TimeTypeImpl() : PropertyType(UString("Time"), N::GetInt32Type()) { }

    UString ToString(const Property* value) const override
    {
        int ms = Property::ToInt(value);
        int s = ms / 1000, f = ms % 1000;
        if (ms < 60000 && f != 0)
            return UString::Format("%d.%03d", s, f);
        if (ms < 3600000)
            return f == 0 ? UString::Format("%d:%02d", s / 60, s % 60)
                          : UString::Format("%d:%02d.%03d", s / 60, s % 60, f);
        return f == 0 ? UString::Format("%d:%02d:%02d", s / 3600, s / 60 % 60, s % 60)
                      : UString::Format("%d:%02d:%02d.%03d", s / 3600, s / 60 % 60, s % 60, f);
    }
    Property* CreateInstance() const override { return new Time(0); }
    Property* Clone(const Property* value, const PropertyType*) const override
    {
        return new Time(Property::ToInt(value));
    }
    Property* Convert(Property* value) const override
    {
        if (!value)
            return nullptr;
        if (PropertyType::IsKindOf(value->GetType(), this))
            return value;
        int ms = value->GetType() == N::GetInt32Type() ? value->GetInt32() : Parse(Property::ToString(value));
        value->Release();
        return new Time(ms);
    }

    // Hours, minutes and seconds joined by ":", with an optional fraction; ISO 8601 durations
    // such as PT12.5S are read too.
    static int Parse(const UString& source)
    {
        const char* text = source.c_str();
        size_t length = source.Length();
        size_t at = 0;
        if (at < length && text[at] == 'P')
            ++at;
        if (at < length && text[at] == 'T')
            ++at;
        if (length > at && text[length - 1] == 'S')
            --length;
        // Seconds are held within what milliseconds in an int can say, so that no step overflows;
        // a longer time reads as the longest there is.
        static constexpr long long kMaxSeconds = INT_MAX / 1000;
        auto bounded = [](long long seconds) { return std::clamp(seconds, -kMaxSeconds, kMaxSeconds); };
        long long total = bounded(ReadWhole(text, length, at));
        while (at < length && text[at] == ':') {
            ++at;
            total = bounded(total * 60 + ReadWhole(text, length, at));
        }
        total *= 1000;
        if (at < length && text[at] == '.') {
            ++at;
            size_t digits = length - at;
            if (digits >= 1 && digits <= 6) {
                long fraction = 0;
                for (size_t i = at; i < length; ++i)
                    fraction = fraction * 10 + (isdigit(static_cast<unsigned char>(text[i])) ? text[i] - '0' : 0);
                static const long scale[] = { 0, 100, 10, 1 };
                if (digits <= 3)
                    total += fraction * scale[digits];
                else {
                    long divisor = digits == 4 ? 10 : digits == 5 ? 100 : 1000;
                    total += (fraction + divisor / 2) / divisor;
                }
            }
        }
        return int(std::clamp<long long>(total, INT_MIN, INT_MAX));
    }
};

// ---- Date ----

constexpr int64_t kDayMs = 86400000;

class DateTypeImpl : public PropertyType {
public:
    DateTypeImpl() : PropertyType(UString("Date"), N::GetInt32Type()) { }

    // Day numbers count calendar days (1 is 1970-01-01), so a date written as text reads back
    // as the same day in every time zone.
    UString ToString(const Property* value) const override
    {
        int64_t days = int64_t(Property::ToInt(value)) - 1;
        wxDateTime utc(wxLongLong(days * kDayMs));
        return UString(utc.Format("%Y-%m-%d", wxDateTime::UTC));
    }
    Property* CreateInstance() const override { return new Date(0); }
    Property* Clone(const Property* value, const PropertyType*) const override
    {
        return new Date(Property::ToInt(value));
    }
    Property* Convert(Property* value) const override
    {
        if (!value)
            return nullptr;
        if (PropertyType::IsKindOf(value->GetType(), this))
            return value;
        int day = value->GetType() == N::GetInt32Type() ? value->GetInt32() : Parse(Property::ToString(value));
        value->Release();
        return new Date(day);
    }

    static int Parse(const UString& source)
    {
        const char* text = source.c_str();
        size_t length = source.Length();
        size_t at = 0;
        long year = ReadWhole(text, length, at);
        long month = 1, day = 1;
        if (at < length) {
            ++at;
            month = ReadWhole(text, length, at);
            if (at < length) {
                ++at;
                day = ReadWhole(text, length, at);
            }
        }
        struct tm midnight {};
        midnight.tm_year = int(year - 1900);
        midnight.tm_mon = int(month - 1);
        midnight.tm_mday = int(day);
        int64_t seconds = int64_t(timegm(&midnight));
        if (seconds < 0 || seconds >= (int64_t(1) << 31))
            return 1;
        return int(seconds / 86400 + 1);
    }
};

// ---- Uri ----

const Uri* g_currentBase = nullptr;

bool IsAbsolute(const UString& text)
{
    return text.Length() >= 3 && (text.GetChar(0) == '/' || text.GetChar(1) == ':');
}

class UriTypeImpl : public PropertyType {
public:
    UriTypeImpl() : PropertyType(UString("Uri"), N::GetStringType()) { }

    UString ToString(const Property* value) const override { return static_cast<const Uri*>(value)->GetText(); }
    Property* Clone(const Property* value, const PropertyType*) const override
    {
        return new Uri(*static_cast<const Uri*>(value));
    }
    Property* Convert(Property* value) const override
    {
        if (!value)
            return nullptr;
        const PropertyType* type = value->GetType();
        if (!type || PropertyType::IsKindOf(type, this) || !PropertyType::IsKindOf(type, N::GetStringType()))
            return value;
        auto* uri = new Uri(Property::ToString(value));
        value->Release();
        return uri;
    }
};

// ---- ByteArray ----

class ByteArrayTypeImpl : public PropertyType {
public:
    ByteArrayTypeImpl() : PropertyType(UString("ByteArray"), N::GetTypeType()) { }

    UString ToString(const Property* value) const override
    {
        const auto* bytes = static_cast<const N::ByteArray*>(value);
        size_t size = bytes->GetSize();
        if (size == 0)
            return UString();
        static const char digits[] = "0123456789ABCDEF";
        std::string text(size * 2, '0');
        for (size_t i = 0; i < size; ++i) {
            text[2 * i] = digits[bytes->GetData()[i] >> 4];
            text[2 * i + 1] = digits[bytes->GetData()[i] & 15];
        }
        return UString(text.data(), text.size());
    }
    Property* Clone(const Property*, const PropertyType*) const override { return nullptr; }
    Property* Convert(Property* value) const override
    {
        if (!value)
            return nullptr;
        if (PropertyType::IsKindOf(value->GetType(), this))
            return value;
        UString text = Property::ToString(value).Trimmed(3);
        size_t length = text.Length();
        if (length < 2)
            return nullptr;
        std::string bytes(length / 2, '\0');
        for (size_t i = 0; i + 1 < length; i += 2) {
            int high = HexDigitValue(text.GetChar(i)), low = HexDigitValue(text.GetChar(i + 1));
            if (high < 0 || low < 0)
                return nullptr;
            bytes[i / 2] = char(high << 4 | low);
        }
        value->Release();
        return new N::ByteArray(bytes.data(), bytes.size());
    }
};

} // namespace

Time::Time(int ms) : Property(GetTimeType(), 0)
{
    SetInt32(ms);
}

Date::Date(int day) : Property(GetDateType(), 0)
{
    SetInt32(day);
}

Uri::Uri(const UString& text) : Property(GetUriType(), 0), m_text(text), m_base(g_currentBase)
{
    if (m_base)
        m_base->AddRef();
}

Uri::Uri(const Uri& other) : Property(GetUriType(), 0), m_text(other.m_text), m_base(other.m_base)
{
    if (m_base)
        m_base->AddRef();
}

Uri::~Uri()
{
    if (g_currentBase == this)
        g_currentBase = m_base;
    if (m_base)
        m_base->Release();
}

UString Uri::GetAbsolutePath() const
{
    if (!m_base || IsAbsolute(m_text) || m_base->m_text.IsEmpty())
        return m_text;
    return m_base->m_text + "/" + m_text;
}

void Uri::SetCurrentBase(const Uri* base)
{
    g_currentBase = base;
}

const Uri* Uri::GetCurrentBase()
{
    return g_currentBase;
}

UriBaseScope::UriBaseScope(const UString& folder) : m_previous(g_currentBase)
{
    // The previous base outlives the scope, so that it can be made current again.
    if (m_previous)
        m_previous->AddRef();
    m_base = new Uri(folder);
    g_currentBase = m_base;
}

UriBaseScope::~UriBaseScope()
{
    g_currentBase = m_previous;
    m_base->Release(); // the Uris made meanwhile keep it
    if (m_previous)
        m_previous->Release();
}

UString UriBaseScope::FolderOf(const UString& path)
{
    return path.Find('/', true) < 0 ? UString() : path.BeforeLast('/');
}

const Uri* Uri::GetEmpty()
{
    static const Uri* empty = [] {
        const Uri* saved = g_currentBase;
        g_currentBase = nullptr;
        const Uri* made = new Uri(UString());
        g_currentBase = saved;
        return made;
    }();
    return empty;
}

N::ByteArray::ByteArray(const void* bytes, size_t count) : Property(GetByteArrayType(), uint32_t(count))
{
    auto* buffer = static_cast<uint8_t*>(malloc(count ? count : 1));
    if (count)
        memcpy(buffer, bytes, count);
    SetExtra(reinterpret_cast<uint64_t>(buffer));
}

N::ByteArray::~ByteArray()
{
    free(reinterpret_cast<void*>(GetExtra()));
}

PropertyType* GetTimeType()
{
    static PropertyType* type = new TimeTypeImpl;
    return type;
}

PropertyType* GetDateType()
{
    static PropertyType* type = new DateTypeImpl;
    return type;
}

PropertyType* GetUriType()
{
    static PropertyType* type = new UriTypeImpl;
    return type;
}

PropertyType* N::GetByteArrayType()
{
    static PropertyType* type = new ByteArrayTypeImpl;
    return type;
}

namespace {
const bool s_registered = (GetTimeType(), GetDateType(), GetUriType(), N::GetByteArrayType(), Uri::GetEmpty(), true);
}
