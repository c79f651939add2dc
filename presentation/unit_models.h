#pragma once
// Unit and vehicle models: their animation state, files and crew.

class vehicle;
struct Vec3;

// World position of the model frame of a vehicle's weapon mount (0-7).
void get_model_node_position(Vec3& point, const vehicle& v, int mount);
// The model frame a flash of the mount (0-7) sits on: the mount's own, or
// the vehicle's main flash frame; null when the model has none.
void* get_mount_flash_frame(const vehicle& v, int mount, bool main_mount);

// Reads the turn animations' durations at start-up.
void LoadTurnAnimDurations();
