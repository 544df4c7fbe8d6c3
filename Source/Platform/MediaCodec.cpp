/*
 * Encodes and decodes single audio packets with FFmpeg codecs, with no container around them. On
 * the encoding side samples pass from the converter into a FIFO, which cuts them into frames of
 * the size the codec wants, and Drain turns those frames into packets. On the decoding side a
 * packet goes to the decoder, and its frames are converted to 16-bit samples and then spread over
 * the output channels. Open must succeed before either direction works. A failed encoder drops its
 * whole state and must be opened again, while a failed decoder keeps its state.
 */
#include "Platform/MediaCodec.h"
#include "Platform/MediaState.h"

#include <algorithm>
#include <cstring>

// Adds to the shared FFmpeg encoding objects what this encoder tracks itself; pts counts samples
// at the codec's rate, not at the input rate.
struct MediaEncoder::State : AudioEncodeObjects {
    int inputRate = 0;
    int64_t pts = 0;
};

// Defaulted here and not in the header, because unique_ptr needs the complete State to destroy it.
MediaEncoder::MediaEncoder() = default;
MediaEncoder::~MediaEncoder() = default;

// Destroys the state, so a reference to *m_state dangles afterwards and callers have to return at
// once. Later Encode and Flush calls then return false and leave this first error text in place.
bool MediaEncoder::Fail(const char* what, int error)
{
    m_error = MediaErrorText(what, error);
    m_state.reset();
    return false;
}

int MediaEncoder::GetFrameSize() const { return m_state ? m_state->encoder->frame_size : 0; }

bool MediaEncoder::Open(const char* name, int rate, int channels, int64_t bitRate, int inputRate, int inputChannels)
{
    QuietMediaLog();
    m_state = std::make_unique<State>();
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec)
        return Fail("avcodec_find_encoder_by_name", AVERROR_ENCODER_NOT_FOUND);
    // The rates must be positive because the time base below divides by rate, and the channel
    // counts are bounded before default layouts are built from them.
    if (rate <= 0 || channels < 1 || channels > 8 || inputRate <= 0 || inputChannels < 1 || inputChannels > 8)
        return Fail("avcodec_open2", AVERROR(EINVAL));
    AVCodecContext* encoder = m_state->encoder = avcodec_alloc_context3(codec);
    m_state->frame = av_frame_alloc();
    m_state->packet = av_packet_alloc();
    if (!encoder || !m_state->frame || !m_state->packet)
        return Fail("avcodec_alloc_context3", AVERROR(ENOMEM));
    // Takes the first format the codec lists, or 16-bit when it lists none. The converter and the
    // FIFO are set up with the same format, so samples reach the codec without another conversion.
    encoder->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    encoder->sample_rate = rate;
    av_channel_layout_default(&encoder->ch_layout, channels);
    if (bitRate > 0)
        encoder->bit_rate = bitRate;
    // One tick is one sample, so with frames of 1024 samples the timestamps run 0, 1024, 2048.
    encoder->time_base = AVRational { 1, rate };
    encoder->thread_count = 1;
    // The set-up goes into the extradata instead of every packet.
    encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int result = avcodec_open2(encoder, codec, nullptr);
    if (result < 0)
        return Fail("avcodec_open2", result);
    // Copied because the extradata belongs to the codec context and goes away with it, while the
    // configuration stays readable after a failure.
    m_configuration.assign(encoder->extradata, encoder->extradata + std::max(encoder->extradata_size, 0));
    AVChannelLayout in {};
    av_channel_layout_default(&in, inputChannels);
    // The converter changes sample format, rate and channel count in one step, for example from
    // mono at 22050 Hz to stereo at 44100 Hz. It keeps its own copy of the input layout, so the
    // local one can be released.
    result = swr_alloc_set_opts2(&m_state->converter, &encoder->ch_layout, encoder->sample_fmt, rate, &in,
        AV_SAMPLE_FMT_S16, inputRate, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (result >= 0)
        result = swr_init(m_state->converter);
    if (result < 0)
        return Fail("swr_init", result);
    m_state->inputRate = inputRate;
    // Room for two frames to begin with: 2304 samples for a frame size of 1152, or 2048 when the
    // codec reports 0. Writing more makes the FIFO grow.
    m_state->fifo = av_audio_fifo_alloc(encoder->sample_fmt, channels, std::max(encoder->frame_size, 1024) * 2);
    if (!m_state->fifo)
        return Fail("av_audio_fifo_alloc", AVERROR(ENOMEM));
    return true;
}

