// The VST 2.4 plug-in interface as this program uses it: the effect record that a plug-in hands
// to its host, the dispatcher opcodes the host sends, the host-callback opcodes it answers, and
// the speaker arrangement and editor rectangle passed through them. External plug-in modules are
// shared objects built against the same binary layout, so the record's field order, sizes and
// the opcode and flag numbers are fixed; only what the program calls is named here.
#pragma once

#include <cstddef>
#include <cstdint>

struct AEffect;

// The host callback: effect (may be null while an entry function runs), opcode, index, value,
// pointer, float option; the result is pointer-sized.
using audioMasterCallback = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
    void* ptr, float opt);

using AEffectDispatcherProc = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
    void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, int32_t frames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs, int32_t frames);
using AEffectSetParameterProc = void (*)(AEffect* effect, int32_t index, float value);
using AEffectGetParameterProc = float (*)(AEffect* effect, int32_t index);

// The entry function of a plug-in module ("VSTPluginMain", or "main" in older modules).
using VstEntryProc = AEffect* (*)(audioMasterCallback host);

// Four-character constant with the first character in the most significant byte.
constexpr int32_t VstFourCC(char a, char b, char c, char d)
{
    return int32_t((uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8)
        | uint32_t(uint8_t(d)));
}

constexpr int32_t kEffectMagic = VstFourCC('V', 's', 't', 'P');

// The effect record. Plug-ins fill it; hosts call through its function pointers. resvd1 and
// resvd2 belong to the host (this program keeps the hosting plug-in element in resvd1).
struct AEffect {
    int32_t magic; // kEffectMagic
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process; // accumulating process, deprecated; not called by this host
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags; // effFlags...
    intptr_t resvd1;
    intptr_t resvd2;
    int32_t initialDelay; // latency in sample frames
    int32_t realQualities; // deprecated
    int32_t offQualities; // deprecated
    float ioRatio; // deprecated
    void* object; // the plug-in's own object
    void* user; // free for the plug-in's user code
    int32_t uniqueID;
    int32_t version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];
};

// AEffect::flags.
enum : int32_t {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Dispatcher opcodes (host to plug-in).
enum : int32_t {
    effOpen = 0,
    effClose = 1, // the plug-in deletes itself
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10, // opt: the rate
    effSetBlockSize = 11, // value: the largest block
    effMainsChanged = 12, // value 0: suspend, 1: resume
    effEditGetRect = 13, // ptr: ERect** to fill
    effEditOpen = 14, // ptr: the parent window
    effEditClose = 15,
    effEditIdle = 19,
    effGetChunk = 23, // index 0: bank, 1: program; ptr: void** to fill; returns the length
    effSetChunk = 24, // index as above; value: length; ptr: the bytes
    effCanBeAutomated = 26,
    effGetPlugCategory = 35,
    effSetSpeakerArrangement = 42, // value: input VstSpeakerArrangement*, ptr: output one
    effSetBypass = 44, // value: 1 bypassed, 0 active
    effGetEffectName = 45, // ptr: 64 bytes or more
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effCanDo = 51, // ptr: capability text; returns 1 yes, -1 no, 0 don't know
    effGetTailSize = 52,
    effGetVstVersion = 58,
    effShellGetNextPlugin = 70, // ptr: name buffer; returns the next sub-plug-in id, 0 at the end
};

// Host-callback opcodes (plug-in to host).
enum : int32_t {
    audioMasterAutomate = 0, // index: parameter, opt: value
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterGetNumAutomatableParameters = 11,
    audioMasterIOChanged = 13,
    audioMasterSizeWindow = 15, // index: width, value: height
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};

// Plug-in categories answered to effGetPlugCategory.
enum : int32_t {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategShell = 10,
};

// Sizes of the text buffers the interface passes.
enum : size_t {
    kVstMaxParamStrLen = 8,
    kVstMaxProgNameLen = 24,
    kVstMaxEffectNameLen = 32,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
};

// Speaker types and arrangement types.
enum : int32_t {
    kSpeakerArrMono = 0,
    kSpeakerArrStereo = 1,
    kSpeakerM = 0,
    kSpeakerL = 1,
    kSpeakerR = 2,
    kSpeakerUndefined = 0x7fffffff,
};

struct VstSpeakerProperties {
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[64];
    int32_t type;
    char future[28];
};

struct VstSpeakerArrangement {
    int32_t type;
    int32_t numChannels;
    VstSpeakerProperties speakers[8];
};

// The editor rectangle, in the order top, left, bottom, right.
struct ERect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

static_assert(sizeof(VstSpeakerProperties) == 112, "speaker properties are 112 bytes");
static_assert(sizeof(ERect) == 8, "the editor rectangle is four 16-bit values");
static_assert(offsetof(AEffect, future) + 56 == sizeof(AEffect), "no padding after the record");
static_assert(sizeof(void*) != 8 || sizeof(AEffect) == 192, "the 64-bit record is 192 bytes");
