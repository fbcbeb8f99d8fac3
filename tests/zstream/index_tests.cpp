// The index of access points: every seek answers as it does with IndexSpacing 0
// (a rewind and a skip), and IndexSpacing, BuildIndex, SaveIndex and LoadIndex.
#include <cstdio>
#include <string>
#include <vector>

#include "index.h"
#include "plugin_object.h"
#include "test_folder.h"
#include "zstream_data.h"
#include "zstream_support.h"

using namespace plughost;

namespace {

constexpr const char *kSpacing = "IndexSpacing";
constexpr const char *kBuild = "BuildIndex()";
constexpr const char *kSave = "SaveIndex(f as FolderItem)";
constexpr const char *kLoad = "LoadIndex(f as FolderItem)";
// The smallest spacing a stream accepts: 65535 is refused with -2 in
// TheSpacingTakesZeroOrASizeInRange. It gives samples of a few hundred kilobytes several points
// each, so seeks have points to choose between.
constexpr int32_t kSmallSpacing = 65536;

// Steps from the host's object to the plugin's own data by adding kInstanceOffset in bytes, hence
// the cast to char pointer first. The result is borrowed from the stream, so the Object must
// outlive its use.
CompressedStream *engine_of(const Object &stream)
{
    auto *object = static_cast<char *>(static_cast<void *>(stream.get()));
    return reinterpret_cast<ZStreamData *>(object + Host::kInstanceOffset)->stream;
}

// Returns a reference into the running engine, not a copy, so a later call sees points added or
// dropped since. It dereferences the engine and its index without a check, so call it only on an
// open stream that can keep an index.
const CsIndex &index_of(const Object &stream) { return *engine_of(stream)->index; }

// The modification time is set to the data size, so members of different sizes can be told apart
// by time as well as by name and comment. The empty member gets time 0.
GzipMember named_member(const std::string &data, const std::string &name, int level = 6)
{
    GzipMember m;
    m.data = data;
    m.level = level;
    m.flags = 0x18; // a name and a comment
    m.name = name;
    m.comment = "comment of " + name;
    m.mtime = static_cast<uint32_t>(data.size());
    return m;
}

// Four members, one of them empty, the last of bytes deflate cannot shrink, and
// trailing bytes after them that pass through.
struct Members {
    // The strings a, c and d must stay declared ahead of data and bytes, because members are
    // initialised in declaration order and both of those are built from them.
    std::string a = sample_text(400000);
    std::string c = sample_text(700000).substr(400000);
    std::string d = sample_random(5000);
    // The output expected from reading bytes to the end. The empty member b adds nothing here, so
    // a ends at 400000, c at 700000, d at 705000 and the 8 trailing bytes at 705008.
    std::string data = a + c + d + "trailing";
    std::string bytes = named_member(a, "a").bytes() + named_member("", "b").bytes() + named_member(c, "c").bytes() +
                        named_member(d, "d").bytes() + "trailing";
};

// Built on first use and then shared by the tests, which saves compressing the samples again for
// each one. It is const, so no test can change what another sees.
const Members &members()
{
    static const Members m;
    return m;
}

// What a stream answers after a seek and after the read that follows it.
struct Seen {
    int32_t seekError, position, crc;
    bool eof;
    std::string name, comment;
    int32_t time;
    std::string bytes;
    int32_t readError, positionAfter, crcAfter;
    bool eofAfter;
    // The defaulted comparison covers every field, so a field added to Seen is compared without
    // further work. It still has to be filled in seek_and_read and printed below.
    bool operator==(const Seen &) const = default;
};

// Used by the test library to print a mismatch. The bytes appear only as a count, so two results
// that differ in content alone print the same text.
std::ostream &operator<<(std::ostream &out, const Seen &s)
{
    return out << "seek " << s.seekError << " at " << s.position << " crc " << s.crc << " eof " << s.eof << " '"
               << s.name << "' '" << s.comment << "' " << s.time << ", read " << s.bytes.size() << " bytes, error "
               << s.readError << " at " << s.positionAfter << " crc " << s.crcAfter << " eof " << s.eofAfter;
}

// Seeks, records the state, reads up to 5000 bytes and records the state again. The read shows
// whether the decoder was really restored at the target, which a correct Position alone would not
// prove.
Seen seek_and_read(const Object &stream, int32_t offset, bool relative)
{
    Seen s{};
    stream.call(kSeek, offset, relative);
    // The error is taken straight after the seek and again after the read, so that a failure of
    // one is not mistaken for a failure of the other.
    s.seekError = stream.call<int32_t>(kLastError);
    s.position = stream.get<int32_t>("Position");
    s.crc = stream.get<int32_t>("CRC");
    s.eof = stream.call<bool>(kEOF);
    s.name = stream.get<String>("Name").str();
    s.comment = stream.get<String>("Comment").str();
    s.time = stream.get<int32_t>("ModificationTime");
    s.bytes = stream.call<String>(kRead, 5000).str();
    s.readError = stream.call<int32_t>(kLastError);
    s.positionAfter = stream.get<int32_t>("Position");
    s.crcAfter = stream.get<int32_t>("CRC");
    s.eofAfter = stream.call<bool>(kEOF);
    return s;
}

// The first position of an inner point past `after`.
int32_t point_past(const Object &stream, uint64_t after)
{
    const CsIndex &index = index_of(stream);
    // Takes the first match in stored order, which is the nearest point only because points are
    // kept by rising position.
    for (uint32_t i = 0; i < index.pointCount; ++i)
        if (index.points[i].position > after)
            return static_cast<int32_t>(index.points[i].position);
    // No point lies beyond the position. Callers that test for a result above 0 rely on this being
    // negative.
    return -1;
}

struct SeekCase {
    const char *kind;
    int32_t from;   // where the stream reads 100 bytes before the seek
    int32_t offset; // the seek
    bool relative;
};

// Holds a pair of streams that differ only in spacing, so the plain one serves as the reference
// for what the indexed one must answer.
class IndexTest : public ZStreamTest {
protected:
    // Both streams over the same file, read once to their end; the first keeps
    // points every kSmallSpacing bytes, the second none.
    void open_pair(const StreamInput &input, bool zstream)
    {
        indexed = zstream ? input.zstream(host) : input.zstream_reader(host);
        plain = zstream ? input.zstream(host) : input.zstream_reader(host);
        // The spacing is set before the first read because points are recorded as the data goes
        // by. The default of 1048576 is larger than the whole 705008 bytes of sample output.
        indexed.set(kSpacing, kSmallSpacing);
        plain.set(kSpacing, 0);
        read_all(indexed, 7000);
        read_all(plain, 7000);
    }

