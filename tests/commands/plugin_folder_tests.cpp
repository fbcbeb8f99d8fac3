// Which plug-ins plughost loads: --plugins DIR, else PLUGHOST_PLUGINS, else the
// first existing of the build tree's and the install layout's folder beside the
// program; and the version every verb prints.
#include <gtest/gtest.h>

#include <filesystem>

#include "folder.h"
#include "run_command.h"

namespace fs = std::filesystem;
using namespace command_test;

namespace {

// Two parent_path calls drop the program's name and its folder, so /b/bin/plughost gives
// /b/plugins. The tests pass this folder explicitly and also copy plug-ins out of it.
const std::string kPlugins = (fs::path(plughost_path()).parent_path().parent_path() / "plugins").string();

// Puts the verb in front of whatever arguments the test gave, so a row lists only what follows
// "describe". The launch is taken by value, which leaves the caller's copy without the verb.
Outcome describe(Launch launch)
{
    launch.args.insert(launch.args.begin(), "describe");
    return run_plughost(launch);
}

// Text as printed: Windows ends its lines with CR LF.
std::string text(const std::string &printed)
{
    std::string lines;
    // Drops a CR only when an LF follows directly, so "a\r\nb\r" becomes "a\nb\r". The bound check
    // keeps a CR at the very end from reading past the string.
    for (size_t i = 0; i < printed.size(); ++i)
        if (!(printed[i] == '\r' && i + 1 < printed.size() && printed[i + 1] == '\n'))
            lines.push_back(printed[i]);
    return lines;
}

// True only when the run succeeded and both plug-ins appear with their class counts, in either
// order. Adding a class to one of them changes the text searched for here.
bool describes_both(const Outcome &o)
{
    return o.status == 0 && o.out.find("plug-in KpZStream: 3 classes") != std::string::npos &&
           o.out.find("plug-in KpStringArray: 1 class") != std::string::npos;
}

TEST(PluginFolder, OptionThenVariableThenDefault)
{
    // Exists for the whole test because the rows hold its path and the last run uses it too.
    Folder empty("no-plugins");
    // The rows pair each source of the folder with a good and an empty one. The last row sets
    // both, with the plug-ins behind the option and the empty folder behind the variable, so
    // finding them proves which one won.
    struct Row {
        const char *name;
        std::vector<std::string> args;
        std::string variable; // PLUGHOST_PLUGINS; empty: not set
        bool found;
    } rows[] = {
        {"the default", {}, "", true},
        {"an option to the plug-ins", {"--plugins", kPlugins}, "", true},
        {"an option to an empty folder", {"--plugins=" + empty.path()}, "", false},
        {"a variable to an empty folder", {}, empty.path(), false},
        {"a variable to the plug-ins", {}, kPlugins, true},
        {"the option wins over the variable", {"--plugins", kPlugins}, empty.path(), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Launch launch;
        launch.args = row.args;
        // The variable is added only when the row names a folder, so the default row does not pass
        // an empty value.
        if (!row.variable.empty())
            launch.environment.emplace_back("PLUGHOST_PLUGINS", row.variable);
        const Outcome o = describe(launch);
        // An empty folder must yield no descriptions and also status 1; checking both catches a
        // run that finds nothing yet reports success.
        EXPECT_EQ(describes_both(o), row.found) << o.out << o.err;
        EXPECT_EQ(o.status, row.found ? 0 : 1) << o.err;
    }
    // Every verb takes the option.
    Launch gzip;
    gzip.args = {"gzip", "--plugins", empty.path(), "-c"};
    const Outcome o = run_plughost(gzip);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("cannot load"), std::string::npos) << o.err;
}

// Covers the name with and without the platform's suffix; both must lead to the same plug-in.
TEST(PluginFolder, ABareNameIsOneOfThePluginFolder)
{
    for (const std::string &name : {std::string("KpZStream"), std::string("KpZStream") + PLUGIN_SUFFIX}) {
        SCOPED_TRACE(name);
        Launch launch;
        launch.args = {name};
        // A lookup relative to the working directory would find nothing here, so success has to
        // come from the plug-in folder.
        launch.directory = fs::temp_directory_path().string(); // not where the plug-ins are
        const Outcome o = describe(launch);
        EXPECT_EQ(o.status, 0) << o.err;
        // Searching backwards from position 0 can match only at the start, so the description must
        // be the first thing printed.
        EXPECT_EQ(o.out.rfind("plug-in KpZStream: 3 classes", 0), 0u) << o.out;
    }
}

TEST(PluginFolder, TheDefaultFollowsTheProgramInBothLayouts)
{
    for (const std::string &plugins : {std::string("plugins"), std::string(PLUGINDIR_FROM_BINDIR)}) {
        SCOPED_TRACE(plugins);
        // A new tree for each pass holds just one of the two layouts, so plug-ins left by the
        // other pass cannot satisfy the lookup.
        Folder tree("layout");
        tree.make_folder("bin");
        const fs::path bin = tree.path("bin");
        // The first pass gives a folder beside bin, the second follows the relative path set by
        // the build. Normalizing turns bin/../plugins into plugins under the tree before the
        // folders are created.
        const fs::path folder = (bin / (plugins == "plugins" ? "../plugins" : plugins)).lexically_normal();
        fs::create_directories(folder);
        const fs::path program = bin / fs::path(plughost_path()).filename();
        // The program itself is copied because the default is worked out from where it lies;
        // running the built one would find the build tree's folder.
        fs::copy_file(plughost_path(), program);
        for (const char *name : {"KpZStream", "KpStringArray"}) {
            const std::string file = std::string(name) + PLUGIN_SUFFIX;
            fs::copy_file(fs::path(kPlugins) / file, folder / file);
        }
        Launch launch;
        // Selects the copied program. No option or variable is given, so only the default can lead
        // to the plug-ins.
        launch.plughost = program.string();
        const Outcome o = describe(launch);
        EXPECT_TRUE(describes_both(o)) << o.out << o.err;
    }
}

TEST(Version, EveryVerbPrintsTheProjectVersion)
{
    // KP_VERSION is joined to its neighbouring literals at compile time, so it must be a string
    // literal. The long and short options share the same expected line.
    const struct {
        std::vector<std::string> args;
        std::string printed;
    } rows[] = {
        {{"--version"}, "plughost " KP_VERSION "\n"},
        {{"describe", "--version"}, "plughost describe " KP_VERSION "\n"},
        {{"gzip", "--version"}, "plughost gzip " KP_VERSION "\n"},
        {{"gzip", "-V"}, "plughost gzip " KP_VERSION "\n"},
        {{"gunzip", "-V"}, "plughost gunzip " KP_VERSION "\n"},
        {{"sort", "--version"}, "plughost sort " KP_VERSION "\n"},
    };
    for (const auto &row : rows) {
        Launch launch;
        launch.args = row.args;
        const Outcome o = run_plughost(launch);
        EXPECT_EQ(o.status, 0) << o.err;
        // Compares the whole output once line ends are evened out, so any extra line fails the
        // test.
        EXPECT_EQ(text(o.out), row.printed);
    }
}

TEST(Usage, AnErrorSaysWhatAndWhereHelpIs)
{
    // Each row holds the complete error text, so a changed wording or a second message fails.
    // "--s" is ambiguous because both --stdout and --suffix begin with it. The -N row has no "Try"
    // line: the option is recognized but refused when compressing, and the message gives the
    // reason instead.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } rows[] = {
        {{"gzip", "--bogus"},
         1,
         "plughost gzip: unrecognized option '--bogus'\nTry 'plughost gzip --help' for more information.\n"},
        {{"gunzip", "-Z"},
         1,
         "plughost gunzip: invalid option -- 'Z'\nTry 'plughost gunzip --help' for more information.\n"},
        {{"gzip", "-S"},
         1,
         "plughost gzip: option requires an argument -- 'S'\nTry 'plughost gzip --help' for more information.\n"},
        {{"gzip", "--s"},
         1,
         "plughost gzip: option '--s' is ambiguous\nTry 'plughost gzip --help' for more information.\n"},
        {{"gzip", "--force=yes"},
         1,
         "plughost gzip: option '--force' doesn't allow an argument\nTry 'plughost gzip --help' for more "
         "information.\n"},
        {{"gzip", "-0"}, 1, "plughost gzip: invalid option -- '0'\nTry 'plughost gzip --help' for more information.\n"},
        {{"gzip", "-N"},
         1,
         "plughost gzip: -N is not available when compressing: the stream classes store no name or time in the "
         "header\n"},
        {{"describe", "--bogus"},
         1,
         "plughost describe: unrecognized option '--bogus'\nTry 'plughost describe --help' for more information.\n"},
    };
    for (const auto &row : rows) {
        Launch launch;
        launch.args = row.args;
        const Outcome o = run_plughost(launch);
        EXPECT_EQ(o.status, row.status);
        EXPECT_EQ(o.err, row.message);
    }
}

