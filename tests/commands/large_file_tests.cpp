// plughost past 2 GiB of file offsets on every Linux flavour, 32-bit
// included: gzip of a 3 GiB sparse file and gunzip back to a 3 GiB file, and sort
// of an input too large for the address space it is given, which must fail with
// a message rather than crash or be cut short.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "folder.h"
#include "run_command.h"

namespace fs = std::filesystem;
using namespace command_test;

namespace {

constexpr uint64_t kGiB = 1ull << 30;
constexpr uint64_t kSize = 3 * kGiB;

// Bytes at the edges a 32-bit offset gets wrong.
const std::map<uint64_t, char> kMarks = {{0, 'a'}, {(2 * kGiB) - 1, 'b'}, {2 * kGiB, 'c'}, {kSize - 1, 'd'}};

std::string skip_reason(const Folder &folder, uint64_t spaceNeeded)
{
#if defined(_WIN32)
    (void)folder;
    (void)spaceNeeded;
    return "Windows has no file size limit to hold a regression of a test this large";
#else
    std::error_code e;
    const fs::space_info space = fs::space(folder.path(), e);
    if (spaceNeeded != 0 && (e || space.available < spaceNeeded))
        return "less than " + std::to_string(spaceNeeded / kGiB) + " GiB free in " + folder.path();
    return std::string();
#endif
}

char byte_at(const std::string &path, uint64_t offset)
{
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<char>(in.get());
}

TEST(LargeFiles, GzipAndGunzipOfThreeGibibytes)
{
    Folder folder("large");
    const std::string reason = skip_reason(folder, 4 * kGiB);
    if (!reason.empty())
        GTEST_SKIP() << reason;
    folder.sparse("big", kSize, kMarks);
    Launch launch;
    launch.directory = folder.path();
    launch.fileSizeLimit = kSize + kGiB;
    launch.args = {"gzip", "big"};
    Outcome o = run_plughost(launch);
    ASSERT_EQ(o.status, 0) << o.err;
    fs::remove(folder.path("big"));

    launch.args = {"gunzip", "big.gz"};
    o = run_plughost(launch);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(fs::file_size(folder.path("big")), kSize);
    for (const auto &[offset, byte] : kMarks)
        EXPECT_EQ(byte_at(folder.path("big"), offset), byte) << "at " << offset;
}

TEST(LargeFiles, SortOfMoreThanItsAddressSpaceSaysNotEnoughMemory)
{
    Folder folder("large-sort");
    std::string reason = skip_reason(folder, 0);
#if defined(__SANITIZE_ADDRESS__)
    reason = "AddressSanitizer reserves more address space than the cap allows";
#endif
    constexpr uint64_t kCap = kGiB;
#if !defined(_WIN32)
    if (reason.empty() && !address_space_limit_holds(kCap))
        reason = "an address space limit of 1 GiB does not hold here";
    Launch probe;
    probe.args = {"--version"};
    probe.addressSpaceLimit = kCap;
    if (reason.empty() && run_plughost(probe).status != 0)
        reason = "plughost does not start under a 1 GiB address space limit here (its runner reserves more)";
#endif
    if (!reason.empty())
        GTEST_SKIP() << reason;
    folder.sparse("big", kSize, kMarks);
    Launch launch;
    launch.directory = folder.path();
    launch.addressSpaceLimit = kCap;
    launch.args = {"sort", "-o", "sorted", "big"};
    const Outcome o = run_plughost(launch);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "plughost sort: big: not enough memory\n");
    EXPECT_FALSE(folder.has("sorted"));
}

} // namespace
