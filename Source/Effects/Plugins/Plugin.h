// Plugin: one effect of an effect chain. The element carries what the session file and the
// effect-stack presets store of the effect (its "Name", four-character "UID", "Bypass", slot
// "Id", the state text "cdata" and one Double per named parameter) and owns the live VST 2
// instance that processes, created lazily from those properties when the effect is first needed.
// Its "Children" are its automation events (AutomationEvents.h).
//
// Threads: the UI thread constructs, initialises, sets properties and stores state; audio threads
// call Process, which may look the effect up (Instantiate) but always leaves opening and
// configuring it to the UI thread through the Dispatcher. The flags shared between the two sides
// are atomics; nothing else is locked.
//
// There are no Audio Units on this platform: a stored chain entry that names one may find a
// listed component, but no unit can be opened, so the plug-in reports itself unavailable,
// processes as bypassed, and keeps its stored properties untouched for the next save.
#pragma once

#include "Effects/Plugins/VstInterface.h"
#include "Foundation/Text/UString.h"
#include "ObjectModel/Elements/Element.h"
#include "Platform/AudioComponentRegistry.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class AudioEffect;
class PluginFrame;
class wxWindow;

// What the plug-in element needs of the plug-in registry; filled once at start-up, by tests with
// fakes.
struct PluginHooks {
    // Creates the registered VST 2 effect with that name and id (an empty name or a 0 id matches
    // any); may replace uid by the id of the effect it found. Null when none is registered. Called
    // on whatever thread needs the effect.
    AEffect* (*CreateEffect)(const UString& name, uint32_t& uid) = nullptr;
    // Finds the Audio Unit component of a stored entry by name, id and vendor; may replace the
    // id and the vendor by the found entry's. Null when none is registered.
    AudioComponent (*FindAudioComponent)(const UString& name, uint32_t& uid, UString& vendor) = nullptr;
};
PluginHooks& GetPluginHooks();

class Plugin : public N::Element {
public:
    // Blocks are at most this long; effects are told it as their block size.
    static constexpr size_t kMaxFrames = 1024;

    // An element without an instance, as the readers create it.
    Plugin();
    // A plug-in hosting an effect the registry created; initialised at once (Init).
    Plugin(AEffect* effect, uint32_t uid, const UString& name);
    // A plug-in hosting an Audio Unit of the component; initialised at once (Init with errors
    // reported), which on this platform leaves it unavailable.
    Plugin(AudioComponent component, const UString& name, const UString& vendor, uint32_t uid);
    ~Plugin() override;

    // Finds and creates the instance from "Name" and "UID", then initialises it (on the UI thread)
    // or posts the initialisation to the UI thread. False when no effect could be found, or when
    // the plug-in is unavailable and force is not set.
    bool Instantiate(bool force);
    // Opens and configures the instance and restores its stored state (UI thread).
    bool Init(bool reportErrors);
    // Sets a property; bypass and parameter values are passed on to a VST 2 instance. False when
    // nothing changed and always for "Name".
    bool SetValue(const UString& name, const N::Property* value);
    bool SetValue(const UString& name, const N::Property& value) { return SetValue(name, &value); }
    // One block of planar stereo float: left plane at in, right plane at in + frames (likewise
    // out); frames at most kMaxFrames. False, with out untouched, when the plug-in did not process.
    bool Process(uint64_t position, const float* in, float* out, size_t frames);

    bool IsBypassed() const;
    bool IsUnavailable() const { return m_unavailable.load(std::memory_order_relaxed); }
    // A disabled plug-in is skipped by audio threads that still hold it.
    void SetEnabled(bool enabled) { m_unavailable.store(!enabled, std::memory_order_relaxed); }
    bool IsModified() const { return m_modified; }
    void ClearModified() { m_modified = false; }
    // The instance reports a changed parameter (host callback); the named parameter property
    // takes the instance's current value. Reported on another thread, the property is set on the
    // UI thread.
    void OnParameterChanged(int32_t index, float value);
    // Records a new latency and signals it through "Bypass" (set, then cleared) unless bypassed;
    // from another thread the signal is given on the UI thread.
    void SetLatency(int32_t frames);
    void UpdateLatency();
    int32_t GetLatency() const { return m_latency.load(std::memory_order_relaxed); }

    // Direct parameter access; 0.0 and false without an instance.
    float GetParameter(int32_t index);
    bool SetParameter(int32_t index, float value);

    // Shows the effect's editor window, raised and focused; without one, instantiates the effect
    // (force: reportErrors) under the busy cursor and opens a PluginFrame titled with the display
    // name, " - " and the suffix (the name alone for an empty suffix). Null when the effect
    // cannot be instantiated. UI thread (PluginFrame.cpp).
    PluginFrame* OpenEditor(wxWindow* parent, const UString& titleSuffix, bool reportErrors, bool genericView);
    // The editor window (a PluginFrame) sets itself here while it is open.
    void SetEditor(wxWindow* window) { m_editor = window; }
    wxWindow* GetEditor() const { return m_editor; }
    // The window the effect's editor is open in (opened there and not closed yet): a closed
    // editor window that has not gone yet may still hold it while a newer one is the editor
    // window.
    void SetEditorOwner(wxWindow* window) { m_editorOwner = window; }
    wxWindow* GetEditorOwner() const { return m_editorOwner; }
    // Asks an open editor window to close (it goes when the loop is idle) and forgets it; false
    // without an instance.
    bool CloseEditor();

