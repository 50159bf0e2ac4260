#include <algorithm>
#include <random>
#include <tuple>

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


// The coder state and the destination with a guard on each side, as a decode leaves them.
struct DecodeOutcome {
    bool ok = false;
    Bytes memory;
    Bytes state;
    bool operator==(const DecodeOutcome&) const = default;
};

class SpiDecoderAgreementTest : public SpiTest {
protected:
    static constexpr uint32_t kContainer = 0x80280000;
    static constexpr uint32_t kGuard = 40;
    static constexpr uint32_t kStateStart = SpiLiteralCache.addr;
    static constexpr uint32_t kStateEnd = SpiCurrentHeader.addr + SpiHeader::kSize;

    // The streams as a container of `size` bytes, decoded by both at a destination a random 0-3 bytes
    // past kDst, `produced` random bytes already out (a size of 0 is taken as 1).
    std::pair<DecodeOutcome, DecodeOutcome> both_from_streams(char method, uint32_t size, uint32_t produced, const Bytes& flags,
                                                              const Bytes& nibbles, const Bytes& bytes, std::mt19937& rng) {
        Bytes before(1 + rng() % 50);
        for (auto& v : before) v = static_cast<uint8_t>(rng());
        return both(spi_container(method, std::max(size, 1u) + produced, flags, nibbles, bytes), kContainer, kDst + rng() % 4,
                    produced, before);
    }

    // Points the coder state at `container` loaded at `at` and decodes into dst, with `produced`
    // bytes of `before` already in place (a decode that resumes), by both decoders from the
    // same starting memory. `before` also fills the guards and the rest of the destination.
    std::pair<DecodeOutcome, DecodeOutcome> both(const Bytes& container, uint32_t at, uint32_t dst, uint32_t produced,
                                                 const Bytes& before) {
        const uint32_t size = word_at(container, 4);
        const uint32_t lo = dst - kGuard, span = size + 2 * kGuard;
        Bytes fill(span);
        for (uint32_t i = 0; i < span; ++i) fill[i] = before[i % before.size()];
        auto prepare = [&] {
            poke_bytes(lo, fill);
            poke_bytes(at, container);  // may lie inside the destination
            poke_bytes(SpiCurrentHeader.addr, Bytes(container.begin(), container.begin() + SpiHeader::kSize));
            const uint32_t flags = at + SpiHeader::kSize;
            const uint32_t nibbles = flags + word_at(container, 8);
            const uint32_t bytes = nibbles + word_at(container, 12);
            for (auto [cursor, start, v] : {std::tuple{SpiFlagCursor, SpiFlagStart, flags},
                                            std::tuple{SpiNibbleCursor, SpiNibbleStart, nibbles},
                                            std::tuple{SpiByteCursor, SpiByteStart, bytes},
                                            std::tuple{SpiOutputCursor, SpiOutputStart, dst}}) {
                poke<uint32_t>(cursor.addr, v);
                poke<uint32_t>(start.addr, v);
            }
            poke<uint32_t>(SpiOutputCursor.addr, dst + produced);
        };
        auto outcome = [&](bool ok) { return DecodeOutcome{ok, peek_bytes(lo, span), peek_bytes(kStateStart, kStateEnd - kStateStart)}; };
        prepare();
        const DecodeOutcome fast = outcome(run(Spi_Decompress) == 0);
        prepare();
        const DecodeOutcome reference = outcome(spi_decode_bytewise(rdram));
        return {fast, reference};
    }

    static uint32_t word_at(const Bytes& c, size_t at) {
        return uint32_t{c[at]} << 24 | uint32_t{c[at + 1]} << 16 | uint32_t{c[at + 2]} << 8 | c[at + 3];
    }
};

