/*
 * Queues a frame's objects in two draw lists ranked by depth, and holds the view values that place
 * them. func_80099768 starts a frame by switching the buffer index and emptying the lists;
 * func_800997D8 then stores an object's matrices and passes it to add_to_draw_list. Callers must
 * check for room before that last step. The functions after these set ViewOffset and the
 * projection values, and use ViewOffset to move an object or project its position.
 */
#include "game/graphics/gfx_objects.h"

#include "game/graphics/cameras.h"
#include "game/graphics/display_list.h"
#include "game/kit/call.h"
#include "game/graphics/gfx_setup.h"
#include "game/system/mathutil.h"
#include "game/system/scheduler_clients.h"
#include "recomp/runtime.h"

using namespace game;

namespace {

using Object = View<GfxObject>;
using Entry = View<DrawListEntry>;

// Address fields have to start at 0, because code such as func_800A39C4 takes a nonzero one for a
// block that already exists. The matrices are left alone; they are written when the object is
// queued.
void init_object(const Object& o) {
    o[GfxObject::flags] = 0u;
    o[GfxObject::cameraMask] = 8;
    o[GfxObject::order_key] = 0;
    for (uint32_t axis = 0; axis < 3; ++axis) {
        o[GfxObject::pos(axis)] = 0.0f;
        o[GfxObject::rot(axis)] = 0.0f;
        o[GfxObject::scale(axis)] = 1.0f;
        o[GfxObject::colour(axis)] = 0;
        o[GfxObject::buf_block(axis)] = 0u;
    }
    for (Field<int32_t> f : {GfxObject::pos_w, GfxObject::offset_x, GfxObject::offset_y, GfxObject::origin_x,
                             GfxObject::origin_y, GfxObject::empty_tile}) {
        o[f] = 0;
    }
    for (Field<int16_t> f : {GfxObject::size_w, GfxObject::size_h, GfxObject::map_width, GfxObject::map_height,
                             GfxObject::palette_count, GfxObject::palette_base}) {
        o[f] = 0;
    }
    o[GfxObject::anchor] = 4;
    o[GfxObject::kind] = kKindIndexed8;
    o[GfxObject::alpha] = 255;
    o[GfxObject::param126] = -1;
    for (Field<uint32_t> f : {GfxObject::texture, GfxObject::palette, GfxObject::chunk_map, GfxObject::chunk_bands,
                              GfxObject::data144, GfxObject::prev, GfxObject::next, GfxObject::data150}) {
        o[f] = 0u;
    }
}

// This and count_for must test the same bit, or an entry would be counted in the other list.
const GlobalRecords<DrawListEntry, kDrawListCapacity>& list_for(uint32_t flags) {
    return (flags & gfx_flag::kTranslucent) != 0 ? DrawList2 : DrawList1;
}
const Global<int32_t>& count_for(uint32_t flags) {
    return (flags & gfx_flag::kTranslucent) != 0 ? DrawListCount2 : DrawListCount1;
}

// The depth an add ranks by: the world z, or under the camera rule the z of world x camera.
float depth_of(uint8_t* rdram, recomp_context* ctx, const Object& o) {
    if ((DrawListFlags(rdram) & kDrawListFlagCameraDepth) == 0) return o[GfxObject::world_z];
    // The camera work is done on a copy of the current matrix. The z is read before the scope ends
    // and puts the caller's matrix back.
    MatrixScope scope(rdram, ctx, MatrixScope::Start::Copy);
    const uint32_t camera = static_cast<uint32_t>(call(func_800AD70C, rdram, ctx, {uint32_t{o[GfxObject::cameraMask]}}));
    call(MtxUtil_SetCurrent, rdram, ctx, {Cameras(rdram, camera).addr_of(CameraRecord::view)});
    call(func_800C1D44, rdram, ctx, {o.addr_of(GfxObject::world)});
    return View<MtxF>(rdram, MatrixStackCurrent(rdram))[MtxF::at(3, 2)];
}

}  // namespace

// A record begins with one 64-byte matrix for each buffer slot, so slot 1 lies at record + 64.
GuestAddr game::frame_matrix(uint8_t* rdram, GuestAddr record) {
    return record + 64 * buffer_slot(rdram);
}

// RenderFlagsAnd has the last word: flags 0x5 with an or-word of 0x2 give 0x7, and an and-word of
// 0xFFFFFFFB then leaves 0x3.
uint32_t game::effective_flags(uint8_t* rdram, GuestAddr object) {
    return (RenderFlagsOr(rdram) | load<uint32_t>(rdram, object + GfxObject::flags.offset)) & RenderFlagsAnd(rdram);
}

