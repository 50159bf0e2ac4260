// The renderers of quads standing in the 3D view: one image cut into strips that fit TMEM next
// to a palette, or a stream of rectangular pieces. Both build the object's whole matrix on the
// CPU and share the texture loads.
#ifndef GAME_QUAD_RENDERERS_H
#define GAME_QUAD_RENDERERS_H

#include "game/graphics/display_list.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/guest.h"

namespace game {

inline constexpr Global<uint32_t> RenderTexels{0x801A72E0};
inline constexpr Global<uint32_t> PieceCursor{0x801A72D0};
inline constexpr GlobalArray<uint32_t, 4> PieceImageTable{0x801A7310};
inline constexpr GlobalArray<int16_t, 8> PieceSizeTable{0x801A7328};  // w, h of each piece
inline constexpr int16_t kPieceStreamEnd = -32768;
inline constexpr uint32_t kMaxPieces = 4096;  // bound of the end-marker scan

// The corner of a quad of w x h for an anchor 0-8 (others act as 0): y grows upward.
struct Corner {
    int32_t x, y;
};
Corner anchor_corner(uint32_t anchor, int32_t w, int32_t h);

// Loads `rows` rows of an image of width w (texels) into TMEM and sets render tile 0; masks
// 0 for clamped strips.
void load_texture_block(DisplayList& list, int16_t kind, GuestAddr image, int32_t w, int32_t rows, uint32_t mask_s,
                        uint32_t mask_t);
// The palette commands of a kind (none for 16-bit RGBA).
void load_palette(DisplayList& list, int16_t kind, GuestAddr palette);
// A rectangle of a piece stream: inline texels follow it, or with addresses its texels' address.
struct ImagePiece {
    int16_t x, y, w, h;
    GuestAddr image;
};
// Reads the next piece; false at the end of the stream (its marker, or an inline size that would
// move the stream backwards). `skip` marks a piece that is read but not drawn (no area).
bool read_piece(uint8_t* rdram, GuestAddr& at, bool by_address, int16_t kind, ImagePiece& p, bool& skip);
// Whether the stream reaches its end within guest memory and the piece bound.
bool stream_ends(uint8_t* rdram, GuestAddr at, bool by_address, int16_t kind);
struct SizeFactors {
    float x, y;
};
// S(sx, sy, 1) x world [x the camera's matrix of this frame] into the object's slot for this
// frame; a billboard keeps only the object's own rotation.
void write_object_matrix(uint8_t* rdram, recomp_context* ctx, const View<GfxObject>& o, GuestAddr camera, SizeFactors s,
                         bool billboard);
// Power-of-two texture mask of a piece dimension, 0 for none.
uint32_t piece_mask(int32_t size);

}  // namespace game

extern "C" {
void func_8009B530(uint8_t* rdram, recomp_context* ctx);  // strip renderer
void func_8009FC68(uint8_t* rdram, recomp_context* ctx);  // piece renderer
}

#endif
