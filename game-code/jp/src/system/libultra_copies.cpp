/*
 * Supplies replacements for library routines that work directly on guest memory: serial command
 * blocks for controllers and paks, task address translation, checksums, and memory copy and fill.
 * The block builders zero a block, mark it for execution and then write the command bytes; sending
 * it is left to the caller. Routines that this runtime cannot serve log a warning and either
 * return an error or park the thread.
 */
#include "game/system/libultra_copies.h"

#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/system/os_imports.h"
#include "game/system/os_records.h"

using namespace game;

namespace {

constexpr uint32_t kMaxChannels = 4;

// Touches no pak data and puts kPfsRefused in v0, so the caller sees a failed operation.
void refuse_pak_page_call(recomp_context* ctx, const char* name) {
    warn("%s: the game's own Controller Pak page routines do not match this runtime's paks; call refused", name);
    set_v0(ctx, kPfsRefused);
}

// Starts a serial command block: 16 zero words, then "execute" in its status word.
void start_block(uint8_t* rdram, GuestAddr block, const Global<uint32_t>& status) {
    // The fill must come first, because it would otherwise wipe the status word.
    recomp::guest::fill_guest(rdram, block, 0, kSerialBlockSize);
    status(rdram) = 1u;
}

// Builds one 32-byte pak transfer. Reads and writes share the layout and differ in the byte
// counts, the command and the data area.
void pak_block(uint8_t* rdram, recomp_context* ctx, bool write) {
    const uint32_t channel = a0(ctx), address = a1(ctx), data = a2(ctx);
    start_block(rdram, PakCommandBlock, PakCommandStatus);
    // A refused channel leaves a zeroed block with its status word set, so no pak command is in
    // it.
    if (channel >= kMaxChannels) {
        warn("pak command block for channel %u refused", channel);
        return;
    }
    GuestAddr p = PakCommandBlock;
    // A zero byte tells the serial interface to skip one channel, so channel 2 needs two of them
    // before its command.
    for (uint32_t skipped = 0; skipped < channel; ++skipped) store_byte(rdram, p++, 0x00);
    const uint32_t crc = static_cast<uint32_t>(call(__osContAddressCrc_recomp, rdram, ctx, {address})) & 0x1Fu;
    // The block number fills the upper 11 bits and its checksum the lower 5. Block 0x400 becomes
    // 0x8000 plus the checksum, sent high byte first.
    const uint16_t encoded = static_cast<uint16_t>(address << 5 | crc);
    // After a padding byte come the send count, receive count, command and address. A write sends
    // 35 bytes (command, two address bytes, 32 data bytes) and receives 1; a read sends 3 and
    // receives 33, the data and its checksum.
    const uint8_t header[] = {0xFF, static_cast<uint8_t>(write ? 35 : 3), static_cast<uint8_t>(write ? 1 : 33),
                              static_cast<uint8_t>(write ? 3 : 2), static_cast<uint8_t>(encoded >> 8),
                              static_cast<uint8_t>(encoded)};
    for (uint8_t b : header) store_byte(rdram, p++, b);
    // A read has no data to send, so 0xFF bytes reserve the room where the reply will land.
    for (uint32_t i = 0; i < 32; ++i) store_byte(rdram, p++, write ? load_byte(rdram, data + i) : 0xFF);
    // This byte reserves room for the data checksum in the reply, and 0xFE ends the command list.
    // With three skipped channels the list takes 43 bytes.
    store_byte(rdram, p++, 0xFF);
    store_byte(rdram, p, 0xFE);
}

uint16_t byte_sum(uint8_t* rdram, GuestAddr addr, uint32_t length) {
    uint16_t sum = 0;
    for (uint32_t i = 0; i < length; ++i) sum = static_cast<uint16_t>(sum + load_byte(rdram, addr + i));
    return sum;
}

}  // namespace

