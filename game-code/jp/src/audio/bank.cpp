/*
 * Loads instrument banks and the sequence directory from ROM into the audio heap and turns the
 * relative offsets in them into addresses. Bank files go through two classes: BankCheck reads the
 * records and judges whether they stay inside the file, and Patcher relocates them in place.
 * alBnkfNew runs check, patch and check again, and puts the old bytes back on failure. Both
 * patching entry points look up the file's size by address, so set_bank_file_bytes has to register
 * it before either is called.
 */
#include "game/audio/bank.h"

#include <vector>

#include "game/audio/dma.h"
#include "game/audio/synth.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"

using namespace game;
using namespace game::audio;

namespace {

struct KnownFile {
    GuestAddr file;
    int32_t bytes;
};
std::vector<KnownFile> known_files;

// -1 stands for an address that was not registered, so callers test for a negative result.
int32_t known_bytes(GuestAddr file) {
    for (const KnownFile& k : known_files) {
        if (k.file == file) return k.bytes;
    }
    return -1;
}

// Walks a file's records and checks each against the file: before patching by their offsets,
// after it by their addresses (`patched`), when no record may be marked unpatched either.
class BankCheck {
public:
    // With base_ set to the file's address after patching and 0 before, word() yields an offset in
    // both states. For a file at 0x80200000, the patched word 0x80200040 and the unpatched word
    // 0x40 both give 0x40.
    BankCheck(uint8_t* rdram, GuestAddr file, int32_t bytes, bool patched)
        : rdram_(rdram), file_(file), bytes_(bytes), base_(patched ? file : 0), patched_(patched) {}

    // Reads the bank count unchecked, so the caller must know that the file holds at least
    // BankFile::kSize bytes. The descent from bank to wave has a fixed depth, so records that
    // point at one another cannot make it run forever.
    bool file() {
        const int16_t banks = View<BankFile>(rdram_, file_)[BankFile::bankCount];
        if (banks < 0) return fail("a negative bank count", 0);
        if (!fits(0, BankFile::kSize + 4u * static_cast<uint32_t>(banks), 4, "the bank list")) return false;
        for (int16_t i = 0; i < banks; ++i) {
            if (!bank(word(BankFile::banks + 4u * static_cast<uint32_t>(i)))) return false;
        }
        return true;
    }

private:
    // A pointer word as an offset into the file (wrapping far outside when it is not).
    uint32_t raw(uint32_t offset) const { return load<uint32_t>(rdram_, file_ + offset); }
    uint32_t word(uint32_t offset) const { return raw(offset) - base_; }
    uint8_t byte(uint32_t offset) const { return load_byte(rdram_, file_ + offset); }
    int16_t half(uint32_t offset) const { return load<int16_t>(rdram_, file_ + offset); }

    bool fail(const char* what, uint32_t offset) {
        warn("audio bank file at 0x%08X refused: %s (offset 0x%X of a %d-byte file)", file_, what, offset, bytes_);
        return false;
    }
    bool fits(uint32_t offset, uint32_t size, uint32_t align, const char* what) {
        const uint32_t total = static_cast<uint32_t>(bytes_);
        // total - offset is formed only once offset <= total, so it cannot wrap, as offset + size
        // could. In a 100-byte file, offset 96 with size 8 is refused because 8 > 4.
        if (offset % align != 0 || offset > total || size > total - offset) return fail(what, offset);
        return true;
    }
    // Before patching the flag must be 0, since Patcher skips a flagged record and would leave its
    // offsets in place. Afterwards a 0 means the flag was overwritten through another record.
    bool unpatched(uint32_t flag_offset, const char* what) {
        if (patched_) return byte(flag_offset) != 0 ? true : fail("records that overlap", flag_offset);
        return byte(flag_offset) == 0 ? true : fail(what, flag_offset);
    }