    void TearDown() override
    {
        // Releases both streams before the base class tears down, rather than leaving them to the
        // fixture's destructor, which runs after TearDown.
        indexed = Object();
        plain = Object();
        ZStreamTest::TearDown();
    }

    Object indexed, plain;
};

} // namespace

TEST_F(IndexTest, EverySeekAnswersAsWithoutTheIndex)
{
    const Members &m = members();
    StreamInput input(host, Over::File, m.bytes);
    const auto a = static_cast<int32_t>(m.a.size());
    const auto total = static_cast<int32_t>(m.data.size());
    for (bool zstream : {false, true}) {
        SCOPED_TRACE(zstream ? "ZStream" : "ZStreamReader");
        open_pair(input, zstream);
        // Guards the test itself: without enough points the indexed stream would rewind like the
        // plain one and the comparison would prove nothing. About 705008 / 65536, or ten, are to
        // be expected.
        ASSERT_GT(index_of(indexed).pointCount, 4u);
        // Four gzip members give three recorded starts.
        ASSERT_EQ(index_of(indexed).memberStartCount, 3u);
        EXPECT_EQ(index_of(plain).pointCount, 0u);
        // Points are looked up rather than computed, since their exact positions depend on where
        // the recorder could place them. The cases below need one in a and one in c.
        const int32_t point = point_past(indexed, 200000);
        const int32_t pointInC = point_past(indexed, static_cast<uint64_t>(a) + 100000);
        // Offsets are absolute unless the last field is true. The relative case reads 300000 to
        // 300100 and then moves back 250000, landing at 50100. The last member's start is 705008 -
        // 5008 = 700000, and total - 3 falls inside the trailing text.
        const std::vector<SeekCase> cases = {
            {"backward inside a member", 300000, 150000, false},
            {"backward by a relative seek", 300000, -250000, true},
            {"backward into the first bytes", 300000, 10, false},
            {"backward into another member", a + 200000, 123457, false},
            {"forward past points", 100, a + 250000, false},
            {"forward before the next point", point - 1000, point - 10, false},
            {"into another member", 1000, a + 5, false},
            {"at a point exactly", 1000, point, false},
            {"at a point exactly, backward", a + 250000, pointInC, false},
            {"at a member start", 1000, a, false},
            {"at the last member's start", 1000, total - 5008, false},
            {"into the trailing bytes", 1000, total - 3, false},
            {"at the end", 1000, total, false},
            {"past the end", 1000, total + 1, false},
            {"past the end, from near it", total - 200, total + 100000, false},
        };
        for (const SeekCase &c : cases) {
            SCOPED_TRACE(c.kind);
            // Brings both streams to the same position first. The cases share one pair of streams,
            // so each would otherwise start wherever the previous one ended.
            for (const Object *stream : {&indexed, &plain}) {
                stream->call(kSeek, c.from, false);
                stream->call<String>(kRead, 100);
            }
            const Seen withIndex = seek_and_read(indexed, c.offset, c.relative);
            EXPECT_EQ(withIndex, seek_and_read(plain, c.offset, c.relative));
            // A relative seek counts from the position after the 100 bytes just read, not from
            // c.from.
            const int32_t target = c.relative ? c.from + 100 + c.offset : c.offset;
            // Targets past the end are compared only between the two streams, because substr
            // throws when its start exceeds the size. A target equal to total is fine and yields
            // an empty string.
            if (target <= total) {
                EXPECT_EQ(withIndex.bytes, m.data.substr(static_cast<size_t>(target), 5000));
            }
        }
    }
}

