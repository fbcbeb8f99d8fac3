// The owning handles, the same for strings and objects.
#include "host.h"

namespace plughost {

template <class H>
H Handle<H>::adopt_handle(H h)
{
    host().hold(h);
    return h;
}

template <class H>
Handle<H>::Handle(const Handle &other) : handle_(other.handle_)
{
    host().share(handle_);
}

template <class H>
H Handle<H>::release()
{
    host().let_go(handle_);
    return std::exchange(handle_, nullptr);
}

template <class H>
Handle<H>::~Handle()
{
    host().drop(handle_);
}

template class Handle<HostString>;
template class Handle<HostObject>;

} // namespace plughost
