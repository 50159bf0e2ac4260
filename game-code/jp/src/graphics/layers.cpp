/*
 * Keeps the scrolling layers in guest memory: it resets them, loads them from ROM, moves and
 * clamps them, and changes their flags. A layer is a graphics object with the layer flag set, and
 * a slot without that flag is skipped or refused by the move, placement and flag calls. Slots are
 * reached in two ways, by index in LayerObjects or by stride from a group's first object in
 * LayerGroups, and the two agree while the groups keep the addresses func_800A6440 gives them.
 * Movement runs from stored deltas to the position and then through the clamp. A load reads one
 * stream, builds the first layer's image and palettes, and lets the later layers share them.
 */
#include "game/graphics/layers.h"

#include <vector>

#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/system/spi.h"
#include "game/system/sysmem.h"

using namespace game;

namespace {

using Object = View<GfxObject>;

// The stream gives the block table's size in these units, so 3 units put chunk_bands 6144 bytes
// after the texture.
constexpr uint32_t kBlockUnit = 2048;
// One palette is 256 colours of two bytes.
constexpr uint32_t kPaletteBytes = 512;
constexpr uint32_t kSubAreaRecord = 16;
// Bounds the search for the end record, so a list without one stops instead of reading on through
// ROM.
constexpr uint32_t kMaxSubAreas = 4096;

bool is_layer(const Object& o) { return (o[GfxObject::flags] & gfx_flag::kLayer) != 0; }

// Layer k counted from group 0's first object; 0-15 only.
bool group0_layer(uint8_t* rdram, uint32_t k, GuestAddr& object) {
    // Past 3 the address still counts on from group 0's first object: k = 5 is five objects
    // further on, whatever LayerGroups holds for group 1.
    if (k >= kLayerCount) return false;
    object = LayerGroups(rdram, 0)[LayerGroup::first] + GfxObject::kSize * k;
    return true;
}

// Hands the layer's position plus the view offset to the matrix code; objects without the layer
// flag add no translation.
void place_layer(uint8_t* rdram, recomp_context* ctx, const Object& o) {
    if (!is_layer(o)) return;
    const float x = o[GfxObject::pos(0)] + ViewOffset.x(rdram);
    // The object's two y terms are summed before the view offset. Float addition rounds, so
    // another grouping could change the low bits.
    const float y = (o[GfxObject::pos(1)] + o[GfxObject::layer_offset_y]) + ViewOffset.y(rdram);
    const float z = o[GfxObject::pos(2)] + ViewOffset.z(rdram);
    call(MtxUtil_TranslateLocal, rdram, ctx, {x, y, z});
}

// Holds a layer's x inside the view limits and returns the clamp bits, 0 when x was already
// inside, or -1 when k is out of range or the slot is no layer.
int32_t clamp_layer(uint8_t* rdram, uint32_t k) {
    GuestAddr addr;
    if (!group0_layer(rdram, k, addr)) return -1;
    const Object o(rdram, addr);
    if (!is_layer(o)) return -1;
    const View<LayerMove> move = LayerMoves(rdram, k);
    // Cleared first, so the bits describe this call and not an earlier one.
    move[LayerMove::clamp_flags] &= ~(kClampedLeft | kClampedRight);
    const int32_t h = o[GfxObject::map_width];
    // A map column is 64 units wide. With map_width 30 the half width is 960, and with both limits
    // at 160 x is kept from -800 to 800.
    const double half = static_cast<double>(h * 64) * 0.5;
    const float left = static_cast<float>(LayerLeftLimit(rdram) - half);
    const float right = static_cast<float>(half - LayerRightLimit(rdram));
    // The comparisons are strict, so a layer resting exactly on a limit is not reported as
    // clamped.
    if (left > o[GfxObject::pos(0)]) {
        o[GfxObject::pos(0)] = left;
        move[LayerMove::clamp_flags] |= kClampedLeft;
    } else if (o[GfxObject::pos(0)] > right) {
        o[GfxObject::pos(0)] = right;
        move[LayerMove::clamp_flags] |= kClampedRight;
    }
    return static_cast<int32_t>(move[LayerMove::clamp_flags] & 3u);
}

// Sets or clears the bits in a1 on the layer in a0. v0 is written only on refusal, so after a
// successful change it does not report a result.
void change_layer_flags(uint8_t* rdram, recomp_context* ctx, bool set) {
    const uint32_t index = a0(ctx), bits = a1(ctx);
    if (index >= kLayerCount) return set_v0(ctx, -1);
    const Object o = LayerObjects(rdram, index);
    if (!is_layer(o)) return set_v0(ctx, -1);
    o[GfxObject::flags] = set ? (o[GfxObject::flags] | bits) : (o[GfxObject::flags] & ~bits);
}

// Heap blocks a layer-set load has taken, freed again when the load fails.
class LoadBlocks {
public:
    // There is no destructor that frees: blocks stay allocated unless release or free_all is
    // called, which is how a successful load leaves its memory with the layers.
    LoadBlocks(uint8_t* rdram, recomp_context* ctx) : rdram_(rdram), ctx_(ctx) {}
    GuestAddr alloc(uint32_t size) {
        const GuestAddr b = static_cast<uint32_t>(call(SysMem_HeapAlloc, rdram_, ctx_, {size}));
        // A failed allocation returns 0 and is not recorded, so free_all passes on just the blocks
        // that were obtained.
        if (b != 0) blocks_.push_back(b);
        return b;
    }
    void release(GuestAddr b) {
        // Forgotten before it is freed, so a later free_all cannot free the same block twice.
        std::erase(blocks_, b);
        call(SysMem_Free, rdram_, ctx_, {b});
    }
    void free_all() {
        for (GuestAddr b : blocks_) call(SysMem_Free, rdram_, ctx_, {b});
        blocks_.clear();
    }

private:
    uint8_t* rdram_;
    recomp_context* ctx_;
    std::vector<GuestAddr> blocks_;
};

// The fields follow the guest's argument order, four registers and then four stack words, because
// func_800A66EC fills them by position. Moving a field means moving its initializer too.
struct LoadArgs {
    uint32_t first;
    GuestAddr header;
    // Counted in 16-bit words, so the byte size is twice this.
    uint32_t stream_words;
    int16_t mode;
    uint32_t extra_flags;
    int32_t order_key;
    float offset_y;
    uint16_t cameraMask;
};

// The sub-area list: probe records one at a time up to the end record, then copy them all.
GuestAddr load_sub_areas(uint8_t* rdram, recomp_context* ctx, LoadBlocks& blocks, uint32_t rom) {
    // When a later step fails the probe or the list is still recorded in blocks, and the caller's
    // free_all gives it back.
    const GuestAddr probe = blocks.alloc(kSubAreaRecord);
    if (probe == 0) return 0;
    uint32_t n = 0;
    for (;; ++n) {
        if (n == kMaxSubAreas) {
            warn("layer set: sub-area list at ROM 0x%08X does not end", rom);
            return 0;
        }
        call(SysMem_DmaCopy, rdram, ctx, {rom + kSubAreaRecord * n, probe, kSubAreaRecord});
        // The end record is known by its first two halfwords both being 0x8000; the rest of it is
        // not looked at.
        if (load<uint16_t>(rdram, probe) == 0x8000 && load<uint16_t>(rdram, probe + 2) == 0x8000) break;
    }
    // Given back before the list is allocated, so the two blocks are not held at the same time.
    blocks.release(probe);
    // The end record is copied as well, so a reader can find the end in memory. Three sub-areas
    // take 4 records, 64 bytes.
    const GuestAddr list = blocks.alloc((n + 1) * kSubAreaRecord);
    if (list != 0) call(SysMem_DmaCopy, rdram, ctx, {rom, list, (n + 1) * kSubAreaRecord});
    return list;
}

// The first layer: image asset, palettes, block table, sub-areas. False when something failed.
bool load_first_layer(uint8_t* rdram, recomp_context* ctx, LoadBlocks& blocks, const LoadArgs& args, const Object& o,
                      uint32_t block_units, GuestAddr stream) {
    const View<LayerSetHeader> header(rdram, args.header);
    // Layers from 8 up use the window data and lower ones the area data. func_800A66EC picks the
    // stream's ROM base by the same test, and the two must agree.
    const bool window = args.first >= 8;
    const uint32_t virtual_base = (window ? WindowDataVirtualBase : AreaDataVirtualBase)(rdram);
    const uint32_t rom_base = (window ? WindowDataRomBase : AreaDataRomBase)(rdram);
    // The header holds virtual addresses; each is turned into a ROM address relative to the chosen
    // pair of bases.
    auto to_rom = [&](uint32_t v) {
        return static_cast<uint32_t>(call(SysMem_GetPhysicalAddressFromVirtual, rdram, ctx, {v, virtual_base, rom_base}));
    };
    // Cleared first, so a set without sub-areas reads as having no list.
    o[GfxObject::data144] = 0u;
    if (header[LayerSetHeader::sub_areas] != 0) {
        const GuestAddr list = load_sub_areas(rdram, ctx, blocks, to_rom(header[LayerSetHeader::sub_areas]));
        if (list == 0) return false;
        o[GfxObject::data144] = list;
    }
    const uint32_t image_rom = to_rom(header[LayerSetHeader::image]);
    // This call has to come before the read of SpiCurrentHeader below, which supplies the size of
    // the buffer. A negative result means the asset cannot be loaded.
    const int32_t load_size = call(Spi_GetHeader, rdram, ctx, {image_rom});
    if (load_size < 0) return false;
    const GuestAddr image = blocks.alloc(SpiCurrentHeader(rdram)[SpiHeader::size]);
    if (image == 0) return false;
    if (call(Spi_DecompressAsset, rdram, ctx, {image_rom, static_cast<uint32_t>(load_size), image}) != 0) return false;
    o[GfxObject::texture] = image;
    // Keeps the start of the block, because texture is moved past the palettes further down and no
    // longer points at it.
    o[GfxObject::buf_block(0)] = image;
    const uint32_t palettes = header[LayerSetHeader::palettes];
    const GuestAddr bank = blocks.alloc(palettes * kPaletteBytes);
    // A set with no palettes asks for zero bytes, and a null bank is then no failure.
    if (bank == 0 && palettes != 0) return false;
    // Must be stored before func_800AC7F8 runs, since that function takes its destination from
    // this field.
    o[GfxObject::palette] = bank;
    call(func_800AC7F8, rdram, ctx, {o.addr(), image, palettes * 256});
    o[GfxObject::palette_count] = static_cast<int16_t>(palettes);
    // The decompressed image begins with its raw palettes. With 2 palettes, 512 colours are
    // converted and the texels start 1024 bytes in.
    o[GfxObject::texture] = image + palettes * kPaletteBytes;
    o[GfxObject::chunk_bands] = o[GfxObject::texture] + block_units * kBlockUnit;
    // Marks the first layer alone as owner; the later layers of the set copy its pointers without
    // this flag.
    o[GfxObject::flags] |= kLayerSetOwner;
    // The stream has to outlive the load, because the chunk_map of the set's layers points into
    // it.
    o[GfxObject::buf_block(1)] = stream;
    return true;
}

}  // namespace

