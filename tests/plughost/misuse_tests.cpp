// Every misuse a plug-in can commit against the host's services, committed by the
// Misuse plug-in through the ABI, and the exact violation the host records for it.
#include <filesystem>

#include <gtest/gtest.h>

#include "host_fixture.h"

using namespace plughost;

namespace {

enum class Returns { Nothing, Boolean, String };

struct Misuse {
    const char *method; // of the Misuse class, declared with (stream, item)
    Returns returns;
    std::vector<std::string> violations;
};

void PrintTo(const Misuse &m, std::ostream *out) { *out << m.method; }

const Misuse kMisuses[] = {
    // Routines and the objects they are called on.
    {"WriteToAnother", Returns::Nothing, {"a routine called on an object that is not alive or not its own"}},
    {"WriteToReleased", Returns::Nothing, {"a routine called on an object that is not alive or not its own"}},
    {"WriteReleasedString", Returns::Nothing, {"BinaryStream.Write received a string that is not alive"}},
    // Object references.
    {"LockReleasedObject", Returns::Nothing, {"REALLockObject of an object already released"}},
    {"ReleaseObjectTwice", Returns::Nothing, {"REALUnlockObject of an object already released"}},
    {"UnlockSelfWhenReleased", Returns::Nothing, {"REALUnlockObject of an object that is being released"}},
    {"LockSelfWhenReleased", Returns::Nothing, {"REALLockObject of an object that is being released"}},
    {"UnlockBorrowedArgument",
     Returns::Nothing,
     {"REALUnlockObject released a reference that the host holds (a result handed back without its reference, "
      "or an argument it borrowed)"}},
    // String references.
    {"LockReleasedString", Returns::Nothing, {"REALLockString of a string already released"}},
    {"UnlockStringTwice", Returns::Nothing, {"REALUnlockString of a string already released"}},
    {"LockObjectAsString", Returns::Nothing, {"REALLockString of something that is not a string"}},
    {"WriteHostWord0", Returns::Nothing, {"REALLockString of a string whose host words were overwritten"}},
    {"WriteHostWord2", Returns::Nothing, {"REALLockString of a string whose host words were overwritten"}},
    {"KeptWithoutReference",
     Returns::String,
     {"REALUnlockString released a reference that the host holds (a result handed back without its reference, "
      "or an argument it borrowed)"}},
    {"ReleasedResult", Returns::String, {"a String result that is not alive"}},
    // Strings damaged by the time they are released.
    {"WriteStorageAddressByte", Returns::Nothing, {"a released string: the byte at its storage address was written"}},
    {"LengthenString", Returns::Nothing, {"a released string: its length 5 lies outside 0..4"}},
    {"WritePastText", Returns::Nothing, {"a released string: bytes past its text were written"}},
    // Strings read with a length beyond their storage: recorded once, at the first
    // read, and cut back, so that neither the read nor the release goes past the text.
    {"LengthenAndWrite", Returns::Nothing, {"a string whose length 1048576 exceeds its storage of 200 was read"}},
    {"LengthenAndCompare",
     Returns::Nothing,
     {"a string whose length 1048576 exceeds its storage of 200 was read",
      "a string whose length 1048576 exceeds its storage of 200 was read"}},
    // Instance records.
    {"WritePastInstance", Returns::Nothing, {"Misuse: bytes past the end of its instance record were written"}},
    // The other services.
    {"SizeOfFolderItem", Returns::Nothing, {"memoryBlockGetSize of something that is not a live MemoryBlock"}},
    {"BytesOfFolderItem", Returns::Nothing, {"memoryBlockGetPtr of something that is not a live MemoryBlock"}},
    {"AskForNilName", Returns::Nothing, {"the resolver was asked for a nil name"}},
    {"BuildNegativeLength", Returns::Nothing, {"REALBuildString with a negative length"}},
    {"CompareInModeTwo", Returns::Nothing, {"StringStrCompare with a mode other than 1"}},
    {"CompareReleasedString", Returns::Nothing, {"StringStrCompare of a string that is not alive"}},
    {"RegisterNilClass", Returns::Nothing, {"PluginRegisterClass with a nil record"}},
    {"BooleanTwo", Returns::Boolean, {"a Boolean result other than 0 or 1: 2"}},
};

// The fake plug-in lies beside the test programs, not among the plug-ins.
void load_misuse_plugin_once()
{
    static bool loaded = false;
    if (loaded)
        return;
    namespace fs = std::filesystem;
    fs::path dir = fs::path(plugin_dir()).parent_path() / "tests";
    host().load((dir / fs::path(plugin_path("KpMisuse")).filename()).string());
    loaded = true;
}

std::vector<std::string> texts(const std::vector<Violation> &violations)
{
    std::vector<std::string> out;
    for (const Violation &v : violations)
        out.push_back(v.what);
    return out;
}

class MisuseCheck : public HostTest, public ::testing::WithParamInterface<Misuse> {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        load_misuse_plugin_once();
    }
};

} // namespace

// The object and any result are given back before the violations are read, so
// misuses at release count too; the fixture then checks that every reference
// came back.
TEST_P(MisuseCheck, IsRecordedAsItsViolation)
{
    const Misuse &m = GetParam();
    std::string declaration = std::string(m.method) + "(stream as BinaryStream,item as FolderItem)";
    Object stream = host.make<BinaryStream>();
    Object item = host.folder_item("/nowhere");
    String result;
    {
        Object misuse = host.instantiate("Misuse");
        switch (m.returns) {
        case Returns::Nothing: misuse.call(declaration, stream, item); break;
        case Returns::Boolean: misuse.call<bool>(declaration + " as Boolean", stream, item); break;
        case Returns::String: result = misuse.call<String>(declaration + " as String", stream, item); break;
        }
    }
    result = String();
    EXPECT_EQ(texts(host.take_violations()), m.violations);
}

INSTANTIATE_TEST_SUITE_P(Misuses, MisuseCheck, ::testing::ValuesIn(kMisuses),
                         [](const ::testing::TestParamInfo<Misuse> &info) { return std::string(info.param.method); });
