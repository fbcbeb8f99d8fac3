// StringArray against a plain model. The input is a script of method calls on up
// to three arrays, with strings from a small pool; after every call the model's
// items, cursor, capacity and grow rate must match the instance record, and every
// string must hold exactly one reference per slot that holds it, plus the pool's.
#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "array_checks.h"
#include "scripted.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace plughost;

namespace {

constexpr size_t kMaxArrays = 3;
constexpr size_t kMaxPool = 8;
constexpr int32_t kMaxResize = 100; // larger sizes only cost memory
constexpr int32_t kMaxItems = 2000;

struct ArrayModel {
    Object object;
    std::vector<HostString> items;
    int32_t cursor = 0;
    int32_t capacity = 0;
    int32_t growRate = kDefaultGrowRate;

    const StringArrayData &record() const { return array_record(object); }
    int32_t count() const { return static_cast<int32_t>(items.size()); }
    bool holds(int32_t n) const { return n >= 0 && n < count(); }

    // Room for one more item, as the array grows its storage.
    void grow_if_full()
    {
        if (count() == capacity)
            capacity += growRate;
    }
    void append(HostString s)
    {
        grow_if_full();
        items.push_back(s);
    }
};

class Script {
public:
    explicit Script(FuzzInput &in) : in_(in) {}

    void run()
    {
        arrays_.push_back(new_array(false, 0));
        while (!in_.exhausted()) {
            step();
            check();
        }
    }

private:
    ArrayModel new_array(bool withGrowRate, int32_t growRate)
    {
        ArrayModel m;
        if (withGrowRate) {
            m.object = host().create("StringArray", "Constructor(growRate as Integer)", growRate);
            m.growRate = growRate >= 1 ? growRate : kDefaultGrowRate;
        } else {
            m.object = host().create("StringArray", "Constructor()");
        }
        return m;
    }

    // A string of the pool, or nil.
    HostString pick_string()
    {
        uint32_t i = in_.below(static_cast<uint32_t>(pool_.size()) + 1);
        return i < pool_.size() ? pool_[i].get() : kNilString;
    }

    ArrayModel &pick_array() { return arrays_[in_.below(static_cast<uint32_t>(arrays_.size()))]; }

    void step()
    {
        ArrayModel &a = pick_array();
        const Object &o = a.object;
        switch (in_.below(19)) {
        case 0: { // Append
            HostString s = pick_string();
            o.call("Append(item as String)", s);
            a.append(s);
            break;
        }
        case 1: { // Insert
            int32_t where = in_.integer_near(a.count());
            HostString s = pick_string();
            o.call("Insert(where as Integer,item as String)", where, s);
            if (where >= a.count()) {
                a.append(s);
            } else if (where >= 0) {
                a.grow_if_full();
                a.items.insert(a.items.begin() + where, s);
            }
            break;
        }
        case 2: { // Remove one
            int32_t where = in_.integer_near(a.count());
            o.call("Remove(where as Integer)", where);
            if (a.holds(where))
                a.items.erase(a.items.begin() + where);
            break;
        }
        case 3: { // Remove a run, cut at the end of the array
            int32_t where = in_.integer_near(a.count());
            int32_t n = in_.integer_near(a.count());
            o.call("Remove(where as Integer,count as Integer)", where, n);
            if (a.holds(where) && n >= 0) {
                int64_t end = std::min<int64_t>(static_cast<int64_t>(where) + n, a.count());
                a.items.erase(a.items.begin() + where, a.items.begin() + end);
            }
            break;
        }
        case 4: { // Resize
            int32_t newCount = in_.flag() ? in_.integer_near(a.count())
                                          : static_cast<int32_t>(in_.below(kMaxResize + 1));
            if (newCount > kMaxResize)
                newCount = a.count();
            o.call("Resize(newCount as Integer)", newCount);
            if (newCount >= 0) {
                a.items.resize(static_cast<size_t>(newCount), kNilString);
                a.capacity = newCount;
            }
            break;
        }
        case 5: { // Swap
            int32_t x = in_.integer_near(a.count());
            int32_t y = in_.integer_near(a.count());
            o.call("Swap(elementA as Integer,elementB as Integer)", x, y);
            if (a.holds(x) && a.holds(y))
                std::swap(a.items[x], a.items[y]);
            break;
        }
        case 6: { // Item getter
            int32_t n = in_.integer_near(a.count());
            String s = o.call<String>("Item(n as Integer) as String", n);
            require(s.get() == (a.holds(n) ? a.items[n] : kNilString), "Item returned another string");
            break;
        }
        case 7: { // Item setter
            int32_t n = in_.integer_near(a.count());
            HostString s = pick_string();
            o.assign("Item(n as Integer) as String", s, n);
            if (a.holds(n))
                a.items[n] = s;
            break;
        }
        case 8: sort(a, in_.flag()); break;
        case 9: require(o.call<bool>("HasNext() as Boolean") == (a.cursor < a.count()), "HasNext disagrees"); break;
        case 10: { // GetNext
            String s = o.call<String>("GetNext() as String");
            require(s.get() == (a.cursor < a.count() ? a.items[a.cursor] : kNilString),
                    "GetNext returned another string");
            if (a.cursor < a.count())
                a.cursor += 1;
            break;
        }
        case 11: { // PeekNext
            String s = o.call<String>("PeekNext() as String");
            require(s.get() == (a.cursor < a.count() ? a.items[a.cursor] : kNilString),
                    "PeekNext returned another string");
            break;
        }
        case 12:
            o.call("MoveFirst()");
            a.cursor = 0;
            break;
        case 13: add_items_from_array(a, pick_array()); break;
        case 14: add_items_from_iterator(a); break;
        case 15: require(o.call<int32_t>("Count() as Integer") == a.count(), "Count disagrees"); break;
        case 16: { // a new array in a slot, or another array
            bool withGrowRate = in_.flag();
            // Large grow rates only ask for more memory; refused ones are the interest.
            int32_t growRate = withGrowRate ? std::min(in_.integer_near(5), 64) : 0;
            ArrayModel m = new_array(withGrowRate, growRate);
            if (arrays_.size() < kMaxArrays)
                arrays_.push_back(std::move(m));
            else
                a = std::move(m); // the old array is destroyed here
            break;
        }
        case 17: { // a new string; the oldest leaves the pool when it is full
            std::string text = in_.bytes(in_.below(4));
            if (pool_.size() == kMaxPool)
                pool_.erase(pool_.begin());
            pool_.push_back(host().string(text));
            break;
        }
        case 18: // AddItems(nil)
            o.call("AddItems(iter as IStringIterator)", kNilObject);
            break;
        }
    }

