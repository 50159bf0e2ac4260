/*
 * Gives the editor's load check two filled libraries and three files that are null, cut short or
 * wrongly shaped.
 */
#include "fuzz_support.h"

void tezo::fuzz::write_seeds(Seeds &seeds) {
    seeds.add("lights.json", std::string_view(R"({"presets":[{"name":"room","enabled":true,"lights":[{"name":"point_01","enabled":true,)"
                                              R"("description":{"position":[1,2,3],"spotMaxCosine":-0.5}}]}]})"));
    seeds.add("material.json", std::string_view(R"({"presets":[{"name":"m","enabled":true,"description":{"enabledAttributes":262144},)"
                                                R"("lightPresetName":"room"}]})"));
    seeds.add("null.json", std::string_view("null\n"));
    // Ends before its brackets close, so it is not valid JSON.
    seeds.add("truncated.json", std::string_view(R"({"presets":[{"name":"m")"));
    // Valid JSON, but lights is a number where the first seed has an array.
    seeds.add("wrong_shape.json", std::string_view(R"({"presets":[{"name":"x","lights":5}]})"));
}
