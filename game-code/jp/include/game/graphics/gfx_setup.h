// Video set-up and both ends of every frame's display list: the graphics mode set-up run
// before each game mode, the frame's list buffer, the segment preamble, the depth clear and
// the closing full sync.
#ifndef GAME_GFX_SETUP_H
#define GAME_GFX_SETUP_H

#include "game/kit/guest.h"

namespace game {

inline constexpr Global<int32_t> GfxSetupPending{0x80182584};
inline constexpr Global<int32_t> ViModeIndex{0x80181680};
inline constexpr Global<uint32_t> ViSpecialFeatures{0x8018168C};
inline constexpr Global<uint32_t> DepthImage{0x801A7200};
inline constexpr GuestAddr kDepthImageAddress = 0x803DA800u;
inline constexpr GuestAddr StaticDisplayLists = 0x801B20A0u;
inline constexpr uint32_t kStaticDisplayListsRom = 0xF24E0;
inline constexpr uint32_t kStaticDisplayListsSize = 0x300;
inline constexpr Global<uint32_t> StaticListsBase{0x801895FC}, StaticListsEnd{0x80189604}, StaticListsSize{0x8018960C};
inline constexpr Global<int32_t> FrameCycle3{0x801A1B14};
inline constexpr Global<uint32_t> CameraSetupWord{0x80156BA4};
inline constexpr GlobalArray<float, 6, 8> ProjectionParams{0x801825A0};
inline constexpr Global<uint32_t> DrawListFlags{0x801A7238};

// The frame's display list: the cursor holds the address of the next free command.
inline constexpr Global<uint32_t> MainDisplayListCursor{0x801A1B44};
inline constexpr Global<uint32_t> MainDisplayListStart{0x801A1B4C};
inline constexpr Global<uint32_t> MainDisplayListBuffer{0x80189AF8};
inline constexpr GuestAddr kDisplayListBufferA = 0x80189B08u;  // FrameBufferIndex 1
inline constexpr GuestAddr kDisplayListBufferB = 0x80191B08u;  // FrameBufferIndex 0
inline constexpr uint32_t kDisplayListBufferSize = 0x8000;

// The buffer a display-list address lies in, or 0 when it lies in neither.
GuestAddr display_list_buffer_of(GuestAddr addr);

}  // namespace game

extern "C" {
void func_800BD8D4(uint8_t* rdram, recomp_context* ctx);  // one-time graphics set-up
void func_800BD9D0(uint8_t* rdram, recomp_context* ctx);  // video mode and special features
void func_800BDA58(uint8_t* rdram, recomp_context* ctx);  // toggle one special feature
void func_800BDC70(uint8_t* rdram, recomp_context* ctx);  // graphics mode set-up
void Main_GfxInit(uint8_t* rdram, recomp_context* ctx);
void Main_GfxSetSegments(uint8_t* rdram, recomp_context* ctx);
void Main_GfxClearScreen(uint8_t* rdram, recomp_context* ctx);
void Main_GfxFullSync(uint8_t* rdram, recomp_context* ctx);
void func_800BE510(uint8_t* rdram, recomp_context* ctx);  // frame start
void func_800BE684(uint8_t* rdram, recomp_context* ctx);  // mid-frame restart
void func_800BDE6C(uint8_t* rdram, recomp_context* ctx);  // older frame flip
void func_800BE068(uint8_t* rdram, recomp_context* ctx);  // FlipPending
void func_800BE4EC(uint8_t* rdram, recomp_context* ctx);  // FlipPending
void func_800BE08C(uint8_t* rdram, recomp_context* ctx);  // show ShownFrameBuffer
void func_800BE0C4(uint8_t* rdram, recomp_context* ctx);  // show DrawFrameBuffer
}

#endif
