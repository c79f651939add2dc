// The demo's vehicle and gun models and their crew rows.
#include "vehicle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/angles.h"
#include "modelfiles/modelfiles.h"
#include "simulation/anim_rows.h"
#include "tools/lib/model_recipe.h"
#include "tool.h"

namespace vehicle_model {

namespace {

// Build treats this class and those above it as guns and everything below as tanks, including the
// -1 that ReadTypes gives for a missing column.
constexpr int GunClass = 4;
// The frames write their local matrices, so every posing resets them.
constexpr int HierarchyUpdatesFrames = 0x1000;

// Crew set numbers (the row minus the set base).
enum Number { Rest = 1, Walk = 2, TurnA = 4, TurnB = 5, Reload = 6, Aim = 9, Fire = 10, Death = 12, SecondFire = 28,
              BailOut = 29 };

// Collects parts and boxes into the model it refers to. Part returns the new index, which later
// calls pass as parent or as a box's part, so a parent is added before its children. Indices stay
// valid because parts are only appended.
struct Builder {
    Model& m;
    int Part(const std::string& name, int parent, float x, float y, float z, const std::string& tags = "") {
        // The type needs its namespace here, since inside Builder the plain name Part means this
        // method. Box below has the same clash.
        vehicle_model::Part p;
        p.name = name;
        p.parent = parent;
        p.pos[0] = x, p.pos[1] = y, p.pos[2] = z;
        p.tags = tags;
        m.parts.push_back(p);
        return static_cast<int>(m.parts.size()) - 1;
    }
    void Box(const std::string& name, int part, float sx, float sy, float sz, float ax, float ay, float az,
             const std::string& look, bool skinned = false) {
        vehicle_model::Box b;
        b.name = name;
        b.part = part;
        b.size[0] = sx, b.size[1] = sy, b.size[2] = sz;
        b.at[0] = ax, b.at[1] = ay, b.at[2] = az;
        b.look = look;
        b.skinned = skinned;
        m.boxes.push_back(b);
    }
    // A road wheel: its axle (the frame's z) turned across the hull.
    void Wheel(const std::string& name, int parent, float x, float y, float z, float radius, float width, int side,
               const std::string& look) {
        // The tag carries the side and the distance rolled in one turn: radius 0.36 on side 1
        // gives "1 2.262".
        const float circumference = 2.0f * Pi * radius;
        char tags[32];
        std::snprintf(tags, sizeof tags, "%d %.3f", side, circumference);
        const int w = Part(name, parent, x, y, z, tags);
        // The quarter turn about y is stored as a rest angle, which Pose adds to the keys. Recipe
        // writes only the part's position.
        m.parts[static_cast<size_t>(w)].rest[1] = 90.0f;
        // One atomic a wheel frame: each atomic's tags make a wheel entry.
        Box(name, w, 2 * radius, 2 * radius, width, 0, 0, 0, look + " cylinder=z");
    }
};

// The result ends a box line of the recipe, so callers can append further words such as "
// cylinder=z".
std::string Texture(const char* name) { return std::string("color=255,255,255,255 texture=") + name; }

// The weapon of set s, mount k, with its muzzle tag (first group 500 for
// set 1, second group 505 for set 0).
std::string MuzzleTag(const Type& t, int set, int k) {
    // Weapon 7 on set 1, mount 0 gives "500 7"; on set 0, mount 2 it gives "507 7". Zero or less,
    // including the -1 of a missing column, gives an empty tag, for which Recipe writes no
    // userdata.
    const int weapon = t.weapons[set][k];
    if (weapon <= 0) return "";
    return std::to_string((set == 1 ? 500 : 505) + k) + " " + std::to_string(weapon);
}

// TankPose looks up body, turret, main_gun, hull_mg, commander and hatch_commander by name, so a
// part renamed here must be renamed there too. The body has to be added first, because Recipe
// starts the hierarchy at part 0.
void BuildTank(const Type& t, Model& m) {
    Builder b{m};
    const bool ge = t.german;
    const std::string paint = Texture(ge ? "veh_ge_paint" : "veh_us_paint");
    const std::string track = Texture("veh_track");
    const std::string wheel = Texture(ge ? "veh_ge_wheel" : "veh_us_wheel");
    const float width = ge ? 2.9f : 2.6f, length = ge ? 5.9f : 5.6f;
    const int body = b.Part("body", -1, 0, 0, 0);
    // Hull, tracks and the engine deck.
    b.Box("hull", body, width - 0.9f, 0.95f, length, 0, 1.35f, 0, paint);
    b.Box("glacis", body, width - 1.0f, ge ? 0.5f : 0.7f, 0.9f, 0, ge ? 1.1f : 1.2f, length / 2 + 0.2f, paint);
    b.Box("deck", body, width - 0.5f, 0.12f, length - 1.2f, 0, 1.86f, -0.3f, paint);
    for (int s = 0; s < 2; ++s) {
        // Side 0 lies at positive x and side 1 mirrors it. For the German width of 2.9 the tracks
        // are centred at 1.15 and -1.15.
        const float x = (s == 0 ? 1 : -1) * (width / 2 - 0.3f);
        b.Box(s == 0 ? "track_l" : "track_r", body, 0.55f, 0.9f, length + 0.2f, x, 0.48f, 0, track);
        if (ge) b.Box(s == 0 ? "skirt_l" : "skirt_r", body, 0.06f, 0.75f, length - 1.4f, x + (s == 0 ? 0.34f : -0.34f),
                      1.3f, -0.2f, paint);
    }
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 5; ++i) {
            // The track reaches 0.275 out from its centre. A wheel 0.16 wide, set 0.3 out, covers
            // 0.22 to 0.38 and so shows beyond the track's outer face.
            const float x = (s == 0 ? 1 : -1) * (width / 2 - 0.3f) + (s == 0 ? 0.3f : -0.3f);
            // Five wheels are spread evenly between points 0.9 inside the hull ends. A length of
            // 5.9 puts them from -2.05 to 2.05 in steps of 1.025.
            const float z = -length / 2 + 0.9f + static_cast<float>(i) * (length - 1.8f) / 4.0f;
            b.Wheel(std::string(s == 0 ? "wheel_l" : "wheel_r") + std::to_string(i), body, x, 0.4f, z, 0.36f, 0.16f,
                    s + 1, wheel);
        }
    // The turret traverses all round; the main gun rides in it.
    const float turretZ = ge ? -0.1f : -0.3f;
    // Gun, commander and hatch hang below this part, so they follow whenever the turret turns.
    const int turret = b.Part("turret", body, 0, 1.92f, turretZ, "100 360 360");
    if (ge) {
        b.Box("turret", turret, 1.8f, 0.72f, 2.2f, 0, 0.36f, -0.1f, paint);
        b.Box("cupola", turret, 0.6f, 0.25f, 0.6f, 0, 0.82f, -0.85f, paint + " cylinder=y");
    } else {
        b.Box("turret", turret, 1.9f, 0.78f, 2.0f, 0, 0.39f, 0, paint + " cylinder=y");
        b.Box("bustle", turret, 1.3f, 0.55f, 0.6f, 0, 0.32f, -1.05f, paint);
    }
    // The army's mark on both sides of the turret.
    for (int s = 0; s < 2; ++s) {
        // Half the turret's width plus 0.01, so the thin mark straddles the side wall and shows
        // outside it.
        const float x = (s == 0 ? 1 : -1) * (ge ? 0.91f : 0.96f);
        b.Box(s == 0 ? "mark_l" : "mark_r", turret, 0.03f, 0.36f, 0.36f, x, 0.4f, 0, "color=235,235,230,255");
        if (ge) {
            // The cross shares the mark's centre but is 0.04 thick against 0.03. It stands 0.005
            // proud of the white, so their faces do not fall in one plane.
            b.Box(s == 0 ? "cross_l" : "cross_r", turret, 0.04f, 0.32f, 0.1f, x, 0.4f, 0, "color=20,20,20,255");
            b.Box(s == 0 ? "crossbar_l" : "crossbar_r", turret, 0.04f, 0.1f, 0.32f, x, 0.4f, 0, "color=20,20,20,255");
        }
    }
    const int gun = b.Part("main_gun", turret, 0, 0.38f, 1.0f);
    const float barrel = ge ? 3.4f : 2.5f;
    b.Box("mantlet", gun, ge ? 0.7f : 0.9f, 0.5f, 0.3f, 0, 0, 0.05f, paint);
    // A box is placed by its centre, so half the length is added to start the barrel 0.1 ahead of
    // its part. The German one runs from 0.1 to 3.5, its brake from 3.3 to 3.6, and the muzzle
    // part sits at 3.6.
    b.Box("barrel", gun, 0.15f, 0.15f, barrel, 0, 0, barrel / 2 + 0.1f, paint + " cylinder=z");
    if (ge) b.Box("muzzle_brake", gun, 0.24f, 0.2f, 0.3f, 0, 0, barrel + 0.05f, paint);
    // A child of the gun, so it recoils along with the barrel.
    const int breech = b.Part("breech", gun, 0, 0, -0.35f, "200");
    b.Box("breech", breech, 0.35f, 0.35f, 0.5f, 0, 0, 0, "color=70,70,66,255");
    b.Part("muzzle_main", gun, 0, 0, barrel + 0.2f, MuzzleTag(t, 1, 0));
    // The commander stands in his hatch.
    const int commander = b.Part("commander", turret, ge ? 0.0f : 0.4f, 0.78f, ge ? -0.85f : -0.45f, "1500");
    const std::string uniform = Texture(ge ? "ge_skin_export" : "us_skin_export");
    b.Box("commander", commander, 0.46f, 0.55f, 0.3f, 0, 0.27f, 0, uniform);
    b.Box("commander_head", commander, 0.24f, 0.28f, 0.24f, 0, 0.7f, 0, Texture("Qv_face_export"));
    const int lid = b.Part("hatch_commander", turret, ge ? 0.0f : 0.4f, 0.8f, ge ? -1.2f : -0.8f, "2000");
    // Shifted back by half its depth, so the part's origin lies on the lid's front edge and the
    // BailOut turn swings the lid about that edge.
    b.Box("hatch_commander", lid, 0.6f, 0.06f, 0.6f, 0, 0.03f, -0.3f, paint);
    // The hull machine gun looks out of the glacis.
    const int mg = b.Part("hull_mg", body, ge ? -0.6f : 0.6f, 1.45f, length / 2 + 0.55f, "105 30 30");
    b.Box("hull_mg_ball", mg, 0.24f, 0.24f, 0.2f, 0, 0, 0, paint + " cylinder=z");
    b.Box("hull_mg", mg, 0.06f, 0.06f, 0.55f, 0, 0, 0.3f, "color=40,40,36,255 cylinder=z");
    b.Part("muzzle_mg", mg, 0, 0, 0.6f, MuzzleTag(t, 0, 0));
    const int driver = b.Part("hatch_driver", body, ge ? 0.6f : -0.6f, 1.93f, length / 2 - 1.3f, "3000");
    b.Box("hatch_driver", driver, 0.55f, 0.06f, 0.5f, 0, 0.03f, 0, paint);
    // Any further weapon of the type gets a muzzle on the turret.
    for (int set = 0; set < 2; ++set)
        for (int k = 0; k < 4; ++k) {
            // Mount 0 of both sets already has its muzzle, on the main gun and on the hull machine
            // gun.
            if (k == 0) continue;
            const std::string tag = MuzzleTag(t, set, k);
            if (!tag.empty()) b.Part("muzzle_" + std::to_string(set) + std::to_string(k), turret, 0.4f, 0.3f, 1.2f, tag);
        }
}

// A crewman of the gun: seven bones below the carriage, his boxes skinned
// to them in the model's space.
void Crewman(Builder& b, int body, int n, float x, float z, const std::string& uniform) {
    // GunPose builds the same names from "crew", the number and the bone, so the pattern must
    // match in both places.
    const std::string c = "crew" + std::to_string(n) + "_";
    // Bone positions are relative to their parent, while the skinned boxes below are placed in the
    // model's space. The body sits at the origin, so x and z serve for both. Moving a bone means
    // moving its box by hand as well.
    const int pelvis = b.Part(c + "pelvis", body, x, 0.95f, z);
    const int chest = b.Part(c + "chest", pelvis, 0, 0.2f, 0);
    const int head = b.Part(c + "head", chest, 0, 0.5f, 0);
    const int larm = b.Part(c + "larm", chest, 0.24f, 0.4f, 0);
    const int rarm = b.Part(c + "rarm", chest, -0.24f, 0.4f, 0);
    const int lleg = b.Part(c + "lleg", pelvis, 0.1f, -0.05f, 0);
    const int rleg = b.Part(c + "rleg", pelvis, -0.1f, -0.05f, 0);
    const float y = 0.95f;
    b.Box(c + "hips", pelvis, 0.38f, 0.24f, 0.24f, x, y, z, uniform, true);
    b.Box(c + "torso", chest, 0.44f, 0.52f, 0.26f, x, y + 0.45f, z, uniform, true);
    b.Box(c + "head", head, 0.22f, 0.26f, 0.22f, x, y + 0.82f, z, Texture("Qv_face_export"), true);
    // The arm bone is at height 0.95 + 0.2 + 0.4 = 1.55. The box, centred at 1.26 and 0.58 high,
    // has its top there, so the arm turns about the shoulder.
    b.Box(c + "larm", larm, 0.12f, 0.58f, 0.12f, x + 0.24f, y + 0.31f, z, uniform, true);
    b.Box(c + "rarm", rarm, 0.12f, 0.58f, 0.12f, x - 0.24f, y + 0.31f, z, uniform, true);
    // The top of the leg box is at 0.9, the height of its bone, so it turns about the hip; the
    // foot ends at 0.02.
    b.Box(c + "lleg", lleg, 0.16f, 0.88f, 0.16f, x + 0.1f, y - 0.49f, z, uniform, true);
    b.Box(c + "rleg", rleg, 0.16f, 0.88f, 0.16f, x - 0.1f, y - 0.49f, z, uniform, true);
}

void BuildGun(const Type& t, Model& m) {
    Builder b{m};
    // Pose picks GunPose over TankPose by this flag, and the two look up different part names.
    m.gun = true;
    const bool ge = t.german;
    const std::string paint = Texture(ge ? "veh_ge_paint" : "veh_us_paint");
    const float barrel = ge ? 3.2f : 2.8f;
    const int body = b.Part("body", -1, 0, 0, 0);
    b.Box("axle", body, 1.6f, 0.14f, 0.2f, 0, 0.45f, 0, paint);
    b.Box("carriage", body, 0.7f, 0.35f, 1.2f, 0, 0.65f, -0.1f, paint);
    b.Box("trail_l", body, 0.16f, 0.16f, 2.4f, 0.35f, 0.3f, -1.6f, paint);
    b.Box("trail_r", body, 0.16f, 0.16f, 2.4f, -0.35f, 0.3f, -1.6f, paint);
    for (int s = 0; s < 2; ++s)
        b.Wheel(s == 0 ? "wheel_l" : "wheel_r", body, s == 0 ? 0.88f : -0.88f, 0.45f, 0, 0.45f, 0.18f, s + 1,
                Texture(ge ? "veh_ge_wheel" : "veh_us_wheel"));
    // Hung on the body and not on the barrel, so the shield stays still while the gun recoils.
    const int shield = b.Part("shield", body, 0, 0.55f, 0.35f);
    b.Box("shield", shield, 1.9f, ge ? 1.1f : 1.0f, 0.06f, 0, 0.5f, 0, paint);
    const int gun = b.Part("barrel", body, 0, 0.95f, 0.1f);
    b.Box("barrel", gun, 0.13f, 0.13f, barrel, 0, 0, barrel / 2 - 0.2f, paint + " cylinder=z");
    b.Box("recuperator", gun, 0.22f, 0.2f, 1.2f, 0, -0.15f, 0.3f, paint);
    if (ge) b.Box("muzzle_brake", gun, 0.22f, 0.18f, 0.28f, 0, 0, barrel - 0.2f, paint);
    const int breech = b.Part("breech", gun, 0, 0, -0.45f, "200");
    b.Box("breech", breech, 0.34f, 0.34f, 0.5f, 0, 0, 0, "color=70,70,66,255");
    // The weapon comes from set 0 here, while the tank's main gun takes set 1, so this tag begins
    // with 505.
    b.Part("muzzle", gun, 0, 0, barrel - 0.1f, MuzzleTag(t, 0, 0));
    // Gunner and loader at the breech, two men on the trails.
    const std::string uniform = Texture(ge ? "ge_skin_export" : "us_skin_export");
    // The numbers matter to GunPose: man 1 loads and man 0 waits or aims. Its loops expect men 0
    // to 3 to exist.
    Crewman(b, body, 0, 0.65f, -0.7f, uniform);
    Crewman(b, body, 1, -0.65f, -0.8f, uniform);
    Crewman(b, body, 2, 0.5f, -2.3f, uniform);
    Crewman(b, body, 3, -0.5f, -2.3f, uniform);
}

float Smooth(float t) {
    // Clamping lets callers pass shifted ratios: the value stays 0 before a movement starts and 1
    // after it ends. Between them the curve starts and stops without a jerk; 0.25 gives about
    // 0.156.
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Offsets from the rest pose: degrees and a move.
struct Delta {
    // Pose starts each part at zero, so a case sets only what moves and the other parts keep their
    // rest pose.
    float rot[3] = {0, 0, 0};
    float move[3] = {0, 0, 0};
};

void TankPose(const Model& m, int n, const motion::Row& row, float t, float u, std::vector<Delta>& d) {
    // Find answers 0 for an unknown name, so a misspelt part here would move the body and the
    // whole model with it.
    const auto at = [&](const char* name) -> Delta& { return d[static_cast<size_t>(m.Find(name))]; };
    // Fire frame 5 falls at 0.335 seconds.
    const float fire = static_cast<float>(row.fireFrame) * motion::FrameSeconds;
    // Nothing before the shot, 1 at its instant, then a decay to about 0.37 after 0.15 seconds.
    // With fire frame 0 the kick comes at the start of the row.
    const float kick = t < fire ? 0.0f : std::exp(-(t - fire) / 0.15f);
    switch (n) {
    case Fire:
        // The gun recoils into the turret and runs out again; the hull rocks.
        at("main_gun").move[2] = -0.4f * kick;
        // Positive turns about x dip the front, as in the drooping gun of Death, so this negative
        // one lifts the bow.
        at("body").rot[0] = -1.5f * kick;
        break;
    case SecondFire:
        // The sine's absolute value keeps the gun at or behind its rest place while it rattles,
        // and kick fades the rattle out.
        at("hull_mg").move[2] = -0.04f * kick * std::fabs(std::sin(40.0f * t));
        break;
    case Walk:
        // Whole numbers of swings, 3 here and 2 for the pitch below, bring the last frame back to
        // the first, so the row can repeat without a jump.
        at("body").move[1] = 0.02f * std::sin(2.0f * Pi * 3.0f * u);
        at("body").rot[0] = 0.4f * std::sin(2.0f * Pi * 2.0f * u);
        break;
    case BailOut: {
        // The lid flies open, the commander climbs out and drops beside the hull.
        at("hatch_commander").rot[0] = -110.0f * Smooth(u / 0.2f);
        // The climb runs from 0.15 to 0.45 of the row and the way out from 0.45 to 0.9, so he is
        // clear of the hatch before he moves sideways. His height change ends at 0.7 - 2.6 = -1.9.
        const float up = Smooth((u - 0.15f) / 0.3f), out = Smooth((u - 0.45f) / 0.45f);
        at("commander").move[1] = 0.7f * up - 2.6f * out;
        at("commander").move[0] = 1.9f * out;
        break;
    }
    case Death:
        // The gun droops, the commander slumps, the hull settles.
        at("main_gun").rot[0] = 7.0f * Smooth(u / 0.6f);
        // Smooth holds at 1 once its time is up, so the slump is complete at half the row and
        // stays to the end.
        at("commander").rot[0] = 45.0f * Smooth(u / 0.5f);
        at("commander").move[1] = -0.35f * Smooth(u / 0.5f);
        at("body").move[1] = -0.08f * Smooth(u);
        at("turret").rot[2] = 2.0f * Smooth(u);
        break;
    default:
        // Numbers without a case of their own, such as Rest, Aim and Reload, get this sway. It
        // makes one full swing and so ends where it began.
        at("commander").rot[0] = 2.0f * std::sin(2.0f * Pi * u);
        break;
    }
}

void GunPose(const Model& m, int n, const motion::Row& row, float t, float u, std::vector<Delta>& d) {
    const auto at = [&](const std::string& name) -> Delta& { return d[static_cast<size_t>(m.Find(name))]; };
    const auto man = [&](int i, const char* bone) -> Delta& { return at("crew" + std::to_string(i) + "_" + bone); };
    const float fire = static_cast<float>(row.fireFrame) * motion::FrameSeconds;
    const float kick = t < fire ? 0.0f : std::exp(-(t - fire) / 0.12f);
    switch (n) {
    case Walk: case TurnA: case TurnB:
        // Pushing: every man leans into the gun, arms out, legs stepping.
        for (int i = 0; i < 4; ++i) {
            // Adding the man's number shifts his phase by one radian, so the four do not step
            // together. Two full swings let the row repeat.
            const float step = std::sin(2.0f * Pi * 2.0f * u + static_cast<float>(i));
            man(i, "chest").rot[0] = 25.0f;
            man(i, "larm").rot[0] = man(i, "rarm").rot[0] = -75.0f;
            man(i, "lleg").rot[0] = 25.0f * step;
            man(i, "rleg").rot[0] = -25.0f * step;
        }
        break;
    case Reload: {
        // The loader swings a round up into the breech; the gunner waits.
        const float swing = std::fabs(std::sin(Pi * u));
        // swing is 0 at both ends of the row and 1 in the middle, so the loader bends in and is
        // upright again by the last frame.
        man(1, "chest").rot[0] = 30.0f * swing;
        man(1, "larm").rot[0] = man(1, "rarm").rot[0] = -95.0f * swing;
        man(0, "chest").rot[0] = 15.0f;
        break;
    }
    case Aim:
        // Ends in the bent pose and does not return: the chest is at 30 degrees on the last frame.
        man(0, "chest").rot[0] = 30.0f * Smooth(u);
        man(0, "rarm").rot[0] = -60.0f * Smooth(u);
        break;
    case Fire: case SecondFire:
        // Breech, recuperator and muzzle belong to this part and slide back with it.
        at("barrel").move[2] = -0.45f * kick;
        for (int i = 0; i < 4; ++i) {
            // The men stand bent by 15 degrees; the shot throws them up to 3, and they sink back
            // as kick fades.
            man(i, "chest").rot[0] = 15.0f - 12.0f * kick;
            man(i, "head").rot[0] = -15.0f * kick;
        }
        break;
    case Death:
        // The crew go down: each falls back onto the ground by three quarters of the row.
        for (int i = 0; i < 4; ++i) {
            // Each man starts 0.05 of the row after the one before. Man 3 falls from 0.15 to 0.75,
            // the last to finish.
            const float down = Smooth((u - 0.05f * static_cast<float>(i)) / 0.6f);
            // The pelvis is the top bone of a man, so turning it lays down his whole figure. The
            // move below brings it from 0.95 to 0.15 above the ground.
            man(i, "pelvis").rot[0] = -90.0f * down;
            man(i, "pelvis").move[1] = -0.8f * down;
            man(i, "larm").rot[2] = 60.0f * down;
            man(i, "rarm").rot[2] = -60.0f * down;
        }
        break;
    default:
        for (int i = 0; i < 4; ++i) {
            man(i, "chest").rot[0] = 10.0f + 2.0f * std::sin(2.0f * Pi * u + static_cast<float>(i));
            man(i, "head").rot[1] = 10.0f * std::sin(Pi * u + static_cast<float>(i));
        }
        break;
    }
}

}  // namespace

int Model::Find(const std::string& name) const {
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].name == name) return static_cast<int>(i);
    // An unknown name yields part 0, the body. The index stays usable for any built model, but a
    // wrong name goes unnoticed.
    return 0;
}

