// The event's cast at work: each actor's per-frame update (hand-back, removal, its watched
// action, its commands), the effects that move and colour its figure, and its drawing as a
// sprite figure or as part of the small 3D set of model actors.
#ifndef GAME_EVENTS_EVENT_ACTORS_H
#define GAME_EVENTS_EVENT_ACTORS_H

#include <string>

#include "game/events/actor_slots.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// Body kinds by actor id.
inline bool is_layer_actor(int32_t id) { return id >= 0x8000 && id <= 0x800F; }
inline bool is_model_actor(int32_t id) { return id >= 0x4000 && id <= 0x7FFF; }
inline bool is_drawn_model(int32_t id) { return id >= 0x4002 && id <= 0x5FFF; }
inline constexpr int32_t kPivotActorId = 0x4000;
// World-object kinds a figure can be bound to (0xC018 creates kind - 2).
inline bool is_world_figure_kind(uint16_t kind) { return kind >= 3 && kind <= 41; }

// A model actor's chain of display-list nodes, and the game-data entries they are built from.
struct ModelNode {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<int32_t> model{0x0};
    static constexpr Field<uint32_t> entry{0x4}, list{0x8}, next{0xC};
};
static_assert(fits<ModelNode>(ModelNode::next));
struct ModelEntry {
    static constexpr uint32_t kSize = 36;
    static constexpr Field<int32_t> model{0x0};
    static constexpr Field<int32_t> follow{0x4};  // the actor whose transform it follows, -1 none
    static constexpr Field<float> offset(uint32_t axis) { return {0x8 + 4 * axis}; }
    static constexpr Field<float> rot(uint32_t axis) { return {0x14 + 4 * axis}; }
    static constexpr Field<float> scale{0x20};
};
static_assert(fits<ModelEntry>(ModelEntry::scale));
inline constexpr int32_t kModelEntryEnd = -1;

// Game data the actors read (their values come with the game image).
inline constexpr GuestAddr ActorPartCounts = 0x800D9DD0u;   // byte per actor id
inline constexpr GuestAddr ActorScaleTable = 0x800D9E84u;   // floats, 0xC016's index
inline constexpr GuestAddr ModelEntryLists = 0x800DB13Cu;   // word per model id from 0x4000
inline constexpr Global<float> DefaultFogNear{0x800ED590};
inline constexpr Global<float> FogNearDefault{0x800ED5B0}, FogFarDefault{0x800ED5B4};  // 0xC028's
inline constexpr Global<double> DepthScaleX{0x800ED468}, DepthScaleY{0x800ED470};
inline constexpr Global<double> FadeInLimit{0x800ED478};
struct SwayConstants {
    Global<double> wrap, wrap_amount, angle;  // the step's
    Global<double> speed, start_angle;        // 0xC01E's
};
inline constexpr SwayConstants kSwayConstants[2] = {
    {{0x800ED480}, {0x800ED488}, {0x800ED490}, {0x800ED508}, {0x800ED510}},
    {{0x800ED498}, {0x800ED4A0}, {0x800ED4A8}, {0x800ED518}, {0x800ED520}},
};
inline constexpr Global<double> CueFreeRangeY{0x800ED4B0}, CueSubtractY{0x800ED4B8}, CueAttenuation{0x800ED4C0};
// The view: its set-up list and lights, the look-at record and two scratch matrices.
inline constexpr GuestAddr ViewSetupList = 0x800DB808u;
inline constexpr GuestAddr ViewLight0 = 0x800DA8D8u, ViewLight1 = 0x800DA8E8u, ViewAmbient = 0x800DA8D0u;
inline constexpr GuestAddr EventLookAt = 0x801AA500u;
inline constexpr GuestAddr EventEyeMtx = 0x801AA530u, EventTargetMtx = 0x801AA570u;
inline constexpr uint32_t kViewCamera = 5;

inline constexpr uint32_t kPaletteColours = 256;  // a part's palette block
inline constexpr uint32_t kTextLineBytes = 96;
inline constexpr uint32_t kTextLinesMax = 15;     // what the 64-byte line list holds
inline constexpr float kTextSpriteWidth = 256.0f, kTextSpriteHeight = 168.0f;

// A text-sprite line as the format it is printed with, the completion percentage its one value:
// only the first integer conversion takes it, "%%" stays a percent sign, every other conversion
// prints as written. `takes_value` tells whether one does.
std::string event_text_format(const char* line, bool& takes_value);

// 8.8 fixed point as the command words carry it (negative multiples of 256 read 1.0 low).
float fixed88(uint16_t word);

}  // namespace game

