// Runs a display list (or raw RDP streams) from a guest-memory image through the interpreter
// and prints the draw calls and state it produced, or renders it.
//
//   prism-dl-driver IMAGE --dl ADDRESS [--family NAME | --ucode TEXT:DATA] [--extended-rdram]
//                   [--png OUT] [--rdram-out FILE]
//   prism-dl-driver IMAGE --raw START:END [--raw START:END ...] [--png OUT] [--rdram-out FILE]
//
// IMAGE holds guest memory from RDRAM offset 0 in the console's byte order. Addresses are
// RDRAM offsets (hex with 0x, or decimal). --png renders the frame on the Vulkan device present,
// with render-to-RAM on at native scale, and writes the colour image the list drew last (at its
// address, width and format) as an 8-bit RGBA PNG. --rdram-out writes guest memory after the
// frame, in the console's byte order. After writing either file it prints one line saying what
// went where. --help prints the usage on standard output.

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <memory>
#include <optional>

#include <stb_image_write.h>

#include "prism/interpreter/interpreter.h"
#include "prism/interpreter/rdp.h"
#include "prism/interpreter/rsp.h"
#include "prism/interpreter/standalone_renderer.h"

using namespace Prism;

namespace {

const char *projectionName(Projection::Type type) {
    switch (type) {
    case Projection::Type::Perspective: return "perspective";
    case Projection::Type::Orthographic: return "orthographic";
    case Projection::Type::Rectangle: return "rectangle";
    case Projection::Type::Triangle: return "triangle";
    default: return "none";
    }
}

bool parseFamily(const std::string &name, GBIUCode &out) {
    static const std::pair<const char *, GBIUCode> names[] = {
        {"F3D", GBIUCode::F3D},         {"F3DGOLDEN", GBIUCode::F3DGOLDEN}, {"F3DPD", GBIUCode::F3DPD},
        {"F3DWAVE", GBIUCode::F3DWAVE}, {"F3DEX", GBIUCode::F3DEX},         {"F3DEX2", GBIUCode::F3DEX2},
        {"F3DZEX2", GBIUCode::F3DZEX2}, {"L3DEX2", GBIUCode::L3DEX2},       {"RDP", GBIUCode::Unknown}};
    for (const auto &[n, u] : names) {
        if (name == n) {
            out = u;
            return true;
        }
    }
    return false;
}

// The whole text must be a number: an empty string or trailing characters fail, as does a value
// above 32 bits. Base 0 lets strtoul read 0x400 as 1024 and 400 as 400. out changes only on
// success.
bool parseNumber(const std::string &text, uint32_t &out) {
    char *end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 0);
    if (end == text.c_str() || *end != '\0' || v > UINT32_MAX) return false;
    out = uint32_t(v);
    return true;
}

// Splits at the first colon, so 0x100:0x200 gives 256 and 512, while a second colon fails as
// trailing text of b. If only b is bad, a has already been written, so neither may be used after
// false.
bool parsePair(const std::string &text, uint32_t &a, uint32_t &b) {
    const size_t colon = text.find(':');
    return colon != std::string::npos && parseNumber(text.substr(0, colon), a) && parseNumber(text.substr(colon + 1), b);
}

void printRect(const char *name, const FixedRect &r) {
    if (r.isNull()) {
        std::printf(" %s=null", name);
    } else {
        std::printf(" %s=(%d,%d,%d,%d)", name, r.ulx, r.uly, r.lrx, r.lry);
    }
}