Model Build(const Type& type) {
    Model m;
    if (type.vehicleClass >= GunClass)
        BuildGun(type, m);
    else
        BuildTank(type, m);
    return m;
}

// Parts are written in index order with their index as node number, and Pose fills its keys in
// that same order. This ties an animation to its model, so adding or moving a part calls for
// writing both again.
std::string Recipe(const Model& m) {
    std::ostringstream r;
    r << "frame root\n";
    for (size_t i = 0; i < m.parts.size(); ++i) {
        const Part& p = m.parts[i];
        // Parents are referred to by name, so part names must be unique within a model. A parent
        // of -1 becomes the root frame.
        r << "frame " << p.name << " parent=" << (p.parent < 0 ? "root" : m.parts[static_cast<size_t>(p.parent)].name)
          << " pos=" << p.pos[0] << "," << p.pos[1] << "," << p.pos[2] << " node=" << i << "\n";
        if (!p.tags.empty()) {
            std::string words = p.tags;
            // Spaces separate the words of a recipe line, so a tag must not hold any: "100 360
            // 360" is written as 100,360,360.
            std::replace(words.begin(), words.end(), ' ', ',');
            r << "userdata " << p.name << " tag words=" << words << "\n";
        }
    }
    r << "hierarchy " << m.parts[0].name << " flags=" << HierarchyUpdatesFrames << "\n";
    for (const Box& b : m.boxes) {
        // Skinned boxes hang on the root because their positions are in the model's space; the
        // bone that moves them is named by skin= instead.
        const std::string frame = b.skinned ? "root" : m.parts[static_cast<size_t>(b.part)].name;
        r << "box " << b.name << " frame=" << frame << " size=" << b.size[0] << "," << b.size[1] << "," << b.size[2]
          << " at=" << b.at[0] << "," << b.at[1] << "," << b.at[2] << " " << b.look;
        if (b.skinned) r << " skin=" << m.parts[static_cast<size_t>(b.part)].name;
        r << "\n";
    }
    return r.str();
}

