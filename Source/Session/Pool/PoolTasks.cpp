/*
 * Background tasks that split, crop, interleave, deinterleave and convert the samples of audio
 * files. Each call of Do handles one block of at most kStepFrames, moves m_position on and returns
 * the progress: a value below 1 asks for more, while 1 or -1 is the end. The tasks hold references
 * to their files while they run; the destructors end the writing first and then pass the
 * references to the UI thread for release. Where rates differ, a Resampler bound to the output
 * does the writing, and other samples are copied directly or go through doubles.
 */
#include "Session/Pool/PoolTasks.h"

#include "AudioFiles/Aiff/AiffFile.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Effects/Dsp/Resampler.h"
#include "ObjectModel/Threads/Dispatcher.h"

#include <wx/thread.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using PoolTasks::kStepFrames;
using PoolTasks::MsToFrames;

namespace {

// Releases its files when the UI thread runs it (or when it is dropped unrun).
class ReleaseFilesOperation : public DispatcherOperation {
public:
    explicit ReleaseFilesOperation(std::vector<AudioFile*> files)
        : DispatcherOperation(2)
        , m_files(std::move(files))
    {
    }
    ~ReleaseFilesOperation() override { Invoke(); }
    void Invoke() override
    {
        // The list is emptied before the files are released. The destructor calls this again,
        // finds nothing and so releases no file twice.
        std::vector<AudioFile*> files;
        files.swap(m_files);
        for (AudioFile* file : files)
            if (file)
                file->Release();
    }

private:
    std::vector<AudioFile*> m_files;
};

// Returns its argument, so that a constructor can count a file in its initialiser list; null
// passes through.
AudioFile* Counted(AudioFile* file)
{
    if (file)
        file->AddRef();
    return file;
}

double Progress(uint64_t position, uint64_t total)
{
    if (total == 0)
        return 0.99;
    // Held at 0.99 so that a rounded or estimated total cannot look like the end: 44100 of 88200
    // frames give 0.5, and 88200 of 88200 still give 0.99. The end is reported by Do itself.
    return std::min(double(position) / double(total), 0.99);
}

// How a file's samples are coded: 16-, 24- or 32-bit integers, or 32-bit floats (format tag 3,
// or the extensible tag with 4 bytes per sample).
enum class Coding { Int16, Int24, Int32, Float32 };

Coding CodingOf(const AudioFile* file)
{
    switch (file->GetSampleWidth()) {
    case 3:
        return Coding::Int24;
    case 4:
        return file->GetFormatTag() == 3 || file->GetFormatTag() == 0xFFFE ? Coding::Float32 : Coding::Int32;
    default:
        return Coding::Int16;
    }
}

inline int32_t Load24(const uint8_t* p)
{
    // The three bytes go to the top of the word, and the shift back by 8 extends the sign: FF FF
    // FF becomes 0xFFFFFF00 and then -1, and 00 00 80 becomes -8388608.
    return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
}

// Stores the low three bytes, lowest first. The value must fit into 24 bits, which the bounds
// given to ToInteger see to.
inline void Store24(uint8_t* p, int32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}

// Copied instead of read through a cast pointer, because a sample in a mapped file need not be
// aligned for its type.
template <class T> inline T Load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T> inline void Store(uint8_t* p, T v) { std::memcpy(p, &v, sizeof v); }

// A double sample in -1..1 into an integer of the given full scale, rounded and held inside the
// integer range: a float source above 0 dBFS is limited, never wrapped.
inline int32_t ToInteger(double v, double scale, double low, double high)
{
    // Only NaN differs from itself. It becomes silence, since neither the clamp nor the rounding
    // has a usable answer for it.
    if (!(v == v))
        return 0;
    // With the 16-bit scale, 1.5 gives 49150.5 and is held at 32767, while -1.5 is held at -32768.
    // The clamp comes before the rounding, so the result fits the integer.
    return int32_t(std::lrint(std::clamp(v * scale, low, high)));
}

// Divides by the same full scales that StoreFramesAs multiplies with, so a sample returns to its
// old value at the same width: -32768 becomes slightly less than -1 and comes back as -32768.
inline double ToDouble(const uint8_t* p, Coding coding)
{
    switch (coding) {
    case Coding::Int16:
        return Load<int16_t>(p) / 32767.0;
    case Coding::Int24:
        return Load24(p) / 8388607.0;
    case Coding::Int32:
        return Load<int32_t>(p) / 2147483647.0;
    case Coding::Float32:
        return double(Load<float>(p));
    }
    return 0;
}

template <int Width, int Channels> void StoreFramesAs(uint8_t* out, const double* in, uint64_t frames)
{
    for (uint64_t i = 0; i < frames; ++i)
        for (int c = 0; c < Channels; ++c) {
            // The input has two doubles per frame whatever the output has, so a mono output steps
            // over the right one.
            const double v = in[2 * i + uint64_t(c)];
            uint8_t* to = out + (i * Channels + uint64_t(c)) * Width;
            if constexpr (Width == 2)
                Store<int16_t>(to, int16_t(ToInteger(v, 32767.0, -32768.0, 32767.0)));
            else if constexpr (Width == 3)
                Store24(to, ToInteger(v, 8388607.0, -8388608.0, 8388607.0));
            else
                Store<float>(to, float(v));
        }
}

// Stores n frames of interleaved stereo doubles into an output of 1 or 2 channels (a mono
// output takes the left channel) in the output's width.
void StoreFrames(uint8_t* out, const double* in, uint64_t frames, int channels, int width)
{
    const bool stereo = channels == 2;
    // The width and channels are chosen once per call, which leaves the loops without a decision
    // per sample. A width other than 2 or 3 is stored as 32-bit floats.
    switch (width) {
    case 2:
        return stereo ? StoreFramesAs<2, 2>(out, in, frames) : StoreFramesAs<2, 1>(out, in, frames);
    case 3:
        return stereo ? StoreFramesAs<3, 2>(out, in, frames) : StoreFramesAs<3, 1>(out, in, frames);
    default:
        return stereo ? StoreFramesAs<4, 2>(out, in, frames) : StoreFramesAs<4, 1>(out, in, frames);
    }
}

// The channels first .. first + count - 1 of n frames as doubles, count per frame.
template <Coding C>
void ChannelsAs(const uint8_t* in, uint64_t frameBytes, uint64_t width, int count, uint64_t frames, double* out)
{
    // The input pointer already stands at the first wanted channel, and each frame steps over the
    // whole source frame. With four 16-bit channels a frame is 8 bytes, so for the channels 2 and
    // 3 the pointer starts at byte 4 and frame 1 is read at bytes 12 and 14.
    for (uint64_t i = 0; i < frames; ++i)
        for (int k = 0; k < count; ++k)
            out[i * uint64_t(count) + uint64_t(k)] = ToDouble(in + i * frameBytes + uint64_t(k) * width, C);
}

void ChannelsToDoubles(
    const uint8_t* in, uint64_t frameBytes, uint64_t width, int count, uint64_t frames, Coding coding, double* out)
{
    switch (coding) {
    case Coding::Int16:
        return ChannelsAs<Coding::Int16>(in, frameBytes, width, count, frames, out);
    case Coding::Int24:
        return ChannelsAs<Coding::Int24>(in, frameBytes, width, count, frames, out);
    case Coding::Int32:
        return ChannelsAs<Coding::Int32>(in, frameBytes, width, count, frames, out);
    case Coding::Float32:
        return ChannelsAs<Coding::Float32>(in, frameBytes, width, count, frames, out);
    }
}

Resampler* MakeConverter(AudioFile* source, AudioFile* output, int inputStride)
{
    const int from = source->GetSampleRate();
    const int to = output->GetSampleRate();
    // Null tells the caller to copy without resampling; that is also the answer when a rate is not
    // known.
    if (from <= 0 || to <= 0 || from == to)
        return nullptr;
    auto* converter = new Resampler(from, to, 64, true, true, 1.0);
    // The converter is bound to the output, so the file has to stay alive and writable until the
    // converter is finished.
    converter->SetSource(output, 0, false, inputStride);
    return converter;
}

// Ends only a file that is still open for writing, so a null or already ended output is passed
// over.
void EndWriting(AudioFile* file)
{
    if (file && file->IsWritable())
        file->EndWrite(UString());
}

} // namespace