TEST_F(SpiDecoderAgreementTest, NearMatchesAtEveryAlignmentAndAcrossTheEnd) {
    // d distinct literals, then one match at distance d (1..8, and two beyond a word pair);
    // the declared size ends the output inside the match or just after it, so the match's
    // word copies meet the guard behind the destination.
    const Bytes before = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5};
    for (uint32_t distance : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 16u, 17u}) {
        for (uint32_t length : {3u, 7u, 8u, 9u, 17u, 18u, 40u, 300u}) {
            for (uint32_t cut : {0u, 1u, 5u}) {
                for (uint32_t offset : {0u, 1u, 2u, 3u}) {
                    Bytes flags(1 + distance / 8 + 1, 0), bytes;
                    for (uint32_t i = 0; i < distance; ++i) {
                        flags[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
                        bytes.push_back(static_cast<uint8_t>(0x10 + i));
                    }
                    const uint32_t code = length - 3, far = distance - 1;
                    bytes.push_back(static_cast<uint8_t>((code < 15 ? code : 15) << 4 | far >> 8));
                    bytes.push_back(static_cast<uint8_t>(far));
                    for (uint32_t rest = code - 15; code >= 15; rest -= 255) {
                        bytes.push_back(static_cast<uint8_t>(rest < 255 ? rest : 255));
                        if (rest < 255) break;
                    }
                    const bool overshoots = cut != 0 && cut < length;
                    const uint32_t size = distance + length - (overshoots ? cut : 0);
                    const Bytes container = spi_container('0', size, flags, {}, bytes);
                    const auto [fast, reference] = both(container, kContainer, kDst + offset, 0, before);
                    ASSERT_EQ(fast, reference) << distance << " " << length << " " << cut << " " << offset;
                    ASSERT_EQ(fast.ok, !overshoots) << distance << " " << length << " " << cut;
                }
            }
        }
    }
}

// Streams written token by token, so random containers decode a while before any fault.
struct TokenWriter {
    Bytes flags, nibbles, bytes;
    uint32_t bits = 0, nibble_count = 0, out = 0;

    void flag(bool set) {
        if (bits % 8 == 0) flags.push_back(0);
        if (set) flags.back() |= static_cast<uint8_t>(0x80u >> bits % 8);
        ++bits;
    }
    void nibble(uint32_t v) {
        if (nibble_count % 2 == 0) nibbles.push_back(static_cast<uint8_t>(v << 4));
        else nibbles.back() |= static_cast<uint8_t>(v & 0x0Fu);
        ++nibble_count;
    }
    void match(uint32_t distance, uint32_t length) {
        flag(false);
        const uint32_t code = length - 3, far = distance - 1;
        bytes.push_back(static_cast<uint8_t>((code < 15 ? code : 15) << 4 | (far >> 8 & 0x0Fu)));
        bytes.push_back(static_cast<uint8_t>(far));
        if (code >= 15) {
            uint32_t rest = code - 15;
            for (; rest >= 255; rest -= 255) bytes.push_back(255);
            bytes.push_back(static_cast<uint8_t>(rest));
        }
        out += length;
    }
};

TEST_F(SpiDecoderAgreementTest, RandomStreamsGiveTheSameBytesStateAndResult) {
    std::mt19937 rng(66);
    int whole = 0, faults = 0;
    for (int round = 0; round < 600; ++round) {
        const char method = rng() % 2 ? '0' : '1';
        const uint32_t produced = rng() % 3 == 0 ? rng() % 64 : 0;
        TokenWriter w;
        const uint32_t tokens = 1 + rng() % 200;
        for (uint32_t t = 0; t < tokens; ++t) {
            const uint32_t kind = rng() % 8;
            const uint32_t behind = produced + w.out;
            if (kind < 3 || behind == 0) {
                w.flag(true);
                if (method == '1') w.flag(true);
                w.bytes.push_back(static_cast<uint8_t>(rng()));
                ++w.out;
            } else if (kind == 3 && method == '1') {
                w.flag(true);
                w.flag(false);
                w.nibble(rng() % 16);
                ++w.out;
            } else {
                // Mostly near and short; now and then far, long, or before the output.
                const uint32_t distance = rng() % 16 == 0 ? 1 + rng() % 4096 : 1 + rng() % std::min(behind, 20u);
                const uint32_t length = rng() % 16 == 0 ? 3 + rng() % 600 : 3 + rng() % 30;
                w.match(distance, length);
            }
        }
        // The declared size: what the tokens give, or less (the last match overshoots), or more
        // (the streams run out); now and then a stream is cut short.
        uint32_t size = w.out;
        if (rng() % 4 == 0) size = w.out - rng() % std::min(w.out, 40u);
        else if (rng() % 4 == 0) size = w.out + 1 + rng() % 40;
        if (rng() % 6 == 0 && !w.bytes.empty()) w.bytes.resize(rng() % w.bytes.size());
        if (rng() % 12 == 0) w.flags.resize(rng() % w.flags.size());
        const auto [fast, reference] = both_from_streams(method, size, produced, w.flags, w.nibbles, w.bytes, rng);
        ASSERT_EQ(fast, reference) << round;
        (fast.ok ? whole : faults) += 1;
    }
    // Both outcomes came up often.
    EXPECT_GT(whole, 30);
    EXPECT_GT(faults, 30);
}

