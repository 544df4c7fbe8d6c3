/*
 * Opens a media file or a caller's input stream with FFmpeg, describes its streams and decodes
 * audio to the sample type, rate and channel count asked for. After Open, AddAudioOutput sets up a
 * decoder for one stream and returns the index that ReadAudio takes. ReadAudio pulls packets until
 * enough samples have passed through decoder and converter into the output's pending bytes. The
 * outputs share one read position in the container, so a packet read for one of them is decoded
 * for the others on the same stream too. Rewind, CountDuration and CanDecode move that position
 * and discard pending samples.
 */
#include "Platform/MediaReader.h"
#include "Platform/MediaState.h"

#include <algorithm>
#include <cstring>

// Joins the name of the failed call and FFmpeg's description, such as "avcodec_open2: Invalid
// argument". The bare number stands in when FFmpeg has no text for the code.
UString MediaErrorText(const char* what, int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(error, text, sizeof text) < 0)
        std::snprintf(text, sizeof text, "error %d", error);
    return UString::Format("%s: %s", what, text);
}

// The level applies to the whole process. The static initializer sets it once, even when several
// threads arrive here together.
void QuietMediaLog()
{
    // FFmpeg's own messages would go to standard error; every failure reaches the caller as an
    // error text instead.
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_FATAL);
        return true;
    }();
    (void)quiet;
}

namespace {

constexpr int kInputBufferSize = 65536;

// Adapts MediaInput to FFmpeg's read callback: a negative count becomes an I/O error, and 0 must
// become AVERROR_EOF because FFmpeg does not take 0 as the end.
int ReadInput(void* opaque, uint8_t* buffer, int size)
{
    const int64_t got = static_cast<MediaInput*>(opaque)->Read(buffer, size);
    if (got < 0)
        return AVERROR(EIO);
    return got == 0 ? AVERROR_EOF : int(got);
}

int64_t SeekInput(void* opaque, int64_t offset, int whence)
{
    auto* input = static_cast<MediaInput*>(opaque);
    // Asks for the total size only, so the read position must not move.
    if (whence & AVSEEK_SIZE)
        return input->GetSize();
    // The demuxers ask for positions from the start, the current position or the end.
    whence &= ~AVSEEK_FORCE;
    // Turned into an absolute position: an offset of -128 with a size of 1000 seeks to 872. This
    // cannot work when the size is unknown.
    if (whence == SEEK_END) {
        const int64_t size = input->GetSize();
        if (size < 0)
            return -1;
        offset += size;
    } else if (whence != SEEK_SET) {
        // Relative seeks end here as well; avio_seek works out the absolute position itself before
        // it calls back.
        return -1;
    }
    return offset >= 0 && input->Seek(offset) ? offset : -1;
}

// Tells whether samples are stored as integers, packed or planar. Float and double formats give
// false.
bool IsIntegerFormat(int format)
{
    switch (format) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_U8P:
    case AV_SAMPLE_FMT_S16P:
    case AV_SAMPLE_FMT_S32P:
        return true;
    default:
        return false;
    }
}

// The results are packed formats, which lets PushConverted pass a single destination pointer for
// all channels.
AVSampleFormat ToAvFormat(MediaSampleType type)
{
    switch (type) {
    case MediaSampleType::Int16:
        return AV_SAMPLE_FMT_S16;
    case MediaSampleType::Int32:
        return AV_SAMPLE_FMT_S32;
    default:
        return AV_SAMPLE_FMT_FLT;
    }
}

} // namespace

