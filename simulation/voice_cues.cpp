// Voice cues and their counted variant draw.
#include "simulation/voice_cues.h"

#include "core/random.h"
#include "simulation/battle_record.h"
#include "simulation/display_seam.h"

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

int32_t draw_voice_cue(int32_t kind) {
    // Checked ahead of the draw, so a bad kind cannot shift the counted sequence.
    if (kind < 0 || kind >= VoiceCueKinds) return -1;
    const uint32_t r = DrawKitRand();
    // r is unsigned, so the index is 0 to 2: a draw of 7 for kind 1 gives 1001. Rows with three
    // equal ids still spend their draw, and in {1116, 1117, 1116} the first id comes up twice as
    // often.
    return VoiceCueTable[kind][r % 3];
}

namespace {

// Outside a running battle every voice is silent, and no draw is made.
int32_t play_cue_variant(int32_t kind, int32_t nation, const Vec3& at, bool drawn) {
    if (!TheBattleRecord || !TheBattleRecord->running) return 0;
    int32_t id = -1;
    // An unknown kind leaves id at -1 on both paths.
    if (drawn) id = draw_voice_cue(kind);
    else if (kind >= 0 && kind < VoiceCueKinds) id = VoiceCueTable[kind][0];
    // Only negative ids are stopped here; kind 0 yields id 0, which still goes to the display.
    return id < 0 ? -1 : BattleDisplay().PlayVoice(id, at, false, true, nation);
}

}  // namespace

int32_t play_voice_cue(int32_t kind, int32_t nation, const Vec3& at) { return play_cue_variant(kind, nation, at, true); }

// Since nothing is drawn, a machine playing this cue alone keeps its random sequence in step with
// the others.
int32_t play_first_voice_cue(int32_t kind, int32_t nation, const Vec3& at) {
    return play_cue_variant(kind, nation, at, false);
}
