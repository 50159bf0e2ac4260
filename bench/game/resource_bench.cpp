// Compiling a lit model of about 1,000 triangles from a coded container, as a ratio to decoding
// that container alone in the same run (`x_decode`); and one busy frame of resource work (64
// sprite parts stepped with an image change each, 512 matrices emitted, 512 visibility tests)
// as a share of the 16.7 ms frame (`frame_share_pct`). Thread CPU time.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <vector>

#include "game/system/frame_timing.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/system/mtxutil.h"
#include "game/system/spi.h"
#include "game/resources/sprite_animation.h"
#include "game/resources/sprite_assets.h"
#include "game/testing/game_image.h"
#include "game/testing/rom_builder.h"
#include "bench_guest.h"

using namespace game;

namespace {

using Bytes = std::vector<uint8_t>;

// CPU time of the calling thread in nanoseconds. Only the difference of two readings is
// meaningful, and time spent descheduled does not count.
double cpu_ns() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}
constexpr double kFrameNs = 1e9 / 60.0;
// Assets are named by virtual address but stored by ROM address, and the two differ by a fixed
// offset. ROM 0x6E4000 is 0x5C0 past the model base, so its virtual address is 0x809F1820.
constexpr uint32_t kModelRom = 0x6E3A40, kModelVirtual = 0x809F1260;
constexpr uint32_t kSpriteRom = 0x0F27E0, kSpriteVirtual = 0x80400000;
constexpr uint32_t kSpriteTables[9] = {0x80400000u, 0x80409B40u, 0x8040A9A0u, 0x80412A40u, 0x804412E0u,
                                       0x8044AB00u, 0x8078D1C0u, 0x807991C0u, 0x8079A730u};

// Writes the high byte first, the guest's byte order: 0x1234 becomes 0x12, 0x34.
void put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v >> 16));
    put16(b, static_cast<uint16_t>(v));
}

// Shared base for both benchmarks. It sets the address bases but leaves os.rom alone, because each
// benchmark first writes its own assets and then hands over the image.
struct ResourceGuest : game::bench::BenchGuest {
    testing::RomBuilder rom{0x720000};
    ResourceGuest() {
        testing::write_math_constants(rdram);
        testing::write_resource_constants(rdram);
        run(MtxUtil_InitStack);
        ModelAssetRomBase(rdram) = kModelRom;
        ModelAssetVirtualBase(rdram) = kModelVirtual;
        reset_model_free_lists(rdram);
    }
};

