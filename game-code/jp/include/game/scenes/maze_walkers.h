// The patrolled maze's walkers and gates: walkers roam the corridors, choose at junctions,
// turn around at walls, stand alert near the avatar and catch it when it stays; two-leaf gates
// slide open before the avatar (and, for kind 1, a walker) and close when everyone has gone.
// Both run inside the maze's frame, with its camera matrix pushed.
#ifndef GAME_SCENES_MAZE_WALKERS_H
#define GAME_SCENES_MAZE_WALKERS_H

#include "game/kit/guest.h"
#include "game/scenes/scene_words.h"
#include "recomp.h"

namespace game {

// A walker; the set-up lays them out 464 bytes apart, chained by `next`.
struct PatrolWalker {
    static constexpr uint32_t kSize = 464;
    static constexpr Field<float> x{0x0}, z{0x4}, heading{0x8}, relative{0xC}, alert_time{0x10}, junction{0x14};
    static constexpr Field<int32_t> image{0x18};
    static constexpr Field<uint16_t> state{0x1C}, flags{0x1E}, flip{0x20};
    static constexpr uint32_t kObject = 0x28, kRecord = 0x188;
    static constexpr Field<uint32_t> next{0x1C8};
};
static_assert(fits<PatrolWalker>(PatrolWalker::next));

// A gate: two leaves sliding apart along its own x axis.
struct PatrolGate {
    static constexpr uint32_t kSize = 24;
    static constexpr Field<float> x{0x0}, z{0x4}, angle{0x8}, opening{0xC};
    static constexpr Field<uint16_t> state{0x10}, kind{0x12};
    static constexpr Field<uint32_t> next{0x14};
};
static_assert(fits<PatrolGate>(PatrolGate::next));

inline constexpr const auto& PatrolWalkers = SceneMarkers;
inline constexpr const auto& PatrolGates = SceneGate;

// Game data: the relative heading's wrap, the avatar heading above which the camera quarter is
// 0 again (f32), the view angle's and the about-turns' wraps, and the alert turn's steps.
inline constexpr Global<double> WalkerRelativeWrap{0x800EEC70};
inline constexpr Global<float> WalkerQuarterLimit{0x800EEC78};
inline constexpr Global<double> WalkerViewWrap{0x800EEC80}, WalkerWallWrap{0x800EEC88}, WalkerFacingWrap{0x800EEC90};
inline constexpr Global<double> WalkerAlertTurnDown{0x800EEC98}, WalkerAlertTurnUp{0x800EECA0}, WalkerAlertTurnLimit{0x800EECA8};

namespace patrol_walker {
inline constexpr uint16_t kPatrolling = 0, kAlert = 1, kFinished = 10;
inline constexpr uint16_t kReload = 0x1, kCaughtFlag = 0x2, kDecided = 0x4;  // flags
inline constexpr int32_t kSide = 142, kFront = 105, kBack = 101, kAlertImage = 397;
inline constexpr uint32_t kBank = 61, kLoadMode = 28;
inline constexpr uint32_t kLeft = 1, kRight = 2, kAhead = 4;  // openings and choices
inline constexpr float kStep = 1.5f, kSideReach = 30.0f, kWallLook = 4.0f, kAheadLook = 30.0f;
inline constexpr float kDecideAfter = 12.0f, kJunctionReset = 120.0f;
inline constexpr float kAlertNear = 55.0f, kAlertFar = 60.0f, kCatchNear = 20.0f, kCatchTime = 180.0f;
inline constexpr float kChaseFar = 200.0f, kStraightBand = 22.0f, kSideBand = 40.0f;
inline constexpr float kHeight = 1.5f, kRadius = 20.0f, kHearing = 250.0f;
inline constexpr uint32_t kCatchSound = 57, kStepSound = 128;
inline constexpr uint32_t kVisibleFlag = 0x40000;
}  // namespace patrol_walker

namespace patrol_gate {
inline constexpr uint16_t kClosed = 0, kOpening = 1, kOpen = 2, kClosing = 3;
inline constexpr uint16_t kWalkerKind = 1, kBlueKind = 3;
inline constexpr uint32_t kLeaf = 4, kBlueLeaf = 5;
inline constexpr float kNear = 30.0f, kWide = 22.0f, kRate = 2.0f, kRadius = 20.0f, kHearing = 250.0f;
inline constexpr uint32_t kSound = 10;
}  // namespace patrol_gate

// Longest walker, gate or decoration list a frame walks; a longer one is taken as a loop.
inline constexpr uint32_t kPatrolListLimit = 256;

// x and z of the translation of an identity matrix turned about Y by `heading` and then moved
// by (x, 0, z) along its own axes: a point offset from the origin as seen along the heading.
struct PatrolPoint {
    float x, z;
};
PatrolPoint patrol_turned(uint8_t* rdram, recomp_context* ctx, float heading, float x, float z);
// The maze-map cell under a point (a wall where there is no map).
uint32_t patrol_cell(uint8_t* rdram, recomp_context* ctx, float x, float z);
// Moves the current matrix from identity to (x, y, z); true when a sphere of `radius` there,
// seen through the camera matrix below the current one, is inside the visibility volume.
bool patrol_visible(uint8_t* rdram, recomp_context* ctx, float x, float y, float z, float radius);

// The walkers' and the gates' turn of the frame.
void patrol_walkers(uint8_t* rdram, recomp_context* ctx);
void patrol_gates(uint8_t* rdram, recomp_context* ctx);

}  // namespace game

#endif
