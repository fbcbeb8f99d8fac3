// Running plughost and a peer tool on the same case, each in a fresh folder, and
// comparing what they leave behind.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "folder.h"
#include "run_command.h"

namespace command_test {

struct PeerRun {
    Outcome outcome;
    std::map<std::string, Entry> after;
    int64_t started = 0; // seconds, when the folder was set up
};

// Sets up a fresh folder, runs plughost (empty `program`) or `program` there with
// standard input from the folder's file `input` (empty: none), and records the folder.
PeerRun run_in_fresh_folder(const std::string &program, const std::vector<std::string> &args,
                            const std::function<void(const Folder &)> &setup, const std::string &input,
                            const std::vector<std::pair<std::string, std::string>> &environment = {});

// Gzip and zlib data stand for what they decompress to: the tools write different
// headers and deflate data.
std::string decompressed_or_same(const std::string &bytes);

// Expects the two folders to agree name by name: kind, permission bits, times
// (unless both are the time of the run: a new file's or a rewritten one's), and
// contents as decompressed_or_same gives them.
void expect_same_files(const PeerRun &ours, const PeerRun &theirs);

} // namespace command_test
