// The pool's background tasks: each derives new audio from existing pool files on the task
// worker, in steps of at most 32768 frames, through the files' memory mappings. The pool's setup
// functions (AudioPool::SplitStereo, Crop, Interleave, Deinterleave, ConvertAudioStream) create
// the outputs at once and queue the task; the session may read the growing outputs meanwhile.
//
// Steps and destructors run on the worker. A destructor ends writing of its outputs there and
// hands its file references to the UI thread through the Dispatcher, which releases them: a last
// release deletes N:: objects (the metadata the outputs share), which only the UI thread may.
#pragma once

#include "Foundation/Tasks/TaskManager.h"

#include <cstdint>
#include <memory>
#include <vector>

class AudioFile;
class Resampler;

namespace PoolTasks {
// Frames of one step.
constexpr uint64_t kStepFrames = 32768;
// Milliseconds to frames at a rate, in 64 bits.
inline uint64_t MsToFrames(int64_t ms, int64_t rate) { return ms > 0 && rate > 0 ? uint64_t(ms * rate / 1000) : 0; }
// Releases the files (null entries skipped) on the UI thread: at once when called there, else
// through the Dispatcher.
void ReleaseOnUiThread(std::vector<AudioFile*> files);
} // namespace PoolTasks

// A stereo file into two mono files.
class SplitTask : public TaskManager::Task {
public:
    // Holds references to the source and both outputs; an output may be an existing file that
    // is not open for writing, which is skipped.
    SplitTask(const wxString& text, AudioFile* source, AudioFile* left, AudioFile* right);
    ~SplitTask() override;
    double Do() override;

private:
    AudioFile* m_source;
    AudioFile* m_left;
    AudioFile* m_right;
    uint64_t m_position = 0;
    uint64_t m_total = 0;
    std::unique_ptr<uint8_t[]> m_buffer;
};

// A span of a file into a 16-bit file of its own.
class CropTask : public TaskManager::Task {
public:
    CropTask(const wxString& text, AudioFile* source, AudioFile* output, int startMs, int lengthMs);
    ~CropTask() override;
    double Do() override;

private:
    AudioFile* m_source;
    AudioFile* m_output;
    uint64_t m_position = 0;
    uint64_t m_start;
    uint64_t m_length;
    std::unique_ptr<int16_t[]> m_buffer;
};

// Two mono files into one stereo file.
class InterleaveTask : public TaskManager::Task {
public:
    // Holds a reference to the output; adopts the references of the two inputs. An input not
    // open for writing is closed here and reopened by the first step on the worker.
    InterleaveTask(const wxString& text, AudioFile* output, AudioFile* left, AudioFile* right);
    ~InterleaveTask() override;
    double Do() override;

private:
    bool m_24Bit;
    AudioFile* m_output;
    AudioFile* m_left;
    AudioFile* m_right;
    uint64_t m_position = 0;
    uint64_t m_total;
    bool m_started = false;
    // The inputs' readers are held off while the task maps them; these were readable before.
    bool m_wasReadable[2] = { false, false };
};

// A multichannel recording into mono and stereo files, in channel order.
class DeinterleaveTask : public TaskManager::Task {
public:
    static constexpr size_t kMaxOutputs = 32;
    // Holds references to the source and the outputs (at most 32, each mono or stereo). An
    // output at another rate than the source's is written through a converter.
    DeinterleaveTask(const wxString& text, AudioFile* source, const std::vector<AudioFile*>& outputs);
    ~DeinterleaveTask() override;
    double Do() override;

private:
    struct Output {
        AudioFile* file;
        int channels;
        std::unique_ptr<Resampler> converter;
    };
    AudioFile* m_source;
    std::vector<Output> m_outputs;
    std::unique_ptr<double[]> m_doubles;
    uint64_t m_position = 0;
    uint64_t m_total;
};

// A WAV or AIFF file (from a stream or a file at any rate) into a pool file at the output's rate.
class ConvertTask : public TaskManager::Task {
public:
    // Holds references to both; the source's not-ready mark is cleared so its readers work.
    ConvertTask(const wxString& text, AudioFile* source, AudioFile* output);
    ~ConvertTask() override;
    double Do() override;

private:
    bool m_rawCopy;
    AudioFile* m_source;
    AudioFile* m_output;
    std::unique_ptr<Resampler> m_converter;
    std::unique_ptr<double[]> m_doubles;
    uint64_t m_position = 0;
    uint64_t m_total;
};
