// A video file decoded with FFmpeg's libraries.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "audio/stream.h"
#include "gfx/device.h"
#include "video/ffmpeg.h"
#include "video/video.h"
#include "win/paths.h"

namespace video {

// Turns a media file into pictures pulled one at a time, with its sound queued along the way. Open
// picks the streams, opens their decoders and sizes the pixel buffer; SetTarget then gives the
// place to draw and, with a device, a texture. Each DecodeFrame reads packets until one picture is
// complete, passing sound packets met on the way through the resampler to the output stream. The
// picture lands in a pixel buffer and, if there is one, the texture that Draw shows. Both decoders
// share one frame and one packet, so calls must not overlap. SetRunning(true) has to come before
// DecodeFrame.
struct FileSource::Impl {
    const ffmpeg::Api* av = nullptr;
    gfx::Device* device = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* picture = nullptr;
    AVCodecContext* sound = nullptr;
    int pictureStream = -1, soundStream = -1;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int width = 0, height = 0;
    int64_t timePerFrame = 0;
    bool running = false;
    // True once the file has run out and both decoders were told to hand over what they still
    // hold. SeekToStart clears it so the file can be read again.
    bool flushed = false;
    // Pictures converted since Open. Seeking back doesn't reset it, so it keeps counting across
    // repeats.
    int decoded = 0;
    Rect rect;
    std::unique_ptr<gfx::Texture> texture;
    std::unique_ptr<audio::PcmStream> output;
    std::vector<uint32_t> pixels;
    std::vector<int16_t> samples;

    // Also runs for a source that Open gave up halfway, so some pointers may still be null;
    // FFmpeg's free functions accept that. Only av must be set.
    ~Impl() {
        if (output) output->Stop();
        texture.reset();
        av->sws_freeContext(scaler);
        av->swr_free(&resampler);
        av->av_frame_free(&frame);
        av->av_packet_free(&packet);
        av->avcodec_free_context(&picture);
        av->avcodec_free_context(&sound);
        av->avformat_close_input(&format);
    }

    // On failure *context may already hold an allocated context. The caller frees it: Open for
    // sound, the destructor for the picture.
    bool OpenDecoder(int index, AVCodecContext** context) {
        const AVCodecParameters* p = format->streams[index]->codecpar;
        const AVCodec* codec = av->avcodec_find_decoder(p->codec_id);
        if (!codec) return false;
        *context = av->avcodec_alloc_context3(codec);
        if (!*context || av->avcodec_parameters_to_context(*context, p) < 0) return false;
        // One thread: frames come when asked, in order.
        (*context)->thread_count = 1;
        return av->avcodec_open2(*context, codec, nullptr) >= 0;
    }

    void SendSound(AVFrame* f) {
        if (!output) return;
        // Built from the first decoded frame, which states the layout, format and rate the decoder
        // really delivers. The output side is interleaved 16-bit at the stream's own rate and
        // channel count.
        if (!resampler) {
            AVChannelLayout outLayout;
            av->av_channel_layout_default(&outLayout, output->Channels());
            int r = av->swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_S16, output->Rate(), &f->ch_layout,
                                        AVSampleFormat(f->format), f->sample_rate, 0, nullptr);
            av->av_channel_layout_uninit(&outLayout);
            if (r < 0 || av->swr_init(resampler) < 0) {
                av->swr_free(&resampler);
                // Without a resampler the sound is given up for good: later frames return at the
                // top, HasSound turns false, and the picture goes on.
                output.reset();
                return;
            }
        }
        // An upper bound in samples per channel, counting what the resampler still holds from
        // earlier calls. With room 1024 and two channels the buffer gets 2048 values. swr_convert
        // also returns a count per channel, and that count is what goes to Queue.
        int room = av->swr_get_out_samples(resampler, f->nb_samples);
        if (room <= 0) return;
        samples.resize(size_t(room) * size_t(output->Channels()));
        uint8_t* out = reinterpret_cast<uint8_t*>(samples.data());
        int n = av->swr_convert(resampler, &out, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        if (n > 0) output->Queue(samples.data(), size_t(n));
    }

    // A null packet tells the decoder that no more input follows, so the loop then collects its
    // last frames.
    void TakeSound(const AVPacket* p) {
        if (!sound || av->avcodec_send_packet(sound, p) < 0) return;
        while (av->avcodec_receive_frame(sound, frame) >= 0) {
            SendSound(frame);
            av->av_frame_unref(frame);
        }
    }

