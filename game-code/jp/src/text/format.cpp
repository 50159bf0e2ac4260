/*
 * Expands the game's text formats: printf-like conversions, control codes, text variables and
 * two-byte characters. format_text runs a Formatter over the format in guest memory; it reads
 * argument words in order and writes into a host-side Output, and only when that is finished is
 * the text cut to size and copied to the destination. Expanding a number variable calls back into
 * game code, which can enter the formatter again on the same thread. The cut relies on the element
 * lengths that text_element_length reports.
 */
#include "game/text/format.h"

#include <array>
#include <string>

#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/system/string_block.h"
#include "game/system/sysmem.h"
#include "game/text/console.h"
#include "recomp/guest_memory.h"

using namespace game;

namespace {

// A number variable's format could name a number variable again; deeper than this is a loop.
constexpr int kMaxNesting = 4;
// Counted per host thread and outside Formatter, because a nested expansion builds a new
// Formatter.
thread_local int g_nesting = 0;

// Formatted bytes, collected on the host up to the destination's capacity. Generation stops
// once that is reached; the text is then cut back to the last whole element.
class Output {
public:
    explicit Output(uint32_t capacity) : capacity_(capacity) { bytes_.reserve(capacity < 256 ? capacity : 256); }

    bool full() const { return bytes_.size() >= capacity_; }
    // Extra bytes are dropped, so the size never passes the capacity. A full Output may end in
    // half an element.
    void put(uint8_t b) {
        if (!full()) bytes_.push_back(static_cast<char>(b));
    }
    void put_pair(uint8_t first, uint8_t second) {
        const uint16_t code = euc_pair_to_linear(first, second);
        put(static_cast<uint8_t>(code >> 8));
        put(static_cast<uint8_t>(code));
    }
    void repeat(uint8_t b, int64_t count) {
        for (int64_t i = 0; i < count && !full(); ++i) put(b);
    }

