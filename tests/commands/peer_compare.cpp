/*
 * Runs one case in a new folder and captures what is left there, then checks two such captures
 * against each other. The start time stored with each capture lets the comparison tell times set
 * during a run from times a tool kept. Contents are compared after decompression, so two
 * compressed files match when their data does.
 */
#include "peer_compare.h"

#include <gtest/gtest.h>

#include <chrono>

#include "zlib_data.h"

namespace command_test {

PeerRun run_in_fresh_folder(const std::string &program, const std::vector<std::string> &args,
                            const std::function<void(const Folder &)> &setup, const std::string &input,
                            const std::vector<std::pair<std::string, std::string>> &environment)
{
    PeerRun run;
    // Read before the folder and its files are made, so their fresh times count as times of the
    // run.
    run.started =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    Folder folder(program.empty() ? "ours" : "theirs");
    if (setup)
        setup(folder);
    Launch launch;
    launch.args = args;
    launch.directory = folder.path();
    launch.input = input.empty() ? "" : folder.path(input);
    launch.environment = environment;
    run.outcome = program.empty() ? run_plughost(launch) : run_program(program, launch);
    run.after = folder.entries();
    return run;
}

std::string decompressed_or_same(const std::string &bytes)
{
    // The prefixes keep the forms apart: gzip data of "abc" becomes "gzip data of: abc" and does
    // not equal a plain file "abc".
    std::string data;
    if (bytes.size() >= 2 && bytes[0] == '\x1f' && bytes[1] == '\x8b' && gunzip_members(bytes, &data))
        return "gzip data of: " + data;
    if (zlib_inflate(bytes, &data))
        return "zlib data of: " + data;
    return bytes;
}

void expect_same_files(const PeerRun &ours, const PeerRun &theirs)
{
    std::vector<std::string> names;
    for (const auto &[name, entry] : ours.after)
        names.push_back(name);
    // Adds only names missing from ours, so each name is compared once.
    for (const auto &[name, entry] : theirs.after)
        if (!ours.after.count(name))
            names.push_back(name);
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        const auto o = ours.after.find(name), t = theirs.after.find(name);
        // A failed ASSERT returns from the function, so neither end iterator is dereferenced
        // below, and the names after it go unchecked.
        ASSERT_TRUE(o != ours.after.end()) << "only the peer left it";
        ASSERT_TRUE(t != theirs.after.end()) << "only plughost left it";
        EXPECT_EQ(o->second.kind, t->second.kind);
        EXPECT_EQ(o->second.mode, t->second.mode);
        EXPECT_EQ(o->second.owner, t->second.owner);
        EXPECT_EQ(o->second.group, t->second.group);
        // Two times of their runs are equal enough; a time either kept must be the same.
        const auto of_run = [](int64_t time, int64_t started) { return time >= started - 1; };
        // With a start of 1000, a time of 999 counts as the run's and 998 as kept. One kept time
        // is enough to require equality.
        if (!of_run(o->second.modified, ours.started) || !of_run(t->second.modified, theirs.started)) {
            EXPECT_EQ(o->second.modified, t->second.modified);
        }
        if (!of_run(o->second.accessed, ours.started) || !of_run(t->second.accessed, theirs.started)) {
            EXPECT_EQ(o->second.accessed, t->second.accessed);
        }
        EXPECT_EQ(decompressed_or_same(o->second.bytes), decompressed_or_same(t->second.bytes));
    }
}

} // namespace command_test
