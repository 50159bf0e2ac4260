// Texture-load records read from JSON text: any document either fails with the library's own
// exception or reads a record that writes and reads back as itself.
#include "fuzz_support.h"
#include "prism/common/load_records.h"
#include <nlohmann/json.hpp>

namespace {

template <typename Record> void read_back(const nlohmann::json& doc) {
    Record record;
    try {
        doc.get_to(record);
    } catch (const nlohmann::json::exception&) {
        return;
    }
    const nlohmann::json written = record;
    if (!(written.get<Record>() == record)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nlohmann::json doc = nlohmann::json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded()) return 0;
    read_back<Prism::LoadTexture>(doc);
    read_back<Prism::LoadTile>(doc);
    // Records usually come in arrays of load operations.
    if (doc.is_array()) {
        for (const auto& item : doc) {
            read_back<Prism::LoadTexture>(item);
            read_back<Prism::LoadTile>(item);
        }
    }
    return 0;
}
