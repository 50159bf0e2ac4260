/*
 * Keeps a stack of 4x4 float matrices in guest memory and applies translations, rotations, scales
 * and products to the top one. Vectors are rows, so row 3 holds the translation, and a new
 * transform takes effect before those already in the matrix. MatrixStackCurrent and
 * MatrixStackFree must move together, and MtxUtil_InitStack has to set both before other stack
 * calls. MatrixScratch is shared by multiplication and rotation, so nothing in it outlasts a call.
 * Two converters translate to and from the fixed-point format of the graphics hardware.
 */
#include "game/system/mtxutil.h"

#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/system/mathutil.h"

using namespace game;

namespace {

using M = View<MtxF>;

M current(uint8_t* rdram) { return M(rdram, MatrixStackCurrent(rdram)); }

// An "or 0" matrix argument: 0 selects the current matrix.
M matrix_or_current(uint8_t* rdram, GuestAddr addr) { return addr == 0 ? current(rdram) : M(rdram, addr); }

void set_identity(const M& m) {
    for (uint32_t i = 0; i < 16; ++i) m[MtxF::word(i)] = 0u;
    for (uint32_t d : {3u, 2u, 1u, 0u}) m[MtxF::at(d, d)] = 1.0f;
}

// Both first and last are included. Words are copied as raw bits, without passing through a float.
void copy_words(const M& dst, const M& src, uint32_t first, uint32_t last) {
    for (uint32_t i = first; i <= last; ++i) dst[MtxF::word(i)] = src[MtxF::word(i)].get();
}

// Returns the number of matrices pushed above the base, so the first push after MtxUtil_InitStack
// gives 1; a full stack gives -1 and changes nothing. The base matrix is not counted in
// MatrixStackFree.
int32_t push(uint8_t* rdram, bool copy) {
    if (MatrixStackFree(rdram) <= 0) return -1;
    const M from = current(rdram);
    const M to(rdram, from.addr() + MtxF::kSize);
    if (copy) {
        copy_words(to, from, 0, 15);
    } else {
        set_identity(to);
    }
    MatrixStackCurrent(rdram) = to.addr();
    MatrixStackFree(rdram) -= 1;
    return static_cast<int32_t>(kMatrixStackDepth) - MatrixStackFree(rdram);
}

// The 16.16 element of a float, toward zero. Magnitudes of 32768 and more do not fit:
// they saturate, so every run converts them the same way.
int32_t to_fixed(float v) { return trunc_w_saturate(v * 65536.0f); }

// The fixed-point format keeps the integer halves in words 0 to 7 and the fractions in words 8 to
// 15, two elements to a word. 1.5 is 0x00018000, so 0x0001 goes to the first part and 0x8000 to
// the second. Fractions are written while later rows are still unread, so the two matrices must
// not overlap.
void mtxf_to_mtx(uint8_t* rdram, GuestAddr mf, GuestAddr mx) {
    const M m(rdram, mf);
    const View<Mtx> x(rdram, mx);
    for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t j = 0; j < 2; ++j) {
            const uint32_t e1 = static_cast<uint32_t>(to_fixed(m[MtxF::at(r, 2 * j)]));
            const uint32_t e2 = static_cast<uint32_t>(to_fixed(m[MtxF::at(r, 2 * j + 1)]));
            x[Mtx::word(2 * r + j)] = (e1 & 0xFFFF0000u) | ((e2 >> 16) & 0xFFFFu);
            x[Mtx::word(8 + 2 * r + j)] = (e1 << 16) | (e2 & 0xFFFFu);
        }
    }
}

void mtx_to_mtxf(uint8_t* rdram, GuestAddr mf, GuestAddr mx) {
    const M m(rdram, mf);
    const View<Mtx> x(rdram, mx);
    for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t j = 0; j < 2; ++j) {
            const uint32_t i = x[Mtx::word(2 * r + j)];
            const uint32_t f = x[Mtx::word(8 + 2 * r + j)];
            // Joins the halves before the signed cast, so the sign comes from the integer half:
            // 0xFFFF and 0x8000 make 0xFFFF8000, which is -0.5.
            const uint32_t w1 = (i & 0xFFFF0000u) | (f >> 16);
            const uint32_t w2 = (i << 16) | (f & 0xFFFFu);
            m[MtxF::at(r, 2 * j)] = static_cast<float>(static_cast<int32_t>(w1)) / 65536.0f;
            m[MtxF::at(r, 2 * j + 1)] = static_cast<float>(static_cast<int32_t>(w2)) / 65536.0f;
        }
    }
}

