/*
 * Calls the cartridge transfer functions the way a game does, with arguments in guest registers,
 * stack words and records, and checks the bytes moved, the completion messages and the calls that
 * must fail. The fixture maps guest memory, installs a ROM image whose bytes can be computed from
 * their offset, and creates the message queue. Its helpers lay out the arguments for the plain and
 * the handle-based call, and delivered() brings waiting completions into the queue before counting
 * them. Transfers through the cartridge handle need osCartRomInit_recomp to have filled it first.
 * Calls that end the process run in death-test children.
 */
#include <recomp/game_registry.h>
#include <recomp/guest_memory.h>
#include <recomp/pi.h>
#include <recomp/rom_image.h>
#include <recomp/save.h>

#include <n64os/lifecycle.h>
#include <n64os/messages.h>

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <string>

#include "test_util.h"

namespace {

using namespace recomp;
namespace g = recomp::guest;

// The small blocks lie 0x100 bytes apart, and the transfer buffer is well clear of them, so a
// transfer does not overwrite the queue or its own record.
constexpr uint32_t queue = 0x80100000u;
constexpr uint32_t queue_slots = 0x80100100u;
constexpr uint32_t io_msg = 0x80100200u;
constexpr uint32_t stack = 0x80100400u;
constexpr uint32_t sram_handle = 0x80100300u;
constexpr uint32_t buffer = 0x80200000u;

// The shifted term keeps 256-byte blocks apart, since 31 * 256 is 0 in a byte: offset 0 gives 0
// and offset 0x100 gives 1. A read from the wrong block therefore shows.
uint8_t rom_byte(uint32_t i) { return static_cast<uint8_t>(i * 31 + (i >> 8)); }

struct PiDma : ::testing::Test {
    uint8_t* rdram = nullptr;
    recomp_test::TempDir dir;
    recomp_context ctx{};

