/*
 * Loads, releases, swaps and queries area views, which fill two groups of four layer objects, and
 * reads positions from the polygon set on group 0's first object. A load turns a directory pair
 * into a record, steps past the setup header and walks a stream of 16-bit words: pairs of
 * image-set ids, then layer settings of four words, with 0xFFFF after each list. load_area_view
 * reaches the section loader through func_80004CD4 and passes the stream position in a guest stack
 * word. When the section loader reports kViewSetMissing, the whole group is released, so no
 * half-loaded view stays behind.
 */
#include "game/loops/area_views.h"

#include "game/loops/area_entry.h"
#include "game/graphics/gfx_objects.h"
#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/graphics/layers.h"
#include "game/system/sysmem.h"
#include "recomp/guest_memory.h"

using namespace game;

namespace {

using Object = View<GfxObject>;

// Ends both lists of a section. It is tested on the first word of an entry, so 0xFFFF may still
// occur as a second id or as a setting's value.
constexpr uint16_t kEnd = 0xFFFF;
constexpr uint32_t kLayersPerGroup = 4;
constexpr uint32_t kAreaImageRecords = kAreaImageTableBytes / AreaImageRecord::kSize;  // 205

// What the section loader hands the layer loader.
constexpr int16_t kViewValue = 1;
constexpr uint32_t kViewFlags = 12;
constexpr int32_t kViewOrderKey = 10;
constexpr float kViewDepthOffset = 6.0f;
constexpr uint32_t kViewCameraMask = 32;

// Guest locals of the section loader: the record found and the one after it, and the first
// words of the set's layer data.
struct SectionFrame {
    // `record` and `next` must stay adjacent: find_image_set fills both with one copy of two
    // records.
    static constexpr uint32_t kSize = 0x10 + 2 * AreaImageRecord::kSize + 16;
    static constexpr uint32_t record = 0x10;
    static constexpr uint32_t next = record + AreaImageRecord::kSize;
    static constexpr uint32_t probe = next + AreaImageRecord::kSize;
};

// The owner's block pointers a release frees.
constexpr Field<uint32_t> kViewBlocks[] = {GfxObject::palette, GfxObject::buf_block(0), GfxObject::buf_block(1), GfxObject::data144};

// Reads the group's `first` pointer on each call, so pointing a group at other objects redirects
// loads, releases and swaps as well. `i` is not checked here; callers keep it below
// kLayersPerGroup.
GuestAddr group_object(uint8_t* rdram, uint32_t group, uint32_t i) {
    return LayerGroups(rdram, group)[LayerGroup::first] + GfxObject::kSize * i;
}

// Big-endian 16-bit words of a stream in the game's data; a stream that runs past RAM ends.
class StreamReader {
public:
    StreamReader(uint8_t* rdram, GuestAddr at) : rdram_(rdram), at_(at) {}
    // Both bytes must lie in console RAM, so a word that straddles the end is refused too. On
    // failure neither `out` nor the position changes.
    bool word(uint16_t& out) {
        if (!in_console_ram(at_) || !in_console_ram(at_ + 1)) return false;
        out = load<uint16_t>(rdram_, at_);
        at_ += 2;
        return true;
    }
    GuestAddr at() const { return at_; }

private:
    uint8_t* rdram_;
    GuestAddr at_;
};

// Copies upward from the lowest address, so the destination must not overlap the source from
// above.
void copy_bytes(uint8_t* rdram, GuestAddr to, GuestAddr from, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) store_byte(rdram, to + i, load_byte(rdram, from + i));
}

