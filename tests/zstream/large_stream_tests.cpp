// Streams past 2 GiB and 4 GiB: every seek is decided on the true position, and
// Position shows it in its 32-bit form. Cheap cases start a stream's position just
// below a boundary; the end-to-end cases really go there, over zeros, which deflate
// and inflate fast.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "index.h"
#include "zstream_data.h"
#include "zstream_support.h"

using namespace plughost;

namespace {

constexpr uint64_t k2GiB = uint64_t{1} << 31;
constexpr uint64_t k4GiB = uint64_t{1} << 32;
constexpr uint64_t k1GiB = uint64_t{1} << 30;

// How far the end-to-end cases go: 4 (past 4 GiB), 2 (past 2 GiB only) or 0 (not
// at all). Past 4 GiB takes a few seconds natively; under the sanitizers and on
// Windows past 2 GiB is enough, and so it is under an emulator (KP_EMULATED), where
// the same bytes take several times as long. KP_LARGE_STREAMS sets the reach.
int large_stream_reach()
{
    if (const char *set = std::getenv("KP_LARGE_STREAMS"))
        return std::atoi(set);
    if (std::getenv("KP_EMULATED"))
        return 2;
#if defined(_WIN32) || defined(__SANITIZE_ADDRESS__)
    return 2;
#else
    return 4;
#endif
}

// Position as a reader shows it: -1 while the remainder modulo 2^32 has its top bit.
int32_t reader_shows(uint64_t p)
{
    const uint32_t low = static_cast<uint32_t>(p);
    return low > INT32_MAX ? -1 : static_cast<int32_t>(low);
}

// Position, UncompressedSize and CompressedSize as a writer shows them.
int32_t writer_shows(uint64_t p) { return static_cast<int32_t>(static_cast<uint32_t>(p)); }

int32_t last_error(const Object &stream) { return stream.call<int32_t>(kLastError); }

std::string read_exactly(const Object &reader, int32_t count) { return reader.call<String>(kRead, count).str(); }

// The engine's record beneath a stream object, for moving its position alone.
CompressedStream *engine_of(const Object &stream)
{
    auto *object = static_cast<char *>(static_cast<void *>(stream.get()));
    return reinterpret_cast<ZStreamData *>(object + Host::kInstanceOffset)->stream;
}

// A writer that keeps only what a multi-gigabyte member needs checked: its size,
// its first and its last bytes.
class CountingWriter : public ObjectBase {
public:
    CountingWriter() : ObjectBase("CountingWriter", {"IBinaryStreamWriter"}) {}
    PluginRoutine interface_routine(std::string_view interfaceName, std::string_view routineName) override
    {
        if (!implements(interfaceName) || routineName != "Write")
            return nullptr;
        return reinterpret_cast<PluginRoutine>(
            +[](HostObject self, HostString s) { object_cast<CountingWriter>(self)->take(text_of(s)); });
    }
    void take(std::string_view bytes)
    {
        count += bytes.size();
        if (head.size() < 10)
            head.append(bytes.substr(0, 10 - head.size()));
        tail.append(bytes);
        if (tail.size() > 8)
            tail.erase(0, tail.size() - 8);
    }
    uint64_t count = 0;
    std::string head, tail;
};

// CRC-32 of `count` zero bytes after `crc`.
uint32_t crc_of_zeros(uint32_t crc, uint64_t count)
{
    static const std::vector<unsigned char> zeros(1 << 20);
    while (count > 0) {
        const uInt piece = static_cast<uInt>(count < zeros.size() ? count : zeros.size());
        crc = static_cast<uint32_t>(crc32(crc, zeros.data(), piece));
        count -= piece;
    }
    return crc;
}

uint32_t crc_of_text(uint32_t crc, const std::string &text)
{
    return static_cast<uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef *>(text.data()), static_cast<uInt>(text.size())));
}

