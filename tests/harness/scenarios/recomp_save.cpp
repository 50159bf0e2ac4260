// Save memory across runs: a damaged save file is passed over for its backup at boot, the
// game's SRAM writes reach a new save file, the damaged file is kept aside and the backup is
// left as it was.
#include "harness.h"

#include <recomp/guest_memory.h>
#include <recomp/pi.h>

#include <n64os/messages.h>
#include <n64os/threads.h>

#include <fstream>

namespace {

namespace g = recomp::guest;

// Before the start, the saves folder gets a 9-byte save file and a full-size backup filled with
// one value. The game thread reads SRAM to see which of the two was loaded, then writes 16 bytes
// elsewhere in it. After shutdown the three files on disk are compared: the new save must combine
// backup content with the game's write, the backup must be unchanged, and the damaged file must
// survive under its own name.
constexpr uint32_t thread_entry = 0x80000700u;
constexpr uint32_t thread_record = 0x80200000u;
constexpr uint32_t thread_stack_top = 0x80300000u;
constexpr uint32_t queue = 0x80200200u;
constexpr uint32_t queue_slots = 0x80200240u;
constexpr uint32_t io_msg = 0x80200300u;
constexpr uint32_t sram_handle = 0x80200400u;
constexpr uint32_t buffer = 0x80210000u;
constexpr uint32_t save_size = 0x20000;
constexpr uint8_t backup_fill = 0x4B;
constexpr uint8_t new_value = 0x77;

std::filesystem::path save_path() { return harness::config_dir() / "saves" / "tezo_harness.bin"; }

// A missing file gives an empty vector, so the size and content checks fail cleanly instead of
// stopping the run.
std::vector<uint8_t> read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Starts one transfer and waits for it, so the shared message block and buffer are free again on
// return. Direction 0 reads SRAM and 1 writes it.
void sram_transfer(uint8_t* rdram, recomp_context* ctx, uint32_t offset, uint32_t ram, uint32_t size, uint32_t dir) {
    g::store_u32(rdram, io_msg + 4, queue);
    g::store_u32(rdram, io_msg + 8, ram);
    g::store_u32(rdram, io_msg + 12, offset);
    g::store_u32(rdram, io_msg + 16, size);
    ctx->r4 = S32(sram_handle);
    ctx->r5 = S32(io_msg);
    ctx->r6 = dir;
    osEPiStartDma_recomp(rdram, ctx);
    // The message itself isn't wanted, so no address is given for it.
    n64os::osRecvMesg(rdram, static_cast<int32_t>(queue), 0, n64os::OS_MESG_BLOCK);
}

void save_thread(uint8_t* rdram, recomp_context* ctx) {
    n64os::osCreateMesgQueue(rdram, static_cast<int32_t>(queue), static_cast<int32_t>(queue_slots), 4);
    g::store_u32(rdram, sram_handle + 0xC, 0xA8000000u);
    // Must precede the write, while SRAM still holds just what was loaded at boot.
    sram_transfer(rdram, ctx, 0, buffer, 16, 0);
    bool from_backup = true;
    for (uint32_t i = 0; i < 16; ++i) from_backup = from_backup && g::load_u8(rdram, buffer + i) == backup_fill;
    HARNESS_CHECK(from_backup, "the backup was loaded in place of the damaged save");
    g::fill_guest(rdram, buffer, new_value, 16);
    // Written at 0x1000, away from the bytes checked above, so the start of the save can still
    // show the backup's content afterwards.
    sram_transfer(rdram, ctx, 0x1000, buffer, 16, 1);
    harness::note("[save] wrote save memory");
    harness::finish();
    n64os::pause_self(rdram);
}

void save_entry(uint8_t* rdram, recomp_context*) {
    n64os::osCreateThread(rdram, static_cast<int32_t>(thread_record), 1, static_cast<int32_t>(thread_entry), 0,
                          static_cast<int32_t>(thread_stack_top), 10);
    n64os::osStartThread(rdram, static_cast<int32_t>(thread_record));
}

}  // namespace

HARNESS_SCENARIO(recomp_save) {
    harness::Scenario s;
    s.functions = {{harness::entry_address, save_entry}, {thread_entry, save_thread}};
    s.prepare = [](const std::filesystem::path& dir, const std::vector<uint8_t>& rom) {
        std::filesystem::create_directories(dir / "saves");
        // Nine bytes where a whole save has 0x20000, and a text that can be recognised again in
        // the file kept aside.
        std::ofstream(dir / "saves" / "tezo_harness.bin", std::ios::binary) << "truncated";
        const std::vector<uint8_t> backup(save_size, backup_fill);
        std::ofstream(dir / "saves" / "tezo_harness.bin.bak", std::ios::binary)
            .write(reinterpret_cast<const char*>(backup.data()), save_size);
        return harness::store_rom(dir, rom);
    };
    s.after_shutdown = [](recomp::StartResult result) {
        const std::vector<uint8_t> save = read_all(save_path());
        HARNESS_CHECK(save.size() == save_size, "new save file is whole");
        if (save.size() == save_size) {
            // Tests the first and last of the 16 written bytes, 0x1000 and 0x100F.
            HARNESS_CHECK(save[0x1000] == new_value && save[0x100F] == new_value, "SRAM write saved");
            HARNESS_CHECK(save[0] == backup_fill, "rest of the save came from the backup");
        }
        const std::vector<uint8_t> backup = read_all(save_path().string() + ".bak");
        // Compares the full contents, so a backup rewritten with the new save would differ at
        // 0x1000.
        HARNESS_CHECK(backup == std::vector<uint8_t>(save_size, backup_fill), "backup untouched");
        const std::vector<uint8_t> damaged = read_all(save_path().string() + ".damaged");
        HARNESS_CHECK(std::string(damaged.begin(), damaged.end()) == "truncated", "damaged file kept aside");
        return result == recomp::StartResult::Ok && harness::failure_count() == 0 ? 0 : 1;
    };
    return s;
}