// Finds (id1, id2) in a fresh copy of the AreaImageTable and copies the record and the one
// after it into the frame. False for no match, no heap, or a match without a following record.
bool find_image_set(uint8_t* rdram, recomp_context* ctx, uint16_t id1, uint16_t id2, const StackFrame& frame) {
    // The copy lives for one lookup: it is fetched again for the next set and freed before the
    // return.
    const GuestAddr table = static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram, ctx, {kAreaImageTableBytes}));
    if (table == 0) {
        warn("area view: no heap for the image table copy; set (%u, %u) counts as missing", id1, id2);
        return false;
    }
    call(SysMem_DmaCopy, rdram, ctx, {AreaDataRomBase(rdram).get(), table, kAreaImageTableBytes});
    bool found = false;
    for (uint32_t i = 0; i < kAreaImageRecords; ++i) {
        const View<AreaImageRecord> r(rdram, table + AreaImageRecord::kSize * i);
        // A record with image 0 ends the table ahead of its bound.
        if (r[AreaImageRecord::image] == 0) break;
        // The list's ids are unsigned words, the table's signed: 0x8000 and above never match.
        if (r[AreaImageRecord::id1] != int32_t{id1} || r[AreaImageRecord::id2] != int32_t{id2}) continue;
        // A set's size is the distance to the next record's layer_offset, so a match at index 204
        // has no successor to measure against.
        if (i + 1 == kAreaImageRecords) {
            warn("area view: set (%u, %u) is the table's last record, its end is unknown", id1, id2);
            break;
        }
        // The second record is copied without a look at its contents: even an ending record
        // serves, since load_image_set takes just the layer_offset from it.
        copy_bytes(rdram, frame.addr(SectionFrame::record), r.addr(), 2 * AreaImageRecord::kSize);
        found = true;
        break;
    }
    // A match, an ending record and a full scan all arrive here, because the loop leaves by break
    // and not by return.
    call(SysMem_Free, rdram, ctx, {table});
    return found;
}

// Loads the set copied into the frame at layer `current`; the number of layers filled, or -1
// when the set cannot be loaded whole inside the group that ends before layer `group_end`.
int32_t load_image_set(uint8_t* rdram, recomp_context* ctx, const StackFrame& frame, uint32_t current, uint32_t group_end) {
    const View<AreaImageRecord> own(rdram, frame.addr(SectionFrame::record)), next(rdram, frame.addr(SectionFrame::next));
    // layer_offset counts two-byte units. Offsets 100 and 340 give 240 units, or 480 bytes; a
    // successor with an equal or lower offset is refused below.
    const int32_t units = static_cast<int32_t>(next[AreaImageRecord::layer_offset] - own[AreaImageRecord::layer_offset]);
    if (units <= 0) {
        warn("area view: set (%d, %d) has a layer-data size of %d", own[AreaImageRecord::id1].get(), own[AreaImageRecord::id2].get(), units);
        return -1;
    }
    // The layer count, the data's first word, decides whether the set fits its group.
    const GuestAddr probe = frame.addr(SectionFrame::probe);
    // The unit count is doubled into a byte offset in ROM. Eight bytes arrive in the 16 the frame
    // sets aside, and the count is the first two.
    call(SysMem_DmaCopy, rdram, ctx, {AreaLayerStreamRom(rdram) + 2 * own[AreaImageRecord::layer_offset], probe, 8u});
    const uint32_t count = load<uint16_t>(rdram, probe);
    // Filling the group exactly is allowed: from layer 2 with group_end 4, a set of 2 layers fits
    // and one of 3 is refused. Testing before the load keeps the layers from spilling into the
    // next group.
    if (current + count > group_end) {
        warn("area view: set (%d, %d) of %u layers passes the group's last layer", own[AreaImageRecord::id1].get(),
             own[AreaImageRecord::id2].get(), count);
        return -1;
    }
    // The loader gets the record's copy in the frame, since the heap table is already freed. The
    // float goes as raw bits because it follows integer arguments.
    const int32_t loaded = call(func_800A66EC, rdram, ctx,
                                {current, own.addr(), static_cast<uint32_t>(units), static_cast<uint32_t>(kViewValue), kViewFlags,
                                 kViewOrderKey, float_bits(kViewDepthOffset), kViewCameraMask});
    if (loaded < 0) warn("area view: set (%d, %d) could not be loaded", own[AreaImageRecord::id1].get(), own[AreaImageRecord::id2].get());
    return loaded;
}

