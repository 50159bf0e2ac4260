// Graphics objects, cameras and the two draw lists: the records every renderer reads, the
// per-frame reset, the ranked adds, the view offset and the small placement routines.
#ifndef GAME_GFX_OBJECTS_H
#define GAME_GFX_OBJECTS_H

#include <unordered_set>

#include "game/kit/guest.h"
#include "game/kit/log.h"
#include "game/system/mtxutil.h"

namespace game {

// A drawable thing of the game; display-list objects reuse the position words for their
// primitive colour and display lists (see the second group of fields).
struct GfxObject {
    static constexpr uint32_t kSize = 352;
    static constexpr uint32_t mtx(uint32_t buffer) { return 64 * buffer; }  // fixed-point slot offset
    static constexpr SubRecord<MtxF> world{0x80};
    static constexpr Field<float> world_z{0xB8};
    static constexpr Field<uint32_t> flags{0xC0};
    static constexpr Field<uint16_t> cameraMask{0xC4};
    static constexpr Field<int32_t> order_key{0xC8};
    static constexpr Field<float> pos(uint32_t axis) { return {0xCC + 4 * axis}; }
    static constexpr Field<int32_t> pos_w{0xD8};
    static constexpr Field<int32_t> offset_x{0xDC}, offset_y{0xE0};
    static constexpr Field<float> layer_offset_y{0xE4};
    static constexpr Field<float> rot(uint32_t axis) { return {0xE8 + 4 * axis}; }
    static constexpr Field<float> scale(uint32_t axis) { return {0xF4 + 4 * axis}; }
    static constexpr Field<int16_t> size_w{0x100}, size_h{0x102};
    static constexpr Field<int32_t> origin_x{0x104}, origin_y{0x108};
    static constexpr Field<int16_t> origin_x_low{0x106}, origin_y_low{0x10A};
    static constexpr Field<int16_t> map_width{0x10C}, map_height{0x10E};
    static constexpr Field<int32_t> empty_tile{0x110};
    static constexpr Field<uint16_t> anchor{0x114};
    static constexpr Field<int16_t> kind{0x116};
    static constexpr Field<int16_t> colour(uint32_t i) { return {0x118 + 2 * i}; }  // r, g, b
    static constexpr Field<int16_t> alpha{0x11E};
    static constexpr Field<int16_t> palette_count{0x122}, palette_base{0x124}, param126{0x126};
    static constexpr Field<uint32_t> texture{0x128};
    static constexpr Field<uint32_t> buf_block(uint32_t i) { return {0x12C + 4 * i}; }
    static constexpr Field<uint32_t> palette{0x138};
    static constexpr Field<uint32_t> chunk_map{0x13C}, chunk_bands{0x140}, data144{0x144};
    static constexpr Field<uint32_t> prev{0x148}, next{0x14C};
    static constexpr Field<uint32_t> data150{0x150};
    // Display-list objects.
    static constexpr Field<int16_t> prim_colour(uint32_t i) { return {0xCC + 2 * i}; }  // r, g, b, a
    static constexpr Field<uint32_t> display_list{0xD8};
    static constexpr Field<uint32_t> setup_list{0xDC};
    static constexpr Field<uint32_t> dl_word(uint32_t i) { return {0xE0 + 4 * i}; }
};
static_assert(fits<GfxObject>(GfxObject::data150));

namespace gfx_flag {
inline constexpr uint32_t kMirror = 0x1, kFlip = 0x2, kBilinear = 0x4, kScreenPlaced = 0x8, kKeepRotation = 0x10;
inline constexpr uint32_t kOpaque = 0x20, kConstantSize = 0x40, kHidden = 0x80, kPieces = 0x100;
inline constexpr uint32_t kPrimDepth = 0x200, kCullBack = 0x800, kPieceAddresses = 0x1000, kFog = 0x2000;
inline constexpr uint32_t kLit = 0x4000, kTranslucent = 0x8000, kCameraChain = 0x10000, kNoFixedDepth = 0x20000,
                           kBillboard = 0x40000;
inline constexpr uint32_t kPreparedList = 0x80000, kDisplayListObject = 0x100000, kLayer = 0x10000000;
}  // namespace gfx_flag

inline constexpr int16_t kKindIndexed8 = 1, kKindRgba16 = 2, kKindUntextured = 3;

struct DrawListEntry {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<uint32_t> object{0x0};
    static constexpr Field<uint32_t> slot_object{0x4};
    static constexpr Field<int16_t> rank{0x8};
    static constexpr Field<float> depth{0xC};
};

inline constexpr int32_t kDrawListCapacity = 512;
inline constexpr GlobalRecords<DrawListEntry, kDrawListCapacity> DrawList1{0x801A30C8};
inline constexpr GlobalRecords<DrawListEntry, kDrawListCapacity> DrawList2{0x801A50E0};
inline constexpr Global<uint32_t> DrawListScanEntry{0x801A50CC}, DrawListNewEntry{0x801A50D4};

struct CameraRecord {
    static constexpr uint32_t kSize = 312;
    static constexpr uint32_t mtx(uint32_t buffer) { return 64 * buffer; }
    static constexpr uint32_t viewport(uint32_t buffer) { return 0x80 + 16 * buffer; }
    static constexpr SubRecord<MtxF> view{0xA0};
    static constexpr Field<int32_t> word_e0{0xE0};
    static constexpr Field<uint32_t> camera_bit{0xE4};
    static constexpr Field<float> alphaFactor{0xE8}, alphaStep{0xEC};
    static constexpr Field<uint32_t> flags_forced{0xF0}, flags_allowed{0xF4};
    static constexpr Field<float> vp_center_x{0xF8}, vp_center_y{0xFC}, vp_width{0x100}, vp_height{0x104};
    static constexpr Field<float> screen_w{0x108}, screen_h{0x10C};
    static constexpr Field<float> scissor_req(uint32_t i) { return {0x110 + 4 * i}; }
    static constexpr Field<int32_t> scissor(uint32_t i) { return {0x120 + 4 * i}; }
};
static_assert(fits<CameraRecord>(CameraRecord::scissor(3)));

inline constexpr uint32_t kCameraCount = 8;
inline constexpr GlobalRecords<CameraRecord, kCameraCount> Cameras{0x801561D8};

inline constexpr Global<int32_t> GfxBufferIndex{0x801A70E4};
inline constexpr Global<uint32_t> DrawListFlagMask{0x801A7244};
inline constexpr Global<uint32_t> RenderFlagsOr{0x801A7250}, RenderFlagsAnd{0x801A7258};
// Added to every placed position; z is the distance the field of view gives.
struct ViewOffsetWords {
    Global<float> x{0x801A7224}, y{0x801A7230}, z{0x801A7218};
};
inline constexpr ViewOffsetWords ViewOffset{};
inline constexpr Global<int16_t> RenderAlpha{0x8015B324};
inline constexpr Global<int32_t> DlRenderModeMark{0x8015B32C};
inline constexpr GuestAddr FullScreenViewport = 0x80156BB0u;
inline constexpr GlobalRecord<MtxF> ObjectViewMtx{0x80156BC8};
inline constexpr uint32_t kDrawListFlagReverse = 0x8000, kDrawListFlagCameraDepth = 0x8000000;

// Field-of-view conversion constants and the projection ratio (game data).
inline constexpr Global<double> FovAngleFactor{0x800EF7B0}, FovDistanceFactor{0x800EF7B8};
inline constexpr Global<float> ProjectionRatioFactor{0x800EF7C0};
inline constexpr Global<float> ProjectionFirst{0x800F18E8}, ProjectionSecond{0x800F18F0};  // ratio: ProjectionWord

// Which of the two per-buffer slots this frame writes.
inline uint32_t buffer_slot(uint8_t* rdram) { return static_cast<uint32_t>(GfxBufferIndex(rdram).get()) & 1u; }
// The address of an object's (or camera's) fixed-point matrix for this frame.
GuestAddr frame_matrix(uint8_t* rdram, GuestAddr record);
// (RenderFlagsOr | flags) & RenderFlagsAnd.
uint32_t effective_flags(uint8_t* rdram, GuestAddr object);

// Visits a chain of objects linked through `next`. The walk stops at an address whose whole
// record is not guest memory, at an object seen before and at a length no real chain has.
inline constexpr uint32_t kMaxChainLength = 4096;
class ChainGuard {
public:
    // False for an address already visited or past the length bound.
    bool first_visit(GuestAddr object);

private:
    static constexpr uint32_t kInline = 32;
    GuestAddr inline_[kInline];
    uint32_t count_ = 0;
    std::unordered_set<GuestAddr> more_;
};
// Where a graphics object may lie: the console's RAM, or the memory mods load into and
// allocate from. Anything else is not an object, and a chain reaching it ends there.
bool is_object_address(GuestAddr object);
template <typename Visit>
void walk_object_chain(uint8_t* rdram, GuestAddr first, Visit visit);
bool object_chain_contains(uint8_t* rdram, GuestAddr first, GuestAddr object);

// Whether the list an object with these flags goes to has room for one more entry (list 1
// must have room in any case).
bool draw_list_has_room(uint8_t* rdram, uint32_t flags);
// Adds a record whose fixed-point and world matrices are already written: depth, rank, count.
// v0 of the adds: the new count of the list, or -1 when a list is full.
int32_t add_to_draw_list(uint8_t* rdram, recomp_context* ctx, GuestAddr object);

template <typename Visit>
void walk_object_chain(uint8_t* rdram, GuestAddr first, Visit visit) {
    ChainGuard guard;
    for (GuestAddr o = first; o != 0;) {
        if (!is_object_address(o)) {
            warn("object chain: 0x%08X is not an object, chain ends", o);
            return;
        }
        if (!guard.first_visit(o)) {
            warn("object chain: 0x%08X comes round again, chain ends", o);
            return;
        }
        visit(o);
        o = load<uint32_t>(rdram, o + GfxObject::next.offset);
    }
}

}  // namespace game


extern "C" {
void func_80099E2C(uint8_t* rdram, recomp_context* ctx);  // initialise an object
void func_80099768(uint8_t* rdram, recomp_context* ctx);  // per-frame draw-list reset
void func_800997D8(uint8_t* rdram, recomp_context* ctx);  // add an object to its draw list
void func_80099F90(uint8_t* rdram, recomp_context* ctx);  // view offset x, y
void func_80099FB0(uint8_t* rdram, recomp_context* ctx);  // view offset z from the field of view
void func_8009A22C(uint8_t* rdram, recomp_context* ctx);  // translate by the view offset z
void func_8009A264(uint8_t* rdram, recomp_context* ctx);  // rotate about z when kept
void func_8009A2C4(uint8_t* rdram, recomp_context* ctx);  // keeps its rotation, not screen-placed
void func_8009A2F4(uint8_t* rdram, recomp_context* ctx);  // screen-placed
void func_8009A324(uint8_t* rdram, recomp_context* ctx);  // project to the view plane
void func_8009A14C(uint8_t* rdram, recomp_context* ctx);  // placement on the matrix stack
void func_8009A04C(uint8_t* rdram, recomp_context* ctx);  // projection ratio
}

#endif
