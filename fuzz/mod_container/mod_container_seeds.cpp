/*
 * Builds small zip containers around one shared manifest, so that mutation starts from archives
 * with a real structure and not from random bytes.
 */
#include "fuzz_support.h"

#include <nlohmann/json.hpp>
#include <tezo_test/zip_writer.h>

void tezo::fuzz::write_seeds(Seeds& seeds) {
    const nlohmann::json m{{"game_id", "tezo"}, {"id", "zipped"}, {"display_name", "Z"}, {"version", "1.0.0"},
                           {"authors", {"a"}}, {"minimum_recomp_version", "0.1.0"}};
    seeds.add("manifest_only.nrm", tezo_test::make_zip({{"mod.json", m.dump(), {}}}));
    seeds.add("with_code.nrm", tezo_test::make_zip({{"mod.json", m.dump(), {}},
                                                    {"mod_syms.bin", "N64RSYMS", {}},
                                                    {"mod_binary.bin", std::string(64, '\0'), {}},
                                                    {"thumb.png", "png", {}}}));
    // The third field is left empty in the other entries; here it is 0x7FFFFFFF beside a manifest
    // of well under 1 KB.
    seeds.add("lying_size.nrm", tezo_test::make_zip({{"mod.json", m.dump(), 0x7FFFFFFFu}}));
}