// The demuxer is closed first because it may still use the I/O context. With custom I/O,
// avformat_close_input leaves that context alone, so it is freed here.
MediaReader::State::~State()
{
    av_packet_free(&packet);
    if (format)
        avformat_close_input(&format);
    if (io) {
        // Freed through the context and not through the pointer first allocated, since FFmpeg may
        // have replaced the buffer in the meantime.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
}

// One decoding chain: decoder, converter and the samples not yet handed out. Several outputs may
// read the same stream, each with its own type, rate and channel count.
struct MediaReader::Output {
    ~Output()
    {
        avcodec_free_context(&decoder);
        swr_free(&converter);
        av_frame_free(&frame);
        av_channel_layout_uninit(&convertedLayout);
    }

    int stream = 0; // container index
    MediaSampleType type = MediaSampleType::Float;
    // Bytes in one sample of one channel: 2 for Int16, otherwise 4.
    int sampleSize = 4;
    int rate = 0;
    int channels = 0;
    AVCodecContext* decoder = nullptr;
    AVFrame* frame = nullptr;
    SwrContext* converter = nullptr;
    // What the converter was set up for: the decoded frames' format, rate and layout.
    int convertedFormat = -1;
    int convertedRate = 0;
    AVChannelLayout convertedLayout {};
    std::vector<uint8_t> converted; // the source's channels, interleaved
    std::vector<uint8_t> pending; // the output's channels, interleaved
    // Bytes at the front of pending that ReadAudio has already returned; PushConverted removes
    // them later.
    size_t pendingStart = 0;
    // Set once decoder and converter have given up everything after the end of the input; it ends
    // ReadAudio's loop until Rewind clears it.
    bool drained = false;
};

MediaReader::MediaReader() = default;

MediaReader::~MediaReader()
{
    m_outputs.clear();
    m_state.reset();
}

bool MediaReader::Fail(const char* what, int error)
{
    m_error = MediaErrorText(what, error);
    return false;
}

bool MediaReader::Open(const UString& path, const char* format)
{
    QuietMediaLog();
    const AVInputFormat* forced = nullptr;
    // A null format leaves detection to FFmpeg, while a name it does not know is an error.
    if (format && !(forced = av_find_input_format(format))) {
        m_error = UString("No demuxer ") + format;
        return false;
    }
    m_state = std::make_unique<State>();
    AVDictionary* options = nullptr;
    // Containers can refer to other resources; this limits what FFmpeg opens to the file protocol.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // "file:" keeps a colon in the name from being read as another protocol.
    const UString url = UString("file:") + path;
    const int result = avformat_open_input(&m_state->format, url.c_str(), forced, &options);
    // avformat_open_input leaves the options it did not use in the dictionary, so it is freed on
    // success and on failure.
    av_dict_free(&options);
    if (result < 0) {
        m_state.reset();
        return Fail("avformat_open_input", result);
    }
    return FinishOpen();
}

// Lets FFmpeg detect the format from the content first and forces the hinted demuxer only when
// that fails. On failure the input is destroyed with the parameter.
bool MediaReader::Open(std::unique_ptr<MediaInput> input, const char* formatHint)
{
    if (!input) {
        m_error = UString("No input");
        return false;
    }
    QuietMediaLog();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const AVInputFormat* forced = nullptr;
        if (attempt == 1) {
            forced = formatHint ? av_find_input_format(formatHint) : nullptr;
            // With no usable hint there is no second try, and the error of the first one stays.
            if (!forced)
                break;
        }
        m_state = std::make_unique<State>();
        // Detection has already read from the input, so the second attempt has to start again from
        // the first byte.
        if (!input->Seek(0)) {
            m_state.reset();
            m_error = UString("The input cannot be read from its start");
            return false;
        }
        auto* buffer = static_cast<uint8_t*>(av_malloc(kInputBufferSize));
        if (!buffer)
            return Fail("av_malloc", AVERROR(ENOMEM));
        // The context keeps a plain pointer to the input. Moving the unique_ptr into the state
        // later does not move the object, so the pointer stays valid.
        m_state->io = avio_alloc_context(buffer, kInputBufferSize, 0, input.get(), &ReadInput, nullptr, &SeekInput);
        if (!m_state->io) {
            // The context was never created and so does not own the buffer.
            av_free(buffer);
            m_state.reset();
            return Fail("avio_alloc_context", AVERROR(ENOMEM));
        }
        m_state->format = avformat_alloc_context();
        if (!m_state->format) {
            m_state.reset();
            return Fail("avformat_alloc_context", AVERROR(ENOMEM));
        }
        m_state->format->pb = m_state->io;
        m_state->format->flags |= AVFMT_FLAG_CUSTOM_IO;
        const int result = avformat_open_input(&m_state->format, nullptr, forced, nullptr);
        if (result >= 0) {
            // Handed over only after success, because the second attempt still needs the input.
            m_state->input = std::move(input);
            return FinishOpen();
        }
        // avformat_open_input freed the context on failure; the I/O context is ours.
        m_state->format = nullptr;
        m_state.reset();
        Fail("avformat_open_input", result);
    }
    return false;
}

