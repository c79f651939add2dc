#pragma once
// The audio layer: one looped music track on slot 0, positional sounds on
// slots 1 to n - 1 (each on its own path, loudness and pan following the
// camera) and six interface sounds on slots 24 to 29. Waves load from the
// music and effects folders at play time. While audio is closed (no music
// files, no sound device) every call does nothing and returns false or 30.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace audio { class Device; }

// The "none" slot of play_sound_3d.
constexpr int NoSoundSlot = 30;

bool open_audio(uint32_t windowId, int channels, const char* musicFolder, const char* effectsFolder,
                const char* firstMusic, bool logging);
bool close_audio();
bool play_music(const char* fileName);
void stop_music();
bool is_music_playing();
// Called every frame by the menu and lobby screens.
void keep_music_playing();
bool play_sound_2d(const char* fileName);
// Returns the slot used (even when loading or playing failed) or 30.
int play_sound_3d(const char* fileName, int distance, int pan, bool looped, bool takeOldest);
void update_sound_3d(int slot, int distance, int pan, bool keepPlaying);
bool stop_sound_3d(int slot);
bool is_segment_playing(int slot);
void stop_all_segments();

// The internal steps, open for tests.
int get_number_of_music_files();
void clear_segment(int slot);
bool load_segment_wav_file(const char* folder, const char* fileName, int slot, int audiopath);
bool play_segment(bool looped, int slot, int audiopath, int volume, int pan);
bool update_segment(int slot, int volume, int pan, bool keepPlaying);
int find_sound_slot(int first, int end, bool takeOldest);

// open_audio takes its device from here (the machine's output by default);
// null restores the default.
using AudioDeviceFactory = std::unique_ptr<audio::Device> (*)();
void SetAudioDeviceFactoryForTest(AudioDeviceFactory factory);
// Tests list every interface sound asked for by its file name, whether
// audio is open or not (null ends the list).
void ListSounds2DForTest(std::vector<std::string>* names);