// One layer setting on object `layer` of the group being loaded.
void apply_setting(uint8_t* rdram, uint32_t group, uint16_t layer, uint16_t value, uint16_t selector, uint16_t extra) {
    if (layer >= kLayersPerGroup) {
        warn("area view: setting for layer %u ignored", layer);
        return;
    }
    const Object o(rdram, group_object(rdram, group, layer));
    if (selector == 0) {
        // The stream word is sign-extended, so 0xFFF6 becomes order key -10.
        o[GfxObject::order_key] = int32_t{static_cast<int16_t>(value)};
        o[GfxObject::palette_base] = static_cast<int16_t>(extra);
    } else {
        // A non-zero selector just hides the layer; `value` and `extra` are ignored.
        o[GfxObject::flags] |= gfx_flag::kHidden;
    }
}

// `cursor_word` is the address of a guest word that holds the stream position. It is written back
// after both lists were read, so on failure it still points at the section's start. Layers filled
// before a failure are left for the caller to release.
int32_t load_section(uint8_t* rdram, recomp_context* ctx, GuestAddr cursor_word, uint32_t first) {
    StackFrame frame(ctx, SectionFrame::kSize);
    const uint32_t group = first < kLayersPerGroup ? 0 : 1;
    // Rounds up to the end of the group that holds `first`: 0 gives 4, and 5 gives 8.
    const uint32_t group_end = (first / kLayersPerGroup + 1) * kLayersPerGroup;
    StreamReader in(rdram, load<uint32_t>(rdram, cursor_word));
    auto cut = [&] {
        warn("area view: view section at 0x%08X runs past memory", load<uint32_t>(rdram, cursor_word));
        return kViewSetMissing;
    };
    uint32_t current = first;
    for (;;) {
        uint16_t id1 = 0, id2 = 0;
        if (!in.word(id1)) return cut();
        if (id1 == kEnd) break;
        if (!in.word(id2)) return cut();
        if (!find_image_set(rdram, ctx, id1, id2, frame)) return kViewSetMissing;
        const int32_t loaded = load_image_set(rdram, ctx, frame, current, group_end);
        if (loaded < 0) return kViewSetMissing;
        // Sets stack up within the group: starting at 0, sets of 1 and 2 layers take layers 0 and
        // 1 to 2, and the next starts at 3.
        current += static_cast<uint32_t>(loaded);
    }
    for (;;) {
        uint16_t s[4] = {};
        if (!in.word(s[0])) return cut();
        if (s[0] == kEnd) break;
        if (!in.word(s[1]) || !in.word(s[2]) || !in.word(s[3])) return cut();
        // The stream order is layer, value, selector, extra.
        apply_setting(rdram, group, s[0], s[1], s[2], s[3]);
    }
    // Leaves the caller's cursor just past the second 0xFFFF.
    store<uint32_t>(rdram, cursor_word, in.at());
    return 0;
}

// Clears the group's four objects and frees the blocks of those that own them. A second release of
// the same objects frees nothing, since their flags are then 0.
void release_group(uint8_t* rdram, recomp_context* ctx, uint32_t group) {
    for (uint32_t i = 0; i < kLayersPerGroup; ++i) {
        const Object o(rdram, group_object(rdram, group, i));
        const uint32_t owner = gfx_flag::kLayer | kLayerSetOwner;
        // Both bits are required, hence the comparison with the full mask; a plain non-zero test
        // would accept an object with one of them.
        if ((o[GfxObject::flags] & owner) == owner) {
            for (const auto& block : kViewBlocks) {
                if (o[block] != 0) call(SysMem_Free, rdram, ctx, {o[block].get()});
            }
        }
        // Runs for objects that own nothing as well, so no pointer to a freed block stays in the
        // group. Zero flags also make group_holds_view report an empty group.
        o[GfxObject::flags] = 0u;
        for (const auto& block : kViewBlocks) o[block] = 0u;
    }
}