void PoolTasks::ReleaseOnUiThread(std::vector<AudioFile*> files)
{
    if (files.empty())
        return;
    // On the UI thread there is nothing to wait for and the files go at once. From another thread
    // they are queued, and the queued operation releases them even when it is dropped.
    if (wxIsMainThread()) {
        ReleaseFilesOperation(std::move(files)).Invoke();
        return;
    }
    Dispatcher::Get()->Enqueue(new ReleaseFilesOperation(std::move(files)));
}

// ---------------------------------------------------------------------------------------------
// SplitTask

SplitTask::SplitTask(const wxString& text, AudioFile* source, AudioFile* left, AudioFile* right)
    : m_source(Counted(source))
    , m_left(Counted(left))
    , m_right(Counted(right))
{
    m_text = text;
    m_total = MsToFrames(source->GetLength(true), source->GetSampleRate());
}

SplitTask::~SplitTask()
{
    // The outputs are ended while the task still holds its references; after the next call they
    // may be gone.
    EndWriting(m_left);
    EndWriting(m_right);
    PoolTasks::ReleaseOnUiThread({ m_source, m_left, m_right });
}

double SplitTask::Do()
{
    // The left output's width decides the path for both sides, so the two outputs are expected to
    // have the same width.
    const bool shorts = m_left->GetSampleWidth() == 2;
    // Room for stereo frames: 4 bytes for two 16-bit samples, 16 for two doubles. It is made at
    // the first step and kept for the others.
    if (!m_buffer)
        m_buffer.reset(new uint8_t[shorts ? kStepFrames * 4 : kStepFrames * 16]);
    const int64_t at = int64_t(m_position);
    if (shorts) {
        auto* frames = reinterpret_cast<int16_t*>(m_buffer.get());
        const uint64_t n = m_source->Read(frames, kStepFrames, at);
        uint8_t* left = nullptr;
        uint8_t* right = nullptr;
        // An output that can no longer be written counts as no frames, and the other one is still
        // filled.
        const uint64_t leftFrames = m_left->IsWritable() ? m_left->GetPointer(&left, n, at, false) : 0;
        const uint64_t rightFrames = m_right->IsWritable() ? m_right->GetPointer(&right, n, at, false) : 0;
        // With neither side mapped there is nowhere left to write, and the task stops.
        if ((leftFrames == 0 || !left) && (rightFrames == 0 || !right)) {
            m_progress = -1;
            return -1;
        }
        // Never more frames into an output than it mapped.
        for (uint64_t i = 0; left && i < leftFrames; ++i)
            Store<int16_t>(left + 2 * i, frames[2 * i]);
        for (uint64_t i = 0; right && i < rightFrames; ++i)
            Store<int16_t>(right + 2 * i, frames[2 * i + 1]);
        // The left output sets the pace when it is mapped; the right one does so only in its
        // absence.
        const uint64_t written = left && leftFrames ? leftFrames : rightFrames;
        m_position += written;
        // Fewer frames taken than read means that the output is full, which ends the task like
        // reaching the total.
        if (written < n || m_position >= m_total) {
            m_progress = 1;
            return 1;
        }
    } else {
        auto* frames = reinterpret_cast<double*>(m_buffer.get());
        const uint64_t n = m_source->ReadDouble(frames, kStepFrames, at);
        if (n == 0) {
            m_progress = 1;
            return 1;
        }
        // Ends as the smallest count that any writable output took, so one short output is enough
        // to finish the task.
        uint64_t written = n;
        bool any = false;
        if (m_left->IsWritable()) {
            written = std::min(written, m_left->WriteDouble(frames, n, at, 2, 0, 0));
            any = true;
        }
        if (m_right->IsWritable()) {
            written = std::min(written, m_right->WriteDouble(frames, n, at, 2, 0, 2));
            any = true;
        }
        m_position += n;
        // Without a writable output there is no more work, and that counts as finished and not as
        // a failure.
        if (!any || written < n || m_position >= m_total) {
            m_progress = 1;
            return 1;
        }
    }
    m_progress = Progress(m_position, m_total);
    return m_progress;
}