// Completes either Open by probing the streams and rebuilding m_streams. An entry's position there
// equals its container index, which AddAudioOutput and CountDuration rely on.
bool MediaReader::FinishOpen()
{
    AVFormatContext* format = m_state->format;
    const int result = avformat_find_stream_info(format, nullptr);
    if (result < 0) {
        m_state.reset();
        return Fail("avformat_find_stream_info", result);
    }
    m_state->packet = av_packet_alloc();
    if (!m_state->packet) {
        m_state.reset();
        return Fail("av_packet_alloc", AVERROR(ENOMEM));
    }
    m_streams.clear();
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        MediaStreamInfo info;
        info.index = int(i);
        // Cover art is stored as a video stream; it is not counted as video and keeps the default
        // kind.
        if (parameters->codec_type == AVMEDIA_TYPE_AUDIO)
            info.kind = MediaStreamKind::Audio;
        else if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            info.kind = MediaStreamKind::Video;
        if (const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters->codec_id))
            info.codec = UString(descriptor->name);
        info.channels = parameters->ch_layout.nb_channels;
        info.sampleRate = parameters->sample_rate;
        // Stream durations are in units of the stream's time base: 441000 units of 1/44100 second
        // make 10 seconds. An unknown duration leaves the field untouched.
        if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE)
            info.duration = double(stream->duration) * av_q2d(stream->time_base);
        info.frameCount = std::max<int64_t>(stream->nb_frames, 0);
        info.frameSize = std::max(parameters->frame_size, 0);
        if (info.kind == MediaStreamKind::Audio) {
            const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
            // True only when every format the decoder can produce is an integer one. Without a
            // list, the format found while probing decides, and an unknown one (-1) gives false.
            if (codec && codec->sample_fmts && codec->sample_fmts[0] != AV_SAMPLE_FMT_NONE) {
                info.integerSamples = true;
                for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
                    info.integerSamples = info.integerSamples && IsIntegerFormat(*f);
            } else {
                info.integerSamples = parameters->format >= 0 && IsIntegerFormat(parameters->format);
            }
        }
        m_streams.push_back(info);
    }
    return true;
}

// nth counts from 0 among streams of this kind and drops only on a match. In a file with video,
// audio, audio, the audio stream with nth 1 is index 2; too large a value gives -1.
int MediaReader::FindStream(MediaStreamKind kind, int nth) const
{
    for (size_t i = 0; i < m_streams.size(); ++i)
        if (m_streams[i].kind == kind && nth-- == 0)
            return int(i);
    return -1;
}

int MediaReader::CountStreams(MediaStreamKind kind) const
{
    return int(std::count_if(
        m_streams.begin(), m_streams.end(), [kind](const MediaStreamInfo& s) { return s.kind == kind; }));
}

double MediaReader::GetDuration() const
{
    if (!m_state || !m_state->format)
        return 0;
    // The container's duration is in microseconds, so 2500000 gives 2.5 seconds; unknown gives 0.
    const int64_t duration = m_state->format->duration;
    return duration > 0 && duration != AV_NOPTS_VALUE ? double(duration) / AV_TIME_BASE : 0;
}

