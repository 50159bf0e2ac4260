// Test support of the graphics objects: a decoder that names display-list commands in failure
// messages, and a fixture with the graphics set up as the game's set-up leaves it.
#ifndef GAME_TESTS_GFX_TEST_SUPPORT_H
#define GAME_TESTS_GFX_TEST_SUPPORT_H

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "game/graphics/cameras.h"
#include "game/graphics/display_list.h"
#include "game/system/frame_timing.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/graphics/layers.h"
#include "game/system/mtxutil.h"
#include "game/system/scheduler_clients.h"
#include "game/graphics/screen_state.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"
#include "game/testing/game_image.h"

namespace gfx_test {

// One eight-byte display-list command. The defaulted comparison lets tests match whole lists and
// search them for a command.
struct Cmd {
    uint32_t w0, w1;
    bool operator==(const Cmd&) const = default;
};

// The opcode is the top byte of the first word. One missing from the table reads as "?", but
// describe prints both raw words beside the name, so the message still identifies it.
inline const char* command_name(uint32_t w0) {
    switch (w0 >> 24) {
        case 0x01: return "G_MTX";
        case 0x03: return "G_MOVEMEM";
        case 0x04: return "G_VTX";
        case 0x06: return "G_DL";
        case 0xB6: return "G_CLEARGEOMETRYMODE";
        case 0xB7: return "G_SETGEOMETRYMODE";
        case 0xB8: return "G_ENDDL";
        case 0xB9: return "G_SETOTHERMODE_L";
        case 0xBA: return "G_SETOTHERMODE_H";
        case 0xBB: return "G_TEXTURE";
        case 0xBC: return "G_MOVEWORD";
        case 0xBD: return "G_POPMTX";
        case 0xBF: return "G_TRI1";
        case 0xE4: return "G_TEXRECT";
        case 0xE6: return "G_RDPLOADSYNC";
        case 0xE7: return "G_RDPPIPESYNC";
        case 0xE8: return "G_RDPTILESYNC";
        case 0xE9: return "G_RDPFULLSYNC";
        case 0xED: return "G_SETSCISSOR";
        case 0xEE: return "G_SETPRIMDEPTH";
        case 0xF0: return "G_LOADTLUT";
        case 0xF2: return "G_SETTILESIZE";
        case 0xF3: return "G_LOADBLOCK";
        case 0xF5: return "G_SETTILE";
        case 0xF6: return "G_FILLRECT";
        case 0xF7: return "G_SETFILLCOLOR";
        case 0xF8: return "G_SETFOGCOLOR";
        case 0xFA: return "G_SETPRIMCOLOR";
        case 0xFC: return "G_SETCOMBINE";
        case 0xFD: return "G_SETTIMG";
        case 0xFF: return "G_SETCIMG";
        default: return "?";
    }
}

inline std::string describe(const Cmd& c) {
    // The longest name has 19 characters and the two words with their punctuation take 24, so 64
    // leaves room to spare.
    char text[64];
    std::snprintf(text, sizeof(text), "%s(0x%08X, 0x%08X)", command_name(c.w0), c.w0, c.w1);
    return text;
}

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// Cmd.
inline void PrintTo(const Cmd& c, std::ostream* os) { *os << describe(c); }

// Decodes the half-open range from `from` up to `to`, eight bytes at a time; an empty range gives
// an empty list.
inline std::vector<Cmd> read_commands(uint8_t* rdram, uint32_t from, uint32_t to) {
    std::vector<Cmd> out;
    for (uint32_t a = from; a < to; a += 8) out.push_back({game::load<uint32_t>(rdram, a), game::load<uint32_t>(rdram, a + 4)});
    return out;
}

// Compares the top byte alone, so `opcode` is a value such as 0xBF and the operands do not matter.
inline size_t count_of(const std::vector<Cmd>& cmds, uint32_t opcode) {
    size_t n = 0;
    for (const Cmd& c : cmds) n += (c.w0 >> 24) == opcode;
    return n;
}

struct Vtx {
    int16_t x, y, z, s, t;
    uint8_t r, g, b, a;
    bool operator==(const Vtx&) const = default;
};
inline void PrintTo(const Vtx& v, std::ostream* os) {
    *os << "(" << v.x << "," << v.y << "," << v.z << " s" << v.s << " t" << v.t << " rgba " << int(v.r) << ","
        << int(v.g) << "," << int(v.b) << "," << int(v.a) << ")";
}

// The constructor leaves an empty list in buffer B, full-screen clipping and masks that hold back
// no flag. A test then makes objects, adds them, runs a renderer on kCursor and compares
// commands().
class GfxTest : public game::testing::GameTest {
protected:
    static constexpr uint32_t kList = game::kDisplayListBufferB;
    static constexpr uint32_t kCursor = 0x801A1B44;  // the frame's cursor word
    // Objects lie 0x200 bytes apart, clear of the image and palette areas, so a test can fill
    // several without overlap.
    static constexpr uint32_t kObject = 0x80300000, kObject2 = 0x80300200, kObject3 = 0x80300400;
    static constexpr uint32_t kImage = 0x80310000, kPalette = 0x80318000;

