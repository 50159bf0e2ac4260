// Frame-buffer records, storage, the change pool and the manager's tracking, on guest memory
// built by the tests (no GPU device: change entries carry no textures).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include <xxhash.h>

#include "prism/gpu/framebuffer_manager.h"
#include "prism/gpu/tile_copy_ids.h"

namespace Prism {
namespace {

// Guest memory from RDRAM offset 0 with guest words in host order.
struct Guest {
    // Each 32-bit guest word is stored as a little-endian host word, so guest byte a is at host[a
    // ^ 3]: guest byte 0 is host byte 3.
    std::vector<uint8_t> host;
    // The size must be a multiple of 4; otherwise a ^ 3 for a byte of the last word could pass the
    // end of the vector.
    explicit Guest(uint32_t size) : host(size, 0) {}
    void w8(uint32_t a, uint8_t v) { host[a ^ 3] = v; }
    uint8_t r8(uint32_t a) const { return host[a ^ 3]; }
    // Borrows the vector's memory: the view holds only while this Guest lives and host is not
    // resized.
    RDRAMView view() const { return {host.data(), uint32_t(host.size())}; }
};

TEST(Framebuffers, RecordBasics) {
    Framebuffer fb;
    fb.addressStart = 0x1000;
    fb.addressEnd = 0x2000;
    EXPECT_TRUE(fb.contains(0x1800, 0x2000));
    // Ranges exclude their end, so one that stops at 0x1000 does not touch a frame buffer starting
    // there.
    EXPECT_FALSE(fb.overlaps(0x800, 0x1000));
    // Three patterns tie at 5, and the lowest index wins.
    fb.ditherPatterns = {5, 5, 2, 5};
    EXPECT_EQ(fb.bestDitherPattern(), 0u);
    fb.ditherPatterns = {1, 2, 9, 3};
    EXPECT_EQ(fb.bestDitherPattern(), 2u);
    fb.lastWriteType = Framebuffer::Type::Depth;
    EXPECT_TRUE(fb.isLastWriteDifferent(Framebuffer::Type::Color));
    fb.discardLastWrite();
    EXPECT_FALSE(fb.isLastWriteDifferent(Framebuffer::Type::Color));

    FramebufferTile a;
    a.address = 0x1000;
    a.right = 10;
    a.bottom = 4;
    FramebufferTile b = a;
    EXPECT_EQ(a.hash(), b.hash());
    b.ditherPattern = 1;
    EXPECT_NE(a.hash(), b.hash());
    // The hash covers exactly these 32 bytes: address 0x1000 in little-endian order, right at byte
    // 16, bottom at byte 20, zeros elsewhere. Moving or resizing a field changes the hash.
    uint8_t packed[32] = {0x00, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 4};
    EXPECT_EQ(a.hash(), XXH3_64bits(packed, 32));
}

TEST(Framebuffers, NativeBytesReachGuestMemoryInGuestOrderOnly) {
    Guest g(0x4000);
    for (uint32_t a = 0; a < 0x4000; a++) g.w8(a, uint8_t(a * 7 + 1));
    const Guest before = g;
    Framebuffer fb;
    fb.addressStart = 0x1000;
    fb.siz = 2;
    fb.width = 3; // 6 bytes a row: odd rows start in the middle of a word
    std::vector<uint8_t> native(18);
    for (uint32_t i = 0; i < native.size(); i++) native[i] = uint8_t(0xA0 + i);
    fb.nativeTarget.storeNative(0, 3, 3, 2, native.data());
    // Copies row 1 only, guest bytes 0x1006 to 0x100B. It begins two bytes into the word at
    // 0x1004, so bytes 0x1004 and 0x1005, which belong to row 0, must survive.
    fb.copyNativeToRAM(g.host.data(), uint32_t(g.host.size()), 3, 1, 2);
    for (uint32_t a = 0x0FF0; a < 0x1020; a++) {
        const bool written = a >= 0x1006 && a < 0x100C;
        EXPECT_EQ(g.r8(a), written ? native[a - 0x1000] : before.r8(a)) << std::hex << a;
    }
    // Two bytes at a word's start keep the word's other two bytes.
    Framebuffer small;
    small.addressStart = 0x2000;
    small.siz = 2;
    small.width = 1;
    const uint8_t pixel[2] = {0x12, 0x34};
    small.nativeTarget.storeNative(0, 1, 1, 2, pixel);
    small.copyNativeToRAM(g.host.data(), uint32_t(g.host.size()), 1, 0, 1);
    EXPECT_EQ(g.r8(0x2000), 0x12);
    EXPECT_EQ(g.r8(0x2001), 0x34);
    EXPECT_EQ(g.r8(0x2002), before.r8(0x2002));
    EXPECT_EQ(g.r8(0x2003), before.r8(0x2003));
    // Rows are cut to guest memory: of three 8-byte rows at 0x3FF0 the two inside it are written,
    // the one that would pass its end is not; an image starting past it writes nothing.
    std::vector<uint8_t> rows(24);
    for (uint32_t i = 0; i < rows.size(); i++) rows[i] = uint8_t(0x40 + i);
    Framebuffer late;
    late.addressStart = 0x3FF0;
    late.siz = 2;
    late.width = 4;
    late.nativeTarget.storeNative(0, 3, 4, 2, rows.data());
    late.copyNativeToRAM(g.host.data(), uint32_t(g.host.size()), 4, 0, 3);
    for (uint32_t a = 0x3FE8; a < 0x4000; a++) EXPECT_EQ(g.r8(a), a >= 0x3FF0 ? rows[a - 0x3FF0] : before.r8(a)) << std::hex << a;
    Framebuffer outside;
    outside.addressStart = 0x00FFFFF0;
    outside.siz = 2;
    outside.width = 4;
    outside.nativeTarget.storeNative(0, 1, 4, 2, rows.data());
    const Guest written = g;
    // The start address lies far beyond the 0x4000 bytes of memory; the whole of it is compared to
    // show that no byte moved.
    outside.copyNativeToRAM(g.host.data(), uint32_t(g.host.size()), 4, 0, 1);
    EXPECT_EQ(g.host, written.host);
}

TEST(Framebuffers, GuestBytesReachTheNativeTargetWithTheirTail) {
    Guest g(0x2000);
    for (uint32_t a = 0; a < 0x2000; a++) g.w8(a, uint8_t(a * 3 + 5));
    FramebufferChangePool pool;
    Framebuffer fb;
    fb.addressStart = 0x1002; // not on a word
    fb.siz = 2;
    fb.width = 3;
    // The pointer is the host base plus the guest address, not the place of the first pixel byte:
    // guest byte 0x1002 is at host offset 0x1001, one byte before it. The bytes have to be picked
    // by whole words around the pointer.
    FramebufferChange *change = fb.readChangeFromBytes(nullptr, pool, Framebuffer::Type::Color, 0, g.host.data() + 0x1002, 0, 1, nullptr);
    ASSERT_NE(change, nullptr);
    // Exactly 3 pixels of 2 bytes, not rounded up to whole words.
    ASSERT_EQ(fb.nativeTarget.hostImage.size(), 6u);
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(fb.nativeTarget.hostImage[i], g.r8(0x1002 + i)) << i;
    // No rows: no change.
    EXPECT_EQ(fb.readChangeFromBytes(nullptr, pool, Framebuffer::Type::Color, 0, g.host.data() + 0x1002, 0, 0, nullptr), nullptr);
}

TEST(Framebuffers, StorageFindsTheNewestCopyByPairIndex) {
    FramebufferStorage storage;
    const uint8_t a[8] = {1, 2, 3, 4, 5, 6, 7, 8}, b[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_TRUE(storage.store(0, 0x1000, a, 8));
    EXPECT_TRUE(storage.store(3, 0x1000, b, 8));
    EXPECT_TRUE(storage.store(1, 0x2000, a, 4));
    // get() returns the copy with the highest index not above the one asked for: 2 finds the copy
    // of index 0, while 3 and 7 find that of index 3.
    EXPECT_EQ(storage.getRDRAM(*storage.get(2, 0x1000))[0], 1);
    EXPECT_EQ(storage.getRDRAM(*storage.get(3, 0x1000))[0], 9);
    EXPECT_EQ(storage.getRDRAM(*storage.get(7, 0x1000))[0], 9);
    // The copy at 0x2000 was stored for index 1, so index 0 comes too early to see it.
    EXPECT_EQ(storage.get(0, 0x2000), nullptr);
    EXPECT_EQ(storage.usedBytes, 20u);
    storage.reset();
    EXPECT_EQ(storage.get(7, 0x1000), nullptr);
    EXPECT_EQ(storage.usedBytes, 0u);
}

TEST(Framebuffers, StorageRefusesCopiesPastFourGiB) {
    FramebufferStorage storage;
    const uint8_t a[64] = {};
    ASSERT_TRUE(storage.store(0, 0x1000, a, 64));
    // The byte count would wrap the 32-bit total: refused before anything is copied.
    EXPECT_FALSE(storage.store(0, 0x2000, a, 0xFFFFFFF0u));
    // 64 + 0xFFFFFFF0 would wrap to 48 in 32 bits and look like a small total. The refused call
    // leaves neither a handle nor a changed byte count.
    EXPECT_EQ(storage.handles.size(), 1u);
    EXPECT_EQ(storage.usedBytes, 64u);
}

TEST(Framebuffers, ChangePoolReusesBySizeAndKindAndNeverReusesIds) {
    FramebufferChangePool pool;
    using T = FramebufferChange::Type;
    FramebufferChange *a = pool.use(nullptr, T::Color, 320, 240, false);
    FramebufferChange *b = pool.use(nullptr, T::Color, 320, 240, false);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->id, b->id);
    EXPECT_EQ(a->width, 320u);
    // Sizes round up to multiples of 32, so 240 becomes 256. A later request for 300 x 250 rounds
    // to the same 320 x 256 and gets the same entry.
    EXPECT_EQ(a->height, 256u);
    pool.release(a->id);
    EXPECT_EQ(pool.use(nullptr, T::Color, 300, 250, false), a);
    pool.release(a->id);
    FramebufferChange *depth = pool.use(nullptr, T::Depth, 320, 240, false);
    EXPECT_NE(depth, a);
    // Reusing the released entry took no new number: the first two entries have 1 and 2, so this
    // new one is 3. A free colour entry cannot serve a depth request.
    EXPECT_EQ(depth->id, 3u);
    pool.reset();
    // reset() frees the entries but keeps them and the numbering: the same entry comes back, and
    // the next new one gets id 4. Pointers held by callers must therefore stay valid as the pool
    // grows.
    EXPECT_EQ(pool.use(nullptr, T::Color, 320, 256, false), a);
    pool.reset();
    EXPECT_EQ(pool.use(nullptr, T::Color, 1, 1, false)->id, 4u);
    EXPECT_EQ(pool.get(99), nullptr);
    // An unknown id is ignored on release, just as get() answers it with null.
    pool.release(99);
    // Nothing of no size.
    EXPECT_EQ(pool.use(nullptr, T::Color, 0, 240, false), nullptr);
    EXPECT_EQ(pool.use(nullptr, T::Color, 320, 0, false), nullptr);
    // The two refused requests added nothing: the four entries are two of 320 x 256 colour, one
    // depth and the 1 x 1 request.
    EXPECT_EQ(pool.changes.size(), 4u);
}

TEST(FramebufferTracking, GetKeepsTheLargestHeightUntilTheShapeChanges) {
    FramebufferManager manager;
    Framebuffer &fb = manager.get(0x100000, 2, 320, 240);
    // Set by hand so that the checks below can see whether get() keeps or resets it.
    fb.loadedHeight = 240;
    manager.get(0x100000, 2, 320, 100);
    EXPECT_EQ(fb.height, 240u);
    EXPECT_FALSE(fb.widthChanged);
    EXPECT_EQ(fb.loadedHeight, 240u);
    manager.get(0x100000, 2, 160, 100);
    EXPECT_TRUE(fb.widthChanged);
    EXPECT_EQ(fb.height, 100u);
    // A new width means a new row layout, so rows loaded before no longer count, and the height
    // starts again from the requested 100 instead of the kept 240.
    EXPECT_EQ(fb.loadedHeight, 0u);
    EXPECT_EQ(fb.addressEnd, 0x100000u + 160 * 2 * 100);
    EXPECT_EQ(manager.find(0x100000), &fb);
    // find() matches the start address only; an address inside the frame buffer is not enough.
    EXPECT_EQ(manager.find(0x100002), nullptr);
}

TEST(FramebufferTracking, MostRecentContainingPicksTheNewestWrite) {
    FramebufferManager manager;
    Framebuffer &a = manager.get(0x100000, 2, 320, 240);
    Framebuffer &b = manager.get(0x110000, 2, 320, 240);
    // The order of these two calls decides the result: timestamps count up from 1, so b is the
    // newer one.
    a.lastWriteTimestamp = manager.nextWriteTimestamp();
    b.lastWriteTimestamp = manager.nextWriteTimestamp();
    // 320 x 240 pixels of 2 bytes are 0x25800 bytes, so a ends at 0x125800 and overlaps b from
    // 0x110000 on. The first range lies in both and goes to b; the second lies in a alone.
    EXPECT_EQ(manager.findMostRecentContaining(0x110000, 0x110010), &b);
    EXPECT_EQ(manager.findMostRecentContaining(0x100000, 0x100010), &a);
    EXPECT_EQ(manager.findMostRecentContaining(0x200000, 0x200010), nullptr);
    EXPECT_EQ(b.lastWriteTimestamp, 2u);
}

TEST(FramebufferTracking, TilesOfFramebufferRanges) {
    FramebufferManager manager;
    Framebuffer &fb = manager.get(0x100000, 2, 320, 240);
    fb.fmt = 0;
    // Pattern 1 has the highest count, which is why the expected tiles end in 1.
    fb.ditherPatterns = {0, 3, 0, 0};
    const uint32_t row = 640;
    struct Case {
        const char *name;
        // A lineWidth of 0 takes the full row and rows of 0 follows the byte range. The expected
        // tile lists address, siz, fmt, left, top, right, bottom, lineWidth and dither pattern.
        // For the first case, 16 bytes in at 2 bytes a pixel is column 8, and 8 + 32 = 40. In the
        // clipped case 300 + 64 is cut to 320 and 230 + 30 to 240, while lineWidth stays 64.
        uint32_t start, end, lineWidth, rows;
        bool ok;
        FramebufferTile tile;
    } cases[] = {
        {"rows 10-19, columns 8-39", 0x100000 + 10 * row + 16, 0x100000 + 19 * row + 80, 32, 10, true, {0x100000, 2, 0, 8, 10, 40, 20, 32, 1}},
        {"begins two rows above", 0x100000 - 2 * row, 0x100000 + 4 * row, 0, 0, true, {0x100000, 2, 0, 0, 0, 320, 4, 320, 1}},
        {"mid-row start over several rows", 0x100000 + 10, 0x100000 + 10 + 3 * row, 0, 0, false, {}},
        {"odd byte of a 16-bit pixel", 0x100001, 0x100021, 0, 0, false, {}},
        {"past the right edge and bottom", 0x100000 + 230 * row + 600, 0x100000 + 250 * row, 64, 30, true, {0x100000, 2, 0, 300, 230, 320, 240, 64, 1}},
        {"below the frame buffer", 0x100000 + 240 * row, 0x100000 + 241 * row, 0, 0, false, {}},
    };
    for (const Case &c : cases) {
        FramebufferTile out;
        EXPECT_EQ(manager.makeFramebufferTile(&fb, c.start, c.end, c.lineWidth, c.rows, out, false), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(out, c.tile) << c.name;
        }
    }
    // No row to walk: a frame buffer of width 0, or of one 4-bit pixel, has no tiles.
    for (const auto &[siz, width] : {std::pair<uint8_t, uint32_t>{2, 0}, {0, 1}}) {
        Framebuffer &empty = manager.get(0x200000, siz, width, 10);
        FramebufferTile out;
        // The range covers the frame buffer completely, so the refusal comes from its row of zero
        // bytes: one 4-bit pixel is half a byte, which rounds down to 0.
        EXPECT_FALSE(manager.makeFramebufferTile(&empty, 0x100000, 0x300000, 0, 0, out, false));
    }
    Framebuffer &fourBit = manager.get(0x300000, 0, 64, 10);
    FramebufferTile out;
    // 4-bit frame buffers are refused even with a proper row, here 64 pixels in 32 bytes.
    EXPECT_FALSE(manager.makeFramebufferTile(&fourBit, 0x300000, 0x300010, 0, 0, out, false));
}

TEST(FramebufferTracking, RegionsInsertedSplitAndDiscarded) {
    FramebufferManager manager;
    std::vector<FramebufferManager::RegionIterator> out;
    // Zero words insert no region.
    manager.insertRegionsTMEM(0x1000, 10, 0, 511, false, true, &out);
    EXPECT_TRUE(manager.regionsTMEM.empty());
    // The start is masked, 522 & 511 = 10, and the true after the mask asks for a twin 256 words
    // higher. Twenty words therefore give the regions 10 to 30 and 266 to 286, with the end
    // excluded.
    manager.insertRegionsTMEM(0x1000, 10 + 512, 20, 511, true, true, &out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]->tmemStart, 10u);
    EXPECT_EQ(out[1]->tmemStart, 266u);
    EXPECT_EQ(out[1]->tmemEnd, 286u);
    EXPECT_EQ(out[0]->tile.address, 0x1000u);
    for (auto &it : out) {
        it->tile = {0x1000, 2, 0, 0, 0, 8, 8, 8, 0};
        it->tileCopyId = 5;
    }
    // Overwriting the middle of the first leaves its two ends, unusable as copies, with its id.
    manager.discardRegionsTMEM(14, 4, 511);
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    for (const auto &r : manager.regionsTMEM) {
        if (r.tmemStart < 256) {
            ranges.emplace_back(r.tmemStart, r.tmemEnd);
            EXPECT_FALSE(r.tile.valid());
            EXPECT_EQ(r.tileCopyId, 5u);
            EXPECT_TRUE(r.pending);
        }
    }
    // Sorted first, because the test does not rely on the order in which the split leaves the
    // pieces.
    std::sort(ranges.begin(), ranges.end());
    EXPECT_EQ(ranges, (std::vector<std::pair<uint32_t, uint32_t>>{{10, 14}, {18, 30}}));
    // A range passing the end of TMEM wraps: it removes the start of TMEM too.
    manager.insertRegionsTMEM(0x1000, 0, 8, 511, false, false, nullptr);
    // 500 + 20 passes 512 by 8, so words 0 to 7 are cleared as well, exactly the region just
    // inserted.
    manager.discardRegionsTMEM(500, 20, 511);
    for (const auto &r : manager.regionsTMEM) EXPECT_FALSE(r.tmemStart < 8) << r.tmemStart;
    // Covering a region from its start removes or trims it.
    manager.discardRegionsTMEM(266, 30, 511);
    for (const auto &r : manager.regionsTMEM) EXPECT_FALSE(r.tmemStart >= 256 && r.tmemStart < 296);
    // After synchronizing, the pieces left from the split are no longer pending.
    manager.synchronizeRegionsTMEM();
    for (const auto &r : manager.regionsTMEM) EXPECT_FALSE(r.pending);
}

TEST(FramebufferTracking, DrawsMatchCopiesByLineWidthAndFormat) {
    struct Case {
        const char *name;
        uint8_t copySiz, copyFmt;
        uint32_t copyLine, drawLine;
        uint8_t drawSiz, drawFmt;
        bool match, reinterpret;
        // The width expected in the draw's pixels. A match needs rows of equal length in bytes:
        // 160 pixels of 2 bytes equal 320 of 1 byte, so the doubled 8-bit draw matches and the one
        // with the same line does not. Equal bytes are not enough for the 32-bit draw, which also
        // needs a copy in the upper half.
        uint32_t width;
    } cases[] = {
        {"same 16-bit RGBA", 2, 0, 160, 160, 2, 0, true, false, 160},
        {"16-bit read as IA 16", 2, 0, 160, 160, 2, 3, true, true, 160},
        {"16-bit read as depth", 2, 0, 160, 160, 2, 5, true, false, 160},
        {"depth read as RGBA", 2, 5, 160, 160, 2, 0, true, false, 160},
        {"depth read as IA", 2, 5, 160, 160, 2, 3, true, true, 160},
        {"IA read as CI", 2, 3, 160, 160, 2, 2, true, true, 160},
        {"16-bit, other line width", 2, 0, 160, 150, 2, 0, false, false, 0},
        {"16-bit read as 8-bit, doubled", 2, 0, 160, 320, 1, 2, true, true, 320},
        {"16-bit read as 8-bit, same line", 2, 0, 160, 160, 1, 2, false, false, 0},
        {"16-bit read as 32-bit, halved", 2, 0, 160, 80, 3, 0, false, false, 0},
        {"8-bit copy, same line", 1, 4, 160, 160, 1, 4, true, true, 160},
        {"8-bit copy, other size", 1, 4, 160, 160, 2, 0, false, false, 0},
        {"32-bit copy read as 16-bit", 3, 0, 80, 160, 2, 0, true, true, 160},
    };
    for (const Case &c : cases) {
        // A new manager for each case, so that no region of an earlier case can match.
        FramebufferManager manager;
        std::vector<FramebufferManager::RegionIterator> out;
        manager.insertRegionsTMEM(0x1000, 0, 64, 511, false, false, &out);
        out[0]->tile = {0x1000, c.copySiz, c.copyFmt, 0, 0, c.copyLine, 10, c.copyLine, 0};
        out[0]->tileCopyId = 9;
        const FramebufferManager::CheckResult r = manager.checkRegionsTMEM(0, 64, c.drawLine, c.drawSiz, c.drawFmt, 0, false, 0);
        // Id 0 means that no copy matched; the region carries 9 so that a hit cannot be mistaken
        // for it.
        EXPECT_EQ(r.tileCopyId, c.match ? 9u : 0u) << c.name;
        if (c.match) {
            EXPECT_EQ(r.reinterpret, c.reinterpret) << c.name;
            EXPECT_EQ(r.width, c.width) << c.name;
            EXPECT_EQ(r.height, 10u);
            // The result mixes both sides: siz is that of the copy, lineWidth that of the draw.
            EXPECT_EQ(r.siz, c.copySiz);
            EXPECT_EQ(r.lineWidth, c.drawLine);
        }
    }
    // 32-bit RGBA draws need the upper-half twin of the copy; palettes report pending loads.
    FramebufferManager manager;
    std::vector<FramebufferManager::RegionIterator> out;
    manager.insertRegionsTMEM(0x1000, 0, 32, 255, false, false, &out);
    out[0]->tile = {0x1000, 3, 0, 0, 0, 16, 4, 16, 0};
    out[0]->tileCopyId = 3;
    EXPECT_EQ(manager.checkRegionsTMEM(0, 32, 16, 3, 0, 0, false, 0).tileCopyId, 0u);
    // A 32-bit texel has its two halves 256 words apart in TMEM, so the draw matches only once the
    // region at 256 names the same copy id as the one at 0.
    manager.insertRegionsTMEM(0x1000, 256, 32, 511, false, false, &out);
    out[0]->tileCopyId = 3;
    EXPECT_EQ(manager.checkRegionsTMEM(0, 32, 16, 3, 0, 0, false, 0).tileCopyId, 3u);
    // Palettes lie from word 256 on, 16 words each, so 16 * 19 = 304 is the start of palette 3. A
    // 4-bit draw waits only if it uses palette 3, an 8-bit draw reads all palettes and waits too,
    // and a draw without a palette does not.
    manager.insertRegionsTMEM(0x2000, 16 * 19, 4, 511, false, true, nullptr);
    EXPECT_TRUE(manager.checkRegionsTMEM(100, 120, 16, 0, 2, 0, true, 3).pending);
    EXPECT_FALSE(manager.checkRegionsTMEM(100, 120, 16, 0, 2, 0, true, 4).pending);
    EXPECT_TRUE(manager.checkRegionsTMEM(100, 120, 16, 1, 2, 0, true, 0).pending);
    EXPECT_FALSE(manager.checkRegionsTMEM(100, 120, 16, 1, 2, 0, false, 0).pending);
}

// Guest memory and a manager that agree with each other, so that what checkRAM reports afterwards
// comes from a test's own writes.
struct RamScene {
    Guest guest{0x200000};
    FramebufferManager manager;
    // Points into the manager's own record, so it must not be used after performDiscards has
    // removed that frame buffer.
    Framebuffer *fb = nullptr;