// ---------------------------------------------------------------------------------------------
// CropTask

CropTask::CropTask(const wxString& text, AudioFile* source, AudioFile* output, int startMs, int lengthMs)
    : m_source(Counted(source))
    , m_output(Counted(output))
    , m_start(MsToFrames(startMs, source->GetSampleRate()))
    , m_length(MsToFrames(lengthMs, source->GetSampleRate()))
{
    m_text = text;
}

CropTask::~CropTask()
{
    EndWriting(m_output);
    PoolTasks::ReleaseOnUiThread({ m_source, m_output });
}

double CropTask::Do()
{
    if (!m_buffer)
        m_buffer.reset(new int16_t[kStepFrames * 2]);
    // The inner minimum keeps the unsigned subtraction from wrapping: at position 900 of 1000
    // there are 100 frames left, and at 1000 or beyond there are 0.
    const uint64_t wanted = std::min(m_length - std::min(m_position, m_length), kStepFrames);
    const uint64_t n = wanted ? m_source->Read(m_buffer.get(), wanted, int64_t(m_start + m_position)) : 0;
    uint8_t* out = nullptr;
    const uint64_t m = n ? m_output->GetPointer(&out, n, int64_t(m_position), false) : 0;
    if (m == 0 || !out) {
        // No frames can mean the end or a failure. It is the end only when a crop of some length
        // has been covered; an empty crop, or a source that runs out early, gives -1.
        m_progress = m_position >= m_length && m_length ? 1 : -1;
        return m_progress;
    }
    const int16_t* in = m_buffer.get();
    // The buffer holds 16-bit stereo frames, so a mono output takes every second sample, the left
    // ones.
    if (m_output->GetChannels() == 1) {
        for (uint64_t i = 0; i < m; ++i)
            Store<int16_t>(out + 2 * i, in[2 * i]);
    } else {
        // Two 16-bit samples make 4 bytes per frame, the same layout as in the buffer.
        std::memcpy(out, in, m * 4);
    }
    m_position += m;
    if (m_position >= m_length) {
        m_progress = 1;
        return 1;
    }
    m_progress = Progress(m_position, m_length);
    return m_progress;
}

