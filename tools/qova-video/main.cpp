// qova-video: writes a video of the game: MPEG-4 Part 2 pictures and 16-bit
// PCM sound in an AVI file.
//
//   qova-video [options] OUT.avi
//     --size WxH      picture size (640x480)
//     --frames N      number of frames (90: three seconds)
//     --rate N        frames a second (30)
//     --quality Q     the pictures' quantiser, 1 (finest, largest) to 31 (2)
//     --font FILE     face the title is drawn with (the installation's
//                     fonts/DejaVuSans-Bold.ttf)
//     --title TEXT    the title ("QOVA")
//     --plain R,G,B   a flat picture of that colour, no title (test clips)
//     --colours R,G,B,R2,G2,B2
//                     the band's two colours (dark olive and slate); over
//                     footage, the shadows' and the lights' tint
//     --footage FILE  the pictures of a video (one the game plays, or any
//                     FFmpeg reads) behind the title in place of the band,
//                     scaled to the size; as many frames as it has unless
//                     --frames asks for fewer (more repeat its last)
//     --pictures DIR  the same from the PNG files of a folder, one a frame
//                     in the order of their names (screen-shots of the
//                     game: footage rendered by the game itself)
//
// The picture is a slowly moving band of colour, or footage, behind the
// title, which fades in (smaller when it would not fit); the sound is a
// chord that swells and dies away.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/angles.h"
#include "gdi/gdi.h"
#include "kit/texture.h"
#include "tools/lib/tool_arguments.h"
#include "win/file_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// Samples a second of the one sound channel. Sound cuts them into frames and the sound stream's
// time base is one over this, so both must keep using the same number. At 30 frames a second a
// frame gets 735 samples.
constexpr int kSoundRate = 22050;

constexpr char kTool[] = "qova-video";

// What the command line asks for. The defaults stand until main's parsing replaces them, and main
// checks sizes, rate, frames and quality together after the last argument, so an option's position
// doesn't matter.
struct Options {
    int width = 640, height = 480, frames = 90, rate = 30, quality = 2;
    // The game's own face, from the installation the build lays out.
    std::string font = QOVA_GAME_DIR "/fonts/DejaVuSans-Bold.ttf";
    std::string title = "QOVA", out;
    bool plain = false;
    int plainRgb[3] = {0, 0, 0};
    bool coloured = false;
    // Row 0 is the colour at the band's low end, or the shadows' tint over footage; row 1 is the
    // high end, or the lights' tint. Read only when `coloured` is set.
    int bandRgb[2][3] = {};
    // Tells a requested count from the default of 90: without a request Write takes the number of
    // pictures the footage has, and with one ReadFootage stops decoding as soon as it has enough.
    bool framesGiven = false;
    // main takes either option only while the other is still empty, so Write fills the footage
    // from one source.
    std::string footage, pictures;  // a video file, a folder of PNG files
};

// Pictures behind the title, RGB bytes at the video's size.
using Footage = std::vector<std::vector<uint8_t>>;

// The file is made in memory (the AVI writer goes back to fill in sizes)
// and written in one piece by the safe writer.
struct Memory {
    // The size of `bytes` is the file's length; `position` is where the next write lands, and may
    // lie before the end.
    std::vector<uint8_t> bytes;
    int64_t position = 0;
};

// Called by libavformat whenever its buffer is emptied. The vector grows only when the write
// passes its end, so going back to fill in a size overwrites in place: with 100 bytes held, 4
// bytes written at position 4 replace bytes 4 to 7 and the length stays 100.
int WritePacket(void* opaque, uint8_t* buf, int size) {
    auto* m = static_cast<Memory*>(opaque);
    if (size < 0) return AVERROR(EINVAL);
    size_t end = size_t(m->position) + size_t(size);
    if (end > m->bytes.size()) m->bytes.resize(end);
    std::memcpy(m->bytes.data() + m->position, buf, size_t(size));
    m->position = int64_t(end);
    return size;
}

