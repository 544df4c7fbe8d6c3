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

// Silences FFmpeg's own logging (but for fatal errors), once per process.
void QuietMediaLog();