// ---------------------------------------------------------------------------------------------
// InterleaveTask

InterleaveTask::InterleaveTask(const wxString& text, AudioFile* output, AudioFile* left, AudioFile* right)
    : m_24Bit(left->GetSampleWidth() == 3)
    , m_output(Counted(output))
    , m_left(left)
    , m_right(right)
    , m_total(MsToFrames(left->GetLength(true), output->GetSampleRate()))
{
    m_text = text;
    // The inputs were not counted above, yet the destructor releases them: the caller's references
    // pass to this task. An input that is no longer written is closed here, and Do opens it again
    // at its first step.
    for (AudioFile* input : { m_left, m_right })
        if (!input->IsWritable())
            input->Close(true);
}

InterleaveTask::~InterleaveTask()
{
    // Given back before the files are released, and only to an input that was readable when Do
    // took it over.
    if (m_wasReadable[0])
        m_left->SetReadable(true);
    if (m_wasReadable[1])
        m_right->SetReadable(true);
    EndWriting(m_output);
    PoolTasks::ReleaseOnUiThread({ m_output, m_left, m_right });
}

double InterleaveTask::Do()
{
    // Opening waits for the first step, so a task that is never run does not touch the inputs'
    // readable marks.
    if (!m_started) {
        m_started = true;
        if (!m_left->IsOpen()) {
            // Mapped directly while the task runs: the files' own sample readers stay off them.
            AudioFile* inputs[2] = { m_left, m_right };
            for (int k = 0; k < 2; ++k) {
                if (!inputs[k]->IsOpen() && !inputs[k]->GetName().IsEmpty())
                    inputs[k]->Open(inputs[k]->GetName(), AudioFile::kOpenAnyRate);
                // The old mark is saved before it is cleared; the destructor restores from it.
                m_wasReadable[k] = inputs[k]->IsReadable();
                inputs[k]->SetReadable(false);
            }
        }
    }
    const int64_t at = int64_t(m_position);
    uint8_t* left = nullptr;
    uint8_t* right = nullptr;
    const uint64_t leftFrames = m_left->GetPointer(&left, kStepFrames, at, true);
    // The right input is not asked once the left has no more frames.
    const uint64_t rightFrames = leftFrames ? m_right->GetPointer(&right, kStepFrames, at, true) : 0;
    uint8_t* out = nullptr;
    // The output advances by what both inputs have, so the shorter one ends it.
    uint64_t n = std::min(leftFrames, rightFrames);
    const uint64_t m = n && left && right ? m_output->GetPointer(&out, n, at, false) : 0;
    // The normal end arrives here too: an input without further frames leaves nothing to map, and
    // the task closes with -1.
    if (m == 0 || !out) {
        m_progress = -1;
        return -1;
    }
    // The output may have mapped less than was asked for, and nothing is written beyond that.
    n = std::min(n, m);
    // Each input is read as what it holds; the output is 24-bit when the left input is.
    const Coding leftCoding = CodingOf(m_left);
    const Coding rightCoding = CodingOf(m_right);
    // Bytes per whole frame and not per sample. Stepping by it makes a stereo input give its first
    // channel only.
    const int leftWidth = m_left->GetSampleWidth() * m_left->GetChannels();
    const int rightWidth = m_right->GetSampleWidth() * m_right->GetChannels();
    if (!m_24Bit && leftCoding == Coding::Int16 && rightCoding == Coding::Int16) {
        // Equal codings are copied bit for bit: output frame i takes bytes 4i and 4i + 1 from the
        // left and 4i + 2 and 4i + 3 from the right.
        for (uint64_t i = 0; i < n; ++i) {
            std::memcpy(out + 4 * i, left + i * uint64_t(leftWidth), 2);
            std::memcpy(out + 4 * i + 2, right + i * uint64_t(rightWidth), 2);
        }
    } else if (m_24Bit && leftCoding == Coding::Int24 && rightCoding == Coding::Int24) {
        for (uint64_t i = 0; i < n; ++i) {
            std::memcpy(out + 6 * i, left + i * uint64_t(leftWidth), 3);
            std::memcpy(out + 6 * i + 3, right + i * uint64_t(rightWidth), 3);
        }
    } else {
        // Inputs of mixed codings meet as doubles and are stored in the output's width. At 24 bits
        // a stereo frame is 6 bytes, so frame 10 starts at byte 60.
        const int width = m_output->GetSampleWidth();
        double frame[2];
        for (uint64_t i = 0; i < n; ++i) {
            frame[0] = ToDouble(left + i * uint64_t(leftWidth), leftCoding);
            frame[1] = ToDouble(right + i * uint64_t(rightWidth), rightCoding);
            StoreFrames(out + i * uint64_t(2 * width), frame, 1, 2, width);
        }
    }
    m_position += n;
    m_progress = Progress(m_position, m_total);
    return m_progress;
}

