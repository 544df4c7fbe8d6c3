// What MediaReader and MediaWriter share inside the media layer: the FFmpeg objects of an open
// reader. Only the layer's own sources include this header.
#pragma once

#include "Platform/MediaReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

struct MediaReader::State {
    ~State();

    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr; // ours when reading through callbacks
    std::unique_ptr<MediaInput> input;
    AVPacket* packet = nullptr;
};

// The FFmpeg objects of one audio encoder fed through a converter and a sample queue, as the
// raw encoder and the writer both keep them.
struct AudioEncodeObjects {
    AudioEncodeObjects() = default;
    AudioEncodeObjects(const AudioEncodeObjects&) = delete;
    AudioEncodeObjects& operator=(const AudioEncodeObjects&) = delete;
    ~AudioEncodeObjects()
    {
        avcodec_free_context(&encoder);
        swr_free(&converter);
        if (fifo)
            av_audio_fifo_free(fifo);
        av_frame_free(&frame);
        av_packet_free(&packet);
        if (converted)
            av_freep(&converted[0]);
        av_freep(&converted);
    }

    AVCodecContext* encoder = nullptr;
    SwrContext* converter = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    uint8_t** converted = nullptr;
    int convertedCapacity = 0;
};

// Silences FFmpeg's own logging (but for fatal errors), once per process.
void QuietMediaLog();
