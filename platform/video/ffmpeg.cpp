// Loads FFmpeg's libraries and looks up the decoder's functions, once.
#include "video/ffmpeg.h"

#include <dlfcn.h>

#include <iterator>

namespace video::ffmpeg {

namespace {

#define QOVA_SONAME(lib, major) "lib" #lib ".so." AV_STRINGIFY(major)
// Dependencies first: each library finds those it needs already loaded.
const char* const kLibraries[] = {
    QOVA_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR),     QOVA_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR),
    QOVA_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR),   QOVA_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR),
    QOVA_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR),
};
#undef QOVA_SONAME

struct Loaded {
    Api api;
    std::string error;  // empty once every function is found
};

Loaded LoadAll() {
    Loaded loaded;
    void* handles[std::size(kLibraries)] = {};
    for (size_t i = 0; i < std::size(kLibraries); ++i) {
        // Kept loaded for the rest of the run.
        handles[i] = dlopen(kLibraries[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            loaded.error = std::string("cannot load ") + kLibraries[i];
            return loaded;
        }
    }
    auto find = [&](const char* name) -> void* {
        for (void* handle : handles)
            if (void* symbol = dlsym(handle, name)) return symbol;
        if (loaded.error.empty()) loaded.error = std::string("FFmpeg lacks ") + name;
        return nullptr;
    };
#define QOVA_FFMPEG_FIND(name) loaded.api.name = reinterpret_cast<decltype(&::name)>(find(#name));
    QOVA_FFMPEG_FUNCTIONS(QOVA_FFMPEG_FIND)
#undef QOVA_FFMPEG_FIND
    return loaded;
}

}  // namespace

const Api* Load(std::string* error) {
    static const Loaded loaded = LoadAll();
    if (loaded.error.empty()) return &loaded.api;
    if (error) *error = loaded.error;
    return nullptr;
}

}  // namespace video::ffmpeg