TEST_F(IndexTest, ADamagedMemberAfterTheTargetStillFailsAtItsEnd)
{
    const Members &m = members();
    GzipMember bad = named_member(m.c, "c");
    // Spoils the check value and leaves the compressed data intact, so the member's output is
    // right up to its last byte and only the check at its end can fail.
    bad.crcXor = 1;
    StreamInput input(host, Over::File, named_member(m.a, "a").bytes() + bad.bytes());
    indexed = input.zstream_reader(host);
    plain = input.zstream_reader(host);
    indexed.set(kSpacing, kSmallSpacing);
    plain.set(kSpacing, 0);
    // 400000 + 300000 - 1000 = 699000, inside the damaged member but before its check.
    const auto nearEnd = static_cast<int32_t>(m.a.size() + m.c.size() - 1000);
    for (const Object *stream : {&indexed, &plain}) {
        stream->call(kSeek, nearEnd, false); // records points up to there, short of the check
        EXPECT_EQ(stream->call<int32_t>(kLastError), 0);
        // Going back first makes the next seek a forward one, from 1000 to 649000, which passes
        // the points recorded on the way to 699000.
        stream->call(kSeek, 1000, false);
        stream->call(kSeek, nearEnd - 50000, false); // forward past points of the damaged member
        // All the remaining output, 700000 - 649000 = 51000 bytes, is delivered before the error
        // is reported.
        EXPECT_EQ(read_to_eof(*stream).size(), 51000u);
        EXPECT_EQ(stream->call<int32_t>(kLastError), Z_DATA_ERROR);
    }
    // Confirms that points exist inside the damaged member, so the indexed stream had something to
    // jump to there.
    EXPECT_GT(point_past(indexed, m.a.size()), 0);
}