    bool bank(uint32_t off) {
        if (!fits(off, InstrumentBank::kSize, 4, "a bank outside the file")) return false;
        if (!unpatched(off + InstrumentBank::patched.offset, "a bank marked patched")) return false;
        const int16_t count = half(off + InstrumentBank::instrumentCount.offset);
        if (count < 0) return fail("a negative instrument count", off);
        // The fixed part was checked first so that the count could be read; now the list is
        // included. A count of 3 asks for kSize + 12 bytes.
        if (!fits(off, InstrumentBank::kSize + 4u * static_cast<uint32_t>(count), 4, "an instrument list past the end")) {
            return false;
        }
        const uint32_t perc = off + InstrumentBank::percussion.offset;
        // Emptiness is judged on the raw word: after patching, word() would turn a 0 into minus
        // the file address and an empty slot would look like a stray pointer.
        if (raw(perc) != 0 && !instrument(word(perc))) return false;
        for (int16_t j = 0; j < count; ++j) {
            const uint32_t inst = off + InstrumentBank::instruments + 4u * static_cast<uint32_t>(j);
            if (raw(inst) != 0 && !instrument(word(inst))) return false;
        }
        return true;
    }

    bool instrument(uint32_t off) {
        if (!fits(off, Instrument::kSize, 4, "an instrument outside the file")) return false;
        if (!unpatched(off + Instrument::patched.offset, "an instrument marked patched")) return false;
        const int16_t count = half(off + Instrument::soundCount.offset);
        if (count < 0) return fail("a negative sound count", off);
        if (!fits(off, Instrument::kSize + 4u * static_cast<uint32_t>(count), 4, "a sound list past the end")) return false;
        for (int16_t k = 0; k < count; ++k) {
            const uint32_t snd = off + Instrument::sounds + 4u * static_cast<uint32_t>(k);
            if (raw(snd) != 0 && !sound(word(snd))) return false;
        }
        return true;
    }

    bool sound(uint32_t off) {
        // Patcher::instrument asks for this same size when it follows a sound pointer; if the two
        // differed, a sound accepted here could still stop the patching.
        if (!fits(off, SoundRecord::kSize - 1, 4, "a sound outside the file")) return false;
        if (!unpatched(off + SoundRecord::patched.offset, "a sound marked patched")) return false;
        return fits(word(off + SoundRecord::envelope.offset), Envelope::kSize - 2, 4, "an envelope outside the file") &&
               fits(word(off + SoundRecord::keyMap.offset), KeyMap::kSize, 1, "a key map outside the file") &&
               wave(word(off + SoundRecord::wave.offset));
    }

    bool wave(uint32_t off) {
        if (!fits(off, WaveTable::kSize, 4, "a wave table outside the file")) return false;
        if (!unpatched(off + kWavePatched.offset, "a wave table marked patched")) return false;
        const uint8_t type = byte(off + WaveTable::type.offset);
        const bool has_loop = raw(off + WaveTable::loop.offset) != 0;
        const uint32_t loop = word(off + WaveTable::loop.offset);
        if (type == kWaveAdpcm) {
            if (has_loop && !fits(loop, AdpcmLoop::kSize, 4, "an ADPCM loop outside the file")) return false;
            const uint32_t book = word(off + WaveTable::book.offset);
            if (!fits(book, AdpcmBook::kSize, 4, "an ADPCM book outside the file")) return false;
            const int32_t order = load<int32_t>(rdram_, file_ + book + AdpcmBook::order.offset);
            const int32_t predictors = load<int32_t>(rdram_, file_ + book + AdpcmBook::npredictors.offset);
            // Both factors are bounded before they are multiplied, because two unchecked 32-bit
            // values could overflow the product. An order of 2 with 4 predictors needs 2 * 4 * 16
            // = 128 bytes.
            if (order < 0 || predictors < 0 || order > kAdpcmBookAreaBytes || predictors > kAdpcmBookAreaBytes ||
                order * predictors * 16 > kAdpcmBookAreaBytes) {
                return fail("an ADPCM book larger than the codebook area", book);
            }
            return fits(book, AdpcmBook::kSize + static_cast<uint32_t>(order * predictors * 16), 4,
                        "an ADPCM book past the end");
        }
        // Other wave types pass with their loop and book words unexamined; Patcher::wave leaves
        // those words alone for them.
        if (type == kWaveRaw16 && has_loop) return fits(loop, kRawLoopBytes, 4, "a raw loop outside the file");
        return true;
    }

