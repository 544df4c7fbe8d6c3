/*
 * Decodes the video stream of an opened media file into RGB pictures, keeping the last decoded
 * frame and the one before it. FinishOpen installs a State only once it is complete, so a null
 * m_state means nothing is open. DecodeNext shifts current into previous and decodes the next
 * picture; ReadFrame, SeekTo and FrameAt pick from that pair. The held flag passes a frame already
 * decoded on to the next ReadFrame. A seek has to flush the decoder and reset the flags and times
 * together, since they all describe the old position.
 */
#include "Platform/VideoDecoder.h"
#include "Platform/MediaState.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>

namespace {

// Reading on is cheaper than seeking back to a keyframe when the wanted frame is this close.
constexpr int kReadOnMs = 1000;
// Pictures larger than this are refused as sizes to scale to.
constexpr int kMaxSide = 8192;

int ClampMs(int64_t ms) { return int(std::clamp<int64_t>(ms, INT_MIN, INT_MAX)); }

} // namespace

struct VideoDecoder::State {
    // FinishOpen may drop a State that is only partly filled; these free functions accept a
    // pointer that is still null.
    ~State()
    {
        avcodec_free_context(&decoder);
        av_frame_free(&current);
        av_frame_free(&previous);
        sws_freeContext(scaler);
    }

    int stream = -1; // container index
    AVRational timeBase { 1, 1000 };
    int64_t startPts = 0;
    AVCodecContext* decoder = nullptr;
    // The frame decoded last and the one before it, with their times.
    AVFrame* current = nullptr;
    AVFrame* previous = nullptr;
    bool currentValid = false;
    bool previousValid = false;
    int currentMs = 0;
    int previousMs = 0;
    // The current frame was not handed out yet: the next ReadFrame gives it.
    bool held = false;
    bool flushing = false; // the end of the packets was sent to the decoder
    bool ended = false; // and everything it held came out
    // Time of the last frame in stream units, from which FrameTimeMs counts on when a frame
    // carries none. A seek clears it.
    int64_t lastPts = AV_NOPTS_VALUE;
    SwsContext* scaler = nullptr;
};

VideoDecoder::VideoDecoder() = default;
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::Fail(const char* what, int error)
{
    m_error = MediaErrorText(what, error);
    return false;
}

bool VideoDecoder::Open(const UString& path)
{
    m_state.reset();
    if (!m_reader.Open(path)) {
        m_error = m_reader.GetError();
        return false;
    }
    return FinishOpen();
}

bool VideoDecoder::Open(std::unique_ptr<MediaInput> input, const char* formatHint)
{
    m_state.reset();
    if (!m_reader.Open(std::move(input), formatHint)) {
        m_error = m_reader.GetError();
        return false;
    }
    return FinishOpen();
}

bool VideoDecoder::FinishOpen()
{
    m_error = UString();
    const int index = m_reader.FindStream(MediaStreamKind::Video);
    if (index < 0) {
        m_error = UString("The file has no video");
        return false;
    }
    AVFormatContext* format = m_reader.m_state->format;
    auto state = std::make_unique<State>();
    state->stream = m_reader.GetStreams()[size_t(index)].index;
    AVStream* stream = format->streams[state->stream];
    state->timeBase = stream->time_base;
    if (state->timeBase.num <= 0 || state->timeBase.den <= 0)
        state->timeBase = AVRational { 1, 1000 };
    // A start beyond any real one (a damaged header) counts as 0, so times never overflow.
    state->startPts = stream->start_time != AV_NOPTS_VALUE && stream->start_time > -(INT64_C(1) << 60)
            && stream->start_time < (INT64_C(1) << 60)
        ? stream->start_time
        : 0;

    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        m_error = UString("No decoder for the video");
        return false;
    }
    state->decoder = avcodec_alloc_context3(codec);
    if (!state->decoder)
        return Fail("avcodec_alloc_context3", AVERROR(ENOMEM));
    int result = avcodec_parameters_to_context(state->decoder, stream->codecpar);
    if (result < 0)
        return Fail("avcodec_parameters_to_context", result);
    state->decoder->pkt_timebase = state->timeBase;
    state->decoder->thread_count = 0; // as many as the machine has
    result = avcodec_open2(state->decoder, codec, nullptr);
    if (result < 0)
        return Fail("avcodec_open2", result);
    state->current = av_frame_alloc();
    state->previous = av_frame_alloc();
    if (!state->current || !state->previous)
        return Fail("av_frame_alloc", AVERROR(ENOMEM));

    int64_t duration = 0;
    if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE)
        duration = av_rescale_q_rnd(stream->duration, state->timeBase, AVRational { 1, 1000 }, AV_ROUND_ZERO);
    else if (format->duration > 0)
        duration = av_rescale_rnd(format->duration, 1000, AV_TIME_BASE, AV_ROUND_ZERO);
    m_durationMs = ClampMs(std::max<int64_t>(duration, 0));
    const AVRational rate = av_guess_frame_rate(format, stream, nullptr);
    m_frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
    m_height = stream->codecpar->height;
    m_width = stream->codecpar->width;
    // Pixels that are not square change only the reported width: 720 at an aspect of 16:15 becomes
    // 768. The clamp keeps the result usable as a width for Convert.
    const AVRational aspect = stream->codecpar->sample_aspect_ratio;
    if (aspect.num > 0 && aspect.den > 0 && m_width > 0)
        m_width = int(std::clamp<int64_t>(av_rescale(m_width, aspect.num, aspect.den), 1, kMaxSide));
    m_state = std::move(state);
    return true;
}

