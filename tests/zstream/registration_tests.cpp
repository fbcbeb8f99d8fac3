// KpZStream's entry point and the three class records as the host receives them.
#include <string>
#include <vector>

#include "host_versions.h"
#include "plugin_object.h"
#include "zstream_data.h"
#include "zstream_support.h"

using namespace plughost;

namespace {

// What a property's record should hold. The tables below are built from these, expect_record
// compares name and type as text at the matching index, and settable stands only for whether the
// record has a setter: Level expects one, CRC expects null.
struct ExpectedProperty {
    const char *name;
    const char *type;
    bool settable;
};

// The records each class lists first, in their order, then the members added
// after them, so that a program written for the first ones runs unchanged.
struct ExpectedClass {
    const char *name;
    const char *interfaces;
    // Compared as whole strings, so the spacing and the parameter names are part of what is
    // checked.
    std::vector<const char *> methods;
    std::vector<ExpectedProperty> properties;
    // These follow straight after the leading methods in the record: ZStream has 8 leading ones,
    // indexes 0 to 7, so Flush is expected at index 8.
    std::vector<const char *> appendedMethods;
    std::vector<ExpectedProperty> appendedProperties;
};

// ZStream and ZStreamReader pick these by index, so a change of order here changes what both
// classes expect. Variables at namespace scope are built in the order they are defined, so these
// lists have to stay above kClasses, which copies from them.
const std::vector<ExpectedProperty> kHeaderProperties = {{"PassThrough", "Boolean", false},
                                                         {"Name", "String", false},
                                                         {"Comment", "String", false},
                                                         {"ModificationTime", "Integer", false}};
const ExpectedProperty kLevel = {"Level", "Integer", true};
const ExpectedProperty kFormat = {"Format", "Integer", false};
// Only the two classes that read append these three. ZStreamWriter has CRC and CompressedSize
// among its leading properties, so it appends kFormat alone.
const std::vector<ExpectedProperty> kReadFigures = {
    kFormat, {"CRC", "Integer", false}, {"CompressedSize", "Integer", false}};
const ExpectedProperty kIndexSpacing = {"IndexSpacing", "Integer", true};
const std::vector<const char *> kIndexMethods = {"BuildIndex()", "SaveIndex(f as FolderItem)",
                                                 "LoadIndex(f as FolderItem)"};

// The order of the rows matters: the tests below index the classes as 0 for ZStream, 1 for
// ZStreamReader and 2 for ZStreamWriter, and the entry test expects the host to receive them in
// this order.
const std::vector<ExpectedClass> kClasses = {
    {"ZStream",
     "IStreamWriter,IStreamReader,IStringIterator",
     {"Constructor(f as FolderItem,write as Boolean)",
      "Constructor(write as Boolean,writer as IStreamWriter,reader as IStreamReader)", "Write(data as String)",
      "Read(count as Integer) as String", "Close", "Seek(offset as Integer,relative as Boolean)",
      "LastError() as Integer", "EOF() as Boolean"},
     {{"ErrorValue", "Integer", false}, {"Position", "Integer", false}},
     {"Flush", "Constructor(f as FolderItem,write as Boolean,format as Integer)",
      "Constructor(write as Boolean,writer as IStreamWriter,reader as IStreamReader,format as Integer)", kReadLine,
      kHasNext, kGetNext, kIndexMethods[0], kIndexMethods[1], kIndexMethods[2]},
     {kLevel, kHeaderProperties[0], kHeaderProperties[1], kHeaderProperties[2], kHeaderProperties[3], kReadFigures[0],
      kReadFigures[1], kReadFigures[2], kIndexSpacing}},
    {"ZStreamReader",
     "IBinaryStreamReader,IBlockReader,IStringIterator",
     {"Constructor(src as FolderItem)", "Constructor(reader as IBinaryStreamReader)",
      "Constructor(src as FolderItem,buffer as MemoryBlock)",
      "Constructor(reader as IBinaryStreamReader,buffer as MemoryBlock)", "Read(count as Integer) as String", "Close",
      "Seek(offset as Integer,relative as Boolean)", "LastError() as Integer", "EOF() as Boolean",
      "ReadBlock() as Integer", "Bind(writer as IBlockWriter)", "ProcessBoundBlock()"},
     {{"Position", "Integer", false}, {"Buffer", "MemoryBlock", true}},
     {"Constructor(src as FolderItem,format as Integer)",
      "Constructor(reader as IBinaryStreamReader,format as Integer)", kReadLine, kHasNext, kGetNext, kIndexMethods[0],
      kIndexMethods[1], kIndexMethods[2]},
     {kHeaderProperties[0], kHeaderProperties[1], kHeaderProperties[2], kHeaderProperties[3], kReadFigures[0],
      kReadFigures[1], kReadFigures[2], kIndexSpacing}},
    {"ZStreamWriter",
     "IBinaryStreamWriter,IBlockWriter",
     {"Constructor(dst as FolderItem)", "Constructor(writer as IBinaryStreamWriter)",
      "Constructor(dst as FolderItem,buffer as MemoryBlock)",
      "Constructor(writer as IBinaryStreamWriter,buffer as MemoryBlock)",
      "Constructor(writer as BinaryStream,includeGZHeader as Boolean)", "Write(data as String)", "Close",
      "Seek(offset as Integer,relative as Boolean)", "LastError() as Integer", "WriteBlock(count as Integer)"},
     {{"Position", "Integer", false},
      {"Buffer", "MemoryBlock", true},
      {"CRC", "Integer", false},
      {"CompressedSize", "Integer", false},
      {"UncompressedSize", "Integer", false}},
     {"Flush", "Constructor(dst as FolderItem,format as Integer)",
      "Constructor(writer as IBinaryStreamWriter,format as Integer)",
      "Constructor(writer as BinaryStream,format as Integer)"},
     {kLevel, kFormat}},
};

// Stops at the first word that is not zero. The caller vouches that words holds at least count
// entries; a count of 0 answers true.
bool all_zero(const PluginWord *words, int count)
{
    for (int i = 0; i < count; ++i)
        if (words[i] != 0)
            return false;
    return true;
}

// The registered records of the plug-in loaded last, in registration order.
std::vector<const RegisteredClass *> zstream_classes(const Host &host)
{
    std::vector<const RegisteredClass *> found;
    // One entry goes in for each row of kClasses, whatever find_class answers, so an index means
    // the same class in both lists.
    for (const ExpectedClass &c : kClasses)
        found.push_back(host.find_class(c.name));
    return found;
}

// Builds a new list with the leading entries first and leaves both arguments as they are. For
// ZStream, 8 leading and 9 appended methods give 17, with the appended ones at 8 to 16.
template <class T>
std::vector<T> joined(const std::vector<T> &leading, const std::vector<T> &appended)
{
    std::vector<T> all = leading;
    all.insert(all.end(), appended.begin(), appended.end());
    return all;
}

// Compares one record with its row of the table, field by field. The single fields use EXPECT so
// that one run reports as many differences as it can; the two counts use ASSERT, which leaves this
// function but not the test that called it.
void expect_record(const RegisteredClass &cls, const ExpectedClass &expected)
{
    const std::vector<const char *> methods = joined(expected.methods, expected.appendedMethods);
    const std::vector<ExpectedProperty> properties = joined(expected.properties, expected.appendedProperties);
    const ClassDescription &d = *cls.description;
    SCOPED_TRACE(expected.name);
    EXPECT_EQ(d.version, 9);
    EXPECT_STREQ(d.className, expected.name);
    EXPECT_EQ(d.reserved2, 0);
    // The three classes share handlers, so their objects must carry the same data. Taking the size
    // from the struct keeps this line right when ZStreamData gains a field.
    EXPECT_EQ(d.instanceSize, static_cast<PluginWord>(sizeof(ZStreamData)));
    EXPECT_EQ(d.flags, 4);
    EXPECT_STREQ(d.interfaces, expected.interfaces);
    EXPECT_TRUE(all_zero(d.reserved11, 4) && all_zero(d.reserved16, 4) && all_zero(d.reserved21, 4));

    // The loop takes its bound from the record and indexes the expected list with it, so it may
    // run only once the two sizes are known to agree.
    ASSERT_EQ(d.methodCount, static_cast<PluginWord>(methods.size()));
    for (PluginWord i = 0; i < d.methodCount; ++i) {
        // The layout of the method array depends on the host version, so the lookup needs
        // shortMethods as well as the index.
        MethodView m = method_at(d, cls.shortMethods, i);
        EXPECT_STREQ(m.declaration, methods[static_cast<size_t>(i)]);
        EXPECT_NE(m.handler, nullptr) << m.declaration;
        EXPECT_EQ(m.setter, nullptr) << m.declaration;
        // d.methods may be read as an array of MethodDescription only when the long layout was
        // registered, so the flags are left out for short records.
        if (!cls.shortMethods) {
            EXPECT_EQ(static_cast<const MethodDescription *>(d.methods)[i].flags, 4) << m.declaration;
        }
    }

    ASSERT_EQ(d.propertyCount, static_cast<PluginWord>(properties.size()));
    for (PluginWord i = 0; i < d.propertyCount; ++i) {
        const PropertyDescription &p = d.properties[i];
        const ExpectedProperty &e = properties[static_cast<size_t>(i)];
        EXPECT_EQ(p.reserved0, 0);
        EXPECT_STREQ(p.propertyName, e.name);
        EXPECT_STREQ(p.typeName, e.type);
        EXPECT_EQ(p.flags, 4) << e.name;
        EXPECT_NE(p.getter, nullptr) << e.name;
        // Checked both ways: a settable property without a setter fails, and so does a read-only
        // property that has one.
        EXPECT_EQ(p.setter != nullptr, e.settable) << e.name;
        EXPECT_TRUE(all_zero(p.reserved6, 4)) << e.name;
    }
}

// Finds a method by its full declaration, since the same method sits at different indexes in
// different classes. The view compares characters, not pointers, so the text must be spelt just as
// in kClasses. Null means that no record matches.
PluginRoutine handler_of(const RegisteredClass &cls, std::string_view declaration)
{
    for (PluginWord i = 0; i < cls.description->methodCount; ++i) {
        MethodView m = method_at(*cls.description, cls.shortMethods, i);
        if (declaration == m.declaration)
            return m.handler;
    }
    return nullptr;
}

// Matches on the property's name alone, without its type, and answers null if the class does not
// list it.
PluginRoutine getter_of(const RegisteredClass &cls, std::string_view property)
{
    for (PluginWord i = 0; i < cls.description->propertyCount; ++i)
        if (property == cls.description->properties[i].propertyName)
            return cls.description->properties[i].getter;
    return nullptr;
}

// The services the entry point looks up while it registers, in order. The test compares the whole
// list, so an added, dropped or moved lookup fails it. PluginRegisterClass stands here once
// although three classes are registered, because the log holds lookups, not calls.
const std::vector<std::string> kRegisteringLog = {
    "RegisterPluginVersion", "REALGetRBVersion", "REALBuildString",   "REALUnlockString",   "REALUnlockObject",
    "REALLockObject",        "newMemoryBlock",   "memoryBlockGetPtr", "memoryBlockGetSize", "PluginRegisterClass"};

} // namespace

