#include "game/system/string_block.h"
#include "game/system/sysmem.h"
#include "game/testing/fixture.h"
#include "game/world/message_window.h"

using namespace game;
using game::testing::GameTest;
using game::testing::RomBuilder;
using Bytes = std::vector<uint8_t>;

namespace {

// A data segment in ROM: ROM base 0x50000, linked at 0x80500000. Block table at virtual
// 0x80500000, blocks from virtual 0x80500100.
constexpr uint32_t kRomBase = 0x10050000, kVirtualBase = 0x80500000, kTable = 0x80500000, kData = 0x80500100;

class StringBlockTest : public GameTest {
protected:
    StringBlockTest() {
        run(SysMem_HeapInit);
        create_dma_queue();
        EXPECT_EQ(run(func_80031874), 0);  // the window open in queue mode takes every text
    }
    // The texts queued since the last look, in order; the ring is emptied for the next.
    std::vector<uint32_t> queued_texts() {
        std::vector<uint32_t> texts;
        for (int16_t i = 0; i < peek<int16_t>(MessageRingWrite.addr); ++i) texts.push_back(peek<uint32_t>(MessageTextRing.at(i)));
        run(func_800317E4);
        return texts;
    }
    // Places blocks in the ROM segment; the table gets n + 1 offsets.
    void rom_blocks(const std::vector<Bytes>& blocks) {
        RomBuilder rom;
        std::vector<uint32_t> offsets = {0};
        Bytes data;
        for (const Bytes& b : blocks) {
            data.insert(data.end(), b.begin(), b.end());
            offsets.push_back(uint32_t(data.size()));
        }
        rom.words(0x50000, offsets).bytes(0x50100, data);
        use_rom(rom);
    }
    uint32_t load_block(uint32_t data_base, uint32_t block, uint32_t buffer_word = 0x80300000) {
        return static_cast<uint32_t>(run(func_80096B38, {kRomBase, kVirtualBase, kTable, data_base, buffer_word, block}));
    }
};

TEST_F(StringBlockTest, ListsStringsByTheirSourceAddress) {
    rom_blocks({{'x', 0, 0, 1}, {'A', 'B', 0, 0, 'C', 'D', 0, 1}});
    const uint32_t source = load_block(kData, 1);
    EXPECT_EQ(source, kRomBase + 0x100 + 4);  // a cartridge address
    const uint32_t buffer = peek<uint32_t>(0x80300000);
    const uint32_t table = 0x80300100;
    EXPECT_EQ(run(func_80096D40, {source, buffer, table}), 2);
    EXPECT_EQ(peek<uint32_t>(table), source);
    EXPECT_EQ(peek<uint32_t>(table + 4), source + 4);
    EXPECT_EQ(peek<uint32_t>(table + 8), 0u);
    EXPECT_EQ(run(SysMem_GetFreeSpace), 1789936);  // the walk freed the buffer
}

TEST_F(StringBlockTest, WalkEdgeCases) {
    struct Case {
        Bytes block;
        std::vector<uint32_t> offsets;
    } cases[] = {{{0x01, 0, 0x01}, {0}}, {{0, 'X', 0, 0x01}, {0}}, {{'a', 0, 'b', 'c', 0, 0, 0, 'd', 0, 1}, {0, 2, 7}}};
    for (const Case& c : cases) {
        rom_blocks({c.block});
        const uint32_t source = load_block(kData, 0);
        run(func_80096C6C, {source, peek<uint32_t>(0x80300000)});
        std::vector<uint32_t> got;
        for (uint32_t t : queued_texts()) got.push_back(t - source);
        EXPECT_EQ(got, c.offsets);
    }
    EXPECT_EQ(run(SysMem_GetFreeSpace), 1789936);
}

TEST_F(StringBlockTest, RamDataIsCopiedAndAddressedInRam) {
    // Table still in the ROM segment; the blocks themselves already in RAM at 0x80310000.
    rom_blocks({{'h', 'i', 0, 1}});
    poke_bytes(0x80310000, {'h', 'i', 0, 1});
    const uint32_t source = load_block(0x80310000, 0);
    EXPECT_EQ(source, 0x80310000u);
    EXPECT_EQ(run(func_80096D40, {source, peek<uint32_t>(0x80300000), 0x80300100u}), 1);
    EXPECT_EQ(peek<uint32_t>(0x80300100), 0x80310000u);
}

TEST_F(StringBlockTest, NoHeapMeansNothingIsLoadedOrWalked) {
    rom_blocks({{'a', 0, 1}});
    ASSERT_NE(run(SysMem_HeapAlloc, {1789920u}), 0);
    const size_t reads = os.pi_reads.size();
    const uint32_t source = load_block(kData, 0);
    EXPECT_EQ(peek<uint32_t>(0x80300000), 0u);
    EXPECT_EQ(os.pi_reads.size(), reads + 1);  // only the table entry was read
    EXPECT_EQ(run(func_80096D40, {source, 0u, 0x80300100u}), 0);
    EXPECT_EQ(peek<uint32_t>(0x80300100), 0u);
    run(func_80096C6C, {source, 0u});
    EXPECT_TRUE(queued_texts().empty());
}

TEST_F(StringBlockTest, BlockWithoutItsEndStaysInsideItsBuffer) {
    rom_blocks({{'a', 0, 'b', 0}});  // no 0x01
    const uint32_t source = load_block(kData, 0);
    EXPECT_EQ(run(func_80096D40, {source, peek<uint32_t>(0x80300000), 0x80300100u}), 2);
}

TEST_F(StringBlockTest, NumberIntoHeapBlockAndDebugPrint) {
    poke_bytes(kNumberFormat, {'%', 'd', 0});
    const uint32_t block = static_cast<uint32_t>(run(func_80096E58, {static_cast<uint32_t>(-1234), 5u}));
    ASSERT_NE(block, 0u);
    EXPECT_EQ(peek<int32_t>(block - 16 + 8), 2);  // 6 bytes: one unit plus the header
    EXPECT_EQ(recomp::guest::load_string(rdram, block), "-1234");
    // No room: no block, nothing written anywhere.
    ASSERT_NE(run(SysMem_HeapAlloc, {run(SysMem_GetFreeSpace) - 32u}), 0);
    EXPECT_EQ(run(func_80096E58, {7u, 4u}), 0);
    run(func_80096EB0, {1u, 2u, 3u, 4u});
    EXPECT_EQ(peek<uint32_t>(DebugPrintRequested.addr), 1u);
}

}  // namespace
