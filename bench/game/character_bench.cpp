// One frame of the pad-driven character (the search for the object under it over five area
// objects, the name label shown) with the frame of those five objects and of a carried object,
// beside a baseline that adds the same graphics objects to the draw lists alone. Reported as a
// share of the 16.7 ms frame and as a ratio over the baseline measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench_guest.h"
#include "game/audio/sfx.h"
#include "game/graphics/cameras.h"
#include "game/graphics/display_list.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/graphics/screen_state.h"
#include "game/loops/area_entry.h"
#include "game/loops/area_views.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/resources/sprite_assets.h"
#include "game/system/controller.h"
#include "game/system/frame_timing.h"
#include "game/system/scheduler_clients.h"
#include "game/system/mtxutil.h"
#include "game/testing/text_fixture.h"
#include "game/world/carried_object.h"
#include "game/world/character.h"
#include "game/world/character_label.h"
#include "game/world/character_moves.h"
#include "game/world/character_update.h"
#include "game/world/world_object_frame.h"
#include "game/world/world_objects.h"

using namespace game;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr uint32_t kRecord = 0x80320000u, kParams = 0x8032C000u, kNames = 0x80330000u;
constexpr uint32_t kSpriteRom = 0x0F27E0u, kSpriteVirtual = 0x80400000u;
constexpr uint32_t kSpriteTables[9] = {0x80400000u, 0x80409B40u, 0x8040A9A0u, 0x80412A40u, 0x804412E0u,
                                       0x8044AB00u, 0x8078D1C0u, 0x807991C0u, 0x8079A730u};
constexpr float kFloor = -60.0f;

// High byte first, the order of the console's ROM data: 0x0143 goes in as 01 43.
void put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
// Builds on put16 with the high half first, so sprite id 0x30143 becomes 00 03 01 43.
void put32(Bytes& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v >> 16));
    put16(b, static_cast<uint16_t>(v));
}

struct CharacterGuest : bench::BenchGuest {
    testing::RomBuilder rom{0x800000};

    // Turns a table index and a byte offset into a ROM address by keeping the table's distance
    // from the first one. Table 1 starts 0x9B40 bytes in, so at(1, 0) is 0x0F27E0 + 0x9B40 =
    // 0xFC320.
    uint32_t at(uint32_t table, uint32_t offset) const { return kSpriteRom + (kSpriteTables[table] - kSpriteVirtual) + offset; }

