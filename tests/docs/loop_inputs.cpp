// The inputs of the loop test (examples/CMakeLists.txt): a .gz cut inside its deflate
// data and one whose CRC-32 does not match, each beside the bytes a reader delivers
// from it before the failure, as zlib itself inflates them.
#include <cstdio>
#include <fstream>
#include <string>

#include <zlib.h>

namespace {

std::string text()
{
    std::string t;
    for (int i = 1; t.size() < 200000; ++i)
        t += "record " + std::to_string(i) + ": " + std::to_string(i * 7919 % 100003) + " units\n";
    return t.substr(0, 200000);
}

std::string gzip_of(const std::string &data)
{
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Everything zlib inflates from `gz` before it runs out of input or finds the damage.
std::string inflated(const std::string &gz)
{
    z_stream z{};
    inflateInit2(&z, 15 + 16);
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    inflate(&z, Z_SYNC_FLUSH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

bool put(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: loop_inputs FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const std::string gz = gzip_of(text());
    const std::string cut = gz.substr(0, gz.size() * 5 / 8);
    std::string badCrc = gz;
    badCrc[badCrc.size() - 8] ^= 1;
    const bool ok = put(folder + "cut.gz", cut) && put(folder + "cut.expected", inflated(cut)) &&
                    put(folder + "bad_crc.gz", badCrc) && put(folder + "bad_crc.expected", text());
    return ok ? 0 : 1;
}