// A member stored as deflate writes it, so that a byte changed inside it changes
// only its output: the jump reads on past the change to the CRC check.
TEST_F(IndexTest, ACrcFailureInsideAMemberIsFoundAfterAJump)
{
    const std::string data = sample_text(600000);
    std::string bytes = gzip_member(data, 0);
    StreamInput input(host, Over::File, bytes);
    for (bool withIndex : {true, false}) {
        SCOPED_TRACE(withIndex ? "indexed" : "without index");
        // Each pass gets its own file, because the pass overwrites it with the changed bytes.
        TempPath path(".gz");
        write_file(path.str(), bytes);
        Object r = host.create("ZStreamReader", kReaderFromFile, host.folder_item(path.str()));
        r.set(kSpacing, withIndex ? kSmallSpacing : 0);
        // Decodes most of the intact file, which records points when the spacing is not 0.
        r.call(kSeek, 590000, false);
        // One check for both passes: with the index a point must lie before the later target of
        // 300000, and without it point_past gives -1 and the right side is false.
        EXPECT_EQ(withIndex, point_past(r, 0) > 0 && point_past(r, 0) < 300000);
        std::string changed = bytes;
        // Level 0 output is slightly longer than its data, so this byte lies a little past 500000:
        // after the 100 bytes read at 300000 and before the end. Flipping a bit keeps the file
        // size, so the change cannot be noticed by size.
        changed[bytes.size() - 100000] ^= 0x20; // in the stored data past the points
        write_file(path.str(), changed);
        r.call(kSeek, 300000, false);
        EXPECT_EQ(r.call<int32_t>(kLastError), 0);
        EXPECT_EQ(r.call<String>(kRead, 100).str(), data.substr(300000, 100));
        // The output is not compared, since it holds the changed byte. What matters is that
        // reading on reaches the check, which requires a running CRC that is correct from the jump
        // onward.
        read_to_eof(r);
        EXPECT_EQ(r.call<int32_t>(kLastError), Z_DATA_ERROR);
    }
}

TEST_F(IndexTest, AnInputOfAnotherSizeIsReadAgainFromTheStart)
{
    const std::string data = sample_text(500000);
    TempPath path(".gz");
    write_file(path.str(), gzip_member(data));
    Object r = host.create("ZStreamReader", kReaderFromFile, host.folder_item(path.str()));
    r.set(kSpacing, kSmallSpacing);
    read_all(r, 4096);
    ASSERT_GT(index_of(r).pointCount, 0u);
    // Four bytes more change the file's size but not the first 500000 bytes of output, so the
    // expected data stays valid while the recorded points no longer belong to this input.
    write_file(path.str(), gzip_member(data) + "more");
    r.call(kSeek, 400000, false);
    EXPECT_EQ(r.call<int32_t>(kLastError), 0);
    EXPECT_EQ(r.call<String>(kRead, 100).str(), data.substr(400000, 100));
    // A second backward seek, now with the size unchanged since the last one, must work from what
    // was recorded after the restart.
    r.call(kSeek, 200000, false);
    EXPECT_EQ(r.call<String>(kRead, 100).str(), data.substr(200000, 100));
    EXPECT_GT(index_of(r).pointCount, 0u) << "recorded again from the rewind on";
}