    // A 16-bit frame buffer the GPU has just written: its pixels in the native target and its hash taken.
    explicit RamScene(uint32_t address = 0x100000, uint32_t width = 64, uint32_t height = 32) {
        std::mt19937 rng(1);
        for (auto &b : guest.host) b = uint8_t(rng());
        fb = &manager.get(address, 2, width, height);
        fb->ramBytes = width * height * 2;
        fb->lastWriteType = Framebuffer::Type::Color;
        std::vector<uint8_t> native(fb->ramBytes);
        for (uint32_t i = 0; i < native.size(); i++) native[i] = guest.r8(address + i);
        fb->nativeTarget.storeNative(0, height, width, 2, native.data());
        // Comes last: the hash has to be taken after memory is filled and ramBytes is set, or the
        // first check would already report a change.
        manager.hashTracking(guest.view());
    }
};

TEST(FramebufferTracking, CpuWritesAreNoticedAndUploaded) {
    RamScene s;
    std::vector<Framebuffer *> changed;
    s.manager.checkRAM(s.guest.view(), changed, true);
    EXPECT_TRUE(changed.empty());
    // XOR with a constant that is not zero makes sure the byte really changes, whatever the random
    // fill put there.
    s.guest.w8(0x100000 + 100, 0x5A ^ s.guest.r8(0x100000 + 100));
    s.guest.w8(0x100000 + 300, 0x5A ^ s.guest.r8(0x100000 + 300));
    s.manager.checkRAM(s.guest.view(), changed, false);
    ASSERT_EQ(changed.size(), 1u);
    s.manager.checkRAM(s.guest.view(), changed, false);
    // Checking twice with no write in between must leave one entry, since the whole list is handed
    // to uploadRAM.
    ASSERT_EQ(changed.size(), 1u);

    // Two pixels of 2048: a write-changes operation.
    FramebufferChangePool pool;
    std::vector<FramebufferOperation> operations;
    std::vector<uint32_t> discards;
    s.manager.uploadRAM(nullptr, changed.data(), changed.size(), pool, s.guest.view(), true, operations, discards, nullptr);
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_EQ(operations[0].type, FramebufferOperation::Type::WriteChanges);
    EXPECT_EQ(operations[0].writeChanges.address, 0x100000u);
    EXPECT_NE(pool.get(operations[0].writeChanges.changeId), nullptr);
    EXPECT_TRUE(discards.empty());
    // Writes are counted in whole pixels: two single bytes in two 16-bit pixels make 4 bytes.
    EXPECT_EQ(s.fb->cpuWriteBytes, 4);

    // A quarter of the bytes rewritten: the GPU copy is dropped.
    for (uint32_t i = 0; i < s.fb->ramBytes / 4 + 8; i++) s.guest.w8(0x100000 + i, uint8_t(~s.guest.r8(0x100000 + i)));
    s.manager.checkRAM(s.guest.view(), changed, true);
    s.manager.uploadRAM(nullptr, changed.data(), changed.size(), pool, s.guest.view(), true, operations, discards, nullptr);
    // uploadRAM starts its output lists afresh: the operation left from the first upload is gone.
    EXPECT_TRUE(operations.empty());
    EXPECT_EQ(discards, std::vector<uint32_t>{0x100000});
    // Removal is a separate step: uploadRAM only lists the address. From here on s.fb and the
    // pointers in changed no longer name a live record.
    s.manager.performDiscards(discards);
    EXPECT_EQ(s.manager.find(0x100000), nullptr);
    s.manager.checkRAM(s.guest.view(), changed, true);
    EXPECT_TRUE(changed.empty());
}

TEST(FramebufferTracking, WritesInTheLastPartialWordAreNoticed) {
    // 3 x 1 16-bit pixels: 6 bytes, ending in the middle of a word.
    RamScene s(0x100000, 3, 1);
    std::vector<Framebuffer *> changed;
    s.manager.checkRAM(s.guest.view(), changed, true);
    EXPECT_TRUE(changed.empty());
    // Byte 4 lies in the second word, of which the image covers only half; a hash over whole words
    // inside the image would miss it.
    s.guest.w8(0x100004, uint8_t(~s.guest.r8(0x100004)));
    s.manager.checkRAM(s.guest.view(), changed, true);
    EXPECT_EQ(changed.size(), 1u);
    // The stored copy holds that byte too.
    FramebufferStorage storage;
    s.manager.storeRAM(storage, s.guest.view(), 0);
    ASSERT_EQ(storage.handles.size(), 1u);
    // The 6 bytes are rounded up to 8. Copies keep the host's byte order, where guest bytes 4 and
    // 5 are at offsets 7 and 6, so a copy of 6 bytes would lose both.
    EXPECT_EQ(storage.handles[0].size, 8u);
    EXPECT_EQ(storage.getRDRAM(storage.handles[0])[4 ^ 3], s.guest.r8(0x100004));
}

TEST(FramebufferTracking, UploadsSkipEmptyAndOutOfRangeFramebuffers) {
    RamScene s;
    Framebuffer &empty = s.manager.get(0x150000, 2, 64, 0);
    // 64 x 32 pixels of 2 bytes reach from 0x1FFF00 to 0x200F00, past the 0x200000 bytes of guest
    // memory.
    Framebuffer &outside = s.manager.get(0x1FFF00, 2, 64, 32);
    Framebuffer *list[] = {&empty, &outside};
    FramebufferChangePool pool;
    std::vector<FramebufferOperation> operations;
    std::vector<uint32_t> discards;
    s.manager.uploadRAM(nullptr, list, 2, pool, s.guest.view(), true, operations, discards, nullptr);
    EXPECT_TRUE(operations.empty());
    EXPECT_TRUE(discards.empty());
    // Both were skipped before a change entry was taken from the pool.
    EXPECT_TRUE(pool.changes.empty());
}

TEST(TileCopies, IdsAreUniqueInAFrameAndReusedAfterIt) {
    TileCopyIds ids;
    const uint64_t a = ids.issue(100, 50);
    const uint64_t b = ids.issue(100, 50);
    EXPECT_NE(a, b);
    EXPECT_EQ(ids.issue(100, 50), b + 1);
    ids.nextFrame();
    // Matched on the native size rounded up to 32, whatever the exact size.
    EXPECT_EQ(ids.issue(120, 40), a);
    EXPECT_EQ(ids.issue(128, 64), b);
    EXPECT_EQ(ids.issue(129, 40), b + 2) << "another rounded size: a new id";
    // The third id of the first frame was not asked for again but still counts: a, b, b + 1 and b
    // + 2.
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids.largest(), b + 2);
}

