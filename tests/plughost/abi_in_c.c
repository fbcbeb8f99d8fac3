/* The ABI header compiles as C, and its service table expands there too. */
#include "plugin_abi.h"

#define KP_COUNT_SERVICE(name, slot, binding, result, params, args, owner) +1
enum { kServiceCount = 0 KP_HOST_SERVICES(KP_COUNT_SERVICE) };
typedef char fifteen_services[kServiceCount == 15 ? 1 : -1];
