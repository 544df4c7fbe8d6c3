// The stored state of a plug-in: the instance's chunk kept compressed and hexadecimal in "cdata",
// and one Double property per named parameter.
#include "Effects/Plugins/Plugin.h"

#include "Foundation/Text/TimeText.h"

#include <zlib.h>

#include <cstring>

using N::Property;

namespace {

// The built-in effects whose chunk does not cover every parameter: their parameter properties
// are applied after the chunk.
constexpr int32_t kVoiceProfilerId = VstFourCC('q', 's', 'f', 't');
constexpr int32_t kNoiseReductionId = VstFourCC('q', 's', 'n', 'r');

// Bytes of state per line of the "cdata" text.
constexpr size_t kBytesPerLine = 128;

// No effect keeps this much state: a stream that inflates further is damaged (or made to fill
// memory from a few kilobytes of session text) and gives no state at all.
constexpr size_t kMaxStateBytes = size_t(64) << 20;

UString EncodeState(const uint8_t* bytes, size_t length)
{
    uLongf packedLength = compressBound(uLong(length));
    std::vector<uint8_t> packed(packedLength);
    if (compress2(packed.data(), &packedLength, bytes, uLong(length), Z_DEFAULT_COMPRESSION) != Z_OK)
        return UString();
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "BZ:";
    text.reserve(3 + packedLength * 2 + packedLength / kBytesPerLine);
    for (size_t i = 0; i < packedLength; ++i) {
        if (i && i % kBytesPerLine == 0)
            text += '\n';
        text += digits[packed[i] >> 4];
        text += digits[packed[i] & 15];
    }
    return UString(text.data(), text.size());
}

// Upper-case digits only: anything else (line breaks, lower-case letters) is passed over.
void DecodeState(const UString& text, std::vector<uint8_t>& state)
{
    std::vector<uint8_t> packed;
    packed.reserve(text.Length() / 2);
    int high = -1;
    for (size_t i = 3; i < text.Length(); ++i) {
        const char c = text.GetChar(i);
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            continue;
        if (high < 0) {
            high = digit;
        } else {
            packed.push_back(uint8_t((high << 4) | digit));
            high = -1;
        }
    }
    state.clear();
    if (packed.empty())
        return;

    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    // 32 added to the window bits: zlib and gzip framing are both accepted.
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        return;
    stream.next_in = packed.data();
    stream.avail_in = uInt(packed.size());
    uint8_t chunk[16384];
    for (;;) {
        stream.next_out = chunk;
        stream.avail_out = sizeof(chunk);
        const int result = inflate(&stream, Z_NO_FLUSH);
        const size_t produced = sizeof(chunk) - stream.avail_out;
        if (produced > kMaxStateBytes - state.size()) {
            state.clear();
            state.shrink_to_fit();
            break;
        }
        state.insert(state.end(), chunk, chunk + produced);
        // A damaged stream keeps what came out before the damage.
        if (result != Z_OK)
            break;
        if (stream.avail_in == 0 && stream.avail_out != 0)
            break;
    }
    inflateEnd(&stream);
}

} // namespace

UString Plugin::MakeParameterKey(const UString& name)
{
    if (name.IsEmpty())
        return UString();
    UString key = name;
    key.Replace(" Hz", "Hz");
    bool replaced = false;
    for (size_t i = 0; i < key.Length(); ++i) {
        const unsigned char c = static_cast<unsigned char>(key.GetChar(i));
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
        if (!kept) {
            key[i] = '_';
            replaced = true;
        }
    }
    if (replaced)
        key.Replace("__", "_");
    if (key.IsEmpty())
        return key;
    if (key.GetChar(0) == '_')
        key[0] = 'P';
    else if (key.GetChar(0) >= '0' && key.GetChar(0) <= '9')
        key.Prepend(UString("F"));
    return key;
}

void Plugin::SetStateData(const void* bytes, size_t length)
{
    const auto* data = static_cast<const uint8_t*>(bytes);
    if (m_state.size() == length && (length == 0 || std::memcmp(m_state.data(), data, length) == 0))
        return;
    if (length > m_state.capacity())
        m_state.reserve(length + 1024);
    m_state.assign(data, data + length);
    Property text(length ? EncodeState(data, length) : UString::Empty());
    N::Element::SetValue(N::Names::cdata(), &text);
}

const std::vector<uint8_t>& Plugin::GetStateData()
{
    if (!m_state.empty())
        return m_state;
    const UString text = Property::ToString(GetValue(N::Names::cdata()));
    if (text.Length() >= 6 && text.StartsWith("BZ:")) {
        DecodeState(text, m_state);
        if (m_state.capacity() < 1024)
            m_state.reserve(1024);
    }
    return m_state;
}

void Plugin::WalkParameters(ParameterWalk walk)
{
    AEffect* effect = GetEffect();
    for (int32_t index = 0; index < effect->numParams; ++index) {
        char name[256] = {};
        Dispatch(effGetParamName, index, 0, name);
        name[sizeof(name) - 1] = 0;
        if (!name[0])
            continue;
        const UString key = MakeParameterKey(UString(name));
        m_keyToIndex[key.c_str()] = index;
        if (walk == ParameterWalk::kApply) {
            const Property* value = GetValue(key);
            if (value && Property::ToDouble(value) <= 1.0)
                effect->setParameter(effect, index, float(Property::ToDouble(value)));
        } else if (walk == ParameterWalk::kStore) {
            Property value(double(effect->getParameter(effect, index)));
            SetValue(key, &value);
        }
    }
}

bool Plugin::StoreState(bool restore)
{
    AEffect* effect = GetEffect();
    if (!effect)
        return false;
    CLocaleScope numbers;
    if (restore) {
        m_lastChange = GetTimeMs();
        const std::vector<uint8_t>& bytes = GetStateData();
        if (!bytes.empty()) {
            Dispatch(effSetChunk, 1, intptr_t(bytes.size()), const_cast<uint8_t*>(bytes.data()));
            // The chunk holds the values; the keys are still learnt, so that automation and the
            // track view reach the effect's parameters later.
            if (effect->uniqueID != kVoiceProfilerId && effect->uniqueID != kNoiseReductionId) {
                WalkParameters(ParameterWalk::kKeysOnly);
                return true;
            }
        }
        WalkParameters(ParameterWalk::kApply);
        return true;
    }
    void* chunk = nullptr;
    const intptr_t length = Dispatch(effGetChunk, 1, 0, &chunk);
    if (length > 0 && chunk) {
        SetStateData(chunk, size_t(length));
        return true;
    }
    WalkParameters(ParameterWalk::kStore);
    return true;
}