TEST_F(SpiDecoderAgreementTest, LongCachedStreamsOfFarMatchesAgreeUpToTheirEnds) {
    // Hundreds of tokens of the cached method, mostly literals of both kinds (the windowed
    // decoder reads their runs from one look at the flags) and matches 16 or more back of up to
    // 17 bytes, with now and then a near or long match, or one back to the output's first byte or
    // before it, between them; each stream or the declared size then ends the decode at any point
    // of a run, and now and then a match's distance is damaged.
    std::mt19937 rng(6601);
    int whole = 0, faults = 0;
    for (int round = 0; round < 160; ++round) {
        const uint32_t produced = rng() % 2 ? 0 : rng() % 5000;
        TokenWriter w;
        const uint32_t tokens = 300 + rng() % 1500;
        for (uint32_t t = 0; t < tokens; ++t) {
            const uint32_t behind = produced + w.out;
            const uint32_t kind = rng() % 16;
            if (kind < 5 || behind < 16) {
                w.flag(true);
                w.flag(true);
                w.bytes.push_back(static_cast<uint8_t>(rng()));
                ++w.out;
            } else if (kind < 9) {
                w.flag(true);
                w.flag(false);
                w.nibble(rng() % 16);
                ++w.out;
            } else if (kind < 15) {
                w.match(16 + rng() % (std::min(behind, 4096u) - 15), 3 + rng() % 15);
            } else if (round % 4 == 0 && behind < 4096 && rng() % 4 == 0) {
                // Back to the first byte of the output, or one before it.
                w.match(behind + rng() % 2, 3 + rng() % 15);
            } else if (rng() % 3 == 0) {
                w.match(1 + rng() % std::min(behind, 4096u), 18 + rng() % 40);
            } else {
                w.match(1 + rng() % std::min(behind, 15u), 3 + rng() % 20);
            }
        }
        uint32_t size = w.out;
        switch (rng() % 5) {
        case 0: size = w.out - rng() % std::min(w.out, 600u); break;
        case 1: size = w.out + 1 + rng() % 100; break;
        case 2: w.bytes.resize(rng() % w.bytes.size()); break;
        case 3: w.nibbles.resize(rng() % (w.nibbles.size() + 1)); break;
        default: break;
        }
        if (rng() % 8 == 0) w.flags.resize(rng() % w.flags.size());
        // Now and then a match reaching before the output somewhere in the stream.
        if (rng() % 8 == 0) {
            const size_t at = 2 * (rng() % (w.bytes.size() / 2 + 1));
            if (at + 1 < w.bytes.size() && (w.bytes[at] >> 4) < 15) w.bytes[at + 1] = 0xFF, w.bytes[at] |= 0x0F;
        }
        const auto [fast, reference] = both_from_streams('1', size, produced, w.flags, w.nibbles, w.bytes, rng);
        ASSERT_EQ(fast, reference) << round;
        (fast.ok ? whole : faults) += 1;
    }
    EXPECT_GT(whole, 20);
    EXPECT_GT(faults, 20);
}

