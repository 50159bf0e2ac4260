// The commands that colour a figure: a fade, a set alpha or drawing mode, a palette or a
// cycle of palettes, and colour runs copied inside each part's palette block.
#include "game/events/actor_commands.h"
#include "game/events/event_actors.h"
#include "game/kit/call.h"
#include "game/resources/sprite_animation.h"
#include "game/system/sysmem.h"

using namespace game;

namespace {

constexpr uint32_t kParts = cmd::kBody | cmd::kParts;
constexpr uint32_t kModePrim = gfx_flag::kPrimDepth, kModeNoDepth = gfx_flag::kNoFixedDepth;

}  // namespace

extern "C" {

void func_8001292C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 3, kParts | cmd::kRecords, c)) return set_v0(ctx, -1);
    const Body body = body_of(rdram, Actor(rdram, self));
    // The fade starts from the alpha the first part has now, so the figure does not jump when it
    // begins. Reading it relies on kParts in the rules above.
    body[EventActorBody::alpha] = static_cast<float>(first_part(rdram, body)[GfxObject::alpha].get());
    body[EventActorBody::alpha_speed] = c.fx(2);
    body[EventActorBody::flags] |= body_flag::kFading;
    set_v0(ctx, 0);
}

void func_800129FC(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    // Only a body is asked for, so the command is accepted for a figure without parts as well.
    if (!take_command(rdram, ctx, self, 3, cmd::kBody | cmd::kRecords, c)) return set_v0(ctx, -1);
    const Body body = body_of(rdram, Actor(rdram, self));
    // A running fade is stopped whatever the word says, even when it only picks a drawing mode and
    // leaves the alpha alone.
    body[EventActorBody::alpha_speed] = 0.0f;
    body[EventActorBody::flags] &= static_cast<uint16_t>(~body_flag::kFading);
    // Read as signed so that 0xFFFF compares equal to -1 below.
    const int16_t w = c.s(2);
    auto modes = [&](uint32_t clear, uint32_t set) {
        // Clears before it sets, and leaves the part's other flag bits unchanged.
        for_each_part(rdram, body, [&](const Part& p) { p[GfxObject::flags] = (p[GfxObject::flags] & ~clear) | set; });
    };
    // Three words choose a mode: -1 leaves only kModePrim of the two bits, 0x101 only
    // kModeNoDepth, and 0x100 neither. Other words are taken as an alpha.
    if (w == -1) {
        modes(kModeNoDepth, kModePrim);
    } else if (w == 0x100) {
        modes(kModePrim | kModeNoDepth, 0);
    } else if (w == 0x101) {
        modes(kModePrim, kModeNoDepth);
    } else {
        const float alpha = static_cast<float>(w);
        // The body's running alpha is kept equal to that of the parts, and each part is then
        // listed again for its new alpha.
        body[EventActorBody::alpha] = alpha;
        for_each_part(rdram, body, [&](const Part& p) {
            p[GfxObject::alpha] = static_cast<int16_t>(trunc_w(alpha));
            list_by_alpha(rdram, p, alpha);
        });
    }
    set_v0(ctx, 0);
}

void func_80013AFC(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 7, cmd::kNotLayer | cmd::kBody, c)) return set_v0(ctx, -1);
    const Body body = body_of(rdram, Actor(rdram, self));
    // 0xFFFF in word 4 marks a single palette, given in word 3. Otherwise words 3 to 6 are the
    // four palettes of a cycle, so the second of them cannot be 0xFFFF.
    if (c.w[4] == 0xFFFF) {
        if (has_parts(body) && body[EventActorBody::sprites] != 0u) {
            call(func_800B3DBC, rdram, ctx, {body.addr_of(EventActorBody::parts), body.addr_of(EventActorBody::sprites), uint32_t{c.w[3]}});
        }
        // The number is stored even when there were no parts or sprite records to apply it to.
        body[EventActorBody::palette] = static_cast<int16_t>(c.w[3]);
        body[EventActorBody::flags] &= static_cast<uint16_t>(~body_flag::kPaletteCycle);
    } else {
        body[EventActorBody::cycle_period] = c.w[2];
        // The timer begins at a full period, and the period is kept apart from it. The flag is set
        // last, with all cycle fields filled in.
        body[EventActorBody::cycle_timer] = static_cast<float>(c.w[2]);
        body[EventActorBody::cycle_step] = uint16_t{0};
        for (uint32_t i = 0; i < 4; ++i) body[EventActorBody::cycle_palette(i)] = c.w[3 + i];
        body[EventActorBody::flags] |= body_flag::kPaletteCycle;
    }
    set_v0(ctx, 0);
}

// The first frame's run is copied only when it lies inside the block, as every later frame's.
void func_80013C90(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr self = a0(ctx);
    ActorCommand c;
    if (!take_command(rdram, ctx, self, 8, cmd::kBody, c)) return set_v0(ctx, -1);
    const Body body = body_of(rdram, Actor(rdram, self));
    // A period of zero switches the runs off. Colours that were already copied stay in the palette
    // blocks.
    if (c.w[2] == 0) {
        body[EventActorBody::flags] &= static_cast<uint16_t>(~body_flag::kColourRuns);
        return set_v0(ctx, 0);
    }
    body[EventActorBody::run_period] = c.w[2];
    body[EventActorBody::run_destination] = c.w[3];
    body[EventActorBody::run_source] = c.w[4];
    body[EventActorBody::run_length] = c.w[5];
    body[EventActorBody::run_stride] = c.s(6);
    body[EventActorBody::run_frames] = c.w[7];
    body[EventActorBody::run_timer] = static_cast<float>(c.w[2]);
    body[EventActorBody::run_frame] = uint16_t{0};
    const uint32_t to = c.w[3], from = c.w[4], length = c.w[5];
    // The sums are made in 32 bits, so they cannot wrap: a start of 0xFFFF with length 2 gives
    // 0x10001 and is refused. A run that ends exactly at the block's end is accepted.
    const bool inside = from + length <= kPaletteColours && to + length <= kPaletteColours;
    for_each_part(rdram, body, [&](const Part& p) {
        const GuestAddr block = p[GfxObject::palette];
        if (block == 0) return;
        for (uint32_t i = 0; i < kPaletteColours; ++i) {
            const uint16_t colour = load<uint16_t>(rdram, block + 2 * i);
            // Turns 0x0001 into 0x0000 and leaves any larger colour alone. It is done before the
            // copy, so the copied run carries the changed entries, and it is done even when the
            // run is not inside.
            if ((colour & 0xFFFE) == 0) store<uint16_t>(rdram, block + 2 * i, static_cast<uint16_t>(colour & 0xFFFE));
        }
        // A colour takes two bytes, so places and length are doubled: destination 16 and length 8
        // write 16 bytes at offset 32.
        if (inside) call(SysMem_Copy8, rdram, ctx, {block + 2 * to, block + 2 * from, 2 * length});
    });
    body[EventActorBody::flags] |= body_flag::kColourRuns;
    set_v0(ctx, 0);
}

}  // extern "C"