    uint8_t* rdram_;
    GuestAddr file_;
    int32_t bytes_;
    uint32_t base_;
    bool patched_;
};

// Patches records in place, following a pointer only when it leads inside the file (records
// that overlap can move each other's words): a pointer that does not stops the patching.
class Patcher {
public:
    Patcher(uint8_t* rdram, GuestAddr file, int32_t bytes, uint32_t samples)
        : rdram_(rdram), file_(file), end_(file + static_cast<uint32_t>(bytes)), samples_(samples) {}
    bool ok() const { return ok_; }

    // The flag is set before the pointers are followed, so a bank reached twice is relocated once;
    // adding the file address again would send its words outside the file.
    void bank(GuestAddr bank) {
        if (!inside(bank, InstrumentBank::kSize)) return;
        const View<InstrumentBank> b(rdram_, bank);
        if (b[InstrumentBank::patched] != 0) return;
        b[InstrumentBank::patched] = uint8_t{1};
        if (b[InstrumentBank::percussion] != 0) instrument(follow(b.addr_of(InstrumentBank::percussion), Instrument::kSize));
        // Read after the percussion instrument was patched, which changes this record if the two
        // overlap, so the count is tested again although BankCheck accepted it.
        const int16_t count = b[InstrumentBank::instrumentCount];
        if (count < 0 || !inside(bank, InstrumentBank::kSize + 4u * static_cast<uint32_t>(count))) return;
        for (int16_t j = 0; j < count && ok_; ++j) {
            const GuestAddr entry = bank + InstrumentBank::instruments + 4u * static_cast<uint32_t>(j);
            if (load<uint32_t>(rdram_, entry) == 0) continue;  // an empty slot stays empty
            instrument(follow(entry, Instrument::kSize));
        }
    }

    // Expects an address, not an offset. A failed follow() passes 0 here, but it has also cleared
    // ok_, so the first test returns before the record is touched.
    void instrument(GuestAddr inst) {
        if (!ok_ || !inside(inst, Instrument::kSize)) return;
        const View<Instrument> in(rdram_, inst);
        if (in[Instrument::patched] != 0) return;
        in[Instrument::patched] = uint8_t{1};
        const int16_t count = in[Instrument::soundCount];
        if (count < 0 || !inside(inst, Instrument::kSize + 4u * static_cast<uint32_t>(count))) return;
        for (int16_t k = 0; k < count && ok_; ++k) {
            const GuestAddr entry = inst + Instrument::sounds + 4u * static_cast<uint32_t>(k);
            if (load<uint32_t>(rdram_, entry) == 0) continue;  // an empty slot stays empty
            sound(follow(entry, SoundRecord::kSize - 1));
        }
    }

    GuestAddr relocate_first_bank(GuestAddr word) { return follow(word, InstrumentBank::kSize); }

private:
    bool inside(GuestAddr addr, uint32_t size) {
        // Failure is sticky: once ok_ is false no later address sets it back, so a caller can test
        // ok() at the end.
        ok_ = ok_ && addr >= file_ && addr <= end_ && size <= end_ - addr;
        return ok_;
    }
    // The word is overwritten before its target is judged, so a failed follow leaves it changed;
    // alBnkfNew keeps a copy of the file for that case. With the file at 0x80200000, 0x40 becomes
    // 0x80200040.
    GuestAddr follow(GuestAddr word, uint32_t size) {
        if (!inside(word, 4)) return 0;
        const GuestAddr value = load<uint32_t>(rdram_, word) + file_;
        store<uint32_t>(rdram_, word, value);
        return inside(value, size) ? value : 0;
    }

    void sound(GuestAddr snd) {
        if (!ok_) return;
        const View<SoundRecord> s(rdram_, snd);
        if (s[SoundRecord::patched] != 0) return;
        s[SoundRecord::patched] = uint8_t{1};
        follow(s.addr_of(SoundRecord::envelope), Envelope::kSize - 2);
        follow(s.addr_of(SoundRecord::keyMap), KeyMap::kSize);
        wave(follow(s.addr_of(SoundRecord::wave), WaveTable::kSize));
    }

