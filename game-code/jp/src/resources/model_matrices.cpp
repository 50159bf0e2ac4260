/*
 * Supplies the fixed-point matrices that display lists refer to, and decides which placed models
 * are worth drawing. func_800AF060 allocates the pool, and func_800AFB28 must run before each
 * frame's matrices to select that frame's half and restart the count. The matrix functions then
 * take the next entry, convert a matrix into it, add a load command and claim the entry. When the
 * half is full the model and view commands are dropped, while the projection falls back on its own
 * table. The placed-model walk uses the visibility limits set by func_800AF184.
 */
#include "game/resources/model_matrices.h"

#include <cmath>

#include "game/graphics/display_list.h"
#include "game/graphics/dl_objects.h"
#include "game/system/frame_timing.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/system/mathutil.h"
#include "game/resources/model_resources.h"
#include "game/system/mtxutil.h"
#include "game/system/sysmem.h"

using namespace game;

namespace {

// The low 16 bits hold the matrix size, 0x40 or 64 bytes. With the parameter byte 0x02 the whole
// word becomes 0x01020040.
constexpr uint32_t kLoadMatrix = 0x01000040u;  // + parameter byte << 16
constexpr uint32_t kCallList = 0x06000000u;
constexpr uint32_t kPopMatrix = 0xBD000000u;
constexpr uint32_t kPerspNorm = 0xBC00000Eu;
constexpr uint16_t kPlacedModelCamera = 0x20;

// The pool ran out and was reported since the last per-frame reset.
bool g_overflow_reported = false;

// The next pool entry of this frame's half, or 0 when the half is used up (or there is none).
GuestAddr next_entry(uint8_t* rdram) {
    const int32_t used = ModelMatrixUsed(rdram), count = ModelMatrixCount(rdram);
    const GuestAddr half = ModelMatrixHalf(rdram);
    // Only looks at the entry and does not take it: until claim_entry runs, another call gives the
    // same address. Entry 3 lies 192 bytes into the half.
    if (half != 0 && used >= 0 && used < count) return half + static_cast<uint32_t>(used) * 64u;
    if (!g_overflow_reported) {
        g_overflow_reported = true;
        warn("model matrix pool: %d of %d entries used, matrix commands dropped this frame", used, count);
    }
    return 0;
}

// Call this once per entry that a command refers to. An entry left unclaimed would be overwritten
// by the next matrix of the same frame.
void claim_entry(uint8_t* rdram) { ModelMatrixUsed(rdram) = static_cast<int16_t>(ModelMatrixUsed(rdram) + 1); }

float sqrt_of(uint8_t* rdram, recomp_context* ctx, float v) { return call_f(sqrtf_recomp, rdram, ctx, {v}); }

struct Vec3 {
    float x, y, z;
};

// v scaled by 1 / |v|, the factor formed in double precision and kept as a float.
Vec3 normalised(uint8_t* rdram, recomp_context* ctx, Vec3 v, double numerator) {
    const float f = static_cast<float>(numerator / static_cast<double>(sqrt_of(rdram, ctx, (v.x * v.x + v.y * v.y) + v.z * v.z)));
    return {v.x * f, v.y * f, v.z * f};
}

// The grouping is part of the result, since float sums round differently in another order.
float dot(Vec3 a, Vec3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

}  // namespace

extern "C" {

void func_800AF060(uint8_t* rdram, recomp_context* ctx) {
    const int16_t count = static_cast<int16_t>(a0(ctx));
    // Each entry needs 64 bytes in both halves, hence 128: a count of 100 takes 12800 bytes. A
    // count of zero or below asks for nothing and ends as a failure.
    const GuestAddr pool = count > 0 ? static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {uint32_t(count) * 128u})) : 0;
    reset_model_free_lists(rdram);
    if (pool == 0) {
        warn("model matrix pool of %d entries could not be allocated", count);
        // With the pool and count at zero, next_entry hands out nothing, so later calls drop their
        // commands and write to no address.
        ModelMatrixPool(rdram) = 0u;
        ModelMatrixCount(rdram) = int16_t{0};
        ModelMatrixHalf(rdram) = 0u;
        ModelMatrixUsed(rdram) = int16_t{0};
        return set_v0(ctx, -1);
    }
    // The half and the used count are not set on success; entries are first available after
    // func_800AFB28.
    ModelMatrixPool(rdram) = pool;
    ModelMatrixCount(rdram) = count;
    set_v0(ctx, 0);
}