// Loads the view of directory pair (a, b) into group 0 or 1; a failed load releases the group.
int32_t load_area_view(uint8_t* rdram, recomp_context* ctx, uint32_t a, uint32_t b, uint32_t group) {
    // An unknown pair returns before the group is touched, so whatever it held stays loaded.
    const GuestAddr record = static_cast<uint32_t>(call(func_80004410, rdram, ctx, {a & 0xFFFFu, b & 0xFFFFu}));
    if (record == 0) return -1;
    StackFrame frame(ctx, 0x18);
    const GuestAddr word = frame.addr(0x10);
    store<uint32_t>(rdram, word, View<AreaDirectoryRecord>(rdram, record)[AreaDirectoryRecord::stream] + kSetupHeaderBytes);
    // Group 1 starts at layer 4. A view already in the group is not released here; that is the
    // caller's step, as EventScene::mode_change does it.
    if (call(func_80004CD4, rdram, ctx, {word, group * kLayersPerGroup}) == kViewSetMissing) {
        release_group(rdram, ctx, group);
        return -1;
    }
    return 0;
}

// Writes defaults first, then overwrites them from the first entry-point polygon whose index
// matches AreaEntryIndex. Without a polygon set or a match, the positions stay 0 and `value` stays
// 0xFFFF.
void place_entry(uint8_t* rdram, GuestAddr out) {
    const View<AreaPlacement> p(rdram, out);
    for (uint32_t axis = 0; axis < 2; ++axis) {
        p[AreaPlacement::first(axis)] = 0.0f;
        p[AreaPlacement::second(axis)] = 0.0f;
    }
    p[AreaPlacement::entry_x] = 0.0f;
    p[AreaPlacement::entry_depth] = 0.0f;
    p[AreaPlacement::low] = uint16_t{0};
    p[AreaPlacement::value] = uint16_t{0xFFFF};
    p[AreaPlacement::high] = uint16_t{0};
    const GuestAddr set = group0_polygons(rdram);
    if (set == 0) return;
    const int32_t n = polygon_count(rdram, set);
    const int16_t wanted = AreaEntryIndex(rdram);
    // A set without an end record has a count of -1, so the loop does not run and the defaults
    // stand.
    for (int32_t i = 0; i < n; ++i) {
        const View<AreaPolygon> r(rdram, set + AreaPolygon::kSize * static_cast<uint32_t>(i));
        const uint16_t kind = r[AreaPolygon::kind];
        // Bits 2 to 5 of `kind` hold the entry's index: 0x14 there gives 5. A wanted index outside
        // 0 to 15 matches nothing.
        if ((kind & kPolygonKindMask) != kEntryPoint || ((kind >> 2) & 0xF) != wanted) continue;
        const int32_t h0 = r[AreaPolygon::h(0)], h1 = r[AreaPolygon::h(1)], h2 = r[AreaPolygon::h(2)], h3 = r[AreaPolygon::h(3)];
        // The midpoint keeps its half: 3 and 6 give 4.5. The depth below is h1 alone, not a mean
        // with h3.
        p[AreaPlacement::entry_x] = static_cast<float>(static_cast<double>(h0 + h2) * 0.5);
        p[AreaPlacement::entry_depth] = static_cast<float>(h1);
        p[AreaPlacement::first(0)] = static_cast<float>(h0);
        p[AreaPlacement::first(1)] = static_cast<float>(h1);
        p[AreaPlacement::second(0)] = static_cast<float>(h2);
        p[AreaPlacement::second(1)] = static_cast<float>(h3);
        // Two bytes share this halfword: 0x1203 gives low 0x03 and high 0x12. Going through
        // uint16_t keeps sign bits out of the high part.
        const uint16_t h6 = static_cast<uint16_t>(r[AreaPolygon::h(6)]);
        p[AreaPlacement::value] = static_cast<uint16_t>(r[AreaPolygon::h(5)]);
        p[AreaPlacement::low] = static_cast<uint16_t>(h6 & 0xFF);
        p[AreaPlacement::high] = static_cast<uint16_t>(h6 >> 8);
        return;
    }
}

}  // namespace

