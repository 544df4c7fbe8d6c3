/*
 * Represents one plug-in of a session as an element whose properties mirror a VST effect or an
 * audio component. An element read from a session starts without an effect; Instantiate looks one
 * up by id or name through the hooks, and Init sets it up. Off the UI thread, Instantiate only
 * stores what it found and posts Init, and Process refuses blocks until Init has cleared
 * m_notReady. Parameter values flow from SetValue to the effect and from OnParameterChanged back
 * into the element, whose properties are changed on the UI thread.
 */
#include "Effects/Plugins/Plugin.h"
#include "Foundation/Text/TextUtils.h"

#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/EffectGlobals.h"
#include "Effects/Plugins/AutomationEvents.h"
#include "Effects/Plugins/AudioEffect.h"
#include "Foundation/Text/TimeText.h"
#include "ObjectModel/Elements/Collection.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "ObjectModel/Values/PropertyDescriptor.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/thread.h>
#include <wx/window.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

using N::Property;

namespace {

class PluginTypeImpl : public N::ElementTypeImpl {
public:
    PluginTypeImpl()
        : ElementTypeImpl(UString("Plugin"), N::GetElementType())
    {
    }
    Property* CreateInstance() const override { return new Plugin; }
};

const UString& BypassName()
{
    static const UString name("Bypass");
    return name;
}

const UString& VendorName()
{
    static const UString name("Vendor");
    return name;
}

// Work posted from another thread (set-up, parameter and latency reports) runs in the idle pass
// of the UI thread.
constexpr int kPendingInitPriority = 2;

// Together with the stereo pair this fills the eight-entry channel arrays in Process.
constexpr int32_t kExtraChannels = 6;

bool IsUIThread()
{
    return wxThread::IsMain();
}

void CopyName(char* target, const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    std::strncpy(target, utf8.data(), 63);
    // strncpy writes no terminator when the text has 63 bytes or more, so it is set here.
    target[63] = 0;
}

} // namespace

PluginHooks& GetPluginHooks()
{
    // Instantiate tests each hook before calling it; an unset one counts as nothing found.
    static PluginHooks hooks;
    return hooks;
}

N::PropertyType* GetPluginType()
{
    static N::PropertyType* type = new PluginTypeImpl;
    return type;
}

namespace {
const bool s_pluginTypeRegistered = (GetPluginType(), true);
}

void Plugin::DeclareProperties()
{
    // The static makes the first constructor call declare the properties and later calls do
    // nothing.
    static const bool declared = [] {
        N::PropertyType* type = GetPluginType();
        new N::PropertyDescriptor(type, "Children", GetEmptyAutomationEvents());
        Property content("cdata");
        new N::PropertyDescriptor(type, "DefaultProperty", &content);
        new N::PropertyDescriptor(type, "Bypass", N::GetFalse());
        new N::PropertyDescriptor(type, "WaveTransform", GetWaveTransformType());
        return true;
    }();
    (void)declared;
}

// Makes an element without an effect. Name and UID come later as properties, and the first
// Instantiate or Process looks the effect up.
Plugin::Plugin()
    : Element(GetPluginType())
{
    DeclareProperties();
    const Property empty("");
    N::Element::SetValue(N::Names::cdata(), &empty);
}

// Takes over an effect that already exists; the destructor closes it.
Plugin::Plugin(AEffect* effect, uint32_t uid, const UString& name)
    : Element(GetPluginType())
    , m_displayName(name)
    , m_uid(uid)
    , m_effect(effect)
{
    DeclareProperties();
    if (!name.IsEmpty()) {
        Property value(name);
        N::Element::SetValue(N::Names::Name(), &value);
    }
    if (uid) {
        Property value(FormatId(uid));
        N::Element::SetValue(N::Names::UID(), &value);
    }
    // Runs after the name is stored, because Init fills an empty Name with the one the effect
    // reports.
    Init(false);
}

