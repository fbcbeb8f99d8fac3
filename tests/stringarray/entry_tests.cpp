// KpStringArray's entry point: the services it asks for and in what order, what
// hosts of each version receive, and the record as the host reads it.
#include "host_versions.h"
#include "string_array_fixture.h"

#include <cstring>

using namespace plughost;

namespace {

// The order matters: expect_record compares this list with the registered method table index by
// index, and kItemMethod is a position in it.
const std::vector<std::string> kDeclarations = {
    "Constructor()",
    "Constructor(growRate as Integer)",
    "Append(item as String)",
    "Insert(where as Integer,item as String)",
    "Remove(where as Integer)",
    "Remove(where as Integer,count as Integer)",
    "Resize(newCount as Integer)",
    "Swap(elementA as Integer,elementB as Integer)",
    "Item(n as Integer) as String",
    "Sort(ascending as Boolean)",
    "HasNext() as Boolean",
    "GetNext() as String",
    "MoveFirst()",
    "AddItems(iter as IStringIterator)",
    "Count() as Integer",
    "PeekNext() as String",
};
constexpr size_t kItemMethod = 8; // the one method with a setter

// The names in the order the entry point asks for them. PluginRegisterClass is not listed because
// the lookup is made only on some host versions; the test adds it for those.
const std::vector<std::string> kEntryLookups = {
    "RegisterPluginVersion", "REALLockString", "REALUnlockString", "StringStrCompare", "REALGetRBVersion",
};

// Taking the array by reference lets N be deduced, so every word is checked whatever the length of
// the reserved field.
template <size_t N>
bool all_zero(const PluginWord (&words)[N])
{
    for (PluginWord w : words)
        if (w != 0)
            return false;
    return true;
}

// Checks one registered class field by field. shortTable says which of the two method layouts the
// host should have received; `host` is only the label for failure messages.
void expect_record(const RegisteredClass &c, bool shortTable, const std::string &host)
{
    const ClassDescription &d = *c.description;
    EXPECT_EQ(c.shortMethods, shortTable) << host;
    EXPECT_EQ(d.version, 9) << host;
    EXPECT_STREQ(d.className, "StringArray") << host;
    EXPECT_EQ(d.reserved2, 0) << host;
    EXPECT_EQ(d.instanceSize, static_cast<PluginWord>(sizeof(StringArrayData))) << host;
    EXPECT_EQ(d.instanceOffset, Host::kInstanceOffset) << host;
    EXPECT_NE(d.constructor, nullptr) << host;
    EXPECT_NE(d.destructor, nullptr) << host;
    EXPECT_EQ(d.properties, nullptr) << host;
    EXPECT_EQ(d.propertyCount, 0) << host;
    EXPECT_EQ(d.methodCount, 16) << host;
    EXPECT_TRUE(all_zero(d.reserved11)) << host;
    EXPECT_STREQ(d.interfaces, "IStringIterator") << host;
    EXPECT_TRUE(all_zero(d.reserved16)) << host;
    EXPECT_EQ(d.flags, 4) << host;
    EXPECT_TRUE(all_zero(d.reserved21)) << host;

    // The two layouts are different types, so the table must be cast to the right one before it is
    // indexed; the wrong type would step through it with the wrong layout. Only the longer one has
    // flags to check.
    for (size_t i = 0; i < kDeclarations.size(); ++i) {
        PluginRoutine handler, setter;
        const char *declaration;
        if (shortTable) {
            const ShortMethodDescription &m = static_cast<const ShortMethodDescription *>(d.methods)[i];
            handler = m.handler, setter = m.setter, declaration = m.declaration;
        } else {
            const MethodDescription &m = static_cast<const MethodDescription *>(d.methods)[i];
            handler = m.handler, setter = m.setter, declaration = m.declaration;
            EXPECT_EQ(m.flags, 4) << host << ": " << kDeclarations[i];
        }
        // kDeclarations holds std::string, so this compares the text and not the pointers.
        EXPECT_EQ(declaration, kDeclarations[i]) << host << ": method " << i;
        EXPECT_NE(handler, nullptr) << host << ": " << kDeclarations[i];
        // Holds in both directions: Item must have a setter, and every other method must have
        // none.
        EXPECT_EQ(setter != nullptr, i == kItemMethod) << host << ": " << kDeclarations[i];
    }
}

} // namespace