// The caller's out must have room for one key per part. t is in seconds, and u below is the share
// of the row from 0 to 1.
void Pose(const Model& m, int number, const motion::Row& row, float t, motion::BoneKey* out) {
    std::vector<Delta> d(m.parts.size());
    // 20 frames span 19 steps, 1.273 seconds. The lower limit of one step keeps rows of one or no
    // frames from dividing by zero.
    const float length = std::max(static_cast<float>(row.frames - 1) * motion::FrameSeconds, motion::FrameSeconds);
    const float u = std::clamp(t / length, 0.0f, 1.0f);
    if (m.gun)
        GunPose(m, number, row, t, u, d);
    else
        TankPose(m, number, row, t, u, d);
    for (size_t i = 0; i < m.parts.size(); ++i) {
        const Part& p = m.parts[i];
        float degrees[3];
        for (int k = 0; k < 3; ++k) {
            // Angles are added as degrees before the conversion, so a wheel no pose touches still
            // gets its 90 about y.
            degrees[k] = p.rest[k] + d[i].rot[k];
            out[i].translation[k] = p.pos[k] + d[i].move[k];
        }
        motion::Quaternion(degrees, out[i].rotation);
    }
}

}  // namespace vehicle_model

namespace {

constexpr int CrewSetRows = 30;  // rows of one crew set of the demo's animation table

// The types of a vehicle table by the names of its header's columns.
bool ReadTypes(const std::string& path, std::vector<vehicle_model::Type>& types) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::map<std::string, size_t> column;
    std::string line;
    for (int n = 0; std::getline(in, line); ++n) {
        // The file is read as binary, so a carriage return would otherwise cling to the last field
        // and spoil the last column's name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> f = SplitTabs(line);
        if (n < 3) {
            // The first three lines all count as header. emplace keeps the first entry, so a name
            // repeated further on does not move its column.
            for (size_t i = 0; i < f.size(); ++i) column.emplace(f[i], i);
            continue;
        }
        const auto value = [&](const std::string& name) {
            auto it = column.find(name);
            // A missing column or a line too short gives -1, while text that is no number gives 0.
            return it != column.end() && it->second < f.size() ? std::atoi(f[it->second].c_str()) : -1;
        };
        vehicle_model::Type t;
        t.model = value("ModelClass");
        t.vehicleClass = value("Class");
        t.german = value("TypeCode") >= 12000;
        // The columns are named W0_0 to W1_3, set first and mount second.
        for (int set = 0; set < 2; ++set)
            for (int k = 0; k < 4; ++k)
                t.weapons[set][k] = value(std::string("W").append(std::to_string(set)).append("_").append(std::to_string(k)));
        // Drops lines without a usable model id, such as blank ones, whose value is -1.
        if (t.model > 1000) types.push_back(t);
    }
    return true;
}

}  // namespace

