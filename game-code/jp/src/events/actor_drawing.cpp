// Drawing of the actors' figures: a sprite figure's parts through the draw lists with the sound
// cues of its animation, and the small 3D set, whose viewpoint writes the view, lights and fog
// into the main display list and whose models append their nodes behind it.
#include <algorithm>
#include <cmath>

#include "game/audio/interface.h"
#include "game/events/actor_commands.h"
#include "game/events/event_actors.h"
#include "game/graphics/cameras.h"
#include "game/graphics/display_list.h"
#include "game/graphics/gfx_setup.h"
#include "game/kit/call.h"
#include "game/loops/game_state.h"
#include "game/resources/model_matrices.h"
#include "game/resources/sprite_animation.h"
#include "game/system/mtxutil.h"

using namespace game;

namespace {

constexpr uint16_t kCueFirst = 0x4000, kCueSecond = 0x8000;
constexpr uint32_t kCuePan = 63;
constexpr double kCueFreeRangeX = 160.0, kCueScale = 32768.0;
constexpr uint32_t kMaxModelNodes = 64;  // what the set-up builds at most; a looping chain ends there

// Rotation about Z, then Y, then X, as every placement of the actors does it.
void rotate_zyx(uint8_t* rdram, recomp_context* ctx, float x, float y, float z) {
    call(MtxUtil_RotateZ, rdram, ctx, {z});
    call(MtxUtil_RotateY, rdram, ctx, {y});
    call(MtxUtil_RotateX, rdram, ctx, {x});
}
void place_at(uint8_t* rdram, recomp_context* ctx, const Part& o) {
    // The move comes before the rotations. Matrix products do not commute, so changing the order
    // would place the object elsewhere.
    call(MtxUtil_TranslateLocal, rdram, ctx, {o[GfxObject::pos(0)].get(), o[GfxObject::pos(1)].get(), o[GfxObject::pos(2)].get()});
    rotate_zyx(rdram, ctx, o[GfxObject::rot(0)], o[GfxObject::rot(1)], o[GfxObject::rot(2)]);
}
// The translation lies in row 3 of the matrix; `axis` picks x, y or z from it.
float translation(uint8_t* rdram, GuestAddr m, uint32_t axis) { return load<float>(rdram, m + MtxF::at(3, axis).offset); }

void play_cues(uint8_t* rdram, recomp_context* ctx, const Body& body) {
    const uint32_t cue = static_cast<uint32_t>(call(func_800B3434, rdram, ctx, {body.addr_of(EventActorBody::sprites), 0u}));
    // Most of the work is skipped when the cue word has neither sound bit.
    if ((cue & (kCueFirst | kCueSecond)) == 0) return;
    const Part first = first_part(rdram, body);
    const double x = std::fabs(static_cast<double>(first[GfxObject::pos(0)].get()));
    const double y = std::fabs(static_cast<double>(first[GfxObject::pos(1)].get()));
    // Within 160 of the centre the sideways distance costs nothing; at x = -200 it counts as 40.
    // The vertical limit and the amount subtracted are two separate guest values.
    const double h = x > kCueFreeRangeX ? x - kCueFreeRangeX : 0.0;
    const double v = y > CueFreeRangeY(rdram) ? y - CueSubtractY(rdram) : 0.0;
    // The larger distance decides, not the sum. If the attenuation were 320, a distance of 40
    // would take off 40 / 320 * 32768 = 4096 and leave a volume of 28671. With both at zero the
    // volume is the full 0x7FFF.
    const int32_t volume = 0x7FFF - trunc_w(std::max(h, v) / CueAttenuation(rdram) * kCueScale);
    if (volume <= 0) return;
    // The two bits are tested independently, so one frame can start both sounds at the same
    // volume.
    for (const auto& [bit, which] : {std::pair{kCueFirst, 0u}, std::pair{kCueSecond, 1u}}) {
        if ((cue & bit) == 0) continue;
        const uint32_t sound = static_cast<uint32_t>(call(func_800B32E4, rdram, ctx, {body.addr_of(EventActorBody::sprites), which}));
        call(func_8002206C, rdram, ctx, {sound, volume, kCuePan});
    }
}

// The viewpoint: the look-at record from the pivot and its own transform, then the view words.
// A missing pivot counts as the identity; equal truncated fog distances mean no fog.
void draw_view(uint8_t* rdram, recomp_context* ctx, const Actor& view) {
    const Part self(rdram, view.addr());
    const GuestAddr pivot = static_cast<uint32_t>(call(func_8000D688, rdram, ctx, {uint32_t{kPivotActorId}}));
    call(MtxUtil_PushIdentity, rdram, ctx);
    // The pivot is applied before the viewpoint's own transform, so that turning or moving the
    // pivot carries the viewpoint with it.
    if (pivot != 0) place_at(rdram, ctx, Part(rdram, pivot));
    place_at(rdram, ctx, self);
    call(MtxUtil_CopyCurrent, rdram, ctx, {EventEyeMtx});
    // Takes the viewpoint's own position back out after its rotation, which yields the point
    // looked at. With no pivot and zero angles the two moves cancel: the eye is at the actor's
    // position and the target at the origin.
    call(MtxUtil_TranslateLocal, rdram, ctx, {-self[GfxObject::pos(0)], -self[GfxObject::pos(1)], -self[GfxObject::pos(2)]});
    call(MtxUtil_CopyCurrent, rdram, ctx, {EventTargetMtx});
    call(MtxUtil_Pop, rdram, ctx);
    const View<ViewRecord> look(rdram, EventLookAt);
    for (uint32_t axis = 0; axis < 3; ++axis) {
        // Eye and target must be read out here, because EventEyeMtx is used again below for the up
        // vector.
        look[ViewRecord::eye(axis)] = translation(rdram, EventEyeMtx, axis);
        look[ViewRecord::target(axis)] = translation(rdram, EventTargetMtx, axis);
    }
    call(MtxUtil_PushIdentity, rdram, ctx);
    call(MtxUtil_SetCurrent, rdram, ctx, {EventEyeMtx});
    // With the translation cleared only the rotation is left. A move of one unit along Y then puts
    // the turned Y axis into the translation row, where it is read as the up vector.
    call(MtxUtil_ClearTranslation, rdram, ctx, {0u});
    call(MtxUtil_TranslateLocal, rdram, ctx, {0.0f, 1.0f, 0.0f});
    call(MtxUtil_CopyCurrent, rdram, ctx, {EventEyeMtx});
    call(MtxUtil_Pop, rdram, ctx);
    const float scale = self[GfxObject::scale(0)];
    for (uint32_t axis = 0; axis < 3; ++axis) {
        look[ViewRecord::up(axis)] = translation(rdram, EventEyeMtx, axis);
        // One scale is written to all three axes. draw_model takes its overall scale from this
        // record, so the view has to be drawn before the models that should use it.
        look[ViewRecord::scale(axis)] = scale;
    }
    // Works on a pushed copy, so the matrix that was current is back after the Pop. EventEyeMtx
    // ends up holding the matrix that is current after func_800B1250, no longer the eye's
    // placement.
    call(MtxUtil_PushCopy, rdram, ctx);
    call(func_800B1250, rdram, ctx, {MainDisplayListCursor.addr, EventLookAt, 0u});
    call(MtxUtil_CopyCurrent, rdram, ctx, {EventEyeMtx});
    call(MtxUtil_Pop, rdram, ctx);
    {
        // The writer lives in its own block, so it is finished with the cursor before
        // func_800AD1E4 is given the same one.
        DisplayList dl(rdram, MainDisplayListCursor.addr);
        dl.add(0x06000000u, ViewSetupList & kPhysicalMask);
        dl.add(0xBC000002u, 0x80000060u);
        dl.add(0x03860010u, ViewLight0);
        dl.add(0x03880010u, ViewLight1);
        dl.add(0x038A0010u, ViewAmbient);
        dl.add(0xBC000404u, 2u);
        dl.add(0xBC000C04u, 2u);
        dl.add(0xBC001404u, 0xFFFEu);
        dl.add(0xBC001C04u, 0xFFFEu);
        const int32_t near = trunc_w(view[EventActor::fog_near].get()), far = trunc_w(view[EventActor::fog_far].get());
        // Distances of 996.2 and 996.7 both become 996 and give no fog. Taking equal values here
        // also keeps the range below from being zero, which it is divided by.
        if (near >= far) {
            dl.add(0xBA001402u, 0x00000000u);
            dl.add(0xB900031Du, 0x00552078u);
            dl.add(0xB6000000u, 0x00010000u);
            dl.add(0xB7000000u, 0x00022205u);
            dl.add(0xFC121824u, 0xFF33FFFFu);
        } else {
            const int32_t range = wrap_sub(far, near);
            // For near 900 and far 1000 the range is 100, so `fm` is 128000 / 100 = 1280 and `fo`
            // is (128000 - 230400) / 100 = -1024.
            const int32_t fm = div_s32(128000, range), fo = div_s32(wrap_sub(128000, wrap_mul(256, near)), range);
            auto byte = [&](uint32_t i) { return static_cast<uint32_t>(self[GfxObject::colour(i)].get()) & 0xFFu; };
            dl.add(0xBA001402u, 0x00100000u);
            dl.add(0xB900031Du, 0xC8112078u);
            dl.add(0xB7000000u, 0x00032205u);
            // The offset can be negative, so it is masked to 16 bits before it joins the
            // multiplier: 1280 and -1024 pack into 0x0500FC00.
            dl.add(0xBC000008u, static_cast<uint32_t>(fm) << 16 | (static_cast<uint32_t>(fo) & 0xFFFFu));
            // Only the low byte of each field is used, with colour 0 at the top and the alpha at
            // the bottom.
            dl.add(0xF8000000u, byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | (static_cast<uint32_t>(self[GfxObject::alpha].get()) & 0xFFu));
            dl.add(0xFC1219FFu, 0xFFFFFE38u);
        }
    }
    call(func_800AD1E4, rdram, ctx, {MainDisplayListCursor.addr, kViewCamera});
}

void draw_model(uint8_t* rdram, recomp_context* ctx, const Actor& a) {
    const Part self(rdram, a.addr());
    // A fully transparent model returns before anything is pushed, so the matrix stack stays
    // balanced.
    if (self[GfxObject::alpha] == 0) return;
    const View<ViewRecord> look(rdram, EventLookAt);
    call(MtxUtil_PushIdentity, rdram, ctx);
    call(MtxUtil_ScaleAxes, rdram, ctx, {look[ViewRecord::scale(0)].get(), look[ViewRecord::scale(1)].get(), look[ViewRecord::scale(2)].get()});
    place_at(rdram, ctx, self);
    const float scale = self[GfxObject::scale(0)];
    // For these actors the sprites field holds the head of a chain of model nodes; zero means an
    // empty chain and nothing is drawn.
    GuestAddr node = body_of(rdram, a)[EventActorBody::sprites];
    for (uint32_t n = 0; node != 0 && n < kMaxModelNodes; ++n) {
        const View<ModelNode> m(rdram, node);
        const View<ModelEntry> e(rdram, m[ModelNode::entry]);
        // Each node starts from a copy of the actor's matrix and pops it afterwards, so one node's
        // placement does not carry over to the next.
        call(MtxUtil_PushCopy, rdram, ctx);
        call(MtxUtil_ScaleAxes, rdram, ctx, {scale, scale, scale});
        call(MtxUtil_TranslateLocal, rdram, ctx, {e[ModelEntry::offset(0)].get(), e[ModelEntry::offset(1)].get(), e[ModelEntry::offset(2)].get()});
        rotate_zyx(rdram, ctx, e[ModelEntry::rot(0)], e[ModelEntry::rot(1)], e[ModelEntry::rot(2)]);
        const int32_t follow = e[ModelEntry::follow];
        // A value of -1 means the node follows nobody. Otherwise that actor's placement is added
        // after the entry's own; if the actor is not found, the node is still drawn without it.
        if (follow != -1) {
            const GuestAddr other = static_cast<uint32_t>(call(func_8000D688, rdram, ctx, {static_cast<uint32_t>(follow)}));
            if (other != 0) place_at(rdram, ctx, Part(rdram, other));
        }
        const float s = e[ModelEntry::scale];
        // The entry's own scale comes last, after any followed placement, directly before the
        // node's list is drawn.
        call(MtxUtil_ScaleAxes, rdram, ctx, {s, s, s});
        call(func_800B18C4, rdram, ctx, {MainDisplayListCursor.addr, m[ModelNode::list].get(), 0u});
        node = m[ModelNode::next];
        call(MtxUtil_Pop, rdram, ctx);
    }
    call(MtxUtil_Pop, rdram, ctx);
}

}  // namespace

