/*
 * Compiles packed model assets from ROM into Nintendo 64 display lists and manages the heap blocks
 * behind them. A compile decodes a record stream into the scratch buffer, assembles commands
 * behind it and copies the finished list to the heap; its records fetch textures and vertices
 * through ROM tables. Blocks loaded as deferred are queued on one of two free lists per kind, and
 * func_800B0E08 switches between the two, so a block survives one switch and is released at the
 * second. reset_model_free_lists has to run before deferred loads, since queueing writes through
 * the tail words. Two further loaders fill global arrays with data blocks or compiled models.
 */
#include "game/resources/model_resources.h"

#include <cmath>

#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/kit/mips_math.h"
#include "game/system/mathutil.h"
#include "game/system/spi.h"
#include "game/system/sysmem.h"

using namespace game;
namespace guest = recomp::guest;

namespace {

constexpr uint32_t kTexture = 0xBB000001u;
constexpr uint32_t kEndList = 0xB8000000u;
constexpr uint32_t kTriangle = 0xBF000000u;
// Bounds the heap requests a data pack can cause and keeps its block count within the 16-bit
// ModelDataPackCount.
constexpr uint32_t kMaxPackEntries = 0x4000;
// Vertex slots a list can refer to, 0 to 15. Most record fields naming a slot are four bits wide;
// a triangle's first slot is a whole byte and needs its own range check.
constexpr uint32_t kSlots = 16;

// While a model compiles, its vertex block decodes below the record stream: the compiler lowers
// the vertex loader's limit for the duration of its call.
uint32_t g_vertex_decode_limit = 65536;

// Tables, packs and the streams they name carry virtual asset addresses, while the copy and
// container calls take ROM addresses. The two base words supply the mapping, so they must be set
// before a load.
GuestAddr rom_of(uint8_t* rdram, recomp_context* ctx, GuestAddr virt) {
    return static_cast<uint32_t>(call(SysMem_GetPhysicalAddressFromVirtual, rdram, ctx,
                                      {ModelAssetRomBase(rdram).get(), ModelAssetVirtualBase(rdram).get(), virt}));
}

// An asset address of the area; a table read past the ROM's end reads zero, which names none.
bool in_area(uint8_t* rdram, GuestAddr virt) { return virt >= ModelAssetVirtualBase(rdram); }

// Reads the table entry `id` of a virtual table into AssetOffsetWord; 0 when it names nothing.
GuestAddr table_entry(uint8_t* rdram, recomp_context* ctx, GuestAddr table, int16_t id, const char* what) {
    // Only negative ids are caught here, as they would index before the table. An id past the
    // table's end is caught further down, if the word read there is no asset address.
    if (id < 0) {
        warn("model %s id %d refused", what, id);
        return 0;
    }
    // Cleared first so that a copy which delivers nothing leaves 0, which lies below the asset
    // area and is refused, rather than the entry of an earlier lookup.
    AssetOffsetWord(rdram) = 0u;
    // Entries are 4-byte words, so id 3 is read from table + 12.
    call(SysMem_DmaCopy, rdram, ctx, {rom_of(rdram, ctx, table + 4u * static_cast<uint32_t>(id)), AssetOffsetWord.addr, 4u});
    const GuestAddr virt = AssetOffsetWord(rdram);
    if (!in_area(rdram, virt)) {
        warn("model %s %d: table entry 0x%08X lies outside the asset area", what, id, virt);
        return 0;
    }
    return virt;
}

// A texture or vertex block named by its table: where it lies and its container header.
struct TableAsset {
    // Stays false on each early return of open_table_asset; the other fields are meaningful only
    // once it is true.
    bool found = false;
    GuestAddr rom = 0;
    int32_t load = -1;   // bytes Spi_GetHeader asks to load
    uint32_t size = 0;   // uncompressed
};
TableAsset open_table_asset(uint8_t* rdram, recomp_context* ctx, GuestAddr table, int16_t id, const char* what) {
    TableAsset a;
    const GuestAddr virt = table_entry(rdram, ctx, table, id, what);
    if (virt == 0) return a;
    a.rom = rom_of(rdram, ctx, virt);
    a.load = call(Spi_GetHeader, rdram, ctx, {a.rom});
    if (a.load == -1) {
        warn("model %s %d: no asset container at ROM 0x%08X", what, id, a.rom);
        return a;
    }
    // SpiCurrentHeader is shared and describes the container opened last, so the size is copied
    // out before another asset is opened.
    a.size = SpiCurrentHeader(rdram)[SpiHeader::size];
    a.found = true;
    return a;
}

// Appends a block to the list whose last node `tail` names. A header has the layout of a node and
// an empty list's tail points at its header, so the first append needs no special case. On a full
// heap the block is not queued and stays allocated.
void queue_block(uint8_t* rdram, recomp_context* ctx, Global<uint32_t> tail, GuestAddr block) {
    const GuestAddr node = heap_alloc(rdram, ctx, FreeListNode::kSize);
    if (node == 0) {
        warn("model free list: no heap for a node; block 0x%08X stays until the purge", block);
        return;
    }
    View<FreeListNode> n(rdram, node);
    // The node is complete, with its link ended, before the old tail points to it.
    n[FreeListNode::block] = block;
    n[FreeListNode::next] = 0u;
    // Linking goes through the old tail, so it must happen before the tail word moves on to the
    // new node.
    View<FreeListNode>(rdram, tail(rdram))[FreeListNode::next] = node;
    tail(rdram) = node;
}

// Releases the queued blocks and their nodes but keeps the header, which is not a heap block. The
// tail word is left alone: it must be pointed back at the header before the next append, as
// func_800B0E08 does, or that append would write into a released node.
void free_list(uint8_t* rdram, recomp_context* ctx, GuestAddr header) {
    View<FreeListNode> h(rdram, header);
    GuestAddr node = h[FreeListNode::next];
    if (node == 0) return;
    // Nodes are heap blocks; a link that is not one ends the walk.
    while (node != 0 && heap_block_room(rdram, node) >= FreeListNode::kSize) {
        View<FreeListNode> n(rdram, node);
        // The link is read before the node is released, because its memory may not be read
        // afterwards.
        const GuestAddr next = n[FreeListNode::next];
        heap_release(rdram, ctx, n[FreeListNode::block]);
        heap_release(rdram, ctx, node);
        node = next;
    }
    if (node != 0) warn("model free list 0x%08X: link 0x%08X is not a heap block", header, node);
    h[FreeListNode::next] = 0u;
    h[FreeListNode::block] = 0u;
}

// The compiler's output: commands assembled behind the stream, never past the scratch end.
class ListAssembly {
public:
    ListAssembly(uint8_t* rdram, GuestAddr start) : rdram_(rdram), start_(start), cursor_(start) {}
    // Room for `commands` more and the closing G_ENDDL.
    bool room(uint32_t commands) const { return cursor_ + 8u * (commands + 1u) <= kScratchBufferEnd; }
    void add(uint32_t w0, uint32_t w1) {
        store<uint32_t>(rdram_, cursor_, w0);
        store<uint32_t>(rdram_, cursor_ + 4, w1);
        cursor_ += 8;
    }
    GuestAddr start() const { return start_; }
    uint32_t bytes() const { return cursor_ - start_; }

private:
    uint8_t* rdram_;
    GuestAddr start_;
    GuestAddr cursor_;
};

GuestAddr empty_list(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr block = heap_alloc(rdram, ctx, 16);
    if (block == 0) {
        warn("model: no heap for an empty display list");
        return 0;
    }
    store<uint32_t>(rdram, block, kTexture);
    store<uint32_t>(rdram, block + 4, 0xFFFFFFFFu);
    store<uint32_t>(rdram, block + 8, kEndList);
    store<uint32_t>(rdram, block + 12, 0u);
    return block;
}

// Rounded-down base-2 logarithm, the form a tile's wrap mask takes: 32 gives 5, 48 also gives 5,
// and 1 gives 0.
uint32_t mask_of(uint32_t size) {
    uint32_t mask = 0;
    while (size > 1) {
        size >>= 1;
        ++mask;
    }
    return mask;
}

// Emits the seven commands that load a 16-bit texture and describe its tile, so the caller must
// have checked room for seven. Width and height are the low seven bits of `b4` and `b5` and must
// not be zero, since `w * h - 1` and `w - 1` would wrap around.
void texture_commands(ListAssembly& list, GuestAddr texture, uint32_t b4, uint32_t b5) {
    const uint32_t w = b4 & 0x7Fu, h = b5 & 0x7Fu;
    // The top bit of each size byte selects clamping, mode 2, on that axis; without it the texture
    // wraps.
    const uint32_t cms = (b4 & 0x80u) ? 2 : 0, cmt = (b5 & 0x80u) ? 2 : 0;
    const uint32_t tile = cmt << 18 | mask_of(h) << 14 | cms << 8 | mask_of(w) << 4;
    // A row in 64-bit words at two bytes per texel. Rows narrower than four texels come out as 0
    // and are raised to 1, because the next step divides by it.
    uint32_t words = w * 2 / 8;
    if (words == 0) words = 1;
    // 2048 / words rounded up, the per-word step of the block load. A width of 32 gives 8 words
    // and a step of 256.
    const uint32_t dxt = (0x7FFu + words) / words;
    // The last texel's index, capped at 2047 so it stays inside its 12-bit field: 32x32 gives
    // 1023, while 64x64 would give 4095 and is cut to 2047.
    const uint32_t texels = std::min(w * h - 1, 0x7FFu);
    // Masking off the top three bits turns the CPU address into the physical one the graphics
    // hardware reads.
    list.add(0xFD100000u, texture & 0x1FFFFFFFu);
    list.add(0xF5100000u, 0x07000000u | tile);
    list.add(0xE6000000u, 0u);
    list.add(0xF3000000u, 0x07000000u | texels << 12 | dxt);
    list.add(0xE7000000u, 0u);
    // The row length in 64-bit words is rounded up here: 32 texels give 8, and 5 texels, 10 bytes,
    // give 2.
    list.add(0xF5100000u | (((w * 2 + 7) >> 3) & 0x1FFu) << 9, tile);
    // Tile corners are in quarter texels, so a width of 32 is stored as 31 * 4 = 124.
    list.add(0xF2000000u, (((w - 1) * 4) & 0xFFFu) << 12 | (((h - 1) * 4) & 0xFFFu));
}

float vertex_coord(uint8_t* rdram, GuestAddr v, uint32_t axis) {
    return static_cast<float>(View<ConsoleVertex>(rdram, v)[ConsoleVertex::pos(axis)].get());
}

// Computes the triangle's face normal and folds it into its three vertices through func_800AFAB0.
// Vertices are shared between triangles, so the result depends on the order in which triangles are
// handled.
void update_normals(uint8_t* rdram, recomp_context* ctx, const GuestAddr (&tri)[3]) {
    float p[3][3];
    for (int i = 0; i < 3; ++i)
        for (uint32_t a = 0; a < 3; ++a) p[i][a] = vertex_coord(rdram, tri[i], a);
    const float (&A)[3] = p[0], (&B)[3] = p[1], (&C)[3] = p[2];
    // Cross product of the edges AB and BC, so the winding order decides which way the normal
    // points: (0,0,0), (1,0,0), (1,1,0) gives +z.
    float nx = (B[1] - A[1]) * (C[2] - B[2]) - (C[1] - B[1]) * (B[2] - A[2]);
    float ny = (B[2] - A[2]) * (C[0] - B[0]) - (B[0] - A[0]) * (C[2] - B[2]);
    float nz = (B[0] - A[0]) * (C[1] - B[1]) - (C[0] - B[0]) * (B[1] - A[1]);
    const float len = call_f(sqrtf_recomp, rdram, ctx, {(nx * nx + ny * ny) + nz * nz});
    // A triangle without area has no direction; going on would divide by zero.
    if (len == 0.0f) return;
    const float s = static_cast<float>(NormalLength(rdram) / static_cast<double>(len));
    const float n[3] = {nx * s, ny * s, nz * s};
    for (uint32_t component = 0; component < 3; ++component) {
        // The component is truncated to an integer and its low byte kept, so -16 travels as 0xF0
        // and is read back as a signed byte.
        const uint32_t value = static_cast<uint32_t>(trunc_w(n[component])) & 0xFFu;
        for (GuestAddr v : tri) call(func_800AFAB0, rdram, ctx, {v, component, value});
    }
}

// State one compile carries from record to record. `deferred` is handed on to the texture and
// vertex loaders, and `lit` turns on the normals.
struct Compile {
    uint8_t* rdram;
    recomp_context* ctx;
    uint16_t id;
    bool lit;
    int16_t deferred;
    GuestAddr block = 0;
    uint32_t block_vertices = 0;
    // Remembers a failed load, so that later vertex records do not try again and warn each time.
    bool block_failed = false;
    // Guest address of the vertex last loaded into each slot, 0 while the slot is empty. It
    // mirrors what the hardware will hold when the list runs, so that triangles can be checked and
    // lit now.
    GuestAddr slots[kSlots] = {};
};

// Next also covers a record that was skipped with a warning; Refuse gives up the whole model
// because the list has no room left.
enum class Step { Next, Refuse };

Step vertex_record(Compile& c, ListAssembly& list, GuestAddr rec) {
    const uint8_t b1 = load<uint8_t>(c.rdram, rec + 1);
    // The high nibble is the count less one and the low nibble the first slot: 0x34 loads 4
    // vertices into slots 4 to 7.
    const uint32_t count = (b1 >> 4) + 1u, s = b1 & 0x0Fu;
    const int16_t block_id = load<int16_t>(c.rdram, rec + 2);
    const uint32_t f = load<uint16_t>(c.rdram, rec + 4);
    if (!list.room(1)) return Step::Refuse;
    // The first vertex record loads the block, and later ones take their vertices from that same
    // block. The limit is lowered only around the call, so vertex loads outside a compile keep the
    // full 65536 bytes.
    if (c.block == 0 && !c.block_failed) {
        g_vertex_decode_limit = kCompileVertexLimit;
        c.block = static_cast<uint32_t>(call(func_800B0A3C, c.rdram, c.ctx, {int32_t(block_id), int32_t(c.deferred)}));
        g_vertex_decode_limit = 65536;
        c.block_failed = c.block == 0;
        // Derived from the room of the heap block, as the loader returns only an address.
        c.block_vertices = c.block ? heap_block_room(c.rdram, c.block) / ConsoleVertex::kSize : 0;
    }
    // Rejects a slot range past 15 and a source range past the block; the slots keep what they
    // held. With 4 vertices from slot 13, 13 + 4 = 17 exceeds 16.
    if (c.block_failed || s + count > kSlots || f + count > c.block_vertices) {
        warn("model %u: vertex record (slots %u+%u, vertex %u of %u) loads nothing", c.id, s, count, f,
             c.block_vertices);
        return Step::Next;
    }
    const GuestAddr first = c.block + f * ConsoleVertex::kSize;
    // The command repeats count and slot in one byte, then the length at 16 bytes per vertex: 4
    // vertices into slot 4 give 0x04340040.
    list.add(0x04000000u | ((((count - 1) * 16) | s) & 0xFFu) << 16 | ((count * 16) & 0xFFFFu), first & 0x1FFFFFFFu);
    for (uint32_t k = 0; k < count; ++k) c.slots[s + k] = first + k * ConsoleVertex::kSize;
    return Step::Next;
}

Step triangle_record(Compile& c, ListAssembly& list, GuestAddr rec) {
    const uint32_t i0 = load<uint8_t>(c.rdram, rec + 2);
    const uint8_t b3 = load<uint8_t>(c.rdram, rec + 3);
    const uint32_t i1 = b3 >> 4, i2 = b3 & 0x0Fu;
    if (!list.room(1)) return Step::Refuse;
    // The first slot is a whole byte and needs the range check before it indexes the array; the
    // other two are nibbles and cannot exceed 15. An empty slot skips the triangle.
    if (i0 >= kSlots || c.slots[i0] == 0 || c.slots[i1] == 0 || c.slots[i2] == 0) {
        warn("model %u: triangle of slots %u, %u, %u names no loaded vertex", c.id, i0, i1, i2);
        return Step::Next;
    }
    // The command wants slot numbers times 10; slot 15 gives 150, which still fits its byte.
    list.add(kTriangle, ((i0 * 10) & 0xFFu) << 16 | ((i1 * 10) & 0xFFu) << 8 | ((i2 * 10) & 0xFFu));
    if (c.lit) update_normals(c.rdram, c.ctx, {c.slots[i0], c.slots[i1], c.slots[i2]});
    return Step::Next;
}

Step texture_record(Compile& c, ListAssembly& list, GuestAddr rec) {
    const int16_t texture_id = load<int16_t>(c.rdram, rec + 2);
    const uint8_t b4 = load<uint8_t>(c.rdram, rec + 4), b5 = load<uint8_t>(c.rdram, rec + 5);
    // Room for all seven commands is checked before the texture is loaded, so a texture is never
    // described by only part of its setup.
    if (!list.room(7)) return Step::Refuse;
    if ((b4 & 0x7Fu) == 0 || (b5 & 0x7Fu) == 0) {
        warn("model %u: texture %d of size %ux%u skipped", c.id, texture_id, b4 & 0x7Fu, b5 & 0x7Fu);
        return Step::Next;
    }
    const GuestAddr texture = static_cast<uint32_t>(call(func_800B08FC, c.rdram, c.ctx, {int32_t(texture_id), int32_t(c.deferred)}));
    // A texture that failed to load adds no commands, so the triangles that follow keep the
    // texture state set before.
    if (texture == 0) return Step::Next;
    texture_commands(list, texture, b4, b5);
    return Step::Next;
}

// Decodes the model's stream and assembles its list; 0 when the model is refused.
GuestAddr compile(Compile& c) {
    uint8_t* rdram = c.rdram;
    const GuestAddr virt = load<uint32_t>(rdram, ModelTable + 4u * c.id);
    if (!in_area(rdram, virt)) {
        warn("model %u: stream address 0x%08X lies outside the asset area", c.id, virt);
        return 0;
    }
    const GuestAddr rom = rom_of(rdram, c.ctx, virt);
    const int32_t n = call(Spi_GetHeader, rdram, c.ctx, {rom});
    if (n == -1) {
        warn("model %u: no asset container at ROM 0x%08X", c.id, rom);
        return 0;
    }
    // Kept in a local because the loads triggered by records open other containers and replace the
    // shared header.
    const uint32_t size = SpiCurrentHeader(rdram)[SpiHeader::size];
    // The stream, the list's alignment and at least the empty list must fit the scratch end.
    if (size > kScratchBufferEnd - kModelStream - 32) {
        warn("model %u: stream of %u bytes does not fit the compiler's buffer", c.id, size);
        return 0;
    }
    if (call(Spi_DecompressAsset, rdram, c.ctx, {rom, n, kModelStream}) != 0) {
        warn("model %u: stream at ROM 0x%08X could not be decoded", c.id, rom);
        return 0;
    }
    // The list starts at the next multiple of 16 after the stream, so a stream ending at offset
    // 0x123 puts it at 0x130. The stream must stay intact while the list grows, since it is still
    // being read.
    ListAssembly list(rdram, (kModelStream + size + 15u) & ~15u);
    list.add(kTexture, 0xFFFFFFFFu);
    GuestAddr cursor = kModelStream;
    const GuestAddr end = kModelStream + size;
    while (cursor < end) {
        const uint8_t type = load<uint8_t>(rdram, cursor);
        // Byte length of the record. An unknown type counts as one byte, so the walk always
        // advances and ends.
        const uint32_t length = type == 1 ? 4 : (type == 2 || type == 3) ? 6 : 1;
        // Checked before a handler runs, so none reads past the stream. The list built up to here
        // is still finished and used.
        if (end - cursor < length) {
            warn("model %u: record of type %u cut short by the stream's end", c.id, type);
            break;
        }
        Step step = Step::Next;
        if (type == 1) step = triangle_record(c, list, cursor);
        if (type == 2) step = vertex_record(c, list, cursor);
        if (type == 3) step = texture_record(c, list, cursor);
        if (step == Step::Refuse) {
            warn("model %u: display list does not fit the compiler's buffer", c.id);
            return 0;
        }
        cursor += length;
    }
    list.add(kEndList, 0u);
    const GuestAddr block = heap_alloc(rdram, c.ctx, list.bytes());
    if (block == 0) {
        warn("model %u: no heap for its display list of %u bytes", c.id, list.bytes());
        return 0;
    }
    // The scratch area is reused by the next load, so only this heap copy lasts; the caller owns
    // it.
    guest::copy_within_guest(rdram, block, list.start(), list.bytes());
    return block;
}

void clear_data_pack(uint8_t* rdram) {
    ModelDataPack(rdram) = 0u;
    ModelDataPackCount(rdram) = uint16_t{0};
}

}  // namespace

