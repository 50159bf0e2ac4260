// The game's audio data from the ROM: bank files, compressed sequences and MIDI files. The first
// byte picks the reader, the rest is the file. A bank is refused or patched so that every
// pointer the players follow stays inside it; a sequence reader never reads or writes outside
// its image, and always comes to an end.
#include <cstring>

#include "fuzz_support.h"
#include "game/audio/bank.h"
#include "game/audio/cseq.h"
#include "game/audio/evtq.h"
#include "game/audio/midiseq.h"
#include "game/kit/call.h"
#include "game/testing/guest_memory.h"

namespace {

using namespace game;

// The image, the reader's state and the event and delta outputs have separate places. An input is
// at most 0x10000 bytes with its selector, so an image ends below 0x80110000 and its upper guard
// stays clear of the stack pointer at 0x80153CA8.
constexpr GuestAddr kFile = 0x80100000, kReader = 0x80080000, kEvent = 0x80080200, kDelta = 0x80080210;
constexpr uint32_t kGuard = 64;
constexpr uint8_t kGuardByte = 0x90;

// One guest machine serves the whole run, so memory left by one input is still there for the next.
// r29 is the MIPS stack pointer and must be set before the first call.
struct Guest {
    testing::GuestMemory memory;
    recomp_context ctx{};
    Guest() { ctx.r29 = S32(0x80153CA8u); }
};
Guest& guest() {
    static Guest g;
    return g;
}

// Lays the image between two 64-byte guards: for size 0x100 they cover 0x800FFFC0 to 0x800FFFFF
// and 0x80100100 to 0x8010013F. Guards are written again for each input because the upper one
// moves with the size.
void place(uint8_t* rdram, const uint8_t* data, size_t size) {
    for (uint32_t i = 0; i < kGuard; ++i) {
        store_byte(rdram, kFile - kGuard + i, kGuardByte);
        store_byte(rdram, kFile + static_cast<uint32_t>(size) + i, kGuardByte);
    }
    for (size_t i = 0; i < size; ++i) store_byte(rdram, kFile + static_cast<uint32_t>(i), data[i]);
}

void check_guards(uint8_t* rdram, size_t size) {
    for (uint32_t i = 0; i < kGuard; ++i) {
        if (load_byte(rdram, kFile - kGuard + i) != kGuardByte) std::abort();
        if (load_byte(rdram, kFile + static_cast<uint32_t>(size) + i) != kGuardByte) std::abort();
    }
}

// The range may end exactly at the end of the image: with size 0x100, 0x10 bytes at 0x801000F0
// pass and at 0x801000F1 abort.
void inside(GuestAddr addr, uint32_t bytes, size_t size) {
    if (addr < kFile || addr + bytes > kFile + size) std::abort();
}

// Follows an already patched instrument down to its sounds, and from each to envelope, key map,
// wave, codebook and loop. A zero or negative sound count walks nothing.
void walk_instrument(uint8_t* rdram, GuestAddr inst, size_t size) {
    inside(inst, Instrument::kSize, size);
    const int16_t sounds = View<Instrument>(rdram, inst)[Instrument::soundCount];
    for (int16_t k = 0; k < sounds; ++k) {
        const GuestAddr snd = load<uint32_t>(rdram, inst + Instrument::sounds + 4u * static_cast<uint32_t>(k));
        if (snd == 0) continue;
        const View<SoundRecord> s(rdram, snd);
        // One byte less than the record is required here, and two less for the envelope below, so
        // a record at the very end of the file may lack its final bytes.
        inside(snd, SoundRecord::kSize - 1, size);
        inside(s[SoundRecord::envelope], Envelope::kSize - 2, size);
        inside(s[SoundRecord::keyMap], KeyMap::kSize, size);
        const GuestAddr wave = s[SoundRecord::wave];
        inside(wave, WaveTable::kSize, size);
        const View<WaveTable> w(rdram, wave);
        if (w[WaveTable::type] == kWaveAdpcm) {
            const View<AdpcmBook> b(rdram, w[WaveTable::book]);
            inside(b.addr(), AdpcmBook::kSize, size);
            // A book holds 16 bytes for each order of each predictor: order 2 with 4 predictors
            // gives 2 * 4 * 16 = 128 bytes. The header is checked first because both factors come
            // from it, and the product must also fit the book area.
            const int32_t bytes = b[AdpcmBook::order] * b[AdpcmBook::npredictors] * 16;
            if (bytes < 0 || bytes > kAdpcmBookAreaBytes) std::abort();
            inside(b.addr(), AdpcmBook::kSize + static_cast<uint32_t>(bytes), size);
        }
        // Other types are not played: their words are left as they are.
        const bool played = w[WaveTable::type] == kWaveAdpcm || w[WaveTable::type] == kWaveRaw16;
        // A zero loop pointer means there is nothing to follow. The same minimum length is
        // required for both played types.
        if (played && w[WaveTable::loop] != 0) inside(w[WaveTable::loop], kRawLoopBytes, size);
    }
}

void bank(uint8_t* rdram, recomp_context* ctx, const uint8_t* data, size_t size) {
    place(rdram, data, size);
    // The length goes in ahead of the call, since alBnkfNew's own arguments carry only the file
    // address and a table base.
    audio::set_bank_file_bytes(kFile, static_cast<int32_t>(size));
    call(alBnkfNew, rdram, ctx, {kFile, 0x1000u});
    check_guards(rdram, size);
    // Refused (or put back): every byte as it was. Otherwise every pointer followed stays inside.
    bool changed = false;
    // Patching happens in place, so a difference from the input marks an accepted bank. With no
    // byte changed, the words are still file offsets and must not be followed as addresses.
    for (size_t i = 0; i < size; ++i) changed |= load_byte(rdram, kFile + static_cast<uint32_t>(i)) != data[i];
    if (!changed) return;
    const int16_t banks = View<BankFile>(rdram, kFile)[BankFile::bankCount];
    for (int16_t i = 0; i < banks; ++i) {
        const GuestAddr b = load<uint32_t>(rdram, kFile + BankFile::banks + 4u * static_cast<uint32_t>(i));
        inside(b, InstrumentBank::kSize, size);
        const View<InstrumentBank> ib(rdram, b);
        // Percussion and the instrument entries below may be null, and null ones are skipped; the
        // others get the same walk.
        if (ib[InstrumentBank::percussion] != 0) walk_instrument(rdram, ib[InstrumentBank::percussion], size);
        const int16_t count = ib[InstrumentBank::instrumentCount];
        for (int16_t j = 0; j < count; ++j) {
            const GuestAddr inst = load<uint32_t>(rdram, b + InstrumentBank::instruments + 4u * static_cast<uint32_t>(j));
            if (inst != 0) walk_instrument(rdram, inst, size);
        }
        const GuestAddr first = audio::first_instrument(rdram, b);
        if (first != 0) inside(first, Instrument::kSize, size);
    }
}

// Reads deltas and events in turn, as a player does: each delta call that returns 1 is followed by
// one event call. Only the guards are judged, not the event contents.
void compressed(uint8_t* rdram, recomp_context* ctx, const uint8_t* data, size_t size) {
    place(rdram, data, size);
    audio::set_sequence_image_bytes(kFile, static_cast<uint32_t>(size));
    call(alCSeqNew, rdram, ctx, {kReader, kFile});
    // Loops may run for ever by design (count 0xFF): a bounded number of events is read.
    for (int i = 0; i < 4096 && call(__alCSeqNextDelta, rdram, ctx, {kReader, kDelta}) == 1; ++i) {
        call(alCSeqNextEvent, rdram, ctx, {kReader, kEvent});
    }
    check_guards(rdram, size);
}

void midi(uint8_t* rdram, recomp_context* ctx, const uint8_t* data, size_t size) {
    place(rdram, data, size);
    call(alSeqNew, rdram, ctx, {kReader, kFile, static_cast<uint32_t>(size)});
    // A zero trackStart is the sign of refusal. It works because the entry point clears the field
    // before each input.
    if (load<uint32_t>(rdram, kReader + MidiSeq::trackStart.offset) == 0) return;
    while (call(__alSeqNextDelta, rdram, ctx, {kReader, kDelta}) == 1) {
        // The position is kept so the event can be shown to consume at least one byte. Unlike the
        // compressed reader's loop, this one has no event limit, so an event that stayed in place
        // would hang the run.
        const GuestAddr before = load<uint32_t>(rdram, kReader + MidiSeq::readPos.offset);
        call(alSeqNextEvent, rdram, ctx, {kReader, kEvent});
        if (load<uint32_t>(rdram, kReader + MidiSeq::readPos.offset) <= before) std::abort();  // always moves on
    }
    check_guards(rdram, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 0x10000) return 0;
    Guest& g = guest();
    uint8_t* rdram = g.memory.rdram();
    store<uint32_t>(rdram, kFile, 0);
    // The guest outlives the input, so a trackStart left by an earlier MIDI file could make a
    // refused file look accepted.
    store<uint32_t>(rdram, kReader + MidiSeq::trackStart.offset, 0);
    // The selector is taken modulo 3, so every byte value picks a reader: 6 gives the bank, 7 the
    // compressed sequence and 8 the MIDI file.
    switch (data[0] % 3) {
    case 0: bank(rdram, &g.ctx, data + 1, size - 1); break;
    case 1: compressed(rdram, &g.ctx, data + 1, size - 1); break;
    default: midi(rdram, &g.ctx, data + 1, size - 1); break;
    }
    return 0;
}
