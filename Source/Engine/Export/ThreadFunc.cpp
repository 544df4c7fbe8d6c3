// The "Bounce" worker: renders each requested file in turn (an optional loudness pre-pass into a
// 32-bit float WAV, then the writing pass straight into the mapped WAV or AIFF file or into the
// writer CreateSink builds) while holding the engine's state mutex for the whole run.
#include "Engine/Core/AudioEngine.h"

#include "AudioFiles/Aiff/AiffFile.h"
#include "AudioFiles/Export/ExportFormats.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "AudioFiles/Wave/AudioFileSink.h"
#include "Effects/Dsp/Resampler.h"
#include "Effects/Loudness/QuillstoneLU.h"
#include "Engine/Analysis/ExportLoudness.h"
#include "Engine/Export/ExportRequest.h"
#include "Engine/Mixer/AudioMixer.h"
#include "Foundation/Files/FileHelpers.h"
#include "Foundation/Prompts/Progress.h"
#include "ObjectModel/Threads/Dispatcher.h"
#include "Platform/SystemInfo.h"
#include "Session/Document/Session.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Tracks/Track.h"

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unistd.h>

// Both macros stop at Log, so the argument list written after the macro name becomes its
// arguments, and __LINE__ is the line of the call.
#define QS_EXPORT_ERROR wxLogger(wxLOG_Error, __FILE__, __LINE__, "ThreadFunc", wxLOG_COMPONENT).Log
#define QS_EXPORT_WARNING wxLogger(wxLOG_Warning, __FILE__, __LINE__, "ThreadFunc", wxLOG_COMPONENT).Log

namespace {

// Frames per rendering step. A larger block also needs a larger kTransferBytes: 1024 frames of
// stereo doubles already take 16384 bytes.
constexpr uint64_t kBlock = 1024;
// 1024 stereo frames of doubles and some slack.
constexpr size_t kTransferBytes = 19584;

// Refreshes a pool file imported from a path that was just written, on the UI thread.
class RefreshPoolFileOperation : public DispatcherOperation {
public:
    RefreshPoolFileOperation(const wxString& path, const wxDateTime& time)
        : DispatcherOperation(2)
        , m_path(path)
        , m_time(time)
    {
    }
    // The session is looked up when the operation runs, not when the worker queues it.
    void Invoke() override { Session::GetCurrent()->RefreshPoolFile(m_path, m_time); }

private:
    // Copies, because the operation runs after the worker has moved on from the file.
    wxString m_path;
    wxDateTime m_time;
};

// Swaps the two bytes of every 16-bit sample (AIFF is big-endian).
void SwapSamples(uint8_t* bytes, uint64_t samples)
{
    // The count is in single channel values, not frames: 1024 stereo frames are 2048 samples in
    // 4096 bytes.
    for (uint64_t i = 0; i < samples; ++i) {
        uint8_t* p = bytes + 2 * i;
        if (p[0] != p[1])
            std::swap(p[0], p[1]);
    }
}

// A new empty file with a unique name in the folder for the loudness pre-pass; empty when none
// could be made. The pool's own files are never touched.
wxString MakePrePassPath(const wxString& folder)
{
    wxString base = folder.empty() ? wxFileName::GetTempDir() : folder;
    // mkstemps replaces the six X characters in this buffer, so it has to be writable and holds
    // the real name afterwards. The 4 passed below is the length of the ".wav" suffix to leave
    // alone. The file exists from then on, and the caller has to delete it.
    std::string pattern = (base + "/PreNorm-XXXXXX.wav").utf8_string();
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0)
        return wxString();
    ::close(fd);
    return wxString::FromUTF8(pattern.c_str());
}

} // namespace

