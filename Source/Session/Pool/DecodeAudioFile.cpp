/*
 * Imported audio is turned into new files that can be handed back while a background task still
 * fills them. DecodeAudioFile tries the registry's decoder slots in a fixed order; the first
 * decoder that opens the source settles the result, and its Start receives the outputs made here.
 * WaveDecoder works in two phases: Open only looks at the caller's stream, so a failed try leaves
 * it for the next slot, and Start takes the stream over and queues a ConvertTask.
 * ConvertAudioStream queues the same task for an output made by the pool. The ".snd" sound is
 * decoded in place, without a task.
 */
#include "Session/Pool/DecodeAudioFile.h"
#include "Session/Document/Session.h"

#include "AudioFiles/Aiff/AiffFile.h"
#include "AudioFiles/Codecs/Decoders.h"
#include "AudioFiles/Markers/CuePoints.h"
#include "AudioFiles/Markers/Markers.h"
#include "AudioFiles/Wave/AudioFile.h"
#include "Session/Pool/AudioPool.h"
#include "Session/Pool/PoolTasks.h"

#include <wx/app.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/stream.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

void SetCurrentSessionVideoPath(const wxString& path)
{
    if (Session* session = Session::GetCurrent())
        session->SetVideoPath(UString(path));
}

void MarkCurrentSessionModified()
{
    if (Session* session = Session::GetCurrent())
        session->SetModified(true);
    // Outside the condition: this mark is set even when no session is current.
    Markers::MarkSessionModified();
}

PoolSessionHooks& GetPoolSessionHooks()
{
    // One set of hooks for the whole program, made at the first call; callers get a reference, so
    // what they assign stays in force for later imports.
    static PoolSessionHooks hooks;
    return hooks;
}

namespace {

// A stream that reads another one without owning it, so that a file object can look at data
// that stays its owner's.
class BorrowedStream : public wxInputStream {
public:
    explicit BorrowedStream(wxInputStream& stream)
        : m_stream(stream)
    {
    }
    bool IsSeekable() const override { return m_stream.IsSeekable(); }
    wxFileOffset GetLength() const override { return m_stream.GetLength(); }

protected:
    size_t OnSysRead(void* buffer, size_t size) override
    {
        // A short read is passed on as it is. Only a read that delivers nothing sets the end mark,
        // so that a user of this stream sees the end instead of a stream that stays good without
        // giving data.
        m_stream.Read(buffer, size);
        const size_t got = m_stream.LastRead();
        if (got == 0)
            m_lasterror = wxSTREAM_EOF;
        return got;
    }
    // The position is shared with the underlying stream: reading or seeking here moves the owner's
    // stream too, which is why WaveDecoder::Open rewinds it afterwards.
    wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override { return m_stream.SeekI(offset, mode); }
    wxFileOffset OnSysTell() const override { return m_stream.TellI(); }

private:
    // Must outlive this object, so WaveDecoder drops the file built on it before it takes the
    // stream away from its owner.
    wxInputStream& m_stream;
};

// The first four bytes of a stream (left at its start) or of a file; false when there are not
// four.
bool ReadMagic(wxInputStream* stream, const UString& path, char magic[4])
{
    if (stream) {
        // The stream may have been read by a decoder tried earlier, so it is rewound first; one
        // that cannot seek is refused.
        if (stream->SeekI(0) == wxInvalidOffset)
            return false;
        stream->Read(magic, 4);
        const bool ok = stream->LastRead() == 4;
        // Rewound even after a short read: whoever looks at the stream next expects the header at
        // the first byte.
        stream->SeekI(0);
        return ok;
    }
    wxFFile file(path.ToWxString(), "rb");
    return file.IsOpened() && file.Read(magic, 4) == 4;
}

// Our decoder in the platform slot: WAV, RF64 and AIFF files of any rate and sample format, read
// by the audio files themselves and converted like a stream conversion.
class WaveDecoder : public AudioDecoder {
public:
    explicit WaveDecoder(const DecoderSource& source)
        : m_path(source.path)
        , m_stream(source.stream && *source.stream ? source.stream : nullptr)
    {
    }
    // Gives up the decoder's own reference only. A ConvertTask queued by Start has counted the
    // file for itself, so the source outlives the decoder.
    ~WaveDecoder() override { AudioSource::Release(m_file); }