// faceStart and rectStart are running positions in the vertex arrays shared by the workload. A
// call reads from one of them and moves it past its own triangles, so calls must be printed in
// recorded order with none left out.
void printCall(const DrawData &dd, const Projection &projection, const GameCall &game, uint32_t index, uint32_t &faceStart,
               uint32_t &rectStart) {
    const DrawCall &call = game.callDesc;
    const RDPParams &rdp = call.rdpParams;
    std::printf("    draw %u %s triangles=%u combine=0x%016" PRIX64 " otherH=0x%08X otherL=0x%08X"
                " geometry=0x%08X texture=%s/%u/%u fill=0x%08X prim=(%.3f,%.3f,%.3f,%.3f)",
                index, projectionName(projection.type), call.triangleCount, call.combine(), call.otherModeH, call.otherModeL,
                call.geometryMode, call.textureOn ? "on" : "off", call.textureTile, call.textureLevels, call.fillColor, rdp.primColor.x,
                rdp.primColor.y, rdp.primColor.z, rdp.primColor.w);
    if (projection.type == Projection::Type::Rectangle) {
        printRect("rect", call.rect);
        std::printf(" dsdx=%d dtdy=%d", call.rectDsdx, call.rectDtdy);
    }
    // The call's tiles are a slice of the workload-wide callTiles; the second bound stops the loop
    // if the slice runs past the end. A tile whose minS exceeds its maxS has no range to print.
    for (uint32_t t = call.tileIndex; t < call.tileIndex + call.tileCount && t < dd.callTiles.size(); t++) {
        const DrawCallTile &tile = dd.callTiles[t];
        if (tile.minS <= tile.maxS) std::printf(" tc=(%d,%d,%d,%d)", tile.minS, tile.minT, tile.maxS, tile.maxT);
    }
    std::printf("\n");
    // Starts counted as the full sync counts them: face indices for viewport projections,
    // rectangle vertices for the others.
    uint32_t &start = projection.usesViewport() ? faceStart : rectStart;
    // Triangle t owns three consecutive slots: with start 6, the last corner of triangle 1 is 6 +
    // 3 + 2 = 11. For viewport projections the slot holds an index into screenPositions; for the
    // others it addresses position and texture coordinate directly.
    for (uint32_t t = 0; t < call.triangleCount; t++) {
        std::printf(projection.usesViewport() ? "      tri" : "      raw");
        for (uint32_t k = 0; k < 3; k++) {
            const uint32_t i = start + 3 * t + k;
            if (projection.usesViewport()) {
                const float3 &p = dd.screenPositions[dd.faceIndices[i]];
                std::printf(" (%.3f,%.3f,%.5f)", p.x, p.y, p.z);
            } else {
                const float4 &pos = dd.rectPositions[i];
                const float2 &tc = dd.rectTexcoords[i];
                std::printf(" (%.3f,%.3f,%.5f,%.3f|%.3f,%.3f)", pos.x, pos.y, pos.z, pos.w, tc.x, tc.y);
            }
        }
        std::printf("\n");
    }
    start += 3 * call.triangleCount;
}

void printWorkload(const Workload &w, const char *label) {
    const DrawData &dd = w.drawData;
    std::printf("workload %s id=%" PRIu64 " pairs=%u vertices=%u worldTransforms=%zu projections=%zu loads=%zu\n",
                label, w.workloadId, w.fbPairCount, dd.vertexCount(), dd.worldTransforms.size(),
                dd.viewTransforms.size(), dd.loadOperations.size());
    for (const LoadOperation &op : dd.loadOperations) {
        std::printf("  load type=%d tile=%u tex=0x%06X siz=%u uls=%u ult=%u lrs=%u lrt=%u\n", int(op.type),
                    op.tileIndex, op.texture.address, op.texture.siz, op.uls, op.ult, op.lrs, op.lrt);
    }
    // The starts run on through all pairs, because the pairs share the vertex arrays; resetting
    // them per pair would print the first vertices again. The draw number does restart at 0 in
    // each pair.
    uint32_t faceStart = 0, rectStart = 0;
    for (uint32_t p = 0; p < w.fbPairCount; p++) {
        const FramebufferPair &pair = w.fbPairs[p];
        std::printf("  pair %u color=0x%06X fmt=%u siz=%u width=%u depth=0x%06X projections=%u", p,
                    pair.colorImage.address, pair.colorImage.fmt, pair.colorImage.siz, pair.colorImage.width,
                    pair.depthImageAddress, pair.projectionCount);
        printRect("scissor", pair.scissorRect);
        printRect("drawn", pair.drawColorRect);
        printRect("depth", pair.drawDepthRect);
        std::printf("\n");
        uint32_t index = 0;
        for (uint32_t j = 0; j < pair.projectionCount; j++) {
            const Projection &projection = pair.projections[j];
            for (uint32_t g = 0; g < projection.gameCallCount; g++) {
                printCall(dd, projection, projection.gameCalls[g], index++, faceStart, rectStart);
            }
        }
    }
}