    // The items end in order of their texts (nil reads as empty); which of several
    // equal strings goes first is the sort's business, so the model takes the
    // order it finds once it has checked that only the order changed.
    void sort(ArrayModel &a, bool ascending)
    {
        a.object.call("Sort(ascending as Boolean)", ascending);
        const StringArrayData &r = a.record();
        std::vector<HostString> sorted(r.items, r.items + std::max(r.count, 0));
        require_reordered(a.items, sorted);
        require_ordered(sorted, ascending);
        a.items = sorted;
    }

    // Another array or the receiver itself: the items from its cursor to its end,
    // as they stood when the call began.
    void add_items_from_array(ArrayModel &to, ArrayModel &from)
    {
        if (to.count() + from.count() > kMaxItems)
            return; // an array drained into itself doubles: only time and memory
        to.object.call("AddItems(iter as IStringIterator)", from.object);
        if (from.cursor >= from.count())
            return;
        std::vector<HostString> taken(from.items.begin() + from.cursor, from.items.end());
        from.cursor = from.count();
        for (HostString s : taken)
            to.append(s);
    }

    // An iterator written in the host's language, yielding new strings and nils.
    void add_items_from_iterator(ArrayModel &to)
    {
        std::vector<std::optional<std::string>> yields(in_.below(5));
        for (auto &y : yields)
            if (in_.flag())
                y = in_.bytes(in_.below(3));
        Object iterator = host().make<ScriptedIterator>(yields);
        const int32_t before = to.count();
        to.object.call("AddItems(iter as IStringIterator)", iterator);
        const StringArrayData &r = to.record();
        require(r.count == before + static_cast<int32_t>(yields.size()), "AddItems appended another number of items");
        for (size_t i = 0; i < yields.size(); ++i) {
            HostString s = r.items[before + static_cast<int32_t>(i)];
            require((s == kNilString) == !yields[i].has_value(), "AddItems appended nil for a string or the reverse");
            require(!yields[i] || text_of(s) == *yields[i], "AddItems appended another text");
            to.append(s);
        }
        require(iterator.as<ScriptedIterator>()->calls.size() == 2 * yields.size() + 1,
                "AddItems called the iterator another number of times");
    }

    void check() const
    {
        std::unordered_map<HostString, int> references;
        for (const String &s : pool_)
            references[s.get()] += 1;
        for (const ArrayModel &a : arrays_) {
            const StringArrayData &r = a.record();
            require(r.count == a.count(), "count differs from the model");
            require(r.cursor == a.cursor, "cursor differs from the model");
            require(r.capacity == a.capacity, "capacity differs from the model");
            require(r.growRate == a.growRate, "growRate differs from the model");
            require(r.count <= r.capacity, "count exceeds capacity");
            require(std::equal(a.items.begin(), a.items.end(), r.items), "items differ from the model");
            for (HostString s : a.items)
                if (s != kNilString)
                    references[s] += 1;
        }
        require_references(references, arrays_.size());
    }

    FuzzInput &in_;
    std::vector<String> pool_;
    std::vector<ArrayModel> arrays_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return run_input("KpStringArray", data, size, [](FuzzInput &in) { Script(in).run(); });
}
