// The texture dump of a small scene, checked by recomputing every file name's hash from the
// dumped TMEM image and tile description.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "interpreter_fixture.h"
#include "tmem_model.h"

namespace Prism::test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t Texels = 0x200000, Palette = 0x210000;

std::string readText(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct DumpScene : InterpreterFixture {
    fs::path dir;
    LoadTile rgba, ci;

    DumpScene() {
        dir = fs::temp_directory_path() / ("prism-dump-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        state->textureDumpDirectory = dir;
        for (uint32_t a = Texels; a < Texels + 0x2000; a++) image.host[a] = uint8_t(a * 31 + 3);
        for (uint32_t a = Palette; a < Palette + 0x200; a++) image.host[a] = uint8_t(a * 5 + 1);
        RDP &r = rdp();
        // A 32 x 16 RGBA16 texture by tile load, a 4-bit texture by block load with palette 3.
        r.setTextureImage(0, 2, 32, Texels);
        r.setTile(7, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
        r.loadTile(7, 0, 0, 31 * 4, 15 * 4);
        r.setTextureImage(2, 2, 1, Texels + 0x1000);
        r.setTile(6, 2, 0, 2, 128, 3, 0, 0, 0, 0, 0, 0);
        r.loadBlock(6, 0, 0, 255, 0x400);
        r.setTextureImage(0, 2, 16, Palette);
        r.setTile(5, 0, 0, 0, 256 + 16 * 3, 0, 0, 0, 0, 0, 0, 0);
        r.loadTLUT(5, 0, 0, 15 * 4, 0);
        // The loads belong to a call that samples tile 7; the full sync replays them into TMEM.
        r.setCombine(1u << 5);
        r.drawTexRect(0, 0, 64, 32, 7, 0, 0, 1024, 1024, false);
        state->fullSync();
        rgba = LoadTile();
        rgba.siz = 2;
        rgba.line = 8;
        rgba.lrs = 31 * 4;
        rgba.lrt = 15 * 4;
        ci = LoadTile();
        ci.fmt = 2;
        ci.siz = 0;
        ci.line = 2;
        ci.tmem = 128;
        ci.palette = 3;
    }
    ~DumpScene() { fs::remove_all(dir); }

    std::map<std::string, fs::path> files() const {
        std::map<std::string, fs::path> out;
        for (const auto &e : fs::directory_iterator(dir)) out[e.path().filename().string()] = e.path();
        return out;
    }
};

// Recomputes the hash a dump's name carries: a tile's version-5 hash, or for a raw dump of all
// of TMEM the raw-range hash.
uint32_t checkDumpNames(const fs::path &dir) {
    uint32_t checked = 0;
    for (const auto &e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        const std::string suffix = ".v5.tile.json";
        if (name.size() != 16 + suffix.size() || name.substr(16) != suffix) continue;
        const uint64_t hash = std::stoull(name.substr(0, 16), nullptr, 16);
        const std::string tmemText = readText(dir / (name.substr(0, 16) + ".v5.tmem"));
        EXPECT_EQ(tmemText.size(), 4096u) << name;
        if (tmemText.size() != 4096) continue;
        const uint8_t *tmem = reinterpret_cast<const uint8_t *>(tmemText.data());
        const nlohmann::json j = nlohmann::json::parse(readText(e.path()));
        const LoadTile tile = j.at("tile").get<LoadTile>();
        const uint16_t width = j.at("width"), height = j.at("height");
        const std::string tlutName = j.at("tlut");
        const uint32_t tlut = tlutName == "RGBA16" ? 0x8000 : tlutName == "IA16" ? 0xC000 : 0;
        std::vector<uint8_t> raw(tmem, tmem + 4096);
        raw.insert(raw.end(), {0, 0, 0x00, 0x10});
        const bool tileHash = HashModel::of(tmem, tile, width, height, tlut, 5).hash(tmem, tile, width, height, tlut) == hash;
        const bool rawHash = tile == LoadTile() && XXH3_64bits(raw.data(), raw.size()) == hash;
        EXPECT_TRUE(tileHash || rawHash) << "no hash rule gives the name of " << name;
        checked++;
    }
    return checked;
}

TEST(TextureDump, WritesEveryFileAndEveryNameChecksOut) {
    DumpScene s;
    TextureManager &m = s.state->textureManager;
    const uint64_t a = m.uploadTexture(s.state.get(), s.rgba, nullptr, 1, 32, 16, 0);
    const uint64_t b = m.uploadTexture(s.state.get(), s.ci, nullptr, 1, 16, 16, 0x8000);
    m.uploadTMEM(s.state.get(), LoadTile(), nullptr, 1, 0, 4096, 64, 32, 0);
    EXPECT_EQ(checkDumpNames(s.dir), 3u);

    char base[32];
    std::snprintf(base, sizeof(base), "%016llx.v5", (unsigned long long)a);
    const auto files = s.files();
    for (const char *ending : {".tmem", ".rice.rdram", ".rice.json", ".tile.json"}) {
        EXPECT_EQ(files.count(std::string(base) + ending), 1u) << ending;
    }
    EXPECT_EQ(files.count(std::string(base) + ".rice.palette.json"), 0u);
    // The tile load's source: 16 rows of 64 bytes as they lie in guest memory.
    const std::string rdram = readText(s.dir / (std::string(base) + ".rice.rdram"));
    ASSERT_EQ(rdram.size(), 16u * 64);
    EXPECT_EQ(0, std::memcmp(rdram.data(), s.image.host.data() + Texels, rdram.size()));
    EXPECT_EQ(readText(s.dir / (std::string(base) + ".rice.json")),
              "{\"texture\":{\"address\":2097152,\"fmt\":0,\"siz\":2,\"width\":32},\"tile\":{\"cms\":0,\"cmt\":0,\"fmt\":0,\"line\":8,"
              "\"lrs\":124,\"lrt\":60,\"masks\":0,\"maskt\":0,\"palette\":0,\"shifts\":0,\"shiftt\":0,\"siz\":2,\"tmem\":0,\"uls\":0,\"ult\":0},"
              "\"type\":\"Tile\"}\n");
    const std::string tileJson = readText(s.dir / (std::string(base) + ".tile.json"));
    EXPECT_EQ(tileJson.rfind("{\"height\":16,\"tile\":{", 0), 0u);
    EXPECT_NE(tileJson.find("},\"tlut\":\"None\",\"width\":32}\n"), std::string::npos);

    // The 4-bit texture with palette 3 takes its palette from the load into TMEM word 304.
    std::snprintf(base, sizeof(base), "%016llx.v5", (unsigned long long)b);
    const std::string palette = readText(s.dir / (std::string(base) + ".rice.palette.rdram"));
    ASSERT_EQ(palette.size(), 8u + 15 * 8);
    EXPECT_EQ(0, std::memcmp(palette.data(), s.image.host.data() + Palette, palette.size()));
    EXPECT_NE(readText(s.dir / (std::string(base) + ".rice.palette.json")).find("\"type\":\"TLUT\""), std::string::npos);
    EXPECT_NE(readText(s.dir / (std::string(base) + ".rice.json")).find("\"type\":\"Block\""), std::string::npos);
    EXPECT_NE(readText(s.dir / (std::string(base) + ".tile.json")).find("\"tlut\":\"RGBA16\""), std::string::npos);
}

TEST(TextureDump, OncePerHashAndNothingOutsideGuestMemory) {
    DumpScene s;
    TextureManager &m = s.state->textureManager;
    const uint64_t a = m.uploadTexture(s.state.get(), s.rgba, nullptr, 1, 32, 16, 0);
    for (const auto &[name, path] : s.files()) fs::remove(path);
    EXPECT_EQ(m.uploadTexture(s.state.get(), s.rgba, nullptr, 1, 32, 16, 0), a);
    EXPECT_TRUE(s.files().empty());

    // A load record whose rows lie past the end of guest memory: its source is not written, the rest is.
    LoadOperation &last = s.rdp().tmemLoadOperations[0];
    last.texture.address = s.image.size() - 64;
    LoadTile other = s.rgba;
    other.line = 9;
    m.dumpTexture(0x1234, s.state.get(), other, 32, 16, 0);
    const auto files = s.files();
    EXPECT_EQ(files.count("0000000000001234.v5.tmem"), 1u);
    EXPECT_EQ(files.count("0000000000001234.v5.rice.rdram"), 0u);
    EXPECT_EQ(files.count("0000000000001234.v5.rice.json"), 1u);
    EXPECT_EQ(files.count("0000000000001234.v5.tile.json"), 1u);
    // A row count below zero: no source either.
    last.texture.address = Texels;
    last.tile.ult = 8 * 4;
    last.tile.lrt = 0;
    m.dumpTexture(0x5678, s.state.get(), other, 0, 0, 0);
    EXPECT_EQ(s.files().count("0000000000005678.v5.rice.rdram"), 0u);
    // A palette number past 15 (from an object record's low byte) still names a load record.
    LoadTile wide = s.ci;
    wide.palette = 200;
    m.dumpTexture(0x9ABC, s.state.get(), wide, 8, 8, 0x8000);
    EXPECT_EQ(s.files().count("0000000000009abc.v5.tile.json"), 1u);
    // Without a directory nothing is dumped.
    s.state->textureDumpDirectory.clear();
    m.uploadTexture(s.state.get(), other, nullptr, 1, 8, 8, 0);
    EXPECT_EQ(s.files().size(), files.size() + 3 + 6);
}

} // namespace
} // namespace Prism::test
