/*
 * Test doubles for a plug-in's reader, writer and string iterator, driven by public fields that a
 * test sets beforehand and inspects afterwards. The reader serves its data from a moving position
 * and can be told to fail, return short or oversized blocks, or hide a routine. Reader and
 * iterator log the calls they get by name, while the writer keeps the bytes and the size of each
 * write.
 */
#include "scripted.h"

#include <algorithm>

namespace plughost {

// ---- ScriptedReader ----

ScriptedReader::ScriptedReader(std::string data, std::vector<std::string> interfaces)
    : ReaderChannel("ScriptedReader", std::move(interfaces)), data(std::move(data))
{
}

HostString ScriptedReader::read(int32_t count)
{
    calls.emplace_back(kRoutineRead);
    readCounts.push_back(count);
    // Calls count from 1, which leaves 0 in failAtCall to mean no failure.
    int call = static_cast<int>(readCounts.size());
    if (failAtCall != 0 && (call == failAtCall || (failForever && call > failAtCall))) {
        // A failing read leaves position alone, so a later successful read continues with the same
        // bytes.
        lastError_ = failCode;
        return nilAtEnd ? nullptr : host().build_string("", 0);
    }
    lastError_ = 0;
    size_t want = static_cast<size_t>(std::max(count, 0));
    if (!blockSizes.empty()) {
        // The last block size repeats: with sizes 4 and 2, reads of 10 bytes get at most 4, 2, 2
        // and so on.
        size_t i = std::min(readCounts.size() - 1, blockSizes.size() - 1);
        want = std::min(want, static_cast<size_t>(std::max(blockSizes[i], 0)));
    }
    // Replaces any block size. With count 10, oversizeBy 5 and 3 bytes left, the result is those 3
    // bytes and 12 of padding.
    if (call == oversizeAtCall)
        want = static_cast<size_t>(std::max(count, 0)) + static_cast<size_t>(oversizeBy);
    size_t n = std::min(want, data.size() - position);
    if (call == oversizeAtCall && n < want) {
        std::string padded = data.substr(position, n) + std::string(want - n, 'x');
        position += n;
        return host().build_string(padded);
    }
    // A count or block size of 0 also gives n == 0, so nil can come before the data runs out.
    if (n == 0 && nilAtEnd)
        return nullptr;
    HostString s = host().build_string(std::string_view(data).substr(position, n));
    position += n;
    return s;
}

int32_t ScriptedReader::last_error()
{
    calls.emplace_back(kRoutineLastError);
    return lastError_;
}

PluginRoutine ScriptedReader::interface_routine(std::string_view interfaceName, std::string_view routineName)
{
    if ((routineName == kRoutineRead && hideRead) || (routineName == kRoutineLastError && hideLastError))
        return nullptr;
    return ReaderChannel::interface_routine(interfaceName, routineName);
}

// ---- ScriptedWriter ----

ScriptedWriter::ScriptedWriter(std::vector<std::string> interfaces)
    : WriterChannel("ScriptedWriter", std::move(interfaces))
{
}

void ScriptedWriter::write(std::string_view bytes)
{
    data.append(bytes);
    writes.push_back(bytes.size());
}

// ---- ScriptedIterator ----

ScriptedIterator::ScriptedIterator(std::vector<std::optional<std::string>> items)
    : ObjectBase("ScriptedIterator", {kInterfaceStringIterator}), items(std::move(items))
{
}

static PluginBoolean iterator_has_next(HostObject o)
{
    auto *it = routine_self<ScriptedIterator>(o);
    if (it == nullptr)
        return 0;
    it->calls.emplace_back("HasNext");
    return it->next < it->items.size() ? 1 : 0;
}

static HostString iterator_get_next(HostObject o)
{
    auto *it = routine_self<ScriptedIterator>(o);
    if (it == nullptr)
        return nullptr;
    it->calls.emplace_back("GetNext");
    if (it->next >= it->items.size())
        return nullptr;
    // The position moves on for a nil item too; nil is also the answer past the end, so only
    // HasNext tells the two apart.
    const std::optional<std::string> &item = it->items[it->next++];
    return item ? host().build_string(*item) : nullptr;
}

PluginRoutine ScriptedIterator::method(std::string_view declaration)
{
    if (declaration == kMethodHasNext && !hideHasNext)
        return reinterpret_cast<PluginRoutine>(iterator_has_next);
    if (declaration == kMethodGetNext && !hideGetNext)
        return reinterpret_cast<PluginRoutine>(iterator_get_next);
    return nullptr;
}

} // namespace plughost