extern "C" {

void func_800A6440(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t i = 0; i < kLayerCount; ++i) {
        const Object o = LayerObjects(rdram, i);
        o[GfxObject::flags] = 0u;
        call(func_80099E2C, rdram, ctx, {o.addr()});
    }
    // Points the groups at objects 0, 4, 8 and 12, which also undoes any redirection made by
    // func_800A6670.
    for (uint32_t g = 0; g < 4; ++g) LayerGroups(rdram, g)[LayerGroup::first] = LayerObjects.at(4 * g);
}

// Stops stored movement and forgets old clamp results; the positions stay where they are.
void func_800AC890(uint8_t* rdram, recomp_context*) {
    for (uint32_t i = 0; i < kLayerCount; ++i) {
        const View<LayerMove> m = LayerMoves(rdram, i);
        for (uint32_t axis = 0; axis < 3; ++axis) m[LayerMove::delta(axis)] = 0.0f;
        m[LayerMove::clamp_flags] = 0u;
    }
}

void func_800A6514(uint8_t* rdram, recomp_context* ctx) {
    const Object o(rdram, a0(ctx));
    call(func_80099E2C, rdram, ctx, {o.addr()});
    // Added after func_80099E2C with an OR, so flag bits left by that call survive. From here on
    // is_layer accepts the object.
    o[GfxObject::flags] |= gfx_flag::kLayer;
    o[GfxObject::texture] = 0u;
    o[GfxObject::palette] = 0u;
    o[GfxObject::chunk_map] = 0u;
    for (uint32_t axis = 0; axis < 3; ++axis) {
        o[GfxObject::scale(axis)] = 1.0f;
        o[GfxObject::colour(axis)] = 0;
        o[GfxObject::pos(axis)] = 0.0f;
        o[GfxObject::rot(axis)] = 0.0f;
    }
    o[GfxObject::alpha] = 255;
    set_v0(ctx, 0);
}