// A gzip member of 1 GiB of zeros, deflated at level 1, whose output inflates
// fastest. Made once per program.
const std::string &gigabyte_of_zeros()
{
    static const std::string member = [] {
        z_stream z{};
        deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        static const std::vector<unsigned char> zeros(1 << 20);
        std::string out = {'\x1f', '\x8b', 8, 0, 0, 0, 0, 0, 0, 3};
        std::vector<unsigned char> piece(1 << 16);
        for (uint64_t left = k1GiB; left > 0 || z.avail_in > 0;) {
            if (z.avail_in == 0 && left > 0) {
                z.next_in = zeros.data();
                z.avail_in = static_cast<uInt>(zeros.size());
                left -= zeros.size();
            }
            z.next_out = piece.data();
            z.avail_out = static_cast<uInt>(piece.size());
            deflate(&z, Z_NO_FLUSH);
            out.append(reinterpret_cast<char *>(piece.data()), piece.size() - z.avail_out);
        }
        int err = Z_OK;
        while (err != Z_STREAM_END) {
            z.next_out = piece.data();
            z.avail_out = static_cast<uInt>(piece.size());
            err = deflate(&z, Z_FINISH);
            out.append(reinterpret_cast<char *>(piece.data()), piece.size() - z.avail_out);
        }
        deflateEnd(&z);
        put_u32le(out, crc_of_zeros(0, k1GiB));
        put_u32le(out, static_cast<uint32_t>(k1GiB));
        return out;
    }();
    return member;
}

// The text between the gigabytes of zeros: member i starts at i * (1 GiB + 1000).
std::string marker_text(int i)
{
    return "text member " + std::to_string(i) + ": " + sample_text(1000).substr(0, 1000 - 15);
}
constexpr uint64_t kStride = k1GiB + 1000;

// Writes `bytes` at `offset` of a file, which stays sparse below it.
void write_at(const std::string &path, uint64_t offset, const std::string &bytes)
{
    FILE *f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
#if defined(_WIN32)
    ASSERT_EQ(_fseeki64(f, static_cast<int64_t>(offset), SEEK_SET), 0);
#else
    ASSERT_EQ(fseeko(f, static_cast<off_t>(offset), SEEK_SET), 0);
#endif
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(std::fclose(f), 0);
}

using LargeStreamTest = ZStreamTest;

} // namespace

// From a position just below each boundary: the reader's relative seeks cross it,
// an absolute seek below the position goes back, and Position shows the 32-bit form.
TEST_F(LargeStreamTest, ReaderSeeksFromJustBelowEachBoundary)
{
    const std::string data = sample_text(100000);
    TempPath path(".gz");
    write_file(path.str(), gzip_member(data));
    for (uint64_t start : {k2GiB - 1000, k4GiB - 1000}) {
        SCOPED_TRACE(start);
        Object r = host.create("ZStreamReader", kReaderFromFile, host.folder_item(path.str()));
        engine_of(r)->position = start;
        EXPECT_EQ(read_exactly(r, 500), data.substr(0, 500));
        EXPECT_EQ(r.get<int32_t>("Position"), reader_shows(start + 500));

        r.call(kSeek, 2000, true);
        EXPECT_EQ(last_error(r), 0) << "a good seek, whatever Position shows";
        EXPECT_EQ(r.get<int32_t>("Position"), reader_shows(start + 2500));
        EXPECT_EQ(read_exactly(r, 10), data.substr(2500, 10));

        r.call(kSeek, 100, false);
        EXPECT_EQ(last_error(r), 0) << "below the position: back to the start and forward";
        EXPECT_EQ(r.get<int32_t>("Position"), 100);
        EXPECT_EQ(read_exactly(r, 10), data.substr(100, 10));
    }
}

// A writer cannot go back: absolute targets below its position are refused and
// write nothing, whatever the 32-bit form of the position; forward seeks write zeros.
TEST_F(LargeStreamTest, WriterSeeksFromJustBelowEachBoundary)
{
    for (uint64_t start : {k2GiB - 1000, k4GiB - 1000}) {
        SCOPED_TRACE(start);
        Object sink = host.make<ScriptedWriter>();
        Object w = host.create("ZStreamWriter", kWriterToChannel, sink);
        engine_of(w)->position = start;
        w.call(kWrite, host.string("0123456789"));
        EXPECT_EQ(w.get<int32_t>("Position"), writer_shows(start + 10));
        w.call(kSeek, 2000, true);
        EXPECT_EQ(last_error(w), 0);
        EXPECT_EQ(w.get<int32_t>("Position"), writer_shows(start + 2010));

        for (int32_t backward : {100, INT32_MAX}) {
            w.call(kSeek, backward, false);
            EXPECT_EQ(last_error(w), -1) << backward;
            EXPECT_EQ(w.get<int32_t>("Position"), writer_shows(start + 2010)) << backward;
            EXPECT_EQ(w.get<int32_t>("UncompressedSize"), writer_shows(start + 2010)) << backward;
        }
        w.call("Close");
        EXPECT_EQ(last_error(w), 0);
        EXPECT_EQ(w.get<int32_t>("UncompressedSize"), writer_shows(start + 2010));

        const std::string &out = sink.as<ScriptedWriter>()->data;
        // Gigabytes of zeros written by mistake would still be small here, but not
        // once inflated.
        ASSERT_GT(out.size(), 18u);
        ASSERT_LT(out.size(), 1000u);
        EXPECT_EQ(u32le_at(out, out.size() - 4), static_cast<uint32_t>(start + 2010)) << "the trailer's size";
        std::string back;
        ASSERT_TRUE(raw_inflate(out.substr(10, out.size() - 18), &back));
        EXPECT_EQ(back, "0123456789" + std::string(2000, '\0'));
    }
}