// The partner of WritePacket: it moves only the position. A place past the end is accepted, and
// the next write's resize fills the gap with zeros.
int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* m = static_cast<Memory*>(opaque);
    // This flag asks for the file's length and is no move, so the position must stay as it is.
    if (whence & AVSEEK_SIZE) return int64_t(m->bytes.size());
    // The force flag is only a hint that may be mixed into `whence`; left in, it would spoil the
    // comparisons below.
    whence &= ~AVSEEK_FORCE;
    int64_t base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? int64_t(m->bytes.size()) : 0;
    if (base + offset < 0) return AVERROR(EINVAL);
    m->position = base + offset;
    return m->position;
}

// The title's coverage, one byte a pixel, drawn once.
struct Title {
    // The coverage holds width times height bytes, row after row without padding. It stays empty
    // for a plain picture, which Paint takes as no title.
    int width = 0, height = 0;
    std::vector<uint8_t> coverage;
};

// Measures the title at its full size, makes the font again smaller if the text is too wide, then
// draws it into a canvas of just its own size. Paint does the centring, fading and clipping for
// each frame.
bool DrawTitle(const Options& o, Title& title, std::string& error) {
    // A plain picture never opens the font, which is why main doesn't check the font file in that
    // case either.
    if (o.plain) return true;
    // A fifth of the picture's height, so 96 for 480 rows, but not under 8.
    int size = std::max(8, o.height / 5);
    // The face layer's own text names the file again; the tool's line names it once.
    const auto unreadable = [&error] {
        error = "cannot be read as a font face";
        return false;
    };
    auto font = gdi::Font::Create(o.font, size, false);
    if (!font) return unreadable();
    // Adds up the characters' advances, the same steps the drawing loop below takes, so the canvas
    // is as wide as the text drawn. Each byte is one character code; going through uint8_t keeps a
    // byte over 127 from turning negative and widening to a wrong code.
    auto measure = [&o](gdi::Font& f) {
        int width = 0;
        for (char c : o.title) {
            int cx = 0, cy = 0;
            f.CharExtent(char16_t(uint8_t(c)), &cx, &cy);
            width += cx;
        }
        return width;
    };
    int width = measure(*font);
    const int room = o.width * 9 / 10;
    // Shrinks in proportion, rounding down: at 640 wide the room is 576, so a title 720 wide at
    // size 96 gets 96 * 576 / 720 = 76. The floor of 8 may leave a long title wider than the
    // picture, and Paint clips what sticks out.
    if (width > room && size > 8) {
        size = std::max(8, size * room / width);
        font = gdi::Font::Create(o.font, size, false);
        if (!font) return unreadable();
        width = measure(*font);
    }
    // An empty title measures 0, and the canvas is still made one pixel wide.
    gdi::Canvas canvas(std::max(1, width), font->CellHeight());
    int x = 0;
    for (char c : o.title) {
        int cx = 0, cy = 0;
        font->CharExtent(char16_t(uint8_t(c)), &cx, &cy);
        font->DrawChar(canvas, char16_t(uint8_t(c)), x, 0);
        x += cx;
    }
    title.width = canvas.width;
    title.height = canvas.height;
    title.coverage = std::move(canvas.pixels);
    return true;
}

