// Video playback.
#include "core/video.h"

#include "core/draw_device.h"
#include "gfx/device.h"

namespace QV_Util {

QV_DEFINE_CLASS(Video, "Video", Object)

namespace {
// Built on first use, so SetFolder also works while other globals are still being constructed.
String& Folder() {
    static String folder;
    return folder;
}
// The longest path a video is opened by.
constexpr size_t kMaxPath = 260;
}  // namespace

Video::~Video() {
    targetTime_ = timePerFrame_ = 0;
}

void Video::SetFolder(const char* folder) { Folder() = String(folder); }
const String& Video::GetFolder() { return Folder(); }

Video* Video::Open(const String& name) {
    // Joined with no separator in between, so the folder has to end in its own.
    String path = Folder() + name;
    if (size_t(path.Length()) > kMaxPath) return nullptr;
    gfx::Device* device = DrawDevice();
    if (!device) return nullptr;
    auto source = video::FileSource::Open(path.GetNarrow(), device);
    if (!source) return nullptr;
    return Open(std::move(source), device->TargetWidth(), device->TargetHeight());
}

Video* Video::Open(std::unique_ptr<video::Source> source, int targetWidth, int targetHeight) {
    if (!source) return nullptr;
    std::unique_ptr<Video> v(new Video());
    // Halving drops an odd pixel, which w % 2 and h % 2 add back: 321 wide on an 800 target runs
    // from 400 - 160 = 240 to 400 + 160 + 1 = 561.
    const int w = source->Width(), h = source->Height();
    // At its own size in the centre; an odd side takes its extra pixel on
    // the right or the bottom.
    v->rect_ = {targetWidth / 2 - w / 2, targetHeight / 2 - h / 2, targetWidth / 2 + w / 2 + w % 2,
                targetHeight / 2 + h / 2 + h % 2};
    // A failure here or below destroys both source and v, since neither has been handed on yet.
    if (!source->SetTarget(v->rect_)) return nullptr;
    v->timePerFrame_ = source->TimePerFrame();
    if (!source->SeekToStart()) return nullptr;
    source->SetRunning(true);
    v->source_ = std::move(source);
    return v.release();
}

bool Video::Advance(float seconds) {
    targetTime_ += int64_t(seconds * 1000.0f) * 10000;
    return true;
}

bool Video::Update() {
    // The comparison is strict: at 400000 a frame, a target of 1000000 decodes two frames and
    // keeps 200000 for the next call, while exactly 400000 decodes none.
    while (targetTime_ > timePerFrame_) {
        if (!source_->DecodeFrame()) {
            source_->SetRunning(false);
            return false;
        }
        targetTime_ -= timePerFrame_;
    }
    return true;
}

void Video::Draw() {
    if (source_) source_->Draw();
}

}  // namespace QV_Util
