// The sound facade.
#include "shell/sound_facade.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "battle/options.h"
#include "battle/scenario.h"
#include "core/angles.h"
#include "services/audio.h"
#include "services/direct_input.h"
#include "ui/current_screen.h"
#include "view/camera.h"

namespace {


// Turns sound ids and world points into the file names, distances and pans that the audio layer's
// positional calls take, and switches music or ambience as the application gains or loses
// activation. Playing a voice needs a running battle; updating, stopping and querying a slot do
// not check for one.
bool BattleRunning() { return TheScenario && TheScenario->running; }

}  // namespace

std::string SoundFacade::FileNameFor(int id, int nation) {
    char name[64];
    if (id >= 1 && id <= 999) {
        std::snprintf(name, sizeof name, "Snd%03d.wav", id);
        return name;
    }
    if (id < 1000 || id > 12205) return {};
    static const char* const folders[] = {"Amr", "Brit", "Can", "Fr", "Ger"};
    if (nation < 0 || nation > 4) return {};
    // Off selects the recordings in English with the accent.
    bool english = (nation == 3 && TheOptions && !TheOptions->french_voices) ||
                   (nation == 4 && TheOptions && !TheOptions->german_voices);
    // The width of 3 is only a minimum, so longer ids print whole: id 1000 for nation 3 with
    // French voices off gives \Voice\FrEng\1000.wav.
    std::snprintf(name, sizeof name, "\\Voice\\%s%s\\%03d.wav", folders[nation], english ? "Eng" : "", id);
    return name;
}

int SoundFacade::DistanceFor(const Vec3& p) {
    Vec3 eye = CameraClass::GetPosition();
    int dx = std::abs(static_cast<int>(eye.x - p.x));
    int dz = std::abs(static_cast<int>(eye.z - p.z));
    // The larger axis difference stands in for the true distance, and height is ignored: 30 by 40
    // gives 40, not 50.
    return dx > dz ? dx : dz;
}

int SoundFacade::PanFor(const Vec3& p) {
    // The camera's yaw less the heading from the point to the eye, 0 to 2 pi.
    float angle = CameraPanAngle(p);
    // Sixteen sectors of 22.5 degrees: a quarter turn falls in sector 4, pan 1000, and three
    // quarters in sector 12, pan -1000.
    int s = static_cast<int>(angle / (Pi / 8));
    static const int pans[] = {0, 500, 500, 1000, 1000, 500, 500, 0, 0, -500, -500, -1000, -1000, -500, -500, 0};
    // A full turn would give index 16, past the table, so it pans to the centre.
    return s >= 0 && s < 16 ? pans[s] : 0;
}

int SoundFacade::PlayVoice(int id, const Vec3& p, bool looped, bool takeOldest, int nation) {
    // Tested before the arguments, so even a bad id returns 0 when no battle runs.
    if (!BattleRunning()) return 0;
    if (id < 1 || id > 12205 || nation < 0 || nation > 4) return -1;
    std::string name = FileNameFor(id, nation);
    return play_sound_3d(name.c_str(), DistanceFor(p), PanFor(p), looped, takeOldest);
}

int SoundFacade::PlayRandomVoice(int kind, int nation, const Vec3& p, bool looped) {
    if (!BattleRunning()) return 0;
    // Drawn only once the battle is known to run, so a refused call uses up no random draw.
    const int id = draw_voice_cue(kind);
    return id < 0 ? -1 : PlayVoice(id, p, looped, true, nation);
}

void SoundFacade::UpdateSound(int slot, const Vec3& p, bool keepPlaying) {
    update_sound_3d(slot, DistanceFor(p), PanFor(p), keepPlaying);
}

void SoundFacade::StopSound(int slot) { stop_sound_3d(slot); }

bool SoundFacade::IsSoundPlaying(int slot) { return slot != NoSoundSlot && is_segment_playing(slot); }

void SoundFacade::OnDeactivate() {
    stop_music();
    stop_all_segments();
}

void SoundFacade::OnActivate() {
    // Stopped first, so a screen or option that starts nothing below stays silent.
    stop_music();
    if (CurrentScreenId == InBattleScreenId) {
        if (!TheOptions) return;
        if (TheOptions->ambience == 0) play_music("birds.wav");
        else if (TheOptions->ambience == 1) play_music("amb_gunshotsnobirds(lower).wav");
    } else if (TheOptions && TheOptions->music) {
        play_music("music0.wav");
    }
}
