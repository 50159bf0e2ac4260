#include "game/system/spi.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <vector>

#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/system/sysmem.h"

using namespace game;
namespace guest = recomp::guest;

namespace {

constexpr uint32_t kWindow = 4096;
constexpr uint32_t kMinMatch = 3;
constexpr uint32_t kLongLength = 15;
constexpr uint32_t kLimitedCapacity = 65536;

// For each length code, the distance code below which a match needs byte-wise care: one that
// overlaps the bytes it gives, or (codes 14 and 15, over 16 bytes) any.
constexpr auto kCareBelow = [] {
    std::array<uint32_t, 16> below{};
    for (uint32_t code = 0; code < 16; ++code) below[code] = code + kMinMatch <= 16 ? code + kMinMatch - 1 : 0x1000;
    return below;
}();

void reset_cache(uint32_t (&cache)[16], uint32_t& counter) {
    for (uint32_t i = 0; i < 16; ++i) cache[i] = i;
    counter = 16;
}

// The decoder's state, held in host locals while one asset decodes and written back to the
// guest state afterwards. Every stream read and output write is bounded: a container that
// would step outside its streams or its destination stops the decode.
class Decoder {
public:
    explicit Decoder(uint8_t* rdram) : rdram_(rdram) {
        View<SpiHeader> header = SpiCurrentHeader(rdram);
        method_ = header[SpiHeader::method];
        size_ = header[SpiHeader::size];
        flag_ = SpiFlagCursor(rdram);
        nibble_ = SpiNibbleCursor(rdram);
        byte_ = SpiByteCursor(rdram);
        flag_end_ = SpiFlagStart(rdram) + header[SpiHeader::flag_size];
        nibble_end_ = SpiNibbleStart(rdram) + header[SpiHeader::nibble_size];
        byte_end_ = SpiByteStart(rdram) + header[SpiHeader::byte_size];
        out_ = SpiOutputCursor(rdram);
        out_start_ = SpiOutputStart(rdram);
        reset_cache(cache_, counter_);
    }

    // `bytewise` keeps every step in guest memory as it goes; otherwise the output is decoded
    // into a host-order window and stored once, unless a stream still to be read lies where the
    // output goes (the bytes read would then depend on what was written before them).
    bool run(bool bytewise) {
        if (!guest::is_valid_range(out_start_, size_)) return false;
        if (method_ != '0' && method_ != '1') return copy_stored();
        // The streams are checked once here; reads then only compare against their ends.
        for (auto [start, end] : {std::pair{flag_, flag_end_}, std::pair{nibble_, nibble_end_}, std::pair{byte_, byte_end_}}) {
            if (end > start && !guest::is_valid_range(start, end - start)) return false;
        }
        if (out_ - out_start_ >= size_) return true;
        if (!bytewise && !streams_in_output() && streams_fit()) return run_windowed();
        while (out_ - out_start_ < size_) {
            if (!token()) return false;
        }
        return true;
    }

    void write_back() const {
        SpiFlagCursor(rdram_) = flag_;
        SpiNibbleCursor(rdram_) = nibble_;
        SpiByteCursor(rdram_) = byte_;
        SpiOutputCursor(rdram_) = out_;
        SpiFlagBitPosition(rdram_) = bit_position_;
        SpiNibbleHalf(rdram_) = nibble_half_;
        for (uint32_t i = 0; i < 16; ++i) SpiLiteralCache(rdram_, i) = cache_[i];
        SpiCacheCounter(rdram_) = counter_;
    }

private:
    // Streams far longer than the output (only a damaged container has them) are read in place
    // rather than copied whole.
    bool streams_fit() const {
        const uint64_t room = size_ - (out_ - out_start_);
        const uint64_t flags = flag_end_ > flag_ ? flag_end_ - flag_ : 0;
        const uint64_t nibbles = nibble_end_ > nibble_ ? nibble_end_ - nibble_ : 0;
        const uint64_t bytes = byte_end_ > byte_ ? byte_end_ - byte_ : 0;
        return flags + nibbles + bytes <= 2 * room + 65536;
    }

    bool streams_in_output() const {
        const GuestAddr out_end = out_start_ + size_;
        for (auto [start, end] : {std::pair{flag_, flag_end_}, std::pair{nibble_, nibble_end_}, std::pair{byte_, byte_end_}}) {
            if (end > start && start < out_end && out_ < end) return true;
        }
        return false;
    }