    // Bytes that fit with the terminating zero, ending on an element boundary.
    uint32_t fitting_length() const {
        const auto* data = reinterpret_cast<const uint8_t*>(bytes_.data());
        const uint32_t size = static_cast<uint32_t>(bytes_.size());
        if (size < capacity_) return size;
        uint32_t end = 0;
        // Lengths can only be told from the front, so the walk starts at 0. With capacity 8, six
        // letters and a two-byte character fill 8 bytes; the character would end at 8, past the
        // limit of 7, so the length is 6.
        while (end < size) {
            const uint32_t next = end + text_element_length(data + end, size - end);
            if (next > capacity_ - 1) break;
            end = next;
        }
        return end;
    }
    const std::string& bytes() const { return bytes_; }

private:
    uint32_t capacity_;
    std::string bytes_;
};

// Every step on 8-bit values, as the game converts.
uint16_t euc_to_shift_jis(uint8_t first, uint8_t second) {
    // Clearing the top bits gives the JIS row and cell: 0xA4 0xA2 becomes 0x24 0x22, which ends as
    // Shift-JIS 0x82A0.
    uint8_t hi = first & 0x7F, lo = second & 0x7F;
    if ((hi & 1) != 0) {
        lo = static_cast<uint8_t>(lo + 0x1F);
        // Shift-JIS has no second byte 0x7F; 0x60 + 0x1F lands there and moves to 0x80.
        if (lo > 0x7E) ++lo;
    } else {
        lo = static_cast<uint8_t>(lo + 0x7E);
    }
    // Two JIS rows share one first byte: rows 0x23 and 0x24 both give 0x82.
    hi = static_cast<uint8_t>((static_cast<uint8_t>(hi - 0x21) >> 1) + 0x81);
    if (hi >= 0xA0) hi = static_cast<uint8_t>(hi + 0x40);
    return static_cast<uint16_t>(hi << 8 | lo);
}

uint16_t shift_jis_to_linear(uint16_t code) {
    const uint32_t hi = code >> 8, lo = code & 0xFFu;
    uint32_t c = code;
    // Closes the hole at 0x7F, leaving 188 codes in a row.
    if (lo >= 0x80 && lo <= 0xFE) --c;
    // Takes out the 68 values (256 - 188) between rows, so neighbouring rows join up: 0x8140 stays
    // 0x8140, 0x81FC becomes 0x81FB and 0x8240 becomes 0x81FC.
    return static_cast<uint16_t>(c - 68u * hi + 0x2244u);
}

struct Directive {
    bool precision_given = false;
    int32_t precision = 0;
    int32_t width = 0;
    bool zero_pad = false;
};

// Ten decimal places, most significant first, with the leading-space, sign and width rules
// the game's decimal and fixed-point conversions share.
void put_integer_digits(Output& out, const int32_t* digits, bool negative, int32_t width) {
    // Eleven columns cover ten digits and a sign; wider fields get their extra spaces here.
    if (width > 11) {
        out.repeat(' ', static_cast<int64_t>(width) - 11);
        width = 11;
    }
    bool seen = false;
    for (int32_t i = 0; i < 9; ++i) {
        if (!seen && digits[i] == 0) {
            // Place i has 10 - i columns from it to the end, and a leading zero becomes a space
            // only inside the width. 42 with width 5 gets spaces at places 5 to 7 and prints as
            // three spaces and 42; a minus sign adds a column.
            if (10 - i <= width) out.put(' ');
            continue;
        }
        if (!seen && negative) out.put('-');
        seen = true;
        out.put(static_cast<uint8_t>('0' + digits[i]));
    }
    if (!seen && negative) out.put('-');
    out.put(static_cast<uint8_t>('0' + digits[9]));
}

void put_decimal(Output& out, int32_t value, int32_t width) {
    // The magnitude as unsigned, so the most negative value prints its own digits.
    const bool negative = value < 0;
    uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    int32_t digits[10];
    uint32_t divisor = 1000000000u;
    for (int32_t& d : digits) {
        d = static_cast<int32_t>(magnitude / divisor);
        magnitude %= divisor;
        divisor /= 10;
    }
    put_integer_digits(out, digits, negative, width);
}

void put_hex(Output& out, uint32_t value, const Directive& directive, bool upper) {
    const uint8_t fill = directive.zero_pad ? '0' : ' ';
    int32_t width = directive.width;
    if (width > 9) {
        out.repeat(fill, static_cast<int64_t>(width) - 9);
        width = 9;
    }
    auto digit_char = [&](uint32_t d) -> uint8_t {
        return static_cast<uint8_t>(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
    };
    bool seen = false;
    for (int32_t i = 0; i < 8; ++i) {
        const uint32_t d = (value >> (28 - 4 * i)) & 0xFu;
        // The last digit is exempt, so 0 still prints. 0x2F with a zero-padded width of 4 fills at
        // i = 4 and 5 and gives 002f for %x.
        if (i < 7 && !seen && d == 0) {
            if (8 - i <= width) out.put(fill);
            continue;
        }
        seen = true;
        out.put(digit_char(d));
    }
}

void put_fixed(uint8_t* rdram, Output& out, double value, Directive directive) {
    constexpr int kPlaces = 19;  // ten integer places, nine fraction places
    if (!directive.precision_given) directive.precision = 5;
    const bool negative = value < 0.0;
    if (negative) value = -value;
    double rounding = 0.5;
    // Once the term has underflowed to zero (after about 330 places) further places change
    // nothing; a wrapped precision would otherwise take billions of steps.
    for (int32_t i = 0; i < directive.precision && rounding != 0.0; ++i) rounding /= 10.0;
    // Adds half a unit in the last printed place, so cutting off digits rounds: with precision 2,
    // 3.146 becomes 3.151 and prints as 3.15.
    value += rounding;

    std::array<int32_t, kPlaces> digits{};
    std::array<bool, kPlaces> absent{};
    int produced = 0;
    double place = FixedFirstPlace(rdram);
    if (place > FixedStartLimit(rdram)) {
        const double end = FixedEndLimit(rdram);
        // The game's limits give nineteen places; other data never writes past them.
        do {
            const int32_t digit = trunc_w(value / place);
            value -= static_cast<double>(digit) * place;
            place /= 10.0;
            digits[static_cast<size_t>(produced++)] = digit;
        } while (place > end && produced < kPlaces);
    }
    // Marks trailing places without a digit from 1 to 9, eight at most; the printing loop stops at
    // the first marked place and zeros fill the rest.
    for (int pos = produced - 1, marked = 0; pos >= 0 && marked < 8; --pos, ++marked) {
        if (digits[static_cast<size_t>(pos)] >= 1 && digits[static_cast<size_t>(pos)] <= 9) break;
        absent[static_cast<size_t>(pos)] = true;
    }

    // The width covers the integer part alone: width 8 with precision 2 prints 3.14 as seven
    // spaces and 3.14.
    put_integer_digits(out, digits.data(), negative, directive.width);
    if (directive.precision == 0) return;
    out.put('.');
    int32_t left = directive.precision;
    for (int pos = 10; left > 0 && pos < kPlaces && !absent[static_cast<size_t>(pos)]; ++pos, --left) {
        out.put(static_cast<uint8_t>('0' + digits[static_cast<size_t>(pos)]));
    }
    // At most nine fraction places are worked out, so precision 12 ends in at least three zeros.
    out.repeat('0', left);
}

// Makes one pass over one format. args_ moves forward through the argument words and never back,
// so conversions must read them in format order.
class Formatter {
public:
    Formatter(uint8_t* rdram, recomp_context* ctx, GuestAddr args, Output& out)
        : rdram_(rdram), ctx_(ctx), args_(args), out_(out) {}

    void run(GuestAddr f) {
        for (;;) {
            if (out_.full()) return;
            const uint8_t b = byte(f);
            if (b == 0) return;
            if (b == 0xE0) {
                const uint8_t n = byte(f + 1);
                if (n == 0) return;
                // The index byte counts from 1, since a 0 would end the format.
                expand_variable(static_cast<uint32_t>(n) - 1);
                f += 2;
            } else if (b >= 0xE1 && b <= 0xEF) {
                const uint8_t arg = byte(f + 1);
                if (arg == 0) return;
                out_.put(b);
                out_.put(arg);
                f += 2;
                if (b == 0xE2 && arg == 0x06) {  // a delay: two more bytes, whatever they are
                    out_.put(byte(f));
                    out_.put(byte(f + 1));
                    f += 2;
                }
            } else if (b >= 0x80) {
                const uint8_t second = byte(f + 1);
                if (second == 0) return;  // a lone first byte ends the text
                if (pairs_raw()) {
                    out_.put(b);
                    out_.put(second);
                } else {
                    out_.put_pair(b, second);
                }
                f += 2;
            } else if (b == '%') {
                if (!conversion(f)) return;
            } else {
                out_.put(b);
                ++f;
            }
        }
    }

private:
    uint8_t byte(GuestAddr addr) const { return load_byte(rdram_, addr); }

    bool pairs_raw() const {
        const uint16_t flags = TextFlags(rdram_);
        return (flags & kTextFont10) != 0 && (flags & kTextFont6x12) == 0;
    }

    uint32_t next_word() {
        args_ = (args_ + 3u) & ~3u;
        const uint32_t v = load<uint32_t>(rdram_, args_);
        args_ += 4;
        return v;
    }
    double next_double() {
        // Doubles sit on 8-byte boundaries. When the values start at sp + 4, after a single format
        // argument, a first %f skips that word and reads at sp + 8.
        args_ = (args_ + 7u) & ~7u;
        const double v = load<double>(rdram_, args_);
        args_ += 8;
        return v;
    }

    // One conversion from its '%'; f moves past it. False at the end of the format.
    bool conversion(GuestAddr& f) {
        const GuestAddr start = f;
        Directive directive;
        ++f;
        for (;;) {
            const uint8_t c = byte(f);
            if (c == 0) return false;
            if (c == '.') {
                const uint8_t digit = byte(f + 1);
                if (digit == 0) return false;
                directive.precision = wrap_add(directive.precision, static_cast<int32_t>(digit) - '0');
                directive.precision_given = true;
                f += 2;
            } else if (c == '0' && !directive.zero_pad && directive.width == 0 && directive.precision == 0) {
                directive.zero_pad = true;
                ++f;
            } else if (c >= '0' && c <= '9') {
                const int32_t digit = c - '0';
                // Digits count as width until the precision is nonzero. They add up with a factor
                // of 11, so 1 then 2 gives 1 * 11 + 2 = 13, while a single digit stands for
                // itself.
                if (directive.precision == 0) {
                    directive.width = wrap_add(wrap_mul(directive.width, 11), digit);
                } else {
                    directive.precision = wrap_add(wrap_mul(directive.precision, 11), digit);
                    directive.precision_given = true;
                }
                ++f;
            } else if (convert(c, directive)) {
                ++f;
                return true;
            } else {
                // Not a conversion: what follows the '%' stays as text. A one-byte character
                // is copied with it; anything else is read again as ordinary text.
                for (GuestAddr p = start; p < f; ++p) out_.put(byte(p));
                // Both bytes of %% are written, since % is no conversion letter here.
                if (c < 0x80) {
                    out_.put(c);
                    ++f;
                }
                return true;
            }
        }
    }

    bool convert(uint8_t c, const Directive& directive) {
        switch (c) {
            case 'd':
            case 'D':
                put_decimal(out_, static_cast<int32_t>(next_word()), directive.width);
                return true;
            case 'x':
            case 'X':
                put_hex(out_, next_word(), directive, c == 'X');
                return true;
            case 'f':
            case 'F':
                put_fixed(rdram_, out_, next_double(), directive);
                return true;
            case 's':
                copy_text(next_word(), pairs_raw());
                return true;
            case 't':
            case 'l':
            case 'b':
            case 'g': {
                // These codes take one argument byte, which makes the two-byte elements that
                // text_element_length expects. The byte may be 0, so the text can hold zeros
                // before its terminator.
                const uint8_t code = c == 't' ? 0x01 : c == 'l' ? 0x02 : c == 'b' ? 0x03 : 0x04;
                out_.put(code);
                out_.put(static_cast<uint8_t>(next_word()));
                return true;
            }
            case 'a':
            case 'n': {
                const uint32_t v = next_word();
                // A 16-bit value goes out high byte first: %a with 300 (0x012C) writes 0x05 0x01
                // 0x2C.
                out_.put(c == 'a' ? 0x05 : 0x06);
                out_.put(static_cast<uint8_t>(v >> 8));
                out_.put(static_cast<uint8_t>(v));
                return true;
            }
            default:
                return false;
        }
    }

    void copy_text(GuestAddr text, bool raw) {
        if (text == 0) {
            warn("text formatter: a text argument of 0 formats as nothing");
            return;
        }
        // A text argument comes from game data: one outside guest memory, or running off its
        // end, formats as far as guest memory holds it.
        if (!recomp::guest::is_valid_range(text, 1)) {
            warn("text formatter: a text argument at 0x%08X lies outside guest memory; it formats as nothing", text);
            return;
        }
        for (GuestAddr p = text; !out_.full();) {
            // Two bytes must be readable because a character may be a pair; the last byte of guest
            // memory is accepted only as a terminator.
            if (!recomp::guest::is_valid_range(p, 2)) {
                if (recomp::guest::is_valid_range(p, 1) && byte(p) == 0) return;
                warn("text formatter: the text at 0x%08X runs past the end of guest memory; cut there", text);
                return;
            }
            const uint8_t b = byte(p);
            if (b == 0) return;
            if (raw || b < 0x80) {
                out_.put(b);
                ++p;
                continue;
            }
            const uint8_t second = byte(p + 1);
            if (second == 0) return;
            out_.put_pair(b, second);
            p += 2;
        }
    }

    void expand_variable(uint32_t index) {
        const View<TextVariable> v = TextVariableTable(rdram_, index);
        const int32_t mode = v[TextVariable::mode];
        if (mode == kVariableEmpty) return;
        if (mode == kVariableNumber) {
            if (g_nesting >= kMaxNesting) {
                warn("text formatter: number variable %u nests too deep; nothing written", index);
                return;
            }
            // Read at expansion time, so the text shows the number's current value.
            const uint32_t number = load<uint32_t>(rdram_, v[TextVariable::number_address]);
            // Raised only around the call into game code, which may format text that names a
            // number variable.
            ++g_nesting;
            const uint32_t text =
                static_cast<uint32_t>(call(func_80096E58, rdram_, ctx_, {number, v[TextVariable::length].get()}));
            --g_nesting;
            v[TextVariable::text] = text;
        }
        const GuestAddr text = v[TextVariable::text];
        if (text == 0) return;
        copy_text(text, false);
        // Only a fixed text outlives its use. A number's text is made anew on each expansion, so
        // its old address is replaced before it is read again.
        if (mode != kVariableFixed) {
            call(SysMem_Free, rdram_, ctx_, {text});
            // A freed one-shot text must not be read again.
            if (mode != kVariableNumber) v[TextVariable::text] = 0u;
        }
    }

    uint8_t* rdram_;
    recomp_context* ctx_;
    GuestAddr args_;
    Output& out_;
};

}  // namespace

namespace game {

uint32_t text_element_length(const uint8_t* bytes, uint32_t available) {
    const uint8_t b = bytes[0];
    if (b >= 0x01 && b <= 0x04) return 2;
    if (b == 0x05 || b == 0x06) return 3;
    if (b == 0xE1) return 2;
    // A delay, 0xE2 0x06, carries two more bytes; the second byte is looked at only if it exists.
    if (b >= 0xE2 && b <= 0xEF) return available >= 2 && bytes[1] == 0x06 ? 4 : 2;
    if (b >= 0x80) return 2;
    return 1;
}

uint16_t euc_pair_to_linear(uint8_t first, uint8_t second) {
    return shift_jis_to_linear(euc_to_shift_jis(first, second));
}

uint32_t format_text(uint8_t* rdram, recomp_context* ctx, GuestAddr dest, GuestAddr format, GuestAddr args,
                     uint32_t capacity) {
    if (capacity == 0) return 0;
    Output out(capacity);
    Formatter(rdram, ctx, args, out).run(format);
    const uint32_t length = out.fitting_length();
    if (length < out.bytes().size()) {
        warn("text formatter: output longer than %u bytes at 0x%08X cut to %u", capacity, dest, length);
    }
    // This function writes the destination only now, so a format or argument that overlaps it has
    // already been read. length is at most capacity - 1, which leaves the terminator its byte.
    recomp::guest::copy_to_guest(rdram, dest, out.bytes().data(), length);
    store_byte(rdram, dest + length, 0);
    return length;
}

uint32_t format_capacity(uint8_t* rdram, GuestAddr dest) {
    const uint32_t room = heap_block_room(rdram, dest);
    return room != 0 ? room : kPrintBufferSize;
}

}  // namespace game

extern "C" {

void vsprintf_recomp(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr dest = a0(ctx);
    // a2 is the address of the argument words, already in memory, so no homing is needed.
    format_text(rdram, ctx, dest, a1(ctx), a2(ctx), format_capacity(rdram, dest));
}

void func_80095E78(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr dest = a0(ctx), source = a1(ctx);
    const uint16_t code = euc_to_shift_jis(load_byte(rdram, source), load_byte(rdram, source + 1));
    const uint8_t hi = static_cast<uint8_t>(code >> 8), lo = static_cast<uint8_t>(code);
    // With a destination the two bytes go there, without a terminator, and v0 is 0; with none the
    // code itself is the result.
    if (dest != 0) {
        store_byte(rdram, dest, hi);
        store_byte(rdram, dest + 1, lo);
        return set_v0(ctx, 0);
    }
    set_v0(ctx, code);
}

void func_80095F9C(uint8_t*, recomp_context* ctx) { set_v0(ctx, shift_jis_to_linear(static_cast<uint16_t>(a0(ctx)))); }

}  // extern "C"