void func_800A7160(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t index = a0(ctx);
    if (index >= kLayerCount) return;
    place_layer(rdram, ctx, LayerObjects(rdram, index));
}

// Takes an object address in place of an index, so there is no range check; the layer flag is
// still tested.
void func_800A7230(uint8_t* rdram, recomp_context* ctx) { place_layer(rdram, ctx, Object(rdram, a0(ctx))); }

void func_800A6F20(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t index = a0(ctx);
    const uint16_t mask = static_cast<uint16_t>(a1(ctx));
    // Only a group's first layer names the group: any other index would run past its four.
    if (index >= kLayerCount || index % 4 != 0) {
        warn("layers: camera mask for layer %d refused", static_cast<int32_t>(index));
        return;
    }
    // Follows the group's current first object, so a group redirected by func_800A6670 gets the
    // mask at its new place. Index 8 names group 2.
    const GuestAddr start = LayerGroups(rdram, index / 4)[LayerGroup::first];
    for (uint32_t i = 0; i < 4; ++i) {
        const Object o(rdram, start + GfxObject::kSize * i);
        if (is_layer(o)) o[GfxObject::cameraMask] = mask;
    }
}

void func_800AC920(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t index = a0(ctx);
    if (index >= kLayerCount) return;
    const View<LayerMove> m = LayerMoves(rdram, index);
    const uint32_t deltas[3] = {a1(ctx), a2(ctx), a3(ctx)};
    // The deltas arrive as float bits in integer registers and are stored for a later move; the
    // position does not change here.
    for (uint32_t axis = 0; axis < 3; ++axis) m[LayerMove::delta(axis)] = as_float(deltas[axis]);
}

