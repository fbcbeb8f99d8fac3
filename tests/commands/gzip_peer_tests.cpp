// plughost gzip and gunzip against gzip -k: each case run by both in fresh
// folders, comparing exit status, the files left (names, kinds, permission bits,
// times, decompressed contents) and standard output. Cases that differ on purpose
// say why, and plughost's own answer is checked on every flavour, the Windows one
// included, where the peer cannot run.
#include <gtest/gtest.h>

#include <functional>

#include "peer_compare.h"
#include "zlib_data.h"

using namespace command_test;

namespace {

// Multiplying by 7919 modulo 3001 scatters the line numbers without repeating one: 0, 1917, 833
// and so on. The text comes to just under 86,000 bytes, more than one 64 KiB block, and still
// compresses well because the rest of each line is the same.
const std::string kText = [] {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i * 7919 % 3001) + " of the sample text\n";
    return text;
}();

// Fixed times give both programs identical inputs however far apart they run. The two values
// differ, so an output that got them the wrong way round is noticed.
constexpr int64_t kAccessed = 1500000000;
constexpr int64_t kModified = 1600000000;

// The order matters: a mode such as 0444 would stop a later write, and a write would replace the
// times. The modes and times are therefore set on finished contents, with the times last.
void file(const Folder &f, const std::string &name, const std::string &bytes, uint32_t mode = 0640)
{
    f.write(name, bytes);
    f.set_mode(name, mode);
    f.set_times(name, kAccessed, kModified);
}

void texts(const Folder &f)
{
    file(f, "x", kText);
    // One more byte and another mode than x has, so that outputs or permission bits swapped
    // between the two files would show.
    file(f, "y", kText + "y", 0604);
}

// There is no plain x beside it, so decompression finds its output name free unless a row adds
// that file.
void compressed(const Folder &f) { file(f, "x.gz", gzip_member(kText)); }

// A member followed by `after`: zero padding, text, or both.
std::function<void(const Folder &)> compressed_then(const std::string &after)
{
    // The text is captured by value because the returned function runs long after this call has
    // ended.
    return [after](const Folder &f) { file(f, "x.gz", gzip_member(kText) + after); };
}

// Both strings must stay above kCases. Its rows copy them while the file's globals are being
// initialised, which happens in order of definition.
const std::string kZeros(512, '\0');
// It starts with 'n' (0x6e), where a further gzip member would start with 0x1f 0x8b, so it cannot
// be taken for one.
const std::string kGarbage = "not gzip at all\n";

// A member whose trailer records another length than its data has.
void wrong_length(const Folder &f)
{
    GzipMember m{kText};
    m.sizeXor = 1;
    file(f, "x.gz", m.bytes());
}

// One row describes a run of both programs. Rows use designated initialisers, which must follow
// the order of these fields, and anything left out keeps its default.
struct Case {
    const char *name;
    const char *verb; // plughost's; the peer runs gzip -k, with -d for gunzip
    std::vector<std::string> args;
    // Runs once for each program, so it must build the same files every time. One row passes
    // nullptr, which makes an empty std::function; calling that without a test would throw.
    std::function<void(const Folder &)> setup;
    // Follows gzip's convention: 0 for success, 1 for an error, 2 for a warning.
    int status;                          // plughost's
    // Only presence is checked against this list, so an empty list does not claim that no file was
    // made. Unexpected files come to light in the comparison with the peer.
    std::vector<std::string> made;       // names plughost must leave
    const char *input = "";              // standard input, from the folder
    // When set, the peer is not run at all; the status and `made` are still checked for plughost.
    const char *differs = nullptr;       // why the peer does otherwise (status or files)
    // Narrower than `differs`: the peer still runs, and the status and files are still compared.
    const char *outputDiffers = nullptr; // why standard output is not compared
    bool links = false;                  // makes links, which the Windows tests do not
};

// `a` runs first, so `b` can add to or overwrite what it made, as the rows do that put an "old"
// output beside the input.
std::function<void(const Folder &)> with(std::function<void(const Folder &)> a, std::function<void(const Folder &)> b)
{
    return [a, b](const Folder &f) {
        a(f);
        b(f);
    };
}

