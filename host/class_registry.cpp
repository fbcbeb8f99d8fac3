/*
 * Stamps class records with their flags and passes them to the host, first swapping in a short
 * method table where the host needs one.
 */
#include "class_registry.h"

#include <cstdlib>

#include "host_services.h"

void flag_classes(ClassDescription *const *descriptions, int count)
{
    for (int i = 0; i < count; ++i)
        descriptions[i]->flags |= kDescriptionFlags;
}

static bool use_short_method_table(ClassDescription *description)
{
    auto *table = static_cast<const MethodDescription *>(description->methods);
    auto count = static_cast<size_t>(description->methodCount);
    auto *copy = static_cast<ShortMethodDescription *>(malloc(count * sizeof(ShortMethodDescription)));
    if (copy == nullptr)
        return false;
    for (size_t i = 0; i < count; ++i)
        copy[i] = {table[i].handler, table[i].setter, table[i].declaration};
    // The record now points at short rows, so a second register_class on it would misread them as
    // long ones.
    description->methods = copy;
    return true;
}

void register_class(ClassDescription *description)
{
    // A host without the version service answers 0.0, so it gets the short table too.
    if (host_version_below(kFirstLongMethodVersion) && !use_short_method_table(description))
        return;
    PluginRegisterClass(description);
}
