/*
 * Times loading, walking, reading and looking up replacement texture packs. The inputs are
 * generated once, in function-local statics that the benchmarks share, and the files go in the
 * temp folder under names holding the process id. The load and walk benchmarks take an argument, 0
 * for the folder and 1 for the zip. Reading a zip member is set against bare zlib on the same
 * data, and the cache's lookups against a single unordered_map.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "prism/texture_cache/file_system_zip.h"
#include "prism/texture_cache/texture_cache.h"
#include "zip_builder.h"
#include "texture_cache_probe.h"

namespace {

namespace fs = std::filesystem;
using namespace Prism;

constexpr int EntryCount = 2000;

void writeFile(const fs::path &path, const std::vector<uint8_t> &bytes) {
    // An ofstream does not create missing folders, so they have to exist before it opens the file.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// One generated pack, as a folder and as a zip: 2,000 entries, half named by path, half found by
// their file name, under a few folders.
struct GeneratedPack {
    // Must stay declared before folder and zip, whose initialisers read it.
    fs::path root = fs::temp_directory_path() / ("prism_pack_bench_" + std::to_string(getpid()));
    fs::path folder = root / "pack", zip = root / "pack.rtz";

    GeneratedPack() {
        // Clears what an earlier process with the same id may have left behind.
        fs::remove_all(root);
        nlohmann::json textures = nlohmann::json::array();
        std::vector<prism_zip::Member> members;
        const std::vector<uint8_t> image(64, 0x5A);
        for (int i = 0; i < EntryCount; i++) {
            const std::string hash = ReplacementDatabase::hashToString(uint64_t(0x1000 + i));
            // Even i gives a named file, odd i one named by its hash: 18 becomes set2/named18.png
            // and has a path in its entry, 17 becomes set1/ plus the string for 0x1011 and has
            // none.
            const std::string path = "set" + std::to_string(i % 16) + "/" + (i % 2 == 0 ? "named" + std::to_string(i) : hash) + ".png";
            nlohmann::json entry = {{"hashes", {{"prism", hash}, {"rice", ""}}}};
            if (i % 2 == 0) entry["path"] = path;
            textures.push_back(entry);
            writeFile(folder / path, image);
            members.push_back({path, image, prism_zip::Deflate});
        }
        const std::string text = nlohmann::json{{"configuration", {{"hashVersion", 5}}}, {"textures", textures}}.dump();
        const std::vector<uint8_t> database(text.begin(), text.end());
        writeFile(folder / ReplacementDatabaseFilename, database);
        // Added last, so the zip holds the same files as the folder, database included.
        members.push_back({ReplacementDatabaseFilename, database, prism_zip::Deflate});
        writeFile(zip, prism_zip::zipFile(members));
    }
    ~GeneratedPack() { fs::remove_all(root); }
};

GeneratedPack &pack() {
    static GeneratedPack generated;
    return generated;
}

void BM_LoadPack(benchmark::State &state) {
    // Calling pack() here keeps generating the files out of the timed loop.
    const fs::path location = state.range(0) == 0 ? pack().folder : pack().zip;
    TextureCache cache(nullptr, nullptr, 0, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(cache.loadReplacementDirectory({location, ""}));
}
BENCHMARK(BM_LoadPack)->Arg(0)->Arg(1)->ArgNames({"zip"})->Unit(benchmark::kMillisecond);

void BM_WalkPack(benchmark::State &state) {
    for (auto _ : state) {
        // Opened inside the loop, so the time covers opening the file system as well as iterating
        // over it.
        std::unique_ptr<FileSystem> fileSystem =
            state.range(0) == 0 ? std::make_unique<FileSystemDirectory>(pack().folder) : FileSystemZip::create(pack().zip, "");
        size_t count = 0;
        // Summing the name lengths makes the loop dereference each entry.
        for (FileSystemIterator it = fileSystem->begin(), end = fileSystem->end(); it != end; ++it) count += (*it).size();
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_WalkPack)->Arg(0)->Arg(1)->ArgNames({"zip"})->Unit(benchmark::kMillisecond);

// A 256 KiB deflate member of mixed, partly repetitive bytes.
struct DeflateMember {
    std::vector<uint8_t> data, compressed;
    fs::path file = fs::temp_directory_path() / ("prism_pack_bench_member_" + std::to_string(getpid()) + ".rtz");
    std::unique_ptr<FileSystem> zip;

    DeflateMember() : data(256 << 10) {
        uint32_t x = 1;
        for (size_t i = 0; i < data.size(); i++) {
            x = x * 1664525u + 1013904223u;
            // Runs of 64 bytes: 0-63 are pseudo-random, 64-191 count up with i, 192-255 are
            // pseudo-random again.
            data[i] = (i / 64) % 3 == 0 ? uint8_t(x >> 24) : uint8_t(i);
        }
        compressed = prism_zip::deflateRaw(data);
        writeFile(file, prism_zip::zipFile({{"m.dds", data, prism_zip::Deflate}}));
        // Needs the archive written by the line above.
        zip = FileSystemZip::create(file, "");
    }
    ~DeflateMember() { fs::remove(file); }
};

DeflateMember &member() {
    static DeflateMember m;
    return m;
}

void BM_ZipMemberLoad(benchmark::State &state) {
    // Each thread has its own output buffer, while all of them read through the one shared file
    // system.
    std::vector<uint8_t> out(member().data.size());
    for (auto _ : state) benchmark::DoNotOptimize(member().zip->load("m.dds", out.data(), out.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_ZipMemberLoad)->Threads(1)->Threads(4)->UseRealTime();

void BM_RawInflate(benchmark::State &state) {
    std::vector<uint8_t> out(member().data.size());
    for (auto _ : state) {
        z_stream stream{};
        // Negative window bits select raw deflate, with no zlib header or checksum, which is how
        // zip members are stored.
        inflateInit2(&stream, -MAX_WBITS);
        stream.next_in = member().compressed.data();
        stream.avail_in = uInt(member().compressed.size());
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        // One call can finish the stream because out has room for the whole uncompressed member.
        benchmark::DoNotOptimize(inflate(&stream, Z_FINISH));
        // Frees what inflateInit2 allocated; both are part of the timed work.
        inflateEnd(&stream);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_RawInflate)->Threads(1)->Threads(4)->UseRealTime();

// Four packs of 2,000 resolved paths each; lookups of hashes present in the first pack only.
struct FourPacks {
    TextureCache cache{nullptr, nullptr, 0, nullptr};
    std::unordered_map<uint64_t, ReplacementResolvedPath> single;
    FourPacks() {
        ReplacementMap &map = TextureCacheProbe::replacements(cache);
        map.packs.resize(4);
        for (ReplacementPack &pack : map.packs) pack.hashVersion = 5;
        map.hashVersions = {5};
        for (uint32_t p = 0; p < 4; p++) {
            for (uint64_t i = 0; i < EntryCount; i++) {
                const uint64_t hash = (uint64_t(p) << 32) | (i * 0x9E3779B97F4A7C15ull >> 8);
                map.packs[p].resolvedPaths[hash] = {p, hash, "set/file.png"};
                // Copies pack 0's entries into one plain map, the baseline for BM_HashMapFind.
                if (p == 0) single[hash] = map.packs[p].resolvedPaths[hash];
            }
        }
    }
};

FourPacks &fourPacks() {
    static FourPacks packs;
    return packs;
}

// Must match the key formula in FourPacks for p = 0, or the lookups would miss. The product wraps
// at 64 bits before the shift, and i = 2000 starts again at entry 0.
uint64_t lookupHash(uint64_t i) { return (i % EntryCount) * 0x9E3779B97F4A7C15ull >> 8; }

void BM_HasReplacement(benchmark::State &state) {
    uint64_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(fourPacks().cache.hasReplacement(lookupHash(i++)));
}
BENCHMARK(BM_HasReplacement);

void BM_AddResolvedPaths(benchmark::State &state) {
    TextureCache &cache = fourPacks().cache;
    std::vector<ReplacementResolvedPath> out;
    const std::vector<uint8_t> tmem;
    uint64_t i = 0;
    for (auto _ : state) {
        // Keeps the capacity, so results neither pile up nor need a new buffer each time.
        out.clear();
        TextureCacheProbe::addResolvedPaths(cache, lookupHash(i++), 32, 32, 0, LoadTile{}, tmem, false, out, 0);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_AddResolvedPaths);

void BM_HashMapFind(benchmark::State &state) {
    uint64_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(fourPacks().single.find(lookupHash(i++)));
}
BENCHMARK(BM_HashMapFind);

} // namespace

BENCHMARK_MAIN();
