// A VST 2 plug-in module for the plug-in manager's tests, built against the program's own
// VstInterface.h. One source makes every variant; the definitions choose which:
//   MODULE_GAIN (default): a gain with one parameter "Gain" (the factor, 0..1, default 0.5), a
//     program chunk ("GAIN" and the factor), an initial delay of 64 frames; NAME, VENDOR,
//     PRODUCT, UID, INPUTS, OUTPUTS, and ENTRY_MAIN for a module whose entry is "main".
//   MODULE_SHELL: a shell listing SHELL_IDS (ending with 0) under SHELL_NAMES; asked for one of
//     its ids while its entry function runs, it makes a gain with that id (factor id / 100).
//   MODULE_SYNTH, MODULE_BAD_MAGIC, MODULE_NULL (the entry gives no effect), MODULE_NO_ENTRY,
//   MODULE_CRASH (the entry function crashes), MODULE_HANG (the entry function never returns).
//   EDITOR_X11 (with the gain): an editor of EDITOR_WIDTH x EDITOR_HEIGHT that, opened with an X11
//     window id, fills a child window of it with EDITOR_COLOUR (0xRRGGBB) and asks the host once
//     for the size EDITOR_ASK_WIDTH x EDITOR_ASK_HEIGHT; it logs its editor and state calls,
//     which TestModuleLog returns (the calls separated by spaces) and clears.
#include "Effects/Plugins/VstInterface.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <unistd.h>

#ifdef EDITOR_X11
#include <X11/Xlib.h>

#include <string>
#endif

#define EXPORT extern "C" __attribute__((visibility("default")))

#ifndef NAME
#define NAME "Test Gain"
#endif
#ifndef VENDOR
#define VENDOR "Test Audio"
#endif
#ifndef PRODUCT
#define PRODUCT "Gain Suite"
#endif
#ifndef UID
#define UID 't', 'G', 'a', 'n'
#endif
#ifndef INPUTS
#define INPUTS 2
#endif
#ifndef OUTPUTS
#define OUTPUTS 2
#endif

