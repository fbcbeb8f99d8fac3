// The cursor, through which a StringArray serves as a string iterator, and
// AddItems, which drains any object offering the same two methods.
#include "host_services.h"
#include "string_array.h"

void sa_move_first(HostObject object) { sa_data(object)->cursor = 0; }

PluginBoolean sa_has_next(HostObject object)
{
    StringArrayData *a = sa_data(object);
    return a->cursor < a->count ? 1 : 0;
}

HostString sa_peek_next(HostObject object)
{
    StringArrayData *a = sa_data(object);
    if (a->cursor >= a->count)
        return nullptr;
    REALLockString(a->items[a->cursor]);
    return a->items[a->cursor];
}

HostString sa_get_next(HostObject object)
{
    HostString s = sa_peek_next(object);
    StringArrayData *a = sa_data(object);
    if (a->cursor < a->count)
        a->cursor += 1;
    return s;
}

// An array drained into itself would never reach its end, since each item taken is
// appended behind the cursor: it gives only what lay ahead of the cursor when the
// call began. Nothing is cached across the calls, because appending may move the
// storage of the array being walked. Room is made before an item is taken, so
// storage that cannot grow ends the call with nothing taken that was not kept.
void sa_add_items(HostObject object, HostObject iterator)
{
    if (iterator == nullptr)
        return;
    auto hasNext = host_routine<HasNextRoutine>(REALLoadObjectMethod(iterator, kMethodHasNext));
    auto getNext = host_routine<GetNextRoutine>(REALLoadObjectMethod(iterator, kMethodGetNext));
    if (hasNext == nullptr || getNext == nullptr)
        return;
    int64_t left = INT64_MAX;
    if (iterator == object) {
        const StringArrayData *a = sa_data(object);
        left = a->cursor < a->count ? a->count - a->cursor : 0;
    }
    for (; left > 0 && hasNext(iterator) != 0; --left) {
        if (!sa_make_room(sa_data(object)))
            return;
        HostString s = getNext(iterator); // one reference, ours
        sa_append(object, s);
        REALUnlockString(s);
    }
}