Plugin::Plugin(AudioComponent component, const UString& name, const UString& vendor, uint32_t uid)
    : Element(GetPluginType())
    , m_vendor(vendor)
    , m_uid(uid)
    , m_component(component)
{
    DeclareProperties();
    const Property empty("");
    N::Element::SetValue(N::Names::cdata(), &empty);
    if (!name.IsEmpty()) {
        Property value(name);
        N::Element::SetValue(N::Names::Name(), &value);
    }
    if (!vendor.IsEmpty()) {
        Property value(vendor);
        N::Element::SetValue(VendorName(), &value);
    }
    if (uid) {
        Property value(FormatId(uid));
        N::Element::SetValue(N::Names::UID(), &value);
    }
    Init(true);
}

Plugin::~Plugin()
{
    // The editor window goes first, while the effect it shows still exists. effClose then frees a
    // built-in effect, so the pointer is dead afterwards.
    CloseEditor();
    if (AEffect* effect = GetEffect())
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

intptr_t Plugin::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    AEffect* effect = GetEffect();
    return effect ? effect->dispatcher(effect, opcode, index, value, ptr, opt) : 0;
}

bool Plugin::Instantiate(bool force)
{
    // A failed lookup is remembered, so Process does not repeat it for each block. Only a forced
    // call tries again.
    if (IsUnavailable() && !force)
        return false;
    // A set-up that is still pending counts as success, so no second effect is created while the
    // posted Init waits.
    if (GetEffect() || m_pendingInit.load(std::memory_order_acquire))
        return true;

    UString name = Property::ToString(GetValue(N::Names::Name()));
    const UString uidText = Property::ToString(GetValue(N::Names::UID()));
    const UString trimmed = name.Trimmed(3);
    const bool renamed = trimmed != name;
    name = trimmed;
    const bool onUIThread = IsUIThread();
    // Stores the trimmed name before the lookup, so it is kept even when nothing is found. On
    // another thread this waits for the posted set-up.
    if (onUIThread)
        ApplyIdentity(name, renamed, 0);

    AEffect* effect = nullptr;
    uint32_t foundUid = 0;
    // A text under three bytes holds no id, and 0 stands for unknown.
    const uint32_t id = uidText.Length() >= 3 ? ParseId(uidText) : 0;
    if (auto create = GetPluginHooks().CreateEffect) {
        // The id is tried first, without a name. The copy keeps the original id unchanged for the
        // comparison further down.
        if (id) {
            uint32_t any = id;
            effect = create(UString(), any);
        }
        if (!effect) {
            uint32_t found = id;
            effect = create(name, found);
            // Finding the effect by name under another id means the stored UID is out of date; the
            // new one is kept so that ApplyIdentity can write it.
            if (effect && found && found != id)
                foundUid = found;
        }
    }
    AudioComponent component = nullptr;
    UString vendor = m_vendor.IsEmpty() ? Property::ToString(GetValue(VendorName())) : m_vendor;
    if (!effect) {
        if (auto find = GetPluginHooks().FindAudioComponent) {
            uint32_t found = id;
            component = find(name, found, vendor);
            if (component && found != id)
                foundUid = found;
        }
    }
    // Nothing found: the entry stays as it was read, for the next save.
    if (!effect && !component) {
        m_unavailable.store(true, std::memory_order_relaxed);
        return false;
    }
    if (effect)
        m_effect.store(effect, std::memory_order_release);
    else
        m_component.store(component, std::memory_order_release);
    // A forced lookup that succeeds makes an entry that was missing before usable again.
    m_unavailable.store(false, std::memory_order_relaxed);

    if (!onUIThread) {
        // Property changes belong to the UI thread: the posted set-up makes them.
        m_pendingName = name;
        m_pendingRename = renamed;
        m_pendingUid = foundUid;
        m_pendingVendor = component ? vendor : UString();
        // Set after the pending fields, so that the acquiring load in Init also sees them, and
        // before the post, since Init could otherwise run and find nothing pending.
        m_pendingInit.store(true, std::memory_order_release);
        Dispatcher::Get()->BeginInvoke(kPendingInitPriority, this, &Plugin::RunPendingInit, nullptr);
        return true;
    }
    ApplyIdentity(name, false, foundUid);
    if (component)
        m_vendor = vendor;
    // Cleared before Init, which would otherwise apply the pending fields, and those are filled
    // only on other threads.
    m_pendingInit.store(false, std::memory_order_release);
    return Init(force);
}