// Measures a stream by adding up its packet durations, which reads the container through without
// decoding. Outputs already added start again from the beginning afterwards.
double MediaReader::CountDuration(int stream)
{
    if (!m_state || stream < 0 || size_t(stream) >= m_streams.size())
        return 0;
    const AVStream* s = m_state->format->streams[stream];
    if (!Rewind())
        return 0;
    int64_t total = 0;
    while (ReadPacket() > 0) {
        if (m_state->packet->stream_index == stream && m_state->packet->duration > 0)
            total += m_state->packet->duration;
        // Every packet that was read holds a reference and must be released before the next read,
        // also when it belongs to another stream.
        av_packet_unref(m_state->packet);
    }
    Rewind();
    return double(total) * av_q2d(s->time_base);
}

bool MediaReader::Rewind()
{
    if (!m_state)
        return false;
    // With stream -1 the time is in AV_TIME_BASE units, and the backward flag accepts a position
    // at or before 0.
    const int result = av_seek_frame(m_state->format, -1, 0, AVSEEK_FLAG_BACKWARD);
    if (result < 0) {
        // Some demuxers cannot seek by time; the byte position of the start still works.
        const int bytes = avformat_seek_file(m_state->format, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE);
        if (bytes < 0)
            return Fail("av_seek_frame", result);
    }
    m_ended = false;
    for (auto& output : m_outputs) {
        // Drops frames from the old position and also takes a drained decoder out of its end
        // state, without which it would refuse new packets.
        avcodec_flush_buffers(output->decoder);
        output->pending.clear();
        output->pendingStart = 0;
        output->drained = false;
        // The resampler still holds samples from the old position. Freeing it sets the pointer to
        // null, so PrepareConverter builds a new one for the next frame.
        swr_free(&output->converter);
        output->convertedFormat = -1;
    }
    return true;
}

// Tests a stream by really decoding one sample through a temporary output. The rewind at the end
// also restarts the existing outputs, so this belongs before any reading.
bool MediaReader::CanDecode(int stream)
{
    const size_t before = m_outputs.size();
    const int output = AddAudioOutput(stream, MediaSampleType::Float, 48000, 1);
    if (output < 0)
        return false;
    float sample = 0;
    const bool decoded = ReadAudio(output, &sample, 1) == 1;
    // Removes the temporary output before Rewind, so only the outputs that stay are reset.
    m_outputs.resize(before);
    return Rewind() && decoded;
}

// Gives 1 with a packet in m_state->packet, which the caller must release, 0 at the end and -1
// after an error.
int MediaReader::ReadPacket()
{
    const int result = av_read_frame(m_state->format, m_state->packet);
    if (result == AVERROR_EOF)
        return 0;
    if (result < 0) {
        Fail("av_read_frame", result);
        return -1;
    }
    return 1;
}

int MediaReader::AddAudioOutput(int stream, MediaSampleType type, int rate, int channels)
{
    if (!m_state || stream < 0 || size_t(stream) >= m_streams.size()
        || m_streams[size_t(stream)].kind != MediaStreamKind::Audio || rate <= 0 || channels < 1 || channels > 8) {
        m_error = UString("No such audio stream");
        return -1;
    }
    const AVCodecParameters* parameters = m_state->format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        Fail("avcodec_find_decoder", AVERROR_DECODER_NOT_FOUND);
        return -1;
    }
    auto output = std::make_unique<Output>();
    output->stream = stream;
    output->type = type;
    output->sampleSize = type == MediaSampleType::Int16 ? 2 : 4;
    output->rate = rate;
    output->channels = channels;
    output->decoder = avcodec_alloc_context3(codec);
    output->frame = av_frame_alloc();
    if (!output->decoder || !output->frame) {
        Fail("avcodec_alloc_context3", AVERROR(ENOMEM));
        return -1;
    }
    int result = avcodec_parameters_to_context(output->decoder, parameters);
    if (result < 0) {
        Fail("avcodec_parameters_to_context", result);
        return -1;
    }
    // Gives the decoder the unit of the packets' timestamps, which are in the stream's time base.
    output->decoder->pkt_timebase = m_state->format->streams[stream]->time_base;
    output->decoder->thread_count = 1;
    result = avcodec_open2(output->decoder, codec, nullptr);
    if (result < 0) {
        Fail("avcodec_open2", result);
        return -1;
    }
    // Added only when everything has worked, so a failure leaves the existing outputs and their
    // indices alone. A new output receives just the packets read from now on.
    m_outputs.push_back(std::move(output));
    return int(m_outputs.size()) - 1;
}