    // The same code as token() and its readers, on host copies of the streams (in stream order)
    // and a host-order window holding the last 4 KiB already produced and everything this call
    // produces, stored to guest memory once. Literals go in runs: the flag bits are read up to 57
    // at a time and a run of literal flags copies that many bytes without a branch per token.
    // The flag stream is followed as a count of bits read; the guest cursors come back from it.
    bool run_windowed() {
        constexpr uint32_t kSlack = 16;  // copies may run up to 15 bytes past their end
        const uint32_t produced = out_ - out_start_;
        const uint32_t room = size_ - produced;
        const uint32_t history = produced < kWindow ? produced : kWindow;
        const uint32_t flag_count = flag_end_ > flag_ ? flag_end_ - flag_ : 0;
        const uint32_t nibble_count = nibble_end_ > nibble_ ? nibble_end_ - nibble_ : 0;
        const uint32_t byte_count = byte_end_ > byte_ ? byte_end_ - byte_ : 0;
        // Each token takes a flag bit and gives one byte, or takes two or more bytes of the byte
        // stream and gives at most 255 per byte taken: a damaged header's size costs no more.
        const uint64_t reachable = 8 * uint64_t{flag_count} + 255 * uint64_t{byte_count};
        const uint32_t limit = reachable < room ? static_cast<uint32_t>(reachable) : room;

        // The byte stream follows the window in one buffer, so that a token's source is an
        // offset into it whichever kind the token is.
        thread_local std::vector<uint8_t> window, flags, nibbles;
        auto fit = [](std::vector<uint8_t>& v, size_t n) {
            if (v.size() < n) v.resize(n);
        };
        const size_t byte_offset = size_t{history} + limit + kSlack;
        fit(window, byte_offset + byte_count + kSlack);
        fit(flags, size_t{flag_count} + kSlack);
        fit(nibbles, size_t{nibble_count} + kSlack);
        // Bits past the flag stream read as match flags; the count of bits stops them.
        std::memset(flags.data() + flag_count, 0, kSlack);
        guest::copy_from_guest(rdram_, window.data(), out_ - history, history);
        guest::copy_from_guest(rdram_, flags.data(), flag_, flag_count);
        guest::copy_from_guest(rdram_, nibbles.data(), nibble_, nibble_count);
        guest::copy_from_guest(rdram_, window.data() + byte_offset, byte_, byte_count);
        uint8_t* const base = window.data();
        uint8_t* const start = base + history;
        const uint8_t* const flag_data = flags.data();
        const uint8_t* const nibble_data = nibbles.data();
        const uint8_t* const byte_data = base + byte_offset;

        const uint64_t flag_bits = uint64_t{flag_count} * 8;
        uint64_t bit = 0;  // flag bits read
        bool flag_missing = false;
        uint32_t byte = 0;  // stream bytes read
        uint32_t nibble = 0;  // nibbles read (the stream's cursor starts on a whole byte)
        const uint32_t nibble_total = nibble_count * 2;
        uint32_t counter = counter_;
        uint32_t cache[32];  // entries 16 on take the stores of literals that do not enter the cache
        for (uint32_t i = 0; i < 16; ++i) cache[i] = cache_[i];
        const bool cached = method_ == '1';
        uint32_t done = 0;

        // The next up to 57 flag bits, first one highest.
        auto peek_flags = [&] {
            uint64_t word;
            std::memcpy(&word, flag_data + (bit >> 3), 8);
            return __builtin_bswap64(word) << (bit & 7);
        };
        auto next_byte = [&](uint32_t& value) {
            if (byte >= byte_count) return false;
            value = byte_data[byte++];
            return true;
        };
        auto nibble_at = [&](uint32_t n) { return (nibble_data[n >> 1] >> ((~n & 1u) * 4)) & 0x0Fu; };
        auto match = [&] {
            uint32_t b0 = 0, b1 = 0;
            if (!next_byte(b0) || !next_byte(b1)) return false;
            uint32_t length = b0 >> 4;
            const uint32_t distance = ((b0 & 0x0Fu) << 8 | b1) + 1;
            if (length == kLongLength) {
                uint32_t ext = 255;
                while (ext == 255) {
                    if (!next_byte(ext)) return false;
                    length += ext;
                }
            }
            length += kMinMatch;
            if (distance > produced + done) return false;
            const uint32_t copied = length < room - done ? length : room - done;
            copy_match(start + done, distance, copied);
            done += copied;
            return copied == length;
        };
        // Up to 28 literals of either kind from one look at the flags (1 then 1: a byte that
        // enters the cache; 1 then 0: a nibble naming a cache entry), chosen without a branch.
        // Stops before a match, the flags' end, the output's end or a literal whose stream is
        // used up; returns how many it decoded.
        auto cached_literals = [&](uint64_t ahead, uint64_t usable) {
            uint32_t used = 0, count = 0;
            while ((ahead >> 63) != 0 && used + 2 <= usable && done < room) {
                const uint32_t from_byte = static_cast<uint32_t>(ahead >> 62) & 1u;
                if (from_byte ? byte >= byte_count : nibble >= nibble_total) break;
                const uint32_t read = byte_data[byte];
                const uint32_t slot = counter & 15u;
                const uint32_t value = from_byte ? read : cache[nibble_at(nibble)];
                cache[slot] = from_byte ? read : cache[slot];
                start[done++] = static_cast<uint8_t>(value);
                counter += from_byte;
                byte += from_byte;
                nibble += from_byte ^ 1u;
                ahead <<= 2;
                used += 2;
                ++count;
            }
            bit += used;
            return count;
        };

        // cached_literals for the usual case, where every literal of the run has its stream byte
        // or nibble and its place in the output: the count is known before the first one, and
        // each literal takes both reads and keeps one without a branch on its kind (which the
        // text-like data makes unpredictable). False, having done nothing, otherwise.
        auto fast_cached_literals = [&](uint64_t ahead, uint64_t usable) {
            constexpr uint64_t kFirstBits = 0xAAAAAAAAAAAAAAAAull;
            uint32_t n = static_cast<uint32_t>(__builtin_clzll((~ahead & kFirstBits) | 1u)) / 2;
            if (n > usable / 2) n = static_cast<uint32_t>(usable / 2);
            // Either stream could give every literal: near their ends the careful loop decides.
            if (n == 0 || n > room - done || n > byte_count - byte || n > nibble_total - nibble) return false;
            uint32_t b = byte, nb = nibble, c = counter;
            uint8_t* out = start + done;
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t from_byte = static_cast<uint32_t>(ahead >> 62) & 1u;
                const uint32_t keep_byte = 0u - from_byte;
                const uint32_t read = byte_data[b];
                const uint32_t named = cache[(nibble_data[nb >> 1] >> ((~nb & 1u) * 4)) & 0x0Fu];
                cache[from_byte != 0 ? (c & 15u) : 16u] = read;
                out[i] = static_cast<uint8_t>((read & keep_byte) | (named & ~keep_byte));
                c += from_byte;
                b += from_byte;
                nb += from_byte ^ 1u;
                ahead <<= 2;
            }
            byte = b;
            nibble = nb;
            counter = c;
            done += n;
            bit += 2 * uint64_t{n};
            return true;
        };