// Rows do not depend on each other, since every run starts in a fresh folder. Moving or inserting
// a row changes only the index at the end of the test names.
const Case kCases[] = {
    {.name = "one file", .verb = "gzip", .args = {"x"}, .setup = texts, .status = 0, .made = {"x.gz"}},
    {.name = "two files", .verb = "gzip", .args = {"x", "y"}, .setup = texts, .status = 0, .made = {"x.gz", "y.gz"}},
    {.name = "a read-only input",
     .verb = "gzip",
     .args = {"x"},
     .setup = [](const Folder &f) { file(f, "x", kText, 0444); },
     .status = 0,
     .made = {"x.gz"}},
    {.name = "an input of another owner",
     .verb = "gzip",
     .args = {"x"},
     .setup =
         [](const Folder &f) {
             // 0751 gives user, group and others different bits, so losing or mixing up one set
             // shows in the output's mode.
             file(f, "x", kText, 0751);
             // This takes effect only where the tests may change owners; elsewhere the file stays
             // the caller's in both runs and the row still holds. User and group ids differ, so
             // swapping them would be seen.
             f.set_owner("x", 1234, 5678);
         },
     .status = 0,
     .made = {"x.gz"}},
    {.name = "decompress an input of another owner",
     .verb = "gunzip",
     .args = {"x.gz"},
     .setup =
         [](const Folder &f) {
             compressed(f);
             // The same check in the other direction, with ids of its own.
             f.set_owner("x.gz", 4321, 8765);
         },
     .status = 0,
     .made = {"x"}},
    {.name = "to standard output", .verb = "gzip", .args = {"-c", "x"}, .setup = texts, .status = 0, .made = {}},
    {.name = "long options",
     .verb = "gzip",
     .args = {"--stdout", "--force", "x"},
     .setup = texts,
     .status = 0,
     .made = {}},
    {.name = "long option abbreviated",
     .verb = "gzip",
     .args = {"--stdo", "x"},
     .setup = texts,
     .status = 0,
     .made = {}},
    {.name = "combined short options", .verb = "gzip", .args = {"-cf", "x"}, .setup = texts, .status = 0, .made = {}},
    {.name = "options after the files",
     .verb = "gzip",
     .args = {"x", "-f"},
     .setup = texts,
     .status = 0,
     .made = {"x.gz"}},
    {.name = "standard input", .verb = "gzip", .args = {}, .setup = texts, .status = 0, .made = {}, .input = "x"},
    {.name = "a dash is standard input",
     .verb = "gzip",
     .args = {"-"},
     .setup = texts,
     .status = 0,
     .made = {},
     .input = "x"},
    {.name = "a double dash ends the options",
     .verb = "gzip",
     .args = {"--", "-x"},
     .setup = [](const Folder &f) { file(f, "-x", kText); },
     .status = 0,
     .made = {"-x.gz"}},
    {.name = "an existing output",
     .verb = "gzip",
     .args = {"x"},
     .setup = with(texts, [](const Folder &f) { file(f, "x.gz", "old"); }),
     .status = 2,
     .made = {}},
    {.name = "an existing output quietly",
     .verb = "gzip",
     .args = {"-q", "x"},
     .setup = with(texts, [](const Folder &f) { file(f, "x.gz", "old"); }),
     .status = 2,
     .made = {}},
    {.name = "an existing output with -f",
     .verb = "gzip",
     .args = {"-f", "x"},
     .setup = with(texts, [](const Folder &f) { file(f, "x.gz", "old"); }),
     .status = 0,
     .made = {"x.gz"}},
    {.name = "a file that has the suffix",
     .verb = "gzip",
     .args = {"x.gz"},
     .setup = compressed,
     .status = 0,
     .made = {}},
    {.name = "a file that has the suffix with -f",
     .verb = "gzip",
     .args = {"-f", "x.gz"},
     .setup = compressed,
     .status = 0,
     .made = {"x.gz.gz"}},
    {.name = "a folder without -r",
     .verb = "gzip",
     .args = {"d"},
     .setup =
         [](const Folder &f) {
             f.make_folder("d");
             // The file inside gives a mistaken descent something to compress: a d/a.gz would then
             // appear and differ from what gzip leaves.
             file(f, "d/a", kText);
         },
     .status = 2,
     .made = {}},
    {.name = "a folder with -r",
     .verb = "gzip",
     .args = {"-r", "d"},
     .setup =
         [](const Folder &f) {
             // This creates d and d/e in one call. With a file at each depth, the row shows that
             // -r goes below the first level and puts each output beside its input.
             f.make_folder("d/e");
             file(f, "d/a", kText);
             file(f, "d/e/b", "b");
         },
     .status = 0,
     .made = {"d/a.gz", "d/e/b.gz"}},
    {.name = "a missing file", .verb = "gzip", .args = {"missing"}, .setup = nullptr, .status = 1, .made = {}},
    {.name = "a missing file among others",
     .verb = "gzip",
     .args = {"missing", "x"},
     .setup = texts,
     .status = 1,
     .made = {"x.gz"}},
    {.name = "a suffix of one's own",
     .verb = "gzip",
     .args = {"-S", ".z", "x"},
     .setup = texts,
     .status = 0,
     .made = {"x.z"}},
    {.name = "a long suffix option",
     .verb = "gzip",
     .args = {"--suffix=.zz", "x"},
     .setup = texts,
     .status = 0,
     .made = {"x.zz"}},
    {.name = "an empty suffix", .verb = "gzip", .args = {"-S", "", "x"}, .setup = texts, .status = 1, .made = {}},
    {.name = "-k and -n are accepted",
     .verb = "gzip",
     .args = {"-k", "-n", "x"},
     .setup = texts,
     .status = 0,
     .made = {"x.gz"}},
    {.name = "level 6", .verb = "gzip", .args = {"-6", "x"}, .setup = texts, .status = 0, .made = {"x.gz"}},
    {.name = "verbose", .verb = "gzip", .args = {"-v", "x"}, .setup = texts, .status = 0, .made = {"x.gz"}},
    {.name = "an unknown option", .verb = "gzip", .args = {"--bogus", "x"}, .setup = texts, .status = 1, .made = {}},
    {.name = "a missing option value", .verb = "gzip", .args = {"x", "-S"}, .setup = texts, .status = 1, .made = {}},
    {.name = "another level", .verb = "gzip", .args = {"-9", "x"}, .setup = texts, .status = 0, .made = {"x.gz"}},
    {.name = "--best", .verb = "gzip", .args = {"--best", "x"}, .setup = texts, .status = 0, .made = {"x.gz"}},
    {.name = "--fast", .verb = "gzip", .args = {"--fast", "x"}, .setup = texts, .status = 0, .made = {"x.gz"}},
    {.name = "-11 is level 1 given twice",
     .verb = "gzip",
     .args = {"-11", "x"},
     .setup = texts,
     .status = 0,
     .made = {"x.gz"}},
    {.name = "a level combined with other options",
     .verb = "gzip",
     .args = {"-9cf", "x"},
     .setup = texts,
     .status = 0,
     .made = {}},
    {.name = "-0", .verb = "gzip", .args = {"-0", "x"}, .setup = texts, .status = 1, .made = {}},
    {.name = "-N",
     .verb = "gzip",
     .args = {"-N", "x"},
     .setup = texts,
     .status = 1,
     .made = {},
     .differs = "the classes store no name or time in the header"},
    {.name = "gzip -d is gunzip",
     .verb = "gzip",
     .args = {"-d", "x.gz"},
     .setup = compressed,
     .status = 0,
     .made = {"x"}},
    {.name = "a symbolic link as input",
     .verb = "gzip",
     .args = {"l"},
     .setup =
         [](const Folder &f) {
             // The link leads to an ordinary, readable x, so the expected error can only come from
             // l being a link.
             texts(f);
             f.symlink("x", "l");
         },
     .status = 1,
     .made = {},
     .links = true},
    {.name = "a symbolic link as input with -f",
     .verb = "gzip",
     .args = {"-f", "l"},
     .setup =
         [](const Folder &f) {
             texts(f);
             // With -f the link is followed, yet the output is named after the link: l.gz, not
             // x.gz.
             f.symlink("x", "l");
         },
     .status = 0,
     .made = {"l.gz"},
     .links = true},
    {.name = "a symbolic link as input with -c",
     .verb = "gzip",
     .args = {"-c", "l"},
     .setup =
         [](const Folder &f) {
             texts(f);
             // Writing to standard output is enough for the link to be read, without -f. The row
             // expects status 0 and no new file.
             f.symlink("x", "l");
         },
     .status = 0,
     .made = {},
     .links = true},
    {.name = "a symbolic link in a folder with -r",
     .verb = "gzip",
     .args = {"-r", "d"},
     .setup =
         [](const Folder &f) {
             texts(f);
             f.make_folder("d");
             // The target is relative to d, so the link leads to the x made above. The expected
             // status 1 is therefore not caused by a dangling link.
             f.symlink("../x", "d/l");
         },
     .status = 1,
     .made = {},
     .links = true},
    {.name = "a file with another name",
     .verb = "gzip",
     .args = {"x"},
     .setup =
         [](const Folder &f) {
             texts(f);
             // x and h are now two names of one file, with a link count of 2. Without -f the row
             // expects a warning, status 2; the next row expects -f to lift it.
             f.hard_link("x", "h");
         },
     .status = 2,
     .made = {},
     .links = true},
    {.name = "a file with another name with -f",
     .verb = "gzip",
     .args = {"-f", "x"},
     .setup =
         [](const Folder &f) {
             texts(f);
             // The second name remains part of the tree, so the comparison with gzip also covers
             // what becomes of h.
             f.hard_link("x", "h");
         },
     .status = 0,
     .made = {"x.gz"},
     .links = true},
    {.name = "a compressed file with another name",
     .verb = "gunzip",
     .args = {"x.gz"},
     .setup =
         [](const Folder &f) {
             compressed(f);
             // The rule about other names holds for decompression too, so status 2 is expected
             // although the data itself is good.
             f.hard_link("x.gz", "h.gz");
         },
     .status = 2,
     .made = {},
     .links = true},
    {.name = "a compressed symbolic link tested",
     .verb = "gunzip",
     .args = {"-t", "l.gz"},
     .setup =
         [](const Folder &f) {
             compressed(f);
             // Testing makes no output file, and the row expects the link to be read without -f,
             // unlike plain compression of a link.
             f.symlink("x.gz", "l.gz");
         },
     .status = 0,
     .made = {},
     .links = true},
    {.name = "gzip -dc", .verb = "gzip", .args = {"-dc", "x.gz"}, .setup = compressed, .status = 0, .made = {}},
    {.name = "trailing zeros to standard output",
     .verb = "gunzip",
     .args = {"-c", "x.gz"},
     .setup = compressed_then(kZeros),
     .status = 0,
     .made = {}},
    {.name = "trailing zeros tested",
     .verb = "gunzip",
     .args = {"-t", "x.gz"},
     .setup = compressed_then(kZeros),
     .status = 0,
     .made = {}},
    {.name = "trailing garbage to standard output",
     .verb = "gunzip",
     .args = {"-c", "x.gz"},
     .setup = compressed_then(kGarbage),
     .status = 2,
     .made = {}},
    {.name = "zeros then garbage",
     .verb = "gunzip",
     .args = {"-c", "x.gz"},
     .setup = compressed_then(kZeros + kGarbage),
     .status = 2,
     .made = {}},
    {.name = "trailing garbage tested",
     .verb = "gunzip",
     .args = {"-t", "x.gz"},
     .setup = compressed_then(kGarbage),
     .status = 2,
     .made = {}},
    {.name = "trailing garbage from standard input",
     .verb = "gunzip",
     .args = {"-c"},
     .setup = compressed_then(kGarbage),
     .status = 2,
     .made = {},
     .input = "x.gz"},
    {.name = "trailing garbage passed through by -cf",
     .verb = "gunzip",
     .args = {"-cf", "x.gz"},
     .setup = compressed_then(kGarbage),
     .status = 0,
     .made = {}},
    {.name = "trailing garbage tested with -f",
     .verb = "gunzip",
     .args = {"-tf", "x.gz"},
     .setup = compressed_then(kGarbage),
     .status = 0,
     .made = {}},
    {.name = "a trailer with the wrong length tested",
     .verb = "gunzip",
     .args = {"-t", "x.gz"},
     .setup = wrong_length,
     .status = 1,
     .made = {}},
    {.name = "decompress a file", .verb = "gunzip", .args = {"x.gz"}, .setup = compressed, .status = 0, .made = {"x"}},
    {.name = "decompress a name given without its suffix",
     .verb = "gunzip",
     .args = {"x"},
     .setup = compressed,
     .status = 0,
     .made = {"x"}},
    {.name = "decompress to standard output",
     .verb = "gunzip",
     .args = {"-c", "x.gz"},
     .setup = compressed,
     .status = 0,
     .made = {}},
    {.name = "decompress standard input",
     .verb = "gunzip",
     .args = {},
     .setup = compressed,
     .status = 0,
     .made = {},
     .input = "x.gz"},
    {.name = "decompress over an existing file",
     .verb = "gunzip",
     .args = {"x.gz"},
     .setup = with(compressed, [](const Folder &f) { file(f, "x", "old"); }),
     .status = 2,
     .made = {}},
    {.name = "decompress over an existing file with -f",
     .verb = "gunzip",
     .args = {"-f", "x.gz"},
     .setup = with(compressed, [](const Folder &f) { file(f, "x", "old"); }),
     .status = 0,
     .made = {"x"}},
    {.name = "suffix .z",
     .verb = "gunzip",
     .args = {"x.z"},
     .setup = [](const Folder &f) { file(f, "x.z", gzip_member(kText)); },
     .status = 0,
     .made = {"x"}},
    {.name = "suffix -gz",
     .verb = "gunzip",
     .args = {"x-gz"},
     .setup = [](const Folder &f) { file(f, "x-gz", gzip_member(kText)); },
     .status = 0,
     .made = {"x"}},
    {.name = "suffix -z",
     .verb = "gunzip",
     .args = {"x-z"},
     .setup = [](const Folder &f) { file(f, "x-z", gzip_member(kText)); },
     .status = 0,
     .made = {"x"}},
    {.name = "suffix _z",
     .verb = "gunzip",
     .args = {"x_z"},
     .setup = [](const Folder &f) { file(f, "x_z", gzip_member(kText)); },
     .status = 0,
     .made = {"x"}},
    {.name = "suffix in upper case",
     .verb = "gunzip",
     .args = {"X.GZ"},
     .setup = [](const Folder &f) { file(f, "X.GZ", gzip_member(kText)); },
     .status = 0,
     .made = {"X"}},
    {.name = "suffix .tgz",
     .verb = "gunzip",
     .args = {"x.tgz"},
     .setup = [](const Folder &f) { file(f, "x.tgz", gzip_member(kText)); },
     .status = 0,
     .made = {"x.tar"}},
    {.name = "suffix .taz",
     .verb = "gunzip",
     .args = {"x.taz"},
     .setup = [](const Folder &f) { file(f, "x.taz", gzip_member(kText)); },
     .status = 0,
     .made = {"x.tar"}},
    {.name = "suffix of one's own",
     .verb = "gunzip",
     .args = {"-S", ".zz", "x.zz"},
     .setup = [](const Folder &f) { file(f, "x.zz", gzip_member(kText)); },
     .status = 0,
     .made = {"x"}},
    {.name = "an unknown suffix", .verb = "gunzip", .args = {"x"}, .setup = texts, .status = 2, .made = {}},
    {.name = "not gzip data",
     .verb = "gunzip",
     .args = {"n.gz"},
     .setup = [](const Folder &f) { file(f, "n.gz", "plain text\n"); },
     .status = 1,
     .made = {}},
    {.name = "not gzip data copied with -cf",
     .verb = "gunzip",
     .args = {"-cf", "n.gz"},
     .setup = [](const Folder &f) { file(f, "n.gz", "plain text\n"); },
     .status = 0,
     .made = {}},
    {.name = "not gzip standard input copied with -f",
     .verb = "gunzip",
     .args = {"-f"},
     .setup = [](const Folder &f) { file(f, "n", "plain text\n"); },
     .status = 0,
     .made = {},
     .input = "n"},
    {.name = "an empty file",
     .verb = "gunzip",
     .args = {"e.gz"},
     .setup = [](const Folder &f) { file(f, "e.gz", ""); },
     .status = 1,
     .made = {}},
    {.name = "empty standard input",
     .verb = "gunzip",
     .args = {},
     .setup = [](const Folder &f) { file(f, "e", ""); },
     .status = 1,
     .made = {},
     .input = "e"},
    {.name = "empty standard input with -cf",
     .verb = "gunzip",
     .args = {"-cf"},
     .setup = [](const Folder &f) { file(f, "e", ""); },
     .status = 0,
     .made = {},
     .input = "e"},
    {.name = "empty standard input with -f",
     .verb = "gunzip",
     .args = {"-f"},
     .setup = [](const Folder &f) { file(f, "e", ""); },
     .status = 0,
     .made = {},
     .input = "e"},
    {.name = "test a good file",
     .verb = "gunzip",
     .args = {"-t", "x.gz"},
     .setup = compressed,
     .status = 0,
     .made = {}},
    {.name = "test a corrupt file",
     .verb = "gunzip",
     .args = {"-t", "c.gz"},
     .setup =
         [](const Folder &f) {
             std::string member = gzip_member(kText);
             // The trailer is the last eight bytes: the CRC-32 at size − 8 to size − 5, then the
             // length. Size − 7 is thus the second byte of the CRC, so the deflate data still
             // inflates in full and only the checksum disagrees. XOR with a non-zero mask is
             // certain to change the byte.
             member[member.size() - 7] ^= 0x40;
             file(f, "c.gz", member);
         },
     .status = 1,
     .made = {}},
    {.name = "a corrupt file",
     .verb = "gunzip",
     .args = {"c.gz"},
     .setup =
         [](const Folder &f) {
             std::string member = gzip_member(kText);
             // The middle byte lies in the deflate data, far from the ten-byte header and the
             // trailer. Whether the damage shows as an invalid code or as a wrong checksum, status
             // 1 is expected. As the output goes to a file here, the comparison with gzip also
             // covers what a failed run leaves behind.
             member[member.size() / 2] ^= 0x40;
             file(f, "c.gz", member);
         },
     .status = 1,
     .made = {}},
    {.name = "two members",
     .verb = "gunzip",
     .args = {"two.gz"},
     .setup = [](const Folder &f) { file(f, "two.gz", gzip_member(kText) + gzip_member("more\n")); },
     .status = 0,
     .made = {"two"}},
    {.name = "a folder with -r",
     .verb = "gunzip",
     .args = {"-r", "d"},
     .setup =
         [](const Folder &f) {
             f.make_folder("d");
             file(f, "d/a.gz", gzip_member(kText));
             // A file without a known suffix met under -r must not raise the status, whereas
             // naming such a file directly gives 2 in the row "an unknown suffix".
             file(f, "d/b", "b");
         },
     .status = 0,
     .made = {"d/a"}},
    {.name = "list", .verb = "gunzip", .args = {"-l", "x.gz"}, .setup = compressed, .status = 0, .made = {}},
    {.name = "trailing bytes after the last member",
     .verb = "gunzip",
     .args = {"j.gz"},
     .setup = [](const Folder &f) { file(f, "j.gz", gzip_member(kText) + "junk"); },
     .status = 2,
     .made = {"j"}},
    {.name = "zero padding after the last member",
     .verb = "gunzip",
     .args = {"p.gz"},
     .setup = [](const Folder &f) { file(f, "p.gz", gzip_member(kText) + std::string(512, '\0')); },
     .status = 0,
     .made = {"p"}},
};