// Returns false for a repeated address and also once kMaxChainLength objects were accepted, so a
// walk ends on a ring as well as on an overlong chain. The first kInline addresses sit in the
// array and later ones in the set, so both are searched.
bool ChainGuard::first_visit(GuestAddr object) {
    if (count_ >= kMaxChainLength) return false;
    const uint32_t seen = count_ < kInline ? count_ : kInline;
    for (uint32_t i = 0; i < seen; ++i) {
        if (inline_[i] == object) return false;
    }
    if (count_ >= kInline && !more_.insert(object).second) return false;
    if (count_ < kInline) inline_[count_] = object;
    ++count_;
    return true;
}

bool game::is_object_address(GuestAddr object) {
    // The end is computed in 64 bits because in 32 an address near 0xFFFFFFFF would wrap to a
    // small value and pass the test.
    auto within = [&](uint64_t from, uint64_t to) { return object >= from && uint64_t{object} + GfxObject::kSize <= to; };
    return within(recomp::guest::base_address, kRamEnd) || within(recomp::mod_code_base, recomp::guest::end_address);
}

bool game::object_chain_contains(uint8_t* rdram, GuestAddr first, GuestAddr object) {
    bool found = false;
    walk_object_chain(rdram, first, [&](GuestAddr o) { found = found || o == object; });
    return found;
}

// List 1 must have room even for a translucent object, which goes into list 2. add_to_draw_list
// does not check again.
bool game::draw_list_has_room(uint8_t* rdram, uint32_t flags) {
    return DrawListCount1(rdram) < kDrawListCapacity && count_for(flags)(rdram) < kDrawListCapacity;
}

// Entries stay in the order they were added; only their ranks express depth, with rank 0 for the
// greatest. If depths 5 and 1 hold ranks 0 and 1, adding 3 gives it rank 1 and moves depth 1 to
// rank 2. The result is the new length of the list.
int32_t game::add_to_draw_list(uint8_t* rdram, recomp_context* ctx, GuestAddr object) {
    const Object o(rdram, object);
    if (o[GfxObject::cameraMask] == 0) o[GfxObject::cameraMask] = 8;
    const uint32_t flags = o[GfxObject::flags];
    const auto& list = list_for(flags);
    const Ref<int32_t> count = count_for(flags)(rdram);
    const int32_t n = count;
    const Entry added = list(rdram, static_cast<uint32_t>(n));
    DrawListNewEntry(rdram) = added.addr();
    added[DrawListEntry::object] = object;
    added[DrawListEntry::rank] = 0;
    const float depth = depth_of(rdram, ctx, o);
    added[DrawListEntry::depth] = depth;
    const int32_t key = o[GfxObject::order_key];
    int16_t rank = 0;
    for (int32_t i = 0; i < n; ++i) {
        const Entry old = list(rdram, static_cast<uint32_t>(i));
        const float old_depth = old[DrawListEntry::depth];
        // At equal depth the larger order_key ranks first, and with equal keys the new entry goes
        // ahead of the old one. The old key is read from its object, not from the entry, so that
        // object must still be in memory.
        if (old_depth > depth) {
            ++rank;
        } else if (old_depth == depth &&
                   key < load<int32_t>(rdram, old[DrawListEntry::object] + GfxObject::order_key.offset)) {
            ++rank;
        } else {
            old[DrawListEntry::rank] += 1;
        }
    }
    if (n > 0) DrawListScanEntry(rdram) = list.at(static_cast<uint32_t>(n - 1));
    added[DrawListEntry::rank] = rank;
    count = n + 1;
    return n + 1;
}

