// TMEM loads against a byte-by-byte model, the texture hashes of every version against a model
// of the bytes they cover, and the uploads.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "interpreter_fixture.h"
#include "prism/texture_cache/texture_cache.h"
#include "prism/common/tmem_hasher.h"
#include "tmem_model.h"
#include "texture_cache_probe.h"

namespace Prism::test {
namespace {

// LoadFixture fills 0x40000 bytes from here with random values, which the loads below use as their
// source.
constexpr uint32_t TextureBase = 0x200000;

// One load, run with the same tile and texture through the RDP and the model. The texture lists
// address, fmt, siz and width, whereas setTextureImage() takes fmt, siz, width and then the
// address.
struct LoadCase {
    const char *name;
    LoadOperation::Type type;
    LoadTexture texture;
    LoadTile tile;
};

// The units depend on the load. line and tmem count 64-bit words. For tiles and palettes the
// coordinates are quarter texels, so 31 * 4 is texel 31; for blocks uls and lrs are whole texels
// and lrt carries dxt. Fields not set here, such as palette, keep their defaults.
LoadTile tileOf(uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmem, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    LoadTile t;
    t.fmt = fmt;
    t.siz = siz;
    t.line = line;
    t.tmem = tmem;
    t.uls = uls;
    t.ult = ult;
    t.lrs = lrs;
    t.lrt = lrt;
    return t;
}

// Random guest bytes reveal a read from the wrong address, and random TMEM reveals a write to a
// byte the load should have left alone. The fixed seed makes a failure repeat with the same bytes.
struct LoadFixture : InterpreterFixture {
    std::mt19937 rng{7};
    LoadFixture() {
        for (uint32_t a = TextureBase; a < TextureBase + 0x40000; a++) image.host[a] = uint8_t(rng());
        for (auto &b : rdp().tmem) b = uint8_t(rng());
    }
};

TEST(TmemLoads, EveryLoadFormWritesWhatTheModelWrites) {
    // Two of the cases in numbers: a line of 64 words is 512 bytes, so eight rows fill TMEM and
    // later ones wrap onto them. The wrapping block starts at word 480, byte 3840, and its 2048
    // two-byte texels take 4096 bytes, so all but the first 256 continue from the start of TMEM.
    const LoadCase cases[] = {
        {"16-bit tile, odd rows swapped", LoadOperation::Type::Tile, {TextureBase, 0, 2, 32}, tileOf(0, 2, 8, 0, 0, 0, 31 * 4, 31 * 4)},
        {"8-bit tile at an odd texel", LoadOperation::Type::Tile, {TextureBase + 3, 4, 1, 37}, tileOf(4, 1, 3, 17, 5 * 4, 2 * 4, 29 * 4, 9 * 4)},
        {"4-bit tile", LoadOperation::Type::Tile, {TextureBase, 2, 0, 64}, tileOf(2, 0, 2, 100, 0, 0, 63 * 4, 15 * 4)},
        {"rows past TMEM, even skip", LoadOperation::Type::Tile, {TextureBase, 0, 2, 256}, tileOf(0, 2, 64, 3, 0, 0, 255 * 4, 69 * 4)},
        {"rows past TMEM, odd skip", LoadOperation::Type::Tile, {TextureBase, 0, 2, 256}, tileOf(0, 2, 64, 3, 0, 0, 255 * 4, 70 * 4)},
        {"line shorter than the row", LoadOperation::Type::Tile, {TextureBase, 0, 2, 64}, tileOf(0, 2, 4, 500, 0, 0, 63 * 4, 9 * 4)},
        {"32-bit split tile", LoadOperation::Type::Tile, {TextureBase, 0, 3, 16}, tileOf(0, 3, 4, 8, 0, 0, 15 * 4, 7 * 4)},
        {"32-bit split, rows past the half", LoadOperation::Type::Tile, {TextureBase, 0, 3, 64}, tileOf(0, 3, 32, 0, 0, 0, 63 * 4, 20 * 4)},
        {"block, dxt one row a word", LoadOperation::Type::Block, {TextureBase, 0, 2, 32}, tileOf(0, 2, 8, 0, 0, 0, 255, 0x800)},
        {"block, dxt never", LoadOperation::Type::Block, {TextureBase, 0, 2, 32}, tileOf(0, 2, 8, 64, 0, 0, 511, 0)},
        {"block, dxt 0x155", LoadOperation::Type::Block, {TextureBase, 0, 1, 64}, tileOf(0, 1, 3, 300, 8, 2, 1023, 0x155)},
        {"block wrapping TMEM", LoadOperation::Type::Block, {TextureBase, 0, 2, 32}, tileOf(0, 2, 2, 480, 0, 0, 2047, 0x400)},
        {"block, 32-bit split", LoadOperation::Type::Block, {TextureBase, 0, 3, 32}, tileOf(0, 3, 4, 0, 0, 0, 255, 0x200)},
        {"palette of 16", LoadOperation::Type::TLUT, {TextureBase, 0, 2, 16}, tileOf(0, 0, 0, 256, 0, 0, 15 * 4, 0)},
        {"palette of 256 at an offset", LoadOperation::Type::TLUT, {TextureBase + 6, 0, 2, 256}, tileOf(0, 0, 0, 256, 4 * 4, 0, 255 * 4, 0)},
        {"palette rows with a pitch", LoadOperation::Type::TLUT, {TextureBase, 0, 2, 16}, tileOf(0, 0, 1, 260, 0, 0, 3 * 4, 5 * 4)},
        {"palette, split layout", LoadOperation::Type::TLUT, {TextureBase, 0, 2, 16}, tileOf(0, 3, 0, 128, 0, 0, 15 * 4, 0)},
    };
    for (const LoadCase &c : cases) {
        // Each case gets a new fixture, so an earlier load cannot have left the expected bytes
        // behind.
        LoadFixture f;
        TmemModel model;
        // The model starts from the same random TMEM, so comparing all 4096 bytes afterwards also
        // covers those the load must not touch.
        std::memcpy(model.tmem, f.rdp().tmem, 4096);
        // These calls carry out the load at once. The commands loadTile() and loadTLUT() only
        // record it, which the next test covers.
        switch (c.type) {
        case LoadOperation::Type::Tile:
            f.rdp().loadTileOperation(c.tile, c.texture, false);
            model.tile(f.image, c.tile, c.texture);
            break;
        case LoadOperation::Type::Block:
            f.rdp().loadBlockOperation(c.tile, c.texture, false);
            model.block(f.image, c.tile, c.texture);
            break;
        case LoadOperation::Type::TLUT:
            f.rdp().loadTLUTOperation(c.tile, c.texture, false);
            model.tlut(f.image, c.tile, c.texture);
            break;
        }
        for (uint32_t i = 0; i < 4096; i++) ASSERT_EQ(f.rdp().tmem[i], model.tmem[i]) << c.name << " at TMEM byte " << i;
    }
}

TEST(TmemLoads, CommandsAreRecordedAndReplayedAtFullSync) {
    LoadFixture f;
    TmemModel model;
    std::memcpy(model.tmem, f.rdp().tmem, 4096);
    RDP &rdp = f.rdp();
    rdp.setTextureImage(0, 2, 32, TextureBase);
    rdp.setTile(7, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp.loadTile(7, 0, 0, 31 * 4, 15 * 4);
    // The model loads immediately, from the tile as the command left it with its coordinates,
    // while the RDP only records. Run in command order, the model reaches the state that the later
    // replay must produce.
    model.tile(f.image, rdp.tiles[7], rdp.texture);
    rdp.setTile(6, 0, 0, 0, 256, 0, 0, 0, 0, 0, 0, 0);
    rdp.loadTLUT(6, 0, 0, 15 * 4, 0);
    model.tlut(f.image, rdp.tiles[6], rdp.texture);
    EXPECT_EQ(f.workload().drawData.loadOperations.size(), 2u);
    // Command time writes nothing.
    EXPECT_EQ(std::memcmp(rdp.tmem, model.tmem, 4096) != 0, true);
    // The loads belong to the next call that samples a texture; the full sync replays them for it.
    rdp.setCombine(1u << 5);
    rdp.drawTexRect(0, 0, 64, 64, 7, 0, 0, 1024, 1024, false);
    f.state->fullSync();
    EXPECT_EQ(std::memcmp(rdp.tmem, model.tmem, 4096), 0);
    // Load records are indexed by the TMEM word at which the load starts, here the 256 given to
    // setTile().
    EXPECT_EQ(rdp.tmemLoadOperations[256].type, LoadOperation::Type::TLUT);

    // In developer mode a pixel-size mismatch is reported with the load's number; the load proceeds.
    f.state->userConfig->developerMode = true;
    // The tile now has siz 1 against the image's siz 2. The full sync ended the earlier list of
    // loads, so this one is number 0 and the list holds one entry, not three.
    rdp.setTile(7, 0, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp.loadTile(7, 0, 0, 31 * 4, 15 * 4);
    ASSERT_EQ(f.workload().commandWarnings.size(), 1u);
    EXPECT_EQ(f.workload().commandWarnings[0].message,
              "Load Operation #0: RDP::loadTile called with texture image siz 2 and tile descriptor #7 with siz 1. Pixel size mismatch might not work correctly.");
    EXPECT_EQ(f.workload().drawData.loadOperations.size(), 1u);
}

// The positions here are worked out by hand, so a mistake shared by the RDP and the model's load
// functions would still show. TmemModel serves only to read guest bytes.
TEST(TmemLoads, DocumentedPlacements) {
    LoadFixture f;
    RDP &rdp = f.rdp();
    const auto g = [&](uint32_t a) { return TmemModel::guest(f.image, a); };
    // Odd rows exchange the halves of every 64-bit word: row 1 of a 32-wide 16-bit tile.
    rdp.loadTileOperation(tileOf(0, 2, 8, 0, 0, 0, 31 * 4, 31 * 4), {TextureBase, 0, 2, 32}, false);
    // A line of 8 words is 64 bytes, so row 1 starts at byte 64. Its first source byte lands at 68
    // and its fifth at 64, while row 0 keeps its order.
    EXPECT_EQ(rdp.tmem[0], g(TextureBase));
    EXPECT_EQ(rdp.tmem[64 + 4], g(TextureBase + 64));
    EXPECT_EQ(rdp.tmem[64 + 0], g(TextureBase + 64 + 4));
    // 70 rows of line 64 keep the last 8, starting with swap 0; 71 rows start with swap 4.
    std::memset(rdp.tmem, 0, 4096);
    rdp.loadTileOperation(tileOf(0, 2, 64, 0, 0, 0, 255 * 4, 69 * 4), {TextureBase, 0, 2, 256}, false);
    // Of rows 0 to 69 the last eight, 62 to 69, remain. Row 62 starts at 512 * 62 = 31744, which
    // wraps to 3072, and as an even row it is not swapped.
    const uint32_t first = (512 * 62) & 0xFFF;
    EXPECT_EQ(rdp.tmem[first], g(TextureBase + 512 * 62));
    // Clearing is needed here: the load before also put row 63 at byte 3584 with swapped halves,
    // so its leftovers would satisfy the next check even if the 71-row load wrote nothing there.
    std::memset(rdp.tmem, 0, 4096);
    rdp.loadTileOperation(tileOf(0, 2, 64, 0, 0, 0, 255 * 4, 70 * 4), {TextureBase, 0, 2, 256}, false);
    EXPECT_EQ(rdp.tmem[((512 * 63) & 0xFFF) + 4], g(TextureBase + 512 * 63));
    // A block load with dxt 0x800 changes row after every word.
    rdp.loadBlockOperation(tileOf(0, 2, 0, 0, 0, 0, 7, 0x800), {TextureBase, 0, 2, 32}, false);
    // Texels 0 to 7 make 16 bytes, or two words. The second word already belongs to row 1, so its
    // halves are swapped and source byte 8 lands at 12.
    EXPECT_EQ(rdp.tmem[0], g(TextureBase));
    EXPECT_EQ(rdp.tmem[8 + 4], g(TextureBase + 8));
    // A palette of 16 at tmem 256 fills bytes 2048-2175, every entry four times.
    std::memset(rdp.tmem, 0xEE, 4096);
    // The 0xEE filler marks what the load must not touch; bytes 2047 and 2176, just outside the
    // palette, are checked for it below.
    rdp.loadTLUTOperation(tileOf(0, 0, 0, 256, 0, 0, 15 * 4, 0), {TextureBase, 0, 2, 16}, false);
    for (uint32_t e = 0; e < 16; e++) {
        for (uint32_t k = 0; k < 4; k++) {
            // Entry 1, for example, fills bytes 2056 to 2063 with four copies of guest bytes 2 and
            // 3.
            EXPECT_EQ(rdp.tmem[2048 + e * 8 + 2 * k], g(TextureBase + 2 * e));
            EXPECT_EQ(rdp.tmem[2048 + e * 8 + 2 * k + 1], g(TextureBase + 2 * e + 1));
        }
    }
    EXPECT_EQ(rdp.tmem[2047], 0xEE);
    EXPECT_EQ(rdp.tmem[2176], 0xEE);
    // A 32-bit texel: red and green in the low half, blue and alpha at the same place in the high half.
    rdp.loadTileOperation(tileOf(0, 3, 2, 0, 0, 0, 3 * 4, 0), {TextureBase, 0, 3, 4}, false);
    EXPECT_EQ(rdp.tmem[0], g(TextureBase));
    EXPECT_EQ(rdp.tmem[1], g(TextureBase + 1));
    EXPECT_EQ(rdp.tmem[2048], g(TextureBase + 2));
    EXPECT_EQ(rdp.tmem[2049], g(TextureBase + 3));
}

// A load whose end lies before its start must do nothing beyond storing coordinates: no load
// record, no changed draw state, and no effect on a region registered at the same place in TMEM.
TEST(TmemLoads, InvertedLoadsAreEmpty) {
    LoadFixture f;
    RDP &rdp = f.rdp();
    FramebufferManager &manager = f.state->framebufferManager;
    // This registers 16 words from word 256, the very word tile 7 is set to below, so a load
    // carried out by mistake would run into the region.
    manager.insertRegionsTMEM(0x100000, 256, 16, 511, false, false, nullptr);
    rdp.setTextureImage(0, 2, 16, TextureBase);
    rdp.setTile(7, 0, 0, 0, 256, 0, 0, 0, 0, 0, 0, 0);
    // Marks left by the setup commands are cleared here, so a change seen later can come only from
    // the loads.
    f.state->drawStatus.clearChanges();
    // A palette whose last entry lies before its first, and one whose bottom row lies above its top.
    rdp.loadTLUT(7, 8 * 4, 0, 2 * 4, 0);
    rdp.loadTLUT(7, 0, 5 * 4, 3 * 4, 1 * 4);
    // A tile whose bottom row lies above its top.
    rdp.loadTile(7, 0, 9 * 4, 15 * 4, 2 * 4);
    EXPECT_TRUE(f.workload().drawData.loadOperations.empty());
    EXPECT_FALSE(f.state->drawStatus.isChanged());
    ASSERT_EQ(manager.regionsTMEM.size(), 1u);
    EXPECT_EQ(manager.regionsTMEM.front().tmemStart, 256u);
    // The end is exclusive: 256 + 16 = 272, the same as before the loads.
    EXPECT_EQ(manager.regionsTMEM.front().tmemEnd, 272u);
    // The coordinates are still stored.
    EXPECT_EQ(rdp.tiles[7].ult, 9 * 4);

    // The replacement check of rows above the start names no texture and leaves the hash alone.
    uint64_t hash = 77;
    // The top row is 8 and the bottom row 0. The 77 put into hash beforehand shows whether a
    // refused check has written to it.
    EXPECT_FALSE(rdp.loadTileReplacementCheck(7, 0, 8 * 4, 15 * 4, 0, 2, 0, 0, 0, hash));
    EXPECT_EQ(hash, 77u);
    // A range past the end of guest memory: no hash either.
    rdp.setTextureImage(0, 2, 1024, f.image.size() - 64);
    // A 16-bit image 1024 wide has rows 2048 bytes apart, but only 64 bytes remain before the end,
    // so row 1 would already start outside guest memory.
    EXPECT_FALSE(rdp.loadTileReplacementCheck(7, 0, 0, 15 * 4, 15 * 4, 2, 0, 0, 0, hash));
    EXPECT_EQ(hash, 77u);
}

TEST(TmemLoads, ReplacementCheckHashesTheGuestBytesAndAsksTheCache) {
    LoadFixture f;
    RDP &rdp = f.rdp();
    TextureCache cache(nullptr, nullptr, 0, nullptr);
    f.state->ext.textureCache = &cache;
    rdp.setTextureImage(0, 2, 64, TextureBase);
    rdp.setTile(7, 0, 2, 16, 0, 0, 0, 0, 0, 0, 0, 0);
    uint64_t hash = 0;
    // The cache knows no replacement yet, so the answer is false, but the hash is still handed
    // out. The test uses it below to add a replacement under exactly that hash.
    EXPECT_FALSE(rdp.loadTileReplacementCheck(7, 0, 0, 63 * 4, 7 * 4, 2, 0, 0x1234, 0x0056, hash));
    // 7 rows of 128 bytes and one row of 16 words, then siz, fmt, load word and palette word.
    std::vector<uint8_t> bytes(f.image.host.begin() + TextureBase, f.image.host.begin() + TextureBase + 7 * 128 + 15 * 8 + 8);
    // The two words go in low byte first, so 0x1234 becomes 34 12. They follow 7 * 128 + 128 =
    // 1024 texture bytes, and the same texels with another fmt or siz therefore get another hash.
    bytes.insert(bytes.end(), {2, 0, 0x34, 0x12, 0x56, 0x00});
    EXPECT_EQ(hash, XXH3_64bits(bytes.data(), bytes.size()));
    addResolvedReplacement(cache, hash);
    uint64_t again = 0;
    // The arguments are the same as before, so the hash is too; only the entry added to the cache
    // turns the answer to true.
    EXPECT_TRUE(rdp.loadTileReplacementCheck(7, 0, 0, 63 * 4, 7 * 4, 2, 0, 0x1234, 0x0056, again));
    EXPECT_EQ(again, hash);
}

// Width and height are in texels. A tlut of 0 means no palette, 0x8000 an RGBA16 palette and
// 0xC000 an IA16 one.
struct HashCase {
    const char *name;
    LoadTile tile;
    uint16_t width, height;
    uint32_t tlut;
};

// Two things are checked for each version: the hash equals the model's, and it changes exactly
// when a byte listed by the model changes. The second catches a hash that reads too much, which
// would tell equal textures apart, as well as one that reads too little.
TEST(TextureHashes, EachVersionCoversExactlyItsBytes) {
    std::mt19937 rng(5);
    std::vector<uint8_t> tmem(4096);
    // The lower half, which holds the texels, is thinned out next: each low nibble becomes 0 to 3
    // and each high nibble 1 or 3. So 4-bit texels use at most four indices and 8-bit texels at
    // most eight. The upper half, where the palettes lie, stays fully random.
    for (auto &b : tmem) b = uint8_t(rng());
    // Few palette indices in the texels of the palette cases, so their partial rules apply.
    for (uint32_t i = 0; i < 2048; i++) tmem[i] = uint8_t((tmem[i] & 0x33) | 0x10);
    const auto tile = [](uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmemWord, uint8_t palette) {
        LoadTile t = tileOf(fmt, siz, line, tmemWord, 0, 0, 0, 0);
        t.palette = palette;
        return t;
    };
    const HashCase cases[] = {
        {"contiguous 16-bit", tile(0, 2, 8, 0, 0), 32, 16, 0},
        {"gapped 16-bit, odd-row tails of 6", tile(0, 2, 2, 10, 0), 3, 9, 0},
        {"gapped 8-bit, odd-row tails of 7", tile(4, 1, 2, 20, 0), 7, 6, 0},
        {"gapped 16-bit, tails of 2", tile(0, 2, 3, 0, 0), 5, 5, 0},
        {"rows wrapping the end", tile(0, 2, 8, 500, 0), 16, 12, 0},
        {"gapped rows wrapping", tile(3, 1, 4, 490, 0), 20, 14, 0},
        {"32-bit split", tile(0, 3, 4, 100, 0), 8, 6, 0},
        {"32-bit split, gapped", tile(0, 3, 3, 40, 0), 3, 5, 0},
        {"4-bit palette, partial use", tile(2, 0, 2, 0, 3), 16, 8, 0x8000},
        {"8-bit palette", tile(2, 1, 4, 8, 0), 32, 4, 0xC000},
        {"palette number past 15 wraps in TMEM", tile(2, 0, 2, 0, 200), 16, 8, 0x8000},
        {"no gaps, no rows", tile(0, 2, 1, 0, 0), 4, 0, 0},
        {"gaps and no rows", tile(0, 2, 4, 0, 0), 4, 0, 0},
        // 300 gapped rows of 32 bytes wrap TMEM more than twice: every byte is hashed again.
        {"gapped rows wrapping TMEM twice over", tile(0, 2, 8, 0, 0), 16, 300, 0},
    };
    for (const HashCase &c : cases) {
        for (uint32_t version = 0; version <= 5; version++) {
            const HashModel model = HashModel::of(tmem.data(), c.tile, c.width, c.height, c.tlut, version);
            const uint64_t base = TMEMHasher::hash(tmem.data(), c.tile, c.width, c.height, c.tlut, version);
            ASSERT_EQ(base, model.hash(tmem.data(), c.tile, c.width, c.height, c.tlut)) << c.name << " version " << version;
            std::vector<bool> covered(4096, false);
            // Offsets can pass 4095 where rows or palettes wrap, so they are masked first. A byte
            // listed more than once simply counts as covered.
            for (uint32_t o : model.offsets) covered[o & 0xFFF] = true;
            for (uint32_t i = 0; i < 4096; i++) {
                // One bit is flipped for a single hash and then restored. The coverage was worked
                // out from the untouched texels, so a flip left in place would alter palette
                // indices and spoil the rounds after it.
                tmem[i] ^= 0x40;
                const bool changed = TMEMHasher::hash(tmem.data(), c.tile, c.width, c.height, c.tlut, version) != base;
                tmem[i] ^= 0x40;
                ASSERT_EQ(changed, bool(covered[i])) << c.name << " version " << version << " byte " << i;
            }
        }
    }
}

TEST(TextureHashes, PaletteUseDecidesThePaletteBytes) {
    std::vector<uint8_t> tmem(4096, 0);
    // Texels of a 4-bit palette texture use indices 0 and 3 only.
    for (uint32_t i = 0; i < 64; i++) tmem[i] = (i % 2) ? 0x30 : 0x03;
    // Rows use 8 of their 16 bytes, so eight rows span 128 bytes. The rows past byte 63 read
    // zeros, which adds no index beyond 0 and 3.
    LoadTile t = tileOf(2, 0, 2, 0, 0, 0, 0, 0);
    t.palette = 2;
    const HashModel v5 = HashModel::of(tmem.data(), t, 16, 8, 0x8000, 5);
    const HashModel v4 = HashModel::of(tmem.data(), t, 16, 8, 0x8000, 4);
    // Palettes of 16 entries follow one another every 128 bytes from 0x800, with 8 bytes an entry,
    // so palette 2 starts at 0x900.
    const uint32_t base = 0x800 + 2 * 128;
    // Version 5 lists the palette bytes after the texels and only for the entries in use: entry 0
    // at base + 0 to 7 and entry 3 at base + 24 to 31, 16 bytes in all.
    std::vector<uint32_t> palette5(v5.offsets.end() - 16, v5.offsets.end());
    for (uint32_t i = 0; i < 8; i++) {
        EXPECT_EQ(palette5[i], base + i);
        EXPECT_EQ(palette5[8 + i], base + 24 + i);
    }
    // The texels account for 8 rows of 8 bytes, 64 offsets. Version 4 adds the whole palette of 16
    // * 8 = 128 bytes, although only two entries are used.
    EXPECT_EQ(v4.offsets.size() - 64, 128u);
}

TEST(TextureUploads, QueuedOncePerHashWithRawRangesWrappingTMEM) {
    InterpreterFixture f;
    TextureCache cache(nullptr, nullptr, 0, nullptr);
    TextureManager &manager = f.state->textureManager;
    std::mt19937 rng(9);
    for (auto &b : f.rdp().tmem) b = uint8_t(rng());
    const LoadTile tile = tileOf(0, 2, 8, 0, 0, 0, 0, 0);
    const uint64_t h = manager.uploadTexture(f.state.get(), tile, &cache, 3, 32, 16, 0);
    EXPECT_EQ(h, TMEMHasher::hash(f.rdp().tmem, tile, 32, 16, 0, 5));
    // TMEM and tile are unchanged, so the same hash comes back and the queue stays at one upload.
    EXPECT_EQ(manager.uploadTexture(f.state.get(), tile, &cache, 4, 32, 16, 0), h);
    ASSERT_EQ(TextureCacheProbe::uploads(cache).size(), 1u);
    EXPECT_TRUE(TextureCacheProbe::uploads(cache)[0].needsDecode);
    EXPECT_EQ(TextureCacheProbe::uploads(cache)[0].tmemBytes.size(), 4096u);
    // Once the hash is forgotten, the same texture is queued again, which brings the uploads to
    // two.
    manager.removeHashes({h});
    manager.uploadTexture(f.state.get(), tile, &cache, 5, 32, 16, 0);
    EXPECT_EQ(TextureCacheProbe::uploads(cache).size(), 2u);

    // Palette 15's 0x100 bytes pass the end of TMEM: the range wraps to its start.
    const uint16_t offset = 0x800 + 128 * 15, count = 0x100;
    // The range starts at 0x800 + 1920 = 3968, so 128 of its 256 bytes lie before the end of TMEM
    // and the other 128 come from its start.
    const uint64_t raw = manager.uploadTMEM(f.state.get(), LoadTile(), &cache, 6, offset, count, 0, 0, 0);
    std::vector<uint8_t> bytes(f.rdp().tmem + offset, f.rdp().tmem + 4096);
    bytes.insert(bytes.end(), f.rdp().tmem, f.rdp().tmem + (offset + count - 4096));
    // Offset and count are hashed after the bytes, low byte first: 80 0F 00 01. Equal bytes taken
    // from a different place therefore get a different hash.
    bytes.insert(bytes.end(), {uint8_t(offset), uint8_t(offset >> 8), uint8_t(count), uint8_t(count >> 8)});
    EXPECT_EQ(raw, XXH3_64bits(bytes.data(), bytes.size()));
    ASSERT_EQ(TextureCacheProbe::uploads(cache).size(), 3u);
    // A raw range is uploaded without decoding, unlike the tile textures above.
    EXPECT_FALSE(TextureCacheProbe::uploads(cache)[2].needsDecode);
    EXPECT_EQ(TextureCacheProbe::uploads(cache)[2].loadTile, LoadTile());

    // The last argument acts as the hash, so the second call with the same value queues nothing
    // and the count goes from three to four, not five. An empty upload carries a size but no TMEM
    // bytes.
    manager.uploadEmpty(f.state.get(), &cache, 7, 64, 32, 0xABCDu);
    manager.uploadEmpty(f.state.get(), &cache, 8, 64, 32, 0xABCDu);
    ASSERT_EQ(TextureCacheProbe::uploads(cache).size(), 4u);
    EXPECT_TRUE(TextureCacheProbe::uploads(cache)[3].tmemBytes.empty());
    EXPECT_EQ(TextureCacheProbe::uploads(cache)[3].width, 64u);
}

} // namespace
} // namespace Prism::test