// Scales an RGB picture to the video's size, smoothly.
bool Scale(const uint8_t* const data[], const int pitch[], AVPixelFormat format, int width, int height,
           const Options& o, std::vector<uint8_t>& rgb) {
    // Made anew for each picture, since the pictures of a folder or a video may differ in size or
    // format. Width and height scale separately, so a picture of another shape is stretched to
    // fill the frame.
    SwsContext* scaler = sws_getContext(width, height, format, o.width, o.height, AV_PIX_FMT_RGB24,
                                        SWS_AREA | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (!scaler) return false;
    // Rows are packed at three bytes a pixel with no padding, the layout Paint indexes and copies
    // whole.
    rgb.assign(size_t(o.width) * size_t(o.height) * 3, 0);
    uint8_t* dst[1] = {rgb.data()};
    int dstPitch[1] = {o.width * 3};
    sws_scale(scaler, data, pitch, 0, height, dst, dstPitch);
    sws_freeContext(scaler);
    return true;
}

bool ReadPictures(const Options& o, Footage& footage, std::string& error) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error code given, a folder that can't be opened yields an empty range instead of
    // throwing, so the test of `ec` has to follow the loop and come before the one for no files.
    for (const auto& entry : std::filesystem::directory_iterator(o.pictures, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".png") files.push_back(entry.path());
    if (ec) return error = "cannot be read as a folder", false;
    if (files.empty()) return error = "holds no PNG picture", false;
    // A folder lists its files in no set order. The sort compares names as text, so shot10.png
    // comes before shot2.png unless the numbers are padded with zeros.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::unique_ptr<kit::Image> image = kit::ReadPng(file.string());
        if (!image) return error = file.filename().string() + " cannot be read as a PNG picture", false;
        // The pixels are four bytes each; the conversion to RGB drops the alpha without blending
        // it.
        const uint8_t* data[1] = {image->pixels.data()};
        int pitch[1] = {image->width * 4};
        footage.emplace_back();
        if (!Scale(data, pitch, AV_PIX_FMT_RGBA, image->width, image->height, o, footage.back()))
            return error = file.filename().string() + " cannot be scaled", false;
    }
    return true;
}

// Reads packets, feeds those of the chosen video stream to the decoder and scales each picture
// that comes out, until the file ends or the requested count is reached. The pictures are all kept
// in memory at the output size.
bool ReadFootage(const Options& o, Footage& footage, std::string& error) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, o.footage.c_str(), nullptr, nullptr) < 0)
        return error = "cannot be read as a video", false;
    // FFmpeg's release functions take the address of the pointer, so each holder guards the local
    // variable's address. They run in reverse order at every return: packet, frame, decoder, then
    // the file.
    std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> formatHolder(&format, avformat_close_input);
    const AVCodec* codec = nullptr;
    const int stream = avformat_find_stream_info(format, nullptr) < 0
                           ? -1
                           : av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0 || !codec) return error = "holds no video stream that can be decoded", false;
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    std::unique_ptr<AVCodecContext*, void (*)(AVCodecContext**)> decoderHolder(&decoder, avcodec_free_context);
    if (!decoder || avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(decoder, codec, nullptr) < 0)
        return error = "its video stream cannot be decoded", false;
    AVFrame* frame = av_frame_alloc();
    std::unique_ptr<AVFrame*, void (*)(AVFrame**)> frameHolder(&frame, av_frame_free);
    AVPacket* packet = av_packet_alloc();
    std::unique_ptr<AVPacket*, void (*)(AVPacket**)> packetHolder(&packet, av_packet_free);
    // Takes whatever pictures the decoder has ready, as one packet may give none or several. A
    // negative result, such as the decoder wanting more input, ends the loop normally; only a
    // failed Scale makes it return false.
    const auto receive = [&]() {
        while (avcodec_receive_frame(decoder, frame) >= 0) {
            if (frame->width < 1 || frame->height < 1) continue;
            footage.emplace_back();
            if (!Scale(frame->data, frame->linesize, AVPixelFormat(frame->format), frame->width, frame->height, o,
                       footage.back()))
                return false;
            if (o.framesGiven && int(footage.size()) >= o.frames) return true;
        }
        return true;
    };
    while (av_read_frame(format, packet) >= 0) {
        // Must be read before the unref below, which resets the packet. Packets of other streams
        // count as sent, so they are skipped but still released.
        const bool ours = packet->stream_index == stream;
        const bool sent = !ours || avcodec_send_packet(decoder, packet) >= 0;
        av_packet_unref(packet);
        if (!sent || !receive()) return error = "its pictures cannot be decoded", false;
        if (o.framesGiven && int(footage.size()) >= o.frames) return true;
    }
    // A null packet marks the end of the input, so the decoder gives up the pictures it was still
    // holding back for reordering; without it the last ones could be lost.
    avcodec_send_packet(decoder, nullptr);
    if (!receive()) return error = "its pictures cannot be decoded", false;
    if (footage.empty()) return error = "holds no picture", false;
    return true;
}