extern "C" {

void func_800C4468(uint8_t* rdram, recomp_context*) {
    // The runtime keeps no video-interface context for this loop to serve; it parks instead.
    warn("the game's own video manager thread is not used by this runtime");
    game_pause_self(rdram);
}

// Works on a copy, so the caller's task keeps its virtual addresses and can be submitted again.
// The copy lives in the single FixedUpTask buffer, which the next call overwrites.
void func_800C4E40(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr source = a0(ctx);
    call(bcopy_recomp, rdram, ctx, {source, FixedUpTask, OSTask::kSize});
    const View<OSTask> task(rdram, FixedUpTask);
    for (Field<uint32_t> pointer : {OSTask::ucode, OSTask::ucode_data, OSTask::dram_stack, OSTask::output_buff,
                                    OSTask::output_buff_size, OSTask::data_ptr, OSTask::yield_data_ptr}) {
        // A zero pointer means the field is not used and must stay zero rather than be translated.
        if (task[pointer] != 0) {
            task[pointer] = static_cast<uint32_t>(call(osVirtualToPhysical_recomp, rdram, ctx, {task[pointer].get()}));
        }
    }
    set_v0_u(ctx, FixedUpTask);
}

void func_800C56FC(uint8_t* rdram, recomp_context*) {
    start_block(rdram, ContCommandBlock, ContCommandStatus);
    // More requests than controllers would run into the block's status word.
    const uint32_t channels = std::min<uint32_t>(ContCommandChannels(rdram), kMaxChannels);
    GuestAddr p = ContCommandBlock;
    for (uint32_t c = 0; c < channels; ++c) {
        // Each request is 8 bytes: padding, 1 byte to send, 4 to receive, the read command, and
        // four bytes of room for buttons and stick. Four channels fill 32 bytes before the end
        // mark.
        for (uint8_t b : {0xFF, 0x01, 0x04, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}) store_byte(rdram, p++, b);
    }
    store_byte(rdram, p, 0xFE);
}

void __osPackResetData(uint8_t* rdram, recomp_context*) {
    start_block(rdram, ContCommandBlock, ContCommandStatus);
    // 0xFD asks for a channel reset, one byte for each of the four channels.
    for (uint32_t i = 0; i < 4; ++i) store_byte(rdram, ContCommandBlock + i, 0xFD);
}

void func_800CE7B0(uint8_t* rdram, recomp_context* ctx) { pak_block(rdram, ctx, true); }
void func_800CF5D4(uint8_t* rdram, recomp_context* ctx) { pak_block(rdram, ctx, false); }

void __osPfsDeclearPage(uint8_t*, recomp_context* ctx) { refuse_pak_page_call(ctx, "__osPfsDeclearPage"); }
void __osClearPage(uint8_t*, recomp_context* ctx) { refuse_pak_page_call(ctx, "__osClearPage"); }
void __osPfsReleasePages(uint8_t*, recomp_context* ctx) { refuse_pak_page_call(ctx, "__osPfsReleasePages"); }
void __osBlockSum(uint8_t*, recomp_context* ctx) { refuse_pak_page_call(ctx, "__osBlockSum"); }
void func_800C71E8(uint8_t*, recomp_context* ctx) { refuse_pak_page_call(ctx, "func_800C71E8"); }

void bcopy_recomp(uint8_t* rdram, recomp_context* ctx) {
    // The source comes first here, the reverse of memcpy, while copy_within_guest takes the
    // destination first.
    const GuestAddr src = a0(ctx), dst = a1(ctx);
    const uint32_t length = a2(ctx);
    if (length == 0 || src == dst) return;
    recomp::guest::copy_within_guest(rdram, dst, src, length);
}

void __osSumcalc(uint8_t* rdram, recomp_context* ctx) { set_v0_u(ctx, byte_sum(rdram, a0(ctx), a1(ctx))); }

// Sums the first 14 halfwords and, separately, their complements, both modulo 65536. The two
// results always add up to 0xFFF2, so zeros give 0 and 0xFFF2.
void __osIdCheckSum(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr addr = a0(ctx), sum_out = a1(ctx), inverted_out = a2(ctx);
    uint16_t sum = 0, inverted = 0;
    for (uint32_t i = 0; i < 28; i += 2) {
        const uint16_t word = load<uint16_t>(rdram, addr + i);
        sum = static_cast<uint16_t>(sum + word);
        inverted = static_cast<uint16_t>(inverted + static_cast<uint16_t>(~word));
    }
    store<uint16_t>(rdram, sum_out, sum);
    store<uint16_t>(rdram, inverted_out, inverted);
}

void bzero_recomp(uint8_t* rdram, recomp_context* ctx) { recomp::guest::fill_guest(rdram, a0(ctx), 0, a1(ctx)); }

void __osSetHWIntrRoutine(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t interrupt = a0(ctx), handler = a1(ctx);
    call(osSetIntMask_recomp, rdram, ctx, {1u});
    HwInterruptTable(rdram, interrupt) = handler;
    call(osSetIntMask_recomp, rdram, ctx, {0u});
}

}  // extern "C"
