// Sprites: the sprite asset area's tables and records, the sprite record beside each graphics
// object, the header lookup with its one-entry cache, and the reset, freeing and loading of
// single-part and multi-part sprites.
#ifndef GAME_SPRITE_ASSETS_H
#define GAME_SPRITE_ASSETS_H

#include "game/kit/guest.h"

namespace game {

inline constexpr Global<uint32_t> SpriteAssetRomBase{0x80153DF0};
inline constexpr Global<uint32_t> SpriteAssetVirtualBase{0x80153E28};

// The nine table words, in the order the registration takes them.
enum SpriteTable : uint32_t {
    kSpriteHeaders,
    kSpritePartLists,
    kSpriteAnimations,
    kSpriteFrameTables,
    kSpriteImageEntries,
    kSpriteImageData,
    kSpritePalettes,
    kSpriteBoxSets,
    kSpriteBoxData,
};
inline constexpr GlobalArray<uint32_t, 9> SpriteAssetTables{0x80180D30};
inline constexpr Global<uint16_t> SpriteImageOptions{0x80180D54};  // bit 0 flag 0x100, bit 1 coded

struct SpriteHeader {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<uint32_t> id{0};
    static constexpr Field<uint32_t> part_list{4};
    static constexpr Field<uint16_t> attribute0{8};
    static constexpr Field<int16_t> attribute1{10}, attribute2{12};
    static constexpr Field<uint8_t> base_parts{14}, extra_parts{15};
};
static_assert(fits<SpriteHeader>(SpriteHeader::extra_parts));
inline constexpr GlobalRecord<SpriteHeader> SpriteHeaderCache{0x80180D60};

struct SpriteAnimation {
    static constexpr uint32_t kSize = 20;
    static constexpr Field<uint32_t> frames{0};
    static constexpr Field<int16_t> motion(uint32_t i) { return {4 + 2 * i}; }  // vx, vy, ax, ay
    static constexpr Field<uint16_t> attribute(uint32_t i) { return {12 + 2 * i}; }
    static constexpr Field<uint8_t> frame_count{16};
};
static_assert(fits<SpriteAnimation>(SpriteAnimation::frame_count));
// Game-image doubles scaling the four motion values.
inline constexpr GlobalArray<double, 4> SpriteMotionScale{0x800EF940};

struct SpriteFrame {
    static constexpr uint32_t kSize = 14;
    static constexpr Field<uint16_t> word{0};      // image, or operation with bit 15
    static constexpr Field<uint16_t> box_set{2};
    static constexpr Field<uint8_t> target{2}, loops{3};
    static constexpr Field<uint8_t> time{4};
    static constexpr Field<int16_t> offset_x{6}, offset_y{8};
    static constexpr Field<uint16_t> flags{10};
    static constexpr Field<int8_t> step_x{12}, step_y{13};
};
static_assert(fits<SpriteFrame>(SpriteFrame::step_y));

struct SpriteBoxSet {
    static constexpr uint32_t kSize = 8;
    static constexpr Field<uint32_t> offset{0};
    static constexpr Field<uint8_t> count(uint32_t kind) { return {4 + kind}; }
};
static_assert(fits<SpriteBoxSet>(SpriteBoxSet::count(3)));

struct SpriteBox {
    static constexpr uint32_t kSize = 8;
    static constexpr Field<int16_t> left{0}, top{2}, right{4}, bottom{6};
};
static_assert(fits<SpriteBox>(SpriteBox::bottom));

struct SpriteImageEntry {
    static constexpr uint32_t kSize = 8;
    static constexpr Field<uint32_t> offset{0};
    static constexpr Field<uint8_t> width{4}, height{5};
};
static_assert(fits<SpriteImageEntry>(SpriteImageEntry::height));

struct SpriteRecord {
    static constexpr uint32_t kSize = 64;
    static constexpr Field<uint8_t> options{0x00};
    static constexpr Field<uint32_t> header{0x04};
    static constexpr Field<uint32_t> animation{0x08};
    static constexpr Field<uint32_t> frames{0x0C};
    static constexpr Field<int16_t> image_id{0x10};
    static constexpr Field<int16_t> palette_id{0x12};
    static constexpr Field<uint32_t> palette_buffer(uint32_t i) { return {0x14 + 4 * i}; }
    static constexpr Field<float> velocity_x{0x20}, velocity_y{0x24};
    static constexpr Field<float> accel_x{0x28}, accel_y{0x2C};
    static constexpr Field<uint8_t> frame{0x30};
    static constexpr Field<float> clock{0x34};
    static constexpr Field<uint8_t> loop_counter{0x38};
    static constexpr Field<uint16_t> flags{0x3A};
    static constexpr Field<uint8_t> image_slot{0x3C};
    static constexpr Field<uint8_t> palette_slot{0x3D};
};
static_assert(fits<SpriteRecord>(SpriteRecord::palette_slot));

namespace sprite_option {
inline constexpr uint8_t kFlipX = 0x1, kFlipY = 0x2, kExtraParts = 0x4, kFixedClock = 0x8, kBit4 = 0x10;
}
namespace sprite_flag {
inline constexpr uint16_t kFrameStops = 0x8F;
inline constexpr uint16_t kOp2 = 0x10, kOp3 = 0x20, kOp4 = 0x40, kSkipArmed = 0x100, kPaused = 0x200;
inline constexpr uint16_t kFailed = 0x400, kHideExtra = 0x1000, kReported = 0x2000;
}
inline constexpr uint32_t kSpriteFrameTableSize = 0x380;  // 64 frames
inline constexpr uint32_t kMaxSpriteFrames = 64;
inline constexpr uint32_t kMaxSpriteParts = 16;
inline constexpr uint32_t kSpriteObjectStride = 352;

// ROM address of a virtual address of the sprite area.
uint32_t sprite_rom(uint8_t* rdram, recomp_context* ctx, GuestAddr virt);
// Reads `size` bytes of the sprite area at virt into guest memory at dst; false if refused.
bool sprite_read(uint8_t* rdram, recomp_context* ctx, GuestAddr virt, GuestAddr dst, uint32_t size);
// The current frame of a record: 0 when it has no frame table or the index is past it.
GuestAddr current_sprite_frame(uint8_t* rdram, GuestAddr record);
// The animation's frame count, at most the frame table's 64.
uint32_t sprite_frame_count(uint8_t* rdram, GuestAddr record);

// The parts of a multi-part sprite, from the two words its functions take.
struct SpriteParts {
    GuestAddr objects, records;
    GuestAddr object(uint32_t i) const { return objects + kSpriteObjectStride * i; }
    GuestAddr record(uint32_t i) const { return records + SpriteRecord::kSize * i; }
};
SpriteParts sprite_parts(uint8_t* rdram, GuestAddr objects_word, GuestAddr records_word);
// Base parts of record 0's header, plus the extra ones when it was loaded with them.
uint32_t sprite_part_count(uint8_t* rdram, GuestAddr record0);
// After a pass over every part: -1 when all failed, else hides the failed parts (and the first
// extra part when asked) and gives the part count.
int32_t sprite_post_pass(uint8_t* rdram, const SpriteParts& parts, uint32_t count);

}  // namespace game

extern "C" {
void func_800B1A50(uint8_t* rdram, recomp_context* ctx);  // register the tables
void func_800B3EC0(uint8_t* rdram, recomp_context* ctx);  // header lookup
void func_800B1E58(uint8_t* rdram, recomp_context* ctx);  // reset a pair
void func_800B1B04(uint8_t* rdram, recomp_context* ctx);  // reset one pair
void func_800B1B3C(uint8_t* rdram, recomp_context* ctx);  // reset parts
void func_800B1CD4(uint8_t* rdram, recomp_context* ctx);  // free a pair's buffers
void func_800B1BC8(uint8_t* rdram, recomp_context* ctx);  // free and reset one pair
void func_800B1C10(uint8_t* rdram, recomp_context* ctx);  // free and reset parts
void func_800B1F0C(uint8_t* rdram, recomp_context* ctx);  // load a single-part sprite
void func_800B202C(uint8_t* rdram, recomp_context* ctx);  // load a multi-part sprite
void func_800B23C4(uint8_t* rdram, recomp_context* ctx);  // set up one part
}

#endif