void func_800AC978(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, clamp_layer(rdram, a0(ctx))); }

// Moves the first four layers by their stored deltas. The deltas are not cleared, so the same step
// is repeated on the next call until they are set again or zeroed.
void func_800ACB48(uint8_t* rdram, recomp_context*) {
    for (uint32_t k = 0; k < 4; ++k) {
        GuestAddr addr;
        // The result can be ignored because k stays below 4.
        group0_layer(rdram, k, addr);
        const Object o(rdram, addr);
        if (!is_layer(o)) continue;
        const View<LayerMove> m = LayerMoves(rdram, k);
        for (uint32_t axis = 0; axis < 3; ++axis) o[GfxObject::pos(axis)] += m[LayerMove::delta(axis)];
        // Clamped after the move, so the limits apply to the new x. The outcome remains readable
        // in clamp_flags.
        clamp_layer(rdram, k);
    }
}

// Converts a2 colours from a1 into the object's palette bank. A zero or negative count writes
// nothing.
void func_800AC7F8(uint8_t* rdram, recomp_context* ctx) {
    const Object o(rdram, a0(ctx));
    const GuestAddr source = a1(ctx);
    const int32_t count = static_cast<int32_t>(a2(ctx));
    const GuestAddr bank = o[GfxObject::palette];
    for (int32_t n = 0; n < count; ++n) {
        const uint16_t c = load<uint16_t>(rdram, source + 2 * static_cast<uint32_t>(n));
        // The colour moves up one bit and bit 0 becomes its alpha, which is left clear for the
        // first entry of each 256 so that it is transparent. 0x7FFF is stored as 0xFFFF at entry 1
        // but as 0xFFFE at entry 0 or 256. The source's top bit is dropped in both cases.
        const uint16_t stored = n % 256 == 0 ? static_cast<uint16_t>(c << 1) : static_cast<uint16_t>((c & 0x7FFF) << 1 | 1);
        store<uint16_t>(rdram, bank + 2 * static_cast<uint32_t>(n), stored);
    }
}