// Input passed through is addressed by 64-bit file offsets: marks past 2 GiB and
// 4 GiB in a sparse file are reached by relative seeks and read back.
TEST_F(LargeStreamTest, PassThroughReachesOffsetsPast4GiB)
{
    TempPath path;
    write_file(path.str(), std::string(16, '\0')); // not gzip: passed through
    write_at(path.str(), k2GiB + 5, "past 2 GiB");
    write_at(path.str(), k4GiB + 5, "past 4 GiB");
    Object r = host.create("ZStreamReader", kReaderFromFile, host.folder_item(path.str()));

    r.call(kSeek, INT32_MAX, false);
    r.call(kSeek, 6, true);
    EXPECT_EQ(last_error(r), 0);
    EXPECT_EQ(r.get<int32_t>("Position"), -1);
    EXPECT_EQ(read_exactly(r, 10), "past 2 GiB");

    r.call(kSeek, static_cast<int32_t>(k4GiB + 5 - (k2GiB + 15)), true);
    EXPECT_EQ(last_error(r), 0);
    EXPECT_EQ(r.get<int32_t>("Position"), 5);
    EXPECT_EQ(read_exactly(r, 10), "past 4 GiB");
    EXPECT_EQ(read_exactly(r, 10), "");

    r.call(kSeek, 3, false);
    EXPECT_EQ(last_error(r), 0);
    EXPECT_EQ(read_exactly(r, 2), std::string(2, '\0'));
    EXPECT_EQ(r.get<int32_t>("Position"), 5);
}

// A reader over members of 1 GiB of zeros with a text member before, between and
// after them: seeks past 2 GiB (and 4 GiB) land on the right text, and a backward
// seek from there, to a target near or far, rereads from the start.
TEST_F(LargeStreamTest, ReaderPastTheBoundariesEndToEnd)
{
    const int reach = large_stream_reach();
    if (reach < 2)
        GTEST_SKIP() << "KP_LARGE_STREAMS=" << reach << " leaves out streams past 2 GiB";
    const int zeroMembers = reach >= 4 ? 4 : 2;
    TempPath path(".gz");
    {
        std::string file = gzip_member(marker_text(0));
        for (int i = 1; i <= zeroMembers; ++i)
            file += gigabyte_of_zeros() + gzip_member(marker_text(i));
        write_file(path.str(), file);
    }
    Object r = host.create("ZStreamReader", kReaderFromFile, host.folder_item(path.str()));
    EXPECT_EQ(read_exactly(r, 1000), marker_text(0));

    // To text member 2, past 2 GiB, as the host can say it: absolute, then relative.
    r.call(kSeek, INT32_MAX, false);
    EXPECT_EQ(r.get<int32_t>("Position"), INT32_MAX);
    r.call(kSeek, static_cast<int32_t>(2 * kStride - INT32_MAX), true);
    EXPECT_EQ(last_error(r), 0);
    EXPECT_EQ(r.get<int32_t>("Position"), -1);
    EXPECT_EQ(read_exactly(r, 1000), marker_text(2));

    r.call(kSeek, 100, false);
    EXPECT_EQ(last_error(r), 0);
    EXPECT_EQ(r.get<int32_t>("Position"), 100);
    EXPECT_EQ(read_exactly(r, 50), marker_text(0).substr(100, 50));

    // Back again past 2 GiB, then to the largest absolute target, which lies below.
    r.call(kSeek, INT32_MAX, false);
    r.call(kSeek, static_cast<int32_t>(2 * kStride + 1000 - INT32_MAX), true);
    EXPECT_EQ(r.get<int32_t>("Position"), -1);
    r.call(kSeek, INT32_MAX, false);
    EXPECT_EQ(last_error(r), 0);
    EXPECT_EQ(r.get<int32_t>("Position"), INT32_MAX);
    EXPECT_EQ(read_exactly(r, 1), std::string(1, '\0'));

    if (reach >= 4) {
        r.call(kSeek, INT32_MAX, true);
        r.call(kSeek, static_cast<int32_t>(4 * kStride - (k4GiB - 1)), true);
        EXPECT_EQ(last_error(r), 0);
        EXPECT_EQ(r.get<int32_t>("Position"), static_cast<int32_t>(4 * kStride - k4GiB));
        EXPECT_EQ(read_exactly(r, 1000), marker_text(4));
        EXPECT_EQ(read_exactly(r, 1000), "");
        EXPECT_EQ(last_error(r), 0);
        EXPECT_TRUE(r.call<bool>(kEOF));
        r.call(kSeek, 100, false);
        EXPECT_EQ(last_error(r), 0);
        EXPECT_EQ(read_exactly(r, 50), marker_text(0).substr(100, 50));
    }
    // The seeks back restarted at access points, which stay within their bound.
    const CsIndex &index = *engine_of(r)->index;
    EXPECT_EQ(index.memberStartCount, static_cast<uint32_t>(2 * zeroMembers));
    EXPECT_GT(index.pointCount, 0u);
    EXPECT_LE(index.pointCount, kMaxPoints);
}