bool MediaReader::PrepareConverter(Output& output, const AVFrame* frame)
{
    AVChannelLayout layout {};
    // Some frames carry no channel layout; the decoder's channel count then decides, with at least
    // one channel.
    if (frame->ch_layout.nb_channels > 0)
        av_channel_layout_copy(&layout, &frame->ch_layout);
    else
        av_channel_layout_default(&layout, std::max(output.decoder->ch_layout.nb_channels, 1));
    if (output.converter && frame->format == output.convertedFormat && frame->sample_rate == output.convertedRate
        && av_channel_layout_compare(&layout, &output.convertedLayout) == 0) {
        av_channel_layout_uninit(&layout);
        return true;
    }
    // The first frame, or a stream whose format changes on the way: what the previous set-up
    // still holds is converted before it goes.
    if (output.converter && !PushConverted(output, nullptr)) {
        av_channel_layout_uninit(&layout);
        return false;
    }
    swr_free(&output.converter);
    // The converter keeps the source's channels in their layout (nothing is mixed); the
    // output's channels are picked from them afterwards.
    int result = swr_alloc_set_opts2(&output.converter, &layout, ToAvFormat(output.type), output.rate, &layout,
        AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
    if (result >= 0)
        result = swr_init(output.converter);
    if (result < 0) {
        av_channel_layout_uninit(&layout);
        swr_free(&output.converter);
        return Fail("swr_init", result);
    }
    // Updated only now because flushing the old converter above still needs the old layout to size
    // its samples.
    output.convertedFormat = frame->format;
    output.convertedRate = frame->sample_rate;
    av_channel_layout_uninit(&output.convertedLayout);
    // A plain assignment hands over whatever the layout owns, so the local one must not be
    // released as well.
    output.convertedLayout = layout;
    return true;
}

// Converts a frame and appends the result to pending in the output's channel count. A null frame
// instead fetches the samples the resampler is still holding.
bool MediaReader::PushConverted(Output& output, const AVFrame* frame)
{
    if (!output.converter)
        return true;
    const int sourceChannels = output.convertedLayout.nb_channels;
    const int in = frame ? frame->nb_samples : 0;
    const int room = swr_get_out_samples(output.converter, in);
    if (room < 0)
        return Fail("swr_get_out_samples", room);
    if (room == 0)
        return true;
    const size_t size = size_t(output.sampleSize);
    output.converted.resize(size_t(room) * size_t(sourceChannels) * size);
    uint8_t* out[1] = { output.converted.data() };
    const int made = swr_convert(output.converter, out, room,
        frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, in);
    if (made < 0)
        return Fail("swr_convert", made);
    if (made == 0)
        return true;
    // Moves the unread bytes to the front only when at least half has been consumed, which keeps
    // copying rare. With 3000 of 5000 bytes read, 2000 are moved; with 1000 read, nothing happens
    // yet.
    if (output.pendingStart > 0 && output.pendingStart * 2 >= output.pending.size()) {
        output.pending.erase(output.pending.begin(), output.pending.begin() + ptrdiff_t(output.pendingStart));
        output.pendingStart = 0;
    }
    // For a source with six channels and a stereo Int16 output, these are 12 and 4 bytes.
    const size_t sourceFrame = size_t(sourceChannels) * size;
    const size_t targetFrame = size_t(output.channels) * size;
    const size_t at = output.pending.size();
    output.pending.resize(at + size_t(made) * targetFrame);
    uint8_t* to = output.pending.data() + at;
    const uint8_t* from = output.converted.data();
    if (sourceChannels == output.channels) {
        std::memcpy(to, from, size_t(made) * targetFrame);
        return true;
    }
    // A mono source fills every channel; a wider one gives its first channels.
    for (int i = 0; i < made; ++i, to += targetFrame, from += sourceFrame)
        for (int c = 0; c < output.channels; ++c)
            std::memcpy(to + size_t(c) * size, from + size_t(std::min(c, sourceChannels - 1)) * size, size);
    return true;
}

// Decodes the current packet for one output or, with flush, draws out what the decoder still holds
// at the end of the input.
bool MediaReader::DecodePacket(Output& output, bool flush)
{
    if (output.drained)
        return true;
    int result = avcodec_send_packet(output.decoder, flush ? nullptr : m_state->packet);
    // A damaged packet is skipped, as players do; the stream goes on with the next one.
    if (result == AVERROR_INVALIDDATA)
        return true;
    // AVERROR_EOF means that the decoder was already told of the end, so the remaining frames are
    // still collected below.
    if (result < 0 && result != AVERROR_EOF)
        return Fail("avcodec_send_packet", result);
    for (;;) {
        result = avcodec_receive_frame(output.decoder, output.frame);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            break;
        // Only the damaged frame is lost; the decoder is asked for the next one.
        if (result == AVERROR_INVALIDDATA)
            continue;
        if (result < 0)
            return Fail("avcodec_receive_frame", result);
        const bool ok = PrepareConverter(output, output.frame) && PushConverted(output, output.frame);
        av_frame_unref(output.frame);
        if (!ok)
            return false;
    }
    // The resampler's tail must follow the last decoded frame, and drained is set only once that
    // tail is in pending.
    if (flush) {
        if (!PushConverted(output, nullptr))
            return false;
        output.drained = true;
    }
    return true;
}

// Returns the number of frames copied, which is below the request only at the end of the stream, 0
// when nothing is left and -1 on failure. The buffer must have room for the requested frames.
int64_t MediaReader::ReadAudio(int index, void* buffer, int64_t frames)
{
    if (!m_state || index < 0 || size_t(index) >= m_outputs.size() || frames < 0)
        return -1;
    Output& output = *m_outputs[size_t(index)];
    const size_t frameBytes = size_t(output.channels) * size_t(output.sampleSize);
    auto available = [&] { return int64_t((output.pending.size() - output.pendingStart) / frameBytes); };
    while (available() < frames && !output.drained) {
        if (m_ended) {
            // The end of the container applies to all outputs, so all are flushed; those already
            // drained return at once.
            for (auto& other : m_outputs)
                if (!DecodePacket(*other, true))
                    return -1;
            continue;
        }
        const int read = ReadPacket();
        if (read < 0)
            return -1;
        if (read == 0) {
            m_ended = true;
            continue;
        }
        bool ok = true;
        // Outputs on the same stream get this packet now, since it will not be read again. What
        // they decode stays in their pending bytes until they are read.
        for (auto& other : m_outputs)
            if (other->stream == m_state->packet->stream_index)
                ok = ok && DecodePacket(*other, false);
        // Released before the error check, so a failed decode does not keep the packet.
        av_packet_unref(m_state->packet);
        if (!ok)
            return -1;
    }
    const int64_t n = std::min(available(), frames);
    if (n == 0)
        return 0;
    std::memcpy(buffer, output.pending.data() + output.pendingStart, size_t(n) * frameBytes);
    output.pendingStart += size_t(n) * frameBytes;
    return n;
}