// current := B x current, through the scratch matrix.
void multiply_current_on_left(uint8_t* rdram, GuestAddr b_addr) {
    const M c = current(rdram);
    const M s = MatrixScratch(rdram);
    // The products overwrite the current matrix, so its old values are needed from a copy. Column
    // 3 is neither read nor written; it is taken to be 0, 0, 0, 1.
    for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t k = 0; k < 3; ++k) s[MtxF::at(r, k)] = c[MtxF::at(r, k)].get();
    }
    const M b(rdram, b_addr);
    // B is read in full before the first write, so it may be the current matrix itself. It may not
    // be the scratch matrix, which has been overwritten by now.
    float bm[4][3];
    for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t k = 0; k < 3; ++k) bm[r][k] = b[MtxF::at(r, k)];
    }
    for (uint32_t j = 0; j < 3; ++j) {
        const float s0 = s[MtxF::at(0, j)], s1 = s[MtxF::at(1, j)], s2 = s[MtxF::at(2, j)], s3 = s[MtxF::at(3, j)];
        for (uint32_t i = 0; i < 3; ++i) c[MtxF::at(i, j)] = (bm[i][0] * s0 + bm[i][1] * s1) + bm[i][2] * s2;
        // Row 3 of B has an implied 1 in its last column, so the old translation is added once.
        c[MtxF::at(3, j)] = ((bm[3][0] * s0 + bm[3][1] * s1) + bm[3][2] * s2) + s3;
    }
}

enum class Axis { X, Y, Z };

// Applies the rotation ahead of the current transform by mixing two of its rows; the translation
// row stays as it is. With cosine 0 and sine 1, a Z rotation puts old row 1 in row 0 and the
// negated old row 0 in row 1.
void rotate(uint8_t* rdram, recomp_context* ctx, Axis axis) {
    // Read before the calls below, which pass their own angles in the same register.
    const float degrees = f12(ctx);
    const M c = current(rdram);
    const M s = MatrixScratch(rdram);
    // Both new rows need both old rows, so the old values are taken from this copy.
    copy_words(s, c, 0, 15);
    const Global<double>& cos_factor = axis == Axis::X ? RotateXCosFactor : axis == Axis::Y ? RotateYCosFactor : RotateZCosFactor;
    const Global<double>& sin_factor = axis == Axis::X ? RotateXSinFactor : axis == Axis::Y ? RotateYSinFactor : RotateZSinFactor;
    const float cs = call_f(MathUtil_Cosf, rdram, ctx, {static_cast<float>(degrees * cos_factor(rdram))});
    const float sn = call_f(MathUtil_Sinf, rdram, ctx, {static_cast<float>(degrees * sin_factor(rdram))});
    // The two rows the rotation mixes, and the sign of the sine in each.
    const uint32_t r0 = axis == Axis::X ? 1 : 0;
    const uint32_t r1 = axis == Axis::Z ? 1 : 2;
    const float s_first = axis == Axis::Y ? -sn : sn;
    const float s_second = axis == Axis::Y ? sn : -sn;
    for (uint32_t j = 0; j < 3; ++j) {
        const float a = s[MtxF::at(r0, j)], b = s[MtxF::at(r1, j)];
        c[MtxF::at(r0, j)] = a * cs + b * s_first;
        c[MtxF::at(r1, j)] = a * s_second + b * cs;
    }
}

}  // namespace

extern "C" {

void MtxUtil_InitStack(uint8_t* rdram, recomp_context*) {
    MatrixStackCurrent(rdram) = MatrixStack.addr;
    MatrixStackFree(rdram) = static_cast<int32_t>(kMatrixStackDepth);
    set_identity(MatrixStack(rdram, 0));
}

void MtxUtil_PushCopy(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, push(rdram, true)); }

void MtxUtil_PushIdentity(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, push(rdram, false)); }

void MtxUtil_Identity(uint8_t* rdram, recomp_context* ctx) { set_identity(matrix_or_current(rdram, a0(ctx))); }

