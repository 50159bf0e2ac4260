/*
 * Answers guest pak calls by unpacking registers and stack words, taking the images under one lock
 * and copying between image bytes and guest memory. Guest addresses are checked before any image
 * byte changes. A change is made directly in the loaded image while a full copy is kept as
 * `before`; commit then writes the file or puts that copy back. serve turns a bad guest address
 * into a result code, and calls that need neither guest memory nor an image set v0 themselves.
 */
#include "tezo/pak/pak_replacements.h"

#include <array>
#include <cstdio>
#include <vector>

#include "recomp/guest_memory.h"
#include "tezo/pak/controller_paks.h"

namespace tezo::pak {

namespace g = recomp::guest;

namespace {

// Guest pak file-system record fields.
constexpr uint32_t kRecStatus = 0x00;
constexpr uint32_t kRecQueue = 0x04;
constexpr uint32_t kRecChannel = 0x08;
constexpr uint32_t kRecDirSize = 0x50;
constexpr uint32_t kRecInodeTable = 0x54;
constexpr uint32_t kRecMinodeTable = 0x58;
constexpr uint32_t kRecDirTable = 0x5C;
constexpr uint32_t kRecInodeStart = 0x60;
// A single byte, unlike the 32-bit words above, so it is written with store_u8.
constexpr uint32_t kRecActiveBank = 0x65;

// Guest note state record fields.
constexpr uint32_t kStateSize = 0x00;
constexpr uint32_t kStateGame = 0x04;
constexpr uint32_t kStateCompany = 0x08;
constexpr uint32_t kStateExtension = 0x0A;
// Sixteen bytes, 0x0E to 0x1D, which stays within the 0x20 bytes osPfsFileState checks before it
// stores anything.
constexpr uint32_t kStateName = 0x0E;

// Guest addresses and integers are 32 bits wide, so only the low half of the register is used.
uint32_t a0(const recomp_context* ctx) { return uint32_t(ctx->r4); }
uint32_t a1(const recomp_context* ctx) { return uint32_t(ctx->r5); }
uint32_t a2(const recomp_context* ctx) { return uint32_t(ctx->r6); }
uint32_t a3(const recomp_context* ctx) { return uint32_t(ctx->r7); }
// The MIPS calling convention reserves sp+0 to sp+15 for a0-a3, so the fifth argument is at 16,
// the sixth at 20 and the seventh at 24.
uint32_t stack_word(const uint8_t* rdram, const recomp_context* ctx, uint32_t offset) {
    return g::load_u32(rdram, uint32_t(ctx->r29) + offset);
}

// Runs one replacement; a guest address outside guest memory ends it with kBadRange.
template <typename Body>
void serve(const char* name, recomp_context* ctx, Body body) {
    int32_t result;
    try {
        // If the body throws, unwinding destroys its Access and so releases the image lock before
        // the result is set. The image itself is not rolled back here, which is why bodies check
        // addresses before they change it.
        result = body();
    } catch (const g::GuestAccessError& e) {
        std::fprintf(stderr, "[TEZO/PFS] %s: %s\n", name, e.what());
        result = kBadRange;
    }
    ctx->r2 = S32(result);
}

// The channel a record names (channel 0 for no record); -1 when it is not 0..3.
int channel_of(const uint8_t* rdram, uint32_t record) {
    // No record means channel 0. The comparison is unsigned, so a negative guest value becomes a
    // large one and is refused as well.
    if (record == 0) return 0;
    const uint32_t channel = g::load_u32(rdram, record + kRecChannel);
    return channel < uint32_t(kChannelCount) ? int(channel) : -1;
}

// A name or extension argument: empty when the address is 0.
template <size_t N>
struct GuestBytes {
    // `given` keeps a null argument apart from sixteen or four zero bytes: get() then returns
    // null, which find_file treats as a wildcard and allocate stores as spaces.
    std::array<uint8_t, N> bytes{};
    bool given = false;
    const uint8_t* get() const { return given ? bytes.data() : nullptr; }
};

template <size_t N>
GuestBytes<N> read_bytes(const uint8_t* rdram, uint32_t addr) {
    GuestBytes<N> out;
    // A nonzero address outside guest memory throws from the copy and ends the whole call through
    // serve.
    if (addr != 0) {
        g::copy_from_guest(rdram, out.bytes.data(), addr, N);
        out.given = true;
    }
    return out;
}

// A raw write (page table or whole page) is kept only when the image's tables stay sound: a file
// whose tables cannot be trusted is set aside as damaged at the next start, taking every note
// with it.
int32_t commit_raw_write(ControllerPaks::Access& access, int channel, PakImage& image, const PakImage& before,
                         const char* name) {
    // The check runs on the already modified image, so a refusal has to restore `before` here;
    // when the check passes, commit does its own restoring if the file cannot be written.
    if (auto bad = image.check_layout()) {
        std::fprintf(stderr, "[TEZO/PFS] %s: refused, the write would break the pak's tables (%s)\n", name, bad->c_str());
        image = before;
        return kBadRange;
    }
    return access.commit(channel, before);
}

int32_t ram_access(uint8_t* rdram, recomp_context* ctx, bool write) {
    uint32_t channel, page, buffer;
    // Two argument layouts are accepted. A nonzero a3 is taken as the buffer, with channel and
    // page in a1 and a2; otherwise everything sits one register lower and the buffer is a2.
    if (a3(ctx) != 0) {
        channel = a1(ctx), page = a2(ctx), buffer = a3(ctx);
    } else {
        channel = a0(ctx), page = a1(ctx), buffer = a2(ctx);
    }
    // Both a bad channel and a bad page answer kNoNote here, where the record-based calls use
    // kNoChannel. Passing this test also means image() below cannot return null.
    if (channel >= uint32_t(kChannelCount) || page >= uint32_t(kPageCount)) return kNoNote;
    g::check_range(buffer, kPageSize);
    auto access = ControllerPaks::instance().access();
    PakImage* image = access.image(int(channel));
    if (!write) {
        g::copy_to_guest(rdram, buffer, image->page(int(page)), kPageSize);
        return kOk;
    }
    // Any of the 128 pages can be written, the page table and directory included, so the change
    // goes through commit_raw_write instead of straight to commit.
    const PakImage before = *image;
    g::copy_from_guest(rdram, image->page(int(page)), buffer, kPageSize);
    return commit_raw_write(access, int(channel), *image, before, "__osContRamWrite");
}

}  // namespace

// Every set bit among the low eleven adds its table value by XOR; higher bits are ignored. The
// values fit in five bits, so the result does too: 0x401 sets bits 0 and 10 and gives 0x01 ^ 0x17
// = 0x16.
uint8_t address_crc(uint32_t address) {
    static constexpr uint8_t kBitValues[11] = {0x01, 0x03, 0x07, 0, 0, 0, 0x01, 0x02, 0x05, 0x0B, 0x17};
    uint8_t crc = 0;
    for (int bit = 0; bit < 11; ++bit)
        if (address & (1u << bit)) crc ^= kBitValues[bit];
    return crc;
}

uint8_t data_crc(const uint8_t* block32) {
    unsigned reg = 0;
    // 32 data bytes, then eight zero bits, most significant bit first, polynomial 0x85.
    for (int i = 0; i <= 32; ++i) {
        // i == 32 is the extra round that feeds the eight zero bits; it must not index block32,
        // which ends at 31.
        for (int bit = 7; bit >= 0; --bit) {
            const unsigned in = i < 32 ? (block32[i] >> bit) & 1u : 0u;
            // The top bit is sampled before the shift pushes it out, because it decides whether
            // the polynomial is applied to the shifted value.
            const bool top = reg & 0x80u;
            reg = ((reg << 1) | in) & 0xFFu;
            if (top) reg ^= 0x85u;
        }
    }
    return uint8_t(reg);
}

}  // namespace tezo::pak