// A writer taken past 2 GiB (and 4 GiB) by forward seeks: backward seeks are refused
// and write nothing, and the member it closes is whole, with the right trailer.
TEST_F(LargeStreamTest, WriterPastTheBoundariesEndToEnd)
{
    const int reach = large_stream_reach();
    if (reach < 2)
        GTEST_SKIP() << "KP_LARGE_STREAMS=" << reach << " leaves out streams past 2 GiB";
    Object sink = host.make<CountingWriter>();
    Object w = host.create("ZStreamWriter", kWriterToChannel, sink);
    uint64_t p = 0;
    uint32_t crc = 0;
    auto write = [&](const std::string &text) {
        w.call(kWrite, host.string(text));
        p += text.size();
        crc = crc_of_text(crc, text);
    };
    auto expect_at = [&](const char *where) {
        EXPECT_EQ(w.get<int32_t>("Position"), writer_shows(p)) << where;
        EXPECT_EQ(w.get<int32_t>("UncompressedSize"), writer_shows(p)) << where;
    };
    auto expect_refused = [&](int32_t target, const char *where) {
        w.call(kSeek, target, false);
        EXPECT_EQ(last_error(w), -1) << where << ", to " << target;
        expect_at(where);
    };

    write("head");
    w.call(kSeek, INT32_MAX, false);
    EXPECT_EQ(last_error(w), 0);
    crc = crc_of_zeros(crc, INT32_MAX - p);
    p = INT32_MAX;
    write(std::string(101, 'x'));
    expect_at("past 2 GiB");
    expect_refused(100, "past 2 GiB");
    expect_refused(INT32_MAX, "past 2 GiB");

    if (large_stream_reach() >= 4) {
        w.call(kSeek, INT32_MAX, true);
        EXPECT_EQ(last_error(w), 0);
        crc = crc_of_zeros(crc, INT32_MAX);
        p += INT32_MAX;
        write("tail");
        expect_at("past 4 GiB");
        expect_refused(static_cast<int32_t>(p - k4GiB) + 100, "past 4 GiB");
    }

    w.call("Close");
    EXPECT_EQ(last_error(w), 0);
    const auto *got = sink.as<CountingWriter>();
    EXPECT_EQ(got->head.substr(0, 3), std::string("\x1f\x8b\x08", 3));
    ASSERT_EQ(got->tail.size(), 8u);
    EXPECT_EQ(u32le_at(got->tail, 0), crc);
    EXPECT_EQ(u32le_at(got->tail, 4), static_cast<uint32_t>(p));
    EXPECT_EQ(static_cast<uint32_t>(w.get<int32_t>("CRC")), crc);
    EXPECT_EQ(w.get<int32_t>("UncompressedSize"), writer_shows(p));
    EXPECT_EQ(w.get<int32_t>("CompressedSize"), writer_shows(got->count - 18));
}
