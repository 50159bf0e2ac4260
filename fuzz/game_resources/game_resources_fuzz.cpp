// Model and sprite assets as the game reads them from a (patched or modded) ROM: the model
// compiler with its texture and vertex loaders, both pack loaders, placed models, and a
// multi-part sprite loaded, stepped, commanded and queried. Whatever the asset bytes, every
// read and write stays in guest memory (a stray one throws and ends the run as a crash).
//   input: model area bytes (stream, texture, vertex block, packs at fixed places), then the
//          sprite area bytes (its nine tables at fixed places), then the operations' choices.
// Pack counts are cut below 64 and sprite operations to 32, so every run stays short.
#include "fuzz_support.h"
#include "game_guest.h"
#include "game/graphics/gfx_objects.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/resources/model_matrices.h"
#include "game/resources/model_resources.h"
#include "game/system/mtxutil.h"
#include "game/system/os_imports.h"
#include "game/resources/sprite_animation.h"
#include "game/resources/sprite_assets.h"
#include "game/system/sysmem.h"
#include "game/testing/fake_os.h"
#include "game/testing/game_image.h"
#include "game/testing/guest_memory.h"

using namespace game;

namespace {

// A compact layout: the tables the game keeps at fixed virtual addresses are given small ROM
// bases here, so one input covers them all.
constexpr uint32_t kModelRom = 0x1000, kModelVirtual = 0x809F1260;
constexpr uint32_t kTextureTableRom = kModelRom + (kModelTextureTable - kModelVirtual);
constexpr uint32_t kVertexTableRom = kModelRom + (kModelVertexTable - kModelVirtual);
constexpr uint32_t kModelBytes = 0x3000;  // stream at +0, texture at +0x1000, vertices at +0x2000
constexpr uint32_t kSpriteRom = 0x40000, kSpriteVirtual = 0x80400000, kSpriteBytes = 0x4000;
constexpr uint32_t kTableOffsets[9] = {0x0, 0x100, 0x200, 0x400, 0x800, 0x900, 0x2000, 0x3000, 0x3400};
constexpr uint32_t kObjects = 0x80300000, kRecords = 0x80308000, kWords = 0x8030A000, kOut = 0x8030B000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tezo::fuzz::GameGuest g;
    FuzzedDataProvider in(data, size);
    std::vector<uint8_t> rom(kSpriteRom + kSpriteBytes, 0);
    const std::vector<uint8_t> model = in.ConsumeBytes<uint8_t>(kModelBytes);
    std::copy(model.begin(), model.end(), rom.begin() + kModelRom);
    const std::vector<uint8_t> sprite = in.ConsumeBytes<uint8_t>(kSpriteBytes);
    std::copy(sprite.begin(), sprite.end(), rom.begin() + kSpriteRom);
    auto put32 = [&](uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) rom[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    put32(kTextureTableRom, kModelVirtual + 0x1000);
    put32(kVertexTableRom, kModelVirtual + 0x2000);
    g.os.rom = std::move(rom);

    recomp_context_init(&g.ctx);
    g.ctx.r29 = S32(0x80153CA8u);
    g.run(SysMem_HeapInit);
    g.run(osCreateMesgQueue_recomp, {DmaReplyQueue, 0x80187B78u, 16u});
    g.run(MtxUtil_InitStack);
    store<uint32_t>(g.rdram, ModelTable, kModelVirtual);
    ModelAssetRomBase(g.rdram) = kModelRom;
    ModelAssetVirtualBase(g.rdram) = kModelVirtual;
    SpriteAssetRomBase(g.rdram) = kSpriteRom;
    SpriteAssetVirtualBase(g.rdram) = kSpriteVirtual;
    for (uint32_t i = 0; i < 9; ++i) SpriteAssetTables(g.rdram, i) = kSpriteVirtual + kTableOffsets[i];
    SpriteImageOptions(g.rdram) = static_cast<uint16_t>(in.ConsumeIntegralInRange<int>(0, 3));
    store<uint32_t>(g.rdram, SpriteHeaderCache.addr, 0xFFFFFFFFu);

    g.run(func_800AF060, {in.ConsumeIntegralInRange<int32_t>(-2, 40)});
    g.run(func_800AFB28);
    const uint32_t list = static_cast<uint32_t>(g.run(func_800AFB70, {0u, in.ConsumeIntegralInRange<uint32_t>(0, 2), 1u}));
    // Pack counts are kept below 64 so a run stays short (each entry is a load or a compile).
    const uint32_t pack = in.ConsumeIntegralInRange<uint32_t>(0, kModelBytes - 4);
    std::vector<uint8_t>& image = g.os.rom;
    image[kModelRom + pack] = image[kModelRom + pack + 1] = image[kModelRom + pack + 2] = 0;
    image[kModelRom + pack + 3] &= 0x3F;
    g.run(func_800AF72C, {kModelVirtual + pack});
    const uint32_t models = in.ConsumeIntegralInRange<uint32_t>(0, kModelBytes - 2);
    image[kModelRom + models] = 0;
    image[kModelRom + models + 1] &= 0x3F;
    g.run(func_800AF92C, {kModelVirtual + models});
    if (ModelDataPackCount(g.rdram) != 0) {
        g.run(func_800AF330, {MainDisplayListCursor.addr, load<uint32_t>(g.rdram, ModelDataPack(g.rdram)), 0.0f, 0.0f,
                              float_bits(-100.0f)});
    }
    store<uint32_t>(g.rdram, MainDisplayListCursor.addr, kDisplayListBufferB);
    g.run(func_800B18C4, {MainDisplayListCursor.addr, list, in.ConsumeIntegralInRange<int32_t>(-1, 4)});
    g.run(func_800B0E08);
    g.run(func_800B0E08);

    store<uint32_t>(g.rdram, kWords, kObjects);
    store<uint32_t>(g.rdram, kWords + 4, kRecords);
    for (uint32_t i = 0; i < kMaxSpriteParts; ++i) {
        g.run(func_80099E2C, {kObjects + GfxObject::kSize * i});
        g.run(func_800B1E58, {kObjects + GfxObject::kSize * i, kRecords + SpriteRecord::kSize * i});
    }
    const uint32_t id = in.ConsumeIntegral<uint32_t>();
    const uint32_t palette = in.ConsumeIntegral<uint16_t>();
    const uint32_t options = in.ConsumeIntegral<uint8_t>();
    if (g.run(func_800B202C, {kWords, kWords + 4, id, palette, float_bits(10.0f), float_bits(20.0f), options}) > 0) {
        for (int step = 0; step < 32 && in.remaining_bytes() > 0; ++step) {
            switch (in.ConsumeIntegralInRange<int>(0, 3)) {
                case 0: g.run(func_800B2748, {kWords, kWords + 4}); break;
                case 1: g.run(func_800B2CBC, {kWords, kWords + 4, in.ConsumeIntegralInRange<uint32_t>(0, 7)}); break;
                case 2: g.run(func_800B35D4, {kOut, kObjects, kRecords, in.ConsumeIntegralInRange<uint32_t>(0, 4)}); break;
                default: g.run(func_800B3A24, {kOut, kWords, kWords + 4}); break;
            }
        }
    }
    g.run(func_800B1C10, {kWords, kWords + 4, kMaxSpriteParts});
    return 0;
}