extern "C" {
// The process.
void func_8000DDE0(uint8_t* rdram, recomp_context* ctx);  // init (type 17)
void func_8000DE84(uint8_t* rdram, recomp_context* ctx);  // update
void func_8000E524(uint8_t* rdram, recomp_context* ctx);  // take the body back from a behaving actor
void func_8000E678(uint8_t* rdram, recomp_context* ctx);  // removal check
void func_8000F53C(uint8_t* rdram, recomp_context* ctx);  // free a sprite figure
void func_8000F598(uint8_t* rdram, recomp_context* ctx);  // animate a sprite figure
void func_80015BD0(uint8_t* rdram, recomp_context* ctx);  // hide a model figure
void func_8000E3D4(uint8_t* rdram, recomp_context* ctx);  // reset a body
// Actions.
void func_8000E9F8(uint8_t* rdram, recomp_context* ctx);  // step the body's action
void func_8000F4B0(uint8_t* rdram, recomp_context* ctx);  // finish it
// Effects and drawing.
void func_8000E7E4(uint8_t* rdram, recomp_context* ctx);  // effects, then drawing
void func_8000FCD8(uint8_t* rdram, recomp_context* ctx);  // spin
void func_8000FE48(uint8_t* rdram, recomp_context* ctx);  // spin speeds
void func_80010150(uint8_t* rdram, recomp_context* ctx);  // fade
void func_80010460(uint8_t* rdram, recomp_context* ctx);  // sway a1 (0 x, 1 y)
void func_80010734(uint8_t* rdram, recomp_context* ctx);  // palette cycle
void func_800108B8(uint8_t* rdram, recomp_context* ctx);  // colour runs
void func_80011040(uint8_t* rdram, recomp_context* ctx);  // text sprite
void func_8000F624(uint8_t* rdram, recomp_context* ctx);  // velocity motion
void func_8000F9D0(uint8_t* rdram, recomp_context* ctx);  // velocity acceleration
void func_80010AC8(uint8_t* rdram, recomp_context* ctx);  // draw a sprite figure
void func_80014F38(uint8_t* rdram, recomp_context* ctx);  // the view and the models
// Commands.
void func_80014BD4(uint8_t* rdram, recomp_context* ctx);  // 8.8 word a0 to f0
void func_800111E8(uint8_t* rdram, recomp_context* ctx);  // 0xC002 set-up
void func_8001173C(uint8_t* rdram, recomp_context* ctx);  // 0xC003 motion
void func_80011A0C(uint8_t* rdram, recomp_context* ctx);  // 0xC004 text to the window
void func_800131F4(uint8_t* rdram, recomp_context* ctx);  // 0xC005 swap drawing order
void func_80011B88(uint8_t* rdram, recomp_context* ctx);  // 0xC00A watched action
void func_80012164(uint8_t* rdram, recomp_context* ctx);  // 0xC010 hand to a behaving actor
void func_800123AC(uint8_t* rdram, recomp_context* ctx);  // 0xC012 release
void func_80011F7C(uint8_t* rdram, recomp_context* ctx);  // 0xC015 velocity
void func_80012068(uint8_t* rdram, recomp_context* ctx);  // 0xC016 scale from the table
void func_800124B8(uint8_t* rdram, recomp_context* ctx);  // 0xC018 world-object figure
void func_80012634(uint8_t* rdram, recomp_context* ctx);  // 0xC019 spin
void func_8001292C(uint8_t* rdram, recomp_context* ctx);  // 0xC01A fade
void func_80013474(uint8_t* rdram, recomp_context* ctx);  // 0xC01B place
void func_80012798(uint8_t* rdram, recomp_context* ctx);  // 0xC01C angles
void func_800129FC(uint8_t* rdram, recomp_context* ctx);  // 0xC01D alpha or drawing mode
void func_80012E7C(uint8_t* rdram, recomp_context* ctx);  // 0xC01E sway
void func_80013398(uint8_t* rdram, recomp_context* ctx);  // 0xC01F order key
void func_80013624(uint8_t* rdram, recomp_context* ctx);  // 0xC020 text sprite
void func_800139B8(uint8_t* rdram, recomp_context* ctx);  // 0xC021 remove the text sprite
void func_80013AFC(uint8_t* rdram, recomp_context* ctx);  // 0xC022 palette or cycle
void func_80013F04(uint8_t* rdram, recomp_context* ctx);  // 0xC025 uniform scale
void func_800140D8(uint8_t* rdram, recomp_context* ctx);  // 0xC026 place in 8.8
void func_80014228(uint8_t* rdram, recomp_context* ctx);  // 0xC027 counted action
void func_80015C30(uint8_t* rdram, recomp_context* ctx);  // 0xC028 fog
void func_800145D4(uint8_t* rdram, recomp_context* ctx);  // 0xC029 acceleration
void func_80015D74(uint8_t* rdram, recomp_context* ctx);  // 0xC02C projection words
void func_80014A80(uint8_t* rdram, recomp_context* ctx);  // 0xC02D frame sounds
void func_80013C90(uint8_t* rdram, recomp_context* ctx);  // 0xC030 colour runs
void func_80013FEC(uint8_t* rdram, recomp_context* ctx);  // 0xC031 scale per axis
// Set-up helpers.
void func_80014C70(uint8_t* rdram, recomp_context* ctx);  // model-range set-up
void func_80015B6C(uint8_t* rdram, recomp_context* ctx);  // fade reset of a model actor
void func_80014B5C(uint8_t* rdram, recomp_context* ctx);  // is a0 one of the area's objects
}

#endif