    GfxTest() {
        using namespace game;
        // The heap comes first because later set-up steps allocate from it.
        run(SysMem_HeapInit);
        game::testing::write_math_constants(rdram);
        game::testing::write_graphics_constants(rdram);
        run(MtxUtil_InitStack);
        run(func_80099660, {60u + 1512u});
        run(func_80099768);
        run(func_800ACE50);
        run(func_800A6440);
        ClipRect.x0(rdram) = 0.0f;
        ClipRect.y0(rdram) = 0.0f;
        ClipRect.x1(rdram) = 320.0f;
        ClipRect.y1(rdram) = 240.0f;
        // All-ones masks let each flag bit of an object through to the renderers.
        DrawListFlagMask(rdram) = 0xFFFFFFFFu;
        RenderFlagsAnd(rdram) = 0xFFFFFFFFu;
        ViewOffset.z(rdram) = 100.0f;
        // Last, so that commands() starts from an empty list whatever the set-up did with the
        // cursor.
        start_list();
    }

    // A list of a new frame.
    void start_list(uint32_t at = kList) {
        // The cursor, the game's own start word and list_start_ move together. If list_start_
        // stayed behind, commands() would decode from the wrong place. Tests call this again to
        // compare a second list on its own.
        game::start_frame_list();
        poke<uint32_t>(kCursor, at);
        poke<uint32_t>(game::MainDisplayListStart.addr, at);
        list_start_ = at;
    }
    uint32_t cursor() const { return peek<uint32_t>(kCursor); }
    std::vector<Cmd> commands() { return read_commands(rdram, list_start_, cursor()); }
    uint32_t scratch() const { return peek<uint32_t>(game::FrameScratchCursor.addr); }

    Vtx vertex(uint32_t at) const {
        // A vertex takes 16 bytes. The halfword at offset 6, between the position and the texture
        // coordinates, is not read and so never affects a comparison.
        return {peek<int16_t>(at), peek<int16_t>(at + 2), peek<int16_t>(at + 4), peek<int16_t>(at + 8), peek<int16_t>(at + 10),
                peek<uint8_t>(at + 12), peek<uint8_t>(at + 13), peek<uint8_t>(at + 14), peek<uint8_t>(at + 15)};
    }

    // An initialised object with an identity world matrix at z.
    void make_object(uint32_t o, int16_t kind, int16_t w, int16_t h, uint32_t flags = 0, float z = 0.0f) {
        using namespace game;
        // Initialisation has to come before the writes below, since it would otherwise overwrite
        // the fields they set. Fields not written here, such as the camera mask, keep their
        // initial values.
        run(func_80099E2C, {o});
        const View<MtxF> world(rdram, o + GfxObject::world.offset);
        // An integer 0 has the same bits as 0.0f, so whole words can be cleared.
        for (uint32_t i = 0; i < 16; ++i) world[MtxF::word(i)] = 0u;
        for (uint32_t d = 0; d < 4; ++d) world[MtxF::at(d, d)] = 1.0f;
        // The translation sits in the fourth row, so element (3, 2) is the z position.
        world[MtxF::at(3, 2)] = z;
        // Replaces the flags as a whole: bits set by the initialisation do not survive unless the
        // caller passes them.
        poke<uint32_t>(o + GfxObject::flags.offset, flags);
        poke<int16_t>(o + GfxObject::kind.offset, kind);
        poke<int16_t>(o + GfxObject::size_w.offset, w);
        poke<int16_t>(o + GfxObject::size_h.offset, h);
        poke<uint32_t>(o + GfxObject::texture.offset, kImage);
        poke<uint32_t>(o + GfxObject::palette.offset, kPalette);
    }

    // Adds an object under an identity matrix translated to depth z.
    int32_t add(uint32_t o, float z) {
        using namespace game;
        // Push and pop are paired so that repeated adds leave the matrix stack at the same depth.
        // The result is whatever func_800997D8 answered.
        run(MtxUtil_PushIdentity);
        run(MtxUtil_TranslateLocal, {0.0f, 0.0f, z});
        const int32_t r = run(func_800997D8, {o});
        run(MtxUtil_Pop);
        return r;
    }

    // Where commands() begins decoding; a fixture that starts a frame through the game's own code
    // has to set it from MainDisplayListStart.
    uint32_t list_start_ = kList;
};

}  // namespace gfx_test

#endif
