/*
 * Writes a small manifest, then adds to the same object and writes it again, so the order of the
 * statements decides what each seed holds.
 */
#include "fuzz_support.h"

#include <nlohmann/json.hpp>

void tezo::fuzz::write_seeds(Seeds& seeds) {
    using json = nlohmann::json;
    json m{{"game_id", "tezo"}, {"id", "seed_mod"}, {"display_name", "Seed"}, {"version", "1.0.0"},
           {"authors", {"a", "b"}}, {"minimum_recomp_version", "0.1.0"}};
    seeds.add("minimal.json", m.dump());
    // Plain strings in braces make a JSON array; a nested name and value pair, as for the
    // libraries below, makes an object.
    m["dependencies"] = {"base:1.2.3", "*"};
    m["optional_dependencies"] = {"extra"};
    m["native_libraries"] = {{"lib", {"f", "g"}}};
    m["enabled_by_default"] = false;
    m["config_schema"] = {{"options",
                           {{{"id", "e"}, {"name", "E"}, {"type", "Enum"}, {"options", {"x", "y"}}, {"default", "y"}},
                            {{"id", "n"}, {"name", "N"}, {"type", "Number"}, {"min", -1}, {"max", 2.5}, {"precision", 3},
                             {"percent", true}, {"default", 1}},
                            {{"id", "s"}, {"name", "S"}, {"type", "String"}, {"default", "text"}}}}};
    seeds.add("full.json", m.dump(4));
    // Valid JSON, but its top level is an array and not an object.
    seeds.add("list.json", std::string_view("[1, 2]"));
}
