/*
 * Holds a pack's replacement list and converts it to and from JSON. Textures live in a vector, and
 * hashToTextureIndex maps each parsed hash to its position there, so code that changes the vector
 * or a hash must keep the two in step. Reading fills the sections that are present, rebuilds that
 * map and marks the configuration as version 3. The resolve methods then settle entries marked
 * Auto from the configuration's default and the path filters.
 */
#include "prism/texture_cache/replacement_database.h"

#include "prism/common/load_records.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

namespace Prism {

const std::string ReplacementDatabaseFilename = "prism.json";
const std::string ReplacementPackExtension = ".rtz";
// Lower case with the dot: removeKnownExtension compares them with a lowered path, and
// isExtensionKnown expects its argument in this form.
const std::string ReplacementKnownExtensions[2] = {".dds", ".png"};

namespace {

using json = nlohmann::json;

// A name's position in these tables is the enum's numeric value, as readEnum and enumName convert
// by index. Reordering a table changes what existing files mean.
const char *const OperationNames[] = {"preload", "stream", "stall", "auto"};
const char *const ShiftNames[] = {"none", "half", "auto"};
const char *const AutoPathNames[] = {"prism", "rice"};

// Looking a key up in anything but an object is the library's type error, as reading it would be.
const json *member(const json &j, const char *key) {
    if (!j.is_object()) throw json::type_error::create(302, "type must be object, but is " + std::string(j.type_name()), &j);
    const auto it = j.find(key);
    // The null pointer tells an absent key from a present one, so each reader can choose its own
    // default. The result points into j and lives no longer than it.
    return it == j.end() ? nullptr : &*it;
}

// A name of the table gives its value; anything else the table's first value.
template <typename E, size_t N> E readEnum(const json *value, const char *const (&names)[N], E absent) {
    // A missing key and an unknown name differ: for a texture's operation, no key gives Auto, but
    // a misspelt name gives preload, the first entry.
    if (value == nullptr) return absent;
    for (size_t i = 0; i < N; i++) {
        if (value->is_string() && value->get_ref<const std::string &>() == names[i]) return E(i);
    }
    return E(0);
}

template <typename E, size_t N> std::string enumName(E value, const char *const (&names)[N]) {
    const size_t i = size_t(value);
    // A value outside the table is written as its first name, matching how unknown names are read.
    return i < N ? names[i] : names[0];
}

// Integers as the library converts them to 32 bits; floats through the saturating integer part
// (a float beyond the integer range would convert with undefined behaviour).
uint32_t readInteger(const json *value, uint32_t absent) {
    if (value == nullptr) return absent;
    if (value->is_number_float()) return uint32_t(int32_t(integerPart(value->get<double>())));
    // Only the low 32 bits are kept: 4294967297 becomes 1, and in the branch below -1 becomes
    // 4294967295.
    if (value->is_number_unsigned()) return uint32_t(value->get<uint64_t>());
    if (value->is_number_integer()) return uint32_t(value->get<int64_t>());
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    throw json::type_error::create(302, "type must be number, but is " + std::string(value->type_name()), value);
}

// Only an absent key gives the default; a present value that is not a string, null included,
// throws the library's type error.
std::string readString(const json *value, const std::string &absent = {}) { return value == nullptr ? absent : value->get<std::string>(); }

std::string slashes(std::string text) {
    for (char &c : text) {
        if (c == '\\') c = '/';
    }
    return text;
}

} // namespace

// Parsing stops at the first character that is not a hex digit, text without leading digits gives
// 0, and a value beyond 64 bits gives the largest one. Case and leading zeros do not matter, so
// differently written hashes share a key.
uint64_t ReplacementDatabase::stringToHash(const std::string &text) { return std::strtoull(text.c_str(), nullptr, 16); }

std::string ReplacementDatabase::hashToString(uint64_t hash) {
    // Sixteen digits and the terminator; 0x1A2B is written as 0000000000001a2b.
    char text[17];
    std::snprintf(text, sizeof(text), "%016" PRIx64, hash);
    return text;
}

std::string ReplacementDatabase::hashToString(uint32_t hash) {
    char text[9];
    std::snprintf(text, sizeof(text), "%08" PRIx32, hash);
    return text;
}

bool ReplacementDatabase::isExtensionKnown(const std::string &extension) {
    return extension == ReplacementKnownExtensions[0] || extension == ReplacementKnownExtensions[1];
}

bool ReplacementDatabase::endsWith(const std::string &text, const std::string &end) {
    // The size test comes first, as the subtraction would otherwise wrap around.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string ReplacementDatabase::toLower(std::string text) {
    // tolower is undefined for negative values, which plain char can hold for bytes above 127.
    for (char &c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string ReplacementDatabase::removeKnownExtension(const std::string &path) {
    const std::string lower = toLower(path);
    for (const std::string &extension : ReplacementKnownExtensions) {
        // The lowered copy has the same length, so the cut applies to the original and keeps its
        // case: Foo.DDS gives Foo. Only one extension goes: a.png.dds gives a.png.
        if (endsWith(lower, extension)) return path.substr(0, path.size() - extension.size());
    }
    return path;
}

// Matches the whole path, case-sensitively; '?' stands for one character and '*' for any run,
// slashes included. Only the latest star is remembered, and on a mismatch it swallows one more
// character and matching resumes behind it. For *.dds and a.b.dds, the dot after a matches, b
// fails against d, and the star grows until it covers a.b.
bool ReplacementDatabase::wildcardMatch(const std::string &wildcard, const std::string &path) {
    size_t w = 0, p = 0, starW = std::string::npos, starP = 0;
    while (p < path.size()) {
        if (w < wildcard.size() && wildcard[w] == '*') {
            if (w + 1 == wildcard.size()) return true;
            starW = ++w;
            starP = p;
        } else if (w < wildcard.size() && (wildcard[w] == '?' || wildcard[w] == path[p])) {
            w++;
            p++;
        } else if (starW != std::string::npos) {
            w = starW;
            p = ++starP;
        } else {
            return false;
        }
    }
    while (w < wildcard.size() && wildcard[w] == '*') w++;
    return w == wildcard.size();
}

ReplacementTexture ReplacementDatabase::getReplacement(uint64_t hash) const {
    const auto it = hashToTextureIndex.find(hash);
    // An unknown hash gives a default-constructed texture, not an error.
    return it != hashToTextureIndex.end() ? textures[it->second] : ReplacementTexture();
}

ReplacementTexture ReplacementDatabase::getReplacement(const std::string &hash) const { return getReplacement(stringToHash(hash)); }

uint32_t ReplacementDatabase::addReplacement(const ReplacementTexture &texture) {
    const uint64_t key = stringToHash(texture.hashes.prism);
    const auto it = hashToTextureIndex.find(key);
    if (it != hashToTextureIndex.end()) {
        // A known hash is overwritten in place, so its index stays valid for whoever holds it.
        textures[it->second] = texture;
        return it->second;
    }
    const uint32_t index = uint32_t(textures.size());
    hashToTextureIndex[key] = index;
    textures.push_back(texture);
    return index;
}

void ReplacementDatabase::fixReplacement(const std::string &hash, const ReplacementTexture &texture) {
    const uint64_t oldKey = stringToHash(hash), newKey = stringToHash(texture.hashes.prism);
    const auto it = hashToTextureIndex.find(oldKey);
    if (it == hashToTextureIndex.end()) return;
    const uint32_t index = it->second;
    textures[index] = texture;
    // Erasing before inserting matters: the hash may be unchanged, in which case the reverse order
    // would remove the new entry, and inserting could also invalidate the iterator.
    hashToTextureIndex.erase(it);
    hashToTextureIndex[newKey] = index;
}

void ReplacementDatabase::buildHashMaps() {
    hashToTextureIndex.clear();
    for (uint32_t i = 0; i < textures.size(); i++) {
        // Entries without a prism hash stay in the list but cannot be found by hash. Of two
        // entries with the same hash, the later one is found.
        if (!textures[i].hashes.prism.empty()) hashToTextureIndex[stringToHash(textures[i].hashes.prism)] = i;
    }
}

ReplacementOperation ReplacementDatabase::resolveOperation(const std::string &relativePath, ReplacementOperation operation) const {
    // An explicit choice in the texture's entry beats the filters and the default.
    if (operation != ReplacementOperation::Auto) return operation;
    ReplacementOperation result = configuration.defaultOperation;
    for (const ReplacementOperationFilter &filter : operationFilters) {
        // There is no early exit, so the last matching filter wins and filter order matters:
        // general patterns belong before specific ones.
        if (wildcardMatch(filter.wildcard, relativePath)) result = filter.operation;
    }
    return result;
}

ReplacementShift ReplacementDatabase::resolveShift(const std::string &relativePath, ReplacementShift shift) const {
    if (shift != ReplacementShift::Auto) return shift;
    ReplacementShift result = configuration.defaultShift;
    // Same rule as for operations: later matches override earlier ones.
    for (const ReplacementShiftFilter &filter : shiftFilters) {
        if (wildcardMatch(filter.wildcard, relativePath)) result = filter.shift;
    }
    return result;
}

void ReplacementDatabase::resolveOperations(std::unordered_map<uint64_t, ReplacementResolvedPath> &paths) const {
    // Starts from databaseOperation, the value as stored, and not from the last result, so it can
    // be repeated after filters or defaults change.
    for (auto &[hash, path] : paths) path.operation = resolveOperation(path.relativePath, path.databaseOperation);
}

void ReplacementDatabase::resolveShifts(std::unordered_map<uint64_t, ReplacementResolvedPath> &paths) const {
    for (auto &[hash, path] : paths) path.shift = resolveShift(path.relativePath, path.databaseShift);
}

void to_json(json &j, const ReplacementHashes &value) { j = json{{"prism", value.prism}, {"rice", value.rice}}; }

void from_json(const json &j, ReplacementHashes &value) {
    const json *prism = member(j, "prism");
    // The older key prismv1 is consulted only when prism is absent; with neither, the hash stays
    // empty and buildHashMaps skips the entry.
    value.prism = prism != nullptr ? prism->get<std::string>() : readString(member(j, "prismv1"));
    value.rice = readString(member(j, "rice"));
}

void to_json(json &j, const ReplacementConfiguration &value) {
    // The version written is the constant 3, whatever the value holds, because defaultShift is
    // always written out with it.
    j = json{{"configurationVersion", 3},
             {"autoPath", enumName(value.autoPath, AutoPathNames)},
             {"defaultOperation", enumName(value.defaultOperation, OperationNames)},
             {"defaultShift", enumName(value.defaultShift, ShiftNames)},
             {"hashVersion", value.hashVersion}};
}

void from_json(const json &j, ReplacementConfiguration &value) {
    // Must be read first, as the default shift below depends on it. A file without the key counts
    // as version 1.
    value.configurationVersion = readInteger(member(j, "configurationVersion"), 1);
    value.autoPath = readEnum(member(j, "autoPath"), AutoPathNames, ReplacementAutoPath::Prism);
    value.defaultOperation = readEnum(member(j, "defaultOperation"), OperationNames, ReplacementOperation::Stream);
    // When the key is absent, a version 3 file gets half and a version 1 or 2 file gets none.
    value.defaultShift = readEnum(member(j, "defaultShift"), ShiftNames, value.configurationVersion > 2 ? ReplacementShift::Half : ReplacementShift::None);
    value.hashVersion = readInteger(member(j, "hashVersion"), 1);
}

void to_json(json &j, const ReplacementOperationFilter &value) {
    j = json{{"wildcard", value.wildcard}, {"operation", enumName(value.operation, OperationNames)}};
}

void from_json(const json &j, ReplacementOperationFilter &value) {
    // Patterns written with backslashes are turned to forward slashes to suit relative paths such
    // as sub/x.dds.
    value.wildcard = slashes(readString(member(j, "wildcard")));
    value.operation = readEnum(member(j, "operation"), OperationNames, ReplacementOperation::Stream);
}

void to_json(json &j, const ReplacementShiftFilter &value) { j = json{{"wildcard", value.wildcard}, {"shift", enumName(value.shift, ShiftNames)}}; }

void from_json(const json &j, ReplacementShiftFilter &value) {
    value.wildcard = slashes(readString(member(j, "wildcard")));
    value.shift = readEnum(member(j, "shift"), ShiftNames, ReplacementShift::Half);
}

void to_json(json &j, const ReplacementTexture &value) {
    j = json{{"path", value.path}, {"hashes", value.hashes}};
    // Auto is left out of the file, and from_json reads the missing key back as Auto, so the value
    // survives a round trip.
    if (value.operation != ReplacementOperation::Auto) j["operation"] = enumName(value.operation, OperationNames);
    if (value.shift != ReplacementShift::Auto) j["shift"] = enumName(value.shift, ShiftNames);
}

void from_json(const json &j, ReplacementTexture &value) {
    value.path = readString(member(j, "path"));
    const json *hashes = member(j, "hashes");
    value.hashes = hashes != nullptr ? hashes->get<ReplacementHashes>() : ReplacementHashes();
    value.operation = readEnum(member(j, "operation"), OperationNames, ReplacementOperation::Auto);
    value.shift = readEnum(member(j, "shift"), ShiftNames, ReplacementShift::Auto);
}

void to_json(json &j, const ReplacementDatabase &value) {
    j = json{{"configuration", value.configuration},
             {"textures", value.textures},
             {"operationFilters", value.operationFilters},
             {"shiftFilters", value.shiftFilters},
             {"extraFiles", value.extraFiles}};
}

void from_json(const json &j, ReplacementDatabase &value) {
    // A section missing from the file leaves the value's current contents untouched.
    if (const json *c = member(j, "configuration")) value.configuration = c->get<ReplacementConfiguration>();
    if (const json *t = member(j, "textures")) value.textures = t->get<std::vector<ReplacementTexture>>();
    if (const json *o = member(j, "operationFilters")) value.operationFilters = o->get<std::vector<ReplacementOperationFilter>>();
    if (const json *s = member(j, "shiftFilters")) value.shiftFilters = s->get<std::vector<ReplacementShiftFilter>>();
    if (const json *e = member(j, "extraFiles")) value.extraFiles = e->get<std::vector<std::string>>();
    // The vector may have been replaced, so the old indices no longer hold.
    value.buildHashMaps();
    // Set last, after the file's own version has chosen the default shift. That shift is now
    // explicit, so saving as version 3 keeps its meaning.
    value.configuration.configurationVersion = 3;
}

} // namespace Prism