using StringArrayEntry = HostTest;

TEST_F(StringArrayEntry, EachHostVersionGetsWhatItCanRead)
{
    for (const HostVersion &c : host_versions()) {
        // Each version starts from a reset host, so the lookups and registrations compared below
        // come from this load alone.
        host.reset();
        present_version(host, c);
        // Counted before the load, so that classes already present do not matter. The ASSERT on
        // the difference also ensures that classes().back() is the class just registered.
        size_t classesBefore = host.classes().size();

        Plugin &plugin = load_fresh_plugin("KpStringArray");

        std::vector<std::string> lookups = kEntryLookups;
        if (c.registers)
            lookups.push_back("PluginRegisterClass");
        EXPECT_EQ(host.resolver_log(), lookups) << c.label;
        EXPECT_EQ(host.registered_versions(), std::vector<int32_t>{9}) << c.label;
        ASSERT_EQ(host.classes().size(), classesBefore + (c.registers ? 1 : 0)) << c.label;
        if (c.registers) {
            expect_record(host.classes().back(), c.shortMethods, c.label);
            // The array ends with this block, before the plug-in is unloaded, because its
            // destructor is a routine of the plug-in.
            Object a = host.create("StringArray", "Constructor()");
            a.call("Append(item as String)", host.string("x"));
            a.assign("Item(n as Integer) as String", host.string("y"), 0);
            // Assigning to index 0 replaced x and added nothing, so the count is still 1.
            EXPECT_EQ(a.call<int32_t>("Count() as Integer"), 1) << c.label;
            EXPECT_EQ(a.call<String>("Item(n as Integer) as String", 0).str(), "y") << c.label;
        }
        unload_private_copy(plugin);
        EXPECT_TRUE(host.balanced()) << c.label << ": " << host.report();
    }
}

TEST_F(StringArrayEntry, ObjectMethodLookupIsFoundWhenTheHostGainsIt)
{
    // Removed before the load, so this copy of the plug-in has had no chance to find the service.
    host.remove_service("REALLoadObjectMethod");
    Plugin &plugin = load_fresh_plugin("KpStringArray");
    {
        Object a = host.create("StringArray", "Constructor()");
        Object it = host.make<ScriptedIterator>(std::vector<std::optional<std::string>>{"u", "v"});
        host.clear_resolver_log();
        a.call("AddItems(iter as IStringIterator)", it);
        EXPECT_EQ(a.call<int32_t>("Count() as Integer"), 0);
        // AddItems looks up two methods on the iterator, HasNext and GetNext. Without the service
        // each of them asks the host again, which gives two entries: a failure is not remembered.
        EXPECT_EQ(host.resolver_log(), (std::vector<std::string>{"REALLoadObjectMethod", "REALLoadObjectMethod"}));

        host.restore_service("REALLoadObjectMethod");
        host.clear_resolver_log();
        // The iterator still has u and v, as the first call took nothing. The first method lookup
        // now finds the service and keeps it, so the second adds no entry.
        a.call("AddItems(iter as IStringIterator)", it);
        EXPECT_EQ(a.call<int32_t>("Count() as Integer"), 2);
        EXPECT_EQ(host.resolver_log(), std::vector<std::string>{"REALLoadObjectMethod"});

        host.clear_resolver_log();
        // The service is already known, so even a drained iterator causes no further request to
        // the host.
        a.call("AddItems(iter as IStringIterator)", it);
        EXPECT_TRUE(host.resolver_log().empty());
    }
    unload_private_copy(plugin);
}
