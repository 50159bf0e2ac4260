// Pack databases ("prism.json") of any text: the read fails with the library's type error, or
// the database writes, reads back and writes again as the same document.
#include "fuzz_support.h"
#include "prism/texture_cache/replacement_database.h"
#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const nlohmann::json doc = nlohmann::json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded()) return 0;
    Prism::ReplacementDatabase db;
    try {
        Prism::from_json(doc, db);
    } catch (const nlohmann::json::type_error &) {
        return 0;
    }
    const nlohmann::json written = db;
    const nlohmann::json again = written.get<Prism::ReplacementDatabase>();
    if (again != written) std::abort();
    for (const auto &[hash, index] : db.hashToTextureIndex) {
        if (index >= db.textures.size()) std::abort();
    }
    for (const auto &filter : db.operationFilters) (void)db.resolveOperation(filter.wildcard, Prism::ReplacementOperation::Auto);
    return 0;
}