// Resets the whole of row 3 to 0, 0, 0, 1, for the given matrix or, with address 0, the current
// one.
void MtxUtil_ClearTranslation(uint8_t* rdram, recomp_context* ctx) {
    const M m = matrix_or_current(rdram, a0(ctx));
    for (uint32_t c : {2u, 1u, 0u}) m[MtxF::at(3, c)] = 0.0f;
    m[MtxF::at(3, 3)] = 1.0f;
}

// Removes scale along with rotation, since both live in the first three rows. The translation row
// is kept.
void MtxUtil_ClearRotation(uint8_t* rdram, recomp_context* ctx) {
    const M m = matrix_or_current(rdram, a0(ctx));
    for (uint32_t i = 0; i < 12; ++i) m[MtxF::word(i)] = 0u;
    for (uint32_t d : {2u, 1u, 0u}) m[MtxF::at(d, d)] = 1.0f;
}

void MtxUtil_Pop(uint8_t* rdram, recomp_context* ctx) {
    // All slots being free means that just the base matrix is left, and it cannot be popped.
    if (MatrixStackFree(rdram) == static_cast<int32_t>(kMatrixStackDepth)) return set_v0(ctx, -1);
    MatrixStackFree(rdram) += 1;
    MatrixStackCurrent(rdram) -= MtxF::kSize;
    set_v0(ctx, 0);
}

void MtxUtil_CopyCurrent(uint8_t* rdram, recomp_context* ctx) { copy_words(M(rdram, a0(ctx)), current(rdram), 0, 15); }

void MtxUtil_SetCurrent(uint8_t* rdram, recomp_context* ctx) { copy_words(current(rdram), M(rdram, a0(ctx)), 0, 15); }

// Inverts a matrix in place by transposing its 3x3 part and turning the translation back through
// it. This holds only for pure rotation with translation; a scale would not be undone. Without
// rotation, a translation of 1, 2, 3 becomes -1, -2, -3.
void func_800C1B64(uint8_t* rdram, recomp_context* ctx) {
    const M m = matrix_or_current(rdram, a0(ctx));
    // The old translation is saved because the loop overwrites row 3, and the loop must run before
    // the swaps because it needs the rows untransposed.
    const float t0 = m[MtxF::at(3, 0)], t1 = m[MtxF::at(3, 1)], t2 = m[MtxF::at(3, 2)];
    for (uint32_t r = 0; r < 3; ++r) {
        m[MtxF::at(3, r)] = -((m[MtxF::at(r, 0)] * t0 + m[MtxF::at(r, 1)] * t1) + m[MtxF::at(r, 2)] * t2);
    }
    auto swap = [&](uint32_t r, uint32_t c) {
        const float a = m[MtxF::at(r, c)];
        m[MtxF::at(r, c)] = m[MtxF::at(c, r)].get();
        m[MtxF::at(c, r)] = a;
    };
    swap(0, 1);
    swap(0, 2);
    swap(1, 2);
}

void func_800C1D0C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr source = a0(ctx);
    StackFrame frame(ctx, 16 + MtxF::kSize);
    // The first 16 bytes of the frame are the area the calling convention reserves for a callee's
    // register arguments, so the matrix starts after them.
    const GuestAddr local = frame.addr(16);
    mtx_to_mtxf(rdram, local, source);
    multiply_current_on_left(rdram, local);
}

void func_800C1D44(uint8_t* rdram, recomp_context* ctx) { multiply_current_on_left(rdram, a0(ctx)); }

// Writes current x previous to the given matrix, where previous is the entry just below on the
// stack, so at least one push must be in effect. The current matrix is copied first and the
// previous one is read a column ahead of the writes, so the destination may be either of them.
void func_800C2070(uint8_t* rdram, recomp_context* ctx) {
    const M d(rdram, a0(ctx));
    const M c = current(rdram);
    const M p(rdram, c.addr() - MtxF::kSize);
    float cm[4][3];
    for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t k = 0; k < 3; ++k) cm[r][k] = c[MtxF::at(r, k)];
    }
    for (uint32_t j = 0; j < 3; ++j) {
        const float p0 = p[MtxF::at(0, j)], p1 = p[MtxF::at(1, j)], p2 = p[MtxF::at(2, j)], p3 = p[MtxF::at(3, j)];
        for (uint32_t i = 0; i < 3; ++i) d[MtxF::at(i, j)] = (cm[i][0] * p0 + cm[i][1] * p1) + cm[i][2] * p2;
        d[MtxF::at(3, j)] = ((cm[3][0] * p0 + cm[3][1] * p1) + cm[3][2] * p2) + p3;
    }
    for (uint32_t r : {2u, 1u, 0u}) d[MtxF::at(r, 3)] = 0.0f;
    d[MtxF::at(3, 3)] = 1.0f;
}