// ---------------------------------------------------------------------------------------------
// DeinterleaveTask

DeinterleaveTask::DeinterleaveTask(const wxString& text, AudioFile* source, const std::vector<AudioFile*>& outputs)
    : m_source(Counted(source))
    , m_total(MsToFrames(source->GetLength(false), source->GetSampleRate()))
{
    m_text = text;
    for (AudioFile* file : outputs) {
        // Outputs beyond the limit are neither counted nor filled.
        if (m_outputs.size() == kMaxOutputs)
            break;
        const int channels = std::clamp(file->GetChannels(), 1, 2);
        // Each output has its own converter, as their rates may differ; it is null for an output
        // at the source's rate, which Do then fills by direct copy.
        m_outputs.push_back({ Counted(file), channels, std::unique_ptr<Resampler>(MakeConverter(source, file, 0)) });
    }
}

DeinterleaveTask::~DeinterleaveTask()
{
    std::vector<AudioFile*> files { m_source };
    for (Output& output : m_outputs) {
        if (output.converter) {
            // Finished and destroyed before the file is ended, because the converter is bound to
            // that file.
            output.converter->Finish();
            output.converter.reset();
        }
        EndWriting(output.file);
        files.push_back(output.file);
    }
    PoolTasks::ReleaseOnUiThread(std::move(files));
}

