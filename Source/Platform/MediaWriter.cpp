/*
 * Builds the output in a temporary file and moves it to the wanted path at the very end. Calls run
 * in a fixed order: Create, then the streams, then Start for the header, then WriteAudio and
 * CopyPacket in turn, then Finish. Audio passes from WriteAudio through the converter into a
 * sample queue, from which Encode cuts frames and DrainPackets takes packets; copied packets skip
 * all that and meet the encoded ones in WritePacket. The shared State carries the started and
 * failed flags that each step checks first, so steps out of order or after a failure are turned
 * down.
 */
#include "Platform/MediaWriter.h"
#include "Platform/MediaState.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// Owns the muxer on top of the encoder objects of the base. This destructor's body runs before the
// base's, so the file is closed and the muxer freed first, and the encoder, queue and packet after
// them.
struct MediaWriter::State : AudioEncodeObjects {
    ~State()
    {
        if (format) {
            if (format->pb && !(format->oformat->flags & AVFMT_NOFILE))
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    AVFormatContext* format = nullptr;
    // True from a written header to a written and closed file. Streams can be added only before it
    // is set, samples and packets only while it is set.
    bool started = false;
    // Set by Fail and never cleared on this State: after one failure each later step gives up, and
    // Finish cannot put a broken file at the path.
    bool failed = false;
    // The encoded audio stream (the encoder objects are the base's).
    int audioStream = -1;
    // The encoder's frame size; 0 for an encoder that takes frames of any length (PCM), which
    // gets each write as one frame of exactly its frames.
    int frameSize = 0;
    // Samples per channel put into the queue so far. This is the true length of the track, against
    // which DrainPackets trims.
    int64_t samplesQueued = 0;
    // Samples per channel sent to the encoder, padding included; it serves as the next frame's
    // pts.
    int64_t samplesEncoded = 0;
    // The copied stream.
    MediaReader* reader = nullptr;
    // The source stream's index in the reader; copiedStream is the index of its counterpart in the
    // output, and the two may differ.
    int readerStream = -1;
    int copiedStream = -1;
};

MediaWriter::MediaWriter() = default;

MediaWriter::~MediaWriter()
{
    // The state goes first because it closes the file that is then unlinked. After a successful
    // Finish the temporary path is empty and nothing is removed.
    m_state.reset();
    if (!m_temporaryPath.IsEmpty())
        ::unlink(m_temporaryPath.c_str());
}

// Returns false so that bool steps can end with "return Fail(...)". Without a state only the text
// is kept.
bool MediaWriter::Fail(const char* what, int error)
{
    m_error = MediaErrorText(what, error);
    if (m_state)
        m_state->failed = true;
    return false;
}

bool MediaWriter::Create(const UString& path, const char* muxer)
{
    m_path = path;
    QuietMediaLog();
    m_state = std::make_unique<State>();
    // No file name is passed, so the muxer's name alone decides the container.
    int result = avformat_alloc_output_context2(&m_state->format, nullptr, muxer, nullptr);
    if (result < 0 || !m_state->format)
        return Fail("avformat_alloc_output_context2", result < 0 ? result : AVERROR_MUXER_NOT_FOUND);
    // The muxers look at the name's extension; the bytes go to the temporary file below.
    av_freep(&m_state->format->url);
    m_state->format->url = av_strdup(path.c_str());
    m_state->packet = av_packet_alloc();
    m_state->frame = av_frame_alloc();
    if (!m_state->packet || !m_state->frame)
        return Fail("av_frame_alloc", AVERROR(ENOMEM));

    // A unique temporary name in the target's folder, so that the final rename stays on one
    // file system.
    const int slash = path.Find('/', true);
    // The folder keeps its slash: "/music/song.m4a" gives "/music/" and "song.m4a", hence the
    // pattern "/music/.song.m4a.XXXXXX". A path without a slash leaves the folder empty, and the
    // file lands in the current directory.
    const UString folder = slash >= 0 ? path.Left(size_t(slash) + 1) : UString();
    const UString name = slash >= 0 ? path.Mid(size_t(slash) + 1) : path;
    std::string pattern = std::string(folder.c_str()) + "." + name.c_str() + ".XXXXXX";
    // mkstemp replaces the X's inside the pattern itself, so the pattern holds the real name
    // afterwards.
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0)
        return Fail("mkstemp", AVERROR(errno));
    // mkstemp makes the file readable by its owner only, and the rename would carry that over to
    // the final file. The mask can be read only by setting it, so it is put back at once; a mask
    // of 022 gives 0666 & ~022 = 0644. The descriptor is then closed, as Start opens the file
    // again by name.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(descriptor, 0666 & ~mask);
    ::close(descriptor);
    m_temporaryPath = UString(pattern.c_str());
    return true;
}

MediaWriter::Result MediaWriter::AddAudioStream(const char* name, int rate, int channels, int64_t bitRate)
{
    if (!m_state || m_state->failed || m_state->started || m_state->encoder)
        return Result::Failed;
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) {
        Fail("avcodec_find_encoder_by_name", AVERROR_ENCODER_NOT_FOUND);
        return Result::Failed;
    }
    // A refusal leaves a text but does not set failed. The checks made before an encoder exists
    // can therefore refuse one rate or bit rate and let the caller try another on the same writer.
    auto refuse = [&](const char* why) {
        m_error = UString::Format("%s: %s", codec->name, why);
        return Result::Refused;
    };
    if (rate <= 0 || channels < 1 || channels > 8)
        return refuse("no such rate or channel count");
    // The list ends with a 0; an encoder without a list states no limit, and the rate is left to
    // avcodec_open2 to judge.
    if (codec->supported_samplerates) {
        bool found = false;
        for (const int* r = codec->supported_samplerates; *r != 0; ++r)
            found = found || *r == rate;
        if (!found)
            return refuse("sample rate not supported");
    }
    // Lossless here means the capability flag, ALAC, or an id in the PCM run, which ends where the
    // ADPCM ids begin. Such encoders skip the bit rate limit and are never given a bit rate. For
    // the others, 44100 Hz stereo allows 6144 * 44100 / 1024 * 2 = 529200 bits per second.
    const bool lossless = (codec->capabilities & AV_CODEC_CAP_LOSSLESS) != 0 || codec->id == AV_CODEC_ID_ALAC
        || codec->type != AVMEDIA_TYPE_AUDIO || (codec->id >= AV_CODEC_ID_PCM_S16LE && codec->id < AV_CODEC_ID_ADPCM_IMA_QT);
    // An AAC frame carries at most 6144 bits per channel for every 1024 samples.
    if (!lossless && bitRate > int64_t(6144) * rate / 1024 * channels)
        return refuse("bit rate not supported");

    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    if (!encoder) {
        Fail("avcodec_alloc_context3", AVERROR(ENOMEM));
        return Result::Failed;
    }
    // Handed to the state at once, so that each return below leaves the encoder owned and freed
    // with it.
    m_state->encoder = encoder;
    // 16-bit input: a 16-bit form where the encoder has one (ALAC), else its first.
    encoder->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_S16P) {
            encoder->sample_fmt = *f;
            break;
        }
    encoder->sample_rate = rate;
    av_channel_layout_default(&encoder->ch_layout, channels);
    if (bitRate > 0 && !lossless)
        encoder->bit_rate = bitRate;
    // One tick is one sample. Encode's pts values and the trimming in DrainPackets count in
    // samples and rely on this.
    encoder->time_base = AVRational { 1, rate };
    encoder->thread_count = 1;
    // Such containers keep the codec's set-up data in the header instead of in the packets. The
    // flag has to be set before avcodec_open2, which produces that data.
    if (m_state->format->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int result = avcodec_open2(encoder, codec, nullptr);
    if (result == AVERROR(EINVAL)) {
        m_error = MediaErrorText("avcodec_open2", result);
        return Result::Refused;
    }
    if (result < 0) {
        Fail("avcodec_open2", result);
        return Result::Failed;
    }
    AVStream* stream = avformat_new_stream(m_state->format, nullptr);
    if (!stream) {
        Fail("avformat_new_stream", AVERROR(ENOMEM));
        return Result::Failed;
    }
    // Copied only after the encoder is open, since opening fills in the set-up data and the frame
    // size the muxer needs.
    result = avcodec_parameters_from_context(stream->codecpar, encoder);
    if (result < 0) {
        Fail("avcodec_parameters_from_context", result);
        return Result::Failed;
    }
    stream->time_base = encoder->time_base;
    m_state->audioStream = stream->index;

    AVChannelLayout layout {};
    av_channel_layout_default(&layout, channels);
    // Rate and layout are equal on both sides, so only the sample format changes. No resampling
    // delay builds up in the converter, which is why Finish flushes the encoder but not the
    // converter.
    result = swr_alloc_set_opts2(
        &m_state->converter, &layout, encoder->sample_fmt, rate, &layout, AV_SAMPLE_FMT_S16, rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    if (result >= 0)
        result = swr_init(m_state->converter);
    if (result < 0) {
        Fail("swr_init", result);
        return Result::Failed;
    }
    // The encoder's frame size is known only once it is open; 0 marks one that takes any length.
    const bool variable = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0 || encoder->frame_size <= 0;
    m_state->frameSize = variable ? 0 : encoder->frame_size;
    // The size is only a start: av_audio_fifo_write enlarges the queue when a write does not fit.
    m_state->fifo
        = av_audio_fifo_alloc(encoder->sample_fmt, channels, variable ? 4096 : m_state->frameSize * 2);
    if (!m_state->fifo) {
        Fail("av_audio_fifo_alloc", AVERROR(ENOMEM));
        return Result::Failed;
    }
    return Result::Ok;
}

bool MediaWriter::AddCopiedStream(MediaReader& reader, int index)
{
    if (!m_state || m_state->failed || m_state->started || m_state->reader)
        return false;
    // A wrong index leaves an error text but not the failed flag, so the writer can go on without
    // the copied stream.
    if (!reader.m_state || index < 0 || size_t(index) >= reader.GetStreams().size()) {
        m_error = UString("No such stream to copy");
        return false;
    }
    const AVStream* in = reader.m_state->format->streams[index];
    AVStream* out = avformat_new_stream(m_state->format, nullptr);
    if (!out)
        return Fail("avformat_new_stream", AVERROR(ENOMEM));
    int result = avcodec_parameters_copy(out->codecpar, in->codecpar);
    if (result < 0)
        return Fail("avcodec_parameters_copy", result);
    // The muxer chooses its own tag for the codec.
    out->codecpar->codec_tag = 0;
    // This is a wish only; the muxer may settle on another time base when the header is written.
    out->time_base = in->time_base;
    out->avg_frame_rate = in->avg_frame_rate;
    out->r_frame_rate = in->r_frame_rate;
    out->disposition = in->disposition;
    // The picture's rotation goes with it.
    size_t size = 0;
    if (const uint8_t* matrix = av_stream_get_side_data(in, AV_PKT_DATA_DISPLAYMATRIX, &size)) {
        uint8_t* copy = av_stream_new_side_data(out, AV_PKT_DATA_DISPLAYMATRIX, size);
        if (!copy)
            return Fail("av_stream_new_side_data", AVERROR(ENOMEM));
        std::memcpy(copy, matrix, size);
    }
    // The reader is borrowed, not owned, and CopyPacket moves its read position.
    m_state->reader = &reader;
    m_state->readerStream = index;
    m_state->copiedStream = out->index;
    return true;
}

bool MediaWriter::Start()
{
    if (!m_state || m_state->failed || m_state->started)
        return false;
    if (m_state->format->nb_streams == 0) {
        m_error = UString("No stream to write");
        return false;
    }
    AVFormatContext* format = m_state->format;
    if (!(format->oformat->flags & AVFMT_NOFILE)) {
        // The prefix keeps FFmpeg from taking the part of a relative name before a colon for a
        // protocol.
        const UString url = UString("file:") + m_temporaryPath;
        const int result = avio_open(&format->pb, url.c_str(), AVIO_FLAG_WRITE);
        if (result < 0)
            return Fail("avio_open", result);
    }
    // The MP4 and QuickTime muxers give their edit lists the movie's time scale: the audio's
    // sample rate makes them carry the exact frame count (their default is milliseconds).
    if (m_state->encoder && format->priv_data
        && av_opt_find(format->priv_data, "movie_timescale", nullptr, 0, 0))
        av_opt_set_int(format->priv_data, "movie_timescale", m_state->encoder->sample_rate, 0);
    // Writing the header may change the streams' time bases, so packets are rescaled to the
    // stream's value when they are written, not to one remembered from before.
    const int result = avformat_write_header(format, nullptr);
    if (result < 0)
        return Fail("avformat_write_header", result);
    m_state->started = true;
    return true;
}

// The packet is an AVPacket passed as void*, because the class declaration names no FFmpeg type.
// av_interleaved_write_frame takes over the packet's reference and may hold the data back until
// the other stream catches up in time. The packet is blank afterwards, so callers can fill the
// same one again.
bool MediaWriter::WritePacket(void* data, int stream)
{
    auto* packet = static_cast<AVPacket*>(data);
    packet->stream_index = stream;
    const int result = av_interleaved_write_frame(m_state->format, packet);
    av_packet_unref(packet);
    return result >= 0 || Fail("av_interleaved_write_frame", result);
}

// Sends queued samples in frames of the encoder's size and keeps a short rest for the next call
// unless flush is set. With frames of 1024, a first write of 2500 samples sends two frames and
// leaves 452 in the queue; the flush from Finish sends those as the last frame.
bool MediaWriter::Encode(bool flush)
{
    State& s = *m_state;
    AVCodecContext* encoder = s.encoder;
    const bool variable = s.frameSize == 0;
    for (;;) {
        const int queued = av_audio_fifo_size(s.fifo);
        if (queued == 0 || (!variable && queued < s.frameSize && !flush))
            break;
        const int n = variable ? queued : std::min(queued, s.frameSize);
        // Only an encoder with a fixed frame size that refuses a short last frame gets it padded;
        // the packets' durations below keep the padding out of the length the container declares.
        const bool padded
            = !variable && n < s.frameSize && !(encoder->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
        // The encoder may still hold the previous buffer by reference, so each round drops it and
        // gets a new one instead of writing over it.
        av_frame_unref(s.frame);
        s.frame->nb_samples = padded ? s.frameSize : n;
        s.frame->format = encoder->sample_fmt;
        s.frame->sample_rate = encoder->sample_rate;
        int result = av_channel_layout_copy(&s.frame->ch_layout, &encoder->ch_layout);
        if (result >= 0)
            result = av_frame_get_buffer(s.frame, 0);
        if (result < 0)
            return Fail("av_frame_get_buffer", result);
        if (padded)
            av_samples_set_silence(s.frame->extended_data, 0, s.frameSize, encoder->ch_layout.nb_channels,
                encoder->sample_fmt);
        // Overwrites only the first n samples; in a padded frame the silence laid down before
        // remains behind them.
        if (av_audio_fifo_read(s.fifo, reinterpret_cast<void**>(s.frame->extended_data), n) != n)
            return Fail("av_audio_fifo_read", AVERROR_BUG);
        s.frame->pts = s.samplesEncoded;
        s.samplesEncoded += s.frame->nb_samples;
        result = avcodec_send_frame(encoder, s.frame);
        if (result < 0)
            return Fail("avcodec_send_frame", result);
        // Packets are taken out after each frame, so the encoder has room for the next one and
        // avcodec_send_frame does not answer EAGAIN.
        if (!DrainPackets())
            return false;
    }
    if (!flush)
        return true;
    // A null frame tells the encoder that the input has ended. It then releases the packets it
    // held back and takes no more frames, so a flush can happen only once.
    int result = avcodec_send_frame(encoder, nullptr);
    if (result < 0)
        return Fail("avcodec_send_frame", result);
    return DrainPackets();
}

bool MediaWriter::DrainPackets()
{
    State& s = *m_state;
    AVCodecContext* encoder = s.encoder;
    int result = 0;
    // With 2500 samples queued, a packet at 2048 lasting 1024 would end at 3072; its duration is
    // cut to 2500 - 2048 = 452. One that starts past the end gets 0, not a negative duration.
    while ((result = avcodec_receive_packet(encoder, s.packet)) >= 0) {
        // No packet reaches past the frames written (in the encoder's time base, in samples):
        // the padding of a last frame is left out of the track's length and so of its end.
        if (s.packet->pts != AV_NOPTS_VALUE && s.packet->duration > 0
            && s.packet->pts + s.packet->duration > s.samplesQueued)
            s.packet->duration = std::max<int64_t>(s.samplesQueued - s.packet->pts, 0);
        av_packet_rescale_ts(s.packet, encoder->time_base, s.format->streams[s.audioStream]->time_base);
        if (!WritePacket(s.packet, s.audioStream))
            return false;
    }
    // EAGAIN means the encoder wants more input, EOF that a flush is complete; both are the normal
    // end of the loop.
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF || Fail("avcodec_receive_packet", result);
}

bool MediaWriter::WriteAudio(const int16_t* frames, int64_t count)
{
    if (!m_state || !m_state->started || m_state->failed || !m_state->encoder || count < 0 || count > INT32_MAX / 2)
        return false;
    State& s = *m_state;
    if (count == 0)
        return true;
    const int n = int(count);
    const int channels = s.encoder->ch_layout.nb_channels;
    // The buffer only grows, so calls of equal size allocate once. All planes lie in one block
    // that converted[0] points to, so that block is freed first and the pointer array after it.
    if (n > s.convertedCapacity) {
        if (s.converted)
            av_freep(&s.converted[0]);
        av_freep(&s.converted);
        int lineSize = 0;
        const int result
            = av_samples_alloc_array_and_samples(&s.converted, &lineSize, channels, n, s.encoder->sample_fmt, 0);
        if (result < 0) {
            s.convertedCapacity = 0;
            return Fail("av_samples_alloc_array_and_samples", result);
        }
        s.convertedCapacity = n;
    }
    // Interleaved samples form a single plane, whatever the channel count.
    const uint8_t* in[1] = { reinterpret_cast<const uint8_t*>(frames) };
    const int made = swr_convert(s.converter, s.converted, s.convertedCapacity, in, n);
    if (made < 0)
        return Fail("swr_convert", made);
    if (av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(s.converted), made) < made)
        return Fail("av_audio_fifo_write", AVERROR(ENOMEM));
    s.samplesQueued += made;
    return Encode(false);
}

int MediaWriter::CopyPacket(double* decodeTime)
{
    if (!m_state || !m_state->started || m_state->failed || !m_state->reader)
        return -1;
    State& s = *m_state;
    MediaReader& reader = *s.reader;
    // The reader's own packet, which ReadPacket fills anew on each round.
    AVPacket* packet = reader.m_state->packet;
    for (;;) {
        const int read = reader.ReadPacket();
        if (read < 0) {
            m_error = reader.GetError();
            s.failed = true;
            return -1;
        }
        if (read == 0)
            return 0;
        // Packets of other streams are read and dropped, so this pass over the file yields nothing
        // but the copied stream.
        if (packet->stream_index != reader.m_state->format->streams[s.readerStream]->index) {
            av_packet_unref(packet);
            continue;
        }
        const AVRational from = reader.m_state->format->streams[s.readerStream]->time_base;
        // The decode time comes first because packets are stored in that order; pts stands in when
        // it is missing, and without either the caller gets 0. In a time base of 1/90000, a stamp
        // of 180000 gives 2.0 seconds.
        const int64_t stamp = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        if (decodeTime)
            *decodeTime = stamp != AV_NOPTS_VALUE ? double(stamp) * av_q2d(from) : 0;
        av_packet_rescale_ts(packet, from, s.format->streams[s.copiedStream]->time_base);
        // The byte position belongs to the source file and means nothing in the new one.
        packet->pos = -1;
        return WritePacket(packet, s.copiedStream) ? 1 : -1;
    }
}

// The order matters: the encoder's last packets go before the trailer, and the file is closed
// before it is renamed, so that a write error reported on closing still keeps it from the path.
bool MediaWriter::Finish()
{
    if (!m_state || !m_state->started || m_state->failed)
        return false;
    if (m_state->encoder && !Encode(true))
        return false;
    int result = av_write_trailer(m_state->format);
    if (result < 0)
        return Fail("av_write_trailer", result);
    if (m_state->format->pb && !(m_state->format->oformat->flags & AVFMT_NOFILE)) {
        result = avio_closep(&m_state->format->pb);
        if (result < 0)
            return Fail("avio_closep", result);
    }
    m_state->started = false;
    // Both names are in one folder, so the rename replaces an older file in one step. If it fails,
    // the temporary path stays set and the destructor removes the file.
    if (::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0)
        return Fail("rename", AVERROR(errno));
    m_temporaryPath = UString();
    // With the state gone, GetAudioTime gives 0 from here on.
    m_state.reset();
    return true;
}

// Counts samples accepted by WriteAudio, including those still waiting in the queue: 96000 at
// 48000 Hz is 2.0 seconds.
double MediaWriter::GetAudioTime() const
{
    if (!m_state || !m_state->encoder)
        return 0;
    return double(m_state->samplesQueued) / double(m_state->encoder->sample_rate);
}
