// The Controller Pak of the fake console library: notes kept in FakeOs, the replacements'
// calling convention and result codes.
#include "game/kit/call.h"
#include "game/system/os_imports.h"
#include "game/testing/fake_os.h"

using namespace game;
using game::testing::FakeOs;

namespace {

FakeOs& os() { return FakeOs::current(); }

// Copies all 16 bytes without stopping at a terminator, so two names are equal only if their
// padding matches too.
std::array<uint8_t, 16> read_name(uint8_t* rdram, uint32_t addr) {
    std::array<uint8_t, 16> out{};
    for (uint32_t i = 0; i < 16; ++i) out[i] = load_byte(rdram, addr + i);
    return out;
}
std::array<uint8_t, 4> read_ext(uint8_t* rdram, uint32_t addr) {
    std::array<uint8_t, 4> out{};
    for (uint32_t i = 0; i < 4; ++i) out[i] = load_byte(rdram, addr + i);
    return out;
}

}  // namespace

extern "C" {

void osPfsIsPlug_recomp(uint8_t* rdram, recomp_context* ctx) {
    // The result is a bit mask of controller ports: 0x01 reports a pak in the first port only.
    if (a1(ctx) != 0) store_byte(rdram, a1(ctx), 0x01);
    set_v0(ctx, 0);
}
void osPfsInit_recomp(uint8_t*, recomp_context* ctx) {
    // Counting is the only effect, so the notes outlast a repeated init.
    ++os().pfs_init_calls;
    set_v0(ctx, 0);
}
void osPfsNumFiles_recomp(uint8_t* rdram, recomp_context* ctx) {
    // The first output is the number of note slots, the second how many are in use; a null address
    // skips that output.
    if (a1(ctx) != 0) store<int32_t>(rdram, a1(ctx), 16);
    if (a2(ctx) != 0) store<int32_t>(rdram, a2(ctx), os().pak_used_notes());
    set_v0(ctx, 0);
}
void osPfsFileState_recomp(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = a1(ctx), rec = a2(ctx);
    // The index is unsigned, so a guest -1 arrives as 0xFFFFFFFF and fails the same range test.
    if (n > 15 || !os().notes[n].used) return set_v0(ctx, 2);
    const game::testing::FakeNote& note = os().notes[n];
    // Rounds up to whole 256-byte pages: 256 bytes make 1 page, 257 make 2, reported as 512 bytes.
    const uint32_t pages = static_cast<uint32_t>((note.data.size() + 255) / 256);
    // Record layout: size at 0, game code at 4, company at 8, extension at 0xA, name from 0xE to
    // 0x1D. With a null address the call only tests that the note exists.
    if (rec != 0) {
        store<uint32_t>(rdram, rec, pages * 256);
        store<uint32_t>(rdram, rec + 4, note.game);
        store<uint16_t>(rdram, rec + 8, note.company);
        for (uint32_t i = 0; i < 4; ++i) store_byte(rdram, rec + 0xA + i, note.ext[i]);
        for (uint32_t i = 0; i < 16; ++i) store_byte(rdram, rec + 0xE + i, note.name[i]);
    }
    set_v0(ctx, 0);
}
void osPfsFreeBlocks_recomp(uint8_t* rdram, recomp_context* ctx) {
    if (a1(ctx) != 0) store<int32_t>(rdram, a1(ctx), static_cast<int32_t>(os().pak_free_pages * 256));
    set_v0(ctx, 0);
}
void osPfsAllocateFile_recomp(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t company = static_cast<uint16_t>(a1(ctx));
    const uint32_t game_code = a2(ctx);
    const auto name = read_name(rdram, a3(ctx));
    // The first four arguments come in registers; stack_arg counts from the fifth, so index 0 is
    // the extension's address.
    const auto ext = read_ext(rdram, stack_arg(rdram, ctx, 0));
    const uint32_t size = stack_arg(rdram, ctx, 1);
    const uint32_t out = stack_arg(rdram, ctx, 2);
    FakeOs& o = os();
    // Company, game code, name and extension together identify a note. A duplicate answers 4
    // before anything is changed.
    for (const auto& note : o.notes) {
        if (note.used && note.company == company && note.game == game_code && note.name == name && note.ext == ext) {
            return set_v0(ctx, 4);
        }
    }
    const uint32_t pages = (size + 255) / 256;
    // Refused before a slot is taken, so the subtraction below cannot go under zero. A request of
    // 300 bytes needs 2 free pages.
    if (pages > o.pak_free_pages) return set_v0(ctx, 8);
    for (uint32_t n = 0; n < 16; ++n) {
        if (!o.notes[n].used) {
            o.notes[n] = {true, company, game_code, name, ext, std::vector<uint8_t>(pages * 256, 0)};
            o.pak_free_pages -= pages;
            if (out != 0) store<int32_t>(rdram, out, static_cast<int32_t>(n));
            return set_v0(ctx, 0);
        }
    }
    // Pages were left but all 16 slots are used; the code is the same as for too few pages.
    set_v0(ctx, 8);
}
void osPfsReadWriteFile_recomp(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = a1(ctx);
    // Only 1 means write; any other value reads.
    const bool write = a2(ctx) == 1;
    const uint32_t offset = a3(ctx);
    const uint32_t size = stack_arg(rdram, ctx, 0);
    const uint32_t buffer = stack_arg(rdram, ctx, 1);
    if (n > 15 || !os().notes[n].used) return set_v0(ctx, 2);
    auto& data = os().notes[n].data;
    // The sum is made in 64 bits because it could wrap in 32: offset 0xFFFFFFF0 plus size 0x20
    // would give 0x10 and pass. A refused request copies nothing.
    if (uint64_t{offset} + size > data.size()) return set_v0(ctx, 2);
    for (uint32_t i = 0; i < size; ++i) {
        if (write) {
            data[offset + i] = load_byte(rdram, buffer + i);
        } else {
            store_byte(rdram, buffer + i, data[offset + i]);
        }
    }
    set_v0(ctx, 0);
}
void osPfsDeleteFile_recomp(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t company = static_cast<uint16_t>(a1(ctx));
    const uint32_t game_code = a2(ctx);
    const auto name = read_name(rdram, a3(ctx));
    const auto ext = read_ext(rdram, stack_arg(rdram, ctx, 0));
    for (auto& note : os().notes) {
        if (note.used && note.company == company && note.game == game_code && note.name == name && note.ext == ext) {
            // The pages have to be counted before the note is cleared, since its data size goes
            // with it. A note allocated with 300 bytes holds 512 and gives back the 2 pages it
            // took.
            os().pak_free_pages += static_cast<uint32_t>((note.data.size() + 255) / 256);
            note = {};
            return set_v0(ctx, 0);
        }
    }
    set_v0(ctx, 2);
}

// Answers the low five bits of the address: 0x25 gives 0x05.
void __osContAddressCrc_recomp(uint8_t*, recomp_context* ctx) { set_v0(ctx, static_cast<int32_t>(a0(ctx) & 0x1Fu)); }

}  // extern "C"