TEST(Help, EveryVerbDescribesItsOptionsAndDifferences)
{
    // The mentions are plain substrings looked for anywhere in the help, so their order and layout
    // are free. A new option is not checked until it is added to its verb's row.
    const struct {
        const char *verb;
        std::vector<std::string> mentions;
    } rows[] = {
        {"gzip", {"--stdout",    "--decompress", "--force", "--keep",    "--list",  "--no-name",   "--quiet",
                  "--recursive", "--suffix",     "--test",  "--verbose", "--raw",   "--plugins",   "--version",
                  "--fast",      "--best",       "--name",  "-6",        "gzip -n", "Unlike gzip", "Exit status"}},
        {"gunzip", {"--stdout", "--list", "--test", "--name", "Unlike gzip", "trailer"}},
        {"sort", {"--output", "--reverse", "--unique", "--plugins", "--version", "Unlike sort", "Exit status"}},
        {"describe", {"--plugins", "--version"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.verb);
        Launch launch;
        launch.args = {row.verb, "--help"};
        const Outcome o = run_plughost(launch);
        EXPECT_EQ(o.status, 0);
        // The usage line must open the output on standard output, with the verb's own name in it.
        EXPECT_EQ(o.out.rfind(std::string("usage: plughost ") + row.verb, 0), 0u) << o.out;
        for (const std::string &mention : row.mentions)
            EXPECT_NE(o.out.find(mention), std::string::npos) << mention;
    }
}

} // namespace
