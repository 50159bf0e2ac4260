#include <random>

#include "game/system/spi.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"

using namespace game;
using game::testing::GameTest;
using game::testing::RomBuilder;
using game::testing::spi_container;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint32_t kAssetRom = 0x40000;
constexpr uint32_t kDst = 0x80300000;

class SpiTest : public GameTest {
protected:
    SpiTest() {
        run(SysMem_HeapInit);
        create_dma_queue();
    }

    // Builds a container with the game's own builder from guest bytes; returns its bytes.
    Bytes compress(const Bytes& data, uint32_t plain) {
        poke_bytes(0x80200000, data);
        const uint32_t block = static_cast<uint32_t>(run(Spi_CompressionTest, {0x80200000u, uint32_t(data.size()), plain}));
        if (block == 0) return {};
        const uint32_t total = 20 + peek<uint32_t>(block + 8) + peek<uint32_t>(block + 12) + peek<uint32_t>(block + 16);
        Bytes out = peek_bytes(block, total);
        run(SysMem_Free, {block});
        return out;
    }

    // Places the container in ROM and decodes it the way the loaders do.
    int32_t decode(const Bytes& container, uint32_t dst = kDst) {
        use_rom(RomBuilder().bytes(kAssetRom, container));
        const int32_t n = run(Spi_GetHeader, {kAssetRom});
        return run(Spi_DecompressAsset, {kAssetRom, n, dst});
    }
};

TEST_F(SpiTest, StoredAssetCopiesTheBytesAfterItsShortHeader) {
    Bytes data(100);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
    use_rom(RomBuilder().spi_stored(kAssetRom, data));
    EXPECT_EQ(run(Spi_GetHeader, {kAssetRom}), 120);
    EXPECT_EQ(run(Spi_DecompressAsset, {kAssetRom, 120, kDst}), 0);
    EXPECT_EQ(peek_bytes(kDst, 100), data);
    use_rom(RomBuilder().text(kAssetRom, "SPX0"));
    EXPECT_EQ(run(Spi_GetHeader, {kAssetRom}), -1);
}

TEST_F(SpiTest, UnknownMethodIsStoredDataAfterTheFullHeader) {
    Bytes container = spi_container('Z', 6, {}, {}, {});
    const Bytes data = {10, 20, 30, 40, 50, 60};
    container.insert(container.end(), data.begin(), data.end());
    use_rom(RomBuilder().bytes(kAssetRom, container));
    EXPECT_EQ(run(Spi_GetHeader, {kAssetRom}), 20);  // the three (zero) stream sizes
    EXPECT_EQ(run(Spi_DecompressAsset, {kAssetRom, uint32_t(container.size()), kDst}), 0);
    EXPECT_EQ(peek_bytes(kDst, 6), data);
}