namespace game {

// Empties both generations of both kinds and points the tails at generation 0. Queued blocks are
// forgotten, not released.
void reset_model_free_lists(uint8_t* rdram) {
    ModelFreeGeneration(rdram) = uint8_t{0};
    for (GuestAddr header : {kTextureFreeLists, kTextureFreeLists + 8, kVertexFreeLists, kVertexFreeLists + 8}) {
        store<uint32_t>(rdram, header, 0u);
        store<uint32_t>(rdram, header + 4, 0u);
    }
    TextureFreeTail(rdram) = kTextureFreeLists;
    VertexFreeTail(rdram) = kVertexFreeLists;
}

// Queues a caller's block among the deferred textures, whatever it holds, so it is released at the
// second func_800B0E08 from now. The caller must not release it as well.
void defer_model_free(uint8_t* rdram, recomp_context* ctx, GuestAddr block) {
    if (block == 0) return;
    if (TextureFreeTail(rdram) == 0) {
        warn("model free list: not set up; block 0x%08X stays until the purge", block);
        return;
    }
    queue_block(rdram, ctx, TextureFreeTail, block);
}

}  // namespace game

extern "C" {

// Loads a data pack, all or nothing. The first word is n, followed by a table whose first n - 1
// entries name the assets: n = 5 gives 4 blocks. The globals are cleared early and set only at the
// end, so a failure on the way leaves an empty pack.
void func_800AF72C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr pack = a0(ctx);
    call(SysMem_DmaCopy, rdram, ctx, {rom_of(rdram, ctx, pack), ScratchBuffer64K, 4u});
    const uint32_t n = load<uint32_t>(rdram, ScratchBuffer64K);
    clear_data_pack(rdram);
    if (n < 2 || n > kMaxPackEntries) {
        // n = 1 is a valid pack without assets and passes without a warning.
        if (n != 1) warn("model data pack 0x%08X: %u entries refused", pack, n);
        return;
    }
    const GuestAddr table = heap_alloc(rdram, ctx, 4 * n);
    const GuestAddr array = table ? heap_alloc(rdram, ctx, 4 * (n - 1)) : 0;
    if (array == 0) {
        heap_release(rdram, ctx, table);
        warn("model data pack 0x%08X: no heap for %u entries", pack, n);
        return;
    }
    call(SysMem_DmaCopy, rdram, ctx, {rom_of(rdram, ctx, pack + 4), table, 4 * n});
    uint32_t loaded = 0;
    for (; loaded < n - 1; ++loaded) {
        const GuestAddr entry = load<uint32_t>(rdram, table + 4 * loaded);
        const GuestAddr rom = rom_of(rdram, ctx, entry);
        const int32_t got = in_area(rdram, entry) ? call(Spi_GetHeader, rdram, ctx, {rom}) : -1;
        const uint32_t size = SpiCurrentHeader(rdram)[SpiHeader::size];
        // Each asset is decoded in the scratch buffer first, so one larger than that buffer must
        // not get past this test. For a refused entry the header read above is stale, but `got` is
        // -1 and decides.
        if (got == -1 || size == 0 || size > kScratchBufferSize) break;
        if (call(Spi_DecompressAsset, rdram, ctx, {rom, got, ScratchBuffer64K}) != 0) break;
        const GuestAddr block = heap_alloc(rdram, ctx, size);
        if (block == 0) break;
        call(SysMem_DmaCopy, rdram, ctx, {ScratchBuffer64K, block, size});
        store<uint32_t>(rdram, array + 4 * loaded, block);
    }
    heap_release(rdram, ctx, table);
    if (loaded < n - 1) {
        warn("model data pack 0x%08X: entry %u could not be loaded; the pack stays empty", pack, loaded);
        // Undoes a partial load: `loaded` counts the blocks already stored, so exactly those are
        // released.
        for (uint32_t i = 0; i < loaded; ++i) heap_release(rdram, ctx, load<uint32_t>(rdram, array + 4 * i));
        heap_release(rdram, ctx, array);
        return;
    }
    ModelDataPack(rdram) = array;
    ModelDataPackCount(rdram) = static_cast<uint16_t>(n - 1);
}