        // The careful-path test of a match, as its sign bit: a length past 16, a match overlapping
        // the bytes it gives (a chunk would read some before they are written), or, while the
        // window holds the whole output (not `Far`), one reaching before it. One look-up by the
        // length code stands for the first two.
        auto needs_care = []<bool Far>(uint32_t v, uint32_t out) {
            uint32_t careful = (v & 0x0FFFu) - kCareBelow[v >> 12];
            if constexpr (!Far) careful |= out - ((v & 0x0FFFu) + 1);
            return careful;
        };

        // The cached method's tokens decoded alike, without a branch on the kind (which the
        // text-like data makes unpredictable): each copies 16 bytes to the output, from the byte
        // stream for a literal or from the output for a match, a cached literal's byte going
        // first, and the output advances by the token's length. Runs in blocks while the streams
        // and the window hold a whole block of the longest such tokens; stops before a match that
        // needs the careful path, which the loop below then decodes. `Far`: the output already
        // holds a whole window, so no distance reaches before it.
        auto cached_tokens = [&]<bool Far>() {
            constexpr uint32_t kBlock = 15;  // the flags and nibbles of one look
            // Each token writes at most 17 bytes from where it starts and gives at most 16.
            while (flag_bits - bit >= 2 * kBlock && byte_count - byte >= 2 * kBlock && limit - done >= 16 * kBlock + 1 &&
                   nibble_total - nibble >= kBlock && (Far || produced + done < kWindow)) {
                // A set bit below the flags (and the nibbles) the block can use: the count of
                // those read comes back from where it has moved to.
                uint64_t ahead = (peek_flags() & ~uint64_t{0xFFFFFFFF}) | 0x80000000u;
                uint64_t word;
                std::memcpy(&word, nibble_data + (nibble >> 1), 8);
                uint64_t named_ahead = ((__builtin_bswap64(word) << ((nibble & 1u) * 4)) & ~uint64_t{0xF}) | 8u;
                const uint32_t first_byte = static_cast<uint32_t>(byte_offset) + byte;
                uint32_t b = first_byte, c = counter, out = history + done;
                bool stopped = false;
#pragma GCC unroll 15
                for (uint32_t k = 0; k < kBlock; ++k) {
                    const uint32_t literal = static_cast<uint32_t>(ahead >> 63);
                    uint16_t pair;
                    std::memcpy(&pair, base + b, 2);
                    const uint32_t v = __builtin_bswap16(pair);  // the match's two bytes
                    if (((needs_care.template operator()<Far>(v, out) & (literal - 1u)) >> 31) != 0) {
                        stopped = true;
                        break;
                    }
                    const uint32_t is_match = literal - 1u;
                    const uint32_t back = (v & 0x0FFFu) + 1;
                    // Even odds: the compiler then selects rather than branching on the kind.
                    const uint32_t from = __builtin_expect_with_probability(literal != 0, true, 0.5) ? b : out - back;
                    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + from));
                    const uint32_t second = static_cast<uint32_t>(ahead >> 62) & 1u;
                    const uint32_t from_byte = literal & second;
                    const uint32_t from_cache = literal ^ from_byte;
                    // The named byte goes first; the chunk lands on it, or for a literal from the
                    // cache one byte after it.
                    base[out] = static_cast<uint8_t>(cache[named_ahead >> 60]);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(base + out + from_cache), chunk);
                    // Only a byte literal enters the cache; the others' stores go to spare entries.
                    cache[(c & 15u) | (from_byte ^ 1u) << 4] = pair & 0xFFu;
                    c += from_byte;
                    named_ahead <<= 4 * from_cache;
                    out += 1 + (((v >> 12) + kMinMatch - 1) & is_match);
                    b += 2 - literal - from_cache;
                    ahead <<= 1 + literal;
                }
                bit += static_cast<uint32_t>(__builtin_ctzll(ahead)) - 31;
                byte += b - first_byte;
                nibble += (static_cast<uint32_t>(__builtin_ctzll(named_ahead)) - 3) / 4;
                counter = c;
                done = out - history;
                if (stopped) break;
            }
        };

        // The next up to 57 flag bits, first one lowest: the match flags are then the clear bits,
        // taken one after another from the bottom, and the literal run before each is the gap to
        // the one before it; no sequence waits on counting the one before it.
        auto peek_flags_reversed = [&] {
            uint64_t word;
            std::memcpy(&word, flag_data + (bit >> 3), 8);
            word = (word >> 1 & 0x5555555555555555ull) | (word & 0x5555555555555555ull) << 1;
            word = (word >> 2 & 0x3333333333333333ull) | (word & 0x3333333333333333ull) << 2;
            word = (word >> 4 & 0x0F0F0F0F0F0F0F0Full) | (word & 0x0F0F0F0F0F0F0F0Full) << 4;
            return word >> (bit & 7);
        };

        // The plain method in sequences: a run of up to 16 literals and the match after it, each
        // one 16-byte copy (from the byte stream, then from the output), with no branch on how
        // long the run is. Up to eight sequences whose flags lie inside one look at the flags.
        // Stops before a longer run or a match that needs the careful path, having decoded the
        // run before it.
        auto plain_sequences = [&]<bool Far>() {
            constexpr uint32_t kSequences = 8;
            constexpr uint32_t kRun = 16;
            constexpr uint32_t kBits = 57;
            // A sequence takes at most 18 stream bytes and gives at most 32, writing 16 past that.
            while (flag_bits - bit >= kBits && byte_count - byte >= kSequences * (kRun + 2) &&
                   limit - done >= kSequences * 2 * kRun + kRun && (Far || produced + done < kWindow)) {
                // Bits past the 57 read as set, so no match is found there.
                uint64_t matches = ~peek_flags_reversed() & (~uint64_t{0} >> (64 - kBits));
                const uint32_t first_byte = static_cast<uint32_t>(byte_offset) + byte;
                uint32_t b = first_byte, out = history + done, used = 0;
                bool stopped = false;
                for (uint32_t k = 0; k < kSequences; ++k) {
                    // The match flag's place; with none left in this look the loop below takes
                    // the literals.
                    if (matches == 0) {
                        stopped = true;
                        break;
                    }
                    const uint32_t at = static_cast<uint32_t>(__builtin_ctzll(matches));
                    matches &= matches - 1;
                    const uint32_t run = at - used;
                    if (run > kRun) {
                        stopped = true;
                        break;
                    }
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(base + out),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + b)));
                    out += run;
                    b += run;
                    uint16_t pair;
                    std::memcpy(&pair, base + b, 2);
                    const uint32_t v = __builtin_bswap16(pair);
                    if ((needs_care.template operator()<Far>(v, out) >> 31) != 0) {
                        used = at;
                        stopped = true;
                        break;
                    }
                    const uint32_t back = (v & 0x0FFFu) + 1;
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(base + out),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + out - back)));
                    out += (v >> 12) + kMinMatch;
                    b += 2;
                    used = at + 1;
                }
                bit += used;
                byte += b - first_byte;
                done = out - history;
                if (stopped) return;
            }
        };

        bool ok = true;
        while (done < room) {
            const bool far = produced + done >= kWindow;
            if (cached) {
                far ? cached_tokens.template operator()<true>() : cached_tokens.template operator()<false>();
            } else {
                far ? plain_sequences.template operator()<true>() : plain_sequences.template operator()<false>();
            }
            if (done >= room) break;
            if (bit >= flag_bits) {
                flag_missing = true;
                ok = false;
                break;
            }
            const uint64_t ahead = peek_flags();
            const uint64_t left = flag_bits - bit;
            if ((ahead >> 63) == 0) {
                ++bit;
                if (!match()) {
                    ok = false;
                    break;
                }
                continue;
            }
            if (!cached) {
                // A run of literals: as many as the flags, the output and the byte stream allow.
                uint64_t run = static_cast<uint32_t>(__builtin_clzll(~ahead | 0x7Fu));  // at most 57
                if (run > left) run = left;
                if (run > room - done) run = room - done;
                const bool whole = run <= byte_count - byte;
                if (!whole) run = byte_count - byte;
                for (uint32_t i = 0; i < run; i += 8) std::memcpy(start + done + i, byte_data + byte + i, 8);
                byte += static_cast<uint32_t>(run);
                done += static_cast<uint32_t>(run);
                // The literal that found the byte stream used up has read its flag.
                bit += run + (whole ? 0 : 1);
                if (!whole) {
                    ok = false;
                    break;
                }
                continue;
            }
            const uint64_t usable = left < 57 ? left : 57;
            if (fast_cached_literals(ahead, usable)) continue;
            if (cached_literals(ahead, usable) != 0) continue;
            // The first literal alone: its second flag or its stream is missing.
            if (left < 2) {
                bit += 1;
                flag_missing = true;
                ok = false;
                break;
            }
            bit += 2;
            ok = false;
            break;
        }
        guest::copy_to_guest(rdram_, out_, start, done);
        out_ += done;
        byte_ += byte;
        nibble_ += nibble / 2;
        nibble_half_ = nibble & 1u;
        // The cursor advances when the bit after a whole byte is read, as next_flag() does.
        if (flag_missing) {
            flag_ += static_cast<uint32_t>(bit / 8);
            bit_position_ = 0;
        } else if (bit != 0) {
            flag_ += static_cast<uint32_t>((bit - 1) / 8);
            bit_position_ = static_cast<uint32_t>((bit - 1) % 8 + 1);
        }
        counter_ = counter;
        for (uint32_t i = 0; i < 16; ++i) cache_[i] = cache[i];
        return ok;
    }

    // Copies a match in whole chunks that only read bytes already written: a match nearer than
    // a chunk repeats its first `distance` bytes, so after one copy at a multiple of the distance
    // of at least 8 the rest copies from that many bytes back. May write up to 15 bytes past
    // the match, which the bytes after it overwrite (or the window's slack takes).
    static void copy_match(uint8_t* out, uint32_t distance, uint32_t length) {
        const uint8_t* from = out - distance;
        if (distance >= 16) {
            for (uint32_t i = 0; i < length; i += 16) std::memcpy(out + i, from + i, 16);
            return;
        }
        uint32_t step = distance, i = 0;
        if (distance < 8) {
            step = (8 + distance - 1) / distance * distance;
            const uint32_t head = length < step ? length : step;
            for (; i < head; ++i) out[i] = from[i];
        }
        for (; i < length; i += 8) std::memcpy(out + i, out + i - step, 8);
    }

    bool copy_stored() {
        const GuestAddr src = SpiReadCursor(rdram_);
        if (!guest::is_valid_range(src, size_)) return false;
        guest::copy_within_guest(rdram_, out_start_, src, size_);
        out_ = out_start_ + size_;
        return true;
    }

    bool token() {
        uint32_t bit = 0;
        if (!next_flag(bit)) return false;
        if (method_ == '0') return bit ? literal(false) : match();
        if (!bit) return match();
        if (!next_flag(bit)) return false;
        if (bit) return literal(true);
        uint32_t index = 0;
        if (!next_nibble(index)) return false;
        return emit(static_cast<uint8_t>(cache_[index]));
    }

    bool literal(bool cache_it) {
        uint8_t value = 0;
        if (!next_byte(value)) return false;
        if (cache_it) cache_[counter_++ & 15u] = value;
        return emit(value);
    }

    bool match() {
        uint8_t b0 = 0, b1 = 0;
        if (!next_byte(b0) || !next_byte(b1)) return false;
        uint32_t length = b0 >> 4;
        const uint32_t distance = ((b0 & 0x0Fu) << 8 | b1) + 1;
        if (length == kLongLength) {
            uint8_t ext = 255;
            while (ext == 255) {
                if (!next_byte(ext)) return false;
                length += ext;
            }
        }
        length += kMinMatch;
        const uint32_t produced = out_ - out_start_;
        if (distance > produced) return false;
        // A match that runs past the declared size still fills the destination up to its end;
        // only the overshoot is dropped (and the asset reported as damaged).
        const uint32_t room = size_ - produced;
        const uint32_t copied = length < room ? length : room;
        // Byte by byte: a match may overlap the bytes it produces.
        for (uint32_t i = 0; i < copied; ++i, ++out_) {
            guest::raw_store_u8(rdram_, out_, guest::raw_load_u8(rdram_, out_ - distance));
        }
        return copied == length;
    }

    bool emit(uint8_t value) {
        guest::raw_store_u8(rdram_, out_++, value);
        return true;
    }

    bool read_stream(GuestAddr cursor, GuestAddr end, uint8_t& value) const {
        if (cursor >= end) return false;
        value = guest::raw_load_u8(rdram_, cursor);
        return true;
    }

    bool next_flag(uint32_t& bit) {
        if (bit_position_ == 8) {
            bit_position_ = 0;
            ++flag_;
        }
        uint8_t current = 0;
        if (!read_stream(flag_, flag_end_, current)) return false;
        bit = (current & (0x80u >> bit_position_)) != 0;
        ++bit_position_;
        return true;
    }

    bool next_nibble(uint32_t& value) {
        uint8_t current = 0;
        if (!read_stream(nibble_, nibble_end_, current)) return false;
        if (nibble_half_ == 0) {
            nibble_half_ = 1;
            value = current >> 4;
        } else {
            ++nibble_;
            nibble_half_ = 0;
            value = current & 0x0Fu;
        }
        return true;
    }

    bool next_byte(uint8_t& value) {
        if (!read_stream(byte_, byte_end_, value)) return false;
        ++byte_;
        return true;
    }

    uint8_t* rdram_;
    uint8_t method_;
    uint32_t size_;
    GuestAddr flag_, nibble_, byte_, flag_end_, nibble_end_, byte_end_, out_, out_start_;
    uint32_t bit_position_ = 0, nibble_half_ = 0;
    uint32_t cache_[16];
    uint32_t counter_ = 16;
};

