// The bounds of the index of access points: the halving of the points inside
// members and of the member starts, each followed by seeks that still land right.
// A spacing below the one the classes take, set on the engine directly, keeps the
// data small.
#include <zlib.h>

#include "engine_internal.h"
#include "engine_support.h"
#include "index.h"

namespace {

// A gzip member whose deflate blocks are 127 bytes of output each: memory level 1
// gives deflate room for 127 symbols a block, and Huffman coding alone makes every
// byte a symbol.
std::string member_of_small_blocks(const std::string &data)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 1, Z_HUFFMAN_ONLY), Z_OK);
    std::string deflated(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<const Bytef *>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef *>(deflated.data());
    z.avail_out = static_cast<uInt>(deflated.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    deflated.resize(z.total_out);
    deflateEnd(&z);
    std::string bytes = GzipMember{}.header() + deflated;
    put_u32le(bytes, crc_of(data));
    put_u32le(bytes, static_cast<uint32_t>(data.size()));
    return bytes;
}

std::string read_at(CompressedStream *stream, uint64_t target, uint32_t count)
{
    EXPECT_EQ(cs_move(stream, static_cast<int32_t>(target), SEEK_SET), 0) << target;
    std::string got(count, '\0');
    const int32_t n = cs_read(stream, got.data(), count);
    got.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return got;
}

using IndexBoundsTest = EngineTest;

} // namespace

TEST_F(IndexBoundsTest, The1025thPointHalvesThePointsAndDoublesTheSpacing)
{
    const std::string data = sample_text(450000);
    Stream stream = open_content(member_of_small_blocks(data));
    CsIndex &index = *stream->index;
    index.spacing = 256;
    std::string piece(128, '\0'); // a point at most per read
    uint32_t before = 0;
    bool doubled = false;
    while (cs_read(stream.get(), piece.data(), 128) > 0) {
        ASSERT_LE(index.pointCount, kMaxPoints);
        if (!doubled && index.spacing == 512) {
            doubled = true;
            EXPECT_EQ(before, kMaxPoints) << "the halving comes with the 1,025th point";
            EXPECT_EQ(index.pointCount, kMaxPoints / 2) << "which is not due at the doubled spacing";
        }
        before = index.pointCount;
    }
    ASSERT_TRUE(doubled) << index.pointCount << " points, spacing " << index.spacing;
    EXPECT_GE(index.spacing, 512u);
    for (uint32_t i = 1; i < index.pointCount; ++i)
        ASSERT_GE(index.points[i].position - index.points[i - 1].position, index.spacing) << i;
    for (uint64_t target : {449000ull, 5ull, 300000ull, 123456ull, 400000ull, 100ull}) {
        EXPECT_EQ(read_at(stream.get(), target, 1000), data.substr(target, 1000)) << target;
        EXPECT_EQ(cs_tell(stream.get()), static_cast<int32_t>(target + 1000));
    }
}

TEST_F(IndexBoundsTest, MemberStartsPastTheBoundAreHalved)
{
    const std::string one = gzip_member("member\n");
    const uint32_t members = kMaxMemberStarts + 2; // one start more than kept: the first is no point
    std::string bytes;
    bytes.reserve(one.size() * members);
    for (uint32_t i = 0; i < members; ++i)
        bytes += one;
    Stream stream = open_content(bytes);
    const ReadOutcome all = read_all(stream.get(), 65536);
    ASSERT_EQ(all.data.size(), 7u * members);
    const CsIndex &index = *stream->index;
    EXPECT_EQ(index.memberStartCount, kMaxMemberStarts / 2 + 1);
    EXPECT_EQ(index.memberStarts[index.memberStartCount - 1].position, 7u * (members - 1));
    for (uint64_t target : {7ull * 40000 + 3, 7ull * 3, 7ull * (members - 1), 7ull * 65000 + 6}) {
        EXPECT_EQ(read_at(stream.get(), target, 20), all.data.substr(target, 20)) << target;
    }
}
