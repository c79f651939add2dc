// The audio layer as the game opens and uses it.
#include "services/audio.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "core/missing_files.h"
#include "win/clock.h"
#include "win/debug.h"
#include "win/paths.h"

namespace {

constexpr int MaxPathChars = 259;
constexpr int First2DSlot = 24;
constexpr int ClearedVolume = -99999;
// Wave files above this are not sounds of ours.
constexpr long MaxWaveBytes = 64L << 20;

std::vector<std::string>* g_listed2D = nullptr;

struct Slot {
    bool loaded = false;
    int startTime = 0;
    int volume = ClearedVolume;
    int pan = 0;
};

struct AudioState {
    bool open = false;
    bool logging = false;
    uint32_t window = 0;
    int channels = 24;
    int slots2D = 6;
    char musicFolder[MaxPathChars + 1] = {};
    char effectsFolder[MaxPathChars + 1] = {};
    int musicFiles = 0;
    bool musicOn = false;
    std::unique_ptr<audio::Device> device;
    Slot slots[audio::SlotCount];
};

AudioState g_audio;
AudioDeviceFactory g_factory = nullptr;

void audio_vlog(bool note, const char* format, va_list args) {
    if (!g_audio.logging) return;
    char line[600];
    std::vsnprintf(line, sizeof line, format, args);
    if (note) win::DebugNote(std::string(line) + "\n");
    else win::DebugOutput(std::string(line) + "\n");
}

// What failed.
[[gnu::format(printf, 1, 2)]] void audio_log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    audio_vlog(false, format, args);
    va_end(args);
}

// What went as it should: a step begun or done, a file found.
[[gnu::format(printf, 1, 2)]] void audio_note(const char* format, ...) {
    va_list args;
    va_start(args, format);
    audio_vlog(true, format, args);
    va_end(args);
}

bool check_audiopath(int index, bool requireOpen) {
    if (index < 0 || index >= audio::PathCount || (requireOpen && index >= g_audio.channels)) {
        audio_log("Warning, invalid audiopath #%d!", index);
        return false;
    }
    return true;
}

bool check_segment(int index, const char* caller) {
    if (index < 0 || index >= audio::SlotCount) {
        audio_log("Warning, invalid segment #%d! (%s)", index, caller);
        return false;
    }
    return true;
}

void ClearSlotTables() {
    for (Slot& s : g_audio.slots) s = Slot{};
}

// Frees every segment and the device; audio counts as closed.
void Release() {
    if (g_audio.device) {
        for (int i = 0; i < audio::SlotCount; ++i) {
            if (!g_audio.slots[i].loaded) continue;
            if (i < audio::PathCount) g_audio.device->Unload(i, i);
            g_audio.device->DeleteSegment(i);
        }
    }
    g_audio.device.reset();
    ClearSlotTables();
    g_audio.open = false;
    g_audio.musicOn = false;
}

// "folder\\file" with one separator between them: the voice names start
// with one of their own ("\\Voice\\Amr\\1000.wav").
void JoinPath(char (&path)[MaxPathChars + 1], const char* folder, const char* fileName) {
    const size_t length = std::strlen(folder);
    const bool folderEnds = length > 0 && (folder[length - 1] == '\\' || folder[length - 1] == '/');
    const bool fileStarts = fileName[0] == '\\' || fileName[0] == '/';
    if (folderEnds && fileStarts) ++fileName;
    std::snprintf(path, sizeof path, "%s%s%s", folder, folderEnds || fileStarts ? "" : "\\", fileName);
}

void CopyFolder(char* to, const char* from) {
    std::snprintf(to, MaxPathChars + 1, "%s", from);
}

// *found is false when the file cannot be opened at all.
bool ReadWaveFile(const char* path, audio::Wave* wave, bool* found) {
    FILE* f = win::FOpen(path, "rb");
    *found = f != nullptr;
    if (!f) return false;
    std::vector<uint8_t> bytes;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && size <= MaxWaveBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    return ok && audio::ReadWave(bytes.data(), bytes.size(), wave, nullptr);
}

int Now() { return win::GetTimeMs(); }

int Since(int start) { return static_cast<int>(static_cast<uint32_t>(Now()) - static_cast<uint32_t>(start)); }

}  // namespace

void SetAudioDeviceFactoryForTest(AudioDeviceFactory factory) { g_factory = factory; }
void ListSounds2DForTest(std::vector<std::string>* names) { g_listed2D = names; }