void BM_CompileLitModel1000(benchmark::State& state) {
    ResourceGuest g;
    // 1,000 vertices on a wavy sheet; 63 loads of 16 with 16 triangles each.
    Bytes vertices;
    for (uint32_t i = 0; i < 1000; ++i) {
        // Forms a grid of 40 columns and 25 rows, 10 units apart. Vertex 41 gets 10, 11, 10, 41,
        // 123. The integer division in i / 40 * 10 must come first, as it picks the row.
        const int16_t v[5] = {int16_t(i % 40 * 10), int16_t((i * 7) % 23), int16_t(i / 40 * 10), int16_t(i), int16_t(i * 3)};
        for (int16_t x : v) put16(vertices, static_cast<uint16_t>(x));
    }
    Bytes stream = {3, 0, 0, 0, 32, 32};
    uint32_t triangles = 0;
    for (uint32_t group = 0; group < 63; ++group) {
        stream.insert(stream.end(), {2, 0xF0, 0, 0});
        // The modulo keeps each load of 16 inside the 1,000 vertices: group 60 starts at 960, and
        // group 61 wraps to 0.
        put16(stream, static_cast<uint16_t>((group * 16) % 976));
        for (uint32_t t = 0; t < 16; ++t, ++triangles) {
            // Corners are a, a + 1 and a + 2, so a stops at 13 to keep the last within the 16
            // loaded vertices and within four bits. For t = 3 the packed byte is 0x45; t = 14
            // starts again at 0.
            const uint32_t a = t % 14;
            stream.insert(stream.end(), {1, 0, uint8_t(a), uint8_t((a + 1) << 4 | (a + 2))});
        }
    }
    const Bytes stream_container = g.coded(stream);
    // The coded blocks sit at fixed ROM addresses and must not reach one another. The stream is
    // 4,416 bytes before coding, with 16,384 bytes up to the vertices.
    g.rom.bytes(0x6E4000, stream_container);
    g.rom.bytes(0x6E8000, g.coded(vertices));
    g.rom.bytes(0x6F0000, g.coded(Bytes(32 * 32 * 2, 0x33)));
    // These words hold virtual addresses, so each ROM position is rebased first. ModelTable's
    // first entry, in guest RAM, leads to the stream in the same way.
    g.rom.u32(0x6F74C0, kModelVirtual + (0x6F0000 - kModelRom));
    g.rom.u32(0x714D90, kModelVirtual + (0x6E8000 - kModelRom));
    store<uint32_t>(g.rdram, ModelTable, kModelVirtual + (0x6E4000 - kModelRom));
    g.os.rom = g.rom.image();

    constexpr int kDecodes = 20;
    const double decode_start = cpu_ns();
    for (int i = 0; i < kDecodes; ++i) {
        // The header call supplies the length that the decompress call needs. Both read the very
        // container the compile uses, so the ratio compares like with like.
        const int32_t n = g.run(Spi_GetHeader, {0x6E4000u});
        g.run(Spi_DecompressAsset, {0x6E4000u, n, kModelStream});
    }
    const double decode = (cpu_ns() - decode_start) / kDecodes;

    // Each compile starts from the same guest memory: the compile keeps its vertex block and
    // caches, which would otherwise fill the heap until later compiles fail early.
    const std::vector<uint8_t> before(g.rdram, g.rdram + (kRamEnd - 0x80000000u));
    double total = 0;
    for (auto _ : state) {
        const double start = cpu_ns();
        g.run(func_800AFB70, {0u, 1u, 0u});
        // The clock stops before the memory is put back, so x_decode leaves the restore out. The
        // library's own time column includes it.
        total += cpu_ns() - start;
        std::copy(before.begin(), before.end(), g.rdram);
    }
    const double per = total / static_cast<double>(state.iterations());
    state.counters["triangles"] = triangles;
    state.counters["x_decode"] = per / decode;
}
BENCHMARK(BM_CompileLitModel1000)->Unit(benchmark::kMicrosecond);

