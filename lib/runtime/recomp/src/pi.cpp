/*
 * Serves the guest's cartridge transfers by copying between guest memory and the ROM image or save
 * storage. Each DMA entry point decodes its arguments from registers, the guest stack or a guest
 * record, and the copy finishes before the completion message is posted to the guest's queue.
 * Handle-based and physical transfers share one routine that picks the device by address range,
 * while osPiStartDma goes straight to the ROM copy. Guest records or ROM destinations outside
 * guest memory end in a fatal error, and writes to ROM throw.
 */
#include <recomp/pi.h>

#include <recomp/fatal.h>
#include <recomp/game_registry.h>
#include <recomp/guest_memory.h>
#include <recomp/rom_image.h>
#include <recomp/save.h>

#include <n64os/messages.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace recomp {
namespace {

// Guest records in their console layout.
namespace pi_handle {
// Byte offsets from the start of the guest's handle record.
constexpr uint32_t type = 0x04;
constexpr uint32_t domain = 0x09;
constexpr uint32_t base_address = 0x0C;
}  // namespace pi_handle
namespace io_message {
// Byte offsets from the start of the guest's transfer request, which osEPiStartDma_recomp reads.
constexpr uint32_t queue = 0x04;
constexpr uint32_t ram_address = 0x08;
constexpr uint32_t device_address = 0x0C;
constexpr uint32_t size = 0x10;
}  // namespace io_message

// Reads a guest word of a record the game passed; a record outside guest memory is fatal.
uint32_t record_word(const uint8_t* rdram, uint32_t record, uint32_t offset, const char* function) {
    uint32_t value;
    // The load reports failure instead of reading out of range, so value is used only after it has
    // been set.
    if (!guest::try_load_u32(rdram, record + offset, value)) {
        char text[128];
        std::snprintf(text, sizeof(text), "%s: record at guest address 0x%08X lies outside guest memory", function,
                      record);
        RECOMP_FATAL(text, function);
    }
    return value;
}

// Formats the details of a rejected transfer and does not return, so callers need no error path
// after it.
[[noreturn]] void bad_transfer(const char* function, const char* what, uint32_t ram, uint32_t physical, uint32_t size) {
    char text[192];
    std::snprintf(text, sizeof(text), "%s: %s (0x%X bytes, guest 0x%08X, device 0x%08X)", function, what, size, ram,
                  physical);
    RECOMP_FATAL(text, function);
}

// Queues message value 0 for the guest queue, marked as coming from the PI.
void post_completion(int32_t queue) {
    n64os::enqueue_external_message_src(queue, 0, false, n64os::EventMessageSource::PI);
}

// A read that runs past the end of the ROM image copies what lies inside it and zero-fills
// the rest, as the console's open bus would give no data there; the first such read warns.
// (A caller that fetches fixed-size blocks, like the game's audio cache, reaches past the end
// with samples that lie near it.)
void rom_to_guest(uint8_t* rdram, const char* function, uint32_t ram, uint32_t rom_offset, uint32_t size) {
    // The whole range is checked before anything is written, so both the copy and the zero fill
    // below stay within it.
    if (!guest::is_valid_range(ram, size)) bad_transfer(function, "destination outside guest memory", ram, rom_offset, size);
    const size_t rom_size = get_rom().size();
    // Testing the offset first keeps rom_size - rom_offset from wrapping around. For a ROM of
    // 0x800000 bytes, a read of 0x100 at 0x7FFFC0 has 0x40 bytes inside and 0xC0 that become zero;
    // a read at 0x900000 has none inside.
    const uint32_t inside = rom_offset >= rom_size ? 0 : static_cast<uint32_t>(std::min<size_t>(size, rom_size - rom_offset));
    // Skipped when nothing lies inside, so no pointer beyond the end of the ROM data is formed.
    if (inside != 0) guest::detail::stream_to_guest(rdram, ram, get_rom().data() + rom_offset, inside);
    if (inside < size) {
        guest::fill_guest(rdram, ram + inside, 0, size - inside);
        // One flag for the whole process, shared by every caller; exchange lets just one thread
        // see false and print.
        static std::atomic<bool> warned{false};
        if (!warned.exchange(true)) {
            std::fprintf(stderr,
                         "[WARN] %s: read past the end of the ROM (0x%X bytes from 0x%08X, ROM of 0x%zX bytes); "
                         "the part outside reads as zero\n",
                         function, size, rom_offset, rom_size);
        }
    }
}

// Called before each save access, so a game registered without SRAM stops here and no save data is
// touched.
void require_sram() {
    if (!sram_allowed()) RECOMP_FATAL("Attempted to use SRAM saving with other save type", "do_dma");
}

// Shared classification of handle-based and physical transfers. Returns after posting the
// completion message; an unknown region is warned about and completes too, so a waiting
// caller is never left blocked.
void transfer(uint8_t* rdram, const char* function, int32_t queue, uint32_t ram, uint32_t physical, uint32_t size,
              uint32_t direction, bool rom_bit_set) {
    // A nonzero direction goes from guest memory to the device, zero from the device to guest
    // memory.
    if (direction != 0) {
        // Throws before the completion is posted, so the queue receives nothing for a rejected ROM
        // write.
        if (rom_bit_set) throw std::runtime_error("ROM DMA write unimplemented");
        // Save storage takes the addresses from pi_sram_base up to, but not including,
        // cart_rom_base. Subtracting the base turns the address into an offset within the save.
        if (physical >= pi_sram_base && physical < cart_rom_base) {
            require_sram();
            save_write(rdram, static_cast<int32_t>(ram), physical - pi_sram_base, size);
        } else {
            std::fprintf(stderr, "[WARN] PI DMA write to unknown region, phys address 0x%08X\n", physical);
        }
    } else if (physical >= cart_rom_base) {
        // The read side tests the highest base first, so the next branch needs no upper bound.
        rom_to_guest(rdram, function, ram, physical - cart_rom_base, size);
    } else if (physical >= pi_sram_base) {
        require_sram();
        save_read(rdram, static_cast<int32_t>(ram), physical - pi_sram_base, size);
    } else {
        std::fprintf(stderr, "[WARN] PI DMA read from unknown region, phys address 0x%08X\n", physical);
    }
    // Posted last: a guest thread woken by this message must find the data already in place.
    post_completion(queue);
}

// Writes only the type, domain and base address; the other bytes of the guest record keep their
// values.
void write_handle(uint8_t* rdram, uint32_t handle, uint8_t type, uint32_t base) {
    guest::store_u8(rdram, handle + pi_handle::type, type);
    guest::store_u8(rdram, handle + pi_handle::domain, 0);
    guest::store_u32(rdram, handle + pi_handle::base_address, base);
}

}  // namespace