// A foundUid of 0 leaves the UID alone. The base class's SetValue is used so that identity changes
// do not pass through the parameter handling of Plugin::SetValue.
void Plugin::ApplyIdentity(const UString& trimmedName, bool renamed, uint32_t foundUid)
{
    if (m_vendor.IsEmpty())
        m_vendor = Property::ToString(GetValue(VendorName()));
    if (renamed) {
        Property value(trimmedName);
        N::Element::SetValue(N::Names::Name(), &value);
    }
    if (foundUid) {
        Property value(FormatId(foundUid));
        N::Element::SetValue(N::Names::UID(), &value);
    }
}

void Plugin::RunPendingInit(const N::Property*)
{
    Init(false);
}

bool Plugin::InitAudioUnit(bool reportErrors)
{
    // Marked unavailable from the outset, so each return below leaves the entry counted as
    // bypassed.
    m_unavailable.store(true, std::memory_order_relaxed);
    AudioComponent component = GetComponent();
    const UString name = AudioComponentGetName(component);
    if (!name.IsEmpty() && Property::ToString(GetValue(N::Names::Name())).IsEmpty()) {
        Property value(name);
        N::Element::SetValue(N::Names::Name(), &value);
    }
    void* unit = nullptr;
    const int32_t status = AudioComponentInstanceNew(component, &unit);
    if (status != 0 || !unit) {
        std::printf("Failed to open AU component. Err = %d\n", int(status));
        std::fflush(stdout);
        if (reportErrors)
            wxLogError("Failed to open AU component. Err = %d", int(status));
        return false;
    }
    // The platform opens no units, so there is nothing to configure or render: the entry stays
    // unavailable with its stored state untouched.
    return false;
}

// Sets up the effect in a fixed order: identity, open, rate and block size, channel layout, state,
// processing on, latency. m_notReady is cleared last, because that lets Process in.
bool Plugin::Init(bool reportErrors)
{
    if (m_pendingInit.load(std::memory_order_acquire)) {
        // Normally returns at once, since the effect or component was stored before the set-up was
        // posted.
        if (!Instantiate(false))
            return false;
        ApplyIdentity(m_pendingName, m_pendingRename, m_pendingUid);
        if (!m_pendingVendor.IsEmpty())
            m_vendor = m_pendingVendor;
        m_pendingVendor.Clear();
        m_pendingName.Clear();
        m_pendingRename = false;
        m_pendingUid = 0;
    }

    if (AEffect* effect = GetEffect()) {
        char effectName[128] = {};
        Dispatch(effGetEffectName, 0, 0, effectName);
        // A text that fills the whole buffer without a terminator is rejected, and a name the
        // element already has is kept.
        if (effectName[0] && strnlen(effectName, sizeof(effectName)) < sizeof(effectName)
            && Property::ToString(GetValue(N::Names::Name())).IsEmpty()) {
            Property value(effectName);
            N::Element::SetValue(N::Names::Name(), &value);
        }
        Dispatch(effOpen);
        Dispatch(effSetSampleRate, 0, 0, nullptr, float(GetCurrentSampleRate()));
        // Announces the largest block, the limit to which Process holds its frame count.
        Dispatch(effSetBlockSize, 0, intptr_t(kMaxFrames));
        // The latency is taken by UpdateLatency below, so that a chain that summed this plug-in
        // before it was ready hears of the change.

        if (effect->numInputs == 1) {
            m_numInputs = 1;
            // An effect with one input skips the speaker negotiation. If it also has one output,
            // Process copies that to the second channel.
            m_numOutputs = std::min<int32_t>(effect->numOutputs, 2);
        } else {
            VstSpeakerArrangement arrangement;
            std::memset(&arrangement, 0, sizeof(arrangement));
            arrangement.type = kSpeakerArrStereo;
            arrangement.numChannels = 2;
            arrangement.speakers[0].type = kSpeakerL;
            CopyName(arrangement.speakers[0].name, _("Left"));
            arrangement.speakers[1].type = kSpeakerR;
            CopyName(arrangement.speakers[1].name, _("Right"));
            // The stereo pair uses slots 0 and 1; the remaining six are marked as unused.
            for (int i = 2; i < 8; ++i)
                arrangement.speakers[i].type = kSpeakerUndefined;
            const intptr_t accepted = Dispatch(
                effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&arrangement), &arrangement);
            // An effect that declines stereo may touch more than two channels, so Process gives it
            // eight valid pointers. Effects whose name starts with "Fab" get them even after
            // accepting.
            m_extraChannels = accepted == 0 || std::strncmp(effectName, "Fab", 3) == 0;
        }
        if (m_extraChannels && !m_extraBuffers) {
            // Silent inputs first, then the outputs whose contents are discarded.
            m_extraBuffers.reset(new float[2 * kMaxFrames]());
        }
    } else if (GetComponent()) {
        if (!InitAudioUnit(reportErrors)) {
            m_pendingInit.store(false, std::memory_order_release);
            return false;
        }
    }

    StoreState(true);

    if (AEffect* effect = GetEffect()) {
        // The way back from the effect to this object, read by FromEffect.
        effect->resvd1 = reinterpret_cast<intptr_t>(this);
        Dispatch(effMainsChanged, 0, 1);
    }
    UpdateLatency();
    m_pendingInit.store(false, std::memory_order_release);
    // The release store pairs with the acquiring load in Process, so a thread that sees the flag
    // cleared also sees the finished set-up.
    m_notReady.store(false, std::memory_order_release);
    return true;
}