// Errors and cancelling only set a flag and leave the loops. There is no return in between,
// because the end of the run has to be reached: it frees the mixers and sinks, unlocks the state
// mutex and reports that the worker has ended. A new error path has to do the same.
void AudioEngine::ThreadFunc()
{
    SetDenormalsToZero();
    SetCurrentThreadName(UString("Bounce"));
    m_stateMutex.Lock();

    ExportRequest& request = m_export->request;
    const uint64_t R = GetCurrentSampleRate();
    // Without options the files are 16-bit stereo WAV at the session rate.
    WaveFormat fallback;
    // 1 is the WAVE tag for integer PCM. The rate equals the session's, so the fallback never
    // leads to a resampler.
    fallback.SetFormatTag(1);
    fallback.SetChannels(2);
    fallback.SetSampleRate(uint32_t(R));
    fallback.SetBitsPerSample(16);
    WaveFormat* options = request.options ? request.options : &fallback;
    // Rendering is mono or stereo only: a channel count of 1 stays 1, any other value, 0 or 6 for
    // example, becomes 2.
    const int C = options->channels == 1 ? 1 : 2;
    std::unique_ptr<AudioMixer> sessionMixer;
    const bool perTrack = !request.tracks.empty();
    if (request.clipMixers.empty()) {
        sessionMixer = std::make_unique<AudioMixer>(C);
        // The tracks are fixed for the whole run: they are rendered ahead on other cores.
        sessionMixer->SetRenderAhead(!perTrack);
    }
    const double target = request.loudness;

    bool cancelled = false;
    bool failed = false;
    // Makes one progress step about one second of audio: at 44100 Hz, 43 + 1 = 44 blocks of 1024
    // frames are 45056 frames. The added 1 also keeps the divisor in tick above zero.
    uint64_t K = (R >> 10) + 1;
    // Every loop counts its blocks from 1 and steps the progress after every K-th.
    auto tick = [&](uint64_t& blocks) {
        // A false result from StepProgress is how a cancel arrives, so it is noticed at every K-th
        // block and not in between.
        if (++blocks % K == 0 && !StepProgress(1, wxString()))
            cancelled = true;
    };

    for (size_t i = 0; i < request.names.size() && !cancelled && !failed; ++i) {
        const wxString& path = request.names[i];
        // Session exports share one mixer for all files, clip exports have one per file. Fewer
        // clip mixers than names gives null here, which fails the run.
        AudioMixer* M = request.clipMixers.empty() ? sessionMixer.get()
            : i < request.clipMixers.size()        ? request.clipMixers[i]
                                                   : nullptr;
        if (!M) {
            failed = true;
            break;
        }
        // Both lists need an entry for each name. Negative values become 0 before the casts to
        // unsigned, where they would turn into huge positions.
        const int32_t startMs = std::max(request.starts[i], 0);
        const int32_t lengthMs = std::max(request.lengths[i], 0);
        // S is the first frame on the session's timeline and F the number of frames, both at the
        // session rate and rounded down: 1500 ms at 44100 Hz are 66150 frames, 1 ms is 44.
        const uint64_t S = uint64_t(startMs) * R / 1000;
        uint64_t F = uint64_t(lengthMs) * R / 1000;

        // One sink is made per track here, all of them before any rendering, since a single pass
        // through the mix then fills every file. The loop over the names ends after that pass.
        if (perTrack) {
            const Session::TrackArray& tracks = Session::GetCurrent()->GetTracks();
            for (size_t k = 0; k < request.tracks.size(); ++k) {
                const int index = request.tracks[k];
                AudioSink* sink = nullptr;
                // A track that no longer exists, or one without a name, gets a null sink and does
                // not fail the run.
                const bool valid = index >= 0 && size_t(index) < tracks.size() && tracks[size_t(index)]
                    && k < request.names.size();
                // The first path was freed by the request; a later one that cannot be freed is
                // left alone and its track not written.
                if (valid && (k == 0 || AudioPool::Get()->RemoveFile(request.names[k]))) {
                    // In a stereo export each file follows its track, so a mono track gives a mono
                    // file. In a mono export the options already say 1. The change is made in the
                    // shared options and undone after the loop.
                    if (C >= 2)
                        options->channels = uint16_t(std::clamp(tracks[size_t(index)]->GetChannels(), 1, 2));
                    // A copy for each track, so that F stays the same for the later tracks and the
                    // render loop whatever CreateSink does with its argument.
                    uint64_t frames = F;
                    const ExportSinkCopies copies = request.CopiesFor(0);
                    sink = CreateSink(request.names[k], S, frames, options, nullptr, &copies);
                    if (!sink) {
                        failed = true;
                    } else if (sink->GetSampleRate() != 0 && uint64_t(sink->GetSampleRate()) != R) {
                        // The mixer delivers at the session rate, so the resampler goes in front
                        // of the writer and takes its place in the list. From here on only the
                        // resampler is tracked, and deleting it deletes the writer.
                        auto* resampler = new Resampler(int(R), sink->GetSampleRate(), 64, true, true, 1.0);
                        resampler->SetSink(sink);
                        // Writers wider than 16 bits take doubles.
                        resampler->SetDoubleOutput(sink->GetSampleWidth() > 2);
                        sink = resampler;
                    }
                }
                // Null sinks are added too, so that entry k still belongs to track k and name k.
                // On failure the sinks made so far stay in the list and are deleted at the end of
                // the run.
                request.trackSinks.push_back(sink);
                if (failed)
                    break;
            }
            // Restored before the failure check, as the options belong to the caller and must not
            // keep the last track's channel count.
            options->channels = uint16_t(C);
            if (failed)
                break;
            std::vector<int> indices(request.tracks.begin(), request.tracks.end());
            M->SetTrackSinks(indices, request.trackSinks);
        }
        // An empty range renders nothing. Track sinks already made are still finished and deleted
        // at the end of the run.
        if (F == 0) {
            if (perTrack)
                break;
            continue;
        }

        // Loudness: a pre-pass into a float file measures the mix, the second pass renders that
        // file through the meter with the normalising gain.
        QuillstoneLU* meter = nullptr;
        AudioMixer* source = M;
        std::unique_ptr<AudioMixer> prePassMixer;
        wxString prePassPath;
        // A target of 0 means no loudness work at all, and track files never get any. With a
        // target above 0, or when PrepareExportLoudness declines, there is no pre-pass, but
        // ApplyExportNormalization still runs.
        if (target != 0 && !perTrack) {
            meter = M->GetLoudnessMeter();
            if (target < 0 && PrepareExportLoudness(meter)) {
                StepProgress(0, wxString::Format(_("Analyzing: %s"), wxFileName(path).GetFullName()));
                // Two passes produce twice the blocks, so each step has to cover twice as many to
                // keep the total. One minute at 44100 Hz is 2584 blocks: 58 steps with K = 44, or
                // 29 in each of two passes with K = 88. Done for the first file only, or K would
                // double again with every file.
                if (i == 0)
                    K *= 2;
                prePassPath = MakePrePassPath(request.audioFolder);
                auto* temp = prePassPath.empty()
                    ? nullptr
                    : new AudioFile(UString(prePassPath), F, false, uint32_t(C), R, 4);
                if (!temp || !temp->IsOK()) {
                    QS_EXPORT_ERROR(_("Failed to write \"%s\"."),
                        prePassPath.empty() ? request.audioFolder : prePassPath);
                    failed = true;
                } else {
                    std::unique_ptr<uint8_t[]> doubles(new (std::nothrow) uint8_t[kTransferBytes]());
                    std::unique_ptr<float[]> floats(new (std::nothrow) float[kBlock * 2]());
                    if (!doubles || !floats) {
                        QS_EXPORT_ERROR(_("Out of memory"));
                        failed = true;
                    }
                    auto* buffer = reinterpret_cast<double*>(doubles.get());
                    uint64_t blocks = 0;
                    // Reads at the position on the timeline, S + pos, but writes from 0 in the
                    // file. The last block is shorter: 2500 frames go as 1024, 1024 and 452.
                    for (uint64_t pos = 0; !failed && pos < F;) {
                        const uint64_t n = std::min(kBlock, F - pos);
                        M->ReadDouble(buffer, n, int64_t(S + pos));
                        for (uint64_t s = 0; s < n * uint64_t(C); ++s)
                            floats[s] = float(buffer[s]);
                        // Fewer frames written than asked for counts as a failure.
                        if (temp->WriteFloat(floats.get(), n, int64_t(pos), C) < n) {
                            QS_EXPORT_ERROR(_("Failed to write \"%s\"."), prePassPath);
                            failed = true;
                        }
                        pos += n;
                        tick(blocks);
                        if (cancelled)
                            break;
                    }
                    // Runs after a cancel or a failed write as well. The status is read
                    // afterwards, so that errors from ending the file are caught too.
                    temp->EndWrite(UString());
                    if (temp->GetStatus() != 0 && !failed) {
                        QS_EXPORT_ERROR(_("Failed to write \"%s\"."), prePassPath);
                        failed = true;
                    }
                    temp->Close(true);
                }
                if (temp)
                    temp->Release();
                if (!failed && !cancelled) {
                    auto* reader = new AudioFile(UString(prePassPath), 0, C);
                    // The mixer is given startMs so that the pre-pass file sits at its old place
                    // on the timeline. The writing pass can then read at S + pos from either
                    // source.
                    prePassMixer = std::make_unique<AudioMixer>(reader, startMs, C, meter);
                    // Drops the worker's own reference; the mixer goes on reading the file.
                    reader->Release();
                    source = prePassMixer.get();
                }
            }
            if (!cancelled && !failed)
                ApplyExportNormalization(meter, C, target);
        }
        // Has to run on every way out of this iteration from here on. The mixer goes first because
        // it reads the file, and the cleared path makes a second call harmless.
        auto dropPrePass = [&] {
            prePassMixer.reset();
            if (!prePassPath.empty())
                ::unlink(prePassPath.utf8_string().c_str());
            prePassPath.clear();
        };
        if (cancelled || failed) {
            dropPrePass();
            break;
        }

        // Later paths are freed only now, just before they are written. One that cannot be freed
        // is skipped without failing the run, and the progress moves on by one step per second of
        // audio: 90000 ms gives 90.
        if (i > 0 && !AudioPool::Get()->RemoveFile(path)) {
            StepProgress(lengthMs / 1000, wxString());
            dropPrePass();
            continue;
        }
        const wxString display = perTrack ? wxString(_("Multiple files")) : wxFileName(path).GetFullName();
        StepProgress(0, wxString::Format(_("Writing: %s"), display));
        N::Element* item = request.items && i < request.items->GetCount()
            ? dynamic_cast<N::Element*>(request.items->Item(i))
            : nullptr;

        if (perTrack) {
            std::unique_ptr<uint8_t[]> transfer(new (std::nothrow) uint8_t[kTransferBytes]());
            if (!transfer) {
                QS_EXPORT_ERROR(_("Out of memory"));
                failed = true;
            } else {
                // What arrives in this buffer is thrown away. Reading the mix is what makes the
                // mixer feed the track sinks, and their results are checked at the end of the run.
                auto* buffer = reinterpret_cast<double*>(transfer.get());
                uint64_t blocks = 0;
                for (uint64_t pos = 0; pos < F && !cancelled;) {
                    const uint64_t n = std::min(kBlock, F - pos);
                    M->ReadDouble(buffer, n, int64_t(S + pos));
                    pos += n;
                    tick(blocks);
                }
            }
        } else {
            const uint16_t tag = options->formatTag;
            const uint64_t Q = options->samplesPerSec;
            std::unique_ptr<Resampler> resampler;
            // A rate of 0 in the options means the session rate, which needs no conversion.
            if (Q != 0 && Q != R)
                resampler = std::make_unique<Resampler>(int(R), int(Q), 64, true, true, 1.0);
            const uint16_t flags = GetExportFlags(*options);
            // Set for WAV and AIFF only. A null file sends every other format through CreateSink
            // below.
            AudioFile* file = nullptr;
            const bool aiff = tag == ExportFormats::kAiff;
            int width = 2;
            if (tag == ExportFormats::kWav || aiff) {
                // Computed from the milliseconds at the file's own rate, not from F: 1500 ms is
                // 72000 frames at 48000 Hz, while F is 66150 at 44100 Hz.
                const uint64_t framesOut = resampler ? uint64_t(lengthMs) * Q / 1000 : F;
                const uint64_t rate = resampler ? Q : R;
                if (!aiff) {
                    uint16_t chunks
                        = flags & (ExportFlags::kScot | ExportFlags::kBroadcastWave | ExportFlags::kCart);
                    // The broadcast flag brings the cart flag with it.
                    if (chunks & ExportFlags::kBroadcastWave)
                        chunks |= ExportFlags::kCart;
                    // WAV files are 24-bit or 16-bit: any other depth in the options gives 16.
                    // AIFF keeps the width of 2 set above.
                    width = options->bitsPerSample == 24 ? 3 : 2;
                    file = new AudioFile(
                        UString(path), framesOut, false, uint32_t(C), rate, uint32_t(width), chunks);
                    file->SetDataLength(framesOut);
                    if (chunks != 0 && request.clipMixers.empty())
                        file->SetMetaData(request.metaData.get());
                } else {
                    file = new AudioFileAIFF(UString(path), framesOut, false, uint32_t(C), rate);
                    file->SetDataLength(framesOut);
                }
                // True when the start falls on frame 0, as S is 0 for a product below 1000. The
                // markers count from the session's start, so they fit no file that begins later.
                if (uint64_t(startMs) * R < 1000 && request.names.size() == 1 && request.cuePoints)
                    file->SetCuePoints(request.cuePoints.get());
            }

            if (file && !resampler) {
                // Straight into the file's mapping, block by block.
                const size_t frameBytes = size_t(width) * size_t(C);
                // Each read renders a full kBlock frames, which would run past the mapped part
                // when fewer are left. Such a block is rendered here and only its c frames are
                // copied: with 452 stereo 16-bit frames left, 1808 bytes.
                std::unique_ptr<uint8_t[]> last(new uint8_t[kBlock * frameBytes]);
                uint64_t pos = 0;
                uint64_t blocks = 0;
                while (pos < F) {
                    uint8_t* mapped = nullptr;
                    // May map fewer frames than asked for. Nothing mapped ends the loop with pos
                    // below F, which is reported as a failure after it.
                    const uint64_t available = file->GetPointer(&mapped, kBlock, int64_t(pos), false);
                    if (available == 0 || !mapped)
                        break;
                    const uint64_t c = std::min(available, F - pos);
                    uint8_t* into = c < kBlock ? last.get() : mapped;
                    if (width == 3)
                        source->Read24(into, kBlock, int64_t(S + pos));
                    else
                        source->Read(reinterpret_cast<int16_t*>(into), kBlock, int64_t(S + pos));
                    if (into != mapped)
                        std::memcpy(mapped, into, size_t(c) * frameBytes);
                    // Swapped in the mapping after the copy, so full and partial blocks are
                    // treated alike, and only the c valid frames are touched.
                    if (aiff)
                        SwapSamples(mapped, c * uint64_t(C));
                    pos += c;
                    tick(blocks);
                    if (cancelled)
                        break;
                }
                if (!cancelled && pos < F) {
                    QS_EXPORT_WARNING(_("%d samples not written to file. Out of disk space?"), int(F - pos));
                    failed = true;
                }
                // Has to come before EndWrite, as the metadata is written with the file.
                if (meter)
                    StoreExportLoudness(meter, file->GetMetaData());
                if (pos > 0)
                    file->EndWrite(UString());
                if (file->GetStatus() != 0 && !failed) {
                    QS_EXPORT_ERROR(_("Failed to write \"%s\"."), path);
                    failed = true;
                }
                file->Release();
                if (!aiff)
                    AudioPool::Get()->FinishWriting(path);
            } else {
                // Through a writer, or through the resampler into the WAV or AIFF file.
                AudioSink* sink = nullptr;
                if (file) {
                    // The file given to SetSource is the one the resampled audio goes into; no
                    // sink is set in this case.
                    resampler->SetSource(file, 0, aiff, 0);
                } else {
                    const ExportSinkCopies copies = request.CopiesFor(i);
                    sink = CreateSink(path, S, F, options, item, &copies);
                    if (!sink) {
                        failed = true;
                    } else if (resampler) {
                        resampler->SetSink(sink);
                        // Writers wider than 16 bits take doubles, as they do without it.
                        resampler->SetDoubleOutput(sink->GetSampleWidth() > 2);
                    }
                }
                // Hides the loudness target of the same name inside this block. It is null when
                // CreateSink failed.
                AudioSink* target = resampler ? static_cast<AudioSink*>(resampler.get()) : sink;
                if (target && !failed) {
                    std::unique_ptr<uint8_t[]> transfer(new (std::nothrow) uint8_t[kTransferBytes]());
                    if (!transfer) {
                        QS_EXPORT_ERROR(_("Out of memory"));
                        failed = true;
                    } else {
                        // The resampler takes doubles whatever the file's depth. Without it the
                        // writer's depth decides: doubles from 24 bits up, otherwise 16-bit
                        // integers in the same buffer.
                        const bool doubles = resampler || options->bitsPerSample >= 24;
                        uint64_t blocks = 0;
                        for (uint64_t pos = 0; pos < F;) {
                            const uint64_t n = std::min(kBlock, F - pos);
                            if (doubles)
                                source->ReadDouble(
                                    reinterpret_cast<double*>(transfer.get()), n, int64_t(S + pos));
                            else
                                source->Read(reinterpret_cast<int16_t*>(transfer.get()), n, int64_t(S + pos));
                            if (target->WriteNative(transfer.get(), n, int64_t(pos)) == 0) {
                                QS_EXPORT_ERROR(_("Failed to write \"%s\"."), path);
                                failed = true;
                                break;
                            }
                            pos += n;
                            tick(blocks);
                            if (cancelled)
                                break;
                        }
                    }
                    // The resampler ends the file's writing when it finishes: the loudness
                    // goes into the file's metadata first, so that it reaches the bext chunk.
                    if (meter)
                        StoreExportLoudness(meter, file ? file->GetMetaData() : nullptr);
                    // Called after a cancel or a failed write too, so that the writer can end its
                    // file. The check of the flag avoids a second message for the same file.
                    if (target->Finish() == 0 && !failed) {
                        QS_EXPORT_ERROR(_("Failed to write \"%s\"."), path);
                        failed = true;
                    }
                    StepProgress(0, _("Finalizing File..."));
                }
                // The resampler owns the sink, so exactly one of the two is deleted here. It goes
                // before the file is released, because it may still refer to it.
                if (resampler)
                    resampler.reset(); // deletes its downstream sink too
                else
                    delete sink;
                if (file) {
                    file->EndWrite(UString());
                    if (file->GetStatus() != 0 && !failed) {
                        QS_EXPORT_ERROR(_("Failed to write \"%s\"."), path);
                        failed = true;
                    }
                    file->Release();
                    if (!aiff)
                        AudioPool::Get()->FinishWriting(path);
                }
            }
        }
        dropPrePass();

        // The time is taken here, so the operation carries the moment of writing however late the
        // UI thread runs it.
        if (!(GetExportFlags(*options) & ExportFlags::kVideo))
            Dispatcher::Get()->Enqueue(new RefreshPoolFileOperation(path, wxDateTime::Now()));
        if (perTrack)
            break;
    }

    // The end of the run.
    for (AudioMixer* mixer : request.clipMixers)
        delete mixer;
    request.clipMixers.clear();
    // The mixer holds the raw sink pointers, so it has to be gone before the sinks are finished
    // and deleted.
    sessionMixer.reset();
    for (size_t k = 0; k < request.trackSinks.size(); ++k) {
        AudioSink* sink = request.trackSinks[k];
        if (!sink)
            continue;
        // Finishing flushes what the sink still holds, so the file's status is only read after it.
        const bool finished = sink->Finish() != 0;
        // The mixer writes the track files without looking at the result: a file that could not
        // take everything, or a writer that could not complete its file, fails the run here.
        AudioFile* file = nullptr;
        // Sinks that write to an AudioFile are judged by its status. For the other writers file
        // stays null and the result of Finish decides.
        if (auto* fileSink = dynamic_cast<AudioFileSink*>(sink))
            file = fileSink->GetFile();
        else if (auto* resampler = dynamic_cast<Resampler*>(sink))
            file = resampler->GetTarget();
        if (file && file->GetStatus() != 0 && !failed) {
            QS_EXPORT_ERROR(_("Failed to write \"%s\"."), file->GetName().ToWxString());
            failed = true;
        } else if (!finished && !file && !failed) {
            QS_EXPORT_ERROR(_("Failed to write \"%s\"."), k < request.names.size() ? request.names[k] : wxString());
            failed = true;
        }
        delete sink;
    }
    request.trackSinks.clear();
    if (failed || cancelled)
        EndProgress(false);
    else
        FinishProgress(false);
    request.items.Reset();
    request.tags.clear();
    request.mp4Tags.reset();
    // Unlocked before the end is announced, so a thread that wakes up does not have to wait for
    // this mutex.
    m_stateMutex.Unlock();

    {
        std::lock_guard<std::mutex> lock(m_export->mutex);
        // The last change to the run's state: the request must not be touched after this, as a new
        // one may be filled in. Setting the flag under the lock means a waiter cannot miss the
        // wake-up between its test and its wait.
        m_export->running = false;
    }
    m_export->ended.notify_all();
}