// A device of the driver's own and the renderer's pieces on it.
struct Renderer {
    // Members are destroyed in reverse order: first the renderer's pieces, then the device they
    // run on, then the interface that created it. Keep the declarations in this order.
    std::unique_ptr<rhi::RenderInterface> renderInterface;
    std::unique_ptr<rhi::RenderDevice> device;
    std::unique_ptr<StandaloneRenderer> pieces;

    // False, with a message, when no device can draw.
    bool create() {
        renderInterface = rhi::CreateVulkanInterface(nullptr);
        if (renderInterface) device = renderInterface->createDevice();
        if (!device) {
            std::fprintf(stderr, "no Vulkan device to render with\n");
            return false;
        }
        pieces = std::make_unique<StandaloneRenderer>(renderInterface.get(), device.get());
        if (!pieces->ready()) {
            std::fprintf(stderr, "the Vulkan device cannot run the renderer's programs\n");
            return false;
        }
        return true;
    }
};

// What the PNG needs of the last pair that drew, copied when its workload is handed over: the
// queue reuses that workload (and reallocates its pairs) a few frames later.
struct DrawnImage {
    FramebufferPair::ColorImage image;
    // Counted from the top of the image to the lower edge of the drawn area, so the PNG also holds
    // the rows above that area.
    uint32_t rows = 0;
};

