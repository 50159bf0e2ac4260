/*
 * Supplies JSON pack databases as starting inputs, from a filled-in document to sparse ones with
 * unusual values.
 */
#include "fuzz_support.h"

void tezo::fuzz::write_seeds(Seeds &seeds) {
    // The adjacent raw literals join into one document, so the split points must not fall where
    // they would add or drop a comma.
    seeds.add("full.json", std::string_view(R"({"configuration":{"configurationVersion":3,"autoPath":"prism","defaultOperation":"stream",)"
                                            R"("defaultShift":"half","hashVersion":5},"textures":[{"path":"a/b","hashes":{"prism":"00000000000000ab","rice":""},)"
                                            R"("operation":"stall"}],"operationFilters":[{"wildcard":"ui/*","operation":"preload"}],)"
                                            R"("shiftFilters":[{"wildcard":"*.dds","shift":"none"}],"extraFiles":["x"]})"));
    seeds.add("old.json", std::string_view(R"({"configuration":{},"textures":[{"hashes":{"prismv1":"1"}}]})"));
    // The raw literal keeps both backslashes and JSON reads them as one, so the wildcard is a\*?
    // after parsing.
    seeds.add("odd.json", std::string_view(R"({"configuration":{"hashVersion":1e300},"operationFilters":[{"wildcard":"a\\*?"}]})"));
}
