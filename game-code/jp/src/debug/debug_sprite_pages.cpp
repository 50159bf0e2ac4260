// The debug menu's sprite pages: the object check, a browser of every sprite of the sprite
// header table, and the sprite chain test, eight linked links swinging one after the other.
#include <algorithm>
#include <cmath>

#include "game/audio/interface.h"
#include "game/debug/debug_menu.h"
#include "game/debug/page_kit.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/loops/game_state.h"
#include "game/resources/sprite_animation.h"
#include "game/resources/sprite_assets.h"
#include "game/system/controller.h"
#include "game/system/mtxutil.h"
#include "game/system/sysmem.h"
#include "game/text/console.h"

using namespace game;
using namespace game::debug_page;

namespace {


// ---- object check ----------------------------------------------------------------------

namespace check {
// A pair is one GfxObject and one SpriteRecord with the same index in their two arrays.
constexpr uint32_t kPairs = 8;
constexpr int32_t kPalettes = 96;
// kLoaded means the records hold a sprite, kAnimating that it advances on each update, and kOption
// is a switch that load_sprite passes on.
constexpr int32_t kLoaded = 0x1, kAnimating = 0x2, kOption = 0x4;
// kEntry is the selected row of the header table and kCount the number of rows. kField says which
// value up and down change (0 to 3), and kParts how many leading objects are in use.
enum Var : uint32_t { kFlags = 0, kEntry = 1, kPalette = 2, kCount = 3, kPaletteCount = 4, kField = 5, kParts = 7 };
enum Block : uint32_t { kTable = 0, kRecords = 1, kObjects = 2 };
constexpr float kStickDeadZone = 10.0f;

Ref<int32_t> var(uint8_t* rdram, Var v) { return DebugPageVars(rdram, v); }
GuestAddr blk(uint8_t* rdram, Block b) { return DebugPageBlocks(rdram, b); }
// Rows are 16 bytes and the first word is what identifies an entry: the high half is the sprite
// number, the low half tells entries of one sprite apart. Row 3 starts at byte 48, and 0x00120003
// is sprite 0x12, entry 3.
uint32_t entry_word(uint8_t* rdram, int32_t entry) { return load<uint32_t>(rdram, blk(rdram, kTable) + 16u * static_cast<uint32_t>(entry)); }
View<GfxObject> object(uint8_t* rdram, uint32_t n) { return View<GfxObject>(rdram, blk(rdram, kObjects) + n * GfxObject::kSize); }

// The sprite calls take the addresses of two words holding the object and record arrays.
struct PartWords {
    StackFrame frame;
    PartWords(uint8_t* rdram, recomp_context* ctx) : frame(ctx, 8) {
        store<uint32_t>(rdram, frame.addr(0), blk(rdram, kObjects));
        store<uint32_t>(rdram, frame.addr(4), blk(rdram, kRecords));
    }
    GuestAddr objects() const { return frame.addr(0); }
    GuestAddr records() const { return frame.addr(4); }
};

// Loads the selected entry with the selected palette and records how many parts it has. The given
// flags are added, so kOption survives.
void load_sprite(uint8_t* rdram, recomp_context* ctx, int32_t flags) {
    call(func_80022124, rdram, ctx);
    const PartWords w(rdram, ctx);
    const View<GfxObject> pair0 = object(rdram, 0);
    var(rdram, kParts) = call(func_800B202C, rdram, ctx,
                              {w.objects(), w.records(), entry_word(rdram, var(rdram, kEntry)), var(rdram, kPalette).get(),
                               pair0[GfxObject::pos(0)].get(), pair0[GfxObject::pos(1)].get(), (var(rdram, kFlags) & kOption) != 0 ? 4 : 0});
    var(rdram, kFlags) |= flags;
}

// Moves the animation on by one step. A negative result means it has ended: the given flags are
// cleared, and kParts keeps its last value. Otherwise the result is the new part count.
void advance(uint8_t* rdram, recomp_context* ctx, int32_t clear_on_end) {
    const PartWords w(rdram, ctx);
    const int32_t v = call(func_800B2748, rdram, ctx, {w.objects(), w.records()});
    if (v < 0) {
        var(rdram, kFlags) &= ~clear_on_end;
    } else {
        var(rdram, kParts) = v;
    }
}

void reload_palette(uint8_t* rdram, recomp_context* ctx) {
    // With no parts there is nothing to recolour; the new palette number is then picked up by the
    // next load_sprite.
    if (var(rdram, kParts) <= 0) return;
    const PartWords w(rdram, ctx);
    call(func_800B3DBC, rdram, ctx, {w.objects(), w.records(), var(rdram, kPalette).get()});
}

// Moves to the nearest row with another sprite number, or stays put if the table ends first. With
// sprite numbers 5, 5, 7, stepping up from row 0 reaches row 2, and stepping down from row 2
// reaches row 1, the last row of sprite 5.
void step_sprite(uint8_t* rdram, int32_t direction) {
    const int32_t count = var(rdram, kCount), current = var(rdram, kEntry);
    const uint32_t id = entry_word(rdram, current) >> 16;
    for (int32_t e = current + direction; e >= 0 && e < count; e += direction) {
        if ((entry_word(rdram, e) >> 16) != id) {
            var(rdram, kEntry) = e;
            return;
        }
    }
}
}  // namespace check

// ---- sprite chain ----------------------------------------------------------------------

namespace chain {
// The history length also bounds the delay setting: slots 0 to 15 allow a delay of at most 15.
constexpr uint32_t kLinks = 8, kHistory = 16;
constexpr float kLength = 8.0f, kSwingLimit = 60.0f;
// kSwing is the signed change of the first link's angle per call, kSpeed its size after the next
// turn, kDelay the lag between neighbouring links, and kStyle the starting shape used by the next
// reset.
enum Var : uint32_t { kSwing = 0, kView = 1, kDelay = 2, kSpeed = 3, kStyle = 4 };
// These fields lie inside the link's own GfxObject. The history is a separate heap block whose
// address is kept here, so it has to be released before the link array goes.
constexpr Field<uint32_t> kHistoryBlock{0x12C};
constexpr Field<float> kFirstLength{0xD0}, kSecondLength{0xE4}, kSwingAngle{0xE8}, kFoldStep{0xEC}, kFoldAngle{0xF0};

View<GfxObject> link(uint8_t* rdram, uint32_t n) { return View<GfxObject>(rdram, DebugPageBlocks(rdram, 0) + n * GfxObject::kSize); }
GuestAddr history(uint8_t* rdram, uint32_t n) { return link(rdram, n)[kHistoryBlock]; }

// Puts one link into its starting state, both when the page opens and when R restarts the chain.
// The caller passes the history address in, and it is stored again after func_80099E2C has run on
// the object, so a restart reuses the same block.
void set_up(uint8_t* rdram, recomp_context* ctx, uint32_t n, GuestAddr history_block, bool collapsed) {
    const View<GfxObject> l = link(rdram, n);
    call(func_80099E2C, rdram, ctx, {l.addr()});
    l[GfxObject::flags] |= 0x10Cu;
    l[GfxObject::order_key] = 4096;
    l[GfxObject::kind] = int16_t{1};
    l[GfxObject::texture] = SpriteChainImage;
    l[GfxObject::palette] = DebugLayer(rdram)[GfxObject::palette].get();
    l[kHistoryBlock] = history_block;
    for (uint32_t i = 0; i < kHistory; ++i) store<float>(rdram, history_block + 4 * i, 0.0f);
    // The collapsed shape starts with lengths of 0 that the page lets grow. The other shape starts
    // at full length with links 1 to 7 folded back by 180, which the page then unfolds.
    if (collapsed) {
        l[kFirstLength] = 0.0f;
        l[kSecondLength] = 0.0f;
        l[kFoldAngle] = 0.0f;
    } else {
        l[kFirstLength] = n == 0 ? 0.0f : kLength;
        l[kSecondLength] = kLength;
        l[kFoldAngle] = n == 0 ? 0.0f : 180.0f;
    }
    l[kFoldStep] = n == 0 ? 1.0f : -1.0f;
}
}  // namespace chain

}  // namespace