void MtxUtil_TranslateLocal(uint8_t* rdram, recomp_context* ctx) {
    const float x = f12(ctx), y = f14(ctx), z = as_float(a2(ctx));
    const M c = current(rdram);
    for (uint32_t j = 0; j < 3; ++j) {
        // Moves along the matrix's own axes: if row 0 is 2, 0, 0, then x = 3 shifts the
        // translation by 6.
        c[MtxF::at(3, j)] = ((c[MtxF::at(0, j)] * x + c[MtxF::at(1, j)] * y) + c[MtxF::at(2, j)] * z) + c[MtxF::at(3, j)];
    }
}

void MtxUtil_RotateX(uint8_t* rdram, recomp_context* ctx) { rotate(rdram, ctx, Axis::X); }
void MtxUtil_RotateY(uint8_t* rdram, recomp_context* ctx) { rotate(rdram, ctx, Axis::Y); }
void MtxUtil_RotateZ(uint8_t* rdram, recomp_context* ctx) { rotate(rdram, ctx, Axis::Z); }

void MtxUtil_ScaleAxes(uint8_t* rdram, recomp_context* ctx) {
    const float scale[3] = {f12(ctx), f14(ctx), as_float(a2(ctx))};
    const M c = current(rdram);
    for (uint32_t j = 0; j < 3; ++j) {
        // Scales rows, not columns, so the factors act on the matrix's own axes and the
        // translation is unaffected.
        for (uint32_t r = 0; r < 3; ++r) c[MtxF::at(r, j)] = c[MtxF::at(r, j)] * scale[r];
    }
}

// The current matrix is the source and the argument the destination, which receives fixed-point
// data.
void MtxUtil_GetCurrentFromMtxF(uint8_t* rdram, recomp_context* ctx) {
    call(MtxUtil__MtxFToMtx, rdram, ctx, {MatrixStackCurrent(rdram).get(), a0(ctx)});
}

void MtxUtil_SetCurrentFromMtx(uint8_t* rdram, recomp_context* ctx) {
    call(MtxUtil__MtxToMtxF, rdram, ctx, {MatrixStackCurrent(rdram).get(), a0(ctx)});
}

void MtxUtil_Copy(uint8_t* rdram, recomp_context* ctx) {
    copy_words(M(rdram, a0(ctx)), matrix_or_current(rdram, a1(ctx)), 0, 15);
}

// Words 12 to 15 are row 3. The destination has no default; only a source address of 0 selects the
// current matrix.
void MtxUtil_CopyMtxFTranslationRow(uint8_t* rdram, recomp_context* ctx) {
    copy_words(M(rdram, a0(ctx)), matrix_or_current(rdram, a1(ctx)), 12, 15);
}

void MtxUtil_CopyOrientation(uint8_t* rdram, recomp_context* ctx) {
    copy_words(M(rdram, a0(ctx)), matrix_or_current(rdram, a1(ctx)), 0, 11);
}

void MtxUtil_MtxToMtxF(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr source = a0(ctx);
    // This entry takes the source first, but the converter takes the destination first, so the two
    // swap places in the call.
    const GuestAddr dest = a1(ctx) == 0 ? MatrixStackCurrent(rdram).get() : a1(ctx);
    call(MtxUtil__MtxToMtxF, rdram, ctx, {dest, source});
}

void MtxUtil_MtxFToMtx(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr source = a0(ctx) == 0 ? MatrixStackCurrent(rdram).get() : a0(ctx);
    call(MtxUtil__MtxFToMtx, rdram, ctx, {source, a1(ctx)});
}

// Both converters take the float matrix first, so a0 is the source here and the destination in the
// one below.
void MtxUtil__MtxFToMtx(uint8_t* rdram, recomp_context* ctx) { mtxf_to_mtx(rdram, a0(ctx), a1(ctx)); }

void MtxUtil__MtxToMtxF(uint8_t* rdram, recomp_context* ctx) { mtx_to_mtxf(rdram, a0(ctx), a1(ctx)); }

}  // extern "C"