// One picture as RGB bytes.
void Paint(const Options& o, const Title& title, const Footage& footage, int frame, std::vector<uint8_t>& rgb) {
    // Three backgrounds share this function: footage first, then a plain colour, then the moving
    // band. Footage and band go on to the title, while the plain colour returns at once.
    const int w = o.width, h = o.height;
    rgb.resize(size_t(w) * size_t(h) * 3);
    if (!footage.empty()) {
        // The last picture stands in once the footage runs out: with 50 pictures, frame 70 shows
        // index 49. The copy leaves the stored footage untouched by the tint and the title.
        rgb = footage[std::min(size_t(frame), footage.size() - 1)];
        // A side's tint: its shadow colour under the darks, its light
        // colour over the lights, a quarter strong.
        if (o.coloured)
            for (size_t i = 0; i < rgb.size(); i += 3) {
                // Brightness from 0 to 1, with green weighing most. It is taken before the inner
                // loop changes any of the pixel's three bytes.
                const double light = (rgb[i] * 0.3 + rgb[i + 1] * 0.59 + rgb[i + 2] * 0.11) / 255.0;
                for (int k = 0; k < 3; ++k) {
                    // Black gets the first colour and half brightness exactly the second; above
                    // that the tint runs on past it, hence the clamp. With 0 and 100 as the
                    // colours, a channel of 200 in a pixel of brightness 0.5 becomes 200 * 0.75 +
                    // 100 * 0.25 = 175.
                    const double tint = o.bandRgb[0][k] + (o.bandRgb[1][k] - o.bandRgb[0][k]) * light * 2.0;
                    rgb[i + size_t(k)] = uint8_t(std::clamp(std::lround(rgb[i + size_t(k)] * 0.75 + tint * 0.25), 0L, 255L));
                }
            }
    } else if (o.plain) {
        for (size_t i = 0; i < rgb.size(); i += 3)
            for (int k = 0; k < 3; ++k) rgb[i + size_t(k)] = uint8_t(o.plainRgb[k]);
        return;
    }
    // Dark olive to slate, a band drifting down and across.
    const double drift = double(frame) / double(o.rate);
    for (int y = 0; y < h && footage.empty(); ++y) {
        for (int x = 0; x < w; ++x) {
            // A sine brought into 0 to 1. At 480 rows one cycle takes 480 pixels down or 800
            // across, and the drift of 0.8 radians a second brings the pattern round in just under
            // 8 seconds. Using the time, not the frame number, keeps that speed at any rate.
            double band = 0.5 + 0.5 * std::sin((x * 0.6 + y) / double(h) * 2.0 * PiExact - drift * 0.8);
            uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            if (o.coloured) {
                for (int k = 0; k < 3; ++k)
                    p[k] = uint8_t(o.bandRgb[0][k] + (o.bandRgb[1][k] - o.bandRgb[0][k]) * band);
                continue;
            }
            // Red and green rise with the band while blue falls, so it runs from 30, 38, 48 at 0
            // to 70, 72, 28 at 1.
            p[0] = uint8_t(30 + 40 * band);
            p[1] = uint8_t(38 + 34 * band);
            p[2] = uint8_t(28 + 20 * (1.0 - band));
        }
    }
    if (title.coverage.empty()) return;
    const double t = double(frame) / double(o.rate);
    // Invisible on frame 0, half strength at 0.6 seconds and full from 1.2 seconds on; at 30
    // frames a second that is frame 36.
    const double fade = std::min(1.0, t / 1.2);
    // Either may be negative when the title is larger than the picture, so `lay` checks every row
    // and column against the edges before it writes.
    const int left = (w - title.width) / 2, top = (h - title.height) / 2;
    const uint8_t gold[3] = {236, 200, 120}, black[3] = {0, 0, 0};
    // Over footage a dark shadow keeps the letters apart from the land.
    const int shadow = footage.empty() ? 0 : std::max(1, title.height / 24);
    // Blends one colour through the title's coverage, moved `dx` pixels both right and down. At a
    // weight of 0.5, gold's red of 236 over 30 gives 133.
    const auto lay = [&](int dx, const uint8_t colour[3], double strength) {
        for (int y = 0; y < title.height; ++y) {
            int py = top + y + dx;
            if (py < 0 || py >= h) continue;
            for (int x = 0; x < title.width; ++x) {
                int px = left + x + dx;
                if (px < 0 || px >= w) continue;
                double a = strength * fade * title.coverage[size_t(y) * size_t(title.width) + size_t(x)] / 255.0;
                uint8_t* p = &rgb[(size_t(py) * size_t(w) + size_t(px)) * 3];
                for (int k = 0; k < 3; ++k) p[k] = uint8_t(p[k] * (1.0 - a) + colour[k] * a);
            }
        }
    };
    // The shadow goes first so that the gold letters cover it where the two overlap. A title 96
    // pixels high has its shadow 4 pixels off.
    if (shadow) lay(shadow, black, 0.8);
    lay(0, gold, 1.0);
}

