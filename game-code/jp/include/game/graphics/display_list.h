// What every emitter of the graphics objects shares: a bounded command writer over a cursor
// word, vertices taken from the frame's scratch block, and matrix-stack scopes that survive a
// full stack.
//
// Bounds: a list whose cursor lies in one of the frame's two list buffers stops at that
// buffer's end. The first overflow refuses the rest of the frame: every later writer into the
// buffers finds the frame refused and writes nothing, so neither the other frame's list (which
// the renderer may still be reading) nor the words after the buffers are touched, and the
// frame's closing check drops the frame. The refusal holds until the next frame starts.
// Vertices stop at the end of the scratch block; running out of them overflows the list the
// same way.
#ifndef GAME_DISPLAY_LIST_H
#define GAME_DISPLAY_LIST_H

#include <cstdint>

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

inline constexpr uint32_t kPhysicalMask = 0x1FFFFFFFu;

// The frame's refusal: set by the first overflow of a frame buffer, cleared when the next frame
// starts (Main_GfxInit).
bool frame_list_refused();
void refuse_frame_list();
void start_frame_list();

class DisplayList {
public:
    DisplayList(uint8_t* rdram, GuestAddr cursor_word);
    ~DisplayList() { finish(); }
    DisplayList(const DisplayList&) = delete;
    DisplayList& operator=(const DisplayList&) = delete;

    void add(uint32_t w0, uint32_t w1);
    // Gives up on the list: a frame list is parked at its buffer's end and the frame refused,
    // any other list keeps only what was there before this writer started.
    void overflow();
    bool ok() const { return !failed_; }
    uint8_t* rdram() const { return rdram_; }
    // Stores the cursor back (once).
    void finish();

private:
    uint8_t* rdram_;
    GuestAddr cursor_word_;
    GuestAddr start_;
    GuestAddr cursor_;
    GuestAddr end_;  // 0: not one of the frame's buffers
    bool failed_ = false;
    bool finished_ = false;
};

// The console's 16-byte vertex.
struct Vertex {
    int16_t x, y, z;
    int16_t s, t;
    uint8_t r, g, b, a;
};
void store_vertex(uint8_t* rdram, GuestAddr at, const Vertex& v);

// Vertices from the frame's scratch block, handed out in order and never given back.
class VertexScratch {
public:
    explicit VertexScratch(uint8_t* rdram);
    ~VertexScratch();
    VertexScratch(const VertexScratch&) = delete;
    VertexScratch& operator=(const VertexScratch&) = delete;
    // Address of `count` fresh vertices, or 0 when the block has no room for them.
    GuestAddr take(uint32_t count);
    GuestAddr cursor() const { return cursor_; }

private:
    uint8_t* rdram_;
    GuestAddr cursor_;
    GuestAddr end_;
};

// A push of the matrix stack that is always undone. On a full stack the caller's entry is kept
// aside and the top is worked on as the push would have left it, then restored.
class MatrixScope {
public:
    enum class Start { Copy, Identity };
    MatrixScope(uint8_t* rdram, recomp_context* ctx, Start start);
    ~MatrixScope();
    MatrixScope(const MatrixScope&) = delete;
    MatrixScope& operator=(const MatrixScope&) = delete;

private:
    uint8_t* rdram_;
    recomp_context* ctx_;
    bool pushed_;
    uint32_t saved_[16]{};
};

// Values of the set-other-mode-H fields the renderers write (the command word names the field
// by its shift and length: 0xBA00ssll).
inline constexpr uint32_t G_CYC_1CYCLE = 0;                      // cycle type, shift 20
inline constexpr uint32_t G_TP_NONE = 0, G_TP_PERSP = 0x00080000u;  // perspective, shift 19
inline constexpr uint32_t G_TD_CLAMP = 0;                        // detail, shift 17
inline constexpr uint32_t G_TL_TILE = 0;                         // LOD, shift 16
inline constexpr uint32_t G_TT_NONE = 0, G_TT_RGBA16 = 0x00008000u;  // palette type, shift 14
inline constexpr uint32_t G_TF_POINT = 0, G_TF_BILERP = 0x00002000u; // filter, shift 12

// G_TRI1 of three vertex slots.
inline constexpr uint32_t tri1_word(uint32_t a, uint32_t b, uint32_t c) { return (10 * a) << 16 | (10 * b) << 8 | (10 * c); }
// G_VTX of `count` vertices into slots 0..count-1.
inline constexpr uint32_t vtx_word(uint32_t count) {
    return 0x04000000u | (((count - 1) * 16) & 0xFFu) << 16 | ((count * 16) & 0xFFFFu);
}

}  // namespace game

#endif