TEST_F(SpiDecoderAgreementTest, BlocksOfTokensAgreeAtEveryEdge) {
    // Long streams of both methods, so the decoder takes its tokens in blocks, with one token
    // that the blocks leave to the careful path (or one just inside what they take) after a
    // run of ordinary ones of every length, so that it falls at every place of a block: matches
    // 1 to 8, 15 and 16 back as long as their distance or one longer, of 16, 17 and 18 bytes,
    // long ones, back to the output's first byte and one before it, with the output starting at every word offset, short of a whole
    // window, crossing it, or past it; the streams or the declared size end anywhere.
    std::mt19937 rng(6602);
    struct Edge {
        uint32_t distance, length;  // distance 0: the output's first byte; ~0u: one before it
    };
    const Edge edges[] = {{1, 3},   {2, 3},   {3, 3},   {3, 4},   {4, 4},   {4, 5},    {5, 5},  {5, 6},
                          {6, 6},   {6, 7},   {7, 7},   {7, 8},   {8, 8},   {8, 9},    {3, 16}, {8, 17},
                          {15, 15}, {15, 16}, {16, 16}, {16, 17}, {17, 16}, {40, 17},  {40, 18}, {300, 16},
                          {2, 70},  {900, 400}, {0, 3},  {0, 16},  {~0u, 3}};
    int whole = 0, faults = 0;
    for (char method : {'0', '1'}) {
        for (uint32_t produced : {0u, 3900u, 5000u}) {
            for (int round = 0; round < 24; ++round) {
                TokenWriter w;
                auto ordinary = [&](uint32_t count) {
                    for (uint32_t t = 0; t < count; ++t) {
                        const uint32_t behind = produced + w.out;
                        const uint32_t kind = rng() % 4;
                        if (kind == 0 || behind < 16) {
                            w.flag(true);
                            if (method == '1') w.flag(true);
                            w.bytes.push_back(static_cast<uint8_t>(rng()));
                            ++w.out;
                        } else if (kind == 1 && method == '1') {
                            w.flag(true);
                            w.flag(false);
                            w.nibble(rng() % 16);
                            ++w.out;
                        } else {
                            w.match(16 + rng() % (std::min(behind, 4096u) - 15), 3 + rng() % 14);
                        }
                    }
                };
                for (int edge = 0; edge < 12; ++edge) {
                    ordinary(30 + rng() % 40);
                    const Edge e = edges[rng() % std::size(edges)];
                    const uint32_t behind = produced + w.out;
                    const uint32_t distance = e.distance == 0 ? behind : e.distance == ~0u ? behind + 1 : e.distance;
                    if (distance <= 4096 && (distance <= behind || rng() % 4 == 0)) w.match(distance, e.length);
                }
                ordinary(40);
                uint32_t size = w.out;
                switch (rng() % 6) {
                case 0: size = w.out - rng() % std::min(w.out, 300u); break;
                case 1: size = w.out + 1 + rng() % 50; break;
                // A stream may end hundreds of bytes of output before the declared size.
                case 2: w.bytes.resize(w.bytes.size() - rng() % std::min<size_t>(w.bytes.size(), 400)); break;
                case 3: w.nibbles.resize(w.nibbles.size() - rng() % std::min<size_t>(w.nibbles.size() + 1, 150)); break;
                case 4: w.flags.resize(w.flags.size() - rng() % std::min<size_t>(w.flags.size(), 100)); break;
                default: break;
                }
                const auto [fast, reference] = both_from_streams(method, size, produced, w.flags, w.nibbles, w.bytes, rng);
                ASSERT_EQ(fast, reference) << method << " " << produced << " " << round;
                (fast.ok ? whole : faults) += 1;
            }
        }
    }
    EXPECT_GT(whole, 20);
    EXPECT_GT(faults, 20);
}

