// The battle state's field list, its hash and its text dump.
#include "battle/state_hash.h"

#include <xxhash.h>

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "battle/scenario.h"
#include "battle/state_fields.h"
#include "battlefield/buildings.h"
#include "battlefield/sector_map.h"
#include "battlefield/terrain_map.h"
#include "battlefield/victory_flags.h"
#include "core/random.h"
#include "kit/random.h"
#include "simulation/anim_rows.h"
#include "simulation/battle_tables.h"
#include "simulation/countdown_timer_pool.h"
#include "simulation/full_group.h"
#include "simulation/movement_grid.h"
#include "simulation/net_turns.h"
#include "simulation/path_finder.h"
#include "simulation/rounds_in_flight.h"
#include "simulation/soldier.h"
#include "simulation/team.h"
#include "simulation/vehicle.h"

namespace {

// One visit function for each part number, null until register_battle_state_part sets it. The
// parts lie above the battle, so they hand in a function instead of being called by name from
// here.
battle_state_part_visit g_parts[int(battle_state_part::count)] = {};

// A timer is written as two fields under its own name. The watch contributes what GetElapsed
// returns at the moment of the visit, so the time at which the list is walked can matter to the
// hash.
void visit(StateFields& f, const char* n, IntervalTimer& t) {
    f.enter(n);
    f.watch("watch", t.StopwatchField());
    f("interval", t.IntervalField());
    f.leave();
}

void visit(StateFields& f, const char* n, unit_timer& t) {
    f.enter(n);
    f.watch("watch", t.watch);
    f("period", t.period);
    f.leave();
}

// One layout serves both uses of an order: a queue slot passes its number and is dumped as
// slot[2], while own_order passes none and is dumped without brackets.
void visit(StateFields& f, const char* n, AIGroupOrder& o, int32_t i = -1) {
    f.enter(n, i);
    f("valid", o.valid);
    f("kind", o.kind);
    f("value", o.value);
    f("start_point", o.start_point);
    f("destination", o.destination);
    f("facing", o.facing);
    f("range", o.range);
    f("arc", o.arc);
    f("target_group", o.target_group);
    f.leave();
}

void visit(StateFields& f, AIGroupOrderList& l) {
    f.enter("orders");
    // The loop runs over the whole array, not up to count, so what a finished order leaves in a
    // later slot is part of the state too. Code that drops an order must leave the same leftovers
    // on each machine for the hashes to agree.
    for (int32_t i = 0; i < AIGroupOrderList::MaxSlots; ++i) visit(f, "slot", l.slots[i], i);
    f("count", l.count);
    f("current", l.current);
    f("replan", l.replan);
    f("follow_player_orders", l.follow_player_orders);
    visit(f, "own_order", l.own_order);
    // The cast hands over the field's own byte and address in the one-byte unsigned form, so the
    // field has to stay one byte wide.
    f("arrived", reinterpret_cast<uint8_t&>(l.arrived));
    f("contact", l.contact);
    f.enter("morale");
    f("state", l.morale.state);
    f("previous_state", l.morale.previous_state);
    f.watch("check_watch", l.morale.check_watch);
    f("check_interval", l.morale.check_interval);
    f("target_group", l.morale.target_group);
    f.leave();
    f.leave();
}

// Groups and teams share this form. The array is taken by reference with its size in the type, so
// an array of another length does not compile. Entries past the count are written as well, and the
// count follows them.
void visit(StateFields& f, group_waypoint (&w)[GroupWaypoints], int32_t& count) {
    for (int32_t i = 0; i < GroupWaypoints; ++i) {
        f.enter("waypoint", i);
        f("point", w[i].point);
        f("move_kind", w[i].move_kind);
        f("extra", w[i].extra);
        f.leave();
    }
    f("waypoint_count", count);
}

// Pointers to other records go through link, which writes the target's index, or -1 for null.
// Addresses differ from run to run and would make equal battles hash differently. A link is not
// followed, so records that point at each other cause no endless walk.
void visit(StateFields& f, full_group& g) {
    f("archive_version", g.archive_version);
    f.link("next_group", g.next_group);
    f.link("first_team", g.first_team);
    f.link("first_unit", g.first_unit);
    f("index", g.index);
    f("side", g.side);
    f("owning_player", g.owning_player);
    f("group_entry", g.group_entry);
    f("army_code", g.army_code);
    f("type_index", g.type_index);
    f("role_index", g.role_index);
    f("index_tail", g.index_tail);
    visit(f, g.waypoints, g.waypoint_count);
    f("centre", g.centre);
    f("centre_valid", g.centre_valid);
    f("destination", g.destination);
    f("start_position", g.start_position);
    // The size of the whole buffer is passed, so the hash also takes the bytes after the
    // terminator, while the dump stops at it. Two names that read alike in the dump can therefore
    // still hash differently, and code that sets a name should fill the rest of the buffer in a
    // fixed way.
    f.text("type_name", g.type_name, sizeof g.type_name);
    f("type_row", g.type_row);
    f("type_code", g.type_code);
    f("slot_lists", g.slot_lists);
    f("setup_values", g.setup_values);
    f.link("group_vehicle", g.group_vehicle);
    f.watch("under_fire_watch", g.under_fire_watch);
    f("under_fire_period", g.under_fire_period);
    f("team_count", g.team_count);
    f("member_count", g.member_count);
    f("status", g.status);
    f("strength_count", g.strength_count);
    f("active_count", g.active_count);
    f("alive_count", g.alive_count);
    f("movement_values", g.movement_values);
    f("highest_stance", g.highest_stance);
    f("average_morale", g.average_morale);
    f("strength", g.strength);
    f("initial_strength", g.initial_strength);
    f("condition", g.condition);
    f("armour_class", g.armour_class);
    f("may_attack", g.may_attack);
    f("may_smoke", g.may_smoke);
    f("may_move", g.may_move);
    f("engaged", g.engaged);
    f("enemy_point", g.enemy_point);
    f.link("attacker_team", g.attacker_team);
    f("enemy_bearing", g.enemy_bearing);
    f("under_fire", g.under_fire);
    f.link("focus_group", g.focus_group);
    f("last_engagement_ms", g.last_engagement_ms);
    f("fire_unable_since_ms", g.fire_unable_since_ms);
    visit(f, g.orders);
}

void visit(StateFields& f, team& t) {
    f("in_use", t.in_use);
    f("index", t.index);
    f("group", t.group);
    f("group_entry", t.group_entry);
    f("vehicle_index", t.vehicle_index);
    f("further_entry", t.further_entry);
    f("side", t.side);
    f("owning_player", t.owning_player);
    f("army_code", t.army_code);
    f("type_index", t.type_index);
    f("role_index", t.role_index);
    f("index_tail", t.index_tail);
    f("vehicle_kind", t.vehicle_kind);
    visit(f, t.waypoints, t.waypoint_count);
    f.link("next_team", t.next_team);
    f.link("next_in_group", t.next_in_group);
    f.link("first_member", t.first_member);
    f("quality_class", t.quality_class);
    f("category", t.category);
    f("armed", t.armed);
    f("engaged", t.engaged);
    f("enemy_point", t.enemy_point);
    f("facing", t.facing);
    f("last_engagement_ms", t.last_engagement_ms);
    f("centre", t.centre);
    f("destination", t.destination);
    f("start_position", t.start_position);
    f("centre_valid", t.centre_valid);
    f("member_slots", t.member_slots);
    // The array form has no writer for pointers, so each member is linked by hand under its
    // position. Places without a man show -1, and the places past ordered_count are written too.
    for (int32_t i = 0; i < MaxTeamMembers; ++i) f.link("ordered_members", t.ordered_members[i], i);
    f("ordered_count", t.ordered_count);
    f.link("team_vehicle", t.team_vehicle);
    f("armour_class", t.armour_class);
    f.text("setup_name", t.setup_name, sizeof t.setup_name);
    f("setup_type_row", t.setup_type_row);
    f("setup_lists", t.setup_lists);
    f("setup_values", t.setup_values);
    f("status", t.status);
    f.enter("task");
    f("state", t.task.state);
    f("target_point", t.task.target_point);
    f("target_team", t.task.target_team);
    f("target_side", t.task.target_side);
    f.leave();
    f("member_count", t.member_count);
    visit(f, t.orders);
}

void visit(StateFields& f, fire_state& s) {
    f.enter("fire");
    f("fire_slot", s.fire_slot);
    f("ammo_type", s.ammo_type);
    f("weapon_kind", s.weapon_kind);
    f("indirect", s.indirect);
    f("target_unit", s.target_unit);
    f("target_vehicle", s.target_vehicle);
    f("target_team", s.target_team);
    f("target_group", s.target_group);
    f("target_side", s.target_side);
    f("last_target", s.last_target);
    f("target_cell_x", s.target_cell_x);
    f("target_cell_z", s.target_cell_z);
    f("shots_fired", s.shots_fired);
    f("obscurement", s.obscurement);
    f("range", s.range);
    f("bearing_deg", s.bearing_deg);
    f("bearing", s.bearing);
    f("target_concealment", s.target_concealment);
    f("target_cover", s.target_cover);
    f("effect", s.effect);
    f("target_point", s.target_point);
    f("to_target", s.to_target);
    f("distance", s.distance);
    f("aim_point", s.aim_point);
    f("firing", s.firing);
    f("cooldown_ms", s.cooldown_ms);
    f.watch("stopwatch", s.stopwatch);
    f("burst_length", s.burst_length);
    f("hit_pending", s.hit_pending);
    f("rounds_left", s.rounds_left);
    f.leave();
}

void visit(StateFields& f, anim_state& a) {
    f.enter("anim");
    f("model_time", a.model_time);
    f("companion_model", a.companion_model);
    f("flash_scale", a.flash_scale);
    f("stance", a.stance);
    f("previous_stance", a.previous_stance);
    f("stance_target", a.stance_target);
    f("animation_id", a.animation_id);
    f("override_animation", a.override_animation);
    f("common_animation", a.common_animation);
    f("override_flag", a.override_flag);
    f("speed_factor_a", a.speed_factor_a);
    f("speed_factor_b", a.speed_factor_b);
    f("tick_speed_factor", a.tick_speed_factor);
    f("speed_ramp", a.speed_ramp);
    f("ramp_limit", a.ramp_limit);
    f("turn_direction", a.turn_direction);
    f("animation_length", a.animation_length);
    f("animation_time", a.animation_time);
    f("time_per_frame", a.time_per_frame);
    f("frame_index", a.frame_index);
    f("pending_time", a.pending_time);
    f("last_applied_frame", a.last_applied_frame);
    f("inserted_animation", a.inserted_animation);
    f("play_direction", a.play_direction);
    f("direction_field", a.direction_field);
    f("blend_duration", a.blend_duration);
    f("blend_time_left", a.blend_time_left);
    f("turn_rate", a.turn_rate);
    f("model_id", a.model_id);
    f("animation_row", a.animation_row);
    f("node_count", a.node_count);
    // The bound is the size of the array, not node_count, so nodes beyond the count in use still
    // take part in the hash.
    for (int32_t i = 0; i < int32_t(std::size(a.nodes)); ++i) {
        f.enter("node", i);
        f("reals", a.nodes[i].reals);
        f("words", a.nodes[i].words);
        f.leave();
    }
    f("last_whole_frame", a.last_whole_frame);
    f("frame_time", a.frame_time);
    f("fired", a.fired);
    f("face_variant", a.face_variant);
    f("blood_turn", a.blood_turn);
    f("blood_distance", a.blood_distance);
    f("blood_index", a.blood_index);
    f.leave();
}

// The presence byte keeps a missing path apart from an empty one: a null path adds a single 0 byte
// and ends, an empty one adds 1, its length and a point count of 0. Soldiers and vehicles both use
// it.
void visit_path(StateFields& f, path_request* p) {
    f.presence("path", p != nullptr);
    if (!p) return;
    f.enter("path");
    f("path_length", p->path_length);
    // The point count goes ahead of the points. Without it, the hash could not tell where a path
    // of varying length ends and the next field begins.
    f.value("points", int64_t(p->points.size()));
    for (size_t i = 0; i < p->points.size(); ++i) {
        f.enter("point", int32_t(i));
        f("x", p->points[i].x);
        f("z", p->points[i].z);
        f.leave();
    }
    f.leave();
}

// The same visit serves the men in the unit table and the men of the after-battle copies. The
// order of the lines is the order of the hashed bytes, so moving a line changes the hash of every
// battle that has a soldier, and a new field counts only once it is listed here.
void visit(StateFields& f, soldier& u) {
    f("index", u.index);
    f("team", u.team);
    f("group", u.group);
    f("group_entry", u.group_entry);
    f("team_vehicle", u.team_vehicle);
    f("unit_type_code", u.unit_type_code);
    f("side", u.side);
    f("owning_player", u.owning_player);
    f("nation", u.nation);
    f("type_index", u.type_index);
    f("role_index", u.role_index);
    f("position", u.position);
    f("previous_position", u.previous_position);
    f("facing", u.facing);
    f("facing_octant", u.facing_octant);
    f("pitch", u.pitch);
    f("roll", u.roll);
    f("turn_heading", u.turn_heading);
    f("cell", u.cell);
    f("cell_element", u.cell_element);
    f("last_cell", u.last_cell);
    f("reserved_cell", u.reserved_cell);
    f("sector_index", u.sector_index);
    f("region_index", u.region_index);
    f("own_vehicle", u.own_vehicle);
    f("mount_position", u.mount_position);
    f("aboard_vehicle", u.aboard_vehicle);
    f("vehicle_kind", u.vehicle_kind);
    f("reload_pending", u.reload_pending);
    f.link("vehicle_unit", u.vehicle_unit);
    visit(f, u.anim);
    f("animation_request", u.animation_request);
    f("animation_request_set", u.animation_request_set);
    f("speed", u.speed);
    f("speed_factor", u.speed_factor);
    f("speed_boost", u.speed_boost);
    f("speed_limit", u.speed_limit);
    f("move_direction", u.move_direction);
    f.text("name", u.facts.name, sizeof u.facts.name);
    // The career record after its name, position by position.
    {
        // The words are reached by stepping over the name from the start of the record, which
        // works only while the name comes first and the whole divides into four-byte words. With a
        // 32-byte name in a 96-byte record, the walk would start at word 8 and cover (96 - 32) / 4
        // = 16 words.
        static_assert(offsetof(unit_facts, name) == 0 && sizeof(unit_facts) % 4 == 0);
        auto* words = reinterpret_cast<int32_t*>(&u.facts) + sizeof u.facts.name / 4;
        const int32_t n = int32_t((sizeof u.facts - sizeof u.facts.name) / 4);
        // The index counts from the first word after the name, so facts[0] is not the start of the
        // record. Fields added to the end of unit_facts join the list by themselves.
        for (int32_t i = 0; i < n; ++i) f("facts", words[i], i);
    }
    f("unit_record", u.unit_record);
    for (int32_t i = 0; i < 8; ++i) f.link("side_list_links", u.side_list_links[i], i);
    f.link("next_in_team", u.next_in_team);
    f.link("next_in_group", u.next_in_group);
    f.link("next_in_battle", u.next_in_battle);
    f("team_position", u.team_position);
    f("model_slot", u.model_slot);
    f("anim_class", u.anim_class);
    f("weapon_model", u.weapon_model);
    f("weapon_slots", u.weapon_slots);
    f("archive_format", u.archive_format);
    f("has_model", u.has_model);
    f("ammo", u.ammo);
    f("protection", u.protection);
    f("further_values", u.further_values);
    f("make_room", u.make_room);
    f("stopped_short", u.stopped_short);
    f("posture_lock", u.posture_lock);
    f("cover_radius", u.cover_radius);
    f("eye_height", u.eye_height);
    visit(f, u.fire);
    f.link("chosen_target", u.chosen_target);
    f.link("nearest_enemy", u.nearest_enemy);
    f("nearest_enemy_offset", u.nearest_enemy_offset);
    f("nearest_enemy_cell", u.nearest_enemy_cell);
    visit(f, "retarget_timer", u.retarget_timer);
    f("forced_slot", u.forced_slot);
    f("forced_ammo", u.forced_ammo);
    f("preferred_slot", u.preferred_slot);
    visit(f, "resupply_timer", u.resupply_timer);
    f("anchor", u.anchor);
    f("reserved_position", u.reserved_position);
    f("path_destination", u.path_destination);
    f("path_smoothed", u.path_smoothed);
    f("path_length_units", u.path_length_units);
    for (int32_t i = 0; i < MaxWaypoints; ++i) {
        f.enter("waypoint", i);
        f("point", u.waypoints[i].point);
        f("pace", u.waypoints[i].pace);
        f("extra", u.waypoints[i].extra);
        f.leave();
    }
    f("waypoint_index", u.waypoint_index);
    f("waypoint_count", u.waypoint_count);
    f("casualty_state", u.casualty_state);
    f("status", u.status);
    f("health", u.health);
    f("morale_state", u.morale_state);
    f("morale_value", u.morale_value);
    f("cell_danger", u.cell_danger);
    f("cover_a", u.cover_a);
    f("cover_b", u.cover_b);
    f("surrendered", u.surrendered);
    f("withdrawn", u.withdrawn);
    f("deploy_facing", u.deploy_facing);
    f("morale_multiplier", u.morale_multiplier);
    visit_path(f, u.path);
    // Only whether a spline is held is written. A difference inside it does not show here, but in
    // the fields that follow from it.
    f.presence("path_spline", u.path_spline != nullptr);
    f("path_t", u.path_t);
    f("path_second_point", u.path_second_point);
    // The number of cells the vector holds, written ahead of them because it varies. The
    // path_cell_count further down is a field of the record itself and is written separately, so
    // the two may be compared in a dump.
    f.value("path_cells", int64_t(u.path_cells.size()));
    for (size_t i = 0; i < u.path_cells.size(); ++i) {
        f.enter("path_cell", int32_t(i));
        f("column", u.path_cells[i].column);
        f("row", u.path_cells[i].row);
        f("direction", u.path_cells[i].direction);
        f.leave();
    }
    f("path_cell_count", u.path_cell_count);
    f("path_cell_index", u.path_cell_index);
    f("path_tripled", u.path_tripled);
    f("spotted", u.spotted);
    f("closing_in", u.closing_in);
    f("incoming_fire", u.incoming_fire);
    f.link("last_attacker", u.last_attacker);
    visit(f, "incoming_fire_timer", u.incoming_fire_timer);
    visit(f, "support_warning_timer", u.support_warning_timer);
    f("reset_counters", u.reset_counters);
    f("action", u.action);
    f("previous_action", u.previous_action);
    // The history and the action queue below are fixed arrays written from end to end, with their
    // unused entries. An entry that is dropped but not cleared still counts.
    for (int32_t i = 0; i < MaxActionHistory; ++i) {
        unit_action_history& h = u.action_history[i];
        f.enter("action_history", i);
        f("type", h.type);
        f("value", h.value);
        f("p1", h.p1);
        f("sixth", h.sixth);
        f.leave();
    }
    for (int32_t i = 0; i < MaxQueuedActions; ++i) {
        unit_action& a = u.actions[i];
        f.enter("actions", i);
        f("type", a.type);
        f("value", a.value);
        f("p1", a.p1);
        f("p2", a.p2);
        f("second_wait", a.second_wait);
        f("sixth", a.sixth);
        f.leave();
    }
    f("idle_kind", u.idle_kind);
    f("idle_step", u.idle_step);
    f("previous_idle_kind", u.previous_idle_kind);
    f("idle_ms_left", u.idle_ms_left);
    f("idle_jitter", u.idle_jitter);
    // The address of a function can differ between runs of the program, so the list says only that
    // a callback is set, not which one.
    f.presence("idle_callback", u.idle_callback != nullptr);
    for (int32_t i = 0; i < MaxPendingIdle; ++i) {
        f.enter("pending_states", i);
        f("kind", u.pending_states[i].kind);
        f("delay", u.pending_states[i].delay);
        f("point", u.pending_states[i].point);
        f.leave();
    }
    visit(f, u.orders);
    visit(f, "behaviour_timer", u.behaviour_timer);
    visit(f, "area_fire_timer", u.area_fire_timer);
    f("engagement_range", u.engagement_range);
    f.link("killed_by", u.killed_by);
    f("wounds", u.wounds);
    f("deaths", u.deaths);
    f("building", u.building);
    f("role_code", u.role_code);
    f("movement_values", u.movement_values);
    f("shot_rounds_left", u.shot_rounds_left);
}

// A model mount's turning state; its frames are references into the
// battle's own model frames and stay out.
void visit_mount(StateFields& f, vehicle_mount& m, int32_t i) {
    // No scope is entered here: the prefix is part of each name and the number goes with each
    // field, so a dump line reads vehicle[2].mount.angle[5].
    f("mount.left_limit", m.left_limit, i);
    f("mount.right_limit", m.right_limit, i);
    f("mount.arc_offset", m.arc_offset, i);
    f("mount.angle", m.angle, i);
    f("mount.target", m.target, i);
    f("mount.aim", m.aim, i);
    f("mount.traverse_speed", m.traverse_speed, i);
    f("mount.muzzle_offset", m.muzzle_offset, i);
}

void visit(StateFields& f, vehicle& v) {
    f.text("name", v.name, sizeof v.name);
    f("descriptor_index", v.descriptor_index);
    f("mount_destroyed", v.mount_destroyed);
    f("immobilised", v.immobilised);
    f("status_spare", v.status_spare);
    f("mount4", v.mount4);
    f("damaged", v.damaged);
    f("knocked_out", v.knocked_out);
    f("destroyed", v.destroyed);
    f("armour_class", v.armour_class);
    f("hatch_open", v.hatch_open);
    f("vehicle_kind", v.vehicle_kind);
    f.link("unit", v.unit);
    f("unit_index", v.unit_index);
    f("team", v.team);
    f("group", v.group);
    f("index", v.index);
    f("side", v.side);
    f("more_indices", v.more_indices);
    f("mount4_heading", v.mount4_heading);
    f("turret_heading", v.turret_heading);
    f("mount_aim_heading", v.mount_aim_heading);
    f("aim_point_0", v.aim_points[0]);
    f("aim_point_1", v.aim_points[1]);
    f("speed_value", v.speed_value);
    f("hull_position", v.hull_position);
    f("hull_heading", v.hull_heading);
    f("hull_pitch", v.hull_pitch);
    f("hull_roll", v.hull_roll);
    // The vehicle's path takes the same form as a soldier's, with its presence byte first.
    visit_path(f, v.path);
    f("pace_value", v.pace_value);
    f("type", v.type);
    f("mount_occupants", v.mount_occupants);
    f("mount_parts", v.mount_parts);
    f("knocked_out_row", v.knocked_out_row);
    f("immobilised_row", v.immobilised_row);
    f("current_speed", v.current_speed);
    f("hull_turn_step", v.hull_turn_step);
    f("turret_angle", v.turret_angle);
    f("turret_step", v.turret_step);
    f("turret_rate", v.turret_rate);
    // Mounts of the sets are numbered in one run: mount k of set 1 gets MountsPerSet + k. The
    // number is only a label for the dump, since the hash ignores names and indices and depends on
    // the order of the walk alone.
    for (int32_t g = 0; g < MountSets; ++g)
        for (int32_t k = 0; k < MountsPerSet; ++k) visit_mount(f, v.mount_groups[g][k], g * MountsPerSet + k);
    // The vehicle's own mounts come after those of the sets and take numbers from VehicleMounts *
    // MountSets on.
    for (int32_t k = 0; k < VehicleMounts; ++k) visit_mount(f, v.mounts[k], VehicleMounts * MountSets + k);
    f("arc_offsets", v.arc_offsets);
    f("shot_distance", v.shot_distance);
    f("track_separation", v.track_separation);
    f("hatch_timer", v.hatch_timer);
}

void visit(StateFields& f, weapon_slot& w) {
    f("record_index", w.record_index);
    f("weapon", w.weapon);
    f("owner_unit", w.owner_unit);
    f("owner_team", w.owner_team);
    f("owner_extra", w.owner_extra);
    f("mount_position", w.mount_position);
    f("mount_group", w.mount_group);
    f("slot_number", w.slot_number);
    f("flags", w.flags);
    f("loaded_ammo", w.loaded_ammo);
    f("previous_ammo", w.previous_ammo);
    f("requested_ammo", w.requested_ammo);
    f("magazine_rounds", w.magazine_rounds);
    f("spare", w.spare);
    f("low_ammo_level", w.low_ammo_level);
    f("low_ammo_reported", w.low_ammo_reported);
    f("out_of_ammo_reported", w.out_of_ammo_reported);
}

// Declared ahead, as the table below finds a record's visit only by name.
void visit(StateFields& f, BuildingClass& b);

// Every slot up to the table's count: a presence byte, then the record.
template <class T, size_t N>
void visit_table(StateFields& f, const char* name, T* (&table)[N], int32_t count) {
    // The count is held to the bounds of the array, so for a table of 10 slots a count of 12
    // visits 10 and a count of -1 visits none. The limited number is what gets written below; the
    // scenario's visit writes the raw count.
    const int32_t n = std::clamp<int32_t>(count, 0, int32_t(N));
    f.value(name, n);
    for (int32_t i = 0; i < n; ++i) {
        f.enter(name, i);
        // An empty slot still adds its 0 byte, which keeps the later records in their places:
        // records in slots 0 and 2 do not hash like the same records in slots 0 and 1.
        f.presence("present", table[i] != nullptr);
        if (table[i]) visit(f, *table[i]);
        f.leave();
    }
}

// The timers and cursors tell how far the tick has got through its round. Two battles with equal
// units but different cursors would handle different units next, so the hash parts here before the
// units do.
void visit(StateFields& f, tick_schedule& t) {
    f.enter("schedule");
    visit(f, "spotting", t.spotting);
    visit(f, "occupancy", t.occupancy);
    visit(f, "slice", t.slice);
    visit(f, "period", t.period);
    f("unit_index", t.unit_index);
    f("group_index", t.group_index);
    f.leave();
}

void visit(StateFields& f, medal_book& m) {
    f.enter("medals");
    f("level", m.level);
    f("left", m.left);
    f("given", m.given);
    f("limit", m.limit);
    f("log_kind", m.log_kind);
    f("log_unit", m.log_unit);
    f.leave();
}

// The support-fire queue in landing order, its count first.
void visit(StateFields& f, AISupportFireQueueC& q) {
    // The count and the entries share a name; in the dump the count has no brackets and an entry
    // reads support_fire[0].weapon. An entry's place in the queue is part of the state, since the
    // order of the walk is hashed.
    f.value("support_fire", q.Count());
    for (int32_t i = 0; i < q.Count(); ++i) {
        AISupportFireC& e = q.At(i);
        f.enter("support_fire", i);
        f("active", e.active);
        f("weapon", e.weapon);
        f("ammo_type", e.ammo_type);
        f("side", e.side);
        f("message_code", e.message_code);
        f("point", e.point);
        f("delay", e.delay);
        visit(f, "due_timer", e.due_timer);
        f.leave();
    }
}

// The after-battle copies in list order, each with its men, counts first.
void visit_saved_groups(StateFields& f, full_group* first) {
    int32_t groups = 0;
    // The chain keeps no length, so it is walked once to count and again to write. The count must
    // come first to mark where the copies end, and the men of each copy are handled the same way.
    for (full_group* g = first; g; g = g->next_group) ++groups;
    f.value("saved_groups", groups);
    int32_t i = 0;
    for (full_group* g = first; g; g = g->next_group, ++i) {
        f.enter("saved_group", i);
        // The group's visit gives its first man only as an index, so the men are written in full
        // by the loop below.
        visit(f, *g);
        int32_t men = 0;
        for (soldier* m = g->first_unit; m; m = m->next_in_group) ++men;
        f.value("men", men);
        int32_t j = 0;
        for (soldier* m = g->first_unit; m; m = m->next_in_group, ++j) {
            f.enter("man", j);
            visit(f, *m);
            f.leave();
        }
        f.leave();
    }
}

// A field of the scenario counts only if it is named here. The cycling cursors, the link names and
// the kept sight walks and animation lengths are not, so two machines may differ in them and still
// agree on the hash.
void visit(StateFields& f, scenario& s) {
    f.enter("scenario");
    f("posture_heights", s.posture_heights);
    f("archive_word", s.archive_word);
    f("reserved", s.reserved);
    // Only the heads and cursors of the chains are written here, as indices. The rest of a chain
    // is covered by the next links that each record writes in its own visit.
    f.link("first_group", s.first_group);
    f.link("first_team", s.first_team);
    f.link("team_cursor", s.team_cursor);
    f.link("first_unit", s.first_unit);
    f.link("unit_cursor", s.unit_cursor);
    f.link("first_saved_group", s.first_saved_group);
    f("owns_battle_tables", s.owns_battle_tables);
    visit(f, s.schedule);
    f("running", s.running);
    f("started", s.started);
    f("stopped", s.stopped);
    f("side_beaten", s.side_beaten);
    f("beaten_side", s.beaten_side);
    f("basic_training", s.basic_training);
    f("side_count", s.side_count);
    f("team_count", s.team_count);
    f("group_count", s.group_count);
    f("unit_count", s.unit_count);
    f("weapon_slot_count", s.weapon_slot_count);
    f("vehicle_count", s.vehicle_count);
    f("supply_status", s.supply_status);
    f("weather", s.weather);
    // Two dimensions run on under one index, row by row. With nine kinds in a row, player 1's
    // count of kind 3 appears as support_counts[1 * 9 + 3], that is support_counts[12].
    f("support_counts", s.support_counts);
    visit(f, s.support_fire);
    visit(f, s.medals);
    f.leave();
    // The scenario's scope is closed before the tables, so a group is dumped as group[3].side and
    // not below the scenario. A record in a slot at or above the table's count is not visited, so
    // the counts must reach past the highest slot in use.
    visit_table(f, "group", group_table, s.group_count);
    visit_table(f, "team", team_table, s.team_count);
    visit_table(f, "unit", unit_table, s.unit_count);
    visit_table(f, "vehicle", vehicle_table, s.vehicle_count);
    visit_table(f, "weapon_slot", weapon_slot_table, s.weapon_slot_count);
    visit_saved_groups(f, s.first_saved_group);
}

void visit_grid(StateFields& f, const char* name, std::vector<grid_cell>& cells) {
    f.value(name, int64_t(cells.size()));
    for (size_t i = 0; i < cells.size(); ++i) {
        f.enter(name, int32_t(i));
        f("owner", cells[i].owner);
        f("current", cells[i].current);
        f("floor", cells[i].floor);
        f.leave();
    }
}

void visit_grids(StateFields& f) {
    const terrain_map* map = TheTerrainMap;
    // A missing map and a map without its cell array both count as 0 cells; the loop below then
    // does not run and the map is not touched.
    const int32_t words = map && map->cells ? map->cell_count : 0;
    f.value("terrain_cells", words);
    for (int32_t i = 0; i < words; ++i) f("terrain_cell", map->cells[i], i);
    // A missing map writes the same zero count as a map with no cells, so the hash does not tell
    // the two apart. The region grid follows the same rule.
    if (TheSectorMap)
        visit_grid(f, "sector", TheSectorMap->cells);
    else
        f.value("sector", 0);
    if (TheRegionMap)
        visit_grid(f, "region", TheRegionMap->cells);
    else
        f.value("region", 0);
    // The movement grid is an object and not a pointer, so it needs no null test; with no cells it
    // adds only its count of 0.
    std::vector<movement_cell>& moves = TheMovementGrid.cells;
    f.value("movement", int64_t(moves.size()));
    for (size_t i = 0; i < moves.size(); ++i) {
        f.enter("movement", int32_t(i));
        f("flags", moves[i].flags);
        f("element", moves[i].element);
        f("occupant", moves[i].occupant);
        f.leave();
    }
}

// A building's damage, stage and fire, and where explosions find it.
void visit(StateFields& f, BuildingClass& b) {
    f("index", b.index);
    f("position", b.position);
    f("radius", b.radius);
    f("roof_height", b.roof_height);
    f("damage", b.damage);
    f("stage", b.stage);
    f("max_stage", b.max_stage);
    f("damage_class", b.damage_class);
    f("burning", b.burning);
    f("number", b.number);
    f("grid_id", b.grid_id);
}

// Who holds each victory location; the flag each side is shown is its own.
void visit_victory_flags(StateFields& f) {
    VictoryFlagsClass* flags = TheVictoryFlags;
    // Without victory flags the count is 0 and the loop does not run, so the null pointer is not
    // used.
    const int32_t n = flags ? flags->Count() : 0;
    f.value("victory_flags", n);
    for (int32_t i = 0; i < n; ++i) {
        VictoryFlagsClass::Flag& flag = flags->Get(i);
        f.enter("victory_flag", i);
        f("location", flag.location);
        f("value", flag.value);
        f("owner", flag.owner);
        f("sector", flag.sector);
        f.leave();
    }
}

// The strides the drives wrote, by row, with no count before them: last in
// the list, where the stream's end closes them, so that a battle without
// one hashes as before they were kept.
void visit_stride_writes(StateFields& f) {
    int32_t i = 0;
    // The rows are hashed in the order the container gives them: the same strides held in another
    // order make another hash.
    for (auto& [row, stride] : anim_row::StrideWrites.rows) {
        f.enter("stride_write", i++);
        f("row", row);
        f("stride", stride);
        f.leave();
    }
}

// The countdowns by slot; a callback by whether it is set.
void visit_countdowns(StateFields& f) {
    countdown_timer_pool& pool = CountdownTimers;
    f.enter("countdowns");
    for (int32_t i = 0; i < countdown_timer_pool::Slots; ++i) {
        countdown_slot& c = pool.slots[i];
        f.enter("slot", i);
        f("id", c.id);
        f("ms_left", c.ms_left);
        f.presence("callback", c.callback != nullptr);
        f("repeat", c.repeat);
        f("template_index", c.template_index);
        f.leave();
    }
    f("active_count", pool.active_count);
    // The templates are listed as well as the slots, because a slot holds only the number of its
    // template and a change inside the template would not show in it.
    for (int32_t i = 0; i < countdown_timer_pool::Templates; ++i) {
        countdown_template& t = pool.templates[i];
        f.enter("template", i);
        f("defined", t.defined);
        f("period", t.period);
        f.presence("callback", t.callback != nullptr);
        f("repeat", t.repeat);
        f.leave();
    }
    f.leave();
}

// The parts owned above the battle, by number, each after its presence byte.
void visit_parts(StateFieldVisitor& visitor, StateFields& f) {
    for (int32_t i = 0; i < int32_t(battle_state_part::count); ++i) {
        f.enter("part", i);
        f.presence("present", g_parts[i] != nullptr);
        if (g_parts[i]) g_parts[i](visitor);
        f.leave();
    }
}

// Launch order, the list's own.
void visit_rounds_in_flight(StateFields& f) {
    int32_t n = 0;
    // The list has no stored length, so a first walk counts the rounds and a second one writes
    // them.
    for (const round_in_flight* r = FirstRoundInFlight; r; r = r->next) ++n;
    f.value("rounds_in_flight", n);
    int32_t i = 0;
    for (round_in_flight* r = FirstRoundInFlight; r; r = r->next, ++i) {
        f.enter("round", i);
        f("from", r->from);
        f("to", r->to);
        f("time_left_ms", r->time_left_ms);
        f("weapon", r->weapon);
        f("ammo_type", r->ammo_type);
        f("shooter", r->shooter);
        f("crater", r->crater);
        f("solid", r->solid);
        f("hit", r->hit);
        f.leave();
    }
}

// Feeds the values to a 64-bit xxHash with seed 0. Names, indices and field addresses are ignored
// and Enter and Leave are not overridden, so renaming a field keeps the hash, while changing its
// width or its place in the list changes it.
class HashVisitor : public StateFieldVisitor {
public:
    HashVisitor() : state_(XXH64_createState()) { XXH64_reset(state_, 0); }
    ~HashVisitor() override { XXH64_freeState(state_); }
    void Number(const char*, int32_t, uint64_t bits, int size, char, void*) override {
        uint8_t bytes[8];
        // The bytes are taken lowest first by shifting, so the result does not depend on the byte
        // order of the machine: 0x01020304 in four bytes goes in as 04 03 02 01. The buffer holds
        // eight, the largest size a field may pass.
        for (int i = 0; i < size; ++i) bytes[i] = uint8_t(bits >> (8 * i));
        XXH64_update(state_, bytes, size_t(size));
    }
    void Text(const char*, char* bytes, size_t size) override { XXH64_update(state_, bytes, size); }
    uint64_t Digest() const { return XXH64_digest(state_); }

private:
    XXH64_state_t* state_;
};

// Writes one line for each field: its full path, a space and its value. Each entry of path_ holds
// the whole prefix down to its level, ending in a dot, so after entering unit 3 and then anim, the
// stack holds "unit[3]." and "unit[3].anim.", and the stance is written as unit[3].anim.stance.
class DumpVisitor : public StateFieldVisitor {
public:
    void Enter(const char* name, int32_t index) override {
        path_.push_back(path_.empty() ? std::string() : path_.back());
        append(path_.back(), name, index);
        path_.back() += '.';
    }
    // Takes off one level, so each Enter needs exactly one Leave; a Leave too many would pop an
    // empty vector.
    void Leave() override { path_.pop_back(); }
    void Number(const char* name, int32_t index, uint64_t bits, int size, char kind, void*) override {
        start(name, index);
        char text[64];
        if (kind == 'f') {
            float x;
            const uint32_t b = uint32_t(bits);
            std::memcpy(&x, &b, sizeof x);
            // Nine significant digits are enough to tell any two different floats apart, and the
            // hexadecimal bits show the exact pattern that was hashed. The value 1 is written as 1
            // (0x3f800000).
            std::snprintf(text, sizeof text, "%.9g (0x%08" PRIx32 ")", double(x), b);
        } else if (kind == 'u' || kind == 'w') {
            std::snprintf(text, sizeof text, "%" PRIu64, bits);
        } else {
            // Signed at its own width.
            const int shift = 64 - 8 * size;
            // The bits come without their sign spread over the upper bytes, so they are pushed to
            // the top and shifted back down. A two-byte -2 arrives as 0xFFFE, is shifted by 48
            // each way and is written as -2. A null link shows as -1 in the same way.
            std::snprintf(text, sizeof text, "%" PRId64, int64_t(bits << shift) >> shift);
        }
        out_ += text;
        out_ += '\n';
    }
    void Text(const char* name, char* bytes, size_t size) override {
        start(name, -1);
        out_ += '"';
        // Stops at the terminator, or at the end of the buffer when the name fills it and has
        // none.
        out_.append(bytes, strnlen(bytes, size));
        out_ += "\"\n";
    }
    // Moves the text out, so it is meant as the last call on a dump.
    std::string Take() { return std::move(out_); }

private:
    static void append(std::string& to, const char* name, int32_t index) {
        to += name;
        // An index below 0 means that the name has none and stands without brackets.
        if (index < 0) return;
        to += '[';
        to += std::to_string(index);
        to += ']';
    }
    void start(const char* name, int32_t index) {
        if (!path_.empty()) out_ += path_.back();
        append(out_, name, index);
        out_ += ' ';
    }
    std::vector<std::string> path_;
    std::string out_;
};

}  // namespace

