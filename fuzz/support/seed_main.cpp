// Entry of every seed writer: `<target>_seeds <dir>` writes the target's starting corpus.
#include <cstdio>
#include <fstream>

#include "fuzz_support.h"

namespace tezo::fuzz {

void Seeds::add(const std::string& name, const Bytes& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened also leaves the stream failed, so this one check covers it
    // and ends the run with status 1.
    if (!out) {
        std::fprintf(stderr, "cannot write seed %s\n", (dir_ / name).c_str());
        std::exit(1);
    }
}

void Seeds::add(const std::string& name, std::string_view text) {
    add(name, Bytes(text.begin(), text.end()));
}

} // namespace tezo::fuzz

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    // The folder must already exist, because opening a file for output does not create its parent
    // directories.
    tezo::fuzz::Seeds seeds(argv[1]);
    tezo::fuzz::write_seeds(seeds);
    return 0;
}
