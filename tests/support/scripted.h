// Scripted test doubles: host-language channel and iterator objects whose answers a
// test scripts (short, oversized or failing reads, hidden routines) and whose calls
// they log. Linked by tests, fuzz targets and benchmarks, never by the command.
// Their hide flags take a routine away, as a host object lacking it would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "channels.h"

namespace plughost {

// A reader channel: "Read" and "LastError" under the interfaces it lists.
class ScriptedReader : public ReaderChannel {
public:
    explicit ScriptedReader(std::string data, std::vector<std::string> interfaces = {kInterfaceStreamReader,
                                                                                     kInterfaceBinaryStreamReader});
    PluginRoutine interface_routine(std::string_view interfaceName, std::string_view routineName) override;

    // Script. Block sizes are used in turn, the last one repeating; none means "as
    // much as asked". Calls are numbered from 1.
    std::string data;
    std::vector<int32_t> blockSizes;
    int failAtCall = 0;       // this Read delivers nothing and LastError answers failCode
    bool failForever = false; // ... and so does every Read after it
    int32_t failCode = 5;
    int oversizeAtCall = 0; // this Read answers `oversizeBy` more bytes than asked
    int32_t oversizeBy = 1;
    bool nilAtEnd = false;      // answer the nil string instead of an empty one
    bool hideLastError = false; // no "LastError" routine
    bool hideRead = false;      // no "Read" routine

    // Log.
    std::vector<int32_t> readCounts; // count asked by each Read
    std::vector<std::string> calls;  // "Read" and "LastError", in order
    size_t position = 0;             // bytes delivered so far

    HostString read(int32_t count) override;
    int32_t last_error() override;

private:
    int32_t lastError_ = 0;
};

// A writer channel: "Write" under the interfaces it lists; collects what it gets.
class ScriptedWriter : public WriterChannel {
public:
    explicit ScriptedWriter(std::vector<std::string> interfaces = {kInterfaceStreamWriter,
                                                                   kInterfaceBinaryStreamWriter});
    void write(std::string_view bytes) override;

    std::string data;
    std::vector<size_t> writes; // length of each string received
};

// A string iterator: methods kMethodHasNext and kMethodGetNext.
class ScriptedIterator : public ObjectBase {
public:
    explicit ScriptedIterator(std::vector<std::optional<std::string>> items);
    PluginRoutine method(std::string_view declaration) override;

    std::vector<std::optional<std::string>> items; // nullopt yields the nil string
    size_t next = 0;
    std::vector<std::string> calls;
    bool hideHasNext = false;
    bool hideGetNext = false;
};

} // namespace plughost