// Sends whole frames from the FIFO to the codec and collects the packets that come out. Without
// flush, a remainder shorter than a frame waits for more input. With flush, it goes out padded and
// the codec is told that the stream has ended, after which it takes no more frames until Open is
// called again.
bool MediaEncoder::Drain(std::vector<std::vector<uint8_t>>& packets, bool flush)
{
    State& s = *m_state;
    // A frame size of 0 means the codec accepts any length, so 1024 is used as the chunk size.
    const int frameSize = s.encoder->frame_size > 0 ? s.encoder->frame_size : 1024;
    for (;;) {
        const int queued = av_audio_fifo_size(s.fifo);
        if (queued < frameSize && !(flush && queued > 0))
            break;
        const int n = std::min(queued, frameSize);
        // The codec may still hold a reference to the previous buffer, so a new one is allocated
        // for this frame. Format, layout and sample count must be set before av_frame_get_buffer,
        // which sizes the buffer from them.
        av_frame_unref(s.frame);
        s.frame->nb_samples = frameSize;
        s.frame->format = s.encoder->sample_fmt;
        s.frame->sample_rate = s.encoder->sample_rate;
        int result = av_channel_layout_copy(&s.frame->ch_layout, &s.encoder->ch_layout);
        if (result >= 0)
            result = av_frame_get_buffer(s.frame, 0);
        if (result < 0)
            return Fail("av_frame_get_buffer", result);
        // Silence goes in first so that a short last frame is padded. With 1500 samples queued and
        // frames of 1024, the second frame holds 476 samples and 548 of silence.
        av_samples_set_silence(
            s.frame->extended_data, 0, frameSize, s.encoder->ch_layout.nb_channels, s.encoder->sample_fmt);
        if (av_audio_fifo_read(s.fifo, reinterpret_cast<void**>(s.frame->extended_data), n) != n)
            return Fail("av_audio_fifo_read", AVERROR_BUG);
        s.frame->pts = s.pts;
        s.pts += frameSize;
        result = avcodec_send_frame(s.encoder, s.frame);
        if (result < 0)
            return Fail("avcodec_send_frame", result);
        // One frame may yield no packet or several, since codecs can hold data back. EAGAIN is the
        // normal end of this loop and means that the codec wants the next frame.
        while ((result = avcodec_receive_packet(s.encoder, s.packet)) >= 0) {
            packets.emplace_back(s.packet->data, s.packet->data + s.packet->size);
            av_packet_unref(s.packet);
        }
        if (result != AVERROR(EAGAIN))
            return Fail("avcodec_receive_packet", result);
    }
    if (!flush)
        return true;
    // A null frame starts draining: the codec hands out the packets it held back and then reports
    // AVERROR_EOF, which counts as success here.
    int result = avcodec_send_frame(s.encoder, nullptr);
    if (result < 0)
        return Fail("avcodec_send_frame", result);
    while ((result = avcodec_receive_packet(s.encoder, s.packet)) >= 0) {
        packets.emplace_back(s.packet->data, s.packet->data + s.packet->size);
        av_packet_unref(s.packet);
    }
    return result == AVERROR_EOF || Fail("avcodec_receive_packet", result);
}