bool Plugin::SetValue(const UString& name, const N::Property* value)
{
    // A refused value and a change of Name both return false. The new name is stored all the same,
    // but it has no counterpart in the effect.
    if (!N::Element::SetValue(name, value) || name == N::Names::Name())
        return false;
    AEffect* effect = GetEffect();
    // Without an effect the value simply stays in the element.
    if (!effect)
        return true;
    if (name == BypassName()) {
        Dispatch(effSetBypass, 0, Property::ToInt(value));
    } else {
        auto it = m_keyToIndex.find(name.c_str());
        if (it != m_keyToIndex.end()) {
            const double number = Property::ToDouble(value);
            // VST parameters run from 0 to 1. A value of 1.5 stays in the element, but the effect
            // is not told.
            if (number <= 1.0)
                effect->setParameter(effect, it->second, float(number));
        }
    }
    return true;
}

bool Plugin::Process(uint64_t position, const float* in, float* out, size_t frames)
{
    AEffect* effect = GetEffect();
    if (!effect) {
        // The first block of a plug-in without an effect triggers the lookup on the calling
        // thread.
        if (!Instantiate(false))
            return false;
        effect = GetEffect();
    }
    if (m_notReady.load(std::memory_order_acquire)) {
        // Gives a set-up that is about to finish one short chance. After that the block is refused
        // instead of holding up the caller.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (m_notReady.load(std::memory_order_acquire))
            return false;
    }
    if (!effect)
        return false;
    frames = std::min(frames, kMaxFrames);

    // A block of 512 frames at 48000 makes 48512 the expected next position; any other counts as a
    // jump. Reverse playback is exempt, as its positions do not follow on in this way.
    const bool jump = int64_t(position) != m_nextPosition && !ReversePlayback().load(std::memory_order_relaxed);
    if (jump)
        m_transportChanged.store(true, std::memory_order_relaxed);
    m_nextPosition = int64_t(position + frames);

    // Both channels sit in one buffer, one after the other: with 512 frames the second starts at
    // sample 512.
    float* inputs[8] = { const_cast<float*>(in), const_cast<float*>(in) + frames };
    float* outputs[8] = { out, out + frames };
    if (m_extraChannels && m_extraBuffers) {
        // The extra inputs share one silent buffer and the extra outputs share another, whose
        // contents nobody reads.
        for (int c = 2; c < 2 + kExtraChannels; ++c) {
            inputs[c] = m_extraBuffers.get();
            outputs[c] = m_extraBuffers.get() + kMaxFrames;
        }
    }

    // The exchange reads and clears the request in one step, so a request made at the same moment
    // is not lost.
    const bool reset = m_needsReset.exchange(false, std::memory_order_relaxed);
    if (jump || reset) {
        // Switching processing off and on lets the effect drop what it holds from the old
        // position, such as reverb tails, before the new block.
        effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    }
    effect->processReplacing(effect, inputs, outputs, int32_t(frames));

    // The caller expects two channels, so a single output is doubled.
    if (m_numOutputs == 1)
        std::memcpy(out + frames, out, frames * sizeof(float));
    return true;
}