    bool Open(DecoderInfo& info) override
    {
        info.frames = 0;
        char magic[4];
        if (!ReadMagic(m_stream ? m_stream->get() : nullptr, m_path, magic))
            return false;
        // Has to be settled before MakeFile runs, which picks the file class by it.
        m_aiff = std::memcmp(magic, "FORM", 4) == 0;
        if (!m_aiff && std::memcmp(magic, "RIFF", 4) != 0 && std::memcmp(magic, "RF64", 4) != 0)
            return false;
        // The file object gets a borrowed view, so releasing it after a failed try does not
        // destroy the caller's stream.
        m_file = MakeFile(m_stream ? new BorrowedStream(**m_stream) : nullptr);
        // One or two channels, a known rate and at least one frame are required; the rate is also
        // the divisor below.
        const bool readable = m_file && m_file->IsOK() && m_file->GetSampleRate() > 0 && m_file->GetChannels() >= 1
            && m_file->GetChannels() <= 2 && m_file->GetFrameCount() > 0;
        // Done before the result is tested, so that after a refusal the next decoder finds the
        // stream at its start.
        if (m_stream)
            (*m_stream)->SeekI(0);
        if (!readable)
            return false;
        const uint64_t rate = GetCurrentSampleRate();
        // The length is given in frames at the current sample rate, multiplied before it is
        // divided to keep precision: 44100 frames at 44100 Hz become 48000 at a current rate of
        // 48000.
        info.frames = m_file->GetFrameCount() * rate / uint64_t(m_file->GetSampleRate());
        info.channels = m_file->GetChannels();
        // The division rounds down, so a tiny source can end at zero: 1 frame at 96000 Hz gives 1
        // * 48000 / 96000 = 0 and is refused.
        return info.frames > 0;
    }

    bool Start(AudioFile* first, AudioFile*, uint64_t) override
    {
        // Needs a successful Open before it. The second output and the frame count are ignored, as
        // this decoder has one track and the task reads until the source ends.
        if (!m_file)
            return false;
        if (m_stream) {
            // The task reads the stream itself from now on.
            AudioSource::Release(m_file);
            // The borrowed file is gone before this, then release() empties the caller's
            // unique_ptr. The task runs on after DecodeAudioFile has returned and its stream
            // parameter has ended, so the file must own the data by now.
            m_file = MakeFile(m_stream->release());
            if (!m_file || !m_file->IsOK())
                return false;
        }
        const wxString name = wxFileName(m_path.ToWxString()).GetFullName();
        TaskManager::Get()->AddTask(new ConvertTask(wxString::Format(_("Decoding: %s"), name), m_file, first));
        return true;
    }

private:
    // The source as a file object that accepts any rate; a WAV in a format its readers do not
    // convert (coded audio, three or more channels) or an AIFF that needs a codec gives null.
    AudioFile* MakeFile(wxInputStream* stream)
    {
        // A given stream belongs to the file object from its construction on; the refusals below
        // therefore release the file and leave the stream alone.
        AudioFile* file = nullptr;
        if (m_aiff) {
            auto* aiff = stream ? new AudioFileAIFF(stream) : new AudioFileAIFF(m_path, 0, 2);
            file = aiff;
            // One to four bytes per sample pass; 64-bit samples, with a width of 8, are turned
            // away.
            if (aiff->NeedsDecoding() || aiff->GetSampleWidth() < 1 || aiff->GetSampleWidth() > 4) {
                aiff->Release();
                return nullptr;
            }
            return file;
        }
        if (stream) {
            // A stream file opens at any rate; the not-ready mark then says the format is foreign.
            file = new AudioFile(stream);
            // The tags 1, 3 and 0xFFFE stand for PCM, float and extensible in the WAVE format.
            // With a width of 1, an 8-bit stream does not pass.
            const bool convertible = file->IsOK() && file->GetSampleWidth() >= 2
                && (file->GetFormatTag() == 1 || file->GetFormatTag() == 3 || file->GetFormatTag() == 0xFFFE);
            if (!convertible) {
                file->Release();
                return nullptr;
            }
            return file;
        }
        file = new AudioFile(m_path, 1, 2);
        // Any rate will do here, because ConvertTask resamples to the rate of the output.
        if (!file->Open(m_path, AudioFile::kOpenAnyRate)) {
            file->Release();
            return nullptr;
        }
        return file;
    }

