// The matrix stack and the matrix operations every transform of the game is built on.
// MtxF: 16 floats, row-major, points as row vectors (p' = p x M), translation in row 3.
// Mtx: the display lists' fixed-point matrix, 16.16 with integer halves in words 0-7 and
// fraction halves in words 8-15.
#ifndef GAME_MTXUTIL_H
#define GAME_MTXUTIL_H

#include "game/kit/guest.h"

namespace game {

struct MtxF {
    static constexpr uint32_t kSize = 64;
    static constexpr Field<float> at(uint32_t row, uint32_t col) { return {16 * row + 4 * col}; }
    static constexpr Field<uint32_t> word(uint32_t i) { return {4 * i}; }
};
static_assert(fits<MtxF>(MtxF::at(3, 3)));

struct Mtx {
    static constexpr uint32_t kSize = 64;
    static constexpr Field<uint32_t> word(uint32_t i) { return {4 * i}; }
};
static_assert(fits<Mtx>(Mtx::word(15)));

inline constexpr uint32_t kMatrixStackDepth = 20;  // entries above the base
inline constexpr GlobalRecords<MtxF, kMatrixStackDepth + 1> MatrixStack{0x801806D0};
inline constexpr Global<int32_t> MatrixStackFree{0x80180CD8};
inline constexpr Global<uint32_t> MatrixStackCurrent{0x80180CE4};
inline constexpr GlobalRecord<MtxF> MatrixScratch{0x80180CF0};

// Degrees-to-radians factors of the rotations (doubles of the game image).
inline constexpr Global<double> RotateXCosFactor{0x800EFE60}, RotateXSinFactor{0x800EFE68};
inline constexpr Global<double> RotateYCosFactor{0x800EFE70}, RotateYSinFactor{0x800EFE78};
inline constexpr Global<double> RotateZCosFactor{0x800EFE80}, RotateZSinFactor{0x800EFE88};

}  // namespace game

extern "C" {
void MtxUtil_InitStack(uint8_t* rdram, recomp_context* ctx);
void MtxUtil_PushCopy(uint8_t* rdram, recomp_context* ctx);
void MtxUtil_PushIdentity(uint8_t* rdram, recomp_context* ctx);
void MtxUtil_Identity(uint8_t* rdram, recomp_context* ctx);
void MtxUtil_ClearTranslation(uint8_t* rdram, recomp_context* ctx);
void MtxUtil_ClearRotation(uint8_t* rdram, recomp_context* ctx);
void MtxUtil_Pop(uint8_t* rdram, recomp_context* ctx);
void MtxUtil_CopyCurrent(uint8_t* rdram, recomp_context* ctx);
void MtxUtil_SetCurrent(uint8_t* rdram, recomp_context* ctx);
void func_800C1B64(uint8_t* rdram, recomp_context* ctx);  // invert a rigid transform
void func_800C1D0C(uint8_t* rdram, recomp_context* ctx);  // current := Mtx x current
void func_800C1D44(uint8_t* rdram, recomp_context* ctx);  // current := MtxF x current
void func_800C2070(uint8_t* rdram, recomp_context* ctx);  // dst := current x parent
void MtxUtil_TranslateLocal(uint8_t* rdram, recomp_context* ctx);
void MtxUtil_RotateX(uint8_t* rdram, recomp_context* ctx);
void MtxUtil_RotateY(uint8_t* rdram, recomp_context* ctx);
void MtxUtil_RotateZ(uint8_t* rdram, recomp_context* ctx);
void MtxUtil_ScaleAxes(uint8_t* rdram, recomp_context* ctx);
void MtxUtil_GetCurrentFromMtxF(uint8_t* rdram, recomp_context* ctx);
void MtxUtil_SetCurrentFromMtx(uint8_t* rdram, recomp_context* ctx);
void MtxUtil_Copy(uint8_t* rdram, recomp_context* ctx);
void MtxUtil_CopyMtxFTranslationRow(uint8_t* rdram, recomp_context* ctx);
void MtxUtil_CopyOrientation(uint8_t* rdram, recomp_context* ctx);
void MtxUtil_MtxToMtxF(uint8_t* rdram, recomp_context* ctx);
void MtxUtil_MtxFToMtx(uint8_t* rdram, recomp_context* ctx);
void MtxUtil__MtxFToMtx(uint8_t* rdram, recomp_context* ctx);
void MtxUtil__MtxToMtxF(uint8_t* rdram, recomp_context* ctx);
}

#endif