// Takes the decoder's best estimate, then the frame's own time, then the last time plus the
// frame's duration, at least 1 so that times still advance. A first frame without any time counts
// as the start, 0 ms. It has to run once per decoded frame, as it moves lastPts on.
int VideoDecoder::FrameTimeMs() const
{
    const AVFrame* frame = m_state->current;
    int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        pts = frame->pts;
    if (pts == AV_NOPTS_VALUE)
        pts = m_state->lastPts == AV_NOPTS_VALUE
            ? m_state->startPts
            : m_state->lastPts + std::max<int64_t>(frame->pkt_duration, 1);
    m_state->lastPts = pts;
    // With pts within 2^61 and startPts within 2^60, the subtraction below cannot overflow 64
    // bits.
    if (pts > (INT64_C(1) << 61) || pts < -(INT64_C(1) << 61))
        return pts < 0 ? INT_MIN : INT_MAX;
    return ClampMs(av_rescale_q(pts - m_state->startPts, m_state->timeBase, AVRational { 1, 1000 }));
}

// Asks for a picture before feeding a packet, because a packet may yield no picture or several. On
// false, current is empty and the picture decoded last sits in previous, which SeekTo and FrameAt
// use at the end of the stream.
bool VideoDecoder::DecodeNext()
{
    State& s = *m_state;
    if (s.currentValid) {
        // av_frame_move_ref overwrites its target without releasing it, so the old previous is
        // released first.
        av_frame_unref(s.previous);
        av_frame_move_ref(s.previous, s.current);
        s.previousValid = true;
        s.previousMs = s.currentMs;
        s.currentValid = false;
    }
    s.held = false;
    AVPacket* packet = m_reader.m_state->packet;
    while (!s.ended) {
        int result = avcodec_receive_frame(s.decoder, s.current);
        if (result >= 0) {
            s.currentValid = true;
            s.currentMs = FrameTimeMs();
            return true;
        }
        if (result == AVERROR_EOF) {
            s.ended = true;
            break;
        }
        if (result != AVERROR(EAGAIN))
            return Fail("avcodec_receive_frame", result);
        if (s.flushing) {
            s.ended = true;
            break;
        }
        result = av_read_frame(m_reader.m_state->format, packet);
        if (result == AVERROR_EOF) {
            s.flushing = true;
            // A null packet starts draining: the pictures the decoder still delays come out over
            // the next receive calls, then AVERROR_EOF.
            avcodec_send_packet(s.decoder, nullptr);
            continue;
        }
        if (result < 0)
            return Fail("av_read_frame", result);
        if (packet->stream_index == s.stream) {
            // A damaged packet is skipped: the pictures after the next keyframe still decode.
            avcodec_send_packet(s.decoder, packet);
        }
        av_packet_unref(packet);
    }
    return false;
}

bool VideoDecoder::Convert(const AVFrame* frame, VideoFrame& into, int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        m_error = UString("The picture size is out of range");
        return false;
    }
    State& s = *m_state;
    // Gives back the same scaler while sizes and pixel format stay the same, else frees it and
    // makes another, so the result must replace the old pointer.
    s.scaler = sws_getCachedContext(s.scaler, frame->width, frame->height, AVPixelFormat(frame->format),
        width, height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.scaler) {
        m_error = UString("The picture cannot be scaled");
        return false;
    }
    into.width = width;
    into.height = height;
    // Rows are packed without padding, matching the stride of width * 3: at 640 x 360 that is 1920
    // bytes a row and 691200 in all.
    into.rgb.resize(size_t(width) * size_t(height) * 3);
    uint8_t* planes[4] = { into.rgb.data(), nullptr, nullptr, nullptr };
    const int strides[4] = { width * 3, 0, 0, 0 };
    if (sws_scale(s.scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0) {
        m_error = UString("The picture cannot be scaled");
        return false;
    }
    return true;
}

