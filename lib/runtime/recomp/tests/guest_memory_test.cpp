/*
 * Checks the guest memory layer: range validation, scalar accesses, refused accesses and byte
 * streams. Values are often stored at one width and read back at another, so a wrong byte order
 * shows even where a plain round trip would pass. The fixture maps a fresh window for each test,
 * and the check after a refused copy relies on its unwritten bytes reading as zero. Single-byte
 * loads serve as the reference for the stream copies.
 */
#include <recomp/guest_memory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <sys/mman.h>

namespace g = recomp::guest;

namespace {

// A real 512 MiB window (untouched pages cost nothing) so the edges are the real ones.
struct GuestMemory : ::testing::Test {
    uint8_t* rdram = nullptr;
    void SetUp() override {
        void* p = mmap(nullptr, g::memory_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        ASSERT_NE(p, MAP_FAILED);
        rdram = static_cast<uint8_t*>(p);
    }
    void TearDown() override { munmap(rdram, g::memory_size); }
};

TEST(GuestRange, EdgesOfTheWindow) {
    // The size is 64-bit so that a case can ask for the whole window or for ~0. A valid range
    // starts at 0x80000000 or above and ends at 0xA0000000 or below: 0x9FFFFFFC + 4 lands exactly
    // on the end, 0x9FFFFFFD + 4 is one past it.
    struct Case { uint32_t addr; uint64_t size; bool valid; };
    const Case cases[] = {
        {0x80000000u, 4, true},
        {0x7FFFFFFFu, 1, false},
        {0x9FFFFFFCu, 4, true},
        {0x9FFFFFFDu, 4, false},
        {0xA0000000u, 0, true},    // empty range at the end
        {0xA0000000u, 1, false},   // KSEG1 is not the window
        {0x00001000u, 4, false},   // physical addresses are not guest addresses
        {0x80000000u, g::memory_size, true},
        {0x80000001u, g::memory_size, false},
        {0xFFFFFFFFu, 2, false},   // would wrap in 32 bits
        {0x80000000u, ~0ull, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g::is_valid_range(c.addr, c.size), c.valid) << std::hex << c.addr << " " << c.size;
    EXPECT_EQ(g::from_physical(0x00123450u), 0x80123450u);
    // A guest register holds the address sign-extended; the low 32 bits are the address itself.
    EXPECT_EQ(g::from_register(0xFFFFFFFF80000400ull), 0x80000400u);
}

TEST_F(GuestMemory, ScalarsUseGuestByteOrder) {
    g::store_u32(rdram, 0x80000010u, 0xAABBCCDDu);
    EXPECT_EQ(g::load_u8(rdram, 0x80000010u), 0xAA);
    EXPECT_EQ(g::load_u8(rdram, 0x80000013u), 0xDD);
    EXPECT_EQ(g::load_u16(rdram, 0x80000012u), 0xCCDD);
    // Host layout: the guest word is one host word.
    uint32_t host;
    // On a little-endian host the guest's first byte is the last of the word: 0xAA at 0x80000010
    // sits at rdram + 0x13.
    std::memcpy(&host, rdram + 0x10, 4);
    EXPECT_EQ(host, 0xAABBCCDDu);
    // Misaligned accesses compose bytes in guest order.
    EXPECT_EQ(g::load_u32(rdram, 0x80000011u) >> 8, 0xBBCCDDu);
    // Covers the last byte of one word and the first of the next, which are not neighbours in host
    // memory: they sit at rdram + 0x10 and rdram + 0x17.
    g::store_u16(rdram, 0x80000013u, 0x1234);
    EXPECT_EQ(g::load_u8(rdram, 0x80000013u), 0x12);
    EXPECT_EQ(g::load_u8(rdram, 0x80000014u), 0x34);
    g::store_u64(rdram, 0x80000020u, 0x0102030405060708ull);
    EXPECT_EQ(g::load_u32(rdram, 0x80000020u), 0x01020304u);
    EXPECT_EQ(g::load_u64(rdram, 0x80000020u), 0x0102030405060708ull);
    g::store_f32(rdram, 0x80000030u, 1.5f);
    EXPECT_EQ(g::load_u32(rdram, 0x80000030u), 0x3FC00000u);
    EXPECT_EQ(g::load_f32(rdram, 0x80000030u), 1.5f);
    // The last word of the window is reachable.
    g::store_u32(rdram, 0x9FFFFFFCu, 7);
    EXPECT_EQ(g::load_u32(rdram, 0x9FFFFFFCu), 7u);
}

TEST_F(GuestMemory, OutsideAccessesAreRejectedWithoutTouchingMemory) {
    EXPECT_THROW(g::load_u32(rdram, 0x9FFFFFFEu), g::GuestAccessError);
    EXPECT_THROW(g::store_u8(rdram, 0x7FFFFFFFu, 1), g::GuestAccessError);
    // The first four bytes would fit, but the access is refused as a whole.
    EXPECT_THROW(g::store_u64(rdram, 0x9FFFFFFCu, 1), g::GuestAccessError);
    uint32_t out = 0x55;
    EXPECT_FALSE(g::try_load_u32(rdram, 0xA0000000u, out));
    EXPECT_EQ(out, 0x55u);
    EXPECT_FALSE(g::try_store_u16(rdram, 0x9FFFFFFFu, 1));
    const std::array<uint8_t, 8> bytes{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(g::try_copy_to_guest(rdram, 0x9FFFFFFCu, bytes.data(), bytes.size()));
    EXPECT_EQ(g::load_u32(rdram, 0x9FFFFFFCu), 0u);  // nothing of the refused copy landed
    try {
        uint8_t sink[0x20];
        // Ends 0x10 bytes past the window. The error carries the start and length of the request,
        // not the first address outside.
        g::copy_from_guest(rdram, sink, 0x9FFFFFF0u, 0x20);
        FAIL() << "copy past the end accepted";
    } catch (const g::GuestAccessError& e) {
        EXPECT_EQ(e.address(), 0x9FFFFFF0u);
        EXPECT_EQ(e.size(), 0x20u);
        EXPECT_NE(std::string(e.what()).find("0x9FFFFFF0"), std::string::npos);
    }
}

TEST_F(GuestMemory, StreamsRoundTripAtEveryAlignment) {
    std::array<uint8_t, 301> src{};
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(0x40 + i);
    for (uint32_t shift = 0; shift < 4; ++shift) {
        for (size_t len : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{7}, size_t{37}, size_t{160}, src.size()}) {
            const uint32_t addr = 0x80000100u + shift;
            // Clears 320 bytes, enough for the longest case: shift 3, 301 bytes and the one byte
            // checked after them make 305.
            g::fill_guest(rdram, 0x80000100u, 0, 320);
            g::copy_to_guest(rdram, addr, src.data(), len);
            for (size_t i = 0; i < len; ++i)
                ASSERT_EQ(g::load_u8(rdram, addr + static_cast<uint32_t>(i)), src[i]) << shift << "/" << len;
            if (shift > 0) {
                EXPECT_EQ(g::load_u8(rdram, addr - 1), 0);  // neighbours untouched
            }
            EXPECT_EQ(g::load_u8(rdram, addr + static_cast<uint32_t>(len)), 0);
            std::array<uint8_t, 301> back{};
            g::copy_from_guest(rdram, back.data(), addr, len);
            EXPECT_TRUE(std::equal(back.begin(), back.begin() + len, src.begin()));
        }
    }
    // Overlapping guest-to-guest moves keep the bytes in order.
    g::copy_to_guest(rdram, 0x80000200u, src.data(), 16);
    // The target lies one byte above the source, so a plain ascending byte copy would repeat
    // src[0] through the range.
    g::copy_within_guest(rdram, 0x80000201u, 0x80000200u, 10);
    EXPECT_EQ(g::load_u8(rdram, 0x80000201u), src[0]);
    EXPECT_EQ(g::load_u8(rdram, 0x8000020Au), src[9]);
    g::store_u32(rdram, 0x80000300u, 0x41424300u);
    EXPECT_EQ(g::load_string(rdram, 0x80000300u), "ABC");
}

}  // namespace