bool MediaEncoder::Encode(const int16_t* frames, int64_t count, std::vector<std::vector<uint8_t>>& packets)
{
    // The limit keeps count within int for the converter calls below. A call refused here changes
    // neither the state nor the error text.
    if (!m_state || count < 0 || count > INT32_MAX / 4 || (count > 0 && !frames))
        return false;
    State& s = *m_state;
    if (count > 0) {
        // An upper bound that includes samples the resampler kept from earlier calls, so it can
        // exceed count times the rate ratio.
        const int room = swr_get_out_samples(s.converter, int(count));
        if (room < 0)
            return Fail("swr_get_out_samples", room);
        // The buffer is reused and only ever grows. It consists of a pointer array and one sample
        // block held by its first entry, so the block has to be freed before the array.
        if (room > s.convertedCapacity) {
            if (s.converted)
                av_freep(&s.converted[0]);
            av_freep(&s.converted);
            int lineSize = 0;
            const int result = av_samples_alloc_array_and_samples(
                &s.converted, &lineSize, s.encoder->ch_layout.nb_channels, room, s.encoder->sample_fmt, 0);
            if (result < 0) {
                s.convertedCapacity = 0;
                return Fail("av_samples_alloc_array_and_samples", result);
            }
            s.convertedCapacity = room;
        }
        const uint8_t* in[1] = { reinterpret_cast<const uint8_t*>(frames) };
        const int made = swr_convert(s.converter, s.converted, s.convertedCapacity, in, int(count));
        if (made < 0)
            return Fail("swr_convert", made);
        if (av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(s.converted), made) < made)
            return Fail("av_audio_fifo_write", AVERROR(ENOMEM));
    }
    return Drain(packets, false);
}

bool MediaEncoder::Flush(std::vector<std::vector<uint8_t>>& packets)
{
    return m_state && Drain(packets, true);
}