TEST_F(IndexTest, TheSpacingTakesZeroOrASizeInRange)
{
    StreamInput input(host, Over::File, gzip_member(sample_text(1000)));
    for (bool zstream : {false, true}) {
        Object s = zstream ? input.zstream(host) : input.zstream_reader(host);
        EXPECT_EQ(s.get<int32_t>(kSpacing), 1048576);
        // The steps run in order on one stream, so after a refused value the property keeps the
        // last accepted one. The accepted sizes run from 65536 to 1 << 30, both included, and 0
        // stands apart: 1 is refused although 0 is not.
        const struct {
            int32_t value;
            int32_t error;
            int32_t after;
        } steps[] = {{65536, 0, 65536},
                     {65535, -2, 65536},
                     {1 << 30, 0, 1 << 30},
                     {(1 << 30) + 1, -2, 1 << 30},
                     {-1, -2, 1 << 30},
                     {0, 0, 0},
                     {1, -2, 0},
                     {INT32_MAX, -2, 0},
                     {1048576, 0, 1048576}};
        for (const auto &step : steps) {
            SCOPED_TRACE(step.value);
            s.set(kSpacing, step.value);
            // An accepted value also resets the error to 0, as the step after 65535 shows.
            EXPECT_EQ(s.call<int32_t>(kLastError), step.error);
            EXPECT_EQ(s.get<int32_t>(kSpacing), step.after);
        }
    }
}

TEST_F(IndexTest, SettingASpacingKeepsThePointsAndZeroDropsThem)
{
    StreamInput input(host, Over::File, gzip_member(sample_text(600000)));
    Object r = input.zstream_reader(host);
    r.set(kSpacing, kSmallSpacing);
    read_all(r, 4096);
    const uint32_t points = index_of(r).pointCount;
    ASSERT_GT(points, 4u);
    // A wider spacing does not thin out points already recorded at 65536.
    r.set(kSpacing, 1 << 20);
    EXPECT_EQ(index_of(r).pointCount, points);
    // Zero empties the index at once, without waiting for a read or a seek.
    r.set(kSpacing, 0);
    EXPECT_EQ(index_of(r).pointCount, 0u);
}

// A stream that cannot keep an index answers 0 and refuses the rest with -2.
TEST_F(IndexTest, StreamsWithoutAnIndexRefuseItsMembers)
{
    StreamInput channel(host, Over::Channel, gzip_member(sample_text(1000)));
    StreamInput passed(host, Over::File, "not gzip at all");
    TempPath written(".gz");
    TempPath indexFile(".idx");
    Object item = host.folder_item(indexFile.str());
    StreamInput gzip(host, Over::File, gzip_member(sample_text(1000)));
    Object closed = gzip.zstream_reader(host);
    closed.call("Close");
    const std::vector<std::pair<const char *, Object>> streams = {
        {"over a reader object", channel.zstream_reader(host)},
        {"passing input through", passed.zstream_reader(host)},
        {"a ZStream passing input through", passed.zstream(host)},
        {"writing", host.create("ZStream", kOverFile, host.folder_item(written.str()), true)},
        {"closed", closed},
    };
    for (const auto &[what, s] : streams) {
        SCOPED_TRACE(what);
        EXPECT_EQ(s.get<int32_t>(kSpacing), 0);
        s.set(kSpacing, 65536);
        EXPECT_EQ(s.call<int32_t>(kLastError), Z_STREAM_ERROR);
        EXPECT_EQ(s.get<int32_t>(kSpacing), 0);
        // SaveIndex and LoadIndex take the same argument and so share the loop. The index file
        // does not exist, yet loading gives Z_STREAM_ERROR and not the 1 of a file that cannot be
        // opened, so the stream is checked before the file.
        for (const char *method : {kSave, kLoad}) {
            s.call(method, item);
            EXPECT_EQ(s.call<int32_t>(kLastError), Z_STREAM_ERROR);
        }
        s.call(kBuild);
        EXPECT_EQ(s.call<int32_t>(kLastError), Z_STREAM_ERROR);
        // A refused save must not leave an empty file behind.
        EXPECT_FALSE(file_exists(indexFile.str()));
    }
}

