#pragma once
// FFmpeg's functions, loaded from its libraries when the first video is
// opened. The libraries bring over a hundred others with them; a program
// that plays no video (every tool, most test programs) never loads them.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace video::ffmpeg {

// Every function the decoder calls, by its own name.
#define QOVA_FFMPEG_FUNCTIONS(X)                                                                          \
    X(av_log_set_level) X(av_dict_set) X(av_dict_free) X(av_find_best_stream) X(av_rescale)               \
    X(av_read_frame) X(av_seek_frame) X(av_frame_alloc) X(av_frame_free) X(av_frame_unref)                \
    X(av_packet_alloc) X(av_packet_free) X(av_packet_unref) X(av_channel_layout_default)                  \
    X(av_channel_layout_uninit) X(avformat_open_input) X(avformat_find_stream_info)                       \
    X(avformat_close_input) X(avcodec_find_decoder) X(avcodec_alloc_context3)                             \
    X(avcodec_parameters_to_context) X(avcodec_open2) X(avcodec_free_context) X(avcodec_send_packet)      \
    X(avcodec_receive_frame) X(avcodec_flush_buffers) X(sws_getCachedContext) X(sws_scale)                \
    X(sws_freeContext) X(swr_alloc_set_opts2) X(swr_init) X(swr_free) X(swr_get_out_samples)            \
    X(swr_convert)

struct Api {
#define QOVA_FFMPEG_MEMBER(name) decltype(&::name) name = nullptr;
    QOVA_FFMPEG_FUNCTIONS(QOVA_FFMPEG_MEMBER)
#undef QOVA_FFMPEG_MEMBER
};

// The functions, loaded at the first call; null, with a one-line reason in
// *error, when a library or a function of it is missing.
const Api* Load(std::string* error);

}  // namespace video::ffmpeg