namespace {

struct Gain {
    AEffect effect;
    float factor = 0.5f;
    int32_t category = kPlugCategEffect;
    char chunk[8] = {};
    int32_t shellAt = 0;
    audioMasterCallback host = nullptr;
};

Gain* Of(AEffect* effect)
{
    return static_cast<Gain*>(effect->object);
}

void Copy(void* target, const char* text)
{
    if (target)
        std::strcpy(static_cast<char*>(target), text);
}

#ifdef EDITOR_X11
std::string& Log()
{
    static std::string log;
    return log;
}

void Note(const char* call)
{
    if (!Log().empty())
        Log() += ' ';
    Log() += call;
}

struct Editor {
    ERect rect { 0, 0, EDITOR_HEIGHT, EDITOR_WIDTH };
    Display* display = nullptr;
    Window child = 0;
};
Editor& TheEditor()
{
    static Editor editor;
    return editor;
}

intptr_t OpenEditor(AEffect* effect, void* ptr)
{
    Editor& editor = TheEditor();
    const Window parent = Window(reinterpret_cast<uintptr_t>(ptr));
    editor.display = XOpenDisplay(nullptr);
    if (!editor.display || parent == 0)
        return 0;
    editor.child = XCreateSimpleWindow(editor.display, parent, 0, 0, EDITOR_ASK_WIDTH, EDITOR_ASK_HEIGHT, 0,
        EDITOR_COLOUR, EDITOR_COLOUR);
    XMapWindow(editor.display, editor.child);
    XSync(editor.display, False);
    Note("open");
    Gain* gain = static_cast<Gain*>(effect->object);
    if (gain->host)
        gain->host(effect, audioMasterSizeWindow, EDITOR_ASK_WIDTH, EDITOR_ASK_HEIGHT, nullptr, 0.0f);
    return 1;
}

void CloseEditor()
{
    Editor& editor = TheEditor();
    if (editor.display) {
        if (editor.child)
            XDestroyWindow(editor.display, editor.child);
        XCloseDisplay(editor.display);
    }
    editor.display = nullptr;
    editor.child = 0;
    Note("close");
}
#endif

#ifdef MODULE_SHELL
const intptr_t kShellIds[] = { SHELL_IDS };
const char* const kShellNames[] = { SHELL_NAMES };
#endif

intptr_t Dispatch(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float)
{
    Gain* gain = Of(effect);
    switch (opcode) {
    case effClose:
        delete gain;
        return 0;
    case effGetEffectName:
        Copy(ptr, NAME);
        return 1;
    case effGetVendorString:
        Copy(ptr, VENDOR);
        return 1;
    case effGetProductString:
        Copy(ptr, PRODUCT);
        return 1;
    case effGetPlugCategory:
        return gain->category;
    case effGetParamName:
        if (index == 0)
            Copy(ptr, "Gain");
        return 0;
#ifdef EDITOR_X11
    case effEditGetRect:
        if (!ptr)
            return 0;
        *static_cast<ERect**>(ptr) = &TheEditor().rect;
        return 1;
    case effEditOpen:
        return OpenEditor(effect, ptr);
    case effEditClose:
        CloseEditor();
        return 0;
#endif
    case effGetChunk:
#ifdef EDITOR_X11
        Note("chunk");
#endif
        std::memcpy(gain->chunk, "GAIN", 4);
        std::memcpy(gain->chunk + 4, &gain->factor, 4);
        *static_cast<void**>(ptr) = gain->chunk;
        return 8;
    case effSetChunk:
        if (value == 8 && std::memcmp(ptr, "GAIN", 4) == 0)
            std::memcpy(&gain->factor, static_cast<const char*>(ptr) + 4, 4);
        return 0;
    case effSetSpeakerArrangement:
        return 1;
#ifdef MODULE_SHELL
    case effShellGetNextPlugin: {
        const int32_t at = gain->shellAt;
        if (kShellIds[at] == 0)
            return 0;
        gain->shellAt = at + 1;
        Copy(ptr, kShellNames[at]);
        return kShellIds[at];
    }
#endif
    default:
        return 0;
    }
}

void Process(AEffect* effect, float** inputs, float** outputs, int32_t frames)
{
    const float factor = Of(effect)->factor;
    for (int32_t c = 0; c < effect->numOutputs && c < 2; ++c) {
        const float* in = inputs[c < effect->numInputs ? c : 0];
        for (int32_t i = 0; i < frames; ++i)
            outputs[c][i] = in[i] * factor;
    }
}

void SetParameter(AEffect* effect, int32_t index, float value)
{
    if (index == 0)
        Of(effect)->factor = value;
}

float GetParameter(AEffect* effect, int32_t index)
{
    return index == 0 ? Of(effect)->factor : 0.0f;
}

[[maybe_unused]] AEffect* MakeGain(int32_t uid, float factor, int32_t category)
{
    Gain* gain = new (std::nothrow) Gain;
    if (!gain)
        return nullptr;
    std::memset(&gain->effect, 0, sizeof(gain->effect));
    AEffect& e = gain->effect;
    e.magic = kEffectMagic;
    e.dispatcher = &Dispatch;
    e.setParameter = &SetParameter;
    e.getParameter = &GetParameter;
    e.processReplacing = &Process;
    e.numPrograms = 1;
    e.numParams = 1;
    e.numInputs = INPUTS;
    e.numOutputs = OUTPUTS;
    e.flags = effFlagsCanReplacing | effFlagsProgramChunks;
    e.initialDelay = 64;
    e.object = gain;
    e.uniqueID = uid;
    e.version = 1;
    gain->factor = factor;
    gain->category = category;
#ifdef EDITOR_X11
    e.flags |= effFlagsHasEditor;
#endif
    return &e;
}

AEffect* Make([[maybe_unused]] audioMasterCallback host)
{
#if defined(MODULE_CRASH)
    // Ends the process by a signal, as a crashing module does.
    __builtin_trap();
#elif defined(MODULE_HANG)
    for (;;)
        pause();
#elif defined(MODULE_NULL)
    return nullptr;
#elif defined(MODULE_BAD_MAGIC)
    // Not an effect record: a host must not call into it, so nothing is allocated for it.
    static AEffect record;
    record.magic = 0x12345678;
    return &record;
#elif defined(MODULE_SYNTH)
    return MakeGain(VstFourCC(UID), 0.5f, kPlugCategSynth);
#elif defined(MODULE_SHELL)
    const intptr_t wanted = host(nullptr, audioMasterCurrentId, 0, 0, nullptr, 0.0f);
    if (wanted == 0)
        return MakeGain(VstFourCC(UID), 0.5f, kPlugCategShell);
    for (const intptr_t id : kShellIds) {
        if (id == wanted)
            return MakeGain(int32_t(id), float(id) / 100.0f, kPlugCategEffect);
    }
    return nullptr;
#else
    return MakeGain(VstFourCC(UID), 0.5f, kPlugCategEffect);
#endif
}

AEffect* Entry(audioMasterCallback host)
{
    // SDK modules ask for the host's version before their effect exists.
    if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    AEffect* effect = Make(host);
    if (effect && effect->magic == kEffectMagic && effect->object)
        static_cast<Gain*>(effect->object)->host = host;
    return effect;
}

} // namespace

#ifdef EDITOR_X11
// The calls logged since the last call, separated by spaces; the log is cleared.
EXPORT const char* TestModuleLog()
{
    static std::string last;
    last = Log();
    Log().clear();
    return last.c_str();
}
#endif

#if defined(MODULE_NO_ENTRY)
EXPORT int NotAnEntry()
{
    return Entry(nullptr) != nullptr;
}
#elif defined(ENTRY_MAIN)
// Older modules export their entry as "main".
EXPORT AEffect* OldEntry(audioMasterCallback host) __asm__("main");
EXPORT AEffect* OldEntry(audioMasterCallback host)
{
    return Entry(host);
}
#else
EXPORT AEffect* VSTPluginMain(audioMasterCallback host)
{
    return Entry(host);
}
#endif