// Compiles the models a list names. The list is a 16-bit count followed directly by 16-bit ids,
// hence the copy from list + 2.
void func_800AF92C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr list = a0(ctx);
    call(SysMem_DmaCopy, rdram, ctx, {rom_of(rdram, ctx, list), ScratchBuffer64K, 2u});
    const uint32_t n = load<uint16_t>(rdram, ScratchBuffer64K);
    ModelListPack(rdram) = 0u;
    ModelListPackCount(rdram) = uint16_t{0};
    if (n == 0) return;
    // The ids need a block of their own, because each compile overwrites the scratch buffer.
    const GuestAddr ids = heap_alloc(rdram, ctx, 4 * n);
    const GuestAddr array = ids ? heap_alloc(rdram, ctx, 4 * n) : 0;
    if (array == 0) {
        heap_release(rdram, ctx, ids);
        warn("model list 0x%08X: no heap for %u models", list, n);
        return;
    }
    call(SysMem_DmaCopy, rdram, ctx, {rom_of(rdram, ctx, list + 2), ids, 2 * n});
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t id = load<uint16_t>(rdram, ids + 2 * i);
        // The arguments ask for lit models whose textures and vertices are not deferred, so those
        // blocks stay off the free lists. A refused model stores the empty list instead.
        store<uint32_t>(rdram, array + 4 * i, static_cast<uint32_t>(call(func_800AFB70, rdram, ctx, {id, 1u, 0u})));
    }
    heap_release(rdram, ctx, ids);
    ModelListPack(rdram) = array;
    ModelListPackCount(rdram) = static_cast<uint16_t>(n);
}

