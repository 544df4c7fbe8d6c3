#include "Json.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Elements/Element.h"

#include "Foundation/Text/TextUtils.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

using N::Collection;
using N::Element;
using N::Property;
using N::PropertyType;
using N::Ref;

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string Trimmed(const std::string& text)
{
    size_t start = 0, end = text.size();
    while (start < end && IsBlank(text[start]))
        ++start;
    while (end > start && IsBlank(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

UString ToUString(const std::string& text)
{
    return UString(text.data(), text.size());
}

void SetString(Element* element, const UString& name, const std::string& text)
{
    Property value(ToUString(text));
    element->SetValue(name, &value);
}

// A member's bare value: null, a number where it looks like one, else its text.
void SetToken(Element* element, const std::string& name, const std::string& token)
{
    const UString key = ToUString(name);
    if (token == "null") {
        element->SetValue(key, N::GetNull());
        return;
    }
    const char first = token.empty() ? '\0' : token[0];
    const bool isDigit = first >= '0' && first <= '9';
    const PropertyType* type = nullptr;
    if (token.find_first_of(".eE") != std::string::npos) {
        // An exponent makes a Double too: 1e5 is not 1.
        if (isDigit || first == '-' || first == '.')
            type = N::GetDoubleType();
    } else if (isDigit || first == '-') {
        // Integers beyond 32 bits stay text rather than wrap around.
        errno = 0;
        long long number = strtoll(token.c_str(), nullptr, 10);
        if (errno != ERANGE && number >= INT_MIN && number <= INT_MAX)
            type = N::GetInt32Type();
    }
    Property* value = new Property(ToUString(token));
    if (type) {
        if (Property* converted = type->Convert(value))
            value = converted;
    }
    element->SetValue(key, value);
    value->Release();
}

class Reader {
public:
    Reader(const char* text, size_t length) : m_p(text), m_end(text + length) { }

    Property* Parse() { return ParseValue(1); } // depth: containers around the value, itself included
    bool IsTooDeep() const { return m_tooDeep; }
    const char* GetCursor() const { return m_p; }
    size_t GetRemaining() const { return size_t(m_end - m_p); }

private:
    Property* ParseValue(int depth);
    void ReadUnicodeEscape(std::string& token);
    // Four hexadecimal digits at the cursor, or -1 (nothing consumed).
    int PeekHex4(const char* at) const;

    const char* m_p;
    const char* m_end;
    bool m_tooDeep = false;
};

int Reader::PeekHex4(const char* at) const
{
    if (m_end - at < 4)
        return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        int digit = HexDigitValue(at[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// After "\u": up to four hexadecimal digits; a character that is not one ends the number and is
// dropped. Code points below 32 are dropped; a surrogate pair makes one character, and a
// surrogate without its partner becomes U+FFFD.
void Reader::ReadUnicodeEscape(std::string& token)
{
    unsigned code = 0;
    for (int digits = 0; digits < 4 && m_p < m_end; ++digits) {
        int digit = HexDigitValue(*m_p++);
        if (digit < 0)
            break;
        code = code * 16 + unsigned(digit);
    }
    if (code >= 0xD800 && code <= 0xDBFF) {
        int low = m_end - m_p >= 6 && m_p[0] == '\\' && m_p[1] == 'u' ? PeekHex4(m_p + 2) : -1;
        if (low >= 0xDC00 && low <= 0xDFFF) {
            m_p += 6;
            AppendUtf8(token, 0x10000 + ((code - 0xD800) << 10) + (unsigned(low) - 0xDC00));
        } else {
            AppendUtf8(token, 0xFFFD);
        }
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
        AppendUtf8(token, 0xFFFD);
    } else if (code >= 32) {
        AppendUtf8(token, code);
    }
}

Property* Reader::ParseValue(int depth)
{
    while (m_p < m_end && IsBlank(*m_p))
        ++m_p;
    if (m_p >= m_end)
        return nullptr;
    // Only containers nest (a scalar item reads no further values); the limit keeps hostile
    // text from exhausting the stack.
    if ((*m_p == '[' || *m_p == '{') && depth > kMaxJsonDepth) {
        m_tooDeep = true;
        return nullptr;
    }

    // Containers run to their closing bracket or brace; a scalar (an array item that is a string,
    // number or literal) ends before the ",", "]" or "}" that follows it.
    Ref<Element> result;
    bool container = true;
    if (*m_p == '[') {
        result.Reset(new Collection(N::GetCollectionType())); // the "[" is read below
    } else if (*m_p == '{') {
        result.Reset(new Element(N::GetElementType()));
        ++m_p;
    } else if (*m_p == ',' || *m_p == ']' || *m_p == '}') {
        return nullptr; // no item at all, as in "[]" or "[1,]"
    } else {
        result.Reset(new Element(N::GetElementType()));
        container = false;
    }

    std::string key, token;
    bool inString = false, escaped = false;
    bool keyFromString = false; // a scalar that was one quoted string
    auto finishScalar = [&]() -> Property* {
        if (keyFromString)
            SetString(result.get(), N::Names::Value(), key);
        else if (!token.empty())
            SetString(result.get(), N::Names::Value(), token);
        return result.Detach();
    };

    while (m_p < m_end) {
        const char c = *m_p;
        if (escaped) {
            escaped = false;
            ++m_p;
            switch (c) {
            case '"':
            case '/':
            case '\\':
                token += c;
                break;
            case 'n':
                token += '\n';
                break;
            case 'r':
                token += '\r';
                break;
            case 't':
                token += '\t';
                break;
            case 'u':
                ReadUnicodeEscape(token);
                break;
            default:
                break; // dropped
            }
            continue;
        }
        if (c == '\\') {
            escaped = true;
            ++m_p;
            continue;
        }
        if (c == '\n' || c == '\r') {
            ++m_p;
            continue;
        }
        if (c == '"') {
            ++m_p;
            if (!inString) {
                inString = true;
            } else {
                inString = false;
                if (key.empty()) {
                    key = token;
                    keyFromString = true;
                } else {
                    SetString(result.get(), ToUString(key), token);
                    key.clear();
                    keyFromString = false;
                }
            }
            token.clear();
            continue;
        }
        if (inString) {
            token += c;
            ++m_p;
            continue;
        }
        switch (c) {
        case ':':
            ++m_p;
            continue;
        case '{':
        case '[':
            if (!key.empty()) {
                // The member's value: read through its closing bracket or brace.
                Ref<Property> value(ParseValue(depth + 1));
                if (m_tooDeep)
                    return nullptr;
                result->SetValue(ToUString(key), value.get());
                key.clear();
                keyFromString = false;
                if (c == '{')
                    token.clear();
                continue;
            }
            if (c == '{') {
                ++m_p;
                token.clear();
                continue;
            }
            {
                // Items without a member name: the collection's own, or an element's Children.
                Collection* target = dynamic_cast<Collection*>(result.get());
                if (!target)
                    target = result->GetChildren(true);
                do {
                    ++m_p; // the "[" or ","
                    Ref<Property> item(ParseValue(depth + 1));
                    if (m_tooDeep)
                        return nullptr;
                    if (!item)
                        break;
                    target->Add(item.get());
                } while (m_p < m_end && *m_p == ',');
            }
            continue;
        case ']':
            if (!container)
                return finishScalar();
            ++m_p;
            return result.Detach();
        case ',':
        case '}':
            if (!container)
                return finishScalar();
            if (!key.empty()) {
                SetToken(result.get(), key, Trimmed(token));
                key.clear();
                keyFromString = false;
            }
            token.clear();
            ++m_p;
            if (c == '}')
                return result.Detach();
            continue;
        default:
            token += c;
            ++m_p;
            continue;
        }
    }
    if (container)
        return result.Detach();
    return finishScalar();
}

void AppendEscaped(std::string& out, const char* text, size_t length)
{
    static const char hex[] = "0123456789abcdef";
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += char(c);
            }
        }
    }
}

bool IsCollection(const Property* value)
{
    return value && PropertyType::IsKindOf(value->GetType(), N::GetCollectionType());
}

void Write(std::string& out, const Property* value);

void WriteObject(std::string& out, const Element* element)
{
    out += '{';
    bool first = true;
    std::unique_ptr<Element::PropertyIterator> members(element->GetProperties());
    // Plain members first, then collections, whatever the names.
    for (bool collections : {false, true}) {
        UString name;
        for (Property* member = members->First(name); !members->AtEnd(); member = members->Next(name)) {
            if (IsCollection(member) != collections)
                continue;
            if (!first)
                out += ',';
            first = false;
            out += '"';
            AppendEscaped(out, name.c_str(), name.Length());
            out += "\":";
            Write(out, member);
        }
    }
    out += '}';
}

void WriteArray(std::string& out, const Collection* collection)
{
    out += '[';
    for (size_t i = 0; i < collection->GetCount(); ++i) {
        if (i)
            out += ", ";
        Write(out, collection->Item(i));
    }
    out += ']';
}

void Write(std::string& out, const Property* value)
{
    const PropertyType* type = value ? value->GetType() : nullptr;
    if (!value || type == N::GetNullType()) {
        out += "null";
        return;
    }
    if (type && !PropertyType::IsSimple(type) && !PropertyType::HasFlags(type, PropertyType::kWrittenAsText)
        && PropertyType::IsKindOf(type, N::GetElementType())) {
        if (auto* collection = dynamic_cast<const Collection*>(value))
            WriteArray(out, collection);
        else if (auto* element = dynamic_cast<const Element*>(value))
            WriteObject(out, element);
        else
            out += "null";
        return;
    }
    // Numbers and booleans bare, in the forms JSON knows.
    if (type == N::GetInt32Type()) {
        out += std::to_string(value->GetInt32());
        return;
    }
    if (type == N::GetUInt64Type()) {
        out += std::to_string(value->GetWord());
        return;
    }
    if (type == N::GetDoubleType()) {
        if (std::isfinite(value->GetDouble()))
            out += Property::ToString(value).c_str();
        else
            out += "null";
        return;
    }
    if (type == N::GetBooleanType()) {
        out += Property::ToBool(value) ? "true" : "false";
        return;
    }
    const UString text = Property::ToString(value);
    out += '"';
    AppendEscaped(out, text.c_str(), text.Length());
    out += '"';
}

} // namespace

Property* ParseJsonValue(const char*& cursor, size_t& length)
{
    if (!cursor || length == 0)
        return nullptr;
    Reader reader(cursor, length);
    Property* result = reader.Parse();
    cursor = reader.GetCursor();
    length = reader.GetRemaining();
    if (reader.IsTooDeep()) {
        if (result)
            result->Release();
        return nullptr;
    }
    return result;
}

Property* ParseJson(const UString& text)
{
    if (text.IsEmpty())
        return nullptr;
    const char* cursor = text.c_str();
    size_t length = text.Length();
    return ParseJsonValue(cursor, length);
}

UString WriteJson(const Property* value)
{
    std::string out;
    Write(out, value);
    return UString(out.data(), out.size());
}

UString EscapeJsonString(const UString& text)
{
    std::string out;
    out.reserve(text.Length() + 8);
    AppendEscaped(out, text.c_str(), text.Length());
    return UString(out.data(), out.size());
}