double DeinterleaveTask::Do()
{
    // The source can have been closed since the task was made, so it is opened again by name when
    // it has one.
    if (!m_source->IsOpen() && m_source->IsOK() && !m_source->GetName().IsEmpty())
        m_source->Open(m_source->GetName(), AudioFile::kOpenAnyRate);
    uint8_t* in = nullptr;
    uint64_t n = m_source->GetPointer(&in, kStepFrames, int64_t(m_position), true);
    // Also the normal end: past its last frame the source maps nothing.
    if (n == 0 || !in) {
        m_progress = -1;
        return -1;
    }
    const Coding coding = CodingOf(m_source);
    const uint64_t width = uint64_t(m_source->GetSampleWidth());
    const uint64_t frameBytes = width * uint64_t(std::max(m_source->GetChannels(), 1));
    const int64_t at = int64_t(m_position);
    // Counts the source channels given out so far. A 16-bit source of six channels has 12 bytes
    // per frame: three stereo outputs take the channels 0-1, 2-3 and 4-5, and a fourth would need
    // 8 * 2 = 16 bytes, which ends the loop.
    uint64_t channel = 0;
    for (Output& output : m_outputs) {
        const uint64_t first = channel;
        channel += uint64_t(output.channels);
        // Channels beyond the source's are never read.
        if (channel * width > frameBytes)
            break;
        const uint8_t* from = in + first * width;
        if (output.converter) {
            // Shared by all converted outputs, as each fills it and writes it out before the next
            // one starts.
            if (!m_doubles)
                m_doubles.reset(new double[kStepFrames * 2]);
            ChannelsToDoubles(from, frameBytes, width, output.channels, n, coding, m_doubles.get());
            output.converter->Write(m_doubles.get(), n, at, output.channels);
            continue;
        }
        uint8_t* out = nullptr;
        const uint64_t m = output.file->GetPointer(&out, n, at, false);
        // An output that cannot be mapped is left out; the next outputs still take the
        // channels after its own.
        if (m == 0 || !out)
            continue;
        // The smallest mapped count limits the outputs that follow and the whole step. Frames an
        // earlier direct output took beyond it are written again at the next step, from the same
        // source place.
        n = std::min(n, m);
        const uint64_t samples = uint64_t(output.channels);
        // The lowest byte is skipped: 0x12345678 lies as 78 56 34 12, and the copy takes 56 34 12,
        // which is 0x123456.
        if (coding == Coding::Int32) {
            // 24-bit output: the upper three bytes of each sample.
            for (uint64_t i = 0; i < n; ++i)
                for (uint64_t k = 0; k < samples; ++k)
                    std::memcpy(out + (i * samples + k) * 3, from + i * frameBytes + k * 4 + 1, 3);
        } else {
            // The bytes go over unchanged, so a direct output must have the source's sample width.
            const uint64_t bytes = samples * width;
            for (uint64_t i = 0; i < n; ++i)
                std::memcpy(out + i * bytes, from + i * frameBytes, bytes);
        }
    }
    m_position += n;
    m_progress = Progress(m_position, m_total);
    return m_progress;
}