// Takes the model id, 1 for lit, and the deferred flag. A refused model is replaced by an empty
// list, so callers get 0 only when the heap cannot hold even that.
void func_800AFB70(uint8_t* rdram, recomp_context* ctx) {
    Compile c{rdram, ctx, static_cast<uint16_t>(a0(ctx)), static_cast<uint16_t>(a1(ctx)) == 1,
              static_cast<int16_t>(a2(ctx))};
    GuestAddr block = compile(c);
    if (block == 0) block = empty_list(rdram, ctx);
    set_v0_u(ctx, block);
}

// Returns a heap block with the decoded texture, or 0. With the deferred flag the free list owns
// the block and the caller must not release it; otherwise the caller owns it.
void func_800B08FC(uint8_t* rdram, recomp_context* ctx) {
    const int16_t id = static_cast<int16_t>(a0(ctx));
    const int16_t deferred = static_cast<int16_t>(a1(ctx));
    ModelTextureTableWord(rdram) = kModelTextureTable;
    const TableAsset asset = open_table_asset(rdram, ctx, kModelTextureTable, id, "texture");
    if (!asset.found) return set_v0(ctx, 0);
    // An empty asset takes the same path as a full heap: warning and 0.
    const GuestAddr block = asset.size == 0 ? 0 : heap_alloc(rdram, ctx, asset.size);
    if (block == 0 || call(Spi_DecompressAsset, rdram, ctx, {asset.rom, asset.load, block}) != 0) {
        heap_release(rdram, ctx, block);
        warn("model texture %d at ROM 0x%08X could not be loaded", id, asset.rom);
        return set_v0(ctx, 0);
    }
    if (deferred != 0) queue_block(rdram, ctx, TextureFreeTail, block);
    set_v0_u(ctx, block);
}

