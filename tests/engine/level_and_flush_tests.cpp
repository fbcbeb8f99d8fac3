// The compression level of a writing stream, and flushes that reach the file.
#include "engine_support.h"

namespace {

using LevelAndFlushTest = EngineTest;

TEST_F(LevelAndFlushTest, TheLevelComesFromTheModeAndChangesOnlyOnAWritingStream)
{
    Stream byDefault = open_file(path("default.gz"), "wb");
    EXPECT_EQ(cs_level(byDefault.get()), 6);
    Stream nine = open_file(path("nine.gz"), "wb9");
    EXPECT_EQ(cs_level(nine.get()), 9);

    EXPECT_EQ(cs_set_level(nine.get(), 1), Z_OK);
    EXPECT_EQ(cs_level(nine.get()), 1);
    EXPECT_EQ(cs_set_level(nine.get(), -1), Z_OK);
    EXPECT_EQ(cs_level(nine.get()), 6);
    for (int32_t refused : {-2, 10}) {
        EXPECT_EQ(cs_set_level(nine.get(), refused), Z_STREAM_ERROR) << refused;
        EXPECT_EQ(cs_level(nine.get()), 6) << refused;
    }

    Stream reading = open_content(gzip_member("data"), "in.gz");
    EXPECT_EQ(cs_set_level(reading.get(), 1), Z_STREAM_ERROR);
    EXPECT_EQ(cs_level(reading.get()), 6);
    EXPECT_EQ(cs_set_level(nullptr, 1), Z_STREAM_ERROR);
    EXPECT_EQ(cs_level(nullptr), 6);
}

// A file that cannot take what the flush hands it fails the flush, and the stream
// with it: what the C library held is lost.
TEST_F(LevelAndFlushTest, AFlushTheFileCannotTakeIsAFailure)
{
#ifdef _WIN32
    GTEST_SKIP() << "no file size limit";
#else
    FileSizeLimit headerOnly(10);
    Stream stream = open_file(path("full.gz"), "wb");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->status, Z_OK);
    EXPECT_EQ(cs_write(stream.get(), "short", 5), 5);
    EXPECT_EQ(cs_flush(stream.get(), Z_SYNC_FLUSH), Z_ERRNO);
    EXPECT_EQ(stream->status, Z_ERRNO);
    EXPECT_EQ(cs_set_level(stream.get(), 1), Z_ERRNO);
    EXPECT_EQ(close_stream(stream).result, Z_ERRNO);
#endif
}

} // namespace