// ---------------------------------------------------------------------------------------------
// ConvertTask

ConvertTask::ConvertTask(const wxString& text, AudioFile* source, AudioFile* output)
    : m_source(Counted(source))
    , m_output(Counted(output))
    , m_converter(MakeConverter(source, output, output->GetChannels() == 1 ? 2 : 0))
    , m_total(MsToFrames(source->GetLength(false), source->GetSampleRate()))
{
    m_text = text;
    // ReadDouble is used on the source in Do, so the mark is set before the task can run.
    source->SetReadable(true);
    // Integer samples of the output's own width and channels are copied as they are.
    const Coding coding = CodingOf(source);
    // AIFF is kept out because its samples are normally stored with the high byte first and a
    // plain copy would keep that order. A converter rules the copy out as well, since the frames
    // then no longer match one to one.
    m_rawCopy = !m_converter && !dynamic_cast<AudioFileAIFF*>(source)
        && source->GetSampleWidth() == output->GetSampleWidth() && source->GetChannels() == output->GetChannels()
        && (coding == Coding::Int16 || coding == Coding::Int24);
}

ConvertTask::~ConvertTask()
{
    if (m_converter) {
        // The converter is bound to the output, so it is finished and destroyed before the writing
        // ends.
        m_converter->Finish();
        m_converter.reset();
    }
    EndWriting(m_output);
    PoolTasks::ReleaseOnUiThread({ m_source, m_output });
}

double ConvertTask::Do()
{
    const int64_t at = int64_t(m_position);
    if (m_rawCopy) {
        uint8_t* in = nullptr;
        const uint64_t n = m_source->GetPointer(&in, kStepFrames, at, true);
        uint8_t* out = nullptr;
        const uint64_t m = n && in ? m_output->GetPointer(&out, n, at, false) : 0;
        // Past the last source frame nothing is mapped, so a complete copy ends here as well as a
        // failed one.
        if (m == 0 || !out) {
            m_progress = -1;
            return -1;
        }
        // Width and channels are the same on both sides, so the output's frame size holds for the
        // source too.
        std::memcpy(out, in, m * uint64_t(m_output->GetSampleWidth() * m_output->GetChannels()));
        m_position += m;
    } else {
        // The source's own reader turns every format it holds (16-, 24- and 32-bit integers,
        // floats, AIFF in either byte order) into stereo doubles.
        if (!m_doubles)
            m_doubles.reset(new double[kStepFrames * 2]);
        const uint64_t n = m_source->ReadDouble(m_doubles.get(), kStepFrames, at);
        if (n == 0) {
            m_progress = -1;
            return -1;
        }
        if (m_converter) {
            // A mono output takes the left of each stereo frame (the input stride is 2).
            if (m_converter->Write(m_doubles.get(), n, at, 2) == 0) {
                m_progress = -1;
                return -1;
            }
            // The position counts source frames, not output frames: the whole block has gone into
            // the converter, whatever number of frames comes out at the other rate.
            m_position += n;
        } else {
            uint8_t* out = nullptr;
            const uint64_t m = m_output->GetPointer(&out, n, at, false);
            if (m == 0 || !out) {
                m_progress = -1;
                return -1;
            }
            StoreFrames(out, m_doubles.get(), m, m_output->GetChannels(), m_output->GetSampleWidth());
            // Only the stored frames count. If the output mapped fewer than were read, the rest is
            // read again at the next step.
            m_position += m;
        }
    }
    // The position and the total are both in source frames, so the progress holds with and without
    // resampling.
    m_progress = Progress(m_position, m_total);
    return m_progress;
}