// The one walk behind both the hash and the dump. The network turn and the random generators come
// first and are written even with no battle; then follow the scenario with its tables, the rounds,
// grids, buildings, flags and countdowns, and the registered parts. The order is part of the
// result, so machines that compare hashes must run the same list.
void visit_battle_state(StateFieldVisitor& visitor) {
    StateFields f(visitor);
    f.enter("net");
    // The turn is written in eight bytes; the four-byte form used for the clock would keep only
    // its low half.
    f.wide_value("turn", net_current_turn());
    f.value("game_clock", GetGameClock());
    f.leave();
    f.enter("random");
    f.value("crt_state", CrtRandState());
    f("crt_draws", RandDrawCount);
    uint32_t words[kit::kRandomWords];
    int front = 0, rear = 0;
    // The generator's state is copied out into locals, so the words go in as values without an
    // address. They are dumped as signed numbers: a word of 0xFFFFFFFF appears as -1.
    kit::RandomState(words, &front, &rear);
    for (int32_t i = 0; i < kit::kRandomWords; ++i) f.value("kit_word", words[i], i);
    f.value("kit_front", front);
    f.value("kit_rear", rear);
    f("kit_draws", KitRandomDrawCount);
    f.leave();
    // With no battle loaded the list ends here, and the hash covers only the turn, the clock and
    // the random generators.
    if (!TheScenario) return;
    visit(f, *TheScenario);
    visit_rounds_in_flight(f);
    visit_grids(f);
    visit_table(f, "building", Buildings, BuildingCount);
    visit_victory_flags(f);
    visit_countdowns(f);
    visit_parts(visitor, f);
    visit_stride_writes(f);
}

// A second call for the same part replaces the first, and a number outside the table is ignored.
// The function is kept until it is replaced or clear_battle_state_parts runs, so whatever it reads
// must cope with being visited at any time until then.
void register_battle_state_part(battle_state_part part, battle_state_part_visit visit) {
    const int32_t i = int32_t(part);
    if (i >= 0 && i < int32_t(battle_state_part::count)) g_parts[i] = visit;
}

// Afterwards each part adds only a presence byte of 0 until it is registered again.
void clear_battle_state_parts() {
    for (battle_state_part_visit& part : g_parts) part = nullptr;
}

uint64_t battle_state_hash() {
    HashVisitor hash;
    visit_battle_state(hash);
    return hash.Digest();
}

// To find where two battles part, compare their dumps line by line: the first line that differs
// names the field. Equal dumps with unequal hashes point to text bytes behind a terminator, which
// only the hash sees.
std::string battle_state_dump() {
    DumpVisitor dump;
    visit_battle_state(dump);
    return dump.Take();
}
