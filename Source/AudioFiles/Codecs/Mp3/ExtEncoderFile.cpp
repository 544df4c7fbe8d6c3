/*
 * Encodes 16-bit audio to MP3 through a LAME library bound at run time, and writes it to a file of
 * its own or to a caller's stream. One binding is shared by the process: EnsureLoaded fills it
 * under a mutex, and the encoder objects then call through its function table. The constructor
 * sets up the encoder and writes the ID3v2 tag, WriteNative encodes blocks, Finish flushes what
 * LAME still holds, and the destructor appends the ID3v1 tag. Finish must therefore come before
 * destruction, or the last audio is lost.
 */
#include "AudioFiles/Codecs/Mp3/ExtEncoderFile.h"

// The prototypes only: the library is loaded at run time, never linked.
#include <lame/lame.h>

#include <wx/dynlib.h>
#include <wx/filename.h>
#include <wx/stream.h>

#include <cstring>
#include <mutex>

namespace {

// The bound entry points, in the order they are looked up.
struct LameApi {
    // decltype takes only the type of each function, so the signatures follow the LAME header
    // while the linker never needs the symbols.
    decltype(&lame_init) init = nullptr;
    decltype(&lame_init_params) initParams = nullptr;
    decltype(&lame_encode_buffer) encodeBuffer = nullptr;
    decltype(&lame_encode_buffer_interleaved) encodeInterleaved = nullptr;
    decltype(&lame_encode_flush) encodeFlush = nullptr;
    decltype(&lame_close) close = nullptr;
    decltype(&get_lame_version) version = nullptr;
    decltype(&lame_set_in_samplerate) setInRate = nullptr;
    decltype(&lame_set_out_samplerate) setOutRate = nullptr;
    decltype(&lame_set_num_channels) setChannels = nullptr;
    decltype(&lame_set_quality) setQuality = nullptr;
    decltype(&lame_set_brate) setBitRate = nullptr;
    decltype(&lame_set_mode) setMode = nullptr;
    decltype(&lame_set_preset) setPreset = nullptr;
    decltype(&lame_set_error_protection) setErrorProtection = nullptr;
    decltype(&lame_set_bWriteVbrTag) setVbrTag = nullptr;
    decltype(&lame_set_asm_optimizations) setAsm = nullptr;
};

// Once loaded is true the table is not written again, which is why it can be read without the
// mutex. A failed load leaves loaded false, so the next request tries again.
struct LameBinding {
    std::mutex mutex;
    wxDynamicLibrary library;
    LameApi api;
    bool loaded = false;
};

LameBinding& Binding()
{
    // Unloaded when the process ends.
    static LameBinding binding;
    return binding;
}

template <typename T> bool Bind(wxDynamicLibrary& library, T& function, const char* name)
{
    // HasSymbol asks quietly, whereas GetSymbol would log an error for a missing name.
    if (!library.HasSymbol(name))
        return false;
    function = reinterpret_cast<T>(library.GetSymbol(name));
    return function != nullptr;
}

// Loads and binds; the caller holds the mutex. A name with a folder in it is refused, so the
// library comes only from the system's library path.
bool Load(LameBinding& b, const char* soname, LameApi& api, wxDynamicLibrary& library)
{
    if (!soname || !*soname || std::strchr(soname, '/'))
        return false;
    // The verbatim flag uses the name exactly as given, with no platform suffix added.
    if (!library.Load(wxString::FromUTF8(soname), wxDL_LAZY | wxDL_QUIET | wxDL_VERBATIM))
        return false;
    const bool all = Bind(library, api.init, "lame_init") && Bind(library, api.initParams, "lame_init_params")
        && Bind(library, api.encodeBuffer, "lame_encode_buffer")
        && Bind(library, api.encodeInterleaved, "lame_encode_buffer_interleaved")
        && Bind(library, api.encodeFlush, "lame_encode_flush") && Bind(library, api.close, "lame_close")
        && Bind(library, api.version, "get_lame_version")
        && Bind(library, api.setInRate, "lame_set_in_samplerate")
        && Bind(library, api.setOutRate, "lame_set_out_samplerate")
        && Bind(library, api.setChannels, "lame_set_num_channels")
        && Bind(library, api.setQuality, "lame_set_quality") && Bind(library, api.setBitRate, "lame_set_brate")
        && Bind(library, api.setMode, "lame_set_mode") && Bind(library, api.setPreset, "lame_set_preset")
        && Bind(library, api.setErrorProtection, "lame_set_error_protection")
        && Bind(library, api.setVbrTag, "lame_set_bWriteVbrTag")
        && Bind(library, api.setAsm, "lame_set_asm_optimizations");
    (void)b;
    // It is all or nothing: one missing symbol unloads the library, and the table is cleared so
    // that no pointer into it remains.
    if (!all) {
        library.Unload();
        api = LameApi();
        return false;
    }
    return true;
}

bool EnsureLoaded()
{
    LameBinding& b = Binding();
    std::lock_guard<std::mutex> lock(b.mutex);
    if (b.loaded)
        return true;
    b.loaded = Load(b, ExtEncoderFile::kLibraryName, b.api, b.library);
    return b.loaded;
}

// Valid only after EnsureLoaded has returned true; before that the entries are null.
const LameApi& Api()
{
    return Binding().api;
}

} // namespace

