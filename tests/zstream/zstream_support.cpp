#include "zstream_support.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <zlib.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace fs = std::filesystem;

void ZStreamTest::SetUp()
{
    HostTest::SetUp();
    load_plugin_once("KpZStream");
}

TempPath::TempPath(const std::string &suffix)
{
    static std::atomic<int> serial{0};
#if defined(_WIN32)
    const long pid = 0;
#else
    const long pid = static_cast<long>(getpid());
#endif
    path_ = (fs::temp_directory_path() /
             ("kp-zstream-" + std::to_string(pid) + "-" + std::to_string(++serial) + suffix))
                .string();
}

TempPath::~TempPath()
{
    std::error_code ignored;
    fs::remove(path_, ignored);
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string &path, const std::string &data)
{
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

bool file_exists(const std::string &path)
{
    return fs::exists(path);
}

std::string sample_text(size_t size)
{
    static const char *const words[] = {"stream ", "block ", "member ", "deflate ", "trailer\n",
                                        "header ", "window ", "buffer ", "zero ",   "count, "};
    std::string text;
    text.reserve(size + 16);
    uint32_t state = 12345;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text += words[(state >> 16) % 10];
        if ((state & 0xff) == 7)
            text += std::to_string(state);
    }
    text.resize(size);
    return text;
}

uint32_t crc_of(const std::string &data)
{
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(data.size())));
}

uint32_t u32le_at(const std::string &data, size_t offset)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(data.at(offset + static_cast<size_t>(i)));
    return v;
}

std::string gzip_member(const std::string &data, int level)
{
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 32, '\0');
    z.next_in = reinterpret_cast<const Bytef *>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Inflates all of `in` with the given window bits, member after member for gzip.
static bool inflate_all(const std::string &in, int windowBits, bool members, std::string *data)
{
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return false;
    data->clear();
    z.next_in = reinterpret_cast<const Bytef *>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    char chunk[65536];
    int err = Z_OK;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef *>(chunk);
        z.avail_out = sizeof chunk;
        err = inflate(&z, Z_NO_FLUSH);
        data->append(chunk, sizeof chunk - z.avail_out);
        if (err == Z_STREAM_END && members && z.avail_in != 0) {
            inflateReset(&z);
            continue;
        }
        if (err != Z_OK)
            break;
    }
    const bool whole = err == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole;
}

bool raw_inflate(const std::string &compressed, std::string *data)
{
    return inflate_all(compressed, -15, false, data);
}

bool gunzip_all(const std::string &gzip, std::string *data)
{
    return inflate_all(gzip, 15 + 16, true, data);
}

bool have_program(const char *program)
{
#if defined(_WIN32)
    (void)program;
    return false;
#else
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
#endif
}
