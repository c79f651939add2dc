// The sound facade.
#include "shell/sound_facade.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "battle/options.h"
#include "battle/scenario.h"
#include "core/random.h"
#include "screens/current_screen.h"
#include "shell/audio.h"
#include "shell/camera.h"
#include "shell/direct_input.h"

// clang-format off
const int VoiceCueTable[VoiceCueKinds][3] = {
    {0, 0, 0},
    {1000, 1001, 1002}, {1003, 1004, 1005}, {1006, 1007, 1008}, {1009, 1010, 1011},
    {1012, 1013, 1014}, {1015, 1016, 1017}, {1018, 1019, 1020}, {1021, 1022, 1023},
    {1024, 1025, 1026}, {1027, 1028, 1029}, {1030, 1031, 1032}, {1033, 1034, 1035},
    {1036, 1037, 1038}, {1039, 1040, 1041}, {1042, 1043, 1044}, {1045, 1046, 1047},
    {1100, 1100, 1100}, {1101, 1101, 1101}, {1102, 1102, 1102}, {1103, 1103, 1103},
    {1104, 1105, 1106}, {1107, 1108, 1109}, {1110, 1111, 1112}, {1113, 1114, 1115},
    {1116, 1117, 1118}, {1119, 1120, 1121}, {1122, 1123, 1124}, {1125, 1126, 1127},
    {1128, 1129, 1130},
    {1131, 1131, 1131}, {1132, 1132, 1132}, {1133, 1133, 1133}, {1134, 1134, 1134},
    {1135, 1135, 1135}, {1136, 1136, 1136}, {1137, 1137, 1137},
    {1200, 1200, 1200}, {1201, 1201, 1201}, {1202, 1202, 1202}, {1203, 1203, 1203},
    {1204, 1204, 1204}, {1205, 1205, 1205}, {1206, 1206, 1206},
    {1116, 1117, 1116}, {1119, 1120, 1119}, {1125, 1125, 1125},
};
// clang-format on

namespace {

constexpr float Pi = 3.14159265358979f;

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
    std::snprintf(name, sizeof name, "\\Voice\\%s%s\\%03d.wav", folders[nation], english ? "Eng" : "", id);
    return name;
}

int SoundFacade::DistanceFor(const Vec3& p) {
    Vec3 eye = CameraClass::GetPosition();
    int dx = std::abs(static_cast<int>(eye.x - p.x));
    int dz = std::abs(static_cast<int>(eye.z - p.z));
    return dx > dz ? dx : dz;
}

int SoundFacade::PanFor(const Vec3& p) {
    // The camera's yaw less the heading from the point to the eye, 0 to 2 pi.
    float angle = CameraPanAngle(p);
    int s = static_cast<int>(angle / (Pi / 8));
    static const int pans[] = {0, 500, 500, 1000, 1000, 500, 500, 0, 0, -500, -500, -1000, -1000, -500, -500, 0};
    return s >= 0 && s < 16 ? pans[s] : 0;
}

int SoundFacade::PlayVoice(int id, const Vec3& p, bool looped, bool takeOldest, int nation) {
    if (!BattleRunning()) return 0;
    if (id < 1 || id > 12205 || nation < 0 || nation > 4) return -1;
    std::string name = FileNameFor(id, nation);
    return play_sound_3d(name.c_str(), DistanceFor(p), PanFor(p), looped, takeOldest);
}

int SoundFacade::PlayRandomVoice(int kind, int nation, const Vec3& p, bool looped) {
    if (!BattleRunning()) return 0;
    if (kind < 0 || kind >= VoiceCueKinds) return -1;
    uint32_t r = DrawKitRand();
    return PlayVoice(VoiceCueTable[kind][r % 3], p, looped, true, nation);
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
    stop_music();
    if (CurrentScreenId == InBattleScreenId) {
        if (!TheOptions) return;
        if (TheOptions->ambience == 0) play_music("birds.wav");
        else if (TheOptions->ambience == 1) play_music("amb_gunshotsnobirds(lower).wav");
    } else if (TheOptions && TheOptions->music) {
        play_music("music0.wav");
    }
}
