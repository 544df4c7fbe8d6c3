// AudioEffect: the base of the built-in VST 2 effects. It owns the effect record that the host
// drives, turns the host's dispatcher, setParameter and processReplacing calls into virtual
// calls on the effect object, and holds the host callback, the sample rate, the block size and
// the editor. effClose deletes the effect, as the interface prescribes; the editor goes with it.
//
// The defaults: open, close, suspend, resume and the program calls do nothing beyond keeping the
// current program; parameters read as 0 and have empty names, labels and display texts; there is
// no chunk. A derived effect sets its ids, channel counts and flags in its constructor.
#pragma once

#include "Effects/Plugins/VstInterface.h"

class AEffEditor;

class AudioEffect {
public:
    AudioEffect(audioMasterCallback host, int32_t programCount, int32_t parameterCount);
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // Every opcode the host sends reaches this; unknown opcodes answer 0.
    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    virtual void open() { }
    virtual void close() { }
    virtual void suspend() { }
    virtual void resume() { }
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(int32_t frames) { blockSize = frames; }

    // Planar float blocks: inputs[c] and outputs[c] for each channel c.
    virtual void processReplacing(float** inputs, float** outputs, int32_t frames) = 0;
    virtual void processDoubleReplacing(double** inputs, double** outputs, int32_t frames);

    virtual void setParameter(int32_t index, float value);
    virtual float getParameter(int32_t index);
    // Sets the parameter and tells the host (audioMasterAutomate) about the new value.
    virtual void setParameterAutomated(int32_t index, float value);

    virtual void setProgram(int32_t program) { curProgram = program; }
    virtual int32_t getProgram() { return curProgram; }
    virtual void setProgramName(char* name);
    virtual void getProgramName(char* name);
    virtual void getParameterLabel(int32_t index, char* label);
    virtual void getParameterDisplay(int32_t index, char* text);
    virtual void getParameterName(int32_t index, char* text);

    // The effect's state: points *data at it and returns its length (0: none). isPreset is true
    // for the current program's chunk, false for the whole bank.
    virtual int32_t getChunk(void** data, bool isPreset);
    virtual int32_t setChunk(void* data, int32_t length, bool isPreset);

    void setUniqueID(int32_t id) { cEffect.uniqueID = id; }
    void setNumInputs(int32_t count) { cEffect.numInputs = count; }
    void setNumOutputs(int32_t count) { cEffect.numOutputs = count; }
    void setInitialDelay(int32_t frames) { cEffect.initialDelay = frames; }
    void canProcessReplacing(bool state = true);
    void canDoubleReplacing(bool state = true);
    void programsAreChunks(bool state = true);
    // Takes over the editor (deleted with the effect) and announces it in the record's flags.
    void setEditor(AEffEditor* newEditor);

    AEffEditor* getEditor() const { return editor; }
    AEffect* getAeffect() { return &cEffect; }
    audioMasterCallback getHostCallback() const { return audioMaster; }
    float getSampleRate() const { return sampleRate; }
    int32_t getBlockSize() const { return blockSize; }
    int32_t getNumParams() const { return cEffect.numParams; }

    // The effect object behind a record made by this class.
    static AudioEffect* FromAEffect(AEffect* record) { return static_cast<AudioEffect*>(record->object); }
    // Whether the record was made by this class (a built-in effect), not by a loaded module.
    static bool IsOwnRecord(const AEffect* record) { return record && record->dispatcher == &DispatchThunk; }

protected:
    audioMasterCallback audioMaster;
    AEffEditor* editor = nullptr;
    float sampleRate = 44100.0f;
    int32_t blockSize = 1024;
    int32_t numPrograms;
    int32_t numParams;
    int32_t curProgram = 0;
    AEffect cEffect;

private:
    static intptr_t DispatchThunk(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    static void SetParameterThunk(AEffect* e, int32_t index, float value);
    static float GetParameterThunk(AEffect* e, int32_t index);
    static void ProcessReplacingThunk(AEffect* e, float** inputs, float** outputs, int32_t frames);
    static void ProcessDoubleThunk(AEffect* e, double** inputs, double** outputs, int32_t frames);
};