using ZStreamRegistration = ZStreamTest;

TEST_F(ZStreamRegistration, RecordsAreExactlyTheClassTables)
{
    std::vector<const RegisteredClass *> classes = zstream_classes(host);
    for (size_t i = 0; i < kClasses.size(); ++i) {
        // Stops the test before the next lines would follow a null pointer.
        ASSERT_NE(classes[i], nullptr) << kClasses[i].name;
        // The fixture's host gets the long method records; the short ones are covered by the entry
        // test, which goes through the host versions.
        EXPECT_FALSE(classes[i]->shortMethods);
        expect_record(*classes[i], kClasses[i]);
    }
}

// Takes ZStream as the reference and looks handlers up by declaration, because their positions
// differ: Close is at index 4 in ZStream, 5 in ZStreamReader and 6 in ZStreamWriter. What only two
// of the classes have is compared in pairs after the loop.
TEST_F(ZStreamRegistration, TheClassesShareOneSetOfEntriesAndHandlers)
{
    std::vector<const RegisteredClass *> c = zstream_classes(host);
    for (const RegisteredClass *cls : c) {
        EXPECT_EQ(cls->description->constructor, c[0]->description->constructor);
        EXPECT_EQ(cls->description->destructor, c[0]->description->destructor);
        EXPECT_EQ(handler_of(*cls, "Close"), handler_of(*c[0], "Close"));
        EXPECT_EQ(handler_of(*cls, "LastError() as Integer"), handler_of(*c[0], "LastError() as Integer"));
        EXPECT_EQ(getter_of(*cls, "Position"), getter_of(*c[0], "Position"));
    }
    // One routine serves as a property getter and as a method; both take no arguments and answer
    // an Integer.
    EXPECT_EQ(getter_of(*c[0], "ErrorValue"), handler_of(*c[0], "LastError() as Integer"));
    EXPECT_EQ(handler_of(*c[1], "Read(count as Integer) as String"),
              handler_of(*c[0], "Read(count as Integer) as String"));
    EXPECT_EQ(handler_of(*c[2], "Write(data as String)"), handler_of(*c[0], "Write(data as String)"));
    // ZStream has no Buffer property, so the reader and the writer are compared with each other.
    EXPECT_EQ(getter_of(*c[1], "Buffer"), getter_of(*c[2], "Buffer"));
    EXPECT_EQ(handler_of(*c[2], "Flush"), handler_of(*c[0], "Flush"));
    EXPECT_EQ(getter_of(*c[2], "Level"), getter_of(*c[0], "Level"));
    for (const char *property : {"PassThrough", "Name", "Comment", "ModificationTime"})
        EXPECT_EQ(getter_of(*c[1], property), getter_of(*c[0], property)) << property;
}