using namespace tezo::pak;
namespace g = recomp::guest;

extern "C" void osPfsInit_recomp(uint8_t* rdram, recomp_context* ctx) {
    serve("osPfsInit", ctx, [&]() -> int32_t {
        const uint32_t queue = a0(ctx), record = a1(ctx), channel = a2(ctx);
        if (channel >= uint32_t(kChannelCount)) return kNoChannel;
        // The whole record is checked before the first store, so a record that runs past guest
        // memory is refused without being half filled.
        if (record != 0) g::check_range(record, 0x68);
        auto access = ControllerPaks::instance().access();
        // Asking for the image loads it on the channel's first use, even when no record was
        // passed.
        const PakImage* image = access.image(int(channel));
        if (record != 0) {
            g::store_u32(rdram, record + kRecStatus, 1);
            g::store_u32(rdram, record + kRecQueue, queue);
            g::store_u32(rdram, record + kRecChannel, channel);
            g::store_u32(rdram, record + kRecDirSize, kNoteCount);
            // The table locations are given as page numbers of this runtime's own layout, not as
            // byte offsets.
            g::store_u32(rdram, record + kRecInodeTable, kPageTablePage);
            g::store_u32(rdram, record + kRecMinodeTable, kMirrorPage);
            g::store_u32(rdram, record + kRecDirTable, kDirectoryPage);
            g::store_u32(rdram, record + kRecInodeStart, kFirstDataPage);
            g::store_u8(rdram, record + kRecActiveBank, 0);
        }
        const int free_pages = image->free_pages();
        std::fprintf(stderr, "[TEZO/PFS] osPfsInit: channel=%d, free_pages=%d, used_pages=%d\n", int(channel),
                     free_pages, kDataPageCount - free_pages);
        return kOk;
    });
}