    UString m_path;
    // Points at the caller's unique_ptr and not at the stream, so that Start can take ownership
    // while Open leaves it where it was.
    std::unique_ptr<wxInputStream>* m_stream;
    bool m_aiff = false;
    AudioFile* m_file = nullptr;
};

// The caller owns the new decoder; DecodeAudioFile puts it into a unique_ptr at once.
AudioDecoder* MakeWaveDecoder(const DecoderSource& source) { return new WaveDecoder(source); }

// The comparison is exact, so the extension must already be in lower case and without its dot.
bool Is(const wxString& extension, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (extension == name)
            return true;
    return false;
}

// A new output file for writing; null (the object released) when it cannot be made.
AudioFile* MakeOutput(const wxString& path, uint64_t frames, bool temporary, int channels, int rate, int width)
{
    // Both are held at a lower bound before they become unsigned: a decoder that reports 0
    // channels gives a mono file, and a rate of -1 becomes 0 instead of a huge number.
    auto* file = new AudioFile(UString(path), frames, temporary, uint32_t(std::max(channels, 1)),
        uint64_t(std::max(rate, 0)), uint32_t(width));
    if (!file->IsOK()) {
        file->Release();
        return nullptr;
    }
    return file;
}

// Looks at the entry itself with lstat: a symbolic link is not followed and stays, as does a
// folder. Only a regular file is unlinked.
void RemoveLeftOver(const wxString& path)
{
    struct stat st;
    const wxScopedCharBuffer bytes = path.utf8_str();
    if (::lstat(bytes.data(), &st) == 0 && S_ISREG(st.st_mode))
        ::unlink(bytes.data());
}

// The ".snd" sound: a 66-byte header whose int32 at byte 30 counts the 16-bit mono samples that
// follow; never more frames than whole samples are there.
AudioFile* DecodeSnd(const wxString& source, const wxString& destination, int rate, bool temporary)
{
    wxFFile file(source, "rb");
    if (!file.IsOpened())
        return nullptr;
    const wxFileOffset size = file.Length();
    // The header alone takes 66 bytes, and the upper bound keeps the whole file, read into memory
    // at once, below 2 GB.
    if (size < 66 || size > wxFileOffset(INT32_MAX))
        return nullptr;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (file.Read(bytes.data(), bytes.size()) != bytes.size())
        return nullptr;
    // Put together byte by byte, lowest first, so the result does not depend on the byte order of
    // the machine.
    const int32_t declared = int32_t(uint32_t(bytes[30]) | uint32_t(bytes[31]) << 8 | uint32_t(bytes[32]) << 16
        | uint32_t(bytes[33]) << 24);
    // A file of 1066 bytes has room for (1066 - 66) / 2 = 500 frames: a header that declares 800
    // gives 500, one that declares 300 gives 300. A negative count becomes 0 and is refused.
    const uint64_t frames = std::min<uint64_t>(uint64_t(std::max(declared, 0)), (bytes.size() - 66) / 2);
    if (frames == 0)
        return nullptr;
    AudioFile* output = MakeOutput(destination, frames, temporary, 1, rate, 2);
    if (!output)
        return nullptr;
    // Everything is written in this one call, so the caller gets a finished file and no task is
    // queued.
    output->Write(bytes.data() + 66, frames, 0);
    output->EndWrite(UString());
    output->Close(true);
    return output;
}

} // namespace

void InstallWaveDecoder()
{
    // Imports on the UI thread and the task worker may both get here first; a platform codec
    // installed at start-up stays.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    DecoderRegistry& registry = GetDecoderRegistry();
    if (!registry.platform)
        registry.platform = &MakeWaveDecoder;
}