bool VideoDecoder::ReadFrame(VideoFrame& into, int width, int height)
{
    if (!m_state)
        return false;
    m_error = UString();
    if (!(m_state->held && m_state->currentValid) && !DecodeNext())
        return false;
    m_state->held = false;
    into.timeMs = m_state->currentMs;
    return Convert(m_state->current, into, width, height);
}

namespace {

bool SeekStream(AVFormatContext* format, int stream, int64_t pts)
{
    if (av_seek_frame(format, stream, pts, AVSEEK_FLAG_BACKWARD) >= 0)
        return true;
    // Some demuxers only seek by byte position; the start always works that way.
    return avformat_seek_file(format, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE) >= 0;
}

} // namespace

bool VideoDecoder::SeekTo(int fromMs)
{
    if (!m_state)
        return false;
    m_error = UString();
    State& s = *m_state;
    // The held frame already is the answer when the one before it is too early: with 960 and 1000
    // ms in hand, 980 needs no work.
    if (s.held && s.currentValid && s.currentMs >= fromMs && s.previousValid && s.previousMs < fromMs)
        return true;
    // From a frame at 1000 ms, 1500 is reached by reading on, while 2000 is a full 1000 ms away
    // and seeks. The 64-bit subtraction keeps distant times from overflowing.
    const bool readOn
        = s.currentValid && !s.ended && s.currentMs < fromMs && int64_t(fromMs) - s.currentMs < kReadOnMs;
    if (!readOn) {
        const int64_t pts
            = s.startPts + av_rescale_q(std::max(fromMs, 0), AVRational { 1, 1000 }, s.timeBase);
        if (!SeekStream(m_reader.m_state->format, s.stream, pts))
            return Fail("av_seek_frame", AVERROR(EIO));
        // The decoder may still hold pictures from before the seek, and after the end of the
        // stream it takes no packets until it is flushed.
        avcodec_flush_buffers(s.decoder);
        s.currentValid = s.previousValid = s.held = s.flushing = s.ended = false;
        s.lastPts = AV_NOPTS_VALUE;
    }
    while (!s.currentValid || s.currentMs < fromMs) {
        if (!DecodeNext()) {
            // An empty error means the end of the stream. Without a previous frame nothing was
            // decoded since the seek, so there is no nearest one.
            if (!m_error.IsEmpty() || !s.previousValid)
                return false;
            // Past the last frame: the last one is the nearest.
            av_frame_unref(s.current);
            av_frame_move_ref(s.current, s.previous);
            s.currentValid = true;
            s.previousValid = false;
            s.currentMs = s.previousMs;
            break;
        }
    }
    s.held = true;
    return true;
}

bool VideoDecoder::FrameAt(int timeMs, int toleranceMs, VideoFrame& into, int width, int height)
{
    if (!m_state)
        return false;
    m_error = UString();
    State& s = *m_state;
    const int target = ClampMs(int64_t(timeMs) + toleranceMs);
    const bool readOn
        = s.currentValid && !s.ended && s.currentMs <= target && int64_t(target) - s.currentMs < kReadOnMs;
    // With frames at 80 and 120 ms in hand, a target of 105 is answered by the 80 ms frame without
    // decoding.
    const bool answered = s.currentValid && s.currentMs > target && s.previousValid && s.previousMs <= target;
    if (!readOn && !answered) {
        const int64_t pts
            = s.startPts + av_rescale_q(std::max(target, 0), AVRational { 1, 1000 }, s.timeBase);
        if (!SeekStream(m_reader.m_state->format, s.stream, pts))
            return Fail("av_seek_frame", AVERROR(EIO));
        avcodec_flush_buffers(s.decoder);
        s.currentValid = s.previousValid = s.held = s.flushing = s.ended = false;
        s.lastPts = AV_NOPTS_VALUE;
    }
    if (!answered) {
        // Only a frame past the target proves that the one before it is the last that fits, so
        // this reads one frame too far. At the end of the stream the last frame has moved to
        // previous and serves as the answer.
        while (!s.currentValid || s.currentMs <= target) {
            if (!DecodeNext()) {
                if (!m_error.IsEmpty())
                    return false;
                break;
            }
        }
    }
    // The last frame at or before the target, else the first after it.
    if (s.previousValid && s.previousMs <= target) {
        // The frame past the target is kept for ReadFrame; at the end of the stream there is none
        // to keep.
        s.held = s.currentValid;
        into.timeMs = s.previousMs;
        return Convert(s.previous, into, width, height);
    }
    if (!s.currentValid)
        return false;
    s.held = false;
    into.timeMs = s.currentMs;
    return Convert(s.current, into, width, height);
}
