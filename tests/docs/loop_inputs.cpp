// The inputs of the loop test (examples/CMakeLists.txt): a .gz cut inside its deflate
// data and one whose CRC-32 does not match, each beside the bytes a reader delivers
// from it before the failure, as zlib itself inflates them.
#include <cstdio>
#include <string>

#include "files.h"
#include "zlib_data.h"

namespace {

std::string text()
{
    std::string t;
    for (int i = 1; t.size() < 200000; ++i)
        t += "record " + std::to_string(i) + ": " + std::to_string(i * 7919 % 100003) + " units\n";
    return t.substr(0, 200000);
}

constexpr size_t kHeader = 10; // a member without the optional fields

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: loop_inputs FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const std::string gz = gzip_member(text());
    const std::string cut = gz.substr(0, gz.size() * 5 / 8);
    std::string beforeCut;
    raw_inflate(cut.substr(kHeader), &beforeCut); // false: it stops at the cut
    std::string badCrc = gz;
    badCrc[badCrc.size() - 8] ^= 1;
    write_file(folder + "cut.gz", cut);
    write_file(folder + "cut.expected", beforeCut);
    write_file(folder + "bad_crc.gz", badCrc);
    write_file(folder + "bad_crc.expected", text());
    return read_file(folder + "bad_crc.expected") == text() ? 0 : 1;
}