    bool ConvertPicture() {
        // The pixel buffer and texture were sized from the values read in Open, so a stream that
        // changes size midway ends in failure here instead of writing past them.
        if (frame->width != width || frame->height != height) return false;
        // Source and target sizes are equal, so only the pixel format changes. The context is
        // reused until the frame's format differs.
        scaler = av->sws_getCachedContext(scaler, width, height, AVPixelFormat(frame->format), width, height,
                                      AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
        if (!scaler) return false;
        // BGRA bytes are 0xAARRGGBB words on this machine.
        uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
        int pitch[4] = {width * 4, 0, 0, 0};
        if (av->sws_scale(scaler, frame->data, frame->linesize, 0, height, dst, pitch) != height) return false;
        // Copied row by row because the texture's pitch may exceed the picture's. At width 100 and
        // pitch 512, row 2 goes from pixels[200] to byte 1024.
        if (texture) {
            gfx::LockedRect lock = texture->Lock(0);
            if (!lock.bits) return false;
            for (int y = 0; y < height; ++y)
                std::memcpy(static_cast<uint8_t*>(lock.bits) + size_t(y) * size_t(lock.pitch),
                            &pixels[size_t(y) * size_t(width)], size_t(width) * 4);
            texture->Unlock(0);
        }
        ++decoded;
        return true;
    }

    // Asks the decoder for a picture first and feeds it only when it answers EAGAIN, since one
    // packet may yield no picture or several. False means the end, a decoding error or a picture
    // that couldn't be converted.
    bool Decode() {
        for (;;) {
            int r = av->avcodec_receive_frame(picture, frame);
            if (r >= 0) {
                bool ok = ConvertPicture();
                av->av_frame_unref(frame);
                return ok;
            }
            if (r != AVERROR(EAGAIN)) return false;  // the end, or an error
            r = av->av_read_frame(format, packet);
            // A read error is treated like the end of the file. The first time, both decoders are
            // drained, so pictures held back for reordering still come out, one per call; after
            // the last, receive reports the end and Decode returns false.
            if (r < 0) {
                if (flushed) return false;
                flushed = true;
                TakeSound(nullptr);
                if (av->avcodec_send_packet(picture, nullptr) < 0) return false;
                continue;
            }
            if (packet->stream_index == pictureStream) {
                r = av->avcodec_send_packet(picture, packet);
                av->av_packet_unref(packet);
                if (r < 0 && r != AVERROR(EAGAIN)) return false;
            } else {
                if (packet->stream_index == soundStream) TakeSound(packet);
                av->av_packet_unref(packet);
            }
        }
    }
};

FileSource::FileSource() : impl_(std::make_unique<Impl>()) {}
FileSource::~FileSource() = default;

std::unique_ptr<FileSource> FileSource::Open(std::string_view windowsPath, gfx::Device* device,
                                             std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return nullptr;
    };
    std::string path = win::ResolvePath(windowsPath);
    if (!win::FileExists(windowsPath)) return fail("no file " + path);
    std::string missing;
    const ffmpeg::Api* av = ffmpeg::Load(&missing);
    if (!av) return fail(missing);
    // Failures are answered, not logged.
    av->av_log_set_level(AV_LOG_QUIET);
    std::unique_ptr<FileSource> source(new FileSource());
    Impl& m = *source->impl_;
    // Set before anything can fail, because the destructor calls through it on every early return
    // below.
    m.av = av;
    m.device = device;
    AVDictionary* options = nullptr;
    // Local files only, whatever the name looks like.
    av->av_dict_set(&options, "protocol_whitelist", "file", 0);
    int r = av->avformat_open_input(&m.format, path.c_str(), nullptr, &options);
    av->av_dict_free(&options);
    if (r < 0) return fail("not a media file: " + path);
    if (av->avformat_find_stream_info(m.format, nullptr) < 0) return fail("unreadable streams: " + path);
    m.pictureStream = av->av_find_best_stream(m.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m.pictureStream < 0) return fail("no video stream: " + path);
    if (!m.OpenDecoder(m.pictureStream, &m.picture)) return fail("no decoder for the video of " + path);
    m.width = m.picture->width;
    m.height = m.picture->height;
    // The upper limit also keeps later sums small: a row is at most 16384 bytes and the whole
    // picture 64 MiB.
    if (m.width <= 0 || m.height <= 0 || m.width > 4096 || m.height > 4096)
        return fail("picture size not drawable: " + path);
    const AVStream* stream = m.format->streams[m.pictureStream];
    // The average rate is preferred, with the stream's base rate as fallback when the average is
    // unknown.
    AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) return fail("no frame rate: " + path);
    // Ten-millionths of a second per frame, rounded to nearest: 25/1 gives 400000, 30000/1001
    // gives 333667. An absurd rate such as 30000000/1 rounds to 0 and is refused next.
    m.timePerFrame = av->av_rescale(10000000, rate.den, rate.num);
    if (m.timePerFrame <= 0) return fail("no frame rate: " + path);