bool ExtEncoderFile::IsAvailable()
{
    return EnsureLoaded();
}

// Tries a library without adopting it. The binding goes into locals, so the shared table is
// untouched, and the library is unloaded on return, before the mutex is released.
bool ExtEncoderFile::BindLibrary(const char* soname)
{
    LameBinding& b = Binding();
    std::lock_guard<std::mutex> lock(b.mutex);
    LameApi api;
    wxDynamicLibrary library;
    return Load(b, soname, api, library);
}

ExtEncoderFile::ExtEncoderFile(const UString& path, const WaveFormat& format, const ID3ExportData* tags,
    wxOutputStream* stream, uint64_t startFrame, uint64_t lengthFrames)
    : AudioSink(2)
    , m_path(path)
{
    m_channels = format.channels;
    m_sampleRate = int32_t(format.samplesPerSec);
    if (!EnsureLoaded())
        return;
    m_blockAlign = format.blockAlign;
    if (!format.channels || !format.samplesPerSec)
        return;
    const LameApi& lame = Api();
    lame_t encoder = lame.init();
    if (!encoder)
        return;
    lame.setChannels(encoder, format.channels);
    lame.setInRate(encoder, int(format.samplesPerSec));
    // Naming the output rate keeps LAME from choosing a lower one itself at low bit rates. Like
    // the other settings, it must come before initParams.
    lame.setOutRate(encoder, int(format.samplesPerSec));
    lame.setErrorProtection(encoder, 1);
    lame.setAsm(encoder, SSE, 1);
    // Without the VBR tag LAME emits no information frame, which would have to be completed at the
    // start of the audio after encoding.
    lame.setVbrTag(encoder, 0);
    // Widened to 64 bits before the multiplication: 16000 bytes per second give 128 kbit/s.
    m_kbps = int(uint64_t(format.avgBytesPerSec) * 8 / 1000);
    lame.setBitRate(encoder, m_kbps);
    // The flags word is the format's last field.
    m_mode = format.channels == 2 ? ((format.extraSize & kJointStereo) ? JOINT_STEREO : STEREO) : MONO;
    lame.setMode(encoder, MPEG_mode(m_mode));
    if (lame.initParams(encoder) < 0) {
        lame.close(encoder);
        return;
    }
    // Set only after initParams has accepted the settings, so the destructor never closes an
    // encoder that was already closed above.
    m_encoder = encoder;
    m_output.reset(new uint8_t[kOutputCapacity]);
    if (stream) {
        // The stream is borrowed: it is not closed here, and it must outlive this object because
        // the destructor may still write to it.
        m_stream = stream;
    } else {
        m_file = std::fopen(path.c_str(), "wb+");
        if (!m_file)
            return;
        // Blocks are large: unbuffered writes report a full disk at once.
        std::setvbuf(m_file, nullptr, _IONBF, 0);
    }

    if (!tags) {
        m_writeV1 = m_writeV2 = false;
        return;
    }
    if (!tags->writeTags)
        m_writeV1 = m_writeV2 = false;
    UString title = tags->title;
    // Without a title the file name serves, less folder and extension: "Demo.mp3" gives "Demo".
    if (title.IsEmpty())
        title = UString(wxFileName(path.ToWxString()).GetName());
    if (m_writeV1 || m_writeV2) {
        ID3ExportData data = *tags;
        ID3Tag tag(ID3Tag::kGrowStep);
        const uint64_t rate = format.samplesPerSec;
        // Start and length go over in milliseconds: 1323000 frames at 44100 Hz are 30000. The rate
        // cannot be zero here, as that was turned away above.
        tag.WriteMetaData(data, title, tags->album, tags->cover, m_v1, m_chapters, int(startFrame * 1000 / rate),
            int(lengthFrames * 1000 / rate));
        if (m_writeV2) {
            // The ID3v2 tag belongs before the audio, so it is written now, ahead of any encoded
            // block.
            size_t size = 0;
            const uint8_t* bytes = tag.GetBuffer(&size);
            WriteOut(bytes, size);
        }
    }
}