namespace game {

// Counts the records ahead of the end record, whose h(0) and h(1) are both 0x8000; one of the two
// alone does not end the set. Returns -1 when no end record is found, which the signed loops of
// the callers treat as empty.
int32_t polygon_count(uint8_t* rdram, GuestAddr set) {
    uint32_t room = heap_block_room(rdram, set);
    // With no heap room reported, the scan runs up to the end of RAM; an address outside RAM
    // leaves no room and gives -1.
    if (room == 0) room = in_console_ram(set) ? kRamEnd - set : 0;
    for (uint32_t i = 0; (i + 1) * AreaPolygon::kSize <= room; ++i) {
        const View<AreaPolygon> r(rdram, set + AreaPolygon::kSize * i);
        if (static_cast<uint16_t>(r[AreaPolygon::h(0)]) == 0x8000 && static_cast<uint16_t>(r[AreaPolygon::h(1)]) == 0x8000) {
            return static_cast<int32_t>(i);
        }
    }
    warn("polygon set at 0x%08X has no end record", set);
    return -1;
}

// Gives 0 after group 0 is released, and the other view's set after func_80005284 has swapped the
// groups.
GuestAddr group0_polygons(uint8_t* rdram) { return Object(rdram, group_object(rdram, 0, 0))[GfxObject::data144]; }

// One object with the layer flag is enough, since a view may fill fewer than four layers.
bool group_holds_view(uint8_t* rdram, uint32_t g) {
    uint32_t flags = 0;
    for (uint32_t i = 0; i < kLayersPerGroup; ++i) flags |= Object(rdram, group_object(rdram, g, i))[GfxObject::flags];
    return (flags & gfx_flag::kLayer) != 0;
}

}  // namespace game

extern "C" {

void func_80004CD4(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, load_section(rdram, ctx, a0(ctx), a1(ctx))); }

void func_80005124(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, load_area_view(rdram, ctx, a0(ctx), a1(ctx), 0)); }

void func_800051D4(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, load_area_view(rdram, ctx, a0(ctx), a1(ctx), 1)); }

void func_80005460(uint8_t* rdram, recomp_context* ctx) {
    release_group(rdram, ctx, 0);
    set_v0(ctx, 0);
}

void func_800055DC(uint8_t* rdram, recomp_context* ctx) {
    release_group(rdram, ctx, 1);
    set_v0(ctx, 0);
}

// Exchanges the objects byte for byte, so block pointers and owner flags travel together and each
// block keeps a single owner. Both groups must hold a view: -1 means group 0 is empty, whatever
// group 1 holds, and -2 means group 1 is.
void func_80005284(uint8_t* rdram, recomp_context* ctx) {
    if (!group_holds_view(rdram, 0)) return set_v0(ctx, -1);
    if (!group_holds_view(rdram, 1)) return set_v0(ctx, -2);
    StackFrame frame(ctx, 0x10 + GfxObject::kSize);
    const GuestAddr temp = frame.addr(0x10);
    for (uint32_t i = 0; i < kLayersPerGroup; ++i) {
        const GuestAddr a = group_object(rdram, 0, i), b = group_object(rdram, 1, i);
        copy_bytes(rdram, temp, a, GfxObject::kSize);
        copy_bytes(rdram, a, b, GfxObject::kSize);
        copy_bytes(rdram, b, temp, GfxObject::kSize);
    }
    set_v0(ctx, 0);
}

void func_80005758(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, group_holds_view(rdram, 0) ? 0 : -1); }

void func_800057E8(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, group_holds_view(rdram, 1) ? 0 : -1); }

// Leaves the reference at 0 when there is no polygon set, no end record or no reference line; the
// first matching polygon decides.
void func_80004ADC(uint8_t* rdram, recomp_context*) {
    AreaReferenceZ(rdram) = 0.0f;
    const GuestAddr set = group0_polygons(rdram);
    if (set == 0) return;
    const int32_t n = polygon_count(rdram, set);
    for (int32_t i = 0; i < n; ++i) {
        const View<AreaPolygon> r(rdram, set + AreaPolygon::kSize * static_cast<uint32_t>(i));
        if ((r[AreaPolygon::kind] & kPolygonKindMask) != kReferenceLine) continue;
        // Takes the mean of the two heights: 10 and 25 give 17.5.
        AreaReferenceZ(rdram) = static_cast<float>(static_cast<double>(r[AreaPolygon::h(1)] + r[AreaPolygon::h(3)]) * 0.5);
        return;
    }
}

void func_800047C8(uint8_t* rdram, recomp_context* ctx) { place_entry(rdram, a0(ctx)); }

}  // extern "C"