    void wave(GuestAddr wave) {
        if (!ok_) return;
        const View<WaveTable> w(rdram_, wave);
        if (w[kWavePatched] != 0) return;
        w[kWavePatched] = uint8_t{1};
        // base is moved by the sample base instead of the file address, and so is not held to the
        // file's bounds.
        w[WaveTable::base] += samples_;
        const uint8_t type = w[WaveTable::type];
        if (type != kWaveAdpcm && type != kWaveRaw16) return;
        if (type == kWaveAdpcm) follow(w.addr_of(WaveTable::book), AdpcmBook::kSize);
        if (w[WaveTable::loop] != 0) follow(w.addr_of(WaveTable::loop), kRawLoopBytes);
    }

    uint8_t* rdram_;
    GuestAddr file_, end_;
    uint32_t samples_;
    bool ok_ = true;
};

// Loads one bank file into the heap and patches it; its first bank, or 0 when refused.
GuestAddr load_bank(uint8_t* rdram, recomp_context* ctx, uint32_t rom, int32_t bytes, uint32_t samples) {
    const GuestAddr buffer = heap_alloc_checked(rdram, AudioHeapRecord, 1, bytes, "a bank file");
    call(AudioDmaCopy, rdram, ctx, {rom, buffer, bytes});
    // Must come before alBnkfNew, which refuses a file whose size it cannot find.
    set_bank_file_bytes(buffer, bytes);
    if (View<BankFile>(rdram, buffer)[BankFile::revision] != kBankRevision) {
        warn("audio bank file at ROM 0x%06X has no bank revision: no instruments", rom);
        return 0;
    }
    if (!bank_file_is_sound(rdram, buffer, bytes)) return 0;
    call(alBnkfNew, rdram, ctx, {buffer, samples});
    if (View<BankFile>(rdram, buffer)[BankFile::bankCount] <= 0) return 0;
    // alBnkfNew returns no status, so success is read off the first bank word: with the buffer at
    // 0x80200000, 0x80200040 is accepted, while a leftover offset of 0x40 lies below the buffer
    // and gives 0.
    const GuestAddr first = load<uint32_t>(rdram, buffer + BankFile::banks);
    // Put back unpatched (its first bank word is still an offset): refused.
    return first >= buffer && first - buffer < static_cast<uint32_t>(bytes) ? first : 0u;
}

}  // namespace

namespace game::audio {

// Replaces the size when the address is already listed, so an address reused for another file does
// not keep the old bounds.
void set_bank_file_bytes(GuestAddr file, int32_t bytes) {
    for (KnownFile& k : known_files) {
        if (k.file == file) {
            k.bytes = bytes;
            return;
        }
    }
    known_files.push_back({file, bytes});
}

// The size test comes first because BankCheck reads the header unchecked and treats the size as
// unsigned; negative sizes end here too.
bool bank_file_is_sound(uint8_t* rdram, GuestAddr file, int32_t bytes) {
    if (bytes < static_cast<int32_t>(BankFile::kSize)) {
        warn("audio bank file at 0x%08X refused: %d bytes", file, bytes);
        return false;
    }
    return BankCheck(rdram, file, bytes, false).file();
}

// Reads the slots as addresses, so the bank has to be patched already. A null bank, a count of 0
// or less, or a list of empty slots gives 0.
GuestAddr first_instrument(uint8_t* rdram, GuestAddr bank) {
    if (bank == 0) return 0;
    const int16_t count = View<InstrumentBank>(rdram, bank)[InstrumentBank::instrumentCount];
    for (int16_t j = 0; j < count; ++j) {
        const GuestAddr inst = load<uint32_t>(rdram, bank + InstrumentBank::instruments + 4u * static_cast<uint32_t>(j));
        if (inst != 0) return inst;
    }
    return 0;
}

}  // namespace game::audio

