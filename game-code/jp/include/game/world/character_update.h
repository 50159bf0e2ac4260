// The character's frame: it samples the pad, looks at CharacterObject and at what lies under
// it, keeps its idle timers, follows its path, runs one step of its state machine (the bar walk
// among the states), then reloads and draws its sprite, plays the frame's sounds, shows the name
// label and writes its working copies back.
#ifndef GAME_WORLD_CHARACTER_UPDATE_H
#define GAME_WORLD_CHARACTER_UPDATE_H

#include "game/kit/guest.h"
#include "game/world/character.h"

namespace game {

// Game data the states are tuned with.
inline constexpr Global<double> ApproachSpeedFactor{0x800EE3C0};
inline constexpr Global<double> HoverEdgeLeft{0x800EE3C8}, HoverEdgeRight{0x800EE3D0};
inline constexpr Global<float> IdleTimeCap{0x800EE3D8}, IdleTimeCapped{0x800EE3DC};
inline constexpr Global<float> SideStepZeroY{0x800EE578};
inline constexpr Global<double> CarryWeightFactor{0x800EE580};
inline constexpr Global<double> WalkToActorB{0x800EE588}, WalkToActorA{0x800EE590};
inline constexpr Global<double> WalkHomeAfterAction{0x800EE598}, WalkHomeAfterSideStep{0x800EE5A0};
inline constexpr Global<float> AppearStartScaleX{0x800EE5A8};
inline constexpr Global<double> AppearScaleRate{0x800EE5B0};
inline constexpr Global<double> ScriptedApproachFactor{0x800EE5B8};
inline constexpr GuestAddr kRefusalText = 0x800DB760u;

// The update's working copies and the values it computes before the state step; the bar
// states share them with the rest of the machine.
struct CharacterFrame {
    uint8_t* rdram;
    recomp_context* ctx;
    GuestAddr record, motion;
    float x, y;
    uint32_t flags;
    int16_t animation, facing, barSlot, barWait, stickLatch;
    float speed, remaining;
    uint16_t held, pressed;
    float stickX, stickY;
    uint16_t shoulderMask;
    int16_t heldRuns;
    int16_t footY;
    GuestAddr actor;
    float actorX, actorLeft, actorRight, actorTop;
    bool rightSide, leftOfActor;
    bool labelHit, animEnded;
    int32_t labelId;

    bool arrived() const { return remaining == 0.0f; }
    bool pressed_any(uint16_t mask) const { return (pressed & mask) != 0; }
    bool held_any(uint16_t mask) const { return (held & mask) != 0; }
    // A new animation: the sprite is loaded again at the end of the frame.
    void new_animation(int16_t a) {
        animation = a;
        flags &= ~character_flag::kSpriteLoaded;
    }
    void busy() { flags |= character_flag::kBusy; }
    // A straight path from where the character stands to (px, py); `remaining` is its length.
    void path_to(float px, float py);
    // The same from another start point.
    void path_between(float sx, float sy, float px, float py);
    // The x direction of the current path.
    float path_direction_x() const;
};

// One step of the bar states (60-81); false when `state` is not one of them.
bool character_bar_state(CharacterFrame& f, int16_t state);
// The draw order of the bar (the parts and the label above the HUD) and the ordinary one.
void character_bar_draw_order(uint8_t* rdram, GuestAddr record);
void character_restore_draw_order(uint8_t* rdram, GuestAddr record);

}  // namespace game

extern "C" {
void func_80023ED4(uint8_t* rdram, recomp_context* ctx);  // the character's update
}

#endif