void func_800AFB28(uint8_t* rdram, recomp_context*) {
    g_overflow_reported = false;
    ModelMatrixUsed(rdram) = int16_t{0};
    const GuestAddr pool = ModelMatrixPool(rdram);
    const uint32_t count = static_cast<uint16_t>(ModelMatrixCount(rdram).get());
    // The two halves keep one frame's matrices apart from those of the frame before, which may
    // still be being drawn. With 100 entries, frame buffer 1 starts 6400 bytes into the pool.
    ModelMatrixHalf(rdram) = pool == 0 ? 0u : pool + count * FrameBufferIndex(rdram) * 64u;
}

void func_800B18C4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr cursor = a0(ctx), list = a1(ctx);
    const int16_t mode = static_cast<int16_t>(a2(ctx));
    const GuestAddr entry = next_entry(rdram);
    if (mode < 0 || mode > 3) warn("model matrix mode %d refused", mode);
    const bool emit = entry != 0 && mode >= 0 && mode <= 3;
    // The current matrix must be read before the next line resets it. The reset happens even when
    // nothing is emitted, so the caller finds the same matrix state either way.
    if (emit) call(MtxUtil_GetCurrentFromMtxF, rdram, ctx, {entry});
    call(MtxUtil_Identity, rdram, ctx, {0u});
    if (!emit) return;
    const uint32_t param = MatrixModeParams(rdram, static_cast<uint32_t>(mode)) & 0xFFu;
    DisplayList out(rdram, cursor);
    out.add(kLoadMatrix | param << 16, entry & kPhysicalMask);
    claim_entry(rdram);
    out.add(kCallList, list & kPhysicalMask);
    // Modes 0 and 1 undo their matrix after the list has run; modes 2 and 3 leave it loaded for
    // the commands that follow.
    if (mode < 2) out.add(kPopMatrix, 0u);
}

void func_800B1250(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr cursor = a0(ctx);
    const View<ViewRecord> view(rdram, a1(ctx));
    const uint16_t keep = static_cast<uint16_t>(a2(ctx));
    float t[3], e[3], s[3], u[3];
    for (uint32_t i = 0; i < 3; ++i) {
        t[i] = view[ViewRecord::target(i)];
        e[i] = view[ViewRecord::eye(i)];
        s[i] = view[ViewRecord::scale(i)];
        u[i] = view[ViewRecord::up(i)];
    }
    // The -1 makes this axis point from the target back to the eye, so what lies ahead has
    // negative z. Eye {0, 0, 10}, target {0, 0, 0} and scale 1 give {0, 0, 1}.
    const Vec3 look = normalised(rdram, ctx, {t[0] * s[0] - e[0] * s[0], t[1] * s[1] - e[1] * s[1], t[2] * s[2] - e[2] * s[2]}, -1.0);
    // The cross product of the given up vector and the look axis. The up axis is then worked out
    // again from these two, so the given vector need not be square to the view.
    const Vec3 right = normalised(rdram, ctx,
                                  {u[1] * look.z - u[2] * look.y, u[2] * look.x - u[0] * look.z, u[0] * look.y - u[1] * look.x}, 1.0);
    const Vec3 up = normalised(rdram, ctx,
                               {look.y * right.z - look.z * right.y, look.z * right.x - look.x * right.z,
                                look.x * right.y - look.y * right.x},
                               1.0);
    const Vec3 eye{s[0] * e[0], s[1] * e[1], s[2] * e[2]};
    // The axes fill the columns and the translation the last row. For the eye at {0, 0, 10} with
    // up {0, 1, 0}, that row is {0, 0, -10, 1}.
    const float m[16] = {right.x, up.x, look.x, 0.0f, right.y, up.y, look.y, 0.0f,
                         right.z, up.z, look.z, 0.0f, -dot(eye, right), -dot(eye, up), -dot(eye, look), 1.0f};
    // The matrix goes on the guest stack because the function below takes a guest address. The
    // first 16 bytes stay free as the argument area that the calling convention gives to callees.
    StackFrame frame(ctx, 16 + MtxF::kSize);
    const GuestAddr local = frame.addr(16);
    for (uint32_t i = 0; i < 16; ++i) store<float>(rdram, local + 4 * i, m[i]);
    // A nonzero keep applies the view on top of the current matrix instead of starting afresh.
    if (keep == 0) call(MtxUtil_Identity, rdram, ctx, {0u});
    call(MtxUtil_ScaleAxes, rdram, ctx, {s[0], s[1], s[2]});
    call(func_800C1D44, rdram, ctx, {local});
    const GuestAddr entry = next_entry(rdram);
    // The current matrix already holds the view at this point, so a full pool costs the load
    // command but not the visibility tests that follow.
    if (entry == 0) return;
    call(MtxUtil_GetCurrentFromMtxF, rdram, ctx, {entry});
    DisplayList out(rdram, cursor);
    out.add(kLoadMatrix | 0x02u << 16, entry & kPhysicalMask);
    claim_entry(rdram);
}