// Loads a fresh copy of the plug-in for each host version in the list and checks what it looks up,
// what it registers and, after unloading, whether the host's accounts balance.
TEST_F(ZStreamRegistration, EntryAsksForServicesByHostVersion)
{
    for (const HostVersion &c : host_versions()) {
        SCOPED_TRACE(c.label);
        host.reset();
        present_version(host, c);
        // Counted after the reset and before the load, so that the classes this copy adds can be
        // told from those the host already lists.
        const size_t before = host.classes().size();
        Plugin &plugin = load_fresh_plugin("KpZStream");
        // Expected on hosts that the plug-in then declines as well, because RegisterPluginVersion
        // is looked up before the host's version is asked for.
        EXPECT_EQ(host.registered_versions(), std::vector<int32_t>{9});
        if (!c.registers) {
            // On a host version it does not serve, the plug-in stops after these two lookups and
            // adds no class.
            EXPECT_EQ(host.resolver_log(), (std::vector<std::string>{"RegisterPluginVersion", "REALGetRBVersion"}));
            EXPECT_EQ(host.classes().size(), before);
        } else {
            EXPECT_EQ(host.resolver_log(), kRegisteringLog);
            ASSERT_EQ(host.classes().size(), before + 3);
            for (size_t i = 0; i < kClasses.size(); ++i) {
                // Read by position and not by name, which checks the order of registration and
                // makes sure the record comes from this copy. If 3 classes were there before,
                // these are at 3, 4 and 5.
                const RegisteredClass &cls = host.classes()[before + i];
                EXPECT_EQ(cls.shortMethods, c.shortMethods);
                expect_record(cls, kClasses[i]);
            }
        }
        // Unloaded before the balance is read, so that anything the copy gives back on unloading
        // is counted.
        unload_private_copy(plugin);
        EXPECT_TRUE(host.balanced()) << host.report();
    }
}