ExtEncoderFile::~ExtEncoderFile()
{
    if (m_encoder)
        Api().close(static_cast<lame_t>(m_encoder));
    m_encoder = nullptr;
    // An ID3v1 tag has to be the last thing in the file, so it waits until here. The test for an
    // output covers a constructor that returned before it had one.
    if (m_writeV1 && (m_file || m_stream))
        WriteOut(m_v1, sizeof m_v1);
    if (m_file)
        std::fclose(m_file);
}

bool ExtEncoderFile::WriteOut(const void* data, size_t size)
{
    if (!size)
        return true;
    bool ok;
    if (m_file) {
        ok = std::fwrite(data, 1, size, m_file) == size;
    } else if (m_stream) {
        m_stream->Write(data, size);
        ok = m_stream->LastWrite() == size;
    } else {
        ok = false;
    }
    // The failure is kept: later WriteNative calls return 0 without encoding, and Finish reports
    // it even if further writes succeed.
    if (!ok)
        m_failed = true;
    return ok;
}

uint64_t ExtEncoderFile::WriteNative(const void* data, uint64_t frames, int64_t /*position*/)
{
    if (!HasOutput() || m_failed)
        return 0;
    const LameApi& lame = Api();
    auto* encoder = static_cast<lame_t>(m_encoder);
    const auto* samples = static_cast<const short*>(data);
    const int count = int(frames);
    // Mono has no right channel, so null is passed for it. The cast is needed because LAME's
    // interleaved call takes a non-const pointer, though it only reads the samples.
    const int bytes = m_channels == 2
        ? lame.encodeInterleaved(encoder, const_cast<short*>(samples), count, m_output.get(), int(kOutputCapacity))
        : lame.encodeBuffer(encoder, samples, nullptr, count, m_output.get(), int(kOutputCapacity));
    // Zero bytes is a normal result, since LAME holds samples back until it can complete a frame.
    // The input then still counts as taken.
    if (bytes > 0 && !WriteOut(m_output.get(), size_t(bytes)))
        return 0;
    return frames;
}

int ExtEncoderFile::Finish()
{
    if (!HasOutput())
        return 0;
    const int bytes = Api().encodeFlush(static_cast<lame_t>(m_encoder), m_output.get(), int(kOutputCapacity));
    // The result of WriteOut can be ignored, because a failure is already recorded in m_failed,
    // which decides the return value.
    if (bytes > 0)
        WriteOut(m_output.get(), size_t(bytes));
    return m_failed ? 0 : 1;
}
