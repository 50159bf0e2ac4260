// Keeping text contexts apart: the TextState snapshot of the console globals, the byte stack
// of whole states, and the small colour and reveal-speed stacks with their tables that the
// string renderer's control sequences drive.
#ifndef GAME_TEXT_STACKS_H
#define GAME_TEXT_STACKS_H

#include "game/kit/guest.h"

namespace game {

struct TextState {
    static constexpr uint32_t kSize = 60;
    static constexpr Field<int32_t> cursor_x{0x00};
    static constexpr Field<int32_t> cursor_y{0x04};
    static constexpr Field<int32_t> tab_width{0x08};
    static constexpr Field<int32_t> spare_a{0x0C};
    static constexpr Field<int32_t> spare_b{0x10};
    static constexpr Field<int32_t> row_bias{0x14};
    static constexpr Field<int32_t> alt_color_index{0x18};
    static constexpr Field<int32_t> color_index{0x1C};
    static constexpr Field<int32_t> gradient_base{0x20};
    static constexpr Field<uint16_t> flags{0x24};  // 0x26-0x27 unused
    static constexpr Field<float> area_width{0x28};
    static constexpr Field<float> area_height{0x2C};
    static constexpr Field<float> row_stride_x{0x30};
    static constexpr Field<float> row_stride_y{0x34};
    static constexpr Field<uint32_t> target_buffer{0x38};
};
static_assert(fits<TextState>(TextState::target_buffer) && TextState::target_buffer.offset + 4 == TextState::kSize);

// Whole-state stack: 62-byte frames copied byte by byte, 129 of them at most.
inline constexpr GuestAddr kTextStateStackBase = 0x8015D7E0u;
inline constexpr uint32_t kTextStateFrameSize = 62;
inline constexpr uint32_t kTextStateStackLimit = 7936;  // a push is refused above this use
inline constexpr Global<uint32_t> TextStateStackTop{0x8015F800};  // first free byte

inline constexpr GlobalArray<int32_t, 256> TextColorTable{0x8015BD48};
inline constexpr GlobalArray<int32_t, 256> TextColorToggles{0x8015C148};
inline constexpr GlobalArray<uint16_t, 32> TextColorStack{0x8015D748};
inline constexpr Global<uint32_t> TextColorStackTop{0x8015D788};

inline constexpr Global<uint16_t> TextSpeedIndex{0x8015BB40};
inline constexpr Global<uint16_t> TextDefaultSpeedIndex{0x8015BB38};
inline constexpr GlobalArray<int16_t, 128> TextSpeedTable{0x8015C548};  // delay in retraces
inline constexpr GlobalArray<uint16_t, 128> TextSpeedToggles{0x8015C648};
inline constexpr GlobalArray<uint16_t, 32> TextSpeedStack{0x8015D790};
inline constexpr Global<uint32_t> TextSpeedStackTop{0x8015D7D4};
inline constexpr Global<float> TextRevealTimer{0x8015BB30};

inline constexpr uint16_t kSpeedNoWait = 2;  // the speed index that never waits

// The reveal delay of the current speed; an index past the table counts as no delay.
int16_t current_speed_delay(uint8_t* rdram);

}  // namespace game

extern "C" {
void func_800962B0(uint8_t* rdram, recomp_context* ctx);  // load the globals from a TextState
void func_80096374(uint8_t* rdram, recomp_context* ctx);  // save the globals into a TextState
void func_80096474(uint8_t* rdram, recomp_context* ctx);  // push the whole state
void func_800967D8(uint8_t* rdram, recomp_context* ctx);  // pop the whole state
void func_80096198(uint8_t* rdram, recomp_context* ctx);  // select a colour number
void func_800960E8(uint8_t* rdram, recomp_context* ctx);  // colour push
void func_800961C4(uint8_t* rdram, recomp_context* ctx);  // colour pop
void func_80096250(uint8_t* rdram, recomp_context* ctx);  // colour reset
void func_80090C94(uint8_t* rdram, recomp_context* ctx);  // speed push
void func_80090D34(uint8_t* rdram, recomp_context* ctx);  // speed pop
void func_80090DC0(uint8_t* rdram, recomp_context* ctx);  // speed reset
void func_8009600C(uint8_t* rdram, recomp_context* ctx);  // text-box reset
}

#endif