TEST_F(SpiDecoderAgreementTest, LiteralRunsOfEveryLengthBetweenMatchesAgree) {
    // Runs of literals of one length (either side of a word, of the 16 bytes one copy takes,
    // and of what one look at the flags holds), each followed by a match near or far, short or
    // long, so that the runs and their matches fall at every place of a block; a declared size
    // or a stream cut short ends the decode inside a run.
    std::mt19937 rng(6603);
    const uint32_t runs[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 18, 31, 56, 57, 58, 120};
    int whole = 0, faults = 0;
    for (char method : {'0', '1'}) {
        for (uint32_t run : runs) {
            for (int round = 0; round < 4; ++round) {
                const uint32_t produced = round % 2 == 0 ? 0 : 4200;
                TokenWriter w;
                for (int sequence = 0; sequence < 60; ++sequence) {
                    // Every third run has another length, so that matches have output behind them.
                    const uint32_t length = rng() % 3 != 0 ? run : 1 + rng() % (2 * run + 20);
                    for (uint32_t i = 0; i < length; ++i) {
                        w.flag(true);
                        if (method == '1') {
                            const bool cached = rng() % 2 == 0;
                            w.flag(!cached);
                            if (cached) w.nibble(rng() % 16);
                            else w.bytes.push_back(static_cast<uint8_t>(rng()));
                        } else {
                            w.bytes.push_back(static_cast<uint8_t>(rng()));
                        }
                        ++w.out;
                    }
                    const uint32_t behind = produced + w.out;
                    if (behind < 20) continue;
                    const uint32_t near = 1 + rng() % 19;
                    const uint32_t distance = rng() % 2 ? near : 20 + rng() % (std::min(behind, 4096u) - 19);
                    w.match(distance, rng() % 5 == 0 ? 17 + rng() % 30 : 3 + rng() % 14);
                }
                uint32_t size = w.out;
                switch (rng() % 4) {
                case 0: size = w.out - rng() % std::min(w.out, 200u); break;
                case 1: w.bytes.resize(w.bytes.size() - rng() % std::min<size_t>(w.bytes.size(), 100)); break;
                case 2: w.flags.resize(w.flags.size() - rng() % std::min<size_t>(w.flags.size(), 30)); break;
                default: break;
                }
                const auto [fast, reference] = both_from_streams(method, size, produced, w.flags, w.nibbles, w.bytes, rng);
                ASSERT_EQ(fast, reference) << method << " " << run << " " << round;
                (fast.ok ? whole : faults) += 1;
            }
        }
    }
    EXPECT_GT(whole, 20);
    EXPECT_GT(faults, 20);
}

TEST_F(SpiDecoderAgreementTest, RealAssetsAtUnalignedDestinations) {
    std::mt19937 rng(7);
    Bytes data(5000);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = (i > 64 && rng() % 3 != 0) ? data[i - 1 - rng() % 64] : static_cast<uint8_t>('a' + rng() % 20);
    }
    for (uint32_t plain : {1u, 0u}) {
        const Bytes container = compress(data, plain);
        for (uint32_t offset : {0u, 1u, 2u, 3u}) {
            const auto [fast, reference] = both(container, kContainer, kDst + offset, 0, {0xEE});
            ASSERT_TRUE(fast.ok);
            ASSERT_EQ(fast, reference) << plain << " " << offset;
            EXPECT_EQ(Bytes(fast.memory.begin() + kGuard, fast.memory.end() - kGuard), data);
        }
    }
}

TEST_F(SpiDecoderAgreementTest, OutputOverwritingItsOwnStreamsReadsWhatWasWritten) {
    // The byte stream starts 4 bytes before the destination: from the fifth literal on, each one
    // reads a stream byte that an earlier literal overwrote, so the result depends on decoding
    // in order.
    Bytes bytes;
    for (int i = 0; i < 24; ++i) bytes.push_back(static_cast<uint8_t>(0x30 + i));
    const Bytes container = spi_container('0', 24, {0xFF, 0xFF, 0xFF}, {}, bytes);
    const uint32_t at = kDst - 4 - SpiHeader::kSize - 3;
    const auto [fast, reference] = both(container, at, kDst, 0, {0x00});
    EXPECT_EQ(fast, reference);
    // The fifth literal read back the first one written over the stream.
    EXPECT_EQ(fast.memory[kGuard + 4], 0x30);
}

}  // namespace