void func_800B0E88(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr cursor = a0(ctx);
    // The first argument is an integer, so by the MIPS convention the floats after it come in
    // integer registers, and from the fifth argument on they are on the stack.
    const float fovy = as_float(a1(ctx)), near = as_float(a2(ctx)), far = as_float(a3(ctx));
    const float scale = as_float(stack_arg(rdram, ctx, 0));
    const float width = as_float(stack_arg(rdram, ctx, 1)), height = as_float(stack_arg(rdram, ctx, 2));
    PerspectiveNear(rdram) = near;
    PerspectiveFar(rdram) = far;
    int32_t cycle = FrameCycle3(rdram);
    if (cycle < 0 || cycle > 2) {
        warn("perspective slot %d refused, slot 0 used", cycle);
        cycle = 0;
    }
    const uint32_t i = static_cast<uint32_t>(cycle);
    const float a = static_cast<float>(static_cast<double>(fovy) * FieldOfViewFactor(rdram));
    // Cosine over sine is the cotangent, the usual perspective scale; width over height then
    // narrows the x term.
    const float c = call_f(MathUtil_Cosf, rdram, ctx, {a}) / call_f(MathUtil_Sinf, rdram, ctx, {a});
    float p[16] = {};
    p[0] = (scale * c) / (width / height);
    p[5] = c * scale;
    // With near 10, far 1000 and scale 1 this is 1010 / -990, about -1.02, and the term p[14]
    // below is 20000 / -990, about -20.2.
    p[10] = (scale * (near + far)) / (near - far);
    p[11] = -scale;
    p[14] = static_cast<float>(2.0 * near * static_cast<double>(far) * scale / (static_cast<double>(near) - far));
    for (uint32_t k = 0; k < 16; ++k) store<float>(rdram, PerspectiveMatrix + 4 * k, p[k]);
    const float sum = near + far;
    uint32_t norm = 0xFFFF;
    // A sum of 2 or less would give 65536 or more, which does not fit 16 bits, so the largest
    // value stands. Near 10 and far 1000 give 131072 / 1010, cut to 129. A sum above 131072 would
    // give 0 and is raised to 1.
    if (sum > 2.0f) {
        norm = static_cast<uint32_t>(trunc_w_saturate(131072.0f / sum)) & 0xFFFFu;
        if (norm == 0) norm = 1;
    }
    PerspectiveNormTable(rdram, i) = static_cast<uint16_t>(norm);
    const GuestAddr slot_matrix = kPerspectiveMtxTable + 64u * i;
    // Written whether or not the pool has room, because the load command below falls back on it.
    call(MtxUtil_MtxFToMtx, rdram, ctx, {PerspectiveMatrix, slot_matrix});
    // Without a pool entry the frame still gets its projection: the slot's own copy lives as
    // long as a frame in flight.
    const GuestAddr entry = next_entry(rdram);
    if (entry != 0) call(MtxUtil_MtxFToMtx, rdram, ctx, {PerspectiveMatrix, entry});
    DisplayList out(rdram, cursor);
    out.add(kPerspNorm, norm);
    out.add(kLoadMatrix | 0x03u << 16, (entry != 0 ? entry : slot_matrix) & kPhysicalMask);
    if (entry != 0) claim_entry(rdram);
}

void func_800B1844(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr out = a0(ctx), current = MatrixStackCurrent(rdram);
    // 0x30 is the start of the fourth row of a 4 x 4 float matrix, where the translation is kept.
    for (uint32_t axis = 0; axis < 3; ++axis) store<float>(rdram, out + 4 * axis, load<float>(rdram, current + 0x30 + 4 * axis));
}

void func_800AF184(uint8_t* rdram, recomp_context* ctx) {
    VisibilityNear(rdram) = f12(ctx);
    VisibilityFar(rdram) = f14(ctx);
    const float angle = as_float(a2(ctx));
    const float radians = static_cast<float>(static_cast<double>(angle) * VisibilityAngleFactor(rdram));
    // The slope is worked out once here and reused by each visibility test, so this function has
    // to run before the first test and after a change of angle.
    VisibilitySlope(rdram) = call_f(func_800C3650, rdram, ctx, {radians});
}