// Loads a vertex block and expands its 10-byte entries into ConsoleVertex records. It decodes
// through ScratchBuffer64K, overwriting what was there; result and ownership follow func_800B08FC.
void func_800B0A3C(uint8_t* rdram, recomp_context* ctx) {
    const int16_t id = static_cast<int16_t>(a0(ctx));
    const int16_t deferred = static_cast<int16_t>(a1(ctx));
    ModelVertexTableWord(rdram) = kModelVertexTable;
    const TableAsset asset = open_table_asset(rdram, ctx, kModelVertexTable, id, "vertex block");
    if (!asset.found) return set_v0(ctx, 0);
    const uint32_t size = asset.size;
    const GuestAddr rom = asset.rom;
    const int32_t n = asset.load;
    // Must come before decoding: during a compile the record stream and the growing list lie
    // further up in the same buffer and would be overwritten.
    if (size > g_vertex_decode_limit) {
        warn("model vertex block %d at ROM 0x%08X: %u bytes are too many to decode here", id, rom, size);
        return set_v0(ctx, 0);
    }
    // The game image's factor turns bytes into entries; never more entries than the bytes hold.
    const double entries = static_cast<double>(size) * VertexEntriesPerByte(rdram);
    // Capping at 1e9 before the cast avoids an undefined conversion of a huge double. size / 10
    // then keeps the loop inside the decoded bytes: 105 bytes allow at most 10 entries.
    const uint32_t count = entries > 0.0 ? std::min(static_cast<uint32_t>(std::min(entries, 1e9)), size / 10) : 0;
    const GuestAddr block = count ? heap_alloc(rdram, ctx, count * ConsoleVertex::kSize) : 0;
    if (block == 0 || call(Spi_LimitedDecompress, rdram, ctx, {rom, n}) != 0) {
        heap_release(rdram, ctx, block);
        warn("model vertex block %d at ROM 0x%08X could not be loaded", id, rom);
        return set_v0(ctx, 0);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const GuestAddr e = ScratchBuffer64K + 10 * i;
        View<ConsoleVertex> v(rdram, block + i * ConsoleVertex::kSize);
        for (uint32_t axis = 0; axis < 3; ++axis) v[ConsoleVertex::pos(axis)] = load<int16_t>(rdram, e + 2 * axis);
        v[ConsoleVertex::unset] = uint16_t{1};
        v[ConsoleVertex::s] = load<int16_t>(rdram, e + 6);
        v[ConsoleVertex::t] = load<int16_t>(rdram, e + 8);
        // All four bytes start as 0xFF; in lit models func_800AFAB0 rewrites the first three.
        for (uint32_t k = 0; k < 4; ++k) v[ConsoleVertex::c(k)] = int8_t{-1};
    }
    if (deferred != 0) queue_block(rdram, ctx, VertexFreeTail, block);
    set_v0_u(ctx, block);
}

