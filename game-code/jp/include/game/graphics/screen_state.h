// Screen-wide state of every frame: the clip rectangle with its limits and scissor, the
// background colour of each screen line and the frame-buffer clear that uses them.
#ifndef GAME_SCREEN_STATE_H
#define GAME_SCREEN_STATE_H

#include "game/kit/guest.h"

namespace game {

struct ClipRectangle {
    Global<float> x0{0x80156190}, y0{0x80156194}, x1{0x80156198}, y1{0x8015619C};
    Global<float> x_min{0x801561C0}, y_min{0x801561C4}, x_max{0x801561C8}, y_max{0x801561D0};
};
inline constexpr ClipRectangle ClipRect{};
inline constexpr Global<float> DefaultClipRight{0x800EF8C8};  // game data

inline constexpr uint32_t kScreenLines = 240;
struct BgLineColor {
    static constexpr uint32_t kSize = 8;
    static constexpr Field<uint16_t> colour(uint32_t i) { return {2 * i}; }
};
inline constexpr GlobalRecords<BgLineColor, kScreenLines> BgLineColors{0x8015B348};

}  // namespace game

extern "C" {
void func_800AC0A4(uint8_t* rdram, recomp_context* ctx);  // set the clip rectangle
void func_800ABEDC(uint8_t* rdram, recomp_context* ctx);  // set the limits and the rectangle
void func_800AC524(uint8_t* rdram, recomp_context* ctx);  // scissor from the clip rectangle
void func_800ABAC8(uint8_t* rdram, recomp_context* ctx);  // background line colours
void func_800ABB58(uint8_t* rdram, recomp_context* ctx);  // colour of a run of lines
void func_800ABE54(uint8_t* rdram, recomp_context* ctx);  // clip rectangle defaults
void func_800ABC30(uint8_t* rdram, recomp_context* ctx);  // clear the frame buffer by lines
}

#endif