void func_800AF1F0(uint8_t* rdram, recomp_context* ctx) {
    const float x = f12(ctx), y = f14(ctx), z = as_float(a2(ctx)), r = as_float(a3(ctx));
    const float d = -z;
    // The allowed offset grows with depth, plus the radius. With slope 0.5, z -100 and radius 10
    // it is 60, so x of 55 passes and 61 fails. The near and far limits are held against the
    // centre alone, without the radius.
    const float limit = std::fabs(d) * VisibilitySlope(rdram) + r;
    const bool visible = VisibilityNear(rdram) <= d && d <= VisibilityFar(rdram) && std::fabs(x) <= limit &&
                         std::fabs(y) <= limit;
    set_v0(ctx, visible ? 1 : 0);
}

void func_800AF330(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr list = a1(ctx);
    const float base[3] = {as_float(a2(ctx)), as_float(a3(ctx)), as_float(stack_arg(rdram, ctx, 0))};
    // The list is a heap block (a data-pack entry): its records end with the block.
    const uint32_t records = heap_block_room(rdram, list) / PlacedModel::kSize;
    if (records == 0) {
        warn("placed models: list 0x%08X lies in no heap block", list);
        return;
    }
    // The stack is checked before any drawing. From here on the function must reach the pop at its
    // end, which is why skipped models use continue.
    if (call(MtxUtil_PushCopy, rdram, ctx) == -1) {
        warn("placed models: matrix stack full, list 0x%08X skipped", list);
        return;
    }
    StackFrame frame(ctx, 16 + 2 * MtxF::kSize);
    const GuestAddr b = frame.addr(16), v = frame.addr(16 + MtxF::kSize);
    call(MtxUtil_Identity, rdram, ctx, {b});
    for (uint32_t axis = 0; axis < 3; ++axis) store<float>(rdram, b + 0x30 + 4 * axis, base[axis]);
    const uint32_t count = ModelListPackCount(rdram);
    const GuestAddr lists = ModelListPack(rdram);
    // A first record with model 0xFFFF stands for an empty list; the mark is looked for nowhere
    // else.
    bool ended = View<PlacedModel>(rdram, list)[PlacedModel::model] == 0xFFFF;
    for (uint32_t i = 0; i < records && !ended; ++i) {
        const View<PlacedModel> rec(rdram, list + i * PlacedModel::kSize);
        // Read before the tests that may skip the record, so a last record that is out of view
        // still ends the walk. The last record itself is drawn.
        ended = rec[PlacedModel::last] != 0;
        // Every model starts again from the base matrix, so one model's position and angles do not
        // carry over to the next.
        call(MtxUtil_SetCurrent, rdram, ctx, {b});
        call(MtxUtil_TranslateLocal, rdram, ctx,
             {float(rec[PlacedModel::pos(0)].get()), float(rec[PlacedModel::pos(1)].get()), float(rec[PlacedModel::pos(2)].get())});
        for (auto [axis, rotate] : {std::pair{2u, &MtxUtil_RotateZ}, std::pair{1u, &MtxUtil_RotateY}, std::pair{0u, &MtxUtil_RotateX}}) {
            const int16_t angle = rec[PlacedModel::angle(axis)];
            if (angle != 0) call(rotate, rdram, ctx, {float(angle)});
        }
        call(func_800C2070, rdram, ctx, {v});
        const float radius = PlacedModelRadius(rdram);
        // The translation row of v is the model's centre for the test, and one shared radius
        // stands for the size of every model.
        const bool visible = call(func_800AF1F0, rdram, ctx,
                                  {load<float>(rdram, v + 0x30), load<float>(rdram, v + 0x34),
                                   load<float>(rdram, v + 0x38), radius}) != 0;
        if (!visible) continue;
        const uint32_t model = rec[PlacedModel::model];
        // The index is checked against the pack before the table is read, so an index past the end
        // and an empty table entry end in the same warning.
        const GuestAddr dl = model < count ? load<uint32_t>(rdram, lists + 4 * model) : 0;
        if (dl == 0) {
            warn("placed models: model %u of %u has no display list", model, count);
            continue;
        }
        call(func_800A42C8, rdram, ctx, {dl, uint32_t{kPlacedModelCamera}});
    }
    if (!ended) warn("placed models: list 0x%08X has no last record", list);
    call(MtxUtil_Pop, rdram, ctx);
}

}  // extern "C"