// The last drawn colour image of the frame as RGBA8 rows; false, with a message, when there is
// none or its format has no colours.
bool writePng(const State &state, const std::optional<DrawnImage> &drawn, const std::string &path, std::string &written) {
    if (!drawn) {
        std::fprintf(stderr, "the display list drew nothing\n");
        return false;
    }
    const FramebufferPair::ColorImage &image = drawn->image;
    const uint32_t width = image.width, rows = drawn->rows;
    if (image.fmt != 0 || (image.siz != 2 && image.siz != 3) || width == 0 || rows == 0) {
        std::fprintf(stderr, "the colour image at 0x%X has format %u, size %u: only RGBA16 and RGBA32 images are written\n", image.address,
                     image.fmt, image.siz);
        return false;
    }
    const uint32_t bytesPerPixel = image.siz == 2 ? 2 : 4;
    // The product is taken in 64 bits, so a large width times rows cannot wrap to a small size and
    // pass. A 320 x 240 image at 2 bytes per pixel needs 153600 bytes from its address.
    if (!state.memory.valid(image.address, uint64_t(width) * rows * bytesPerPixel)) {
        std::fprintf(stderr, "the colour image at 0x%X leaves guest memory\n", image.address);
        return false;
    }
    std::vector<uint8_t> rgba(size_t(width) * rows * 4);
    for (uint32_t i = 0; i < width * rows; i++) {
        uint8_t *out = &rgba[size_t(i) * 4];
        if (bytesPerPixel == 2) {
            const uint16_t p = state.memory.readU16(image.address + 2 * i);
            // Widens 5 bits to 8 by repeating the top bits at the bottom: 31 becomes 248 | 7 = 255
            // and 16 becomes 128 | 4 = 132. A plain shift would leave full white at 248.
            const auto expand = [](uint32_t v) { return uint8_t((v << 3) | (v >> 2)); };
            out[0] = expand((p >> 11) & 31);
            out[1] = expand((p >> 6) & 31);
            out[2] = expand((p >> 1) & 31);
            out[3] = (p & 1) ? 255 : 0;
        } else {
            const uint32_t p = state.memory.readU32(image.address + 4 * i);
            out[0] = uint8_t(p >> 24);
            out[1] = uint8_t(p >> 16);
            out[2] = uint8_t(p >> 8);
            out[3] = uint8_t(p);
        }
    }
    if (stbi_write_png(path.c_str(), int(width), int(rows), 4, rgba.data(), int(width * 4)) == 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    char what[96];
    std::snprintf(what, sizeof what, " (%ux%u PNG of the colour image at 0x%X)", width, rows, image.address);
    written = path + what;
    return true;
}

// Index i ^ 3 turns each host-order word back into the console's order. The length may end inside
// a word: for 5 bytes the last read is rdram[7], so rdram must be padded to whole words, as main
// does.
bool writeRDRAM(const std::vector<uint8_t> &rdram, size_t bytes, const std::string &path) {
    std::vector<uint8_t> out(bytes);
    for (size_t i = 0; i < bytes; i++) out[i] = rdram[i ^ 3];
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char *>(out.data()), std::streamsize(out.size()));
    // A failed open or write leaves the stream failed, and the flush pushes out what is still
    // buffered, so this one check covers all three.
    if (!file.flush()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

const char *const UsageText = "usage: prism-dl-driver IMAGE (--dl ADDRESS [--family NAME | --ucode TEXT:DATA]"
                              " [--extended-rdram] | --raw START:END ...) [--png OUT] [--rdram-out FILE]\n";

int usage() {
    std::fputs(UsageText, stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(UsageText, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    if (argc < 3) return usage();
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> stream((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (stream.empty() || stream.size() > (64u << 20)) {
        std::fprintf(stderr, "image must hold 1 byte to 64 MiB\n");
        return 1;
    }
    // Guest memory keeps words in host order; the image is in the console's order.
    std::vector<uint8_t> rdram((stream.size() + 7) & ~size_t(7), 0);
    // rdram is the image size rounded up to a multiple of 8 with zeros behind it, so 13 bytes get
    // 16 and a swapped byte index in a short last word stays inside.
    recomp::guest::detail::stream_to_guest(rdram.data(), recomp::guest::base_address, stream.data(), stream.size());

    std::string pngPath, rdramPath;
    // The output paths are picked out ahead of the real parsing: the renderer must exist before it
    // is attached to the state, and the option loop below already needs the state. A repeated
    // option takes its last value.
    for (int i = 2; i + 1 < argc; i++) {
        if (std::strcmp(argv[i], "--png") == 0) pngPath = argv[i + 1];
        if (std::strcmp(argv[i], "--rdram-out") == 0) rdramPath = argv[i + 1];
    }
    // Declared before state and interpreter, so it is destroyed after them and the device outlives
    // both. Without --png it stays empty and no Vulkan device is needed.
    Renderer renderer;
    if (!pngPath.empty() && !renderer.create()) return 1;

    uint32_t miInterrupt = 0;
    State state(rdram.data(), uint32_t(rdram.size()), &miInterrupt, nullptr);
    Interpreter interpreter;
    interpreter.setup(&state);
    if (!pngPath.empty()) renderer.pieces->attach(state, &interpreter);
    state.reset();
    uint32_t submitted = 0;
    std::optional<DrawnImage> drawn;
    // Set before any command runs, so no hand-over is missed. Workloads are printed only when no
    // PNG is asked for, but always searched for pairs that drew; a later one replaces an earlier
    // one, which leaves the last of the frame.
    state.workloadQueue().onHandOver = [&](const Workload &w) {
        if (pngPath.empty()) printWorkload(w, std::to_string(++submitted).c_str());
        for (uint32_t p = 0; p < w.fbPairCount; p++) {
            const FramebufferPair &pair = w.fbPairs[p];
            // A negative bottom edge would turn into a huge unsigned row count, so it is raised to
            // 0, which writePng refuses.
            if (!pair.drawColorRect.isEmpty()) drawn = DrawnImage{pair.colorImage, uint32_t(std::max(pair.drawColorRect.bottom(true), 0))};
        }
    };

    bool haveDl = false, haveFamily = false, haveUcode = false;
    uint32_t dlAddress = 0, text = 0, data = 0;
    GBIUCode family = GBIUCode::F3D;
    std::vector<std::pair<uint32_t, uint32_t>> raws;
    for (int i = 2; i < argc; i++) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // An option whose value is missing or does not parse falls through the chain to the last
        // branch and prints the usage. A branch that takes a value skips it with i++.
        if (arg == "--dl" && hasValue && parseNumber(argv[i + 1], dlAddress)) {
            haveDl = true;
            i++;
        } else if (arg == "--family" && hasValue && parseFamily(argv[i + 1], family)) {
            haveFamily = true;
            i++;
        } else if (arg == "--ucode" && hasValue && parsePair(argv[i + 1], text, data)) {
            haveUcode = true;
            i++;
        } else if (arg == "--raw" && hasValue) {
            uint32_t a, b;
            // Both ends must be multiples of 8, the size of a command word. START equal to END
            // passes as an empty range.
            if (!parsePair(argv[i + 1], a, b) || b < a || (a & 7) || (b & 7)) return usage();
            raws.emplace_back(a, b);
            i++;
        } else if ((arg == "--png" || arg == "--rdram-out") && hasValue) {
            i++;
        } else if (arg == "--extended-rdram") {
            state.setExtendedRDRAM(true);
        } else {
            return usage();
        }
    }
    // Exactly one kind of input is needed: with both or neither of --dl and --raw the two sides
    // are equal. Giving both --family and --ucode is refused, and giving neither means F3D.
    if (haveDl == !raws.empty() || (haveFamily && haveUcode)) return usage();

    if (haveDl) {
        if (haveUcode) {
            interpreter.loadUCodeGBI(text, data, true);
        } else {
            interpreter.selectGBI(interpreter.gbiManager.getGBIForFamily(family, GBIFlags()));
        }
        DisplayList *dl = state.commandAt(dlAddress);
        if (dl == nullptr) {
            std::fprintf(stderr, "display list address 0x%X lies outside the image\n", dlAddress);
            return 1;
        }
        interpreter.processDisplayLists(dlAddress, dl);
        state.spInterrupt();
    } else {
        for (const auto &[start, end] : raws) {
            DisplayList *begin = state.commandAt(start);
            // An END beyond the image is cut to the end of guest memory, while a START that
            // commandAt rejects prints the usage. Ranges run in the order given on the same state,
            // so what one sets carries into the next.
            DisplayList *finish = reinterpret_cast<DisplayList *>(rdram.data() + std::min<size_t>(end, rdram.size()));
            if (begin == nullptr) return usage();
            interpreter.processRDPLists(start, begin, finish);
        }
    }
    // The memory file, the PNG and the dump below all read what the run has left, so the flush
    // comes before them. The memory file gets the image's own length, without the padding.
    state.flush();
    if (!rdramPath.empty() && !writeRDRAM(rdram, stream.size(), rdramPath)) return 1;
    std::string written;
    if (!rdramPath.empty()) written = rdramPath + " (guest memory, " + std::to_string(stream.size()) + " bytes)";
    if (!pngPath.empty()) {
        std::string png;
        if (!writePng(state, drawn, pngPath, png)) return 1;
        written = png + (written.empty() ? "" : " and " + written);
    }
    if (!pngPath.empty()) {
        std::printf("wrote %s\n", written.c_str());
        return 0;
    }
    // Shows what the current workload still holds, which the callback has not printed because it
    // was not handed over.
    printWorkload(state.workload(), "pending");
    // submitted is counted only when no PNG is written, and that is the only way to reach this
    // line.
    std::printf("state dlCounter=%" PRIu64 " miIntr=0x%02X fullSyncs=%u extendedOp=0x%02X modelDepth=%d projDepth=%d"
                " callDepth=%zu aborted=%d\n",
                state.displayListCount, miInterrupt, submitted, interpreter.extendedOpCode,
                state.rsp->modelMatrixStackSize, state.rsp->projectionMatrixStackSize, state.returnAddressStack.size(),
                int(state.taskAborted));
    std::printf("segments");
    for (uint32_t s = 0; s < 16; s++) std::printf(" %X", state.rsp->segments[s]);
    std::printf("\n");
    if (!written.empty()) std::printf("wrote %s\n", written.c_str());
    return 0;
}
