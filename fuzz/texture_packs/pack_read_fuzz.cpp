// A whole zip pack read as the texture cache reads it, without a GPU: its database parsed and
// resolved over the pack's files, every resolved file loaded. Resolved paths name members.
#include "zip_pack_fuzz.h"

#include "prism/texture_cache/replacement_database.h"
#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::unique_ptr<Prism::FileSystem> pack = tezo::fuzz::open_zip_pack(data, size, "");
    if (!pack) return 0;
    std::vector<uint8_t> bytes;
    if (pack->getSize(Prism::ReplacementDatabaseFilename) > tezo::fuzz::FuzzMemberLimit || !pack->load(Prism::ReplacementDatabaseFilename, bytes)) return 0;
    Prism::ReplacementDatabase database;
    try {
        Prism::from_json(nlohmann::json::parse(bytes.begin(), bytes.end()), database);
    } catch (const nlohmann::json::exception &) {
        return 0;
    }
    std::unordered_map<uint64_t, Prism::ReplacementResolvedPath> resolved;
    std::unordered_set<std::string> preload;
    std::vector<uint64_t> missing;
    database.resolvePaths(pack.get(), 0, resolved, false, &missing, &preload);
    for (const auto &[hash, path] : resolved) {
        if (!pack->exists(path.relativePath) || path.operation == Prism::ReplacementOperation::Auto || path.shift == Prism::ReplacementShift::Auto)
            std::abort();
        tezo::fuzz::load_member(*pack, path.relativePath);
    }
    for (const std::string &path : preload) {
        if (!pack->exists(path)) std::abort();
    }
    return 0;
}
