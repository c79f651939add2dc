#pragma once
// A display seam that writes down what the lock-step code shows and sounds.
// Its sounds play in slot `slot` and are `playing`; with `forward` set the
// call goes on to that seam, and the slot it gave is the one recorded and
// returned. The camera's eye is `eye` while `has_eye` is set.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "simulation/display_seam.h"
#include "simulation/vehicle.h"

struct RecordedSound {
    int32_t id;
    Vec3 at;
    bool looped, take_oldest;
    int32_t nation = 0;
    int32_t slot = 0;  // what the seam gave
};
struct RecordedFlash {
    int32_t vehicle;  // its slot in the vehicle table
    int32_t mount;
    bool main_mount;
    float size, fade;
};
struct RecordedThrow {
    int32_t side;
    float apex_height;
    Vec3 start, target;
};

class RecordingDisplay : public DisplaySeam {
public:
    std::vector<RecordedSound> sounds;
    std::vector<int32_t> updated, stopped;
    std::vector<RecordedFlash> flashes;
    std::vector<RecordedThrow> throws;
    // The weather of each globe asked for, and the deletions asked for.
    std::vector<int32_t> globes;
    int globe_deletions = 0;
    // The game-flow events' music, segment and outline calls, in order
    // ("StopMusic", "PlayAmbience birds.wav").
    std::vector<std::string> flow;
    // Sounds ('s') and flashes ('f') in the order they came, with their
    // index in their own list.
    std::vector<std::pair<char, size_t>> order;
    int32_t slot = 7;
    bool playing = true;
    bool has_eye = false;
    Vec3 eye{};
    DisplaySeam* forward = nullptr;

    void Clear() {
        sounds.clear();
        updated.clear();
        stopped.clear();
        flashes.clear();
        throws.clear();
        order.clear();
        globes.clear();
        globe_deletions = 0;
        flow.clear();
    }

    int32_t PlayVoice(int32_t id, const Vec3& at, bool looped, bool takeOldest, int32_t nation) override {
        const int32_t given = forward ? forward->PlayVoice(id, at, looped, takeOldest, nation) : slot;
        order.push_back({'s', sounds.size()});
        sounds.push_back({id, at, looped, takeOldest, nation, given});
        return given;
    }
    void UpdateSound(int32_t s, const Vec3& at, bool keepPlaying) override {
        updated.push_back(s);
        if (forward) forward->UpdateSound(s, at, keepPlaying);
    }
    void StopSound(int32_t s) override {
        stopped.push_back(s);
        if (forward) forward->StopSound(s);
    }
    bool IsSoundPlaying(int32_t s) override { return forward ? forward->IsSoundPlaying(s) : playing; }
    void ShotFlash(const vehicle& v, int32_t mount, bool mainMount, float size, float fade) override {
        order.push_back({'f', flashes.size()});
        flashes.push_back({v.index, mount, mainMount, size, fade});
        if (forward) forward->ShotFlash(v, mount, mainMount, size, fade);
    }
    void ThrowGrenade(int32_t side, float apexHeight, const Vec3& start, const Vec3& target) override {
        throws.push_back({side, apexHeight, start, target});
        if (forward) forward->ThrowGrenade(side, apexHeight, start, target);
    }
    void CreateWeatherGlobe(int32_t weather) override {
        globes.push_back(weather);
        if (forward) forward->CreateWeatherGlobe(weather);
    }
    void DeleteWeatherGlobe() override {
        ++globe_deletions;
        if (forward) forward->DeleteWeatherGlobe();
    }
    void StopMusic() override { flow.emplace_back("StopMusic"); }
    void StopAllSegments() override { flow.emplace_back("StopAllSegments"); }
    void PlayAmbience(const char* fileName) override { flow.push_back(std::string("PlayAmbience ") + fileName); }
    void ClearOwnershipOutlines() override { flow.emplace_back("ClearOwnershipOutlines"); }
    void ShowOwnershipOutlines() override { flow.emplace_back("ShowOwnershipOutlines"); }
    void JumpToNextOwnUnit() override { flow.emplace_back("JumpToNextOwnUnit"); }
    bool CameraEye(Vec3* e) override {
        if (has_eye) *e = eye;
        else if (forward) return forward->CameraEye(e);
        return has_eye;
    }
};

// Installs a seam for a scope and puts the one before it back after.
class DisplaySeamScope {
public:
    explicit DisplaySeamScope(DisplaySeam* d) : before_(&BattleDisplay()) { SetDisplaySeam(d); }
    ~DisplaySeamScope() { SetDisplaySeam(before_); }
    DisplaySeamScope(const DisplaySeamScope&) = delete;
    DisplaySeamScope& operator=(const DisplaySeamScope&) = delete;

private:
    DisplaySeam* before_;
};
