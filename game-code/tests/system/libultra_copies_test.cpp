/*
 * Checks the guest's library routines for checksums, overlapping copies, serial command blocks and
 * task address fix-up against exact bytes in guest memory. Both tests share the plain GameTest
 * fixture: they poke inputs, run a routine, then peek at the buffer or status word it should have
 * written. Several cases expect a refusal that leaves memory untouched.
 */
#include "game/system/libultra_copies.h"
#include "game/testing/fixture.h"

using namespace game;
using game::testing::GameTest;
using Bytes = std::vector<uint8_t>;

namespace {

TEST_F(GameTest, LibraryCopiesComputeAndRefuse) {
    poke_bytes(0x80300000, Bytes(300, 0xFF));
    EXPECT_EQ(run(__osSumcalc, {0x80300000u, 32u}), 0x1FE0);
    // 300 * 0xFF is 0x12AD4, and only the low 16 bits are kept.
    EXPECT_EQ(run(__osSumcalc, {0x80300000u, 300u}), 0x2AD4);
    poke_bytes(0x80300200, Bytes(28, 0));
    run(__osIdCheckSum, {0x80300200u, 0x80300300u, 0x80300302u});
    EXPECT_EQ(peek<uint16_t>(0x80300300), 0);
    // The second sum adds the complement of each halfword: 14 times 0xFFFF is 0xFFF2 in 16 bits.
    EXPECT_EQ(peek<uint16_t>(0x80300302), 0xFFF2);

    poke_bytes(0x80300400, {1, 2, 3, 4, 5});
    // The destination overlaps the source one byte further on, so a plain forward copy would smear
    // the first byte over the rest.
    run(bcopy_recomp, {0x80300400u, 0x80300401u, 5u});
    EXPECT_EQ(peek_bytes(0x80300400, 6), (Bytes{1, 1, 2, 3, 4, 5}));
    run(bzero_recomp, {0x80300401u, 13u});
    EXPECT_EQ(peek_bytes(0x80300400, 15), (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    poke<uint8_t>(ContCommandChannels.addr, 2);
    run(func_800C56FC);
    // Each channel takes 8 bytes and a single 0xFE closes the list: 2 * 8 + 1 = 17.
    EXPECT_EQ(peek_bytes(ContCommandBlock, 17),
              (Bytes{0xFF, 1, 4, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 4, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(peek<uint32_t>(ContCommandStatus.addr), 1u);
    poke<uint8_t>(ContCommandChannels.addr, 200);  // would run into the status word
    run(func_800C56FC);
    EXPECT_EQ(peek<uint32_t>(ContCommandStatus.addr), 1u);

    run(func_800CF5D4, {1u, 0x0003u});
    // Channel 1 is reached through one leading 0 byte. The last two bytes are 3 << 5 = 0x60
    // combined with 0x03.
    EXPECT_EQ(peek_bytes(PakCommandBlock, 7), (Bytes{0, 0xFF, 3, 33, 2, 0x00, 0x63}));

    // The game's own pak page routines refuse instead of writing a 256-byte page into 32 bytes.
    poke_bytes(0x80300500, Bytes(64, 0xAB));
    EXPECT_EQ(run(__osClearPage, {0x80300600u, 7u, 0x80300500u, 0u}), kPfsRefused);
    EXPECT_EQ(peek_bytes(0x80300500, 64), Bytes(64, 0xAB));
    for (recomp_func_t* page_routine : {__osPfsDeclearPage, __osPfsReleasePages, __osBlockSum, func_800C71E8}) {
        EXPECT_EQ(run(page_routine, {0x80300600u, 0x80300500u, 7u, 0x80300540u}), kPfsRefused);
    }
    EXPECT_EQ(peek_bytes(0x80300500, 64), Bytes(64, 0xAB));

    // Task fix-up: pointers become physical addresses, zero pointers stay 0.
    poke<uint32_t>(0x80300700 + 0x10, 0x800D6C40);
    poke<uint32_t>(0x80300700 + 0x30, 0x80191B08);
    // The result is a separate task at FixedUpTask, not the address passed in.
    EXPECT_EQ(static_cast<uint32_t>(run(func_800C4E40, {0x80300700u})), FixedUpTask);
    EXPECT_EQ(peek<uint32_t>(FixedUpTask + 0x10), 0x000D6C40u);
    EXPECT_EQ(peek<uint32_t>(FixedUpTask + 0x30), 0x00191B08u);
    EXPECT_EQ(peek<uint32_t>(FixedUpTask + 0x28), 0u);
}

TEST_F(GameTest, SerialBlocksAndInterruptTable) {
    run(__osPackResetData);
    EXPECT_EQ(peek_bytes(ContCommandBlock, 5), (Bytes{0xFD, 0xFD, 0xFD, 0xFD, 0}));
    std::vector<uint8_t> data(32);
    for (size_t i = 0; i < 32; ++i) data[i] = static_cast<uint8_t>(i);
    poke_bytes(0x80300000, data);
    run(func_800CE7B0, {0u, 0x0010u, 0x80300000u});
    // 35 counts the bytes after the length pair: 1 command, 2 address and 32 data. Channel 0 needs
    // no leading 0 byte.
    Bytes expected = {0xFF, 35, 1, 3, 0x02, 0x10};
    expected.insert(expected.end(), data.begin(), data.end());
    expected.insert(expected.end(), {0xFF, 0xFE});
    EXPECT_EQ(peek_bytes(PakCommandBlock, expected.size()), expected);
    EXPECT_EQ(peek<uint32_t>(PakCommandStatus.addr), 1u);
    run(__osSetHWIntrRoutine, {2u, 0x80001234u});
    EXPECT_EQ(peek<uint32_t>(HwInterruptTable.at(2)), 0x80001234u);
}

}  // namespace