// GoogleTest finds this through the namespace of Case and prints the row's name in place of the
// raw bytes of the struct.
void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

class AgainstGzip : public ::testing::TestWithParam<Case> {};

// First holds plughost to the row's own expectations, then runs gzip on the same setup and
// compares the two. The first half needs no peer, so a row still proves something on a machine
// without gzip.
TEST_P(AgainstGzip, SameStatusFilesAndOutput)
{
    const Case &c = GetParam();
#if defined(_WIN32)
    if (c.links)
        GTEST_SKIP() << "the Windows tests make no links";
#endif
    std::vector<std::string> args = {c.verb};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const PeerRun ours = run_in_fresh_folder("", args, c.setup, c.input);
    EXPECT_EQ(ours.outcome.status, c.status) << ours.outcome.err;
    // EXPECT rather than ASSERT, so one run reports every missing name and still goes on to the
    // peer.
    for (const std::string &name : c.made)
        EXPECT_TRUE(ours.after.count(name)) << name << " was not made";
    // A plain return, not a skip: the checks above have already run and count as the result.
    if (c.differs != nullptr || !have_program("gzip"))
        return;
    // Without -k gzip would delete its input, and that alone would make the remaining files
    // differ.
    std::vector<std::string> peerArgs = {"-k"};
    // Only the gunzip verb needs -d added; a gzip row that decompresses, such as {"-d", "x.gz"},
    // carries its own.
    if (std::string(c.verb) == "gunzip")
        peerArgs.push_back("-d");
    // The row's arguments go last because one may hold "--": in {"--", "-x"} anything after the
    // dashes is a file name, and a -k placed there would be one too.
    peerArgs.insert(peerArgs.end(), c.args.begin(), c.args.end());
    const PeerRun theirs = run_in_fresh_folder("gzip", peerArgs, c.setup, c.input);
    // Comparing with the installed gzip also catches a row whose expected status is itself
    // mistaken.
    EXPECT_EQ(ours.outcome.status, theirs.outcome.status)
        << "ours: " << ours.outcome.err << "gzip's: " << theirs.outcome.err;
    expect_same_files(ours, theirs);
    if (c.outputDiffers == nullptr) {
        // gzip's deflate data is not zlib's, so compressed output cannot be compared byte for
        // byte; both sides go through decompressed_or_same first.
        EXPECT_EQ(decompressed_or_same(ours.outcome.out), decompressed_or_same(theirs.outcome.out));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AgainstGzip, ::testing::ValuesIn(kCases), [](const auto &info) {
    // Test names in a suite must be unique, and "a folder with -r" serves both a gzip and a gunzip
    // row. The index keeps them apart; the first row becomes one_file_0.
    return case_name(info.param.name) + "_" + std::to_string(info.index);
});

// The warning about trailing bytes says what gzip's says; -q leaves it out (the
// status stays 2), and zero padding gets none.
TEST(TrailingBytes, WarnedAboutAsGzipWarns)
{
    // Every case writes to standard output or only tests, so no output file comes into play. Each
    // needs at least one option, because the trace below reads options[0].
    const struct {
        std::string after;
        std::vector<std::string> options;
        bool warned;
    } cases[] = {
        {kGarbage, {"-c"}, true}, {kGarbage, {"-t"}, true}, {kGarbage, {"-cq"}, false}, {kZeros, {"-c"}, false}};
    // Looked for as a part of standard error, since each program puts its own name in front.
    const std::string warning = "x.gz: decompression OK, trailing garbage ignored";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options[0] + (c.after == kZeros ? " zeros" : " garbage"));
        std::vector<std::string> args = {"gunzip"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("x.gz");
        const PeerRun ours = run_in_fresh_folder("", args, compressed_then(c.after), "");
        // Comparing the two truth values checks both directions: a missing warning fails, and so
        // does an unwanted one.
        EXPECT_EQ(ours.outcome.err.find(warning) != std::string::npos, c.warned) << ours.outcome.err;
        if (!c.warned) {
            // Where no warning is due, standard error must be empty, so a message in other words
            // fails as well.
            EXPECT_EQ(ours.outcome.err, "");
        }
        // Goes on to the next case rather than returning, so plughost is checked on all four even
        // without gzip.
        if (!have_program("gzip"))
            continue;
        // No -k is needed: -c and -t leave the input in place, and the files are not compared
        // here.
        std::vector<std::string> peerArgs = {"-d"};
        peerArgs.insert(peerArgs.end(), c.options.begin(), c.options.end());
        peerArgs.push_back("x.gz");
        const PeerRun theirs = run_in_fresh_folder("gzip", peerArgs, compressed_then(c.after), "");
        // Holds gzip to the same text, which ties the expected wording to the installed program
        // and not just to this string.
        EXPECT_EQ(theirs.outcome.err.find(warning) != std::string::npos, c.warned) << theirs.outcome.err;
        // The statuses are only compared with each other; the fixed value 2 for trailing garbage
        // is checked by the rows of kCases.
        EXPECT_EQ(ours.outcome.status, theirs.outcome.status);
    }
}

} // namespace