bool open_audio(uint32_t windowId, int channels, const char* musicFolder, const char* effectsFolder,
                const char* firstMusic, bool logging) {
    if (g_audio.open) Release();
    g_audio.logging = logging;
    audio_note("Begin open_audio()");
    g_audio.window = windowId;
    g_audio.channels = channels < 2 ? 2 : channels > audio::PathCount ? audio::PathCount : channels;
    ClearSlotTables();
    g_audio.slots2D = audio::SlotCount - First2DSlot;
    if (!musicFolder || !effectsFolder || !*musicFolder || !*effectsFolder) {
        audio_log("...open_audio() failed, no paths");
        return false;
    }
    CopyFolder(g_audio.musicFolder, musicFolder);
    CopyFolder(g_audio.effectsFolder, effectsFolder);
    if (get_number_of_music_files() == 0) {
        audio_log("...open_audio() failed, no music files found.");
        return false;
    }
    g_audio.device = g_factory ? g_factory() : audio::OpenDevice();
    if (!g_audio.device) {
        audio_log("open_audio() failed, could not init music manager.");
        return false;
    }
    audio_note("open_audio() succesfully initialized music manager.");
    // Each path's success is summed up by the channel counts below; only a
    // failure names its path.
    if (!g_audio.device->CreatePath(0)) {
        audio_log("open_audio() failed, could not create music audiopath #%d.", 0);
        Release();
        return false;
    }
    for (int i = 1; i < g_audio.channels; ++i) {
        if (!g_audio.device->CreatePath(i)) {
            audio_log("open_audio() failed, could not create audiopath #%d.", i);
            Release();
            return false;
        }
        if (!g_audio.device->FetchPanBuffer(i)) {
            audio_log("open_audio() failed, could not get s buffer #%d.", i);
            Release();
            return false;
        }
    }
    g_audio.open = true;
    audio_note("...open_audio() succeeded.");
    audio_note("......1 music channel available.");
    audio_note("......%d 2d channels available.", g_audio.slots2D);
    audio_note("......%d 3d channels available.", g_audio.channels - 1);
    if (firstMusic) play_music(firstMusic);
    return true;
}

bool close_audio() {
    if (!g_audio.open) return false;
    audio_note("Begin close_audio().");
    Release();
    audio_note("...close_audio() succeeded.");
    return true;
}

int get_number_of_music_files() {
    audio_note("Begin get_number_of_music_files() search for music files.");
    const std::string pattern = std::string(g_audio.musicFolder) + "\\music*.wav";
    std::vector<std::string> files = win::FindFiles(pattern);
    for (const std::string& name : files) audio_note("get_number_of_music_files() located file %s.", name.c_str());
    g_audio.musicFiles = static_cast<int>(files.size());
    audio_note("...get_number_of_music_files() located %d music files.", g_audio.musicFiles);
    return g_audio.musicFiles;
}

void clear_segment(int slot) {
    if (!g_audio.open || !check_segment(slot, "clear_segment")) return;
    Slot& s = g_audio.slots[slot];
    s.startTime = 0;
    s.volume = ClearedVolume;
    s.pan = 0;
    if (s.loaded) g_audio.device->Stop(slot);
}

bool load_segment_wav_file(const char* folder, const char* fileName, int slot, int audiopath) {
    if (!g_audio.open || !check_segment(slot, "load_segment_wav_file") || !check_audiopath(audiopath, true))
        return false;
    char path[MaxPathChars + 1];
    JoinPath(path, folder, fileName);
    audio_note("Loading segment #%d with %s.", slot, path);
    clear_segment(slot);
    Slot& s = g_audio.slots[slot];
    if (s.loaded) {
        g_audio.device->DeleteSegment(slot);
        s.loaded = false;
    }
    audio::Wave wave;
    bool found = true;
    if (!ReadWaveFile(path, &wave, &found) || !g_audio.device->CreateSegment(slot, wave)) {
        if (!found) ReportMissingFile("sound", path);
        audio_log("Could not create segment #%d from %s.", slot, path);
        return false;
    }
    s.loaded = true;
    if (!g_audio.device->Download(slot, audiopath)) {
        audio_log("Could not download segment #%d from audiopath %d.", slot, audiopath);
        return false;
    }
    return true;
}

bool play_segment(bool looped, int slot, int audiopath, int volume, int pan) {
    if (!g_audio.open || !check_segment(slot, "play_segment") || !check_audiopath(audiopath, true)) return false;
    Slot& s = g_audio.slots[slot];
    if (!s.loaded) return false;
    bool positional = slot >= 1 && slot < audio::PathCount;
    if (positional && !g_audio.device->SetPan(audiopath, pan)) return false;
    // Set on every play, 0 included: a reused path keeps the last sound's
    // volume otherwise.
    if (!g_audio.device->SetVolume(audiopath, volume)) return false;
    if (!g_audio.device->Play(slot, audiopath, looped)) return false;
    s.startTime = Now();
    s.volume = volume;
    s.pan = pan;
    return true;
}