TEST(TileCopies, ReinterpretationsAreFoundInTheirFrameOnly) {
    TileCopyIds ids;
    const uint64_t source = ids.issue(16, 16), result = ids.issue(16, 16);
    EXPECT_FALSE(ids.findReinterpretation(0xABC).has_value());
    ids.addReinterpretation(0xABC, result);
    EXPECT_EQ(ids.findReinterpretation(0xABC), result);
    // The key is the hash given to addReinterpretation; a copy id is not a key.
    EXPECT_FALSE(ids.findReinterpretation(source).has_value());
    const uint64_t frame = ids.frame();
    ids.nextFrame();
    EXPECT_NE(ids.frame(), frame);
    EXPECT_FALSE(ids.findReinterpretation(0xABC).has_value()) << "an earlier frame's result names a reused id";
}

TEST(TileCopies, ScaledCopiesAreBoundedLeastRecentlyUsedFirstButNeverThoseInFlight) {
    constexpr size_t Limit = FramebufferManager::ScaledTileCopyLimit;
    FramebufferManager manager;
    manager.lastResolutionScale = {2.0f, 2.0f};
    manager.useTileCopy(1);
    // Marked by hand as still used by the GPU. It is the oldest copy of all, so without this mark
    // it would be the first to go.
    manager.tileCopiesInFlight.insert(1);
    constexpr uint64_t Last = 201;
    for (uint64_t id = 2; id <= Last; id++) {
        // Recycling before each use, as between frames, trims to the limit first and then adds
        // one. The count therefore ends at Limit + 1.
        manager.recycle();
        manager.useTileCopy(id);
    }
    EXPECT_EQ(manager.tileCopies.size(), Limit + 1);
    EXPECT_EQ(manager.tileCopies.count(1), 1u) << "in flight";
    // The most recent ones stay: all but the one in flight and the one used since the last recycle.
    const uint64_t oldestKept = Last - (Limit - 1);
    EXPECT_EQ(manager.tileCopies.count(oldestKept - 1), 0u);
    for (uint64_t id = oldestKept; id <= Last; id++) EXPECT_EQ(manager.tileCopies.count(id), 1u) << id;
    // Named again, the oldest outlives the one named after it.
    manager.useTileCopy(oldestKept);
    manager.recycle();
    EXPECT_EQ(manager.tileCopies.count(oldestKept), 1u);
    EXPECT_EQ(manager.tileCopies.count(oldestKept + 1), 0u);
    EXPECT_EQ(manager.tileCopies.size(), Limit);

    // At scale 1 nothing is evicted.
    FramebufferManager unscaled;
    for (uint64_t id = 1; id <= 100; id++) {
        unscaled.recycle();
        unscaled.useTileCopy(id);
    }
    unscaled.recycle();
    EXPECT_EQ(unscaled.tileCopies.size(), 100u);
}

} // namespace
} // namespace Prism