AudioFile* ConvertAudioStream(const wxString& destinationPath, std::unique_ptr<wxInputStream> stream)
{
    if (!stream || stream->SeekI(0) == wxInvalidOffset)
        return nullptr;
    // Stays 0 when nothing can be read; the data then goes to the AIFF reader and has to pass the
    // test that follows.
    char first = 0;
    stream->Read(&first, 1);
    stream->SeekI(0);
    // Either object takes the stream over, so releasing the source also settles what becomes of
    // the stream.
    AudioFile* source = first == 'R' ? new AudioFile(stream.release()) : new AudioFileAIFF(stream.release());
    if (!source->IsOK() || source->GetSampleRate() <= 0 || source->GetChannels() < 1) {
        source->Release();
        return nullptr;
    }
    AudioPool* pool = AudioPool::Get();
    const wxString name = wxFileName(destinationPath).GetName();
    // A source of three or more bytes per sample gets a 24-bit file, anything narrower a 16-bit
    // one; 32-bit samples thus end as 24-bit.
    AudioFile* output = pool->CreateFile(name, source->GetChannels(), source->GetSampleWidth() >= 3 ? 3 : 2, true,
        true, int(GetCurrentSampleRate()), source->GetLength(false));
    if (output && !output->IsOK()) {
        // The pool holds a reference to the file it made, so a failed one is given back through
        // the pool and not simply released.
        pool->DiscardFile(output);
        output = nullptr;
    }
    if (!output) {
        source->Release();
        return nullptr;
    }
    output->SetMetaData(source->GetMetaData());
    if (const auto* cues = dynamic_cast<const CuePoints*>(source->GetCuePoints())) {
        // The output gets a copy, so that it does not share one set of cue points with the source.
        N::Ref<CuePoints> copy(CuePoints::Copy(cues));
        output->SetCuePoints(copy.get());
    }
    TaskManager::Get()->AddTask(
        new ConvertTask(wxString::Format(_("Converting: %s"), destinationPath), source, output));
    // Only after the task is made: its constructor counts the source, and without that count this
    // release would end the file the task is to read.
    source->Release();
    return output;
}