TEST_F(IndexTest, BuildIndexRecordsEveryPointAndReturns)
{
    const Members &m = members();
    StreamInput input(host, Over::File, m.bytes);
    Object r = input.zstream_reader(host);
    r.set(kSpacing, kSmallSpacing);
    // Starts from a position other than 0, so that returning to it differs from a plain rewind.
    r.call(kSeek, 12345, false);
    r.call(kBuild);
    EXPECT_EQ(r.call<int32_t>(kLastError), 0);
    EXPECT_EQ(r.get<int32_t>("Position"), 12345);
    // The later members' starts and a point past 600000 show that the build read on far beyond the
    // position it returned to.
    EXPECT_EQ(index_of(r).memberStartCount, 3u);
    EXPECT_GT(point_past(r, m.a.size() + 200000), 0);
    // The build ran through members b, c and d, so the header fields must be put back along with
    // the position.
    EXPECT_EQ(r.get<String>("Name").str(), "a");
    EXPECT_EQ(r.call<String>(kRead, 100).str(), m.data.substr(12345, 100));
}

TEST_F(IndexTest, BuildIndexStopsWhereTheReadFails)
{
    const std::string data = sample_text(300000);
    const std::string whole = gzip_member(data);
    // Removes the 8 byte gzip trailer and the last 12 bytes of compressed data, so the input ends
    // in the middle of the deflate stream.
    StreamInput input(host, Over::File, whole.substr(0, whole.size() - 20));
    Object r = input.zstream_reader(host);
    Object plain = input.zstream_reader(host);
    r.call(kBuild);
    // An ordinary read to the same break supplies the expected error and position. On failure
    // BuildIndex stays where the read stopped instead of returning to its start.
    read_all(plain, 4096);
    EXPECT_EQ(r.call<int32_t>(kLastError), plain.call<int32_t>(kLastError));
    // Without this, two streams that both reported success would pass the comparison above.
    EXPECT_NE(r.call<int32_t>(kLastError), 0);
    EXPECT_EQ(r.get<int32_t>("Position"), plain.get<int32_t>("Position"));
    EXPECT_TRUE(r.call<bool>(kEOF));
}

TEST_F(IndexTest, ASavedIndexGivesANewStreamTheSameSeeks)
{
    const Members &m = members();
    StreamInput input(host, Over::File, m.bytes);
    TempPath indexFile(".idx");
    Object item = host.folder_item(indexFile.str());
    // The index is built by a ZStream and loaded by a ZStreamReader, so the saved form has to
    // serve both classes.
    Object built = input.zstream(host);
    built.set(kSpacing, kSmallSpacing);
    built.call(kBuild);
    built.call(kSave, item);
    EXPECT_EQ(built.call<int32_t>(kLastError), 0);

    Object loaded = input.zstream_reader(host);
    loaded.call(kLoad, item);
    EXPECT_EQ(loaded.call<int32_t>(kLastError), 0);
    // The spacing comes from the file and replaces the default the new stream began with.
    EXPECT_EQ(loaded.get<int32_t>(kSpacing), kSmallSpacing);
    EXPECT_EQ(index_of(loaded).pointCount, index_of(built).pointCount);
    EXPECT_EQ(index_of(loaded).memberStartCount, 3u);
    // The targets go forward and backward, hit the start of c exactly at 400000, and end with
    // 1050000, which is past the 705008 bytes of output.
    for (int32_t target : {600000, 5, 123456, static_cast<int32_t>(m.a.size()), 1050000}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(seek_and_read(loaded, target, false), seek_and_read(built, target, false));
    }
    // The loaded stream recorded nothing: its seeks restarted at loaded points.
    EXPECT_EQ(index_of(loaded).pointCount, index_of(built).pointCount);
}

