// The message window: a ring of queued texts shown one after another at the bottom of the
// screen, typed into an 8-bit image and uploaded to three textures; the open, queue, query,
// skip and close operations; the counter that rolls pending amounts into its total.
#ifndef GAME_WORLD_MESSAGE_WINDOW_H
#define GAME_WORLD_MESSAGE_WINDOW_H

#include "game/kit/guest.h"

namespace game {

inline constexpr Global<int16_t> MessageWindowState{0x80182518};
inline constexpr Global<int16_t> MessageWindowMode{0x80182524};
inline constexpr uint32_t kMessageRingSize = 16;
inline constexpr GlobalArray<uint32_t, kMessageRingSize> MessageTextRing{0x801879D0};
inline constexpr Global<int16_t> MessageRingRead{0x80182570}, MessageRingWrite{0x80182578};
inline constexpr Global<int16_t> MessagePendingCount{0x801A1B08};
inline constexpr Global<int16_t> MessageCloseRequest{0x80182580};
inline constexpr Global<uint8_t> MessageTimerEnabled{0x801825EC};
inline constexpr Global<uint8_t> MessageAutoAdvance{0x80189608};
inline constexpr Global<int16_t> MessageTextDone{0x80182550};
inline constexpr Global<uint8_t> MessageTextVisible{0x80182614};
inline constexpr Global<uint8_t> MessageRestState{0x80189600};
inline constexpr Global<float> MessageWindowAlpha{0x801AB44C};
inline constexpr Global<uint16_t> MessageWindowOptions{0x80189AFC};
inline constexpr Global<uint16_t> MessageWindowOptionsCopy{0x801A72E4};
inline constexpr Global<int16_t> StatusPanelSlide{0x80189610};
inline constexpr Global<int16_t> BarPanelSlide{0x80189AA8};
inline constexpr Global<float> CounterTickTimer{0x801AB450};
inline constexpr Global<uint32_t> MessageTextBuffer{0x80187AE0};
inline constexpr Global<uint32_t> MessageTextCursor{0x80187B48};
inline constexpr Global<uint32_t> MessageTextImage{0x801869C8};
inline constexpr GuestAddr kMessageTextureWords[3] = {0x80187B70u, 0x80187BBCu, 0x80187BD8u};
inline constexpr Global<uint32_t> MessageTextObjects{0x8018263C};

namespace window_state {
inline constexpr int16_t kClosedMax = 30, kClosing = 35, kReady = 40, kShowing = 45;
}
namespace window_option {
inline constexpr uint16_t kStatusPanel = 0x1, kBarPanel = 0x2, kIconPanel = 0x4;
}
inline constexpr uint32_t kMessageBufferSize = 88;
inline constexpr uint32_t kMessageCopySize = 96;
inline constexpr uint32_t kMessageImageWidth = 240, kMessageImageRows = 26;
inline constexpr uint32_t kMessageImageBytes = kMessageImageWidth * kMessageImageRows;  // 6,240
// The three text objects' texture widths and their halves' sizes (one half per frame buffer).
inline constexpr uint32_t kMessageTextureWidth[3] = {128, 64, 48};
inline constexpr uint32_t kMessageTextureHalf[3] = {128 * 26, 64 * 26, 48 * 26};
inline constexpr float kMessageTextEnd = 300.0f;
inline constexpr uint32_t kMessageTextFlags = 0x4A0;  // 8-bit target, paced typing, 12 x 14 font
inline constexpr int16_t kCounterSound = 84;
inline constexpr uint32_t kBackgroundLayer = 10;

}  // namespace game

extern "C" {
void func_80031874(uint8_t* rdram, recomp_context* ctx);  // open, queue mode
void func_8003168C(uint8_t* rdram, recomp_context* ctx);  // open, wait mode
void func_800319B0(uint8_t* rdram, recomp_context* ctx);  // queue a text
void func_80031AC8(uint8_t* rdram, recomp_context* ctx);  // query
void func_80031BB0(uint8_t* rdram, recomp_context* ctx);  // skip the wait
void func_80031728(uint8_t* rdram, recomp_context* ctx);  // close
void func_80031914(uint8_t* rdram, recomp_context* ctx);  // close if idle
void func_800317E4(uint8_t* rdram, recomp_context* ctx);  // restart
void func_80031B6C(uint8_t* rdram, recomp_context* ctx);  // close when shown
void func_80031C04(uint8_t* rdram, recomp_context* ctx);  // set options
void func_80031C34(uint8_t* rdram, recomp_context* ctx);  // clear options
void func_80031C6C(uint8_t* rdram, recomp_context* ctx);  // read options
void func_800305A4(uint8_t* rdram, recomp_context* ctx);  // frame update
}

#endif