// The sound of one frame: a chord rising over the first two thirds, then
// dying away.
void Sound(const Options& o, int frame, std::vector<int16_t>& samples) {
    // Both ends are counted from the start of the video, so rounding never adds up and each frame
    // begins where the last one ended. At 24 frames a second the first four frames hold 918, 919,
    // 919 and 919 samples, 3675 in all, exactly a sixth of a second.
    const int64_t first = int64_t(frame) * kSoundRate / o.rate;
    const int64_t last = int64_t(frame + 1) * kSoundRate / o.rate;
    const double total = double(o.frames) / o.rate;
    samples.resize(size_t(last - first));
    for (int64_t i = first; i < last; ++i) {
        double t = double(i) / kSoundRate;
        double peak = total * 2.0 / 3.0;
        // For three seconds the peak is at 2, so the envelope is 0.5 at 1 second and 0.5 again at
        // 2.5. It depends on the total length, so `o.frames` must be final before the first call.
        double envelope = t < peak ? t / peak : std::max(0.0, 1.0 - (t - peak) / (total - peak));
        double v = std::sin(2 * PiExact * 220.0 * t) + 0.6 * std::sin(2 * PiExact * 277.18 * t) +
                   0.5 * std::sin(2 * PiExact * 329.63 * t);
        // The three amplitudes add up to 2.1, so the division keeps the sum within -1 to 1; the
        // factor 0.6 then holds samples within about 19660, clear of the 16-bit limit.
        samples[size_t(i - first)] = int16_t(std::lround(v / 2.1 * envelope * 0.6 * 32767));
    }
}

// Owns every FFmpeg object of the output, so Write can return at any step and the destructor
// releases what was made so far; pointers not yet set are null, which the release functions
// accept.
struct Writer {
    AVFormatContext* format = nullptr;
    AVCodecContext* picture = nullptr;
    AVCodecContext* sound = nullptr;
    AVStream* pictureStream = nullptr;
    AVStream* soundStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    AVIOContext* io = nullptr;
    // The AVIO context keeps this member's address for its callbacks, so a Writer must stay where
    // it was made while `io` lives.
    Memory memory;