// For callers that already hold a physical address: it is used unmasked, and a write at or above
// cart_rom_base is treated as a ROM write.
void do_dma(uint8_t* rdram, int32_t queue, uint64_t ram_address, uint32_t physical_address, uint32_t size,
            uint32_t direction) {
    transfer(rdram, "do_dma", queue, guest::from_register(ram_address), physical_address, size, direction,
             physical_address >= cart_rom_base);
}

}  // namespace recomp

using namespace recomp;

// Direction and device address come from r6 and r7; the fifth to seventh arguments lie on the
// guest stack at sp + 16, 20 and 24. r4 and r5 are not read.
extern "C" void osPiStartDma_recomp(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t direction = static_cast<uint32_t>(ctx->r6);
    if (direction != 0) throw std::runtime_error("ROM DMA write unimplemented");
    const uint32_t device = static_cast<uint32_t>(ctx->r7);
    const uint32_t sp = guest::from_register(ctx->r29);
    const uint32_t ram = record_word(rdram, sp, 16, "osPiStartDma_recomp");
    const uint32_t size = record_word(rdram, sp, 20, "osPiStartDma_recomp");
    const int32_t queue = static_cast<int32_t>(record_word(rdram, sp, 24, "osPiStartDma_recomp"));
    // Every device address names the cartridge ROM here.
    const uint32_t rom_offset = device & 0x0FFFFFFFu;
    // The mask drops the top four bits, so 0x10001000 and 0xB0001000 both give ROM offset 0x1000.
    // A transfer of zero bytes skips the destination check and the copy, yet still completes below
    // so that a waiting thread wakes.
    if (size != 0) rom_to_guest(rdram, "osPiStartDma_recomp", ram, rom_offset, size);
    post_completion(queue);
    ctx->r2 = 0;
}