extern "C" void osPfsIsPlug_recomp(uint8_t* rdram, recomp_context* ctx) {
    serve("osPfsIsPlug", ctx, [&]() -> int32_t {
        // Only channel 0 carries a pak.
        if (a1(ctx) != 0) g::store_u8(rdram, a1(ctx), 1);
        return kOk;
    });
}

// Answers kOk without looking at the image. Soundness is tested elsewhere: load_pak_file runs
// check_layout on what it reads, and commit_raw_write runs it on raw writes.
extern "C" void osPfsChecker_recomp(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }

extern "C" void osPfsFreeBlocks_recomp(uint8_t* rdram, recomp_context* ctx) {
    serve("osPfsFreeBlocks", ctx, [&]() -> int32_t {
        const uint32_t out = a1(ctx);
        if (out != 0) g::check_range(out, 4);
        const int channel = channel_of(rdram, a0(ctx));
        int free_bytes = 0;
        // A bad channel is not an error in this call: it reports 0 free bytes with kOk. An empty
        // pak reports 115 * 256 = 29440.
        if (channel >= 0) {
            auto access = ControllerPaks::instance().access();
            free_bytes = access.image(channel)->free_pages() * kPageSize;
        }
        if (out != 0) g::store_u32(rdram, out, uint32_t(free_bytes));
        return kOk;
    });
}

extern "C" void osPfsNumFiles_recomp(uint8_t* rdram, recomp_context* ctx) {
    serve("osPfsNumFiles", ctx, [&]() -> int32_t {
        const uint32_t max_out = a1(ctx), used_out = a2(ctx);
        if (max_out != 0) g::check_range(max_out, 4);
        if (used_out != 0) g::check_range(used_out, 4);
        const int channel = channel_of(rdram, a0(ctx));
        int used = 0;
        // As in osPfsFreeBlocks, a bad channel still answers kOk, with 0 notes used out of 16.
        if (channel >= 0) {
            auto access = ControllerPaks::instance().access();
            used = access.image(channel)->used_notes();
            std::fprintf(stderr, "[TEZO/PFS] osPfsNumFiles: max=%d used=%d\n", kNoteCount, used);
        }
        if (max_out != 0) g::store_u32(rdram, max_out, kNoteCount);
        if (used_out != 0) g::store_u32(rdram, used_out, uint32_t(used));
        return kOk;
    });
}

extern "C" void osPfsFindFile_recomp(uint8_t* rdram, recomp_context* ctx) {
    serve("osPfsFindFile", ctx, [&]() -> int32_t {
        const int channel = channel_of(rdram, a0(ctx));
        const auto name = read_bytes<kNameSize>(rdram, a3(ctx));
        const auto extension = read_bytes<kExtensionSize>(rdram, stack_word(rdram, ctx, 16));
        const uint32_t note_out = stack_word(rdram, ctx, 20);
        // The output address is checked before the search. Arguments are also read before the
        // channel is tested, so a bad address answers kBadRange even when the channel is bad too.
        if (note_out != 0) g::check_range(note_out, 4);
        if (channel < 0) return kNoChannel;
        auto access = ControllerPaks::instance().access();
        const int note = access.image(channel)->find_file(uint16_t(a1(ctx)), a2(ctx), name.get(), extension.get());
        // Written on a miss as well: the guest then sees 0xFFFFFFFF, which is -1, together with
        // kNoNote.
        if (note_out != 0) g::store_u32(rdram, note_out, uint32_t(note));
        return note >= 0 ? kOk : kNoNote;
    });
}

