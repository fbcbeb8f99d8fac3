// Replays every file of the corpus folders named on the command line through the
// target linked with it, as an ordinary test: each input must pass, and host
// references must balance at the end.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "files.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

struct FuzzFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::vector<std::filesystem::path> corpus_files(const char *folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

void fuzz_fail(const std::string &what) { throw FuzzFailure(what); }

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s CORPUS-FOLDER...\n", argv[0]);
        return 2;
    }
    int passed = 0;
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::filesystem::path> files;
        try {
            files = corpus_files(argv[i]);
        } catch (const std::filesystem::filesystem_error &e) {
            fprintf(stderr, "cannot read corpus folder %s: %s\n", argv[i], e.what());
            return 2;
        }
        for (const auto &file : files) {
            std::string input = read_file(file.string());
            try {
                LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.data()), input.size());
                ++passed;
            } catch (const FuzzFailure &e) {
                ++failed;
                printf("FAILED %s: %s\n", file.filename().string().c_str(), e.what());
                plughost::host().reset(); // forget what the failed input left
            }
        }
    }
    const bool balanced = plughost::host().balanced();
    if (!balanced)
        printf("host references unbalanced at the end:\n%s", plughost::host().report().c_str());
    printf("replayed %d inputs: %d passed, %d failed\n", passed + failed, passed, failed);
    return failed == 0 && passed > 0 && balanced ? 0 : 1;
}