// Decodes the header and stream cursors of a container loaded at buf. Returns false when the
// container's own sizes do not fit the `loaded` bytes it came in.
bool open_container(uint8_t* rdram, GuestAddr buf, uint32_t loaded, GuestAddr dst) {
    guest::copy_within_guest(rdram, SpiCurrentHeader.addr, buf, 8);
    GuestAddr read = buf + 8;
    View<SpiHeader> header = SpiCurrentHeader(rdram);
    const uint8_t method = header[SpiHeader::method];
    uint64_t needed = 8;
    if (method != 'N') {
        guest::copy_within_guest(rdram, SpiCurrentHeader.addr + 8, read, 12);
        read += 12;
        const uint64_t streams = uint64_t{header[SpiHeader::flag_size]} + header[SpiHeader::nibble_size] +
                                 header[SpiHeader::byte_size];
        needed = (method == '0' || method == '1') ? 20 + streams : 20 + uint64_t{header[SpiHeader::size]};
        SpiFlagCursor(rdram) = read;
        SpiNibbleCursor(rdram) = read + header[SpiHeader::flag_size];
        SpiByteCursor(rdram) = SpiNibbleCursor(rdram) + header[SpiHeader::nibble_size];
        SpiFlagStart(rdram) = SpiFlagCursor(rdram).get();
        SpiNibbleStart(rdram) = SpiNibbleCursor(rdram).get();
        SpiByteStart(rdram) = SpiByteCursor(rdram).get();
    } else {
        needed = 8 + uint64_t{header[SpiHeader::size]};
    }
    SpiReadCursor(rdram) = read;
    SpiContainerStart(rdram) = buf;
    SpiOutputCursor(rdram) = dst;
    SpiOutputStart(rdram) = dst;
    return needed <= loaded;
}