TEST_F(SpiTest, EncoderMatchesTheFormatsOwnExamples) {
    // a b c a b c a b c: three literals, then a match of 6 at distance 3.
    const Bytes abc = {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c'};
    EXPECT_EQ(compress(abc, 1), spi_container('0', 9, {0xE0}, {}, {'a', 'b', 'c', 0x30, 0x02}));
    // One byte: header, one flag byte, no nibbles, the byte.
    const Bytes one = compress({0x42}, 1);
    EXPECT_EQ(one.size(), 22u);
    EXPECT_EQ(one, spi_container('0', 1, {0x80}, {}, {0x42}));
    // Method '1': a value below 15 goes out as a cached literal (flags 1,0 and its own nibble).
    EXPECT_EQ(compress({0x07}, 0), spi_container('1', 1, {0x80}, {0x70}, {}));
}

TEST_F(SpiTest, LongMatchesUseExtensionBytes) {
    struct Case {
        uint32_t run_length;
        Bytes tail;
    } cases[] = {{18, {0xF0, 0x00, 0x00}}, {273, {0xF0, 0x00, 0xFF, 0x00}}};
    for (const Case& c : cases) {
        // One literal then a run: the run is one match at distance 1.
        const Bytes data(1 + c.run_length, 0x55);
        Bytes expected_bytes = {0x55};
        expected_bytes.insert(expected_bytes.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(compress(data, 1), spi_container('0', uint32_t(data.size()), {0x80}, {}, expected_bytes));
        EXPECT_EQ(decode(compress(data, 1)), 0);
        EXPECT_EQ(peek_bytes(kDst, data.size()), data);
    }
}

TEST_F(SpiTest, LiteralCacheFillsRoundRobin) {
    Bytes data;
    for (uint8_t v = 0x20; v < 0x31; ++v) data.push_back(v);  // 17 distinct values above 15
    const Bytes container = compress(data, 0);
    ASSERT_EQ(decode(container), 0);
    EXPECT_EQ(peek_bytes(kDst, data.size()), data);
    // Entries 1..15 hold the 2nd..16th literal, entry 0 the 17th.
    EXPECT_EQ(peek<uint32_t>(SpiLiteralCache.at(0)), 0x30u);
    for (uint32_t i = 1; i < 16; ++i) EXPECT_EQ(peek<uint32_t>(SpiLiteralCache.at(i)), 0x20u + i);
    EXPECT_EQ(peek<uint32_t>(SpiCacheCounter.addr), 33u);
}

TEST_F(SpiTest, RandomRoundTripsThroughBothMethods) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 12; ++round) {
        const size_t size = 1 + rng() % 1500;
        const uint32_t alphabet = 2 + rng() % 40;
        Bytes data(size);
        for (auto& b : data) b = static_cast<uint8_t>(rng() % 3 == 0 ? rng() : rng() % alphabet);
        for (uint32_t plain : {1u, 0u}) {
            const Bytes container = compress(data, plain);
            ASSERT_FALSE(container.empty());
            ASSERT_EQ(decode(container), 0) << round;
            ASSERT_EQ(peek_bytes(kDst, size), data) << round << " plain " << plain;
        }
    }
    // Every stream buffer went back to the heap.
    EXPECT_EQ(run(SysMem_GetFreeSpace), 1789936);
}

TEST_F(SpiTest, BuilderRefusesInconsistentArguments) {
    EXPECT_TRUE(compress({1, 2, 3}, 2).empty());
    EXPECT_TRUE(compress({}, 1).empty());
    EXPECT_EQ(run(SysMem_GetFreeSpace), 1789936);
}

TEST_F(SpiTest, ContainersThatWouldWriteOutsideTheDestinationAreRefused) {
    const uint32_t sentinel = kDst + 4;
    struct Case {
        const char* what;
        Bytes container;
    } cases[] = {
        // A literal, then a 6-byte match where only 3 bytes remain of the declared size.
        {"final match overshoots", spi_container('0', 4, {0x80}, {}, {'x', 0x30, 0x00})},
        {"distance before the output", spi_container('0', 4, {0x00}, {}, {0x10, 0x05})},
        {"stream runs out", spi_container('0', 4, {0xF0}, {}, {'a', 'b'})},
        {"nibble stream missing", spi_container('1', 1, {0x80}, {}, {})},
    };
    for (const Case& c : cases) {
        poke<uint32_t>(sentinel, 0xDEADBEEF);
        EXPECT_EQ(decode(c.container), kSpiCorrupt) << c.what;
        EXPECT_EQ(peek<uint32_t>(sentinel), 0xDEADBEEFu) << c.what;
    }
    // The overshooting match still fills the destination up to its end.
    poke<uint32_t>(kDst, 0);
    EXPECT_EQ(decode(cases[0].container), kSpiCorrupt);
    EXPECT_EQ(peek_bytes(kDst, 4), (Bytes{'x', 'x', 'x', 'x'}));
    // Stream sizes larger than the container that was loaded.
    Bytes lying = spi_container('0', 3, {0xE0}, {}, {'a', 'b', 'c'});
    use_rom(RomBuilder().bytes(kAssetRom, lying));
    EXPECT_EQ(run(Spi_DecompressAsset, {kAssetRom, uint32_t(lying.size() - 2), kDst}), kSpiCorrupt);
    // A load size of -1 (no magic) is refused before anything is loaded.
    const size_t reads = os.pi_reads.size();
    EXPECT_EQ(run(Spi_DecompressAsset, {kAssetRom, -1, kDst}), -1);
    EXPECT_EQ(os.pi_reads.size(), reads);
    EXPECT_EQ(run(SysMem_GetFreeSpace), 1789936);
}