TEST_F(IndexTest, AnIndexFileThatDoesNotFitIsRefused)
{
    const std::string data = sample_text(700000);
    const std::string bytes = gzip_member(data);
    TempPath input(".gz");
    write_file(input.str(), bytes);
    TempPath indexFile(".idx");
    {
        // The inner scope releases this stream before the cases below rewrite both files.
        Object built = host.create("ZStreamReader", kReaderFromFile, host.folder_item(input.str()));
        built.set(kSpacing, kSmallSpacing);
        built.call(kBuild);
        built.call(kSave, host.folder_item(indexFile.str()));
        ASSERT_EQ(built.call<int32_t>(kLastError), 0);
    }
    const std::string saved = read_file(indexFile.str());
    std::string damaged = saved;
    damaged[saved.size() / 2] ^= 1;
    std::string tooMany = saved;
    // Index 41 is the second byte of the count stored at 40 to 43, low byte first, so 0x10 there
    // adds 16 * 256 = 4096.
    tooMany[44 - 4 + 1] = 0x10; // the point count, 4096 and more
    std::string longWindow = saved;
    // Index 90 is the third byte of a length that starts at 88, so 1 there adds 65536, more than
    // deflate's largest window of 32768 bytes.
    longWindow[44 + 44 + 2] = 0x01; // the first window's length, 65536 and more
    // The first case shows that the saved file loads, so the refusals come from each change. The
    // two cases that alter the input's first or last bytes keep its length, so comparing sizes
    // alone would not refuse them.
    const struct {
        const char *what;
        std::string file;
        std::string input; // what the stream reads
        int32_t error;
    } cases[] = {
        {"the index as saved", saved, bytes, 0},
        {"cut short", saved.substr(0, saved.size() - 1), bytes, Z_DATA_ERROR},
        {"cut inside a window", saved.substr(0, saved.size() / 2), bytes, Z_DATA_ERROR},
        {"empty", "", bytes, Z_DATA_ERROR},
        {"with a byte more", saved + "x", bytes, Z_DATA_ERROR},
        {"a changed byte", damaged, bytes, Z_DATA_ERROR},
        {"too many points", tooMany, bytes, Z_DATA_ERROR},
        {"a window too long", longWindow, bytes, Z_DATA_ERROR},
        {"another input", saved, gzip_member(sample_random(700000)), Z_DATA_ERROR},
        {"the input grown", saved, bytes + gzip_member("x"), Z_DATA_ERROR},
        {"the input's last byte changed", saved, bytes.substr(0, bytes.size() - 1) + "\x7f", Z_DATA_ERROR},
        {"the input's first bytes changed", saved, gzip_member(data, 6, 0x08).substr(0, bytes.size()), Z_DATA_ERROR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(input.str(), c.input);
        write_file(indexFile.str(), c.file);
        Object r = host.create("ZStreamReader", kReaderFromFile, host.folder_item(input.str()));
        // Differs from both the default 1048576 and the saved 65536, so the check below can tell a
        // kept value from a loaded or a reset one.
        r.set(kSpacing, 131072);
        r.call(kLoad, host.folder_item(indexFile.str()));
        EXPECT_EQ(r.call<int32_t>(kLastError), c.error);
        EXPECT_EQ(r.get<int32_t>(kSpacing), c.error == 0 ? kSmallSpacing : 131072) << "unchanged when refused";
        // A refused file must leave no points at all, even if the damage lies after entries that
        // were readable.
        EXPECT_EQ(index_of(r).pointCount != 0, c.error == 0);
    }
}

// Failure to open gives 1, which sets it apart from the negative zlib codes used for a bad index
// file or a stream that cannot keep an index.
TEST_F(IndexTest, AnIndexFileThatCannotBeOpenedIsOne)
{
    StreamInput input(host, Over::File, gzip_member(sample_text(1000)));
    Object r = input.zstream_reader(host);
    TestFolder folder("kp-index");
    r.call(kLoad, host.folder_item(folder.path("missing.idx")));
    EXPECT_EQ(r.call<int32_t>(kLastError), 1);
    // The parent folders do not exist, and saving does not create them.
    r.call(kSave, host.folder_item(folder.path("no/such/folder.idx")));
    EXPECT_EQ(r.call<int32_t>(kLastError), 1);
    // The path exists but is a folder, so it cannot be opened for writing.
    r.call(kSave, host.folder_item(folder.str()));
    EXPECT_EQ(r.call<int32_t>(kLastError), 1);
}