AudioFile* DecodeAudioFile(const wxString& sourcePath, const wxString& destinationPath, int sampleRate, int flags,
    CuePoints* cuePoints, int lengthMs, std::vector<AudioFile*>* list, uint64_t dataOffset, uint64_t dataSize,
    std::unique_ptr<wxInputStream> stream)
{
    const wxString extension = wxFileName(sourcePath).GetExt().Lower();
    // Refused by extension alone, before any decoder sees the file.
    if (extension == "m4p")
        return nullptr;
    // Optional because a busy cursor may only be made on the main thread of a GUI program. Once
    // set, it stays until this function returns.
    std::optional<wxBusyCursor> busy;
    if (wxIsMainThread() && wxAppConsole::GetInstance() && wxAppConsole::GetInstance()->IsGUI())
        busy.emplace();

    // Comes before the slots are read, so that the platform slot is filled even at the first
    // import.
    InstallWaveDecoder();
    const DecoderRegistry& registry = GetDecoderRegistry();
    const bool temporary = (flags & DecodeFlags::kTemporary) != 0;
    // The decoders get the address of the stream parameter: as long as none has taken the stream,
    // each one tried finds it still there.
    DecoderSource source { UString(sourcePath), &stream, dataOffset, dataSize };

    // Opens a decoder of a slot; null when the slot is empty or the decoder found no frames.
    auto open = [&](DecoderRegistry::Factory factory, DecoderInfo& info) -> std::unique_ptr<AudioDecoder> {
        if (!factory)
            return nullptr;
        std::unique_ptr<AudioDecoder> decoder(factory(source));
        // Reset for each try, so that nothing a failed decoder wrote is taken for the next one's
        // answer.
        info = DecoderInfo();
        if (!decoder || !decoder->Open(info) || info.frames == 0)
            return nullptr;
        return decoder;
    };
    // One output at the destination, started: the result of the decoders with one output.
    auto single = [&](AudioDecoder& decoder, uint64_t frames, int channels, int width,
                      CuePoints* cues) -> AudioFile* {
        // The output exists before the decoder starts and gets its full frame count now; the
        // samples may arrive later.
        AudioFile* output = MakeOutput(destinationPath, frames, temporary, channels, sampleRate, width);
        if (!output)
            return nullptr;
        if (cues)
            output->SetCuePoints(cues);
        if (!decoder.Start(output, nullptr, frames)) {
            output->Release();
            return nullptr;
        }
        return output;
    };
    // The media decoders: two outputs named "-T1" and "-T2" for two tracks when a list is given.
    auto media = [&](AudioDecoder& decoder, const DecoderInfo& info, int channels) -> AudioFile* {
        if (info.tracks <= 1 || !list)
            return single(decoder, info.frames, channels, 2, cuePoints);
        const wxFileName destination(destinationPath);
        wxString base = destination.GetName();
        // For a destination "/a/b^c.wav" the two files become "/a/bc-T1.wav" and "/a/bc-T2.wav".
        base.Replace("^", "");
        AudioFile* outputs[2] = {};
        for (int track = 0; track < 2; ++track) {
            const wxString path = wxString::Format("%s/%s-T%d.wav", destination.GetPath(), base, track + 1);
            // These names are made up here and not chosen by the caller, so a file left at one of
            // them is removed first.
            RemoveLeftOver(path);
            outputs[track] = MakeOutput(path, info.frames, temporary, channels, sampleRate, 2);
        }
        // Both tracks or none: when one output cannot be made or the decoder does not start, both
        // are given up and the list stays untouched.
        if (!outputs[0] || !outputs[1] || !decoder.Start(outputs[0], outputs[1], info.frames)) {
            AudioSource::Release(outputs[0]);
            AudioSource::Release(outputs[1]);
            return nullptr;
        }
        if (cuePoints)
            outputs[0]->SetCuePoints(cuePoints);
        // The second output is the current pool's from now on; the first is the result.
        AudioPool::Get()->AppendFile(outputs[1]);
        list->push_back(outputs[0]);
        list->push_back(outputs[1]);
        return outputs[0];
    };

    DecoderInfo info;
    // A slot that does not open the source lets the search go on. Once a decoder has opened it,
    // its result is final, even when that is null because the output could not be made.
    if (flags & DecodeFlags::kMpegLayer2) {
        if (auto decoder = open(registry.mpegLayer2, info))
            return single(*decoder, info.frames, info.channels, 2, nullptr);
    }
    // Only for a source on disk; with a stream this slot is passed over, as is the MP4 slot below.
    if ((flags & DecodeFlags::kOgg) && !stream) {
        if (auto decoder = open(registry.ogg, info))
            return single(*decoder, info.frames, info.channels, 2, nullptr);
    }
    if (flags & DecodeFlags::kFlac) {
        if (auto decoder = open(registry.flac, info))
            return single(*decoder, info.frames, info.channels, info.is24Bit ? 3 : 2, nullptr);
    }
    // Video containers skip the platform slot and go to the media decoder, which can report a
    // video and a second track.
    if (!Is(extension, { "mov", "m4v", "mp4" })) {
        if (auto decoder = open(registry.platform, info)) {
            const uint64_t given = PoolTasks::MsToFrames(lengthMs, sampleRate);
            // The caller's length wins only from 1000 frames up: 2000 ms at 44100 Hz are 88200
            // frames and are used, while 10 ms are 441 and leave the decoder's own count.
            const uint64_t frames = given >= 1000 ? given : info.frames;
            return single(*decoder, frames, info.channels, (flags & DecodeFlags::k24Bit) ? 3 : 2, cuePoints);
        }
    }
    if (extension != "wav" && registry.media) {
        std::unique_ptr<AudioDecoder> decoder(registry.media(source));
        info = DecoderInfo();
        // Opening and having frames are kept apart: a video without sound has no frames, yet its
        // path must still reach the session through the hook.
        const bool opened = decoder && decoder->Open(info);
        const PoolSessionHooks& hooks = GetPoolSessionHooks();
        if (opened && !stream && info.hasVideo && hooks.IsOpeningDocument && hooks.IsOpeningDocument()
            && hooks.SetVideoPath)
            hooks.SetVideoPath(sourcePath);
        // A media file with more than two channels gets a stereo output.
        if (opened && info.frames > 0)
            return media(*decoder, info, std::min(info.channels, 2));
    }
    if ((flags & DecodeFlags::kMP4) && !stream) {
        if (auto decoder = open(registry.mp4, info))
            return media(*decoder, info, info.channels);
    }
    if ((flags & DecodeFlags::kStream) && stream) {
        AudioFile* converted = ConvertAudioStream(destinationPath, std::move(stream));
        // The pool keeps the reference that came with the file, so the caller is given one of its
        // own.
        if (converted)
            converted->AddRef();
        return converted;
    }
    // What follows reads the source path, which does not stand for the data when a stream was
    // given.
    if (stream)
        return nullptr;
    if (extension == "snd")
        return DecodeSnd(sourcePath, destinationPath, sampleRate, temporary);
    return nullptr;
}
