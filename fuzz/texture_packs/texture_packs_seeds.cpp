/*
 * Builds two zip packs, each a prism.json database beside texture members stored or compressed by
 * different methods, and adds them to the seeds.
 */
#include "fuzz_support.h"
#include "zip_builder.h"

namespace {

prism_zip::Member member(const std::string &name, const std::string &text, uint16_t method) {
    prism_zip::Member m;
    m.name = name;
    m.data.assign(text.begin(), text.end());
    m.method = method;
    return m;
}

} // namespace

void tezo::fuzz::write_seeds(Seeds &seeds) {
    // The doubled backslash is JSON's escape inside a raw string, so the third path reads t\c.dds
    // while its member is named t/c.dds. The second texture gives no path, only a hash, in lower
    // case where the member's name has BB.
    const std::string database = R"({"configuration":{"hashVersion":5,"autoPath":"prism"},"operationFilters":[{"wildcard":"p/*","operation":"preload"}],)"
                                 R"("textures":[{"path":"p/a","hashes":{"prism":"00000000000000aa"}},{"hashes":{"prism":"00000000000000bb"}},)"
                                 R"({"path":"t\\c.dds","hashes":{"prism":"cc"}}]})";
    const std::string image(300, 'x');
    seeds.add("pack.rtz", prism_zip::zipFile({member("prism.json", database, prism_zip::Deflate), member("p/a.png", image, prism_zip::Stored),
                                               member("tex/00000000000000BB.png", image, prism_zip::Zstd), member("t/c.dds", image, prism_zip::Deflate),
                                               member("dir/", "", prism_zip::Stored)}));
    const std::string rice = R"({"configuration":{"autoPath":"rice"},"textures":[{"hashes":{"prism":"1","rice":"1a2b#3"}}]})";
    // Two members share one name but differ in content and method, and the name has 1A2B where the
    // database has 1a2b.
    seeds.add("rice.rtz", prism_zip::zipFile({member("prism.json", rice, prism_zip::Stored), member("G#1A2B#3_all.png", image, prism_zip::Deflate),
                                               member("G#1A2B#3_all.png", "later", prism_zip::Zstd)}));
}
