// The per-frame model matrix pool (one half per frame buffer), the emitters that turn the
// current matrix into pool entries and G_MTX commands (model with a list call, look-at view,
// perspective projection), the visibility volume and the drawer of placed-model lists.
#ifndef GAME_MODEL_MATRICES_H
#define GAME_MODEL_MATRICES_H

#include "game/kit/guest.h"

namespace game {

inline constexpr Global<uint32_t> ModelMatrixPool{0x8015F87C};
inline constexpr Global<int16_t> ModelMatrixCount{0x8015FB70};  // entries per half
inline constexpr Global<uint32_t> ModelMatrixHalf{0x8015F884};
inline constexpr Global<int16_t> ModelMatrixUsed{0x8015F888};

inline constexpr GuestAddr PerspectiveMatrix = 0x801601E0u;  // MtxF
inline constexpr Global<float> PerspectiveNear{0x80160220};
inline constexpr Global<float> PerspectiveFar{0x80160428};
inline constexpr GlobalArray<uint16_t, 3> PerspectiveNormTable{0x8015F890};
inline constexpr GuestAddr kPerspectiveMtxTable = 0x8015FAA8u;  // three Mtx, by FrameCycle3

inline constexpr Global<float> VisibilityNear{0x80160430};
inline constexpr Global<float> VisibilityFar{0x80160438};
inline constexpr Global<float> VisibilitySlope{0x80160440};
inline constexpr Global<float> PlacedModelRadius{0x80160450};

// Game data: G_MTX parameter bytes by mode (low byte of each halfword), and the doubles that
// turn the field of view and the visibility angle into radians.
inline constexpr GlobalArray<uint16_t, 4> MatrixModeParams{0x800E8CD0};
inline constexpr Global<double> VisibilityAngleFactor{0x800EF920};
inline constexpr Global<double> FieldOfViewFactor{0x800EF938};

// The look-at emitter's argument.
struct ViewRecord {
    static constexpr uint32_t kSize = 48;
    static constexpr Field<float> target(uint32_t axis) { return {4 * axis}; }
    static constexpr Field<float> eye(uint32_t axis) { return {0x0C + 4 * axis}; }
    static constexpr Field<float> scale(uint32_t axis) { return {0x18 + 4 * axis}; }
    static constexpr Field<float> up(uint32_t axis) { return {0x24 + 4 * axis}; }
};
static_assert(fits<ViewRecord>(ViewRecord::up(2)));

// One model of a placed-model list.
struct PlacedModel {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<int16_t> pos(uint32_t axis) { return {2 * axis}; }
    static constexpr Field<int16_t> angle(uint32_t axis) { return {6 + 2 * axis}; }
    static constexpr Field<uint16_t> model{0xC};
    static constexpr Field<uint16_t> last{0xE};
};
static_assert(fits<PlacedModel>(PlacedModel::last));

}  // namespace game

extern "C" {
void func_800AF060(uint8_t* rdram, recomp_context* ctx);  // allocate the pool
void func_800AFB28(uint8_t* rdram, recomp_context* ctx);  // per-frame reset
void func_800B18C4(uint8_t* rdram, recomp_context* ctx);  // current matrix and a list call
void func_800B1250(uint8_t* rdram, recomp_context* ctx);  // look-at view matrix
void func_800B0E88(uint8_t* rdram, recomp_context* ctx);  // perspective projection
void func_800B1844(uint8_t* rdram, recomp_context* ctx);  // current translation
void func_800AF184(uint8_t* rdram, recomp_context* ctx);  // set the visibility volume
void func_800AF1F0(uint8_t* rdram, recomp_context* ctx);  // visibility test
void func_800AF330(uint8_t* rdram, recomp_context* ctx);  // draw placed models
}

#endif