bool Plugin::IsBypassed() const
{
    // An entry whose effect could not be found counts as bypassed whatever its property says.
    return IsUnavailable() || Property::ToBool(GetValue(BypassName()));
}

// Copies a change made inside the effect into the element. The reported value is ignored and read
// again from the effect, so a posted report that runs late still stores the current value.
void Plugin::OnParameterChanged(int32_t index, float)
{
    AEffect* effect = GetEffect();
    if (!effect)
        return;
    if (!IsUIThread()) {
        // Reported from the effect's processing: the element changes on the UI thread.
        const Property argument(index);
        Dispatcher::Get()->BeginInvoke(kPendingInitPriority, this, &Plugin::RunParameterChanged, &argument);
        return;
    }
    char name[256] = {};
    Dispatch(effGetParamName, index, 0, name);
    // Guarantees an end to the text even if the effect filled the whole buffer.
    name[sizeof(name) - 1] = 0;
    const UString key = MakeParameterKey(UString(name));
    const double current = effect->getParameter(effect, index);
    if (key.IsEmpty())
        return;
    Property value(current);
    // For a known key this also sets the same value on the effect again. In AudioEffect it is
    // setParameterAutomated that reports to the host, not the record's setParameter entry, so its
    // thunk adds no report of its own.
    if (SetValue(key, &value)) {
        m_modified = true;
        m_lastChange = GetTimeMs();
    }
}

void Plugin::UpdateLatency()
{
    AEffect* effect = GetEffect();
    SetLatency(effect ? effect->initialDelay : 0);
}

void Plugin::RunParameterChanged(const N::Property* index)
{
    OnParameterChanged(Property::ToInt(index), 0.0f);
}

void Plugin::SetLatency(int32_t frames)
{
    // An unchanged latency must not make the chain recompute.
    if (frames == GetLatency())
        return;
    // Stored before the signal, so that listeners who ask for the latency get the new figure.
    m_latency.store(frames, std::memory_order_relaxed);
    if (!IsUIThread()) {
        Dispatcher::Get()->BeginInvoke(kPendingInitPriority, this, &Plugin::SignalLatency, nullptr);
        return;
    }
    SignalLatency(nullptr);
}

void Plugin::SignalLatency(const N::Property*)
{
    // The set and clear below would leave a bypassed plug-in active, so it is left alone.
    if (IsBypassed())
        return;
    // The chain listens to "Bypass": a set and a clear make it recompute its latency, and the
    // plug-in ends up as active as before. The effect itself is not told to bypass.
    N::Element::SetValue(BypassName(), N::GetTrue());
    N::Element::SetValue(BypassName(), N::GetNull());
}

float Plugin::GetParameter(int32_t index)
{
    AEffect* effect = GetEffect();
    return effect ? effect->getParameter(effect, index) : 0.0f;
}

// Goes straight to the effect and leaves the element's property as it is, unlike SetValue.
bool Plugin::SetParameter(int32_t index, float value)
{
    AEffect* effect = GetEffect();
    if (!effect)
        return false;
    effect->setParameter(effect, index, value);
    return true;
}

bool Plugin::CloseEditor()
{
    // The result tells whether there is an effect or component, not whether a window was open.
    if (!GetEffect() && !GetComponent())
        return false;
    if (wxWindow* window = m_editor) {
        // Cleared before Close, so a call that comes back here while the window closes finds
        // nothing left to do.
        m_editor = nullptr;
        window->Close(false);
    }
    return true;
}