    // Factory presets exist only for opened Audio Units: none here, and selecting one succeeds
    // without effect.
    int32_t GetPresets(UStringArray& names, UString& current);
    bool SelectPreset(int32_t number);

    // The short name for titles and track headers, cached.
    const UString& GetDisplayName();
    // A plug-in name as menus and slots show it: format and vendor decorations removed.
    static UString MakeDisplayName(UString name);
    // Text forms of four-character ids (most significant byte first; other than printable
    // characters as "#%02x").
    static UString FormatId(uint32_t id);
    static uint32_t ParseId(const UString& text);
    // The plug-in hosting a built-in effect, once it has been initialised.
    static Plugin* FromEffect(AudioEffect* effect);

    // Stored state. restore false: instance to element ("cdata" and parameter properties);
    // true: element to instance. False without an instance.
    bool StoreState(bool restore);
    // Keeps the bytes and rewrites "cdata" ("BZ:" and the zlib stream in hexadecimal lines).
    void SetStateData(const void* bytes, size_t length);
    // The state bytes, decoded from "cdata" when none are held yet.
    const std::vector<uint8_t>& GetStateData();
    // The property key of a parameter name ('Gain 1 (dB)' -> 'Gain_1_dB_').
    static UString MakeParameterKey(const UString& name);

    AEffect* GetEffect() const { return m_effect.load(std::memory_order_acquire); }
    AudioComponent GetComponent() const { return m_component.load(std::memory_order_acquire); }
    uint32_t GetUid() const { return m_uid; }
    const UString& GetVendor() const { return m_vendor; }
    bool IsReady() const { return !m_notReady.load(std::memory_order_acquire); }
    bool IsPendingInit() const { return m_pendingInit.load(std::memory_order_acquire); }
    // The instance is reset before the next block (the chain asks for it after a locate).
    void RequestReset() { m_needsReset.store(true, std::memory_order_relaxed); }
    bool HasExtraChannels() const { return m_extraChannels; }
    int32_t GetInputCount() const { return m_numInputs; }
    int32_t GetOutputCount() const { return m_numOutputs; }
    uint32_t GetLastChange() const { return m_lastChange; }
    // A position jump happened that the instance has not been told about as a transport change.
    bool IsTransportChanged() const { return m_transportChanged.load(std::memory_order_relaxed); }

private:
    static void DeclareProperties();
    // The Dispatcher's call on the UI thread for a set-up asked for elsewhere.
    void RunPendingInit(const N::Property*);
    void RunParameterChanged(const N::Property* index);
    // Tells the chain about a new latency through "Bypass"; UI thread.
    void SignalLatency(const N::Property*);
    // Stores the identity found by a lookup ("Name" trimmed, a new "UID", the vendor); UI thread.
    void ApplyIdentity(const UString& trimmedName, bool renamed, uint32_t foundUid);
    // The Audio Unit set-up: opens a unit of the component; false (unavailable) when it cannot.
    bool InitAudioUnit(bool reportErrors);
    // Learns every parameter's key (keyToIndex) and applies the element's values to the effect,
    // stores the effect's values into the element, or only learns the keys.
    enum class ParameterWalk { kApply, kStore, kKeysOnly };
    void WalkParameters(ParameterWalk walk);
    intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);

    UString m_displayName;
    UString m_vendor;
    uint32_t m_uid = 0;
    wxWindow* m_editor = nullptr; // not owned: the window deletes itself
    wxWindow* m_editorOwner = nullptr;
    int64_t m_nextPosition = -1;
    std::atomic<bool> m_notReady { true };
    std::atomic<bool> m_needsReset { true };
    std::atomic<bool> m_unavailable { false };
    std::atomic<bool> m_pendingInit { false };
    bool m_modified = false;
    std::atomic<bool> m_transportChanged { true };
    bool m_extraChannels = false;
    uint32_t m_lastChange = 0;
    std::vector<uint8_t> m_state;
    int32_t m_numInputs = 2;
    int32_t m_numOutputs = 2;
    std::atomic<int32_t> m_latency { 0 };
    std::atomic<AEffect*> m_effect { nullptr };
    std::atomic<AudioComponent> m_component { nullptr };
    std::unordered_map<std::string, int32_t> m_keyToIndex;

    // The identity a lookup off the UI thread found, stored by the posted set-up.
    UString m_pendingName;
    bool m_pendingRename = false;
    uint32_t m_pendingUid = 0;
    UString m_pendingVendor;

    // Channels 3 to 8 of effects that want eight: silent inputs and discarded outputs.
    std::unique_ptr<float[]> m_extraBuffers;
};

N::PropertyType* GetPluginType(); // "Plugin"