TEST_F(SpiTest, LimitedDecompressUsesTheScratchAreaUpTo64K) {
    const Bytes small = {9, 8, 7, 6, 5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3};
    use_rom(RomBuilder().bytes(kAssetRom, compress(small, 0)));
    EXPECT_EQ(run(Spi_LimitedDecompress, {kAssetRom, run(Spi_GetHeader, {kAssetRom})}), 0);
    EXPECT_EQ(peek_bytes(ScratchBuffer64K, small.size()), small);

    const Bytes big(65537, 0);
    use_rom(RomBuilder().spi_stored(kAssetRom, big));
    poke<uint32_t>(ScratchBuffer64K, 0x12345678);
    EXPECT_EQ(run(Spi_LimitedDecompress, {kAssetRom, run(Spi_GetHeader, {kAssetRom})}), -1);
    EXPECT_EQ(peek<uint32_t>(ScratchBuffer64K), 0x12345678u);
}

TEST_F(SpiTest, StreamReadersAndWritersWorkOnTheGuestState) {
    // Flags 1,0,1 written then read back; nibbles 0xA, 0x3, 0x7.
    const uint32_t flags = 0x80300100, nibbles = 0x80300200;
    poke<uint32_t>(SpiFlagCursor.addr, flags);
    poke<uint32_t>(SpiFlagBitPosition.addr, 0);
    poke<uint32_t>(SpiNibbleCursor.addr, nibbles);
    poke<uint32_t>(SpiNibbleHalf.addr, 0);
    for (uint32_t bit : {1u, 0u, 1u}) run(func_800C0278, {bit});
    run(func_800C03C8);
    for (uint32_t v : {0xAu, 0x3u, 0x7u}) run(func_800C0108, {v});
    run(func_800C0194);
    EXPECT_EQ(peek<uint8_t>(flags), 0xA0);
    EXPECT_EQ(peek<uint32_t>(SpiFlagCursor.addr), flags + 1);
    EXPECT_EQ(peek_bytes(nibbles, 2), (Bytes{0xA3, 0x70}));
    EXPECT_EQ(peek<uint32_t>(SpiNibbleCursor.addr), nibbles + 2);

    poke<uint32_t>(SpiFlagCursor.addr, flags);
    poke<uint32_t>(SpiFlagBitPosition.addr, 0);
    poke<uint32_t>(SpiNibbleCursor.addr, nibbles);
    poke<uint32_t>(SpiNibbleHalf.addr, 0);
    EXPECT_EQ(run(func_800C0328), 1);
    EXPECT_EQ(run(func_800C0328), 0);
    EXPECT_EQ(run(func_800C0328), 1);
    EXPECT_EQ(run(func_800C01D4), 0xA);
    EXPECT_EQ(run(func_800C01D4), 0x3);
    EXPECT_EQ(run(func_800C01D4), 0x7);

    // Cache: identity at first; lookups below 15 hit, others insert.
    for (uint32_t i = 0; i < 16; ++i) poke<uint32_t>(SpiLiteralCache.at(i), i);
    poke<uint32_t>(SpiCacheCounter.addr, 16);
    EXPECT_EQ(run(func_800C0444, {9u}), 9);
    EXPECT_EQ(run(func_800C0444, {15u}), -1);  // entry 15 is never searched
    EXPECT_EQ(run(func_800C0534, {0u}), 15);
    run(func_800C055C, {0x77u});
    EXPECT_EQ(run(func_800C0534, {1u}), 0x77);
    poke_bytes(0x80300300, {1, 2, 3, 4, 5});
    poke_bytes(0x80300310, {1, 2, 3, 9, 5});
    EXPECT_EQ(run(func_800C00A4, {0x80300300u, 0x80300310u, 5u}), 3);
    EXPECT_EQ(run(func_800C00A4, {0x80300300u, 0x80300310u, 2u}), 2);
}

}  // namespace