// The services for opening a file, an interface object or a BinaryStream are not among those
// looked up at load. This test makes writers of the three kinds and follows the lookups through
// the resolver log.
TEST_F(ZStreamRegistration, ChannelServicesAreLookedUpAtFirstUse)
{
    Plugin &plugin = load_fresh_plugin("KpZStream");
    // Drops the lookups made while loading, so that the log below holds just what the constructors
    // ask for.
    host.clear_resolver_log();
    {
        // Objects made in this block must be gone before the plug-in is unloaded below, since
        // their destructors are its code. The path is declared first and so outlasts the writers
        // that use it.
        TempPath path(".gz");
        host.remove_service("REALpathFromFolderItem");
        Object failed = host.create("ZStreamWriter", "Constructor(dst as FolderItem)", host.folder_item(path.str()));
        EXPECT_EQ(failed.call<int32_t>("LastError() as Integer"), 1);
        host.restore_service("REALpathFromFolderItem");
        Object first = host.create("ZStreamWriter", "Constructor(dst as FolderItem)", host.folder_item(path.str()));
        Object second = host.create("ZStreamWriter", "Constructor(dst as FolderItem)", host.folder_item(path.str()));
        EXPECT_EQ(first.call<int32_t>("LastError() as Integer"), 0);
        // Three constructors, two lookups. The first finds the service removed and sets LastError
        // to 1; that miss is not remembered, so the second asks again and succeeds; the third uses
        // the address already found.
        EXPECT_EQ(host.resolver_log(), (std::vector<std::string>{"REALpathFromFolderItem", "REALpathFromFolderItem"}));

        Object channel = host.make<ScriptedWriter>();
        Object toChannel = host.create("ZStreamWriter", "Constructor(writer as IBinaryStreamWriter)", channel);
        Object toChannelAgain = host.create("ZStreamWriter", "Constructor(writer as IBinaryStreamWriter)", channel);
        Object binary = host.make<BinaryStream>();
        Object toBinary = host.create("ZStreamWriter", "Constructor(writer as BinaryStream,includeGZHeader as Boolean)",
                                      binary, true);
        Object toBinaryAgain = host.create(
            "ZStreamWriter", "Constructor(writer as BinaryStream,includeGZHeader as Boolean)", binary, true);
        // Four more writers, two on an interface object and two on a BinaryStream, add just two
        // names, so a service that was found is not looked up a second time.
        EXPECT_EQ(host.resolver_log(), (std::vector<std::string>{"REALpathFromFolderItem", "REALpathFromFolderItem",
                                                                 "GetInterfaceRoutine", "REALLoadObjectMethod"}));
    }
    unload_private_copy(plugin);
}