    // The character's animations 0-30 and the objects' rest sprite: one part, one boxed image,
    // a long frame; one hit box of class 3 (16 x 20 around the position).
    void write_sprites() {
        // Headers are 16 bytes each: the id, a zero word, six zero bytes, the part count 1 and a
        // zero byte. The 32 ids fill the first 512 bytes of the table.
        Bytes headers;
        std::vector<uint32_t> ids;
        for (uint32_t id = 0; id <= 30; ++id) ids.push_back(id);
        ids.push_back(0x30143);
        for (uint32_t id : ids) {
            put32(headers, id);
            put32(headers, 0);
            headers.insert(headers.end(), {0, 0, 0, 0, 0, 0, 1, 0});
        }
        // 0x9B40 is the gap between tables 0 and 1, so the filler stops exactly where the parts
        // table begins. Unused headers read as id 0xFFFFFFFF, which matches none of the ids above.
        // More than 2484 headers would be cut off here.
        headers.resize(0x9B40, 0xFF);
        rom.bytes(at(0, 0), headers);
        Bytes parts;
        put16(parts, 0);
        rom.bytes(at(1, 0), parts);
        Bytes anim;
        put32(anim, 0);
        // Zeroes bytes 4 to 15, which puts the frame count, 1, at byte 16 of a 20-byte record.
        anim.resize(16, 0);
        anim.insert(anim.end(), {1, 0, 0, 0});
        rom.bytes(at(2, 0), anim);
        // The 14-byte frame record links the later tables: image 10, box set 1, shown for 200
        // ticks. Image 10 is why the entry goes to offset 8 * 10 of table 4, and box set 1 is why
        // the set goes to offset 8 of table 7.
        Bytes frame;
        put16(frame, 10);
        frame.insert(frame.end(), {0, 1, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        rom.bytes(at(3, 0), frame);
        Bytes entry;
        // The entry's first word is the offset of the image data in table 5, so it must agree with
        // the 0x100 * 10 used to store the pixels there.
        put32(entry, 0x100u * 10);
        entry.insert(entry.end(), {4, 2, 0, 0});
        rom.bytes(at(4, 8u * 10), entry);
        rom.spi_stored(at(5, 0x100u * 10), Bytes(8, 10));
        rom.bytes(at(6, 512u * 5), Bytes(512, 5));
        Bytes set;
        // 0x40 is where the boxes start in table 8 and has to match the offset of the last write.
        // The four bytes after it hold the box count per class, and the 1 in last place gives
        // class 3 its box.
        put32(set, 0x40);
        set.insert(set.end(), {0, 0, 0, 1});
        rom.bytes(at(7, 8), set);
        Bytes box;
        // The cast keeps the two's complement bits, so -8 is stored as FF F8 and reads back as a
        // signed halfword.
        for (int16_t v : {-8, -10, 8, 10}) put16(box, static_cast<uint16_t>(v));
        rom.bytes(at(8, 0x40), box);
        os.rom = rom.image();
        SpriteAssetRomBase(rdram) = kSpriteRom;
        SpriteAssetVirtualBase(rdram) = kSpriteVirtual;
        for (uint32_t i = 0; i < 9; ++i) SpriteAssetTables(rdram, i) = kSpriteTables[i];
    }

    // The order matters: the constants come before the graphics set-up that reads them, and the
    // sprite tables and per-kind values are in place before the area objects and the character
    // that depend on them are made.
    CharacterGuest() {
        testing::write_math_constants(rdram);
        testing::write_graphics_constants(rdram);
        testing::write_resource_constants(rdram);
        testing::install_text_fixture(rdram, &ctx);
        frame_graphics();
        ClipRect.x1(rdram) = 320.0f;
        ClipRect.y1(rdram) = 240.0f;
        DrawListFlagMask(rdram) = 0xFFFFFFFFu;
        RenderFlagsAnd(rdram) = 0xFFFFFFFFu;
        run(func_800AF060, {60u});
        run(func_800B9CEC);
        set_default_buttons(rdram);
        FrameStep(rdram) = 1.0f;
        write_sprites();
        // Covers kinds 0 to 41, the same 42 entries as the character's parameters below. The
        // speeds and scales are 4-byte floats, the sprite bank a single byte, hence the different
        // strides.
        for (uint32_t k = 0; k <= 41; ++k) {
            store<float>(rdram, ObjectKindSettleSpeed + 4 * k, 8.0f);
            store<float>(rdram, ObjectKindCarryScale + 4 * k, 0.5f);
            store<float>(rdram, ObjectKindHoldScale + 4 * k, 1.0f);
            store<uint8_t>(rdram, ObjectKindSpriteBank + k, 0);
        }
        ScaledSpeedDivisor(rdram) = 100.0;
        for (uint32_t i = 0; i < 3; ++i) store<float>(rdram, kWalkSpeeds + 4 * i, 0.02f);
        WalkRightLimit(rdram) = 125.0;
        WalkLeftLimit(rdram) = -125.0;
        HoverEdgeLeft(rdram) = -130.0;
        HoverEdgeRight(rdram) = 110.0;
        IdleTimeCap(rdram) = 5000.0f;
        IdleTimeCapped(rdram) = 4000.0f;
        BalloonScalePerChar(rdram) = 0.1;
        LabelLeftEdge(rdram) = -120.0;
        LabelRightEdge(rdram) = 120.0;
        LabelMirroredX(rdram) = 100.0;
        DropGravity(rdram) = 0.0;  // the carried object keeps flying for the measurement
        DropSpeedFloor(rdram) = -6.0;
        const std::string name = "LANTERN";
        // Runs one step past the last letter to store the terminating zero, so the seven letters
        // take eight bytes.
        for (size_t i = 0; i <= name.size(); ++i) store<uint8_t>(rdram, kNames + static_cast<uint32_t>(i), i < name.size() ? name[i] : 0);
        // Slot 4 of the pointer table, matching the 4 passed to func_800298A4 for the area objects
        // and to func_8002C004 below.
        store<uint32_t>(rdram, KindNameTable + 4 * 4, kNames);
        store<uint8_t>(rdram, LabelFormat, '%');
        store<uint8_t>(rdram, LabelFormat + 1, 's');
        store<uint8_t>(rdram, LabelFormat + 2, 0);
        CharacterParamsPointer(rdram) = kParams;
        for (uint32_t i = 0; i < 42; ++i) store<int16_t>(rdram, kParams + 2 * i, 50);
        CurrentAreaId.set(rdram, 1, 1);
        run(func_80028468);
        AreaObjectCount(rdram) = 0;
        run(func_8002856C, {1});
        AreaReferenceZ(rdram) = kFloor;
        for (int16_t i = 0; i < 5; ++i) {
            // Spaces the objects 40 apart: -80, -40, 0, 40 and 80.
            const float x = -80.0f + 40.0f * static_cast<float>(i);
            const uint32_t n = static_cast<uint32_t>(run(func_800298A4, {1, 1, 4, x, kFloor}));
            // The graphics object is reached in two steps: the new object's drawSlot byte picks a
            // draw slot, and that slot holds the address.
            const uint32_t object = load<uint32_t>(rdram, WorldObjectDrawSlots.at(load<uint8_t>(rdram, n + WorldObject::drawSlot.offset)) +
                                                              WorldObjectDrawSlot::gfxObject.offset);
            store<float>(rdram, object + GfxObject::pos(0).offset, x);
            store<float>(rdram, object + GfxObject::pos(1).offset, kFloor);
        }
        run(func_80022150, {kRecord});
        CharacterState(rdram) = 0;
        // Standing on the first object, whose name the label shows.
        store<float>(rdram, kRecord + CharacterRecord::x.offset, -80.0f);
        // Set after func_80022150 has run on the record, so this is where the first frame starts.
        // At y = -45 an unscaled box of height 20 spans -55 to -35, and that of the object at y =
        // -60 spans -70 to -50, so the two overlap by 5.
        store<float>(rdram, kRecord + CharacterRecord::y.offset, kFloor + 15.0f);
        run(func_8002C004, {4, 100.0f, 0u});
    }

    // Puts back what a frame uses up or moves, so that each iteration measures the same work
    // however many are run. It is called with the timer paused and must come before the three
    // measured calls.
    void new_frame() {
        run(func_800B9CEC);
        // Without this the count of matrices in use would carry over from one iteration to the
        // next.
        ModelMatrixUsed(rdram) = int16_t{0};
        run(func_800AFB28);
        run(func_80099768);
        start_frame_list();
        // Comes after start_frame_list so that these addresses are the ones in force. With cursor
        // and start equal the list begins empty, and each iteration writes over the same buffer
        // instead of running on through memory.
        MainDisplayListCursor(rdram) = kDisplayListBufferB;
        MainDisplayListStart(rdram) = kDisplayListBufferB;
        LabelShowFrames(rdram) = 0;
        // The carried object moves during the measured calls; starting again from 0 keeps it from
        // drifting further with each iteration.
        CarriedObjectY(rdram) = 0.0f;
        ObjectMotionY(rdram) = 0.0f;
    }
};

using Clock = std::chrono::steady_clock;

// Times two spans per iteration with its own clock, the game's frame and then the bare adds. The
// library's reported time covers both spans together, so the counters are what tells them apart.
void BM_CharacterAndWorldFrame(benchmark::State& state) {
    CharacterGuest g;
    // The objects the frame draws: five area objects, the character's part, the label's two.
    std::vector<uint32_t> drawn;
    // The addresses are collected once, before the loop, which relies on the objects keeping their
    // graphics objects for the whole run.
    for (uint32_t i = 0; i < kDrawSlotCount; ++i) drawn.push_back(load<uint32_t>(g.rdram, WorldObjectDrawSlots.at(i) + WorldObjectDrawSlot::gfxObject.offset));
    drawn.push_back(load<uint32_t>(g.rdram, kRecord + CharacterRecord::parts.offset));
    drawn.push_back(LabelObjects(g.rdram));
    drawn.push_back(LabelObjects(g.rdram) + GfxObject::kSize);
    double frame = 0, adds = 0;
    uint64_t frames = 0, hovered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g.new_frame();
        state.ResumeTiming();
        // Read after ResumeTiming, so the cost of pausing and resuming stays out of the sum.
        const auto t0 = Clock::now();
        g.run(func_80023ED4, {kRecord});
        g.run(func_8002A39C);
        g.run(func_8002C2F8);
        const auto t1 = Clock::now();
        frame += std::chrono::duration<double>(t1 - t0).count();
        hovered += HoverObject(g.rdram) != 0;
        state.PauseTiming();
        // Empties the draw lists the frame has just filled, so the baseline adds to empty lists as
        // the frame did.
        g.run(func_80099768);
        state.ResumeTiming();
        const auto t2 = Clock::now();
        for (uint32_t o : drawn) {
            // Starts each object from an identity matrix, so one placement does not build on the
            // last.
            g.run(MtxUtil_Identity, {0u});
            g.run(func_8009A14C, {o});
            g.run(func_800997D8, {o});
        }
        adds += std::chrono::duration<double>(Clock::now() - t2).count();
        ++frames;
    }
    // Guards the divisions by the frame count below.
    if (frames == 0) return;
    // For example, 1000 frames taking 0.05 s in total are 50 microseconds each, or 0.3 percent of
    // a frame.
    state.counters["frame_share_pct"] = 100.0 * frame / static_cast<double>(frames) / kFrameSeconds;
    // Both sums cover the same iterations, so dividing the totals gives the ratio of the averages.
    state.counters["ratio_to_adds"] = adds > 0 ? frame / adds : 0.0;
    // 1.0 means that an object was found under the character in every frame; a lower value means
    // some frames skipped part of the intended work.
    state.counters["hover_found"] = static_cast<double>(hovered) / static_cast<double>(frames);
}
BENCHMARK(BM_CharacterAndWorldFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