bool decode(uint8_t* rdram, bool bytewise) {
    Decoder decoder(rdram);
    const bool ok = decoder.run(bytewise);
    decoder.write_back();
    return ok;
}

// Loads the container at `rom` (n bytes) into a heap buffer and decodes it to dst.
int32_t decompress_asset(uint8_t* rdram, recomp_context* ctx, uint32_t rom, uint32_t n, GuestAddr dst,
                         uint32_t capacity) {
    // A load size of -1 is what Spi_GetHeader answers for a missing magic.
    if (n < 8 || n > kRamEnd - 0x80000000u) {
        warn("Spi: refused load size %d for ROM 0x%08X", static_cast<int32_t>(n), rom);
        return -1;
    }
    const GuestAddr buf = static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {n + 16}));
    if (buf == 0) return -1;
    call(SysMem_DmaCopy, rdram, ctx, {rom, buf, (n + 7u) & ~7u});
    const bool fits = open_container(rdram, buf, n, dst);
    const uint32_t size = SpiCurrentHeader(rdram)[SpiHeader::size];
    if (size > capacity) {
        call(SysMem_Free, rdram, ctx, {buf});
        return -1;
    }
    const bool ok = fits && decode(rdram, false);
    call(SysMem_Free, rdram, ctx, {buf});
    if (!ok) {
        warn("Spi: container at ROM 0x%08X does not fit its streams or its destination", rom);
        return kSpiCorrupt;
    }
    return 0;
}