    ~Writer() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&picture);
        avcodec_free_context(&sound);
        // Freeing the context doesn't free its buffer, so that goes first. It is reached through
        // the context because libavformat may have replaced the one first handed over.
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        // The format context doesn't own a custom `pb`; clearing it leaves no pointer to the
        // context just freed.
        if (format) format->pb = nullptr;
        avformat_free_context(format);
    }

    // Moves the packets an encoder has ready into the file. Wanting another frame and having
    // reached the end both count as success, so the same function serves after each frame and
    // after the final flush.
    bool Drain(AVCodecContext* codec, AVStream* stream) {
        for (;;) {
            int r = avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            // The encoder stamps in its own time base, but the AVI writer may have set another on
            // the stream when the header was written.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank, so the one packet serves
            // every round and both streams.
            if (av_interleaved_write_frame(format, packet) < 0) return false;
        }
    }
};

// On failure, `where` is the file the error is about: the font or the video.
bool Write(Options o, std::string& where, std::string& error) {
    Title title;
    where = o.font;
    if (!DrawTitle(o, title, error)) return false;
    Footage footage;
    where = o.pictures.empty() ? o.footage : o.pictures;
    if (!o.pictures.empty() && !ReadPictures(o, footage, error)) return false;
    if (!o.footage.empty() && !ReadFootage(o, footage, error)) return false;
    // `o` is Write's own copy, so the count can change here. This has to come before the encoding
    // loop, as Sound shapes its swell from the final count.
    if (!o.framesGiven && !footage.empty()) o.frames = int(footage.size());
    where = o.out;
    Writer w;
    if (avformat_alloc_output_context2(&w.format, nullptr, "avi", nullptr) < 0 || !w.format) {
        error = "no AVI writer";
        return false;
    }
    const int bufferSize = 1 << 16;
    // The buffer must come from av_malloc, since libavformat may free or replace it. Until the
    // context exists it belongs to this function, which is why the failure below frees it by hand.
    auto* buffer = static_cast<uint8_t*>(av_malloc(bufferSize));
    w.io = avio_alloc_context(buffer, bufferSize, 1, &w.memory, nullptr, WritePacket, Seek);
    if (!w.io) {
        av_free(buffer);
        error = "out of memory";
        return false;
    }
    w.format->pb = w.io;
    w.format->flags |= AVFMT_FLAG_BITEXACT;

    const AVCodec* mpeg4 = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    const AVCodec* pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    if (!mpeg4 || !pcm) {
        error = "no MPEG-4 or PCM encoder";
        return false;
    }
    w.picture = avcodec_alloc_context3(mpeg4);
    w.picture->width = o.width;
    w.picture->height = o.height;
    // One tick is one frame, so a picture's index serves as its timestamp in the loop below.
    w.picture->time_base = {1, o.rate};
    w.picture->framerate = {o.rate, 1};
    w.picture->pix_fmt = AV_PIX_FMT_YUV420P;
    w.picture->gop_size = 12;
    // Without B-frames the packets come out in the order the pictures are shown.
    w.picture->max_b_frames = 0;
    // Holds the quantiser steady and lets the size vary. The quality is given in lambda units, so
    // the scale of 1 to 31 is multiplied up: 2 becomes 236.
    w.picture->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_BITEXACT;
    w.picture->global_quality = FF_QP2LAMBDA * o.quality;
    w.picture->thread_count = 1;
    // Some containers want the codec's header once, outside the packets; the encoder has to know
    // before it is opened.
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER) w.picture->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.picture, mpeg4, nullptr) < 0) {
        error = "cannot start the MPEG-4 encoder";
        return false;
    }
    w.sound = avcodec_alloc_context3(pcm);
    w.sound->sample_fmt = AV_SAMPLE_FMT_S16;
    w.sound->sample_rate = kSoundRate;
    av_channel_layout_default(&w.sound->ch_layout, 1);
    w.sound->time_base = {1, kSoundRate};
    if (avcodec_open2(w.sound, pcm, nullptr) < 0) {
        error = "cannot start the PCM encoder";
        return false;
    }
    w.pictureStream = avformat_new_stream(w.format, nullptr);
    w.soundStream = avformat_new_stream(w.format, nullptr);
    if (!w.pictureStream || !w.soundStream ||
        avcodec_parameters_from_context(w.pictureStream->codecpar, w.picture) < 0 ||
        avcodec_parameters_from_context(w.soundStream->codecpar, w.sound) < 0) {
        error = "cannot make the streams";
        return false;
    }
    // Only a proposal: writing the header may change it, which is why Drain reads the stream's
    // value each time.
    w.pictureStream->time_base = w.picture->time_base;
    w.pictureStream->avg_frame_rate = {o.rate, 1};
    w.soundStream->time_base = w.sound->time_base;
    if (avformat_write_header(w.format, nullptr) < 0) {
        error = "cannot write the header";
        return false;
    }

    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();
    w.frame->format = AV_PIX_FMT_YUV420P;
    w.frame->width = o.width;
    w.frame->height = o.height;
    if (av_frame_get_buffer(w.frame, 0) < 0) {
        error = "out of memory";
        return false;
    }
    // Source and target have the same size, so this converts only the colours.
    w.scaler = sws_getContext(o.width, o.height, AV_PIX_FMT_RGB24, o.width, o.height, AV_PIX_FMT_YUV420P,
                              SWS_POINT | SWS_BITEXACT, nullptr, nullptr, nullptr);
    AVFrame* pcmFrame = av_frame_alloc();
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> pcmHolder(pcmFrame, [](AVFrame* f) { av_frame_free(&f); });
    std::vector<uint8_t> rgb;
    std::vector<int16_t> samples;
    int64_t soundPts = 0;
    for (int i = 0; i < o.frames; ++i) {
        Paint(o, title, footage, i, rgb);
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame a buffer of its own before it is overwritten.
        if (av_frame_make_writable(w.frame) < 0) return false;
        const uint8_t* src[1] = {rgb.data()};
        int pitch[1] = {o.width * 3};
        sws_scale(w.scaler, src, pitch, 0, o.height, w.frame->data, w.frame->linesize);
        w.frame->pts = i;
        // With a fixed quantiser the encoder reads the quality from each frame, so it is set here
        // as well as on the context.
        w.frame->quality = w.picture->global_quality;
        if (avcodec_send_frame(w.picture, w.frame) < 0 || !w.Drain(w.picture, w.pictureStream)) {
            error = "cannot encode a picture";
            return false;
        }
        Sound(o, i, samples);
        if (samples.empty()) continue;
        // Drops the last buffer, which the encoder may still share, and resets the fields, so
        // format, rate, layout and count must all be set again before a new buffer is asked for.
        av_frame_unref(pcmFrame);
        pcmFrame->format = AV_SAMPLE_FMT_S16;
        pcmFrame->sample_rate = kSoundRate;
        av_channel_layout_default(&pcmFrame->ch_layout, 1);
        pcmFrame->nb_samples = int(samples.size());
        if (av_frame_get_buffer(pcmFrame, 0) < 0) return false;
        std::memcpy(pcmFrame->data[0], samples.data(), samples.size() * 2);
        // Counted in samples, matching the sound's time base, so timing stays exact even when
        // frames hold unequal numbers of samples.
        pcmFrame->pts = soundPts;
        soundPts += int64_t(samples.size());
        if (avcodec_send_frame(w.sound, pcmFrame) < 0 || !w.Drain(w.sound, w.soundStream)) {
            error = "cannot encode the sound";
            return false;
        }
    }
    // A null frame tells each encoder that no more will come. The drains then fetch the remaining
    // packets, and the trailer goes last, seeking back through the memory file to fill in the
    // sizes.
    avcodec_send_frame(w.picture, nullptr);
    avcodec_send_frame(w.sound, nullptr);
    if (!w.Drain(w.picture, w.pictureStream) || !w.Drain(w.sound, w.soundStream) || av_write_trailer(w.format) < 0) {
        error = "cannot finish the file";
        return false;
    }
    // Up to 64 KiB may still wait in the AVIO buffer; without the flush they would be absent from
    // `memory.bytes`.
    avio_flush(w.io);
    if (!win::WriteFileSafely(o.out, w.memory.bytes.data(), w.memory.bytes.size())) {
        error = "cannot be written";
        return false;
    }
    return true;
}

