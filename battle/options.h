#pragma once
// The game options record: the player's settings, the set-up of the next
// battle and a few in-battle interface states, kept in "options.sav". The
// set-up part travels in save games as a _ScenarioOptionsStreamer.
#include <cstdint>
#include <string>

#include "core/archive.h"
#include "core/object.h"
#include "core/string.h"

namespace QV_AI {

class AIOptionsC : public QV_Util::Object {
    QV_DECLARE_FACTORY_CLASS(AIOptionsC)

public:
    AIOptionsC() { SetDefaults(); }
    AIOptionsC(const AIOptionsC& other);
    AIOptionsC& operator=(const AIOptionsC& other);

    // Every field back to its default; the name "Player", the host address
    // "0.0.0.0", the other texts empty.
    void SetDefaults();

    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetStreamSize() const override;

    // "options.sav" in the installation folder, with every value checked.
    // A missing, short, foreign or corrupt file leaves the record as it is.
    void Load();
    // Writes the record alone into "options.sav"; a failed write leaves the
    // old file whole and says why in why (when given). A second game on an
    // installation another game holds writes nothing: the first writes its
    // options at its end and would replace these.
    bool Save(std::string* why = nullptr) const;

    // The set-up part into and out of a save game. Read takes the first
    // streamer of the archive (false when there is none) and checks every
    // value, since save games come from outside.
    bool WriteScenarioOptions(QV_Util::Archive& archive) const;
    bool ReadScenarioOptions(const QV_Util::Archive& archive);
    // False when the file cannot be read or holds no streamer.
    bool LoadScenarioOptions(const QV_Util::String& path);

    void SetGameMode(int32_t mode);        // 0-3, else 0
    void SetTimeLimit(int32_t timeLimit);  // 0-3, else 3
    // Support delays in ms, clamped to 1000-999000.
    void SetArtillerySupportDelay(uint32_t ms);
    void SetAirSupportDelay(uint32_t ms);
    void SetNavalSupportDelay(uint32_t ms);

    // Folders, paths and the set-up's file mask for the game mode, relative
    // to the installation folder; empty where the mode has none.
    QV_Util::String GetScenarioFolder() const;
    QV_Util::String GetScenarioPath() const;
    QV_Util::String GetSaveFolder() const;
    QV_Util::String GetSavePath() const;
    QV_Util::String GetFileMask() const;

    int32_t version;  // as read; always written as 0
    QV_Util::String player_name;
    QV_Util::String host_address;
    float draw_distance;  // units farther from the camera are not drawn
    // 0 takes textures from the low-resolution folders; whoever sets it
    // hands it to the texture quality switch.
    uint8_t texture_detail;
    uint8_t trees;
    uint8_t unit_marks;       // marks over the units that are not selected
    uint8_t casualty_decals;  // blood under casualties
    uint8_t weather_effects;  // written, but never taken from the file
    uint8_t group_rings;      // written, but never taken from the file
    uint8_t jump_map;
    // In-battle interface states; never stored.
    int32_t overlay_rotation;  // quarter turns 0-3 of the overlay and jump maps
    uint8_t message_panel;
    uint8_t overlay_map_shown;  // order picking then goes through the map
    uint8_t orders_menu;
    int32_t camera_min_height;
    int32_t camera_max_height;
    uint8_t update_while_paused;  // camera keeps moving while paused
    uint8_t auto_pause;
    int32_t auto_pause_interval;  // seconds of game time
    uint8_t music;
    uint8_t unit_voices;
    int32_t ambience;  // -1 none, 0 birds, 1 distant gunfire
    uint8_t german_voices;
    uint8_t french_voices;
    // The set-up of the next battle.
    int32_t side;
    int32_t handicap[2];  // 0-2 per player
    int32_t time_limit;   // 0 15 minutes, 1 30, 2 45, 3 none
    uint8_t no_morale;
    uint8_t fixed_qualities;
    uint8_t enemy_always_visible;
    uint8_t all_locations_win;
    int32_t game_mode;  // 0 battle, 1 operation, 2 campaign, 3 basic training
    int32_t fire_modifier_level;  // 0-9
    uint8_t saved_games;  // the set-up lists saved games, not installed files
    int32_t game_speed;   // 0-2
    QV_Util::String scenario_name;
    QV_Util::String chosen_entry;
    QV_Util::String save_name;
    uint32_t air_delay;  // ms from a support call to its arrival
    uint32_t artillery_delay;
    uint32_t naval_delay;
};
QV_REGISTER_CLASS(AIOptionsC)

}  // namespace QV_AI

// The set-up part of the options as a save game carries it. The game mode,
// scenario, entry and save names are kept; the saved-games flag is not.
class _ScenarioOptionsStreamer : public QV_Util::Object {
    QV_DECLARE_FACTORY_CLASS(_ScenarioOptionsStreamer)

public:
    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetStreamSize() const override;

    int32_t side = -1;
    int32_t handicap[2] = {-1, -1};
    int32_t time_limit = -1;
    uint8_t no_morale = 0;
    uint8_t fixed_qualities = 0;
    uint8_t enemy_always_visible = 0;
    uint8_t all_locations_win = 0;
    int32_t game_mode = -1;
    int32_t fire_modifier_level = -1;
    int32_t game_speed = -1;
    QV_Util::String scenario_name;
    QV_Util::String chosen_entry;
    QV_Util::String save_name;
    uint32_t air_delay = 30000;
    uint32_t artillery_delay = 30000;
    uint32_t naval_delay = 30000;
};
QV_REGISTER_CLASS(_ScenarioOptionsStreamer)

// Null until start-up creates the options record.
extern QV_AI::AIOptionsC* TheOptions;

// The options' overlay-map switch: while the overlay map is shown the
// battlefield takes no mouse input.
bool OverlayMapShown();