void BM_BusyResourceFrame(benchmark::State& state) {
    ResourceGuest g;
    SpriteAssetRomBase(g.rdram) = kSpriteRom;
    SpriteAssetVirtualBase(g.rdram) = kSpriteVirtual;
    for (uint32_t i = 0; i < 9; ++i) SpriteAssetTables(g.rdram, i) = kSpriteTables[i];
    SpriteImageOptions(g.rdram) = uint16_t{3};
    // Turns a table number and an offset into a ROM address: at(1, 0) is 0x0F27E0 + 0x9B40 =
    // 0x0FC320.
    auto at = [](uint32_t table, uint32_t offset) { return kSpriteRom + (kSpriteTables[table] - kSpriteVirtual) + offset; };
    // Sprite 1: sixteen parts, each cycling four 16 x 16 images, one frame each.
    Bytes header;
    put32(header, 1);
    put32(header, 0);
    header.insert(header.end(), {0, 0, 0, 0, 0, 0, 16, 0});
    // 0x9B40 is the distance from table 0 to table 1, so the padding ends exactly where the next
    // table starts.
    header.resize(0x9B40, 0xFF);
    g.rom.bytes(at(0, 0), header);
    Bytes parts;
    for (uint16_t p = 0; p < 16; ++p) put16(parts, 0);
    g.rom.bytes(at(1, 0), parts);
    Bytes anim;
    put32(anim, 0);
    anim.resize(16, 0);
    anim.insert(anim.end(), {5, 0, 0, 0});
    g.rom.bytes(at(2, 0), anim);
    Bytes frames;
    for (uint16_t f = 0; f < 5; ++f) {
        // Frames 0 to 3 name images 10 to 13 and carry a 1 in their fifth byte; the last record
        // has 0x8000 and 0 there instead. Each record is 14 bytes.
        put16(frames, f < 4 ? uint16_t(10 + f) : uint16_t(0x8000));
        frames.insert(frames.end(), {0, 0xFF, uint8_t(f < 4 ? 1 : 0), 0, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    g.rom.bytes(at(3, 0), frames);
    for (uint16_t n = 10; n < 14; ++n) {
        Bytes e;
        // The entry's first word is the image's offset in table 5, so it must match the offset
        // used for the pixels below. Image 10 has its entry at 0x50 and its pixels at 0x1400, 256
        // bytes for 16 x 16.
        put32(e, 0x200u * n);
        e.insert(e.end(), {16, 16, 0, 0});
        g.rom.bytes(at(4, 8u * n), e);
        g.rom.spi_stored(at(5, 0x200u * n), Bytes(256, uint8_t(n)));
    }
    g.rom.bytes(at(6, 512), Bytes(512, 1));
    g.os.rom = g.rom.image();

    constexpr uint32_t kSprites = 4, kObjects = 0x80300000, kRecords = 0x80320000, kWords = 0x80330000;
    for (uint32_t s = 0; s < kSprites; ++s) {
        const uint32_t objects = kObjects + s * 16 * GfxObject::kSize, records = kRecords + s * 16 * SpriteRecord::kSize;
        // The sprite calls take the addresses of these two words, not of the arrays, so each
        // sprite keeps its own pair, 8 bytes apart.
        store<uint32_t>(g.rdram, kWords + 8 * s, objects);
        store<uint32_t>(g.rdram, kWords + 8 * s + 4, records);
        for (uint32_t p = 0; p < 16; ++p) {
            g.run(func_80099E2C, {objects + GfxObject::kSize * p});
            g.run(func_800B1E58, {objects + GfxObject::kSize * p, records + SpriteRecord::kSize * p});
        }
        // float_bits passes the bit pattern, so 10.0f arrives as 0x41200000 and not as the integer
        // 10.
        g.run(func_800B202C, {kWords + 8 * s, kWords + 8 * s + 4, 1u, 1u, float_bits(10.0f), float_bits(20.0f), 0u});
    }
    FrameStep(g.rdram) = 2.0f;  // one frame-clock unit a step: a new image at every step
    g.run(func_800AF060, {512});
    g.run(func_800AF184, {10.0f, 1000.0f, float_bits(30.0f)});
    const uint32_t cursor = MainDisplayListCursor.addr;

    double total = 0;
    uint32_t visible = 0;
    for (auto _ : state) {
        const double start = cpu_ns();
        g.run(func_800AFB28);
        // Rewound every frame; otherwise 512 matrices an iteration would run on past the buffer.
        // The emit call below gets the cursor's address, not its value.
        store<uint32_t>(g.rdram, cursor, kDisplayListBufferB);
        for (uint32_t s = 0; s < kSprites; ++s) g.run(func_800B2748, {kWords + 8 * s, kWords + 8 * s + 4});
        for (uint32_t m = 0; m < 512; ++m) g.run(func_800B18C4, {cursor, 0x80200000u, 2u});
        for (uint32_t t = 0; t < 512; ++t) {
            // The inputs vary with t: t = 70 passes 6, 3, -70 and 5. Summing the results gives
            // DoNotOptimize one value that depends on all the tests.
            visible += static_cast<uint32_t>(g.run(func_800AF1F0, {float(t % 64), 3.0f, float_bits(-float(t)), float_bits(5.0f)}));
        }
        total += cpu_ns() - start;
    }
    benchmark::DoNotOptimize(visible);
    // Average time per iteration against the frame: 1.67 ms would read as about 10.
    state.counters["frame_share_pct"] = 100.0 * total / static_cast<double>(state.iterations()) / kFrameNs;
}
BENCHMARK(BM_BusyResourceFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