extern "C" void osPfsFileState_recomp(uint8_t* rdram, recomp_context* ctx) {
    serve("osPfsFileState", ctx, [&]() -> int32_t {
        const int channel = channel_of(rdram, a0(ctx));
        const uint32_t note = a1(ctx), state = a2(ctx);
        if (state != 0) g::check_range(state, 0x20);
        if (channel < 0) return kNoChannel;
        auto access = ControllerPaks::instance().access();
        // The unsigned comparison rejects negative note numbers before the cast to int. The info
        // is a copy of the directory entry's fields, not a view into the image.
        const auto info = note < uint32_t(kNoteCount) ? access.image(channel)->note(int(note)) : std::nullopt;
        if (!info) return kNoNote;
        if (state != 0) {
            // Sizes are reported in whole pages, so a note created with 300 bytes shows 512.
            g::store_u32(rdram, state + kStateSize, uint32_t(info->pages * kPageSize));
            g::store_u32(rdram, state + kStateGame, info->game);
            g::store_u16(rdram, state + kStateCompany, info->company);
            g::copy_to_guest(rdram, state + kStateExtension, info->extension.data(), kExtensionSize);
            g::copy_to_guest(rdram, state + kStateName, info->name.data(), kNameSize);
        }
        // Name and extension are raw bytes without a guaranteed terminator, so the precisions .16
        // and .4 keep printf from reading past them.
        std::fprintf(stderr, "[TEZO/PFS] osPfsFileState: file=%d company=%04X game=%08X size=%d name=%.16s ext=%.4s\n",
                     int(note), unsigned(info->company), unsigned(info->game), info->pages * kPageSize,
                     reinterpret_cast<const char*>(info->name.data()),
                     reinterpret_cast<const char*>(info->extension.data()));
        return kOk;
    });
}

extern "C" void osPfsAllocateFile_recomp(uint8_t* rdram, recomp_context* ctx) {
    serve("osPfsAllocateFile", ctx, [&]() -> int32_t {
        const int channel = channel_of(rdram, a0(ctx));
        const auto name = read_bytes<kNameSize>(rdram, a3(ctx));
        const auto extension = read_bytes<kExtensionSize>(rdram, stack_word(rdram, ctx, 16));
        const int32_t size = int32_t(stack_word(rdram, ctx, 20));
        const uint32_t note_out = stack_word(rdram, ctx, 24);
        // Checked before the note is created: a bad address found only at the final store would
        // leave a saved note whose number the guest never received.
        if (note_out != 0) g::check_range(note_out, 4);
        if (channel < 0) return kNoChannel;
        // The lock lasts until the lambda returns. It is a plain std::mutex, so calling access()
        // again in here would block on itself.
        auto access = ControllerPaks::instance().access();
        PakImage* image = access.image(channel);
        const PakImage before = *image;
        int note = -1;
        Result result = image->allocate(uint16_t(a1(ctx)), a2(ctx), name.get(), extension.get(), size, note);
        // No restore is needed, since allocate refuses before it changes the image.
        if (result != kOk) return result;
        result = access.commit(channel, before);
        if (result != kOk) return result;
        // The note number is stored only after the commit, so the guest does not get the number of
        // a note that was rolled back.
        if (note_out != 0) g::store_u32(rdram, note_out, uint32_t(note));
        // Cannot be empty: allocate has just filled this slot and refuses a zero company code, so
        // the note reads as used.
        const auto info = image->note(note);
        std::fprintf(stderr, "[TEZO/PFS] osPfsAllocateFile: slot=%d, first_page=%d, pages=%d, size=%d\n", note,
                     info->first_page, info->pages, int(size));
        return kOk;
    });
}

extern "C" void osPfsReadWriteFile_recomp(uint8_t* rdram, recomp_context* ctx) {
    serve("osPfsReadWriteFile", ctx, [&]() -> int32_t {
        const int channel = channel_of(rdram, a0(ctx));
        const uint32_t note = a1(ctx);
        // Exactly 1 means write; any other value reads.
        const bool write = a2(ctx) == 1;
        // Offset and size stay signed so that locate can see and refuse negative values.
        const int32_t offset = int32_t(a3(ctx));
        const int32_t size = int32_t(stack_word(rdram, ctx, 16));
        const uint32_t buffer = stack_word(rdram, ctx, 20);
        if (channel < 0) return kNoChannel;
        auto access = ControllerPaks::instance().access();
        PakImage* image = access.image(channel);
        if (note >= uint32_t(kNoteCount) || !image->note_used(int(note))) return kNoNote;
        std::fprintf(stderr, "[TEZO/PFS] osPfsReadWriteFile: file=%d mode=%s offset=%d size=%d\n", int(note),
                     write ? "WRITE" : "READ", int(offset), int(size));
        std::vector<Segment> segments;
        if (Result r = image->locate(int(note), offset, size, segments); r != kOk) return r;
        // locate has already refused negative sizes, so the cast to unsigned is exact. This check
        // must come before the copy loops, or a buffer running out of guest memory would stop a
        // write with only some segments changed and no restore.
        g::check_range(buffer, uint64_t(size));
        uint32_t at = buffer;
        if (!write) {
            // Segments come in transfer order and their lengths add up to size, so the guest side
            // simply advances by each length.
            for (const Segment& s : segments) {
                g::copy_to_guest(rdram, at, image->bytes().data() + s.image_offset, size_t(s.length));
                at += uint32_t(s.length);
            }
            return kOk;
        }
        const PakImage before = *image;
        for (const Segment& s : segments) {
            g::copy_from_guest(rdram, image->bytes().data() + s.image_offset, at, size_t(s.length));
            at += uint32_t(s.length);
        }
        // No layout check is needed: the segments lie inside data pages, so a note write cannot
        // reach the page table or the directory.
        return access.commit(channel, before);
    });
}

