#include "engine_support.h"

#include <filesystem>
#include <random>
#include <vector>

#include "host_services.h"

namespace {

// The engine calls two services without a test; GetInterfaceRoutine it resolves
// itself at first use.
void bind_engine_to_host()
{
    host_start(plughost::resolver());
    host_resolve(host_services.buildString, "REALBuildString");
    host_resolve(host_services.unlockString, "REALUnlockString");
}

int folders_made = 0;

} // namespace

void EngineTest::SetUp()
{
    HostTest::SetUp();
    bind_engine_to_host();
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char &c : name)
        if (c == '/')
            c = '_';
    folder_ = (std::filesystem::path(::testing::TempDir()) /
               ("kp_engine_" + std::to_string(folders_made++) + "_" + name)).string();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
}

void EngineTest::TearDown()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    HostTest::TearDown();
}

std::string EngineTest::path(const std::string &name)
{
    return (std::filesystem::path(folder_) / name).string();
}

Stream EngineTest::open_file(const std::string &path, const char *mode, uint8_t framing)
{
    return Stream(cs_open(path.c_str(), mode, nullptr, nullptr, nullptr, nullptr, framing));
}

Stream EngineTest::open_reader(const plughost::Object &reader)
{
    return Stream(cs_open("", "rb", nullptr, reader.get(), "IStreamReader", nullptr, 1));
}

Stream EngineTest::open_writer(const plughost::Object &writer, const char *mode, uint8_t framing)
{
    PluginRoutine write = GetInterfaceRoutine(writer.get(), "IStreamWriter", "Write");
    return Stream(cs_open("", mode, writer.get(), nullptr, nullptr, write, framing));
}

std::string sample_text(size_t size)
{
    static const char words[] = "the quick brown fox jumps over the lazy dog 0123456789\n";
    std::string text;
    text.reserve(size);
    for (size_t i = 0; text.size() < size; ++i)
        text += words[(i * 7 + i / 13) % (sizeof words - 1)];
    return text;
}

std::string sample_random(size_t size)
{
    std::mt19937 generator(12345);
    std::string bytes(size, '\0');
    for (char &c : bytes)
        c = static_cast<char>(generator() & 0xff);
    return bytes;
}

std::string Member::header() const
{
    std::string h = {'\x1f', '\x8b', static_cast<char>(method), static_cast<char>(flags), 1, 2, 3, 4, 0, 3};
    if (flags & 0x04) {
        h += static_cast<char>(extra.size() & 0xff);
        h += static_cast<char>(extra.size() >> 8);
        h += extra;
    }
    if (flags & 0x08)
        h += name + '\0';
    if (flags & 0x10)
        h += comment + '\0';
    if (flags & 0x02)
        h += "\x12\x34"; // not verified by readers that skip it
    return h;
}

std::string Member::bytes() const
{
    std::string out = header() + raw_deflate(data);
    put_u32le(out, crc_of(data) ^ crcXor);
    put_u32le(out, static_cast<uint32_t>(data.size()) ^ sizeXor);
    return out;
}

ReadOutcome read_all(CompressedStream *stream, uint32_t piece)
{
    ReadOutcome outcome;
    std::vector<char> buffer(piece);
    for (;;) {
        const int32_t n = cs_read(stream, buffer.data(), piece);
        if (n > 0) {
            outcome.data.append(buffer.data(), static_cast<size_t>(n));
            continue;
        }
        // A read that met an error answers what it delivered, possibly nothing;
        // the error shows as -1 from the next read on.
        if (n == 0 && cs_failed(stream))
            continue;
        outcome.last = n;
        break;
    }
    outcome.status = stream->status;
    outcome.eof = cs_eof(stream) != 0;
    return outcome;
}