bool update_segment(int slot, int volume, int pan, bool keepPlaying) {
    if (!g_audio.open || !check_segment(slot, "update_segment") || !check_audiopath(slot, true)) return false;
    Slot& s = g_audio.slots[slot];
    if (!s.loaded) return false;
    if (!keepPlaying) {
        g_audio.device->StopAtBeat(slot);
        return true;
    }
    if (std::abs(volume - s.volume) <= 50 && std::abs(pan - s.pan) <= 50) return true;
    if (slot >= 1) g_audio.device->SetPan(slot, pan);
    if (!g_audio.device->SetVolume(slot, volume)) {
        audio_log("Failed update segment #%d.", slot);
        return false;
    }
    s.volume = volume;
    s.pan = pan;
    audio_note("updated segment #%d.", slot);
    return true;
}

int find_sound_slot(int first, int end, bool takeOldest) {
    int oldest = first;
    for (int i = first; i < end; ++i) {
        const Slot& s = g_audio.slots[i];
        if (!s.loaded) return i;
        if (Since(s.startTime) > 1000 && !g_audio.device->IsPlaying(i)) return i;
        if (s.startTime < g_audio.slots[oldest].startTime) oldest = i;
    }
    return takeOldest ? oldest : NoSoundSlot;
}

bool play_music(const char* fileName) {
    if (!g_audio.open) return false;
    audio_note("play_music(%s)", fileName);
    bool ok = load_segment_wav_file(g_audio.musicFolder, fileName, 0, 0);
    if (!ok) {
        audio_log("...could not load music segment.");
    } else {
        ok = play_segment(true, 0, 0, 0, 0);
        if (!ok) audio_log("...could not play music segment.");
    }
    if (ok) {
        g_audio.musicOn = true;
        audio_note("...play_music() succeeded.");
    } else {
        audio_log("...play_music() failed.");
    }
    return ok;
}

void stop_music() {
    if (!g_audio.open) return;
    g_audio.musicOn = false;
    clear_segment(0);
}

bool is_music_playing() {
    if (!g_audio.open || !g_audio.musicOn) return false;
    if (Since(g_audio.slots[0].startTime) < 6000) return true;
    return g_audio.device->IsPlaying(0);
}

void keep_music_playing() {
    if (g_audio.open && g_audio.musicOn && !is_music_playing()) play_music("music0.wav");
}

bool play_sound_2d(const char* fileName) {
    if (g_listed2D) g_listed2D->emplace_back(fileName ? fileName : "");
    if (!g_audio.open) return false;
    int slot = find_sound_slot(First2DSlot, audio::SlotCount, false);
    if (slot == NoSoundSlot) return false;
    return load_segment_wav_file(g_audio.effectsFolder, fileName, slot, 0) && play_segment(false, slot, 0, 0, 0);
}

int play_sound_3d(const char* fileName, int distance, int pan, bool looped, bool takeOldest) {
    if (!g_audio.open || (distance > 500 && !looped)) return NoSoundSlot;
    int slot = find_sound_slot(1, g_audio.channels, takeOldest);
    if (slot == NoSoundSlot) return slot;
    if (load_segment_wav_file(g_audio.effectsFolder, fileName, slot, slot))
        play_segment(looped, slot, slot, distance * -12, pan);
    return slot;
}

void update_sound_3d(int slot, int distance, int pan, bool keepPlaying) {
    if (g_audio.open) update_segment(slot, distance * -12, pan, keepPlaying);
}

bool stop_sound_3d(int slot) {
    if (!g_audio.open || slot < 1 || slot >= g_audio.channels) return false;
    if (g_audio.slots[slot].loaded) g_audio.device->Stop(slot);
    return true;
}

bool is_segment_playing(int slot) {
    if (!g_audio.open || !check_segment(slot, "is_segment_playing")) return false;
    return g_audio.slots[slot].loaded && g_audio.device->IsPlaying(slot);
}

void stop_all_segments() {
    if (!g_audio.open) return;
    for (int i = 1; i < audio::SlotCount; ++i) {
        Slot& s = g_audio.slots[i];
        s.startTime = 0;
        s.volume = ClearedVolume;
        s.pan = 0;
        if (s.loaded) g_audio.device->Stop(i);
    }
}
