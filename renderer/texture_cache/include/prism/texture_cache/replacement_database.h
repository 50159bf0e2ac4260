// The database of a texture-replacement pack ("prism.json"): its entries by texture hash with
// their load operation and shift, the pattern filters and pack-wide defaults that resolve "auto",
// and the JSON form. No lock of its own: the texture cache's cacheMutex guards it.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Prism {

struct FileSystem;

extern const std::string ReplacementDatabaseFilename;
extern const std::string ReplacementPackExtension;
extern const std::string ReplacementKnownExtensions[2];

enum class ReplacementOperation : uint32_t { Preload = 0, Stream = 1, Stall = 2, Auto = 3 };
enum class ReplacementShift : uint32_t { None = 0, Half = 1, Auto = 2 };
enum class ReplacementAutoPath : uint32_t { Prism = 0, Rice = 1 };

struct ReplacementConfiguration {
    ReplacementAutoPath autoPath = ReplacementAutoPath::Prism;
    ReplacementOperation defaultOperation = ReplacementOperation::Stream;
    ReplacementShift defaultShift = ReplacementShift::Half;
    uint32_t configurationVersion = 3;
    uint32_t hashVersion = 5;
};

struct ReplacementHashes {
    std::string prism;
    std::string rice;
};

struct ReplacementTexture {
    std::string path;
    ReplacementHashes hashes;
    ReplacementOperation operation = ReplacementOperation::Auto;
    ReplacementShift shift = ReplacementShift::Auto;
};

struct ReplacementOperationFilter {
    std::string wildcard;
    ReplacementOperation operation = ReplacementOperation::Stream;
};

struct ReplacementShiftFilter {
    std::string wildcard;
    ReplacementShift shift = ReplacementShift::Half;
};

// One database entry resolved to a file of one pack (operation and shift never Auto).
struct ReplacementResolvedPath {
    uint32_t directoryIndex = 0;
    uint64_t hash = 0;
    std::string relativePath;
    ReplacementOperation operation = ReplacementOperation::Stream;
    ReplacementOperation databaseOperation = ReplacementOperation::Auto;
    ReplacementShift shift = ReplacementShift::Half;
    ReplacementShift databaseShift = ReplacementShift::Auto;
};

// One pack location: a folder or a zip pack file, and for a zip the folder inside it whose
// contents form the pack (empty for the zip's root).
struct ReplacementDirectory {
    std::filesystem::path path;
    std::string zipBasePath;
};

struct ReplacementDatabase {
    ReplacementConfiguration configuration;
    std::vector<ReplacementTexture> textures;
    std::vector<ReplacementOperationFilter> operationFilters;
    std::vector<ReplacementShiftFilter> shiftFilters;
    std::vector<std::string> extraFiles;
    std::unordered_map<uint64_t, uint32_t> hashToTextureIndex;

    static uint64_t stringToHash(const std::string &text);
    static std::string hashToString(uint64_t hash);
    static std::string hashToString(uint32_t hash);
    static bool isExtensionKnown(const std::string &extension);
    static bool endsWith(const std::string &text, const std::string &end);
    static std::string toLower(std::string text);
    static std::string removeKnownExtension(const std::string &path);
    // Whole-path match: '*' any run (across '/'), '?' one character, everything else itself.
    static bool wildcardMatch(const std::string &wildcard, const std::string &path);

    ReplacementTexture getReplacement(uint64_t hash) const;
    ReplacementTexture getReplacement(const std::string &hash) const;
    uint32_t addReplacement(const ReplacementTexture &texture);
    void fixReplacement(const std::string &hash, const ReplacementTexture &texture);
    void buildHashMaps();
    ReplacementOperation resolveOperation(const std::string &relativePath, ReplacementOperation operation) const;
    ReplacementShift resolveShift(const std::string &relativePath, ReplacementShift shift) const;
    void resolveOperations(std::unordered_map<uint64_t, ReplacementResolvedPath> &paths) const;
    void resolveShifts(std::unordered_map<uint64_t, ReplacementResolvedPath> &paths) const;
    // Ties the entries to files of one pack: an entry with a path to that path with ".dds" or
    // ".png" (entries naming a place outside the pack are refused with a warning), one without to
    // the file its hash names under the pack's naming scheme. Adds records only for hashes the map
    // lacks; preloadPaths receives the files resolved to Preload, missingHashes the entries whose
    // path names no file.
    void resolvePaths(const FileSystem *fileSystem, uint32_t directoryIndex, std::unordered_map<uint64_t, ReplacementResolvedPath> &resolvedPathMap,
                      bool onlyDDS, std::vector<uint64_t> *missingHashes, std::unordered_set<std::string> *preloadPaths);
};

void to_json(nlohmann::json &j, const ReplacementHashes &value);
void from_json(const nlohmann::json &j, ReplacementHashes &value);
void to_json(nlohmann::json &j, const ReplacementConfiguration &value);
void from_json(const nlohmann::json &j, ReplacementConfiguration &value);
void to_json(nlohmann::json &j, const ReplacementOperationFilter &value);
void from_json(const nlohmann::json &j, ReplacementOperationFilter &value);
void to_json(nlohmann::json &j, const ReplacementShiftFilter &value);
void from_json(const nlohmann::json &j, ReplacementShiftFilter &value);
void to_json(nlohmann::json &j, const ReplacementTexture &value);
void from_json(const nlohmann::json &j, ReplacementTexture &value);
void to_json(nlohmann::json &j, const ReplacementDatabase &value);
void from_json(const nlohmann::json &j, ReplacementDatabase &value);

} // namespace Prism
