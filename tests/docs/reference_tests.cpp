// The reference names every member the plug-ins register, in the section of its class,
// and the tasks show exactly the calls their example programs make.
#include <filesystem>
#include <sstream>

#include "manual_fixture.h"
#include "manual_text.h"

using namespace plughost;

namespace {

// The pages that show call sequences of examples.
const char *const kPagesWithExamples[] = {"docs/getting-started.md", "docs/tasks.md"};

} // namespace

TEST_F(ManualTest, ReferenceNamesEveryRegisteredMemberUnderItsClass)
{
    const std::string reference = source_file("docs/reference.md");
    ASSERT_FALSE(reference.empty()) << "docs/reference.md is missing";
    std::set<std::string> classes;
    for (const RegisteredClass &c : host.classes()) {
        const ClassDescription &d = *c.description;
        if (!classes.insert(d.className).second)
            continue; // a plug-in loaded twice registers the same records again
        SCOPED_TRACE(d.className);
        const std::set<std::string> named = backticked(section(reference, std::string("## ") + d.className));
        ASSERT_FALSE(named.empty()) << "no section \"## " << d.className << "\"";
        for (const std::string &declaration : method_declarations(c))
            EXPECT_TRUE(named.count(declaration)) << "not in the reference: " << declaration;
        for (const std::string &property : property_names(c))
            EXPECT_TRUE(named.count(property)) << "property not in the reference: " << property;
        EXPECT_TRUE(named.count(d.interfaces)) << "interfaces not in the reference: " << d.interfaces;
    }
    EXPECT_EQ(classes, (std::set<std::string>{"ZStream", "ZStreamReader", "ZStreamWriter", "StringArray"}));
}

TEST(ManualTasks, EachTaskIsTheCallSequenceOfItsExample)
{
    std::vector<std::pair<std::string, CallSequence>> sequences;
    for (const char *page : kPagesWithExamples) {
        const auto shownThere = manual_sequences(source_file(page));
        EXPECT_FALSE(shownThere.empty()) << "no <!-- example: NAME --> blocks in " << page;
        sequences.insert(sequences.end(), shownThere.begin(), shownThere.end());
    }
    // The names on the line "set(KP_EXAMPLES ...)" of examples/CMakeLists.txt.
    const std::string listing = source_file("examples/CMakeLists.txt");
    static const std::string kListing = "set(KP_EXAMPLES ";
    const size_t from = listing.find(kListing);
    std::set<std::string> listed;
    if (from != std::string::npos) {
        const size_t first = from + kListing.size();
        std::istringstream words(listing.substr(first, listing.find(')', first) - first));
        for (std::string word; words >> word;)
            listed.insert(word);
    }
    std::set<std::string> shown;
    for (const auto &[name, calls] : sequences) {
        SCOPED_TRACE(name);
        shown.insert(name);
        const CallSequence made = example_sequence(source_file("examples/" + name + ".cpp"), name);
        ASSERT_FALSE(made.empty()) << "examples/" << name << ".cpp has no [manual:" << name << "] region";
        EXPECT_EQ(calls, made);
        EXPECT_TRUE(listed.count(name)) << name << " is not built and run by examples/CMakeLists.txt";
    }
    // And every example region is shown in the manual.
    static const std::string kRegion = "// [manual:";
    for (const auto &entry : std::filesystem::directory_iterator(std::string(KP_SOURCE_DIR) + "/examples")) {
        const std::string source = source_file("examples/" + entry.path().filename().string());
        for (size_t at = source.find(kRegion); at != std::string::npos; at = source.find(kRegion, at + 1)) {
            const size_t end = source.find(']', at);
            const std::string name = source.substr(at + kRegion.size(), end - at - kRegion.size());
            EXPECT_TRUE(shown.count(name)) << name << " is not shown in the manual";
        }
    }
}

// A sequence whose program is still to come is marked so; once its program exists
// the mark must become an ordinary example, which the test above then checks.
TEST(ManualTasks, ASequenceMarkedToComeHasNoExampleYet)
{
    const std::string tasks = source_file("docs/tasks.md");
    for (const auto &[name, calls] : manual_sequences(tasks, "<!-- example to come: ")) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(calls.empty()) << "no call sequence after the mark";
        EXPECT_TRUE(example_sequence(source_file("examples/" + name + ".cpp"), name).empty())
            << "examples/" << name << ".cpp exists: mark the task <!-- example: " << name << " -->";
    }
}

TEST(ManualLinks, EveryLinkReachesAFileAndHeadingThatExist)
{
    const std::string folder = std::string(KP_SOURCE_DIR) + "/docs";
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        const std::string page = entry.path().filename().string();
        if (entry.path().extension() != ".md")
            continue;
        const std::string text = source_file("docs/" + page);
        for (const std::string &target : link_targets(text)) {
            SCOPED_TRACE(page + " -> " + target);
            if (target.rfind("http", 0) == 0)
                continue;
            const size_t hash = target.find('#');
            const std::string file = target.substr(0, hash);
            const std::string linked = file.empty() ? page : file;
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / linked)) << "no such file";
            if (hash != std::string::npos && linked.size() > 3 && linked.substr(linked.size() - 3) == ".md") {
                EXPECT_TRUE(heading_anchors(source_file("docs/" + linked)).count(target.substr(hash + 1)))
                    << "no such heading";
            }
        }
    }
}

// The downloads the manual and the README name are those of this version.
TEST(ManualDownloads, AreNamedWithThisVersion)
{
    static const std::string kPrefix = "KpPlugins-";
    for (const char *page : {"docs/getting-started.md", "README.md"}) {
        const std::string text = source_file(page);
        int named = 0;
        for (size_t at = text.find(kPrefix); at != std::string::npos; at = text.find(kPrefix, at + 1), ++named)
            EXPECT_EQ(text.compare(at + kPrefix.size(), std::string(KP_VERSION).size() + 1, KP_VERSION + std::string("-")),
                      0)
                << page << ": " << text.substr(at, 30);
        EXPECT_GT(named, 0) << page << " names no download";
    }
}