extern "C" {

void func_80010AC8(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    const Body body = body_of(rdram, Actor(rdram, self));
    const uint16_t flags = body[EventActorBody::flags];
    if ((flags & body_flag::kReleased) != 0 || !has_parts(body)) return;
    // play_cues reads the first part and the sprite records without checking them, so the tests
    // here and above must stay ahead of it. Cues sound even when no part ends up drawn.
    if ((flags & body_flag::kSilent) == 0 && (flags & body_flag::kAnimating) != 0 && body[EventActorBody::sprites] != 0u) play_cues(rdram, ctx, body);
    const int32_t drawn = body[EventActorBody::drawn_parts];
    const int32_t count = body[EventActorBody::part_count];
    const GuestAddr parts = body[EventActorBody::parts];
    // Stops at the smaller of the two counts, so `drawn_parts` cannot lead past the end of the
    // array; a negative count draws nothing.
    for (int32_t i = 0; i < drawn && i < count; ++i) {
        const Part p(rdram, parts + GfxObject::kSize * static_cast<uint32_t>(i));
        const float sx = p[GfxObject::scale(0)], sy = p[GfxObject::scale(1)];
        // Written as a negated test so that zero, negative and unordered scales are all skipped.
        if (!(sx > 0.0f && sy > 0.0f)) continue;
        // A part at exactly 1.0 on both axes keeps its kScreenPlaced bit as it was; only a scaled
        // part has it set or cleared by the view mode.
        if (sx != 1.0f || sy != 1.0f) {
            if (AreaViewMode(rdram) == 3) {
                p[GfxObject::flags] |= gfx_flag::kScreenPlaced;
            } else {
                p[GfxObject::flags] &= ~gfx_flag::kScreenPlaced;
            }
        }
        call(MtxUtil_PushIdentity, rdram, ctx);
        call(func_8009A14C, rdram, ctx, {p.addr()});
        if ((p[GfxObject::flags] & gfx_flag::kKeepRotation) != 0) {
            const float rx = p[GfxObject::rot(0)], ry = p[GfxObject::rot(1)], rz = p[GfxObject::rot(2)];
            rotate_zyx(rdram, ctx, rx, ry, rz);
            // Once all three angles are back at zero and the body is not spinning, the part gives
            // up its rotation bit and becomes screen placed. This happens before func_800997D8
            // gets the part, so the change already holds for this draw, and later frames skip the
            // rotation until the bit is set again.
            if ((body[EventActorBody::flags] & body_flag::kSpinning) == 0 && rx == 0.0f && ry == 0.0f && rz == 0.0f) {
                p[GfxObject::flags] = (p[GfxObject::flags] | gfx_flag::kScreenPlaced) & ~gfx_flag::kKeepRotation;
            }
        }
        call(func_800997D8, rdram, ctx, {p.addr()});
        call(MtxUtil_Pop, rdram, ctx);
    }
}

void func_80014F38(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    const Actor a(rdram, self);
    const int32_t id = a[EventActor::id];
    // The viewpoint is tested first and never reaches draw_model; an id that is neither it nor a
    // drawn model draws nothing.
    if (id == kViewActorId) return draw_view(rdram, ctx, a);
    if (is_drawn_model(id)) draw_model(rdram, ctx, a);
}

}  // extern "C"