// Owns the decoder's FFmpeg objects. The free functions accept null pointers, so an Open that
// stopped halfway is cleaned up the same way.
struct MediaDecoder::State {
    ~State()
    {
        avcodec_free_context(&decoder);
        swr_free(&converter);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

    AVCodecContext* decoder = nullptr;
    SwrContext* converter = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Format, rate and channel count of the frames the converter was built for; -1 matches no real
    // sample format.
    int convertedFormat = -1;
    int convertedRate = 0;
    int convertedChannels = 0;
    int outputRate = 0;
    int outputChannels = 0;
    std::vector<int16_t> converted;
};

MediaDecoder::MediaDecoder() = default;
MediaDecoder::~MediaDecoder() = default;

bool MediaDecoder::Fail(const char* what, int error)
{
    m_error = MediaErrorText(what, error);
    return false;
}

bool MediaDecoder::Open(const char* name, const std::vector<uint8_t>& configuration, int outputRate, int outputChannels)
{
    QuietMediaLog();
    m_state = std::make_unique<State>();
    const AVCodec* codec = avcodec_find_decoder_by_name(name);
    if (!codec)
        return Fail("avcodec_find_decoder_by_name", AVERROR_DECODER_NOT_FOUND);
    if (outputRate <= 0 || outputChannels < 1 || outputChannels > 8)
        return Fail("avcodec_open2", AVERROR(EINVAL));
    m_state->decoder = avcodec_alloc_context3(codec);
    m_state->frame = av_frame_alloc();
    m_state->packet = av_packet_alloc();
    if (!m_state->decoder || !m_state->frame || !m_state->packet)
        return Fail("avcodec_alloc_context3", AVERROR(ENOMEM));
    // FFmpeg's bit readers may read past the end of the data, hence the zeroed padding. The block
    // must come from av_mallocz because the codec context takes it over and frees it.
    if (!configuration.empty()) {
        m_state->decoder->extradata
            = static_cast<uint8_t*>(av_mallocz(configuration.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!m_state->decoder->extradata)
            return Fail("av_mallocz", AVERROR(ENOMEM));
        std::memcpy(m_state->decoder->extradata, configuration.data(), configuration.size());
        m_state->decoder->extradata_size = int(configuration.size());
    }
    m_state->decoder->thread_count = 1;
    const int result = avcodec_open2(m_state->decoder, codec, nullptr);
    if (result < 0)
        return Fail("avcodec_open2", result);
    m_state->outputRate = outputRate;
    m_state->outputChannels = outputChannels;
    return true;
}

bool MediaDecoder::Decode(const uint8_t* bytes, size_t size, std::vector<int16_t>& out)
{
    // The size must fit an int together with the padding that av_new_packet adds.
    if (!m_state || !m_state->decoder || size > size_t(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE)
        return false;
    State& s = *m_state;
    int result = av_new_packet(s.packet, int(size));
    if (result < 0)
        return Fail("av_new_packet", result);
    if (size)
        std::memcpy(s.packet->data, bytes, size);
    result = avcodec_send_packet(s.decoder, s.packet);
    // The decoder holds its own reference to whatever it still needs, so the packet can be
    // released whether or not it was accepted.
    av_packet_unref(s.packet);
    if (result == AVERROR_INVALIDDATA)
        return true;
    if (result < 0)
        return Fail("avcodec_send_packet", result);
    while ((result = avcodec_receive_frame(s.decoder, s.frame)) >= 0) {
        const int channels = std::max(s.frame->ch_layout.nb_channels, 1);
        // Built on the first frame and again when the stream changes its format, rate or channel
        // count midway.
        if (!s.converter || s.frame->format != s.convertedFormat || s.frame->sample_rate != s.convertedRate
            || channels != s.convertedChannels) {
            swr_free(&s.converter);
            AVChannelLayout layout {};
            av_channel_layout_default(&layout, channels);
            // The same layout on both sides means that only sample format and rate change and no
            // channels are mixed. The output is interleaved, so one destination pointer is enough.
            result = swr_alloc_set_opts2(&s.converter, &layout, AV_SAMPLE_FMT_S16, s.outputRate, &layout,
                AVSampleFormat(s.frame->format), s.frame->sample_rate, 0, nullptr);
            av_channel_layout_uninit(&layout);
            if (result >= 0)
                result = swr_init(s.converter);
            if (result < 0) {
                av_frame_unref(s.frame);
                swr_free(&s.converter);
                return Fail("swr_init", result);
            }
            s.convertedFormat = s.frame->format;
            s.convertedRate = s.frame->sample_rate;
            s.convertedChannels = channels;
        }
        const int room = swr_get_out_samples(s.converter, s.frame->nb_samples);
        s.converted.resize(size_t(std::max(room, 0)) * size_t(channels));
        uint8_t* to[1] = { reinterpret_cast<uint8_t*>(s.converted.data()) };
        const int made = swr_convert(s.converter, to, room,
            const_cast<const uint8_t**>(s.frame->extended_data), s.frame->nb_samples);
        av_frame_unref(s.frame);
        if (made < 0)
            return Fail("swr_convert", made);
        const size_t at = out.size();
        out.resize(at + size_t(made) * size_t(s.outputChannels));
        // Output channels beyond the source's repeat its last channel, and surplus source channels
        // are dropped. Mono to stereo reads channel 0 twice; six channels to stereo keep channels
        // 0 and 1.
        for (int i = 0; i < made; ++i)
            for (int c = 0; c < s.outputChannels; ++c)
                out[at + size_t(i) * size_t(s.outputChannels) + size_t(c)]
                    = s.converted[size_t(i) * size_t(channels) + size_t(std::min(c, channels - 1))];
    }
    // EAGAIN is the usual way out, when the decoder needs the next packet. Damage found only at
    // this stage is also passed over, and the frames already appended stay in out.
    if (result == AVERROR_INVALIDDATA || result == AVERROR(EAGAIN) || result == AVERROR_EOF)
        return true;
    return Fail("avcodec_receive_frame", result);
}
