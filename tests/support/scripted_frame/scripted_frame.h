// One scripted frame for the whole-system tests and the frame benchmark: translated-style
// functions write a display list into guest memory (a depth clear, a fill rectangle, two
// Gouraud-shaded two-cycle triangles where the nearer hides some of the farther through the depth
// test, and a texture rectangle from a tile load) together with its data, and the picture that
// frame must leave is computed here, so a test can check guest memory or a screenshot.
#ifndef TEZO_SCRIPTED_FRAME_H
#define TEZO_SCRIPTED_FRAME_H

#include <array>
#include <cstdint>
#include <vector>

#include <recomp.h>

namespace scripted_frame {

// Guest layout (KSEG0); everything lies below 0x80400000.
inline constexpr uint32_t kCursor = 0x801FFFF0u;  // the word the writers advance
inline constexpr uint32_t kList = 0x80200000u;
inline constexpr uint32_t kVertices = 0x80210000u;
inline constexpr uint32_t kProjection = 0x80210100u;
inline constexpr uint32_t kModelview = 0x80210140u;
inline constexpr uint32_t kViewport = 0x80210180u;
inline constexpr uint32_t kTexture = 0x80220000u;  // 16 x 16 RGBA16
inline constexpr uint32_t kColorImage = 0x80300000u;
inline constexpr uint32_t kDepthImage = 0x80340000u;
inline constexpr uint32_t kWidth = 320, kHeight = 240;
// Where the texture rectangle lies (16 x 16 pixels).
inline constexpr uint32_t kTexX = 200, kTexY = 180;

// Translated-style writers: a0 is the guest address of the cursor word; each writes its commands
// at the cursor and stores the advanced cursor back.
// Colour and depth images, scissor, and the depth image cleared by a fill.
void ScriptedFrame_SetImages(uint8_t* rdram, recomp_context* ctx);
// a1: RGBA5551 colour; a2: x0 << 16 | y0; a3: x1 << 16 | y1 (inclusive corners).
void ScriptedFrame_FillRect(uint8_t* rdram, recomp_context* ctx);
// Matrices, viewport and the six vertices at kVertices; the nearer triangle, then the farther.
void ScriptedFrame_ShadedTriangles(uint8_t* rdram, recomp_context* ctx);
// a1: x << 16 | y of the rectangle; the texture at kTexture is loaded through tile 7.
void ScriptedFrame_TextureRect(uint8_t* rdram, recomp_context* ctx);
void ScriptedFrame_FullSync(uint8_t* rdram, recomp_context* ctx);
// Writes the frame's data (texture, vertices, matrices, viewport, the colour image's prior
// contents) and its whole list at kList; v0 = the guest address just past the list.
void ScriptedFrame_Build(uint8_t* rdram, recomp_context* ctx);

// The fill's colour and the colour the image holds before the frame.
inline constexpr uint16_t kFillColor = 6u << 11 | 10u << 6 | 14u << 1 | 1u;
inline constexpr uint16_t kBackground = 31u << 11 | 1u;

// The scene's colour at a point of the frame buffer (pixel units, y down), in 0..1, as the
// frame draws it; `covered` false where the frame draws nothing.
struct SceneColor {
    bool covered = false;
    std::array<double, 3> rgb{};
};
SceneColor scene_color(double x, double y);

// Pixels to check, each well inside one drawn area (no edge within two pixels).
struct Probe {
    const char* what;
    uint32_t x, y;
};
const std::vector<Probe>& probes();

// Stores a matrix at `address` in the microcode's fixed-point layout (integer halves, then
// fractions).
void store_fixed_matrix(uint8_t* rdram, uint32_t address, const double m[4][4]);

// The RGBA5551 texel of the texture and its 0..1 channels.
uint16_t texel(uint32_t x, uint32_t y);
std::array<double, 3> rgba5551_channels(uint16_t c);

}  // namespace scripted_frame

#endif