void func_800A6670(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t index = a0(ctx);
    if (index >= kLayerCount || index % 4 != 0) return set_v0(ctx, -1);
    // The address is stored as given, and the group-based functions then count their objects from
    // it.
    LayerGroups(rdram, index / 4)[LayerGroup::first] = a1(ctx);
    set_v0(ctx, 0);
}

void func_800A72BC(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t index = a0(ctx);
    if (index >= kLayerCount) return set_v0(ctx, -1);
    const Object o = LayerObjects(rdram, index);
    if (!is_layer(o)) return set_v0(ctx, -1);
    call(func_800997D8, rdram, ctx, {o.addr()});
    set_v0(ctx, 0);
}

// Sets the deltas, moves and clamps in one call, and returns the clamp bits.
void func_800ACC34(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t index = a0(ctx);
    GuestAddr addr;
    if (!group0_layer(rdram, index, addr)) return set_v0(ctx, -1);
    // The deltas are stored before the layer test, so they change even when the call then returns
    // -1. For layers 0 to 3 func_800ACB48 will apply them again.
    call(func_800AC920, rdram, ctx, {index, a1(ctx), a2(ctx), a3(ctx)});
    const Object o(rdram, addr);
    if (!is_layer(o)) return set_v0(ctx, -1);
    const View<LayerMove> m = LayerMoves(rdram, index);
    for (uint32_t axis = 0; axis < 3; ++axis) o[GfxObject::pos(axis)] += m[LayerMove::delta(axis)];
    set_v0(ctx, clamp_layer(rdram, index));
}

void func_800ACD90(uint8_t* rdram, recomp_context* ctx) {
    GuestAddr addr;
    if (!group0_layer(rdram, a0(ctx), addr)) return set_v0(ctx, -1);
    const Object o(rdram, addr);
    if (!is_layer(o)) return set_v0(ctx, -1);
    const GuestAddr out[3] = {a1(ctx), a2(ctx), a3(ctx)};
    for (uint32_t axis = 0; axis < 3; ++axis) {
        // A null pointer means the caller does not want that axis.
        if (out[axis] != 0) store<float>(rdram, out[axis], o[GfxObject::pos(axis)]);
    }
    set_v0(ctx, 0);
}

void func_800A7050(uint8_t* rdram, recomp_context* ctx) { change_layer_flags(rdram, ctx, true); }
// With flags 0x11 and bits 0x30 this leaves 0x01, where func_800A7050 gives 0x31. Clearing the
// layer flag itself is possible and makes later calls refuse the object.
void func_800A70D8(uint8_t* rdram, recomp_context* ctx) { change_layer_flags(rdram, ctx, false); }