extern "C" {

void AudioDriver_LoadBanks(uint8_t* rdram, recomp_context* ctx) {
    MusicBank(rdram) = load_bank(rdram, ctx, kMusicBankRom, kMusicBankBytes, kMusicSamplesRom);
    SoundBank(rdram) = load_bank(rdram, ctx, kSoundBankRom, kSoundBankBytes, kSoundSamplesRom);
}

// Works in two reads: the first fetches the count, from which the size of the whole directory is
// worked out for the second.
void AudioDriver_LoadSequences(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr first = heap_alloc_checked(rdram, AudioHeapRecord, 1, 4, "the sequence directory");
    call(AudioDmaCopy, rdram, ctx, {kSequenceFileRom, first, 8});
    int32_t n = View<SeqFileHeader>(rdram, first)[SeqFileHeader::sequenceCount];
    const int64_t bytes = SeqFileHeader::kSize + int64_t{SeqFileHeader::kEntryBytes} * n;
    if (n < 0 || bytes > kSequenceFileBytes) {
        warn("sequence directory refused: %d sequences do not fit the sequence file", n);
        n = 0;
    }
    const GuestAddr header =
        heap_alloc_checked(rdram, AudioHeapRecord, 1, static_cast<int32_t>(SeqFileHeader::kSize + 8u * n),
                           "the sequence directory");
    SequenceDirectory(rdram) = header;
    call(AudioDmaCopy, rdram, ctx, {kSequenceFileRom, header, static_cast<uint32_t>(SeqFileHeader::kSize + 8u * n)});
    // The second read brings the ROM's count back in, so the accepted n is written over it; after
    // a refusal this 0 keeps alSeqFileNew from walking entries that were not loaded.
    View<SeqFileHeader>(rdram, header)[SeqFileHeader::sequenceCount] = static_cast<int16_t>(n);
    call(alSeqFileNew, rdram, ctx, {header, kSequenceFileRom});
    SequenceCount(rdram) = n;
}

void alBnkfNew(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr file = a0(ctx);
    const uint32_t samples = a1(ctx);
    if (View<BankFile>(rdram, file)[BankFile::revision] != kBankRevision) return;
    const int32_t bytes = known_bytes(file);
    if (bytes < 0) {
        warn("audio bank file at 0x%08X refused: its size is not known", file);
        return;
    }
    // A file that is already patched is turned away here as well: its bank words are addresses by
    // then and fail as offsets, so they are not relocated twice.
    if (!bank_file_is_sound(rdram, file, bytes)) return;
    // Records that overlap can still move each other's words while patching: the patched file
    // is checked again, and put back as it was when it no longer holds together.
    std::vector<uint8_t> original(static_cast<size_t>(bytes));
    for (int32_t i = 0; i < bytes; ++i) original[static_cast<size_t>(i)] = load_byte(rdram, file + static_cast<uint32_t>(i));
    Patcher patch(rdram, file, bytes, samples);
    const int16_t banks = View<BankFile>(rdram, file)[BankFile::bankCount];
    for (int16_t i = 0; i < banks && patch.ok(); ++i) {
        patch.bank(patch.relocate_first_bank(file + BankFile::banks + 4u * static_cast<uint32_t>(i)));
    }
    if (!patch.ok()) warn("audio bank file at 0x%08X refused: its records overlap", file);
    // The second check runs only when patching got to the end. Restoring the copy brings back
    // flags and counts as well as pointers.
    if (!patch.ok() || !BankCheck(rdram, file, bytes, true).file()) {
        for (int32_t i = 0; i < bytes; ++i) store_byte(rdram, file + static_cast<uint32_t>(i), original[static_cast<size_t>(i)]);
    }
}

// Patches one instrument and what it reaches; a0 is already an address inside the file in a1, and
// a3 is the sample base. An instrument whose flag is set is left alone.
void static_5_800C82F0(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr file = a1(ctx);
    const int32_t bytes = known_bytes(file);
    if (bytes < 0) {
        warn("audio bank file at 0x%08X: its size is not known, instrument not patched", file);
        return;
    }
    Patcher(rdram, file, bytes, a3(ctx)).instrument(a0(ctx));
}

// Adds a1 to the first word of each entry: 0x20 with a base of 0x1000 becomes 0x1020. Entries
// carry no patched mark, so a second call on the same header would add the base again.
void alSeqFileNew(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr header = a0(ctx);
    const int16_t n = View<SeqFileHeader>(rdram, header)[SeqFileHeader::sequenceCount];
    for (int16_t i = 0; i < n; ++i) {
        store<uint32_t>(rdram, header + SeqFileHeader::entries + SeqFileHeader::kEntryBytes * static_cast<uint32_t>(i),
                        load<uint32_t>(rdram, header + SeqFileHeader::entries +
                                                  SeqFileHeader::kEntryBytes * static_cast<uint32_t>(i)) +
                            a1(ctx));
    }
}

}  // extern "C"
