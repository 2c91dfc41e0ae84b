// Runs a harness on given inputs without the fuzzer: the tests build every
// harness this way (their compiler, no sanitizer) and replay each one's seeds,
// so that a harness that no longer builds, or that fails on its own seeds, is
// seen by ./test.sh. scripts/fuzz.sh does the fuzzing.
//   qv_fuzz_replay <harness> <file or folder>...
#include "qv_fuzz_harnesses.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <harness> <file or folder>...\n", argv[0]);
        return 2;
    }
    const Harness* harness = nullptr;
    for (const Harness& h : kHarnesses)
        if (std::strcmp(h.name, argv[1]) == 0) harness = &h;
    if (!harness) {
        std::fprintf(stderr, "no harness %s\n", argv[1]);
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file()) inputs.push_back(e.path());
        } else {
            inputs.push_back(p);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "no input for %s\n", harness->name);
        return 2;
    }
    int fargc = 1;
    char** fargv = argv;
    harness->initialize(&fargc, &fargv);
    for (const auto& p : inputs) {
        std::ifstream in(p, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "cannot read %s\n", p.c_str());
            return 2;
        }
        harness->testOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%s: %zu inputs replayed\n", harness->name, inputs.size());
    return 0;
}