// ---- encoder -------------------------------------------------------------------------------

class Encoder {
public:
    explicit Encoder(uint8_t* rdram) : rdram_(rdram) {
        src_ = SpiReadCursor(rdram);
        src_start_ = SpiContainerStart(rdram);
        flag_ = SpiFlagCursor(rdram);
        nibble_ = SpiNibbleCursor(rdram);
        byte_ = SpiByteCursor(rdram);
        reset_cache(cache_, counter_);
    }

    void run(bool plain, uint32_t size) {
        guest::check_range(src_start_, uint64_t{src_ - src_start_} + size);
        uint32_t remaining = size;
        while (remaining > 0) {
            const uint32_t window = std::min(src_ - src_start_, kWindow);
            uint32_t best = 0, best_distance = 0;
            for (uint32_t d = window; d >= 1; --d) {
                const uint32_t length = equal_run(src_, src_ - d, remaining);
                if (length > best) {
                    best = length;
                    best_distance = d;
                }
            }
            if (best < kMinMatch) {
                const uint8_t value = guest::raw_load_u8(rdram_, src_);
                put_flag(1);
                if (plain) {
                    put_byte(value);
                } else {
                    const int32_t index = lookup(value);
                    if (index >= 0) {
                        put_flag(0);
                        put_nibble(static_cast<uint32_t>(index));
                    } else {
                        put_flag(1);
                        put_byte(value);
                    }
                }
                ++src_;
                --remaining;
            } else {
                put_flag(0);
                put_match(best_distance - 1, best - kMinMatch);
                src_ += best;
                remaining -= best;
            }
        }
        close_flags();
        if (nibble_half_ == 1) ++nibble_;
    }

    void write_back() const {
        SpiReadCursor(rdram_) = src_;
        SpiFlagCursor(rdram_) = flag_;
        SpiNibbleCursor(rdram_) = nibble_;
        SpiByteCursor(rdram_) = byte_;
        SpiFlagBitPosition(rdram_) = bit_position_;
        SpiNibbleHalf(rdram_) = nibble_half_;
        for (uint32_t i = 0; i < 16; ++i) SpiLiteralCache(rdram_, i) = cache_[i];
        SpiCacheCounter(rdram_) = counter_;
    }

private:
    uint32_t equal_run(GuestAddr a, GuestAddr b, uint32_t limit) const {
        uint32_t n = 0;
        while (n < limit && guest::raw_load_u8(rdram_, a + n) == guest::raw_load_u8(rdram_, b + n)) ++n;
        return n;
    }

    int32_t lookup(uint8_t value) {
        const uint32_t searched = std::min(counter_, 15u);
        for (uint32_t i = 0; i < searched; ++i) {
            if (cache_[i] == value) return static_cast<int32_t>(i);
        }
        cache_[counter_++ & 15u] = value;
        return -1;
    }