int Usage() {
    std::printf(
        "usage: qova-video [--size WxH] [--frames N] [--rate N] [--quality Q] [--font FILE] [--title TEXT]\n"
        "                  [--plain R,G,B] [--colours R,G,B,R2,G2,B2] [--footage FILE | --pictures DIR]\n"
        "                  OUT.avi\n");
    return tool::kBadUsage;
}

}  // namespace

int main(int argc, char** argv) {
    av_log_set_level(AV_LOG_ERROR);
    Options o;
    bool outGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Null for the last argument, so an option without its value matches no branch and ends in
        // the usage text.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--size" && value) {
            if (std::sscanf(value, "%dx%d", &o.width, &o.height) != 2) return Usage();
        } else if (a == "--frames" && value) {
            // atoi gives 0 for text that is no number, which the range check after the loop
            // refuses.
            o.frames = std::atoi(value);
            o.framesGiven = true;
        } else if (a == "--footage" && value && o.pictures.empty()) {
            o.footage = tool::Absolute(value);
        } else if (a == "--pictures" && value && o.footage.empty()) {
            o.pictures = tool::Absolute(value);
        } else if (a == "--rate" && value) {
            o.rate = std::atoi(value);
        } else if (a == "--quality" && value) {
            o.quality = std::atoi(value);
        } else if (a == "--font" && value) {
            o.font = value;
        } else if (a == "--title" && value) {
            o.title = value;
        } else if (a == "--plain" && value) {
            o.plain = std::sscanf(value, "%d,%d,%d", &o.plainRgb[0], &o.plainRgb[1], &o.plainRgb[2]) == 3;
            if (!o.plain) return Usage();
        } else if (a == "--colours" && value) {
            int(&c)[2][3] = o.bandRgb;
            o.coloured = std::sscanf(value, "%d,%d,%d,%d,%d,%d", &c[0][0], &c[0][1], &c[0][2], &c[1][0], &c[1][1],
                                     &c[1][2]) == 6;
            // The values are later cast to bytes, so a single one outside 0 to 255 clears the flag
            // and the whole option is refused.
            for (const auto& colour : c)
                for (int v : colour) o.coloured = o.coloured && v >= 0 && v <= 255;
            if (!o.coloured) return Usage();
        } else if ((a.empty() || a[0] != '-') && o.out.empty() && !outGiven) {
            // The game's writer takes relative names from the installation.
            o.out = tool::Absolute(a);
            outGiven = true;
            // The output name takes no value, so it skips the extra step at the loop's end that
            // passes over an option's value.
            continue;
        } else {
            return Usage();
        }
        ++i;
    }
    // Width and height must be even because the encoder's picture format stores colour at half
    // size both ways.
    if (!outGiven || o.width < 16 || o.height < 16 || o.width > 4096 || o.height > 4096 || o.width % 2 ||
        o.height % 2 || o.frames < 1 || o.frames > 100000 || o.rate < 1 || o.rate > 120 || o.quality < 1 ||
        o.quality > 31)
        return Usage();
    // These checks come before any drawing or decoding, so a bad path is reported before the long
    // work begins.
    if (!tool::CheckOutputFile(kTool, o.out) || (!o.plain && !tool::CheckInputFile(kTool, o.font)) ||
        (!o.footage.empty() && !tool::CheckInputFile(kTool, o.footage)))
        return tool::kBadInput;
    std::string where, error;
    if (!Write(o, where, error)) return tool::Fail(kTool, where, error);
    return 0;
}
