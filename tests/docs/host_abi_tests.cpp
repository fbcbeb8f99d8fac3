// The host guide lists every service the plug-ins ask the resolver for, in the order
// each plug-in asks at entry, and those it asks for at first use.
#include <algorithm>

#include "manual_fixture.h"
#include "manual_text.h"

using namespace plughost;

namespace {

// The names backticked in the cell of the guide's order table for `plugin`.
std::vector<std::string> order_cell(const std::string &guide, const std::string &plugin, size_t cell)
{
    for (const auto &cells : table_rows(guide))
        if (cells.size() > cell && cells[0] == plugin) {
            std::vector<std::string> names;
            const std::string &text = cells[cell];
            for (size_t at = text.find('`'); at != std::string::npos; at = text.find('`', at)) {
                const size_t end = text.find('`', at + 1);
                names.push_back(text.substr(at + 1, end - at - 1));
                at = end + 1;
            }
            return names;
        }
    return {};
}

std::vector<std::string> asked_since(size_t from)
{
    const auto &log = host().resolver_log();
    return std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(from), log.end());
}

// An object that answers no lookup and notes every interface, routine and method
// declaration it is asked for.
class LookupRecorder : public ObjectBase {
public:
    LookupRecorder() : ObjectBase("LookupRecorder") {}
    PluginRoutine interface_routine(std::string_view interfaceName, std::string_view routineName) override
    {
        asked.insert(std::string(interfaceName));
        asked.insert(std::string(routineName));
        return nullptr;
    }
    PluginRoutine method(std::string_view declaration) override
    {
        asked.insert(std::string(declaration));
        return nullptr;
    }
    std::set<std::string> asked;
};

} // namespace

using HostGuide = ManualTest;

TEST_F(HostGuide, NamesEveryInterfaceAndRoutineThePlugInsLookUpOnObjects)
{
    const std::string table = section(source_file("docs/host-abi.md"), "## Routines looked up on objects");
    Object recorder = host.make<LookupRecorder>();
    // Every place a plug-in looks up a routine on an object it is given.
    const struct {
        const char *className;
        const char *declaration;
    } channels[] = {
        {"ZStream", "Constructor(write as Boolean,writer as IStreamWriter,reader as IStreamReader)"},
        {"ZStreamReader", "Constructor(reader as IBinaryStreamReader)"},
        {"ZStreamWriter", "Constructor(writer as IBinaryStreamWriter)"},
        {"ZStreamWriter", "Constructor(writer as BinaryStream,includeGZHeader as Boolean)"},
    };
    for (const auto &c : channels) {
        if (std::string_view(c.className) == "ZStream") {
            host.create(c.className, c.declaration, true, recorder, recorder);
            host.create(c.className, c.declaration, false, recorder, recorder);
        } else if (std::string_view(c.declaration).find("includeGZHeader") != std::string_view::npos) {
            host.create(c.className, c.declaration, recorder, true);
        } else {
            host.create(c.className, c.declaration, recorder);
        }
    }
    Object reader = host.instantiate("ZStreamReader");
    reader.call("Bind(writer as IBlockWriter)", recorder);
    Object array = host.create("StringArray", "Constructor()");
    array.call("AddItems(iter as IStringIterator)", recorder);

    const std::set<std::string> &asked = recorder.as<LookupRecorder>()->asked;
    for (const char *name : {"IStreamWriter", "IBinaryStreamReader", "Read", "LastError", "WriteBlock",
                             "Write(data as String)", "HasNext() as Boolean"})
        EXPECT_TRUE(asked.count(name)) << "not looked up: " << name;
    for (const std::string &name : asked)
        EXPECT_TRUE(table.find("`" + name + "`") != std::string::npos ||
                    table.find("\"" + name + "\"") != std::string::npos)
            << name << " is not in the guide's table of routines looked up on objects";
}

// The other way round: every row of the ABI header's table of services is in the guide.
TEST_F(HostGuide, ListsEveryServiceOfTheAbiTable)
{
    const std::set<std::string> services = backticked(section(source_file("docs/host-abi.md"), "## The services"));
#define KP_SERVICE_LISTED(name, slot, binding, result, params, args, owner)                                            \
    EXPECT_TRUE(services.count(#name)) << #name " is in KP_HOST_SERVICES but not in the guide";
    KP_HOST_SERVICES(KP_SERVICE_LISTED)
#undef KP_SERVICE_LISTED
}

TEST_F(HostGuide, ListsTheServicesEachPlugInAsksForAndWhen)
{
    const std::string guide = source_file("docs/host-abi.md");
    const std::set<std::string> services = backticked(section(guide, "## The services"));

    // A fresh copy of each plug-in, so that its lookups start from nothing; the calls
    // below reach every service a handler looks up at first use. The log starts here,
    // after the fixture's loads.
    host.clear_resolver_log();
    {
        Plugin &fresh = load_fresh_plugin("KpZStream");
        const std::vector<std::string> entry = asked_since(0);
        EXPECT_EQ(entry, order_cell(guide, "KpZStream", 1));
        {
            Object file = host.folder_item(scratch("host_guide.gz"));
            Object w = host.create("ZStreamWriter", "Constructor(dst as FolderItem)", file);
            Object channel = host.make<ScriptedWriter>();
            Object w2 = host.create("ZStreamWriter", "Constructor(writer as IBinaryStreamWriter)", channel);
            Object sink = host.make<BinaryStream>();
            Object w3 = host.create("ZStreamWriter", "Constructor(writer as BinaryStream,includeGZHeader as Boolean)",
                                    sink, true);
        }
        std::vector<std::string> lazy = asked_since(entry.size());
        std::vector<std::string> listed = order_cell(guide, "KpZStream", 2);
        std::sort(lazy.begin(), lazy.end());
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(lazy, listed);
        std::remove(scratch("host_guide.gz").c_str());
        unload_private_copy(fresh);
    }
    std::vector<std::string> asked = host.resolver_log();
    host.clear_resolver_log();
    {
        Plugin &fresh = load_fresh_plugin("KpStringArray");
        const std::vector<std::string> entry = asked_since(0);
        EXPECT_EQ(entry, order_cell(guide, "KpStringArray", 1));
        {
            Object a = host.create("StringArray", "Constructor()");
            Object items = host.make<ScriptedIterator>(std::vector<std::optional<std::string>>{"x"});
            a.call("AddItems(iter as IStringIterator)", items);
        }
        EXPECT_EQ(asked_since(entry.size()), order_cell(guide, "KpStringArray", 2));
        unload_private_copy(fresh);
    }
    asked.insert(asked.end(), host.resolver_log().begin(), host.resolver_log().end());
    for (const std::string &name : asked)
        EXPECT_TRUE(services.count(name)) << name << " is not in the guide's table of services";
    // And every service the guide lists is one the ABI header declares.
    const std::string header = source_file("host/plugin_abi.h");
    for (const auto &cells : table_rows(section(guide, "## The services")))
        if (cells.size() > 1 && cells[0] != "Service") {
            const std::string name = cells[0].substr(1, cells[0].size() - 2); // inside the backticks
            EXPECT_NE(header.find(name), std::string::npos) << name << " is not declared in host/plugin_abi.h";
        }
}