void func_800A66EC(uint8_t* rdram, recomp_context* ctx) {
    const LoadArgs args{a0(ctx),
                        a1(ctx),
                        a2(ctx),
                        static_cast<int16_t>(a3(ctx)),
                        stack_arg(rdram, ctx, 0),
                        static_cast<int32_t>(stack_arg(rdram, ctx, 1)),
                        as_float(stack_arg(rdram, ctx, 2)),
                        static_cast<uint16_t>(stack_arg(rdram, ctx, 3))};
    if (args.first >= kLayerCount) return set_v0(ctx, -1);
    LoadBlocks blocks(rdram, ctx);
    std::vector<GuestAddr> filled;
    // Nothing of a failed load stays: its blocks are freed and its layers are no layers.
    auto fail = [&](const char* what) {
        warn("layer set for layer %u: %s", args.first, what);
        blocks.free_all();
        for (GuestAddr o : filled) Object(rdram, o)[GfxObject::flags] &= ~(gfx_flag::kLayer | kLayerSetOwner);
        set_v0(ctx, -1);
    };
    const View<LayerSetHeader> header(rdram, args.header);
    const GuestAddr stream = blocks.alloc(args.stream_words * 2);
    if (stream == 0) return fail("no heap for the stream");
    // stream_offset counts 16-bit words, hence the factor of two.
    const uint32_t stream_rom = (args.first >= 8 ? WindowLayerStreamRom : AreaLayerStreamRom)(rdram) +
                                2 * header[LayerSetHeader::stream_offset];
    call(SysMem_DmaCopy, rdram, ctx, {stream_rom, stream, args.stream_words * 2});
    const GuestAddr stream_end = stream + args.stream_words * 2;
    GuestAddr at = stream;
    auto word = [&](uint16_t& out) {
        // Refuses a word that would cross the end of the copied stream, and leaves the read
        // position where it was.
        if (at + 2 > stream_end) return false;
        out = load<uint16_t>(rdram, at);
        at += 2;
        return true;
    };
    uint16_t count = 0;
    if (!word(count)) return fail("empty stream");
    const GuestAddr group_first = LayerGroups(rdram, args.first / 4)[LayerGroup::first];
    GuestAddr previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (args.first + i > 15) return set_v0(ctx, -1);
        // Counts on from the group's first object without stopping at its fourth: with first = 6
        // the set starts at group 1's third object, and i = 2 is the object just after the group.
        const Object o(rdram, group_first + GfxObject::kSize * (args.first % 4 + i));
        call(func_800A6514, rdram, ctx, {o.addr()});
        // Recorded as soon as the object is flagged, so a failure in any step below can take the
        // flag off again.
        filled.push_back(o.addr());
        uint16_t units = 0, skipped = 0, width = 0, height = 0, empty = 0;
        if (i == 0) {
            // The read order is the stream's layout. The second word is read just to step over it.
            if (!word(units) || !word(skipped) || !word(width) || !word(height) || !word(empty)) {
                return fail("stream ends in its header");
            }
            if (!load_first_layer(rdram, ctx, blocks, args, o, units, stream)) return fail("its image could not be loaded");
            o[GfxObject::empty_tile] = static_cast<int16_t>(empty);
        } else {
            if (!word(width) || !word(height)) return fail("stream ends in a layer");
            // Later layers carry a size and a map of their own and take the rest from the layer
            // before, so the first layer's image and palettes pass down the whole set.
            const Object p(rdram, previous);
            o[GfxObject::empty_tile] = p[GfxObject::empty_tile].get();
            o[GfxObject::texture] = p[GfxObject::texture].get();
            o[GfxObject::palette] = p[GfxObject::palette].get();
            o[GfxObject::palette_count] = p[GfxObject::palette_count].get();
            o[GfxObject::chunk_bands] = p[GfxObject::chunk_bands].get();
            // The sub-area list stays with the first layer.
            o[GfxObject::data144] = 0u;
        }
        o[GfxObject::map_width] = static_cast<int16_t>(width);
        o[GfxObject::map_height] = static_cast<int16_t>(height);
        // Points straight into the stream buffer; the map is not copied.
        o[GfxObject::chunk_map] = at;
        const uint32_t entries = uint32_t{width} * height;
        // Summed in 64 bits: a width and height of 65535 make 8589672450 bytes, which would wrap
        // in 32 bits and could pass the test.
        if (static_cast<uint64_t>(at) + 2ull * entries > stream_end) return fail("strip map runs past the stream");
        at += 2 * entries;
        o[GfxObject::kind] = args.mode;
        o[GfxObject::alpha] = 255;
        // An OR, so the layer flag and the first layer's owner flag are kept.
        o[GfxObject::flags] |= args.extra_flags;
        o[GfxObject::cameraMask] = args.cameraMask;
        o[GfxObject::order_key] = args.order_key;
        for (uint32_t axis = 0; axis < 3; ++axis) {
            o[GfxObject::pos(axis)] = 0.0f;
            o[GfxObject::rot(axis)] = 0.0f;
        }
        o[GfxObject::offset_x] = 0;
        o[GfxObject::offset_y] = 0;
        o[GfxObject::layer_offset_y] = args.offset_y;
        o[GfxObject::scale(0)] = 1.0f;
        o[GfxObject::scale(1)] = 1.0f;
        previous = o.addr();
    }
    // Success returns the number of layers in the stream.
    set_v0(ctx, count);
}

}  // extern "C"