int32_t Plugin::GetPresets(UStringArray&, UString&)
{
    // No presets are offered, and both arguments stay untouched.
    return 0;
}

bool Plugin::SelectPreset(int32_t)
{
    return true;
}

// "Maker: Reverb (s)" loses " (s)", then everything up to the colon, and is trimmed at the end. A
// colon within the first three characters, as in "A: Reverb", is kept.
UString Plugin::MakeDisplayName(UString name)
{
    name.Replace(" Native", "");
    name.Replace(" (Stereo)", "");
    name.Replace(" (s)", "");
    const long colon = name.Find(':');
    if (colon >= 3)
        name = name.Mid(size_t(colon) + 1);
    if (name.StartsWith("UAD"))
        name = name.Mid(4);
    return name.Trimmed(3);
}

const UString& Plugin::GetDisplayName()
{
    // Worked out on the first request and reused while the stored text is not empty.
    if (m_displayName.IsEmpty())
        m_displayName = MakeDisplayName(Property::ToString(GetValue(N::Names::Name())));
    return m_displayName;
}

namespace {

// Classified in the "C" locale: printable ASCII only.
bool IsPlainIdByte(unsigned char byte) { return byte < 127 && byte >= 32; }

} // namespace

// The bytes are written from the highest down: 0x71736c75 gives "qslu". 0x71730023 holds a zero
// byte, so its '#' is escaped as well and the text is "qs#00#23".
UString Plugin::FormatId(uint32_t id)
{
    // Four printable bytes are written as they are, '#' included: that is how such ids were
    // always stored, and a four-byte text is read back byte for byte. Once any byte needs an
    // escape, '#' is escaped too, so that every "#" of the text starts an escape of two digits.
    bool plain = true;
    for (int shift = 24; shift >= 0; shift -= 8)
        plain = plain && IsPlainIdByte((id >> shift) & 0xff);
    UString text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned char byte = (id >> shift) & 0xff;
        if (IsPlainIdByte(byte) && (plain || byte != '#'))
            text += char(byte);
        else
            text += UString::Format("#%02x", byte);
    }
    return text;
}

// Reverses FormatId. Texts of three or four bytes are taken raw before any escape is looked at, so
// "abc" gives 0x61626300 and a '#' in them is an ordinary byte.
uint32_t Plugin::ParseId(const UString& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
    const size_t length = text.Length();
    if (length < 3)
        return 0;
    if (length <= 4) {
        // A three-byte text contributes its terminating zero as the last byte.
        return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8)
            | uint32_t(bytes[3]);
    }
    // Four units, each a byte or "#" with exactly two hexadecimal digits; units missing at the
    // end count as 0. Anything else (a lone "#", other digits, more than four units) is no id
    // that FormatId writes, and gives 0, the unknown id, rather than some other plug-in's.
    uint32_t id = 0;
    size_t at = 0;
    for (int unit = 0; unit < 4; ++unit) {
        uint32_t value = 0;
        // Past the end the unit stays 0: "qs#00" gives 0x71730000.
        if (at < length) {
            if (bytes[at] == '#') {
                // The index is checked first, so an escape cut off by the end of the text fails as
                // a bad digit would.
                const int high = at + 1 < length ? HexDigitValue(char(bytes[at + 1])) : -1;
                const int low = at + 2 < length ? HexDigitValue(char(bytes[at + 2])) : -1;
                if (high < 0 || low < 0)
                    return 0;
                value = uint32_t(high << 4 | low);
                at += 3;
            } else {
                value = bytes[at++];
            }
        }
        id = (id << 8) | value;
    }
    // Text left over after four units means it is no id: "abcde" stops at 4 of 5 bytes and gives
    // 0.
    return at == length ? id : 0;
}

Plugin* Plugin::FromEffect(AudioEffect* effect)
{
    // Null until Init has stored the back pointer, because the record starts zeroed. An effect
    // used without a Plugin therefore gives null too.
    return effect ? reinterpret_cast<Plugin*>(effect->getAeffect()->resvd1) : nullptr;
}