extern "C" void osEPiStartDma_recomp(uint8_t* rdram, recomp_context* ctx) {
    const char* fn = "osEPiStartDma_recomp";
    const uint32_t handle = guest::from_register(ctx->r4);
    const uint32_t mb = guest::from_register(ctx->r5);
    const uint32_t direction = static_cast<uint32_t>(ctx->r6);
    // The request is read from guest memory in full before the transfer starts, so the copy cannot
    // change its own parameters.
    const int32_t queue = static_cast<int32_t>(record_word(rdram, mb, io_message::queue, fn));
    const uint32_t ram = record_word(rdram, mb, io_message::ram_address, fn);
    const uint32_t device = record_word(rdram, mb, io_message::device_address, fn);
    const uint32_t size = record_word(rdram, mb, io_message::size, fn);
    const uint32_t base = record_word(rdram, handle, pi_handle::base_address, fn);
    // Base and device address are joined with OR, so a device address that already contains the
    // base gives the same result. Base 0xB0000000 with device 0x1000 gives 0xB0001000, and the
    // mask reduces that to physical 0x10001000.
    const uint32_t physical = (base | device) & 0x1FFFFFFFu;
    // Taken from the unmasked address; transfer uses it only to reject writes to ROM.
    const bool rom_bit = ((base | device) & cart_rom_base) != 0;
    transfer(rdram, fn, queue, ram, physical, size, direction, rom_bit);
    ctx->r2 = 0;
}

// Reads one word synchronously, without a queue or a completion message. An address below
// cart_rom_base leaves the destination as it was, and the result is 0 either way.
extern "C" void osEPiReadIo_recomp(uint8_t* rdram, recomp_context* ctx) {
    const char* fn = "osEPiReadIo_recomp";
    const uint32_t handle = guest::from_register(ctx->r4);
    const uint32_t device = static_cast<uint32_t>(ctx->r5);
    const uint32_t dest = guest::from_register(ctx->r6);
    const uint32_t base = record_word(rdram, handle, pi_handle::base_address, fn);
    const uint32_t physical = (device | base) & 0x1FFFFFFFu;
    if (physical >= cart_rom_base) {
        // Checked here as well as in rom_to_guest so that the error text shows the physical
        // address rather than the ROM offset.
        if (!guest::is_valid_range(dest, 4)) bad_transfer(fn, "destination outside guest memory", dest, physical, 4);
        rom_to_guest(rdram, fn, dest, physical - cart_rom_base, 4);
    }
    ctx->r2 = 0;
}

extern "C" void osCartRomInit_recomp(uint8_t* rdram, recomp_context* ctx) {
    // The handle lives at a fixed guest address, so repeated calls rewrite the same record and
    // return the same pointer.
    write_handle(rdram, cart_handle_address, 0, 0xB0000000u);
    // Sign-extended, as the guest's 64-bit registers hold 32-bit addresses.
    ctx->r2 = S32(cart_handle_address);
}

extern "C" void osDriveRomInit_recomp(uint8_t* rdram, recomp_context* ctx) {
    // Same scheme as the cartridge handle, with type 1 and its own fixed record. Its base masks to
    // physical 0x06000000.
    write_handle(rdram, drive_handle_address, 1, 0xA6000000u);
    ctx->r2 = S32(drive_handle_address);
}

// Zero means idle, which holds because the copies are done before the transfer calls return.
extern "C" void osPiGetStatus_recomp(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }

// Requests are served at once: no manager thread and no access lock exist.
extern "C" void osCreatePiManager_recomp(uint8_t*, recomp_context*) {}
extern "C" void __osPiGetAccess_recomp(uint8_t*, recomp_context*) {}
extern "C" void __osPiRelAccess_recomp(uint8_t*, recomp_context*) {}

namespace {
// Ends the program with advice that names the called entry point. The raw DMA functions have no
// implementation here, so reaching one is treated as a setup error.
[[noreturn]] void raw_dma_stub(const char* name) {
    std::string text = std::string("Stub `") + name +
                       "` function called!\nMost games do not call this function directly, which means the libultra "
                       "function\nthat uses this function was not properly named.\n\nIf you triggered this message, "
                       "please make sure you have properly identified\nevery libultra function on your recompiled "
                       "game. If you are sure every libultra\nfunction has been identified and you still get this "
                       "problem then open an issue on\nthe runtime's issue tracker mentioning the game you are trying "
                       "to\nrecompile and steps to reproduce the issue.\n\nThe application will close now, bye and "
                       "good luck!";
    RECOMP_FATAL(text, name);
}
}  // namespace

extern "C" void osPiRawStartDma_recomp(uint8_t*, recomp_context*) { raw_dma_stub("osPiRawStartDma_recomp"); }
extern "C" void osEPiRawStartDma_recomp(uint8_t*, recomp_context*) { raw_dma_stub("osEPiRawStartDma_recomp"); }
