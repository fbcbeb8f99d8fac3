// Findings of the fuzz targets, each kept as a named case (its input also lies in
// the target's corpus under fuzz/corpus/).
#include <climits>

#include "channels.h"
#include "host_fixture.h"

using namespace plughost;

namespace {

class Regression : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        load_plugin_once("KpStringArray");
    }
};

} // namespace

// fuzz/corpus/string_array/remove_run_past_integer_range: a run whose end lies
// past INT32_MAX was refused, while the same run from index 0 was cut at the end.
TEST_F(Regression, RemoveRunWhoseEndPassesTheIntegerRangeIsCutAtTheEnd)
{
    Object a = host.create("StringArray", "Constructor()");
    for (const char *t : {"a", "b", "c"})
        a.call("Append(item as String)", host.string(t));
    a.call("Remove(where as Integer,count as Integer)", 2, INT32_MAX);
    EXPECT_EQ(a.call<int32_t>("Count() as Integer"), 2);
    a.call("Remove(where as Integer,count as Integer)", 1, INT32_MAX - 1);
    EXPECT_EQ(a.call<int32_t>("Count() as Integer"), 1);
    EXPECT_EQ(a.call<String>("Item(n as Integer) as String", 0).str(), "a");
}

// fuzz/corpus/write/trailer_string_refused: a header or trailer that never reached
// the writer object left a member that cannot be decoded, and Close reported
// success.
TEST_F(Regression, FramingTheWriterNeverGotFailsTheClose)
{
    load_plugin_once("KpZStream");
    struct Case {
        const char *name;
        int32_t refusedLength; // the header's 10 bytes, or the trailer's 4-byte pieces
        bool duringOpen;
    } cases[] = {{"header", 10, true}, {"trailer", 4, false}};
    for (const Case &c : cases) {
        Object sink = host.make<ScriptedWriter>();
        if (c.duringOpen)
            host.faults.failBuildString = [&c](int32_t length) { return length == c.refusedLength; };
        Object w = host.create("ZStreamWriter", "Constructor(writer as IBinaryStreamWriter)", sink);
        host.faults.failBuildString = [&c](int32_t length) { return length == c.refusedLength; };
        w.call("Write(data as String)", String::adopt(host.build_string("payload", 7)));
        w.call("Close");
        host.faults.failBuildString = nullptr;
        EXPECT_EQ(w.call<int32_t>("LastError() as Integer"), -1) << c.name;
    }
}