extern "C" {

// Copies the sprite header table from ROM into a new heap block and returns its address, which the
// caller owns. The word at the address in a0 ends up holding the number of rows.
void ObjectCheckDebugMenu_LoadSpriteHeader(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr word = a0(ctx);
    store<uint32_t>(rdram, word, kSpriteHeaderTableBytes);
    const GuestAddr table = heap_alloc(rdram, ctx, kSpriteHeaderTableBytes);
    // Without heap the copy is skipped and 0 is returned. The row count is stored all the same, so
    // callers must test the address and not the count.
    if (table != 0) {
        const uint32_t rom = static_cast<uint32_t>(call(SysMem_GetPhysicalAddressFromVirtual, rdram, ctx,
                                                        {SpriteAssetTables(rdram, 0).get(), SpriteAssetVirtualBase(rdram).get(),
                                                         SpriteAssetRomBase(rdram).get()}));
        call(SysMem_DmaCopy, rdram, ctx, {rom, table, kSpriteHeaderTableBytes});
    }
    // A row is 16 bytes, so shifting the byte size right by 4 gives the row count.
    store<uint32_t>(rdram, word, kSpriteHeaderTableBytes >> 4);
    set_v0_u(ctx, table);
}

// Applies the keys in a fixed order: selection, loading and stepping, reset, then movement and
// scaling. The parts in use are submitted last, so they reflect this call's changes.
void ObjectCheckDebugMenu_Update(uint8_t* rdram, recomp_context* ctx) {
    using namespace check;
    // Read before left and right are handled, so a field change takes effect for up and down from
    // the next call on.
    const int32_t field = var(rdram, kField);
    for (int32_t direction : {1, -1}) {
        if (!repeated(rdram, direction > 0 ? ButtonMask_DUp : ButtonMask_DDown)) continue;
        switch (field) {
            case 0:
                step_sprite(rdram, direction);
                break;
            case 1:
                // Unlike field 0, this moves row by row and so also reaches the other entries of
                // the same sprite.
                var(rdram, kEntry) = std::clamp(var(rdram, kEntry) + direction, 0, var(rdram, kCount) - 1);
                break;
            case 2:
                var(rdram, kPalette) = std::clamp(var(rdram, kPalette) + direction, 0, var(rdram, kPaletteCount) - 1);
                reload_palette(rdram, ctx);
                break;
            default:
                // Both directions flip the switch. It has no effect on a sprite already loaded,
                // since load_sprite is where it is passed on.
                var(rdram, kFlags) ^= kOption;
                break;
        }
    }
    if (pressed(rdram, ButtonMask_DRight)) var(rdram, kField) = std::min(var(rdram, kField) + 1, 3);
    if (pressed(rdram, ButtonMask_DLeft)) var(rdram, kField) = std::max(var(rdram, kField) - 1, 0);
    if (pressed(rdram, ButtonMask_A)) {
        load_sprite(rdram, ctx, kAnimating | kLoaded);
    } else if ((var(rdram, kFlags) & kAnimating) != 0) {
        advance(rdram, ctx, kAnimating | kLoaded);
    }
    if (pressed(rdram, ButtonMask_B)) {
        // B stops the running animation first, then moves it on by a single step, or loads the
        // sprite in a still state if none is loaded.
        var(rdram, kFlags) &= ~kAnimating;
        if ((var(rdram, kFlags) & kLoaded) != 0) {
            advance(rdram, ctx, kLoaded);
        } else {
            load_sprite(rdram, ctx, kLoaded);
        }
    }
    // Both keys in the same frame also put position and scale back to their defaults, after the
    // load above has already passed on the old position.
    if (pressed(rdram, ButtonMask_A) && pressed(rdram, ButtonMask_B)) {
        for (uint32_t n = 0; n < kPairs; ++n) {
            const View<GfxObject> o = object(rdram, n);
            o[GfxObject::pos(0)] = 0.0f;
            o[GfxObject::pos(1)] = 0.0f;
            o[GfxObject::scale(0)] = 1.0f;
            o[GfxObject::scale(1)] = 1.0f;
        }
    }
    if (pressed(rdram, ButtonMask_Z)) {
        const PartWords w(rdram, ctx);
        const int32_t v = call(func_800B2CBC, rdram, ctx, {w.objects(), w.records(), 2});
        if (v < 0) {
            // A negative result means the sprite is gone, so kLoaded is cleared here, before the
            // test below that guards the record calls.
            var(rdram, kFlags) &= ~kLoaded;
        } else {
            var(rdram, kParts) = v;
        }
    }
    if ((var(rdram, kFlags) & kLoaded) != 0) {
        const PartWords w(rdram, ctx);
        // Two attribute bits of the current step each announce a value, number 0 or 1, that goes
        // to func_800B9000, the call the one-shot sound test uses to play a sound.
        const uint32_t attributes = static_cast<uint32_t>(call(func_800B3434, rdram, ctx, {w.records(), 0}));
        if ((attributes & 0x4000u) != 0) call(func_800B9000, rdram, ctx, {call(func_800B32E4, rdram, ctx, {w.records(), 0})});
        if ((attributes & 0x8000u) != 0) call(func_800B9000, rdram, ctx, {call(func_800B32E4, rdram, ctx, {w.records(), 1})});
        const bool c_held = held(rdram, ButtonMask_CUp) || held(rdram, ButtonMask_CDown) || held(rdram, ButtonMask_CLeft) ||
                            held(rdram, ButtonMask_CRight);
        call(func_800B2CBC, rdram, ctx, {w.objects(), w.records(), c_held ? 6 : 5});
    }
    // Each axis has its own dead zone of 10, so a stick pushed straight up does not drift
    // sideways.
    const float x = LatchedPad0StickX(rdram), y = LatchedPad0StickY(rdram);
    // All eight objects are moved and scaled, including those beyond kParts, so parts that come
    // into use later in the animation match the rest.
    for (uint32_t n = 0; n < kPairs; ++n) {
        const View<GfxObject> o = object(rdram, n);
        if (std::fabs(x) >= kStickDeadZone) o[GfxObject::pos(0)] = static_cast<float>(o[GfxObject::pos(0)] + x * ObjectCheckStickX(rdram));
        if (std::fabs(y) >= kStickDeadZone) o[GfxObject::pos(1)] = static_cast<float>(o[GfxObject::pos(1)] + y * ObjectCheckStickY(rdram));
        if (repeated(rdram, ButtonMask_R)) {
            o[GfxObject::scale(0)] = static_cast<float>(o[GfxObject::scale(0)] + ObjectCheckGrow(rdram));
            o[GfxObject::scale(1)] = o[GfxObject::scale(0)].get();
        }
        if (repeated(rdram, ButtonMask_L)) {
            o[GfxObject::scale(0)] = static_cast<float>(o[GfxObject::scale(0)] - ObjectCheckShrink(rdram));
            o[GfxObject::scale(1)] = o[GfxObject::scale(0)].get();
            // Shrinking must not reach 0 or flip the sprite, so such a scale is replaced by the
            // minimum on both axes.
            if (o[GfxObject::scale(0)] <= 0.0f) {
                o[GfxObject::scale(0)] = ObjectCheckMinScale(rdram).get();
                o[GfxObject::scale(1)] = ObjectCheckMinScale(rdram).get();
            }
        }
        // Comes after growing and shrinking, so pressing both keys in one frame gives exactly 1
        // whatever the two steps added up to.
        if (pressed(rdram, ButtonMask_R) && pressed(rdram, ButtonMask_L)) {
            o[GfxObject::scale(0)] = 1.0f;
            o[GfxObject::scale(1)] = 1.0f;
        }
        // Objects from kParts on do not belong to the current step and are not submitted.
        if (static_cast<int32_t>(n) < var(rdram, kParts)) {
            call(MtxUtil_PushIdentity, rdram, ctx);
            call(func_8009A14C, rdram, ctx, {o.addr()});
            call(func_800997D8, rdram, ctx, {o.addr()});
            call(MtxUtil_Pop, rdram, ctx);
        }
    }
}

void ObjectCheckDebugMenu_DrawUI(uint8_t* rdram, recomp_context* ctx) {
    using namespace check;
    const uint32_t word = entry_word(rdram, var(rdram, kEntry));
    at(rdram, ctx, 1, 2);
    print(rdram, ctx, {0x800EDB8Cu, word >> 16, word & 0xFFFFu, var(rdram, kPalette).get(), (var(rdram, kFlags) & kOption) != 0 ? 1 : 0});
    // Four bytes per field hold two 16-bit text columns, where the two marker texts go on either
    // side of the selected value. Field 2 reads its columns at offsets 8 and 10. The clamp keeps
    // the index inside the four rows.
    const GuestAddr marker = ObjectCheckMarkers + 4u * static_cast<uint32_t>(std::clamp(var(rdram, kField).get(), 0, 3));
    at(rdram, ctx, load<int16_t>(rdram, marker), 2);
    print(rdram, ctx, {0x800EDBB8u});
    at(rdram, ctx, load<int16_t>(rdram, marker + 2), 2);
    print(rdram, ctx, {0x800EDBBCu});
    at(rdram, ctx, 0, 15);
    for (GuestAddr help : {0x800EDBC0u, 0x800EDBE4u, 0x800EDC10u}) print(rdram, ctx, {help});
}

void ObjectCheckDebugMenu(uint8_t* rdram, recomp_context* ctx) {
    using namespace check;
    title(rdram, ctx, 0x800EDB80u, a0(ctx));
    if (DebugPageFrames(rdram) == 0) {
        for (uint32_t v = 0; v < DebugPageVars.kCount; ++v) DebugPageVars(rdram, v) = 0;
        // Clearing the block list first means that a failed allocation leaves no stale address for
        // free_page_blocks to find.
        for (uint32_t b = 0; b < DebugPageBlocks.kCount; ++b) DebugPageBlocks(rdram, b) = 0u;
        // The address of the kCount word is passed along, so the loader writes the row count
        // straight into the page's variables.
        DebugPageBlocks(rdram, kTable) = static_cast<uint32_t>(call(ObjectCheckDebugMenu_LoadSpriteHeader, rdram, ctx, {DebugPageVars.at(kCount)}));
        var(rdram, kPaletteCount) = kPalettes;
        DebugPageBlocks(rdram, kRecords) = heap_alloc(rdram, ctx, kPairs * SpriteRecord::kSize);
        DebugPageBlocks(rdram, kObjects) = heap_alloc(rdram, ctx, kPairs * GfxObject::kSize);
        if (blk(rdram, kTable) == 0 || blk(rdram, kRecords) == 0 || blk(rdram, kObjects) == 0) {
            warn("object check: no heap for its sprite table and sprite pairs; the page ends");
            free_page_blocks(rdram, ctx);
            return set_v0(ctx, -1);
        }
        const PartWords w(rdram, ctx);
        call(func_800B1B3C, rdram, ctx, {w.objects(), w.records(), kPairs});
        for (uint32_t n = 0; n < kPairs; ++n) {
            call(func_80099E2C, rdram, ctx, {object(rdram, n).addr()});
            object(rdram, n)[GfxObject::flags] |= 0xCu;
        }
    } else if (DebugPageFrames(rdram) == 1) {
        call(ObjectCheckDebugMenu_Update, rdram, ctx);
        call(ObjectCheckDebugMenu_DrawUI, rdram, ctx);
    }
    if (pressed(rdram, ButtonMask_Start)) {
        // Teardown order matters: the table is released and its block entry zeroed, so that
        // free_page_blocks does not release it a second time. The sprite pairs are then handed to
        // func_800B1C10 while their arrays still exist, and the arrays go last.
        heap_release(rdram, ctx, blk(rdram, kTable));
        DebugPageBlocks(rdram, kTable) = 0u;
        {
            const PartWords w(rdram, ctx);
            call(func_800B1C10, rdram, ctx, {w.objects(), w.records(), kPairs});
        }
        free_page_blocks(rdram, ctx);
        return set_v0(ctx, -1);
    }
    set_v0(ctx, 0);
}

// The first call allocates the links and their histories, and later calls read the keys, update
// the angles and submit the chain. Start releases everything.
void func_8001CF70(uint8_t* rdram, recomp_context* ctx) {
    using namespace chain;
    const GuestAddr item = a0(ctx);
    if (DebugPageFrames(rdram) == 0) {
        DebugPageBlocks(rdram, 0) = heap_alloc(rdram, ctx, kLinks * GfxObject::kSize);
        bool ok = DebugPageBlocks(rdram, 0) != 0;
        DebugPageVars(rdram, kSwing) = 1;
        DebugPageVars(rdram, kView) = 0;
        DebugPageVars(rdram, kDelay) = 15;
        DebugPageVars(rdram, kSpeed) = 1;
        DebugPageVars(rdram, kStyle) = 0;
        for (uint32_t n = 0; ok && n < kLinks; ++n) {
            const GuestAddr h = heap_alloc(rdram, ctx, 4 * kHistory);
            if (h == 0) {
                // Only links before n have a history at this point. Their addresses are stored in
                // the link array, so they are released before free_page_blocks takes that array
                // away.
                for (uint32_t m = 0; m < n; ++m) heap_release(rdram, ctx, history(rdram, m));
                ok = false;
                break;
            }
            set_up(rdram, ctx, n, h, false);
        }
        if (!ok) {
            warn("sprite chain: no heap for its links; the page ends");
            free_page_blocks(rdram, ctx);
            return set_v0(ctx, -1);
        }
    }
    title(rdram, ctx, 0x800ED95Cu, item);
    if (DebugPageFrames(rdram) == 1) {
        const Ref<int32_t> swing = DebugPageVars(rdram, kSwing), view = DebugPageVars(rdram, kView), delay = DebugPageVars(rdram, kDelay),
                           speed = DebugPageVars(rdram, kSpeed), style = DebugPageVars(rdram, kStyle);
        at(rdram, ctx, 2, 2);
        print(rdram, ctx, {0x800ED968u, style.get()});
        print(rdram, ctx, {0x800ED97Cu, speed.get(), delay.get()});
        if (pressed(rdram, ButtonMask_R)) {
            // The style matters here alone: B changes the setting, and the chain takes on the new
            // shape at the next press of R.
            for (uint32_t n = 0; n < kLinks; ++n) set_up(rdram, ctx, n, history(rdram, n), style != 0);
        }
        if (pressed(rdram, ButtonMask_A)) view = view == 0 ? 1 : 0;
        if (pressed(rdram, ButtonMask_CRight)) delay += 1;
        if (pressed(rdram, ButtonMask_CUp)) delay -= 1;
        if (pressed(rdram, ButtonMask_CDown)) speed += 1;
        if (pressed(rdram, ButtonMask_CLeft)) speed -= 1;
        // The delay indexes the history, so it must stay within 0 to 15; otherwise the accesses
        // below would leave the block.
        delay = std::clamp(delay.get(), 0, static_cast<int32_t>(kHistory) - 1);
        speed = std::clamp(speed.get(), 1, 8);
        if (pressed(rdram, ButtonMask_B)) style = style == 0 ? 1 : 0;

        call(MtxUtil_PushCopy, rdram, ctx);
        call(func_8009A22C, rdram, ctx);
        // While Z is held the stick sets the viewing angles directly and overrides the view chosen
        // with A.
        if (held(rdram, ButtonMask_Z)) {
            call(MtxUtil_RotateY, rdram, ctx, {LatchedPad0StickY(rdram).get()});
            call(MtxUtil_RotateX, rdram, ctx, {LatchedPad0StickX(rdram).get()});
        } else if (view != 0) {
            call(MtxUtil_RotateY, rdram, ctx, {90.0f});
            call(MtxUtil_RotateX, rdram, ctx, {90.0f});
        }
        const uint32_t d = static_cast<uint32_t>(delay.get());
        float previous_swing = 0.0f;
        for (uint32_t n = 0; n < kLinks; ++n) {
            const View<GfxObject> l = link(rdram, n);
            // The fold angle goes from 180 to 0 in steps of 1, which takes 180 calls. Once it is 0
            // the step is cleared and the link stays unfolded.
            if (l[kFoldAngle] != 0.0f) {
                l[kFoldAngle] = l[kFoldAngle] + l[kFoldStep];
            } else {
                l[kFoldStep] = 0.0f;
            }
            const GuestAddr h = history(rdram, n);
            // The history works as a delay line: slot 0 is the angle used now, the others move
            // down one place, and a new angle enters at slot d. It is used d + 1 calls later, so
            // with a delay of 15 each link trails the one before it by 16 calls.
            l[kSwingAngle] = load<float>(rdram, h);
            for (uint32_t i = 0; i < d; ++i) store<float>(rdram, h + 4 * i, load<float>(rdram, h + 4 * (i + 1)));
            if (n == 0) {
                // Slot d of the first link still holds the newest angle after the shift, so adding
                // the swing continues from there.
                const float top = load<float>(rdram, h + 4 * d) + static_cast<float>(swing.get());
                store<float>(rdram, h + 4 * d, top);
                // The direction turns once the limit has been passed: at speed 1 the angle reaches
                // 61, then goes back to 60. A changed speed is taken up at these turns.
                if (top > kSwingLimit) swing = -speed.get();
                if (top < -kSwingLimit) swing = speed.get();
            } else {
                store<float>(rdram, h + 4 * d, previous_swing);
            }
            // Passes this link's current angle on to the next link, which stores it in its own
            // history.
            previous_swing = l[kSwingAngle];
            // The first link keeps a first length of 0, so it hangs directly from the chain's
            // origin.
            if (n > 0) {
                if (l[kFirstLength] < kLength) l[kFirstLength] = static_cast<float>(l[kFirstLength] + SpriteChainGrowFirst(rdram));
                if (l[kFirstLength] > kLength) l[kFirstLength] = kLength;
            }
            if (l[kSecondLength] < kLength) l[kSecondLength] = static_cast<float>(l[kSecondLength] + SpriteChainGrowSecond(rdram));
            if (l[kSecondLength] > kLength) l[kSecondLength] = kLength;
            // The matrix pushed here stays on the stack until the loop is over, so each link
            // starts from the end of the one before it. The fold and first length place the link
            // itself; the swing and second length, applied after it is submitted, shift the links
            // that follow.
            call(MtxUtil_PushCopy, rdram, ctx);
            call(MtxUtil_RotateZ, rdram, ctx, {l[kFoldAngle].get()});
            call(MtxUtil_TranslateLocal, rdram, ctx, {0.0f, l[kFirstLength].get(), 0.0f});
            call(func_800997D8, rdram, ctx, {l.addr()});
            call(MtxUtil_RotateZ, rdram, ctx, {l[kSwingAngle].get()});
            call(MtxUtil_TranslateLocal, rdram, ctx, {0.0f, l[kSecondLength].get(), 0.0f});
        }
        // Nine pops match the pushes: one for each of the eight links and one for the view set up
        // before the loop.
        for (uint32_t n = 0; n <= kLinks; ++n) call(MtxUtil_Pop, rdram, ctx);
    }
    if (pressed(rdram, ButtonMask_Start)) {
        // The history addresses are read from the links, so they are released while the link array
        // still exists.
        for (uint32_t n = 0; n < kLinks; ++n) heap_release(rdram, ctx, history(rdram, n));
        free_page_blocks(rdram, ctx);
        return set_v0(ctx, -1);
    }
    set_v0(ctx, 0);
}

}  // extern "C"