    void SetUp() override {
        // Anonymous pages start as zero and are backed when touched, so the whole guest range can
        // be mapped cheaply.
        void* p = mmap(nullptr, g::memory_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        ASSERT_NE(p, MAP_FAILED);
        rdram = static_cast<uint8_t*>(p);
        // 2 MiB; the tests of reads past the end count on this size.
        std::vector<uint8_t> rom(0x200000);
        for (uint32_t i = 0; i < rom.size(); ++i) rom[i] = rom_byte(i);
        set_rom_contents(std::move(rom));
        // Eight slots are more than the completions of any test here, so a full queue does not
        // affect the counts.
        n64os::osCreateMesgQueue(rdram, static_cast<int32_t>(queue), static_cast<int32_t>(queue_slots), 8);
        recomp_context_init(&ctx);
        ctx.r29 = S32(stack);
        register_config_path(dir.path());
        set_save_type(SaveType::AllowAll);
    }
    void TearDown() override { munmap(rdram, g::memory_size); }
    void init_cart_handle() {
        // Uses a context of its own, so the registers in ctx stay as the test set them.
        recomp_context c{};
        osCartRomInit_recomp(rdram, &c);
    }

    // Completion messages reach the queue when a game thread next enters the OS.
    uint32_t delivered() {
        n64os::dequeue_external_messages(rdram);
        // The word at offset 8 of an OSMesgQueue is its count of valid messages. The tests take
        // none out, so the number keeps growing over a test.
        return g::load_u32(rdram, queue + 8);
    }
    // Follows the MIPS o32 convention: four arguments in r4 to r7, then the RAM address, size and
    // queue on the stack from offset 16, after the home space of the first four.
    void pi_start_dma(uint32_t device, uint32_t ram, uint32_t size) {
        ctx.r4 = S32(io_msg);
        ctx.r5 = 0;
        ctx.r6 = 0;
        ctx.r7 = S32(device);
        g::store_u32(rdram, stack + 16, ram);
        g::store_u32(rdram, stack + 20, size);
        g::store_u32(rdram, stack + 24, queue);
        osPiStartDma_recomp(rdram, &ctx);
    }
    // Queue, RAM address, device address and size travel in the I/O record; direction 0 reads from
    // the device and 1 writes to it. The same record is reused by each call.
    void epi_start_dma(uint32_t handle, uint32_t device, uint32_t ram, uint32_t size, uint32_t direction) {
        g::store_u32(rdram, io_msg + 4, queue);
        g::store_u32(rdram, io_msg + 8, ram);
        g::store_u32(rdram, io_msg + 12, device);
        g::store_u32(rdram, io_msg + 16, size);
        ctx.r4 = S32(handle);
        ctx.r5 = S32(io_msg);
        ctx.r6 = direction;
        osEPiStartDma_recomp(rdram, &ctx);
    }
    // Reads through load_u8, since guest bytes are not in plain order in the host's memory.
    bool guest_holds_rom(uint32_t ram, uint32_t rom_offset, uint32_t size) {
        for (uint32_t i = 0; i < size; ++i)
            if (g::load_u8(rdram, ram + i) != rom_byte(rom_offset + i)) return false;
        return true;
    }
};

TEST_F(PiDma, PlainTransferTakesEveryDeviceAddressAsRom) {
    for (uint32_t device : {0x10001000u, 0xB0001000u, 0x00001000u}) {
        // Cleared in each round, so bytes left by the round before cannot pass for a transfer.
        g::fill_guest(rdram, buffer, 0, 0x400);
        pi_start_dma(device, buffer + 1, 0x123);  // odd destination and size: byte order still holds
        EXPECT_TRUE(guest_holds_rom(buffer + 1, 0x1000, 0x123)) << std::hex << device;
        // The transfer covers offsets 1 to 0x123, so this is the first byte behind it.
        EXPECT_EQ(g::load_u8(rdram, buffer + 0x124), 0);
        EXPECT_EQ(ctx.r2, 0u);
    }
    EXPECT_EQ(delivered(), 3u);
    EXPECT_EQ(g::load_u32(rdram, queue_slots), 0u);  // the message is 0, not the I/O record
    pi_start_dma(0x10000000u, buffer, 0);
    EXPECT_EQ(delivered(), 4u);  // a zero-size transfer still completes
}

TEST_F(PiDma, HandleTransfersReachRomAndSram) {
    recomp_context init_ctx{};
    osCartRomInit_recomp(rdram, &init_ctx);
    EXPECT_EQ(init_ctx.r2, S32(cart_handle_address));
    EXPECT_EQ(g::load_u32(rdram, cart_handle_address + 0xC), 0xB0000000u);
    // The device address is an offset from the handle's base address.
    epi_start_dma(cart_handle_address, 0x00123456u, buffer, 64, 0);
    EXPECT_TRUE(guest_holds_rom(buffer, 0x123456, 64));

    init_saving_for(rdram, u8"pi_test", SaveType::AllowAll);
    // A handle made by hand, with just the base address at 0xC filled in; that base selects SRAM.
    g::store_u32(rdram, sram_handle + 0xC, 0xA8000000u);
    g::store_u32(rdram, buffer, 0xCAFEF00Du);
    epi_start_dma(sram_handle, 0x100, buffer, 4, 1);  // write to SRAM
    EXPECT_EQ(save_snapshot()[0x100], 0xCA);  // stored big-endian
    EXPECT_EQ(save_snapshot()[0x103], 0x0D);
    epi_start_dma(sram_handle, 0x100, buffer + 0x10, 4, 0);  // read back
    EXPECT_EQ(g::load_u32(rdram, buffer + 0x10), 0xCAFEF00Du);
    EXPECT_EQ(delivered(), 3u);

    // The exit is requested before the join, which waits for the saving thread to end.
    n64os::request_exit();
    n64os::join_saving_thread();
    n64os::reset_for_restart();
}

TEST_F(PiDma, UnknownRegionWarnsButStillCompletes) {
    g::store_u32(rdram, sram_handle + 0xC, 0x05000000u);
    epi_start_dma(sram_handle, 0, buffer, 4, 0);
    epi_start_dma(sram_handle, 0, buffer, 4, 1);
    // A caller blocked on the completion would otherwise wait forever.
    EXPECT_EQ(delivered(), 2u);
    EXPECT_EQ(ctx.r2, 0u);
}

TEST_F(PiDma, ReadIoReadsOneRomWord) {
    recomp_context c{};
    osCartRomInit_recomp(rdram, &c);
    c.r4 = S32(cart_handle_address);
    c.r5 = 0;
    c.r6 = S32(buffer);
    osEPiReadIo_recomp(rdram, &c);
    // The first ROM byte is the highest: bytes 0, 0x1F, 0x3E and 0x5D give 0x001F3E5D.
    EXPECT_EQ(g::load_u32(rdram, buffer), uint32_t{rom_byte(0)} << 24 | uint32_t{rom_byte(1)} << 16 |
                                              uint32_t{rom_byte(2)} << 8 | rom_byte(3));
    // A marker: a base that is not ROM must leave the destination word alone and still return 0.
    g::store_u32(rdram, buffer, 0x11111111u);
    g::store_u32(rdram, sram_handle + 0xC, 0x04000000u);
    c.r4 = S32(sram_handle);
    osEPiReadIo_recomp(rdram, &c);
    EXPECT_EQ(g::load_u32(rdram, buffer), 0x11111111u);
    EXPECT_EQ(c.r2, 0u);
}

TEST_F(PiDma, PhysicalTransfersClassifyWithoutMasking) {
    // Here the address is physical, so ROM starts at 0x10000000. A bare 0x40 is not taken as a ROM
    // offset, unlike in osPiStartDma_recomp, yet its completion is still sent.
    do_dma(rdram, static_cast<int32_t>(queue), S32(buffer), 0x10000040u, 16, 0);
    EXPECT_TRUE(guest_holds_rom(buffer, 0x40, 16));
    do_dma(rdram, static_cast<int32_t>(queue), S32(buffer), 0x00000040u, 16, 0);  // unknown region
    EXPECT_EQ(delivered(), 2u);
}

TEST_F(PiDma, ReadsPastTheRomEndAreClampedAndZeroFilled) {
    init_cart_handle();
    ::testing::internal::CaptureStderr();
    // Filled with a value other than zero, so the zeros expected below must have been written by
    // the transfer.
    g::fill_guest(rdram, buffer, 0xEE, 0x100);
    // The ROM offset is 0x1FFFF0, which leaves 0x10 bytes before the end at 0x200000; the other
    // 0x10 must come out as zero.
    pi_start_dma(0x101FFFF0u, buffer, 0x20);  // half inside the 2 MiB image
    EXPECT_TRUE(guest_holds_rom(buffer, 0x1FFFF0, 0x10));
    for (uint32_t i = 0x10; i < 0x20; ++i) EXPECT_EQ(g::load_u8(rdram, buffer + i), 0) << i;
    EXPECT_EQ(g::load_u8(rdram, buffer + 0x20), 0xEE);  // nothing past the transfer
    pi_start_dma(0x10300000u, buffer + 0x40, 0x10);  // wholly outside
    // Two of the four bytes exist, which checks the same clamping on the handle path.
    epi_start_dma(cart_handle_address, 0x1FFFFE, buffer + 0x80, 4, 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    for (uint32_t i = 0x40; i < 0x50; ++i) EXPECT_EQ(g::load_u8(rdram, buffer + i), 0) << i;
    EXPECT_TRUE(guest_holds_rom(buffer + 0x80, 0x1FFFFE, 2));
    EXPECT_EQ(g::load_u16(rdram, buffer + 0x82), 0);
    EXPECT_EQ(delivered(), 3u);  // every transfer completes
    // One warning, however often it happens.
    const size_t first = err.find("read past the end of the ROM");
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find("read past the end of the ROM", first + 1), std::string::npos) << err;
}

using PiDmaDeathTest = PiDma;

TEST_F(PiDmaDeathTest, BadRangesAreFatalAndNamed) {
    init_cart_handle();
    // Destination past the end of guest memory.
    EXPECT_EXIT(pi_start_dma(0x10001000u, 0x9FFFFF00u, 0x200), ::testing::ExitedWithCode(1),
                "destination outside guest memory.*0x200 bytes, guest 0x9FFFFF00");
    // A low address without the 0x80000000 base is not accepted as a destination.
    EXPECT_EXIT(pi_start_dma(0x10001000u, 0x00001000u, 4), ::testing::ExitedWithCode(1), "guest 0x00001000");
    // On the N64 this is the uncached view of RAM, but it lies outside the guest memory used here.
    EXPECT_EXIT(epi_start_dma(cart_handle_address, 0, 0xA0000000u, 4, 0), ::testing::ExitedWithCode(1),
                "outside guest memory");
    // osEPiReadIo's destination.
    EXPECT_EXIT(
        {
            recomp_context c{};
            osCartRomInit_recomp(rdram, &c);
            c.r4 = S32(cart_handle_address);
            c.r6 = S32(0x7FFFFFFCu);
            osEPiReadIo_recomp(rdram, &c);
        },
        ::testing::ExitedWithCode(1), "osEPiReadIo_recomp: destination outside guest memory");
    // A record the game passed that lies outside guest memory.
    EXPECT_EXIT(
        {
            ctx.r4 = S32(cart_handle_address);
            ctx.r5 = S32(0x7FFFFFF0u);
            osEPiStartDma_recomp(rdram, &ctx);
        },
        ::testing::ExitedWithCode(1), "record at guest address 0x7FFFFFF0");
}

TEST_F(PiDmaDeathTest, SramNeedsASaveTypeThatAllowsIt) {
    set_save_type(SaveType::Eeprom4k);
    // The same base as in the SRAM transfer that works, so the save type is what makes this one
    // fatal.
    g::store_u32(rdram, sram_handle + 0xC, 0xA8000000u);
    EXPECT_EXIT(epi_start_dma(sram_handle, 0, buffer, 4, 0), ::testing::ExitedWithCode(1),
                "Attempted to use SRAM saving with other save type");
}

TEST_F(PiDmaDeathTest, RomWritesAndRawTransfersEndTheProcess) {
    init_cart_handle();
    // Raised on the game thread; nothing catches it there, so the process ends.
    try {
        epi_start_dma(cart_handle_address, 0, buffer, 4, 1);
        ADD_FAILURE() << "ROM write accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "ROM DMA write unimplemented");
    }
    // Direction 1 turns the plain call into a ROM write as well, since it takes device addresses
    // as ROM.
    ctx.r6 = 1;
    EXPECT_THROW(osPiStartDma_recomp(rdram, &ctx), std::runtime_error);
    EXPECT_EXIT(osPiRawStartDma_recomp(rdram, &ctx), ::testing::ExitedWithCode(1), "Stub `osPiRawStartDma_recomp`");
}

}  // namespace