    m.soundStream = av->av_find_best_stream(m.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // More than two channels are mixed down to two by the resampler; mono stays mono.
    if (m.soundStream >= 0 && m.OpenDecoder(m.soundStream, &m.sound))
        m.output = audio::PcmStream::Open(m.sound->sample_rate, std::min(m.sound->ch_layout.nb_channels, 2));
    // Sound is optional. If its stream, decoder or output is missing, the decoder is dropped and
    // Decode discards those packets.
    if (!m.output) {
        av->avcodec_free_context(&m.sound);
        m.soundStream = -1;
    }
    m.frame = av->av_frame_alloc();
    m.packet = av->av_packet_alloc();
    if (!m.frame || !m.packet) return fail("out of memory");
    m.pixels.assign(size_t(m.width) * size_t(m.height), 0);
    return source;
}

int FileSource::Width() const { return impl_->width; }
int FileSource::Height() const { return impl_->height; }
int64_t FileSource::TimePerFrame() const { return impl_->timePerFrame; }
bool FileSource::HasSound() const { return impl_->output != nullptr; }
const audio::PcmStream* FileSource::Sound() const { return impl_->output.get(); }
const std::vector<uint32_t>& FileSource::Picture() const { return impl_->pixels; }
int FileSource::FramesDecoded() const { return impl_->decoded; }

// Without a device this still succeeds, and pictures are then available only through Picture().
bool FileSource::SetTarget(const Rect& rect) {
    Impl& m = *impl_;
    m.rect = rect;
    if (!m.device) return true;
    m.texture = m.device->CreateTexture(m.width, m.height, gfx::PixelFormat::A8R8G8B8, 1);
    return m.texture != nullptr;
}

bool FileSource::SeekToStart() {
    Impl& m = *impl_;
    if (m.av->av_seek_frame(m.format, m.pictureStream, 0, AVSEEK_FLAG_BACKWARD) < 0) return false;
    // After the seek the decoders must forget frames from the old position. This also takes them
    // out of the drained state, in which they accept no more packets.
    m.av->avcodec_flush_buffers(m.picture);
    if (m.sound) m.av->avcodec_flush_buffers(m.sound);
    m.flushed = false;
    return true;
}

// Stopping silences the output at once but keeps the file position, so running again continues
// with the next picture.
void FileSource::SetRunning(bool running) {
    impl_->running = running;
    if (!running && impl_->output) impl_->output->Stop();
}

bool FileSource::Running() const { return impl_->running; }

// False can mean stopped as well as ended or failed; Running() tells the first apart.
bool FileSource::DecodeFrame() { return impl_->running && impl_->Decode(); }

void FileSource::Draw() {
    Impl& m = *impl_;
    if (!m.device || !m.texture || m.decoded == 0) return;
    gfx::Device& dev = *m.device;
    using gfx::RenderState;
    using gfx::StageState;
    // The frame is copied as it stands: no blending, depth, light or fog.
    const RenderState renders[] = {RenderState::AlphaBlendEnable, RenderState::ZEnable, RenderState::ZWriteEnable,
                                   RenderState::CullMode,         RenderState::Lighting, RenderState::FogEnable,
                                   RenderState::AlphaTestEnable};
    // Paired by index with the list above, as are the two stage lists, so entries must be added or
    // moved in both.
    const uint32_t renderValues[] = {0, 0, 0, gfx::CullNone, 0, 0, 0};
    const StageState stages[] = {StageState::ColorOp,   StageState::ColorArg1, StageState::AlphaOp,
                                 StageState::AlphaArg1, StageState::MinFilter, StageState::MagFilter,
                                 StageState::Address};
    const uint32_t stageValues[] = {gfx::OpSelectArg1, gfx::ArgTexture, gfx::OpSelectArg1, gfx::ArgTexture,
                                    gfx::FilterPoint,  gfx::FilterPoint, gfx::AddressClamp};
    gfx::SavedStates saved(dev);
    for (size_t i = 0; i < std::size(renders); ++i) saved.Set(renders[i], renderValues[i]);
    for (size_t i = 0; i < std::size(stages); ++i) saved.Set(0, stages[i], stageValues[i]);
    saved.SetTexture(0, m.texture.get());

    // With pixel centres on whole coordinates, the half-pixel shift puts texel centres on them: a
    // 640-wide target at 0 spans -0.5 to 639.5, and an unscaled picture stays sharp.
    const float l = float(m.rect.left) - 0.5f, t = float(m.rect.top) - 0.5f;
    const float r = float(m.rect.right) - 0.5f, b = float(m.rect.bottom) - 0.5f;
    const gfx::Color white = gfx::MakeColor(255, 255, 255, 255);
    const gfx::ScreenVertex v[4] = {{l, t, 0, 1, white, 0, 0}, {r, t, 0, 1, white, 1, 0},
                                    {l, b, 0, 1, white, 0, 1}, {r, b, 0, 1, white, 1, 1}};
    // Two triangles sharing the edge from top right to bottom left, both wound clockwise on
    // screen.
    static const uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
    dev.DrawIndexedPrimitive(gfx::Primitive::TriangleList, gfx::FvfScreen, v, 4, kIndices, 6);
}

}  // namespace video