void func_800AFAB0(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t component = static_cast<uint16_t>(a1(ctx));
    const int8_t value = static_cast<int8_t>(a2(ctx));
    if (component > 2) {
        warn("model normal component %u refused", component);
        return;
    }
    View<ConsoleVertex> v(rdram, a0(ctx));
    const Ref<int8_t> c = v[ConsoleVertex::c(component)];
    if (v[ConsoleVertex::unset] != 0) {
        c = value;
        v[ConsoleVertex::unset] = uint16_t{0};
    } else {
        // The sum is formed in int, so two signed bytes cannot overflow. Halving weights the
        // latest value most: 40 followed by 20 and then 10 gives 30, then 20.
        c = static_cast<int8_t>((c.get() + value) / 2);
    }
}

void func_800B0D30(uint8_t* rdram, recomp_context* ctx) {
    free_list(rdram, ctx, a0(ctx));
    set_v0_u(ctx, a0(ctx));
}

// Switches to the other generation and releases what was queued there before new blocks join it. A
// block queued in generation 0 survives the switch to 1 and goes at the switch back to 0, so a
// list built from it stays usable until then.
void func_800B0E08(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t generation = static_cast<uint8_t>((ModelFreeGeneration(rdram) + 1) & 1);
    ModelFreeGeneration(rdram) = generation;
    for (auto [lists, tail] : {std::pair{kTextureFreeLists, TextureFreeTail}, std::pair{kVertexFreeLists, VertexFreeTail}}) {
        const GuestAddr header = lists + 8u * generation;
        call(func_800B0D30, rdram, ctx, {header});
        // Has to follow the release: the old tail may name a node that is now gone, while the
        // header is an empty list ready for appends.
        tail(rdram) = header;
    }
}

}  // extern "C"