    void put_match(uint32_t distance_code, uint32_t length_code) {
        const uint8_t high = static_cast<uint8_t>((distance_code >> 8) & 0x0Fu);
        if (length_code <= 14) {
            put_byte(static_cast<uint8_t>(length_code << 4 | high));
            put_byte(static_cast<uint8_t>(distance_code));
            return;
        }
        put_byte(static_cast<uint8_t>(0xF0u | high));
        put_byte(static_cast<uint8_t>(distance_code));
        uint32_t rest = length_code - kLongLength;
        while (rest > 254) {
            put_byte(255);
            rest -= 255;
        }
        put_byte(static_cast<uint8_t>(rest));
    }

    void put_flag(uint32_t bit) {
        if (bit_position_ == 8) {
            bit_position_ = 0;
            ++flag_;
        }
        const uint8_t current = load_byte(rdram_, flag_);
        store_byte(rdram_, flag_, static_cast<uint8_t>(current << 1 | bit));
        ++bit_position_;
    }

    void close_flags() {
        while (bit_position_ < 8) {
            store_byte(rdram_, flag_, static_cast<uint8_t>(load_byte(rdram_, flag_) << 1));
            ++bit_position_;
        }
        ++flag_;
        bit_position_ = 0;
    }

    void put_nibble(uint32_t value) {
        if (nibble_half_ == 0) {
            store_byte(rdram_, nibble_, static_cast<uint8_t>(value << 4));
            nibble_half_ = 1;
        } else {
            store_byte(rdram_, nibble_, static_cast<uint8_t>(load_byte(rdram_, nibble_) | (value & 0x0Fu)));
            ++nibble_;
            nibble_half_ = 0;
        }
    }

    void put_byte(uint8_t value) { store_byte(rdram_, byte_++, value); }

    uint8_t* rdram_;
    GuestAddr src_, src_start_, flag_, nibble_, byte_;
    uint32_t bit_position_ = 0, nibble_half_ = 0;
    uint32_t cache_[16];
    uint32_t counter_ = 16;
};

void free_all(uint8_t* rdram, recomp_context* ctx, std::initializer_list<GuestAddr> blocks) {
    for (GuestAddr b : blocks) {
        if (b != 0) call(SysMem_Free, rdram, ctx, {b});
    }
}

}  // namespace

bool game::spi_decode_bytewise(uint8_t* rdram) { return decode(rdram, true); }

extern "C" {

void Spi_GetHeader(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t rom = a0(ctx);
    call(SysMem_DmaCopy, rdram, ctx, {rom, SpiCurrentHeader.addr, SpiHeader::kSize});
    View<SpiHeader> header = SpiCurrentHeader(rdram);
    const GuestAddr h = header.addr();
    if (load_byte(rdram, h) != 'S' || load_byte(rdram, h + 1) != 'P' || load_byte(rdram, h + 2) != 'I') {
        return set_v0(ctx, -1);
    }
    if (header[SpiHeader::method] == 'N') return set_v0_u(ctx, 20 + header[SpiHeader::size]);
    set_v0_u(ctx, 20 + header[SpiHeader::flag_size] + header[SpiHeader::nibble_size] + header[SpiHeader::byte_size]);
}

void Spi_DecompressAsset(uint8_t* rdram, recomp_context* ctx) {
    set_v0(ctx, decompress_asset(rdram, ctx, a0(ctx), a1(ctx), a2(ctx), 0xFFFFFFFFu));
}

void Spi_LimitedDecompress(uint8_t* rdram, recomp_context* ctx) {
    set_v0(ctx, decompress_asset(rdram, ctx, a0(ctx), a1(ctx), ScratchBuffer64K, kLimitedCapacity));
}

void Spi_Decompress(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, decode(rdram, false) ? 0 : kSpiCorrupt); }

void func_800C0328(uint8_t* rdram, recomp_context* ctx) {
    if (SpiFlagBitPosition(rdram) == 8) {
        SpiFlagBitPosition(rdram) = 0u;
        SpiFlagCursor(rdram) += 1u;
    }
    const uint32_t position = SpiFlagBitPosition(rdram);
    const uint8_t current = load_byte(rdram, SpiFlagCursor(rdram));
    SpiFlagBitPosition(rdram) = position + 1;
    set_v0(ctx, (current & (0x80u >> position)) != 0 ? 1 : 0);
}

void func_800C01D4(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t current = load_byte(rdram, SpiNibbleCursor(rdram));
    if (SpiNibbleHalf(rdram) == 0) {
        SpiNibbleHalf(rdram) = 1u;
        return set_v0(ctx, current >> 4);
    }
    SpiNibbleCursor(rdram) += 1u;
    SpiNibbleHalf(rdram) = 0u;
    set_v0(ctx, current & 0x0F);
}

void func_800C0534(uint8_t* rdram, recomp_context* ctx) { set_v0_u(ctx, SpiLiteralCache(rdram, a0(ctx) & 15u)); }

void func_800C055C(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t counter = SpiCacheCounter(rdram);
    SpiLiteralCache(rdram, counter & 15u) = a0(ctx) & 0xFFu;
    SpiCacheCounter(rdram) = counter + 1;
}

void Spi_Compress(uint8_t* rdram, recomp_context* ctx) {
    Encoder encoder(rdram);
    encoder.run(a0(ctx) != 0, a1(ctx));
    encoder.write_back();
}

