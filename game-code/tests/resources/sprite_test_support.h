// Test support of the sprites: the sprite asset area built in a test ROM at the game's
// offsets, and objects and records in guest memory.
#ifndef GAME_TESTS_SPRITE_TEST_SUPPORT_H
#define GAME_TESTS_SPRITE_TEST_SUPPORT_H

#include <array>
#include <vector>

#include "game/system/frame_timing.h"
#include "game/graphics/gfx_objects.h"
#include "game/resources/sprite_animation.h"
#include "game/resources/sprite_assets.h"
#include "game/resources/sprite_images.h"
#include "game/resources/sprite_script.h"
#include "resources/resource_test_support.h"

namespace sprite_test {

using resource_test::Bytes;

// One 14-byte animation frame, either an image to show or a control word with bit 15 set. For a
// control frame target and loops are two separate values; for an image frame the same bytes form
// its box set.
struct Frame {
    uint16_t word;
    uint8_t target = 0, loops = 0, time = 1;
    int16_t ox = 0, oy = 0;
    uint16_t flags = 0;
    int8_t sx = 0, sy = 0;
    // Joins the two bytes high byte first, as they lie in the ROM: 1 and 2 give 0x0102.
    uint16_t box_set() const { return static_cast<uint16_t>(target << 8 | loops); }
};
// Control frames get time 0, while a plain Frame defaults to 1.
inline Frame ctrl(uint16_t op, uint8_t target = 0, uint8_t loops = 0) { return {static_cast<uint16_t>(0x8000 | op), target, loops, 0}; }
// The two 0xFF bytes make the box set 0xFFFF.
inline Frame show(uint16_t image, uint8_t time = 1) { return {image, 0xFF, 0xFF, time}; }

// One 16-byte header row; headers() writes the fields in this order.
struct Header {
    uint32_t id, part_list;
    uint16_t a0;
    int16_t a1, a2;
    uint8_t base, extra;
};

// The sprite asset area of a test ROM at the game's offsets: the nine tables (headers, part
// lists, animations, frames, image entries, image data, palettes, box sets, boxes).
class SpriteRom {
public:
    // The game's table addresses (virtual) and where they lie in the ROM.
    static constexpr uint32_t kVirtual = 0x80400000u, kRomBase = 0x0F27E0u;
    static constexpr uint32_t kTables[9] = {0x80400000u, 0x80409B40u, 0x8040A9A0u, 0x80412A40u, 0x804412E0u,
                                            0x8044AB00u, 0x8078D1C0u, 0x807991C0u, 0x8079A730u};

    explicit SpriteRom(game::testing::RomBuilder& rom) : rom_(rom) {}

    // Keeps a table's distance from the area start: table 1 lies at 0x0F27E0 + 0x9B40 = 0x0FC320.
    static uint32_t rom_of(uint32_t table, uint32_t offset = 0) { return kRomBase + (kTables[table] - kVirtual) + offset; }

    // Headers sorted by id; the rest of the table holds ids above any asked for.
    void headers(std::vector<Header> hs) {
        // The rows are written in the order given, so the caller has to pass them sorted. Padding
        // to 0x9B40 fills the table exactly up to the part lists.
        Bytes b;
        for (const Header& h : hs) {
            resource_test::put32(b, h.id);
            resource_test::put32(b, h.part_list);
            resource_test::put16(b, h.a0);
            resource_test::put16(b, static_cast<uint16_t>(h.a1));
            resource_test::put16(b, static_cast<uint16_t>(h.a2));
            b.push_back(h.base);
            b.push_back(h.extra);
        }
        while (b.size() < 0x9B40) b.push_back(0xFF);
        rom_.bytes(rom_of(0), b);
    }
    void part_list(uint32_t offset, std::vector<uint16_t> animations) {
        Bytes b;
        for (uint16_t a : animations) resource_test::put16(b, a);
        rom_.bytes(rom_of(1, offset), b);
    }
    // frames_offset counts bytes, not frames. A second animation has to start at least 14 bytes
    // per frame after the first, or it overwrites those frames.
    void animation(uint32_t index, uint32_t frames_offset, const std::vector<Frame>& frames, std::array<int16_t, 4> motion = {},
                   std::array<uint16_t, 2> attributes = {}) {
        Bytes a;
        resource_test::put32(a, frames_offset);
        for (int16_t m : motion) resource_test::put16(a, static_cast<uint16_t>(m));
        for (uint16_t v : attributes) resource_test::put16(a, v);
        // The frame count is a single byte, so an animation can have up to 255 frames. These four
        // bytes complete the 20-byte row.
        a.insert(a.end(), {static_cast<uint8_t>(frames.size()), 0, 0, 0});
        rom_.bytes(rom_of(2, 20 * index), a);
        Bytes f;
        for (const Frame& x : frames) {
            resource_test::put16(f, x.word);
            f.push_back(x.target);
            f.push_back(x.loops);
            f.push_back(x.time);
            f.push_back(0);
            resource_test::put16(f, static_cast<uint16_t>(x.ox));
            resource_test::put16(f, static_cast<uint16_t>(x.oy));
            resource_test::put16(f, x.flags);
            f.push_back(static_cast<uint8_t>(x.sx));
            f.push_back(static_cast<uint8_t>(x.sy));
        }
        rom_.bytes(rom_of(3, frames_offset), f);
    }
    // Image n: its entry and its data (a stored container, or the raw bytes), every pixel n.
    void image(uint16_t n, uint8_t w, uint8_t h, bool container = true) {
        // Image data starts every 256 bytes, so the pixels and any container header must fit in
        // that, or they run into image n + 1.
        const uint32_t offset = 0x100u * n;
        Bytes e;
        resource_test::put32(e, offset);
        e.insert(e.end(), {w, h, 0, 0});
        rom_.bytes(rom_of(4, 8u * n), e);
        const Bytes pixels(size_t{w} * h, static_cast<uint8_t>(n));
        if (container) {
            rom_.spi_stored(rom_of(5, offset), pixels);
        } else {
            rom_.bytes(rom_of(5, offset), pixels);
        }
    }
    // A palette is 512 bytes, all of them the low byte of p, so a test can tell which one was
    // loaded.
    void palette(uint16_t p) { rom_.bytes(rom_of(6, 512u * p), Bytes(512, static_cast<uint8_t>(p))); }

