/*
 * Holds hand-written preset documents, one for each kind of library plus edge cases; the target
 * reads each document as all four kinds, so a reader also meets fields meant for another.
 */
#include "fuzz_support.h"

void tezo::fuzz::write_seeds(Seeds &seeds) {
    seeds.add("scene.json", std::string_view(R"({"presets":[{"name":"day","enabled":true,"ambientBaseColor":[0.1,0.2,0.3],)"
                                             R"("tonemapExposure":0.5,"estimateAmbientLight":false},{"name":""}]})"));
    // groupBits is 2^32 + 2, too big for 32 bits, where only 2 would remain; the colour mixes
    // booleans with a number.
    seeds.add("lights.json", std::string_view(R"({"presets":[{"name":"lamp","enabled":true,"lights":[{"name":"a","enabled":true,)"
                                              R"("description":{"position":[1,2,3],"groupBits":4294967298,"diffuseColor":[true,false,0.5]}}]},)"
                                              R"({"name":"empty","lights":[]}]})"));
    seeds.add("material.json", std::string_view(R"({"presets":[{"name":"m","description":{"enabledAttributes":4294967301,)"
                                                R"("specularColor":[1,1,1],"diffuseColorMix":[0,0,0,1],"lightGroupMaskBits":-1.5},)"
                                                R"("lightPresetName":"lamp","lightScale":2,"interpolationEnabled":false}]})"));
    // The second preset has a filter where the first has a key and a mask. No preset here is named
    // m, so the material name has no match in the same document.
    seeds.add("draw_call.json", std::string_view(R"({"presets":[{"name":"p","enabled":true,"materialPresetName":"m",)"
                                                 R"("key":{"tmemHashes":[1,0,3],"combineL":1e300,"otherModeL":48},)"
                                                 R"("mask":{"otherModeL":48,"attribute":768}},)"
                                                 R"({"name":"old","enabled":true,"materialPresetName":"m","filter":{"textureHashes":[1],)"
                                                 R"("combine":4294967298,"enabledAttributes":128}}]})"));
    // Numbers at the edge of the float range: the eight-digit largest float reads, 1e39 is refused.
    seeds.add("float_range.json", std::string_view(R"({"presets":[{"name":"edge","lightScale":3.4028235e38,"tonemapWhite":-3.4028235e38,)"
                                                  R"("description":{"pointRadius":1e39,"specularColor":[1,1e39,1]},)"
                                                  R"("lights":[{"name":"a","description":{"position":[0,0,-1e39]}}]}]})"));
    // A bare null is a valid document, not a parse failure, so it gets past the target's discard
    // check and reaches the readers.
    seeds.add("null.json", std::string_view("null"));
}