extern "C" {

void func_80099E2C(uint8_t* rdram, recomp_context* ctx) { init_object(Object(rdram, a0(ctx))); }

void func_80099768(uint8_t* rdram, recomp_context*) {
    const int32_t index = (GfxBufferIndex(rdram) + 1) % 2;
    GfxBufferIndex(rdram) = index;
    DrawListCount1(rdram) = 0;
    DrawListCount2(rdram) = 0;
    PreparedListCount(rdram) = 0;
    // The cursor returns to the start of this index's own block, so vertices taken under the other
    // index are not overwritten.
    FrameScratchCursor(rdram) = FrameScratchBlocks(rdram, static_cast<uint32_t>(index) & 1u).get();
}

void func_800997D8(uint8_t* rdram, recomp_context* ctx) {
    const Object o(rdram, a0(ctx));
    // This test comes before the hidden bit, so with list 1 full a hidden object also gives -1 and
    // not -2.
    if (DrawListCount1(rdram) >= kDrawListCapacity) return set_v0(ctx, -1);
    const uint32_t flags = o[GfxObject::flags];
    if ((flags & gfx_flag::kHidden) != 0) return set_v0(ctx, -2);
    if (!draw_list_has_room(rdram, flags)) return set_v0(ctx, -1);
    {
        // Changes inside this block reach the object's stored matrices but not the caller's
        // current matrix, which the scope restores.
        MatrixScope scope(rdram, ctx, MatrixScope::Start::Copy);
        if ((flags & gfx_flag::kKeepRotation) == 0) call(MtxUtil_ClearRotation, rdram, ctx, {0u});
        call(MtxUtil_GetCurrentFromMtxF, rdram, ctx, {frame_matrix(rdram, o.addr())});
        call(MtxUtil_CopyCurrent, rdram, ctx, {o.addr_of(GfxObject::world)});
    }
    set_v0(ctx, add_to_draw_list(rdram, ctx, o.addr()));
}

void func_80099F90(uint8_t* rdram, recomp_context* ctx) {
    ViewOffset.x(rdram) = f12(ctx);
    ViewOffset.y(rdram) = f14(ctx);
}

void func_80099FB0(uint8_t* rdram, recomp_context* ctx) {
    const float half_angle = static_cast<float>(f12(ctx) * 0.5 * FovAngleFactor(rdram));
    const double tangent = call_f(func_800C3650, rdram, ctx, {half_angle});
    // The two 100s do not round to hundredths, since nothing is cut to an integer; they only
    // decide where the double is narrowed to float.
    ViewOffset.z(rdram) = static_cast<float>((FovDistanceFactor(rdram) / tangent) * 100.0) / 100.0f;
}

void func_8009A22C(uint8_t* rdram, recomp_context* ctx) {
    call(MtxUtil_TranslateLocal, rdram, ctx, {0.0f, 0.0f, ViewOffset.z(rdram).get()});
}

void func_8009A264(uint8_t* rdram, recomp_context* ctx) {
    const Object o(rdram, a0(ctx));
    const uint32_t flags = o[GfxObject::flags];
    if ((flags & gfx_flag::kKeepRotation) == 0 || (flags & gfx_flag::kScreenPlaced) != 0) return;
    call(MtxUtil_RotateZ, rdram, ctx, {o[GfxObject::rot(2)].get()});
}

// This and func_8009A2F4 each set one bit and clear the other, so exactly one of them is set
// afterwards. func_8009A264 turns the object only in the state set here.
void func_8009A2C4(uint8_t* rdram, recomp_context* ctx) {
    const Object o(rdram, a0(ctx));
    o[GfxObject::flags] = (o[GfxObject::flags] | gfx_flag::kKeepRotation) & ~gfx_flag::kScreenPlaced;
}

void func_8009A2F4(uint8_t* rdram, recomp_context* ctx) {
    const Object o(rdram, a0(ctx));
    o[GfxObject::flags] = (o[GfxObject::flags] | gfx_flag::kScreenPlaced) & ~gfx_flag::kKeepRotation;
}

void func_8009A324(uint8_t* rdram, recomp_context* ctx) {
    const Object o(rdram, a0(ctx));
    const GuestAddr out_x = a1(ctx), out_y = a2(ctx);
    // Under the O32 calling convention the lowest 16 bytes belong to the called function for its
    // arguments, so the matrix starts above them.
    StackFrame frame(ctx, 16 + MtxF::kSize);
    const View<MtxF> local(rdram, frame.addr(16));
    call(MtxUtil_MtxToMtxF, rdram, ctx, {frame_matrix(rdram, o.addr()), local.addr()});
    const float z = local[MtxF::at(3, 2)];
    if (z == 0.0f) return set_v0(ctx, -1);
    // With ViewOffset.z at 400 and z at 800, k is 0.5 and an x of 100 comes out as 50. At z == 0
    // the function has already returned -1 with both outputs unwritten.
    const float k = ViewOffset.z(rdram) / z;
    store<float>(rdram, out_x, k * local[MtxF::at(3, 0)]);
    store<float>(rdram, out_y, k * local[MtxF::at(3, 1)]);
    set_v0(ctx, 0);
}

void func_8009A14C(uint8_t* rdram, recomp_context* ctx) {
    const Object o(rdram, a0(ctx));
    float x = o[GfxObject::pos(0)] + ViewOffset.x(rdram);
    float y = o[GfxObject::pos(1)] + ViewOffset.y(rdram);
    const float z = o[GfxObject::pos(2)] + ViewOffset.z(rdram);
    // With pos 10, view offset 5 and offset_x 3, x is 18 here, but 15 for a screen-placed object.
    if ((o[GfxObject::flags] & gfx_flag::kScreenPlaced) == 0) {
        x += static_cast<float>(o[GfxObject::offset_x].get());
        y += static_cast<float>(o[GfxObject::offset_y].get());
    }
    call(MtxUtil_TranslateLocal, rdram, ctx, {x, y, z});
}

void func_8009A04C(uint8_t* rdram, recomp_context* ctx) {
    const float first = f12(ctx), second = f14(ctx);
    ProjectionFirst(rdram) = first;
    ProjectionSecond(rdram) = second;
    ProjectionWord(rdram) = float_bits(ProjectionRatioFactor(rdram) / (first + second));
}

}  // extern "C"