    // A one-part sprite `id` with animation 0 playing `frames` (4 x 2 images), and palette 1.
    void one_part(uint32_t id, const std::vector<Frame>& frames, std::array<int16_t, 4> motion = {}) {
        headers({{id, 0, 7, -2, 3, 1, 0}});
        part_list(0, {0});
        animation(0, 0, frames, motion, {11, 22});
        // Control words name no image, so they are left out here.
        for (const Frame& f : frames)
            if (!(f.word & 0x8000)) image(f.word, 4, 2);
        palette(1);
    }

private:
    game::testing::RomBuilder& rom_;
};

// ResourceTest comes first among the bases so that rom exists before SpriteRom takes a reference
// to it.
class SpriteTest : public resource_test::ResourceTest, protected SpriteRom {
protected:
    // Sixteen objects of 352 bytes take 0x1600 bytes and sixteen records of 64 take 0x400, so
    // neither array reaches the next address.
    static constexpr uint32_t kObjects = 0x80300000u, kRecords = 0x80308000u, kPartWords = 0x8030A000u;

    SpriteTest() : SpriteRom(rom) {
        game::SpriteAssetRomBase(rdram) = kRomBase;
        game::SpriteAssetVirtualBase(rdram) = kVirtual;
        // Runs after the two area bases are set and before the objects and records are
        // initialised.
        register_tables(3);
        for (uint32_t i = 0; i < 16; ++i) {
            run(::func_80099E2C, {object(i)});
            run(::func_800B1E58, {object(i), record(i)});
        }
        // These two words hold the addresses of object 0 and record 0. load_parts() passes
        // pointers to the words, where load() passes the addresses themselves.
        poke<uint32_t>(kPartWords, kObjects);
        poke<uint32_t>(kPartWords + 4, kRecords);
        game::FrameStep(rdram) = 1.0f;
    }

    void register_tables(uint32_t options) {
        game::StackFrame frame(ctx, 16 + 24);
        // Ten arguments go to the routine. By the o32 convention four travel in r4 to r7 and the
        // rest lie on the stack from offset 16: tables 4 to 8 at 16 to 32, then the options at 36.
        for (uint32_t i = 4; i < 9; ++i) poke<uint32_t>(frame.addr(16 + 4 * (i - 4)), kTables[i]);
        poke<uint32_t>(frame.addr(16 + 20), options);
        ctx->r4 = S32(kTables[0]);
        ctx->r5 = S32(kTables[1]);
        ctx->r6 = S32(kTables[2]);
        ctx->r7 = S32(kTables[3]);
        const gpr saved = ctx->r29;
        // The routine finds its stack arguments through r29, so r29 must point at this frame
        // during the call and be put back afterwards.
        ctx->r29 = S32(frame.base());
        ::func_800B1A50(rdram, ctx);
        ctx->r29 = saved;
    }

    static uint32_t object(uint32_t i) { return kObjects + 352 * i; }
    static uint32_t record(uint32_t i) { return kRecords + 64 * i; }

    // Selects the ROM at each load, so a test can fill in tables after the constructor has run.
    // The sprite is placed at (100, 50), and palette 1 is the one that one_part() writes.
    int32_t load(uint32_t id, uint32_t options, uint32_t palette_id = 1, uint32_t i = 0) {
        use_rom(rom);
        return run(::func_800B1F0C, {object(i), record(i), id, palette_id, game::float_bits(100.0f), game::float_bits(50.0f), options});
    }
    int32_t load_parts(uint32_t id, uint32_t options, uint32_t palette_id = 1) {
        use_rom(rom);
        return run(::func_800B202C, {kPartWords, kPartWords + 4, id, palette_id, game::float_bits(100.0f), game::float_bits(50.0f), options});
    }

    game::View<game::SpriteRecord> rec(uint32_t i = 0) { return {rdram, record(i)}; }
    game::View<game::GfxObject> obj(uint32_t i = 0) { return {rdram, object(i)}; }
    uint32_t frame_index(uint32_t i = 0) { return rec(i)[game::SpriteRecord::frame]; }
};

}  // namespace sprite_test

#endif