extern "C" void osPfsDeleteFile_recomp(uint8_t* rdram, recomp_context* ctx) {
    serve("osPfsDeleteFile", ctx, [&]() -> int32_t {
        const int channel = channel_of(rdram, a0(ctx));
        const auto name = read_bytes<kNameSize>(rdram, a3(ctx));
        const auto extension = read_bytes<kExtensionSize>(rdram, stack_word(rdram, ctx, 16));
        if (channel < 0) return kNoChannel;
        auto access = ControllerPaks::instance().access();
        PakImage* image = access.image(channel);
        const int note = image->find_file(uint16_t(a1(ctx)), a2(ctx), name.get(), extension.get());
        if (note < 0) return kNoNote;
        // Taken after the search, so a miss does not pay for a 32 KiB copy, but before
        // delete_note, as commit needs the state from before the change.
        const PakImage before = *image;
        // The result can be ignored: find_file returned a used note and the lock has been held
        // since.
        image->delete_note(note);
        return access.commit(channel, before);
    });
}

// The image has no label: nothing is read or stored.
extern "C" void osPfsGetLabel_recomp(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }
extern "C" void osPfsSetLabel_recomp(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }

extern "C" void __osPfsSelectBank_recomp(uint8_t* rdram, recomp_context* ctx) {
    serve("__osPfsSelectBank", ctx, [&]() -> int32_t {
        // Only the guest's record is updated; which image a later call uses depends on the channel
        // alone.
        if (a0(ctx) != 0) g::store_u8(rdram, a0(ctx) + kRecActiveBank, uint8_t(a1(ctx)));
        return kOk;
    });
}

extern "C" void __osPfsRWInode_recomp(uint8_t* rdram, recomp_context* ctx) {
    // The return type is spelled out because the body returns both Result and int32_t, which would
    // not deduce to one type.
    serve("__osPfsRWInode", ctx, [&]() -> int32_t {
        const int channel = channel_of(rdram, a0(ctx));
        const uint32_t buffer = a1(ctx);
        const bool write = a2(ctx) != 0;
        if (channel < 0) return kNoChannel;
        g::check_range(buffer, kPageSize);
        auto access = ControllerPaks::instance().access();
        PakImage* image = access.image(channel);
        if (!write) {
            g::copy_to_guest(rdram, buffer, image->page(kPageTablePage), kPageSize);
            return kOk;
        }
        const PakImage before = *image;
        g::copy_from_guest(rdram, image->page(kPageTablePage), buffer, kPageSize);
        // The guest supplies only page 3, so page 4 has to be refreshed here before the image is
        // checked and saved.
        image->mirror_page_table();
        return commit_raw_write(access, channel, *image, before, "__osPfsRWInode");
    });
}

extern "C" void __osContRamRead_recomp(uint8_t* rdram, recomp_context* ctx) {
    serve("__osContRamRead", ctx, [&] { return ram_access(rdram, ctx, false); });
}

extern "C" void __osContRamWrite_recomp(uint8_t* rdram, recomp_context* ctx) {
    serve("__osContRamWrite", ctx, [&] { return ram_access(rdram, ctx, true); });
}

extern "C" void __osContAddressCrc_recomp(uint8_t*, recomp_context* ctx) {
    // Pure arithmetic on a register value, with no guest address that could fail, so serve is not
    // needed.
    ctx->r2 = S32(address_crc(a0(ctx)));
}

extern "C" void __osContDataCrc_recomp(uint8_t* rdram, recomp_context* ctx) {
    serve("__osContDataCrc", ctx, [&]() -> int32_t {
        uint8_t block[32];
        // Works on a local copy, so data_crc gets 32 plain bytes in guest order and a bad address
        // is refused before any computation.
        g::copy_from_guest(rdram, block, a0(ctx), sizeof block);
        return data_crc(block);
    });
}
