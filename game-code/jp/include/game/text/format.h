// The game's formatter and its text encoding: EUC-JP text with one-byte control codes, a
// text-variable escape (0xE0 n) and two-byte control sequences (0xE1-0xEF). Two-byte
// characters leave the formatter as the linear code the fonts are indexed by.
#ifndef GAME_TEXT_FORMAT_H
#define GAME_TEXT_FORMAT_H

#include "game/kit/guest.h"

namespace game {

struct TextVariable {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<uint32_t> text{0x0};           // zero-terminated text, or 0
    static constexpr Field<uint32_t> number_address{0x4};  // mode 2: the number's word
    static constexpr Field<int32_t> length{0x8};           // mode 2: digits without the zero
    static constexpr Field<int32_t> mode{0xC};
};
static_assert(fits<TextVariable>(TextVariable::mode));

inline constexpr int32_t kVariableEmpty = 0;
inline constexpr int32_t kVariableFixed = 1;
inline constexpr int32_t kVariableNumber = 2;  // any other mode: text freed once expanded

inline constexpr GlobalRecords<TextVariable, 256> TextVariableTable{0x8015C748};

// Game data: the fixed-point conversion's first place value and its two limits.
inline constexpr Global<double> FixedFirstPlace{0x800EF740};
inline constexpr Global<double> FixedStartLimit{0x800EF748};
inline constexpr Global<double> FixedEndLimit{0x800EF750};

// The element lengths the string renderer reads, for cutting text only between elements.
uint32_t text_element_length(const uint8_t* bytes, uint32_t available);

// Two bytes of stored EUC-JP text to the linear font code.
uint16_t euc_pair_to_linear(uint8_t first, uint8_t second);

// vsprintf with an output bound: at most `capacity` bytes including the terminating zero,
// longer output cut on an element boundary. Returns the bytes written before the zero.
uint32_t format_text(uint8_t* rdram, recomp_context* ctx, GuestAddr dest, GuestAddr format, GuestAddr args,
                     uint32_t capacity);

// How many bytes a formatter may write at dest: the rest of its heap block when it lies in one,
// else the printf buffer's size.
uint32_t format_capacity(uint8_t* rdram, GuestAddr dest);

}  // namespace game

extern "C" {
void vsprintf_recomp(uint8_t* rdram, recomp_context* ctx);  // a0 dest, a1 format, a2 argument pointer
void func_80095E78(uint8_t* rdram, recomp_context* ctx);    // EUC-JP pair to Shift-JIS
void func_80095F9C(uint8_t* rdram, recomp_context* ctx);    // Shift-JIS to linear code
}

#endif