// All tables are read before anything is written, so an unreadable one leaves the models folder
// untouched. A later failure returns 1 and keeps the files already written.
int WriteVehicles(const std::vector<std::string>& vehicleTables, const std::vector<std::string>& animTables,
                  const std::string& modelsFolder) {
    std::vector<vehicle_model::Type> types;
    for (const std::string& t : vehicleTables)
        if (!ReadTypes(t, types)) {
            std::printf("qova-model: %s: cannot be read\n", t.c_str());
            return 1;
        }
    std::map<int, motion::Row> rows;
    if (!ReadAnimationTables(animTables, rows)) return 1;
    const std::filesystem::path root(modelsFolder);
    int models = 0, animations = 0;
    for (const vehicle_model::Type& type : types) {
        // This one model feeds both the recipe and the poses below, which keeps their node numbers
        // in step.
        const vehicle_model::Model model = vehicle_model::Build(type);
        const std::filesystem::path out = root / "vehicle" / (std::to_string(type.model) + ".dff");
        modelfiles::ClumpRecord clump;
        std::string error;
        if (!modelfiles::ParseModelRecipe(vehicle_model::Recipe(model), clump, error)) {
            std::printf("qova-model: %s: %s\n", out.string().c_str(), error.c_str());
            return 1;
        }
        std::filesystem::create_directories(out.parent_path());
        if (!modelfiles::WriteClumpFile(out.string(), clump)) {
            std::printf("qova-model: %s: %s\n", out.string().c_str(), modelfiles::PendingModelErrorText().c_str());
            return 1;
        }
        ++models;
        // The crew set starts one below the model id.
        const int base = type.model - 1;
        // Model 5001 has base 5000 and takes rows 5000 to 5029; row 5010 becomes number 10, Fire.
        // Numbers missing from the tables are passed over.
        for (auto it = rows.lower_bound(base); it != rows.end() && it->first < base + CrewSetRows;
             ++it) {
            const motion::Row& row = it->second;
            const std::string name = anim_row::file_name(row.id, true);
            const float duration = static_cast<float>(std::max(row.frames - 1, 0)) * motion::FrameSeconds;
            const int number = row.id - base;
            // Must equal the number of parts, since Pose writes that many keys for each sampled
            // frame.
            const int nodes = static_cast<int>(model.parts.size());
            if (!motion::WriteSampled(PlaceInModels(root, name).string(), row.frames, duration, nodes,
                                      [&](float t, motion::BoneKey* keys) { vehicle_model::Pose(model, number, row, t, keys); })) {
                std::printf("qova-model: %s: %s\n", name.c_str(), modelfiles::PendingModelErrorText().c_str());
                return 1;
            }
            ++animations;
        }
    }
    std::printf("qova-model: %d vehicle models and %d crew animations written\n", models, animations);
    return 0;
}