void Spi_CompressionTest(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr src = a0(ctx);
    const uint32_t size = a1(ctx);
    const uint32_t plain = a2(ctx);
    // Only 1 and 0 give a container whose header agrees with its streams, and the closed flag
    // stream needs at least one byte of room.
    if ((plain != 0 && plain != 1) || size == 0) return set_v0(ctx, 0);
    const GuestAddr nibbles = static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {size}));
    const GuestAddr bytes = nibbles ? static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {size})) : 0;
    const GuestAddr flags = bytes ? static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {size})) : 0;
    if (flags == 0) {
        free_all(rdram, ctx, {nibbles, bytes});
        return set_v0(ctx, 0);
    }
    SpiReadCursor(rdram) = src;
    SpiContainerStart(rdram) = src;
    SpiNibbleCursor(rdram) = nibbles;
    SpiNibbleStart(rdram) = nibbles;
    SpiByteCursor(rdram) = bytes;
    SpiByteStart(rdram) = bytes;
    SpiFlagCursor(rdram) = flags;
    SpiFlagStart(rdram) = flags;
    call(Spi_Compress, rdram, ctx, {plain, size});

    View<SpiHeader> header = SpiCurrentHeader(rdram);
    const GuestAddr h = header.addr();
    store_byte(rdram, h, 'S');
    store_byte(rdram, h + 1, 'P');
    store_byte(rdram, h + 2, 'I');
    header[SpiHeader::method] = static_cast<uint8_t>(plain == 1 ? '0' : '1');
    header[SpiHeader::size] = size;
    const uint32_t flag_size = SpiFlagCursor(rdram) - flags;
    const uint32_t nibble_size = SpiNibbleCursor(rdram) - nibbles;
    const uint32_t byte_size = SpiByteCursor(rdram) - bytes;
    header[SpiHeader::flag_size] = flag_size;
    header[SpiHeader::nibble_size] = nibble_size;
    header[SpiHeader::byte_size] = byte_size;

    const uint32_t total = SpiHeader::kSize + flag_size + nibble_size + byte_size;
    const GuestAddr first = static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {total}));
    if (first == 0) {
        free_all(rdram, ctx, {nibbles, bytes, flags});
        return set_v0(ctx, 0);
    }
    GuestAddr out = first;
    auto append = [&](GuestAddr from, uint32_t n) {
        call(SysMem_Copy8, rdram, ctx, {out, from, n});
        out += n;
    };
    append(h, SpiHeader::kSize);
    append(flags, flag_size);
    append(nibbles, nibble_size);
    append(bytes, byte_size);
    free_all(rdram, ctx, {nibbles, bytes, flags});

    const GuestAddr second = static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {total}));
    if (second == 0) {
        free_all(rdram, ctx, {first});
        return set_v0(ctx, 0);
    }
    call(SysMem_Copy8, rdram, ctx, {second, first, total});
    free_all(rdram, ctx, {first});
    set_v0_u(ctx, second);
}

void func_800C0278(uint8_t* rdram, recomp_context* ctx) {
    if (SpiFlagBitPosition(rdram) == 8) {
        SpiFlagBitPosition(rdram) = 0u;
        SpiFlagCursor(rdram) += 1u;
    }
    const GuestAddr cursor = SpiFlagCursor(rdram);
    store_byte(rdram, cursor, static_cast<uint8_t>(load_byte(rdram, cursor) << 1 | (a0(ctx) & 1u)));
    SpiFlagBitPosition(rdram) += 1u;
}

void func_800C03C8(uint8_t* rdram, recomp_context*) {
    const GuestAddr cursor = SpiFlagCursor(rdram);
    for (uint32_t p = SpiFlagBitPosition(rdram); p < 8; ++p) {
        store_byte(rdram, cursor, static_cast<uint8_t>(load_byte(rdram, cursor) << 1));
    }
    SpiFlagCursor(rdram) = cursor + 1;
    SpiFlagBitPosition(rdram) = 0u;
}

void func_800C0108(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr cursor = SpiNibbleCursor(rdram);
    const uint32_t v = a0(ctx);
    if (SpiNibbleHalf(rdram) == 0) {
        store_byte(rdram, cursor, static_cast<uint8_t>(v << 4));
        SpiNibbleHalf(rdram) = 1u;
        return;
    }
    store_byte(rdram, cursor, static_cast<uint8_t>(load_byte(rdram, cursor) | (v & 0x0Fu)));
    SpiNibbleCursor(rdram) = cursor + 1;
    SpiNibbleHalf(rdram) = 0u;
}

void func_800C0194(uint8_t* rdram, recomp_context*) {
    if (SpiNibbleHalf(rdram) == 1) SpiNibbleCursor(rdram) += 1u;
}

void func_800C0444(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t value = a0(ctx) & 0xFFu;
    const uint32_t counter = SpiCacheCounter(rdram);
    const uint32_t searched = std::min(counter, 15u);
    for (uint32_t i = 0; i < searched; ++i) {
        if (SpiLiteralCache(rdram, i) == value) return set_v0(ctx, static_cast<int32_t>(i));
    }
    SpiLiteralCache(rdram, counter & 15u) = value;
    SpiCacheCounter(rdram) = counter + 1;
    set_v0(ctx, -1);
}

void func_800C00A4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr a = a0(ctx), b = a1(ctx);
    const uint32_t limit = a2(ctx);
    uint32_t n = 0;
    while (n < limit && load_byte(rdram, a + n) == load_byte(rdram, b + n)) ++n;
    set_v0_u(ctx, n);
}

}  // extern "C"
