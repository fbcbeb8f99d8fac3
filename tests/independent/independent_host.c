/*
 * A second, minimal host, written from the ABI alone: its own records, its own
 * string and object layouts, its own services. It loads KpStringArray and
 * KpZStream from the folder in argv[1], reports the host version in argv[2], and
 * drives both plug-ins through the method tables they register, counting every
 * reference.
 *
 * It differs from plughost on purpose: instance records sit 48 bytes into each
 * object, string text lives in a block apart from the string record, and a host
 * version below 5.9 reads the method tables as 12-byte records.
 */
#define _POSIX_C_SOURCE 200809L
/* C99 formats (%zu) from MinGW's own printf rather than the system's. */
#define __USE_MINGW_ANSI_STDIO 1
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "loader.h"

/* Signed and as wide as a pointer, so the same structs fit 32-bit and 64-bit plug-ins. Addresses
   travel as integers and are cast back where they are used. */
typedef intptr_t word;

/* --- records the plug-ins hand over, one word per field --- */

typedef struct {
  /* This host writes instanceOffset, when the class is registered, and reads the rest. The name,
     the two entry points and the two tables are addresses inside the plug-in, so the library has
     to stay loaded. */
  word version, className, reserved2, instanceSize, instanceOffset;
  word constructor, destructor, properties, propertyCount, methods, methodCount;
  /* The number in a reserved name is its word index: reserved11 covers words 11 to 14, which puts
     interfaces at word 15 and flags at word 20. */
  word reserved11[4];
  word interfaces;
  word reserved16[4];
  word flags;
  word reserved21[4];
} ClassDescription;

typedef struct {
  /* A method that can be assigned to, such as StringArray's Item, has both a handler and a setter
     under one declaration. */
  word handler, setter, declaration, flags;
} MethodDescription;

typedef struct {
  /* The first three fields match the long form, so what differs between the two is the step from
     one record to the next: on a 64-bit build 24 bytes here and 32 there. */
  word handler, setter, declaration;
} ShortMethodDescription;

typedef struct {
  /* typeName, propertyName, getter and setter are addresses. A getter takes the object; a setter
     takes the object, one extra word and then the value. */
  word reserved0, propertyName, typeName, flags, getter, setter;
  word reserved6[4];
} PropertyDescription;

/* A wrong size would shift the fields and, in the tables, misplace all records after the first, so
   the layout is checked when this file is compiled. */
_Static_assert(sizeof(ClassDescription) == 25 * sizeof(word), "ClassDescription is 25 words");
_Static_assert(sizeof(MethodDescription) == 4 * sizeof(word), "MethodDescription is 4 words");
_Static_assert(sizeof(ShortMethodDescription) == 3 * sizeof(word), "short form is 3 words");
_Static_assert(sizeof(PropertyDescription) == 10 * sizeof(word), "PropertyDescription is 10 words");

/* --- this host's strings: word 0 refcount, 1 storage, 2 capacity, 3 length --- */

typedef struct HostString {
  /* Zero marks a dead string. The record itself is kept until main ends, so a late lock or unlock
     finds a zero count instead of freed memory. */
  word refcount;
  word storage; /* malloc block apart from the record; text at storage + 1 */
  word capacity;
  word length;
} HostString;

/* --- this host's objects: a header, then the instance record at INSTANCE_OFFSET --- */

enum { INSTANCE_OFFSET = 48 };

/* Decides how dispose() frees the payload and lets the services turn away objects of the wrong
   kind. */
typedef enum { KIND_PLUGIN, KIND_FOLDER_ITEM, KIND_MEMORY_BLOCK, KIND_WRITER, KIND_READER } ObjectKind;

typedef struct {
  /* Invariant: position <= length <= capacity. A zeroed Bytes is a valid empty one; position moves
     just in reader_read, so it stays 0 for a writer. */
  char *data;
  size_t length, capacity, position;
} Bytes;

typedef struct HostObject {
  /* Five words: 40 bytes on a 64-bit build and 20 on a 32-bit one, which leaves a gap of 8 or 28
     guard bytes before the instance record. */
  word refcount;
  word kind;
  ClassDescription *cls; /* KIND_PLUGIN */
  void *payload;         /* path text, block bytes, or Bytes of a channel */
  word size;             /* KIND_MEMORY_BLOCK */
} HostObject;

/* new_object subtracts the two sizes to fill the gap; a larger header would make that unsigned
   difference wrap to a huge length. */
_Static_assert(sizeof(HostObject) <= INSTANCE_OFFSET, "header fits before the instance record");

/* Intermediate type for casts: an address held in a word or a void pointer becomes a function
   pointer first and then gets its real signature. */
typedef void (*generic_fn)(void);
typedef void (*plugin_main_fn)(void *(*resolver)(const char *));

/* --- accounting --- */

static double host_version;
static int passed, failed;
/* Never reset, so a fault in an early test also fails the balance checks that come later. */
static int reference_faults; /* lock or unlock of a dead handle */
static int record_overruns;  /* writes next to an instance record */
/* Counts calls through the service alone; this host's own sorting uses compare_bytes directly and
   leaves it unchanged. */
static uint64_t compare_calls;

/* Holds the strings made since the start, dead ones included; objects does the same for objects.
   The live counts walk these lists, and main frees the records at the end. */
static HostString **strings;
static size_t string_count, string_room;
static HostObject **objects;
static size_t object_count, object_room;

static void check(int ok, const char *what) {
  /* A failed check is counted and the run goes on; main turns the count into the exit status. */
  printf("%s: %s\n", ok ? "ok" : "FAIL", what);
  if (ok)
    passed++;
  else
    failed++;
}

/* Grows a list by doubling, from nothing to 256 and then 512. Strings and objects share the code
   through the void pointers, and the item is returned so that an allocation can be wrapped in the
   call. */
static void *remember(void ***list, size_t *count, size_t *room, void *item) {
  if (*count == *room) {
    *room = *room ? 2 * *room : 256;
    *list = realloc(*list, *room * sizeof **list);
    if (!*list) {
      perror("realloc");
      exit(2);
    }
  }
  (*list)[(*count)++] = item;
  return item;
}

static void *xcalloc(size_t n, size_t size) {
  /* calloc may answer NULL for zero bytes, which would look like exhausted memory; asking for one
     element avoids that when a block of size 0 is made. */
  void *p = calloc(n ? n : 1, size);
  if (!p) {
    perror("calloc");
    exit(2);
  }
  return p;
}

static size_t live_strings(void) {
  size_t live = 0;
  /* Adds 1 for each record whose count is not zero; the dead ones still in the list add 0. */
  for (size_t i = 0; i < string_count; i++)
    live += strings[i]->refcount != 0;
  return live;
}

static size_t live_objects(void) {
  size_t live = 0;
  for (size_t i = 0; i < object_count; i++)
    live += objects[i]->refcount != 0;
  return live;
}

/* --- string services --- */

static const char *text_of(const HostString *s) { return s ? (const char *)s->storage + 1 : ""; }
/* A nil string counts as empty here and in text_of, so callers need no check of their own. */
static int32_t length_of(const HostString *s) { return s ? (int32_t)s->length : 0; }

/* Owned: the new string carries one reference for the caller. */
static HostString *REALBuildString(const char *bytes, int32_t length) {
  /* A negative length is treated as 0 and still yields a string, not nil. */
  if (length < 0)
    length = 0;
  HostString *s = remember((void ***)&strings, &string_count, &string_room, xcalloc(1, sizeof *s));
  /* For "abc" this is 5 bytes: the unused one at 0, the text at 1 to 3 and the zero at 4. That
     zero lets a path be used as a C string although length leaves it out. */
  char *storage = xcalloc((size_t)length + 2, 1); /* the unused byte, the text, a zero */
  if (bytes)
    memcpy(storage + 1, bytes, (size_t)length);
  s->refcount = 1;
  s->storage = (word)storage;
  s->capacity = length;
  s->length = length;
  return s;
}

static void REALLockString(HostString *s) {
  if (!s)
    return;
  /* Locking a dead string is counted and does not revive it: the count stays 0, so later misuse is
     noticed as well. */
  if (s->refcount == 0)
    reference_faults++;
  else
    s->refcount++;
}

static void REALUnlockString(HostString *s) {
  if (!s)
    return;
  if (s->refcount == 0) {
    reference_faults++;
    return;
  }
  if (--s->refcount == 0) {
    /* Frees the text but not the record. Clearing storage keeps main's final free from releasing
       the same block twice. */
    free((void *)s->storage);
    s->storage = 0;
  }
}

/* Bytewise, the shorter first on a common prefix; nil is the empty string. */
static int32_t compare_bytes(const HostString *a, const HostString *b) {
  int32_t la = length_of(a), lb = length_of(b);
  /* memcmp compares unsigned bytes, so 0xE9 sorts after 'Z'. For "ab" and "abc" the first 2 bytes
     are equal and the lengths decide: 0 - 1 = -1. */
  int c = memcmp(text_of(a), text_of(b), (size_t)(la < lb ? la : lb));
  if (c == 0)
    c = (la > lb) - (la < lb);
  /* memcmp promises just a sign, so the result is brought down to -1, 0 or 1. */
  return c < 0 ? -1 : c > 0;
}

static int32_t StringStrCompare(HostString *a, HostString *b, int32_t mode) {
  (void)mode;
  compare_calls++;
  return compare_bytes(a, b);
}

/* --- object services --- */

/* Guard bytes fill the gap before the instance record and follow it, so that a
 * handler writing outside its record is caught when the object is disposed of. */
enum { GUARD = 0xA5, GUARD_AFTER = 16 };

static HostObject *new_object(ObjectKind kind, size_t instance_size) {
  /* For a 24-byte record on a 64-bit build this gives 88 bytes: header 0 to 39, guard 40 to 47,
     record 48 to 71, guard 72 to 87. The record starts out zeroed. */
  HostObject *o = xcalloc(1, INSTANCE_OFFSET + instance_size + GUARD_AFTER);
  memset((char *)o + sizeof *o, GUARD, INSTANCE_OFFSET - sizeof *o);
  memset((char *)o + INSTANCE_OFFSET + instance_size, GUARD, GUARD_AFTER);
  o->refcount = 1;
  o->kind = kind;
  return remember((void ***)&objects, &object_count, &object_room, o);
}

/* instance_size must be the size the object was made with, since it locates the second guard. */
static int guards_intact(const HostObject *o, size_t instance_size) {
  /* Read as unsigned char: where char is signed, 0xA5 would come out negative and never equal
     GUARD. */
  const unsigned char *before = (const unsigned char *)o + sizeof *o;
  const unsigned char *after = (const unsigned char *)o + INSTANCE_OFFSET + instance_size;
  for (size_t i = 0; i < INSTANCE_OFFSET - sizeof *o; i++)
    if (before[i] != GUARD)
      return 0;
  for (size_t i = 0; i < GUARD_AFTER; i++)
    if (after[i] != GUARD)
      return 0;
  return 1;
}

static void REALLockObject(HostObject *o) {
  if (!o)
    return;
  if (o->refcount == 0)
    reference_faults++;
  else
    o->refcount++;
}

/* Runs once the count has reached 0, so a destructor that locks or unlocks its own object is
   recorded as a reference fault. The object's memory stays until main ends. */
static void dispose(HostObject *o) {
  switch (o->kind) {
  case KIND_PLUGIN:
    ((void (*)(HostObject *))(generic_fn)o->cls->destructor)(o);
    /* Checked after the destructor has run, so that its own writes are covered too. An object that
       is never released misses this check, but it shows up as alive in check_balanced. */
    record_overruns += !guards_intact(o, (size_t)o->cls->instanceSize);
    break;
  case KIND_WRITER:
  case KIND_READER:
    free(((Bytes *)o->payload)->data);
    free(o->payload);
    break;
  default:
    free(o->payload);
  }
  /* A dead memory block then answers NULL for its pointer rather than the address of freed bytes. */
  o->payload = NULL;
}

static void REALUnlockObject(HostObject *o) {
  if (!o)
    return;
  if (o->refcount == 0) {
    reference_faults++;
    return;
  }
  if (--o->refcount == 0)
    dispose(o);
}

/* Owned: one reference for the caller. */
static HostObject *newMemoryBlock(int32_t size) {
  HostObject *o = new_object(KIND_MEMORY_BLOCK, 0);
  o->size = size < 0 ? 0 : size;
  /* Even a block of size 0 gets a real address, because xcalloc asks for at least one byte. */
  o->payload = xcalloc((size_t)o->size, 1);
  return o;
}

/* nil and objects of another kind answer NULL, and 0 from the size service below. */
static void *memoryBlockGetPtr(HostObject *o) { return o && o->kind == KIND_MEMORY_BLOCK ? o->payload : NULL; }
static int32_t memoryBlockGetSize(HostObject *o) { return o && o->kind == KIND_MEMORY_BLOCK ? (int32_t)o->size : 0; }

static HostObject *new_folder_item(const char *path) {
  HostObject *o = new_object(KIND_FOLDER_ITEM, 0);
  o->payload = strcpy(xcalloc(strlen(path) + 1, 1), path);
  return o;
}

/* Owned: the path with a zero byte after it, or nil for a nil or foreign object. */
static HostString *REALpathFromFolderItem(HostObject *o) {
  if (!o || o->kind != KIND_FOLDER_ITEM)
    return NULL;
  /* The length leaves the final zero out; REALBuildString adds it behind the text. */
  return REALBuildString(o->payload, (int32_t)strlen(o->payload));
}

/* --- channel objects: a writer that collects bytes, a reader that serves them --- */

static HostObject *new_channel(ObjectKind kind) {
  HostObject *o = new_object(kind, 0);
  o->payload = xcalloc(1, sizeof(Bytes));
  return o;
}

static void bytes_append(Bytes *b, const char *data, size_t n) {
  if (b->length + n > b->capacity) {
    /* Twice what is needed now: the first 10 bytes reserve 20, the next 10 fit, and 10 more raise
       the capacity to 60. */
    b->capacity = 2 * (b->length + n);
    b->data = realloc(b->data, b->capacity);
    if (!b->data) {
      perror("realloc");
      exit(2);
    }
  }
  memcpy(b->data + b->length, data, n);
  b->length += n;
}

/* data is borrowed. */
static void writer_write(HostObject *writer, HostString *data) {
  /* The bytes are copied, so the writer keeps no reference to the string. */
  bytes_append(writer->payload, text_of(data), (size_t)length_of(data));
}

/* Kept small so that the plug-in meets short answers: a request for 4096 bytes gets at most 1000,
   and the rest takes further calls. */
enum { READ_BLOCK = 1000 };

/* Owned: at most READ_BLOCK bytes per call, an empty string at the end. */
static HostString *reader_read(HostObject *reader, int32_t count) {
  Bytes *b = reader->payload;
  size_t n = count > 0 ? (size_t)count : 0;
  if (n > READ_BLOCK)
    n = READ_BLOCK;
  /* position never exceeds length, so the subtraction cannot wrap; at the end it gives 0 and the
     answer is an empty string. */
  if (n > b->length - b->position)
    n = b->length - b->position;
  HostString *s = REALBuildString(b->data + b->position, (int32_t)n);
  b->position += n;
  return s;
}

static int32_t reader_last_error(HostObject *reader) {
  (void)reader;
  /* Tells the plug-in that a short or empty answer is no failure. */
  return 0;
}

static void *GetInterfaceRoutine(HostObject *o, const char *interface, const char *routine) {
  /* Interface and routine must both match the kind of object: a writer asked for Read gets NULL.
     Plug-in objects get NULL here as well; their methods are found through REALLoadObjectMethod. */
  if (!o || !interface || !routine)
    return NULL;
  if (o->kind == KIND_WRITER && !strcmp(interface, "IBinaryStreamWriter") && !strcmp(routine, "Write"))
    return (void *)writer_write;
  if (o->kind == KIND_READER && !strcmp(interface, "IBinaryStreamReader")) {
    if (!strcmp(routine, "Read"))
      return (void *)reader_read;
    if (!strcmp(routine, "LastError"))
      return (void *)reader_last_error;
  }
  return NULL;
}

/* --- classes --- */

static ClassDescription *classes[8];
static int class_count;
static int32_t plugin_interface_version;

/* 5.5 gives the short records, 5.9 and above the long ones. The plug-in gets the same number from
   REALGetRBVersion, so host_version must be set before a plug-in is loaded. */
static int short_methods(void) { return host_version < 5.9; }

static void method_record(const ClassDescription *cls, word i, word *handler, word *setter, word *declaration) {
  /* The cast comes before the addition, so i steps by the size of the right record. Reading a
     table in the wrong form would mix up handlers and declarations from the second record on. */
  if (short_methods()) {
    const ShortMethodDescription *m = (const ShortMethodDescription *)cls->methods + i;
    *handler = m->handler, *setter = m->setter, *declaration = m->declaration;
  } else {
    const MethodDescription *m = (const MethodDescription *)cls->methods + i;
    *handler = m->handler, *setter = m->setter, *declaration = m->declaration;
  }
}

/* The handler (or, with want_setter, the setter) declared exactly so, or 0. */
static word find_method(const ClassDescription *cls, const char *declaration, int want_setter) {
  /* Declarations are compared as exact text, spaces and parameter names included. With want_setter
     the result is also 0 when the method exists but has no setter. */
  for (word i = 0; i < cls->methodCount; i++) {
    word handler, setter, decl;
    method_record(cls, i, &handler, &setter, &decl);
    if (decl && !strcmp((const char *)decl, declaration))
      return want_setter ? setter : handler;
  }
  return 0;
}

static void PluginRegisterClass(ClassDescription *cls) {
  /* Written into the plug-in's own description, so that its handlers can find the instance record
     behind the object header. It has to be in place before an object is created. */
  cls->instanceOffset = INSTANCE_OFFSET;
  /* The address is kept, not a copy. There is room for eight classes and a ninth would be ignored;
     the tests look up four. */
  if (class_count < (int)(sizeof classes / sizeof *classes))
    classes[class_count++] = cls;
}

static ClassDescription *class_named(const char *name) {
  for (int i = 0; i < class_count; i++)
    if (!strcmp((const char *)classes[i]->className, name))
      return classes[i];
  return NULL;
}

static void *REALLoadObjectMethod(HostObject *o, const char *declaration) {
  if (!o || o->kind != KIND_PLUGIN || !declaration)
    return NULL;
  /* Finds handlers, not setters; an unknown declaration gives NULL. */
  return (void *)(generic_fn)find_method(o->cls, declaration, 0);
}

static void RegisterPluginVersion(int32_t version) { plugin_interface_version = version; }
static double REALGetRBVersion(void) { return host_version; }

/* What a plug-in may ask for, by exact name. Entries are untyped, so each function's signature
   must agree with what the plug-in expects; the compiler cannot check it. */
static const struct {
  const char *name;
  void *entry;
} services[] = {
    {"RegisterPluginVersion", (void *)RegisterPluginVersion},
    {"REALGetRBVersion", (void *)REALGetRBVersion},
    {"PluginRegisterClass", (void *)PluginRegisterClass},
    {"REALLoadObjectMethod", (void *)REALLoadObjectMethod},
    {"GetInterfaceRoutine", (void *)GetInterfaceRoutine},
    {"REALpathFromFolderItem", (void *)REALpathFromFolderItem},
    {"REALBuildString", (void *)REALBuildString},
    {"REALLockString", (void *)REALLockString},
    {"REALUnlockString", (void *)REALUnlockString},
    {"StringStrCompare", (void *)StringStrCompare},
    {"REALLockObject", (void *)REALLockObject},
    {"REALUnlockObject", (void *)REALUnlockObject},
    {"newMemoryBlock", (void *)newMemoryBlock},
    {"memoryBlockGetPtr", (void *)memoryBlockGetPtr},
    {"memoryBlockGetSize", (void *)memoryBlockGetSize},
};

static void *resolve(const char *name) {
  for (size_t i = 0; i < sizeof services / sizeof *services; i++)
    if (!strcmp(services[i].name, name))
      return services[i].entry;
  /* An unknown name is answered with NULL, which leaves it to the plug-in to notice the absent
     service. */
  return NULL;
}

/* --- calling into the plug-ins --- */

/* A method that must exist: without it nothing after it can run. */
static generic_fn method(HostObject *o, const char *declaration) {
  /* Looked up afresh at each call through CALL, so the plug-in's method table is read again and
     again during the tests, not just when it is checked. */
  word handler = find_method(o->cls, declaration, 0);
  if (!handler) {
    printf("FAIL: %s has no method \"%s\"\n", (const char *)o->cls->className, declaration);
    exit(1);
  }
  return (generic_fn)handler;
}

static const PropertyDescription *property(HostObject *o, const char *name) {
  /* The result points into the plug-in's own table. A missing property ends the run, so callers
     use the getter or setter without testing the lookup. */
  const PropertyDescription *p = (const PropertyDescription *)o->cls->properties;
  for (word i = 0; i < o->cls->propertyCount; i++)
    if (!strcmp((const char *)p[i].propertyName, name))
      return &p[i];
  printf("FAIL: %s has no property \"%s\"\n", (const char *)o->cls->className, name);
  exit(1);
}

/* Looks the method up by its declaration, casts it to type and passes the object first. The ##
   drops the comma when there are no further arguments. o is evaluated twice, and nothing checks
   that type fits the declaration. */
#define CALL(type, o, declaration, ...) ((type)method((o), (declaration)))((o), ##__VA_ARGS__)

typedef void (*fn_void)(HostObject *);
typedef void (*fn_string)(HostObject *, HostString *);
typedef void (*fn_object)(HostObject *, HostObject *);
typedef void (*fn_object_int)(HostObject *, HostObject *, int32_t);
typedef void (*fn_int)(HostObject *, int32_t);
typedef void (*fn_int_int)(HostObject *, int32_t, int32_t);
/* Booleans cross the interface as one byte, in results as well as in arguments. */
typedef void (*fn_bool)(HostObject *, uint8_t);
typedef void (*fn_int_set_string)(HostObject *, int32_t, HostString *);
typedef int32_t (*fn_to_int)(HostObject *);
typedef uint8_t (*fn_to_bool)(HostObject *);
typedef HostString *(*fn_to_string)(HostObject *);
typedef HostString *(*fn_int_to_string)(HostObject *, int32_t);
typedef HostObject *(*fn_to_object)(HostObject *);
/* Property setters take an extra word between the object and the value; this host passes 0 there. */
typedef void (*fn_set_object)(HostObject *, word, HostObject *);
typedef void (*fn_set_int)(HostObject *, word, int32_t);

/* Owned: one reference for the caller; the constructor entry has run. */
static HostObject *create(const char *class_name) {
  ClassDescription *cls = class_named(class_name);
  if (!cls) {
    printf("FAIL: class %s is not registered\n", class_name);
    exit(1);
  }
  HostObject *o = new_object(KIND_PLUGIN, (size_t)cls->instanceSize);
  /* Set before the constructor entry runs, because REALLoadObjectMethod and dispose() read the
     class from the object. The declared Constructor(...) is a separate method which the tests call
     next. */
  o->cls = cls;
  ((fn_void)(generic_fn)cls->constructor)(o);
  return o;
}

static int32_t get_int(HostObject *o, const char *name) {
  return ((fn_to_int)(generic_fn)property(o, name)->getter)(o);
}

/* Owned: the getter's result carries one reference for the host. */
static HostObject *get_object(HostObject *o, const char *name) {
  return ((fn_to_object)(generic_fn)property(o, name)->getter)(o);
}

static void set_object(HostObject *o, const char *name, HostObject *value) {
  ((fn_set_object)(generic_fn)property(o, name)->setter)(o, 0, value);
}

static void set_int(HostObject *o, const char *name, int32_t value) {
  ((fn_set_int)(generic_fn)property(o, name)->setter)(o, 0, value);
}

static uint8_t get_bool(HostObject *o, const char *name) {
  return ((fn_to_bool)(generic_fn)property(o, name)->getter)(o);
}

/* Owned: the getter's result carries one reference for the host. */
static HostString *get_string(HostObject *o, const char *name) {
  return ((fn_to_string)(generic_fn)property(o, name)->getter)(o);
}

static int same_text(const HostString *s, const char *text, size_t length) {
  /* Lengths are compared first, so memcmp never runs past the shorter text. Zero bytes are
     compared like others, and nil equals the empty text. */
  return (size_t)length_of(s) == length && !memcmp(text_of(s), text, length);
}

/* Callers must have released their own handles first. The faults and overruns it looks at are
   totals since the start of the run. */
static void check_balanced(const char *what) {
  char line[160];
  snprintf(line, sizeof line, "%s: no string or object left alive, no reference dropped twice", what);
  check(live_strings() == 0 && live_objects() == 0 && reference_faults == 0, line);
  snprintf(line, sizeof line, "%s: every handler kept inside its instance record", what);
  check(record_overruns == 0, line);
  if (live_strings() || live_objects() || reference_faults)
    printf("  %zu strings, %zu objects alive; %d reference faults\n", live_strings(), live_objects(), reference_faults);
}

/* --- loading --- */

static void load_plugin(const char *folder, const char *name) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s" LIBRARY_SUFFIX, folder, name);
  void *library = open_library(path);
  if (!library) {
    printf("FAIL: cannot load %s: %s\n", path, library_error());
    exit(1);
  }
  void *entry = library_export(library, "REALPluginMain");
  if (!entry) {
    printf("FAIL: %s exports no REALPluginMain\n", path);
    exit(1);
  }
  /* Cleared before each load, so the second plug-in cannot pass on the version the first one
     announced. */
  plugin_interface_version = 0;
  ((plugin_main_fn)(generic_fn)entry)(resolve);
  /* By now the entry point has returned, having received resolve to fetch its services, and the
     classes it registered can be looked up. */
  char line[160];
  snprintf(line, sizeof line, "%s announces plug-in interface version 9", name);
  check(plugin_interface_version == 9, line);
}

static void check_class(const char *name, word methods, word properties) {
  const ClassDescription *cls = class_named(name);
  char line[200];
  snprintf(line, sizeof line, "%s registered: version 9, flags 4, %" PRIdPTR " methods, %" PRIdPTR " properties", name,
           methods, properties);
  /* Tested from left to right, so a class that was not registered fails here without being read
     through. The offset is the value PluginRegisterClass stored. */
  int ok = cls && cls->version == 9 && cls->flags == 4 && cls->methodCount == methods &&
           cls->propertyCount == properties && cls->instanceOffset == INSTANCE_OFFSET;
  /* Each method needs a handler and a declaration that is not empty; the loop stops at the first
     that falls short. */
  for (word i = 0; ok && i < cls->methodCount; i++) {
    word handler, setter, declaration;
    method_record(cls, i, &handler, &setter, &declaration);
    ok = handler && declaration && *(const char *)declaration;
    /* Short records have no flags field; reading it there would take the next record's handler
       instead. */
    if (ok && !short_methods())
      ok = ((const MethodDescription *)cls->methods)[i].flags == 4;
  }
  check(ok, line);
}

/* The members added after a class's first records: its last methods and
 * properties, in this order. */
static void check_appended(const char *name, const char *const *methods, word method_count,
                           const char *const *properties, word property_count) {
  const ClassDescription *cls = class_named(name);
  char line[200];
  snprintf(line, sizeof line, "%s: the added members follow the first records, in order", name);
  /* The counts must be at least as large as the lists, or the index computed below would be
     negative. */
  int ok = cls && cls->methodCount >= method_count && cls->propertyCount >= property_count;
  for (word i = 0; ok && i < method_count; i++) {
    word handler, setter, declaration;
    /* Counts back from the end: with 20 methods in ZStreamReader and 8 added, the records compared
       are 12 to 19. */
    method_record(cls, cls->methodCount - method_count + i, &handler, &setter, &declaration);
    ok = !strcmp((const char *)declaration, methods[i]);
  }
  const PropertyDescription *p = ok ? (const PropertyDescription *)cls->properties : NULL;
  for (word i = 0; ok && i < property_count; i++)
    ok = !strcmp((const char *)p[cls->propertyCount - property_count + i].propertyName, properties[i]);
  check(ok, line);
}

static void check_appended_members(void) {
  static const char *const zstream_methods[] = {
      "Flush", "Constructor(f as FolderItem,write as Boolean,format as Integer)",
      "Constructor(write as Boolean,writer as IStreamWriter,reader as IStreamReader,format as Integer)",
      "ReadLine() as String", "HasNext() as Boolean", "GetNext() as String", "BuildIndex()", "SaveIndex(f as FolderItem)", "LoadIndex(f as FolderItem)"};
  static const char *const reader_methods[] = {"Constructor(src as FolderItem,format as Integer)",
                                               "Constructor(reader as IBinaryStreamReader,format as Integer)",
                                               "ReadLine() as String", "HasNext() as Boolean",
                                               "GetNext() as String", "BuildIndex()", "SaveIndex(f as FolderItem)",
                                               "LoadIndex(f as FolderItem)"};
  static const char *const writer_methods[] = {"Flush", "Constructor(dst as FolderItem,format as Integer)",
                                               "Constructor(writer as IBinaryStreamWriter,format as Integer)",
                                               "Constructor(writer as BinaryStream,format as Integer)"};
  static const char *const writer_properties[] = {"Level", "Format"};
  static const char *const reader_properties[] = {"PassThrough", "Name", "Comment",        "ModificationTime",
                                                  "Format",      "CRC",  "CompressedSize", "IndexSpacing"};
  static const char *const both[] = {"Level",  "PassThrough", "Name",           "Comment",     "ModificationTime",
                                     "Format", "CRC",         "CompressedSize", "IndexSpacing"};
  /* The counts are given by hand and must match the lists above; a number too large would read
     past a list, one too small would skip its last names. */
  check_appended("ZStream", zstream_methods, 9, both, 9);
  check_appended("ZStreamReader", reader_methods, 8, reader_properties, 8);
  check_appended("ZStreamWriter", writer_methods, 4, writer_properties, 2);
}

/* --- StringArray --- */

static uint32_t random_state = 12345;

static uint32_t next_random(void) {
  /* A linear congruential generator modulo 2^32 with a fixed seed, so each run uses the same data.
     The shift drops the low bits, which repeat with short periods, and leaves 24-bit results. */
  random_state = random_state * 1103515245u + 12345u;
  return random_state >> 8;
}

/* Owned: a string of 0 to 24 bytes over a small alphabet (with zero and high
 * bytes), so that common prefixes and duplicates occur. */
static HostString *random_string(void) {
  static const char alphabet[] = {'a', 'b', 'c', 'Z', '0', '\0', (char)0xE9, (char)0xFF};
  char text[24];
  /* The remainder by 25 gives 0 to 24, so the empty string and a full buffer both occur. */
  size_t length = next_random() % (sizeof text + 1);
  for (size_t i = 0; i < length; i++)
    text[i] = alphabet[next_random() % sizeof alphabet];
  return REALBuildString(text, (int32_t)length);
}

static int qsort_compare(const void *a, const void *b) {
  /* qsort passes the addresses of the elements, and the elements are themselves pointers to
     strings. */
  return compare_bytes(*(HostString *const *)a, *(HostString *const *)b);
}

enum { ARRAY_ITEMS = 1000 };

static void test_string_array(void) {
  HostString *expected[ARRAY_ITEMS];
  HostObject *array = create("StringArray");
  CALL(fn_void, array, "Constructor()");
  for (int i = 0; i < ARRAY_ITEMS; i++) {
    /* The test keeps its own reference to each string, which makes the expected counts exact: one
       for the test and one for the array. */
    expected[i] = random_string();
    CALL(fn_string, array, "Append(item as String)", expected[i]);
  }
  check(CALL(fn_to_int, array, "Count() as Integer") == ARRAY_ITEMS, "StringArray: Count after 1000 Appends");
  int locked = 1;
  for (int i = 0; i < ARRAY_ITEMS; i++)
    locked &= expected[i]->refcount == 2;
  check(locked, "StringArray: Append locks each string once");

  CALL(fn_bool, array, "Sort(ascending as Boolean)", 1);
  check(compare_calls > 0, "StringArray: Sort compares through the host's StringStrCompare");
  /* Both sides order by the same comparison but may place equal strings differently, so the walk
     is checked by content and not by handle. */
  qsort(expected, ARRAY_ITEMS, sizeof *expected, qsort_compare);

  CALL(fn_void, array, "MoveFirst()");
  int walked = 0, in_order = 1, as_expected = 1;
  HostString *previous = NULL;
  while (CALL(fn_to_bool, array, "HasNext() as Boolean")) {
    HostString *s = CALL(fn_to_string, array, "GetNext() as String");
    if (walked > 0 && compare_bytes(previous, s) > 0)
      in_order = 0;
    /* The bound is tested first, so an array that hands out too many items fails the check without
       reading past expected. */
    if (walked >= ARRAY_ITEMS || compare_bytes(s, expected[walked]) != 0)
      as_expected = 0;
    /* The previous string is kept until it has been compared with the current one, then released.
       On the first turn it is NULL, which the service ignores; the last one is released after the
       loop. */
    REALUnlockString(previous);
    previous = s;
    walked++;
  }
  REALUnlockString(previous);
  check(walked == ARRAY_ITEMS, "StringArray: HasNext/GetNext walk all 1000 items");
  check(in_order, "StringArray: the walk is in ascending bytewise order");
  check(as_expected, "StringArray: the walk matches the same strings sorted by this host");

  fn_int_to_string item = (fn_int_to_string)method(array, "Item(n as Integer) as String");
  HostString *first = item(array, 0);
  check(compare_bytes(first, expected[0]) == 0, "StringArray: Item(0) is the smallest string");
  REALUnlockString(first);
  check(item(array, ARRAY_ITEMS) == NULL, "StringArray: Item(Count) is nil");

  /* Item is read and assigned under the same declaration, so its setter is taken from the method
     table and not from the properties. */
  fn_int_set_string set_item =
      (fn_int_set_string)(generic_fn)find_method(array->cls, "Item(n as Integer) as String", 1);
  check(set_item != NULL, "StringArray: Item has a setter");
  HostString *replacement = REALBuildString("replacement", 11);
  HostString *replaced = item(array, 5);
  set_item(array, 5, replacement);
  HostString *got = item(array, 5);
  /* Three references: the one from REALBuildString, the array's, and the one that came with got. */
  check(got == replacement && replacement->refcount == 3, "StringArray: Item(5) = s stores s and locks it");
  /* Two are left, held by expected and by this handle. The array's own must have gone when the
     replacement was stored. */
  check(replaced->refcount == 2, "StringArray: the replaced string is released by the array");
  REALUnlockString(got);
  REALUnlockString(replaced);

  /* Equal strings may sort either way round, so the checks below follow the
   * handles the array itself gives out. */
  HostString *removed = item(array, 0), *second = item(array, 1);
  CALL(fn_int, array, "Remove(where as Integer)", 0);
  HostString *now_first = item(array, 0);
  /* Compares handles, which holds even when the first two strings have equal text. */
  check(CALL(fn_to_int, array, "Count() as Integer") == ARRAY_ITEMS - 1 && now_first == second,
        "StringArray: Remove(0) drops the first item");
  check(removed->refcount == 2, "StringArray: Remove(0) releases the removed string");
  REALUnlockString(now_first);
  REALUnlockString(second);
  REALUnlockString(removed);

  /* What stands at 15 should stand at 10 once five items before it are gone; the count falls from
     999 to 994. */
  HostString *after_run = item(array, 15);
  CALL(fn_int_int, array, "Remove(where as Integer,count as Integer)", 10, 5);
  HostString *at_ten = item(array, 10);
  check(CALL(fn_to_int, array, "Count() as Integer") == ARRAY_ITEMS - 6 && at_ten == after_run,
        "StringArray: Remove(10, 5) drops a run of five");
  REALUnlockString(at_ten);
  REALUnlockString(after_run);
  /* Starts at 992 in an array of 994 and asks for 100, so just items 992 and 993 can go. */
  CALL(fn_int_int, array, "Remove(where as Integer,count as Integer)", ARRAY_ITEMS - 8, 100);
  check(CALL(fn_to_int, array, "Count() as Integer") == ARRAY_ITEMS - 8,
        "StringArray: Remove(where, n) past the end cuts the run at the end");

  HostObject *other = create("StringArray");
  CALL(fn_int, other, "Constructor(growRate as Integer)", 2);
  /* The empty string in the middle must survive as an item of its own, neither skipped nor taken
     for the end. */
  static const char *const added[] = {"one", "", "three"};
  for (int i = 0; i < 3; i++) {
    HostString *s = REALBuildString(added[i], (int32_t)strlen(added[i]));
    CALL(fn_string, other, "Append(item as String)", s);
    /* The test lets go at once, so from here the array's lock alone keeps the string alive. */
    REALUnlockString(s);
  }
  CALL(fn_object, array, "AddItems(iter as IStringIterator)", other);
  int32_t count = CALL(fn_to_int, array, "Count() as Integer");
  /* 992 items and 3 new ones make 995, so the loop reads items 992 to 994. */
  int tail_ok = count == ARRAY_ITEMS - 8 + 3;
  for (int i = 0; tail_ok && i < 3; i++) {
    HostString *s = item(array, count - 3 + i);
    tail_ok = same_text(s, added[i], strlen(added[i]));
    REALUnlockString(s);
  }
  check(tail_ok, "StringArray: AddItems appends another array's strings in order");

  REALUnlockObject(other);
  REALUnlockObject(array);
  /* The test's own references have to go before the balance is checked, or they would count as
     strings left alive. */
  for (int i = 0; i < ARRAY_ITEMS; i++)
    REALUnlockString(expected[i]);
  REALUnlockString(replacement);
  check_balanced("StringArray");
}

/* --- ZStream --- */

static uint32_t crc32_of(const unsigned char *p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  while (n--) {
    crc ^= *p++;
    /* One step per bit with the reflected CRC-32 polynomial that gzip uses. 0 - (crc & 1) is a
       mask of all ones or all zeros, so the polynomial is applied when the low bit was set. It
       uses no zlib code, which keeps the check independent. */
    for (int k = 0; k < 8; k++)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

/* What every writer below is given: some strings, then one block from its buffer. */
static void fill_writer(HostObject *zwriter, Bytes *plain, HostObject *buffer) {
  char line[64];
  for (int i = 0; i < 300; i++) {
    /* The number has at most 8 digits, since next_random gives 24 bits, so the longest line has 43
       characters and n is the full length. */
    int n = snprintf(line, sizeof line, "line %d of the independent host, %u\n", i, next_random());
    HostString *s = REALBuildString(line, n);
    CALL(fn_string, zwriter, "Write(data as String)", s);
    REALUnlockString(s);
    bytes_append(plain, line, (size_t)n);
  }
  /* buffer must be the block the writer itself holds, because WriteBlock is given just a count and
     takes the bytes from there. */
  unsigned char *block = memoryBlockGetPtr(buffer);
  int32_t size = memoryBlockGetSize(buffer);
  /* Just the values 0 to 15 are used, so the block compresses, though less well than the repeated
     lines. */
  for (int32_t i = 0; i < size; i++)
    block[i] = (unsigned char)(next_random() & 0x0F);
  CALL(fn_int, zwriter, "WriteBlock(count as Integer)", size);
  bytes_append(plain, (const char *)block, (size_t)size);
}

static void check_statistics(HostObject *zwriter, const Bytes *plain, const char *what) {
  char line[160];
  snprintf(line, sizeof line, "%s: CRC and UncompressedSize match the bytes written", what);
  /* The property delivers a signed 32-bit number; a CRC with its top bit set arrives negative and
     is cast back before comparing. */
  check((uint32_t)get_int(zwriter, "CRC") == crc32_of((const unsigned char *)plain->data, plain->length) &&
            get_int(zwriter, "UncompressedSize") == (int32_t)plain->length,
        line);
}

/* Reads the stream to the end through ReadBlock; answers ReadBlock's last result. */
static int32_t read_all_blocks(HostObject *zreader, Bytes *out) {
  HostObject *buffer = get_object(zreader, "Buffer");
  /* The address is taken once and stays good while the Buffer reference is held, so that reference
     is released after the loop. */
  const char *block = memoryBlockGetPtr(buffer);
  int32_t n;
  /* Zero and negative results both end the loop; the caller gets the value and can tell the end of
     the data from an error. */
  while ((n = CALL(fn_to_int, zreader, "ReadBlock() as Integer")) > 0)
    bytes_append(out, block, (size_t)n);
  REALUnlockObject(buffer);
  return n;
}

static void check_round_trip(const Bytes *plain, const Bytes *back, int32_t last, const char *what) {
  char line[160];
  snprintf(line, sizeof line, "%s: ReadBlock gives back what was written, then 0", what);
  check(last == 0 && back->length == plain->length && !memcmp(back->data, plain->data, plain->length), line);
}

/* The stored header as the reader reports it, each string released after. */
static void check_header(HostObject *zreader, const char *name, int32_t mtime, const char *what) {
  char line[160];
  HostString *stored = get_string(zreader, "Name");
  HostString *comment = get_string(zreader, "Comment");
  snprintf(line, sizeof line, "%s: Name, Comment and ModificationTime as stored", what);
  /* Both strings must exist even when empty: length_of alone would treat a nil Comment like an
     empty one. */
  check(stored && comment && same_text(stored, name, strlen(name)) && length_of(comment) == 0 &&
            get_int(zreader, "ModificationTime") == mtime && !get_bool(zreader, "PassThrough"),
        line);
  REALUnlockString(stored);
  REALUnlockString(comment);
}

/* The member with a name and a time put into its header by hand. */
static void add_named_member(Bytes *out, const Bytes *gz, const char *name, uint32_t mtime) {
  char header[10];
  memcpy(header, gz->data, sizeof header);
  /* Replaces the whole flag byte, so the source member must have no optional header fields of its
     own; its compressed data has to begin at byte 10. */
  header[3] = 0x08; /* FNAME */
  /* Least significant byte first: 0x80000001 is stored as 01 00 00 80 in bytes 4 to 7. */
  for (int i = 0; i < 4; i++)
    header[4 + i] = (char)(mtime >> (8 * i));
  bytes_append(out, header, sizeof header);
  bytes_append(out, name, strlen(name) + 1);
  /* The trailer can be copied unchanged, because its CRC and size describe the uncompressed data
     and not the header. */
  bytes_append(out, gz->data + 10, gz->length - 10);
}

static void test_zstream_objects(void) {
  Bytes plain = {0}, back = {0};
  HostObject *sink = new_channel(KIND_WRITER);
  HostObject *zwriter = create("ZStreamWriter");
  CALL(fn_object, zwriter, "Constructor(writer as IBinaryStreamWriter)", sink);
  set_int(zwriter, "Level", 9);
  check(get_int(zwriter, "Level") == 9 && CALL(fn_to_int, zwriter, "LastError() as Integer") == 0,
        "ZStreamWriter: Level takes 9");
  HostObject *buffer = get_object(zwriter, "Buffer");
  check(memoryBlockGetSize(buffer) > 0, "ZStreamWriter: Buffer is a MemoryBlock");
  fill_writer(zwriter, &plain, buffer);
  REALUnlockObject(buffer);
  check(CALL(fn_to_int, zwriter, "LastError() as Integer") == 0, "ZStreamWriter to a writer: no error");
  /* Flush must push out all compressed bytes so far but no trailer, so the sink holds the 10-byte
     header and CompressedSize bytes. */
  CALL(fn_void, zwriter, "Flush");
  check(CALL(fn_to_int, zwriter, "LastError() as Integer") == 0 &&
            ((Bytes *)sink->payload)->length == (size_t)get_int(zwriter, "CompressedSize") + 10,
        "ZStreamWriter to a writer: after Flush the writer holds the header and CompressedSize bytes");
  check_statistics(zwriter, &plain, "ZStreamWriter to a writer, open");
  CALL(fn_void, zwriter, "Close");
  /* The same numbers must remain available after Close. */
  check_statistics(zwriter, &plain, "ZStreamWriter to a writer, closed");
  /* Borrowed from the sink, so the sink is released after the last use of gz. It is taken after
     Close, when the trailer is in. */
  const Bytes *gz = sink->payload;
  /* 18 is the 10-byte header plus the 8-byte trailer of CRC and length. */
  check(gz->length == (size_t)get_int(zwriter, "CompressedSize") + 18 && gz->length > 2 &&
            (unsigned char)gz->data[0] == 0x1F && (unsigned char)gz->data[1] == 0x8B,
        "ZStreamWriter to a writer: one gzip member of CompressedSize + 18 bytes");

  HostObject *source = new_channel(KIND_READER);
  bytes_append(source->payload, gz->data, gz->length);
  HostObject *zreader = create("ZStreamReader");
  CALL(fn_object, zreader, "Constructor(reader as IBinaryStreamReader)", source);
  int32_t last = read_all_blocks(zreader, &back);
  check_round_trip(&plain, &back, last, "ZStreamReader from a reader");
  check(CALL(fn_to_int, zreader, "LastError() as Integer") == 0, "ZStreamReader from a reader: no error");
  /* A member without a name still answers with empty strings and a time of 0, here after all its
     data has been read. */
  check_header(zreader, "", 0, "ZStreamReader from a reader");
  CALL(fn_void, zreader, "Close");

  HostObject *named = new_channel(KIND_READER);
  add_named_member(named->payload, gz, "caf\xe9.log", 0x80000001u);
  HostObject *znamed = create("ZStreamReader");
  CALL(fn_object, znamed, "Constructor(reader as IBinaryStreamReader)", named);
  /* Asked before any read, so the header has to be available without the caller fetching data
     first. The name's 0xE9 byte must come back unchanged, and the time, too large for a signed
     number, appears as -2147483647. */
  check_header(znamed, "caf\xe9.log", (int32_t)0x80000001u, "ZStreamReader of a named member");
  CALL(fn_void, znamed, "Close");

  REALUnlockObject(znamed);
  REALUnlockObject(named);
  REALUnlockObject(zreader);
  REALUnlockObject(source);
  REALUnlockObject(zwriter);
  REALUnlockObject(sink);
  free(plain.data);
  free(back.data);
}

/* A zlib stream written through a writer object and read back with the format
 * detected: the format, the CRC-32 and the compressed size on both sides. */
static void test_zlib_objects(void) {
  Bytes plain = {0}, back = {0};
  HostObject *sink = new_channel(KIND_WRITER);
  HostObject *zwriter = create("ZStreamWriter");
  CALL(fn_object_int, zwriter, "Constructor(writer as IBinaryStreamWriter,format as Integer)", sink, 1);
  HostObject *buffer = get_object(zwriter, "Buffer");
  fill_writer(zwriter, &plain, buffer);
  REALUnlockObject(buffer);
  /* Read while the writer is still open; the reader further down reports -1 once it is closed. */
  const int32_t format = get_int(zwriter, "Format");
  CALL(fn_void, zwriter, "Close");
  const Bytes *zz = sink->payload;
  /* 6 is the 2-byte zlib header plus the 4-byte Adler-32 checksum at the end. */
  check(format == 1 && zz->length == (size_t)get_int(zwriter, "CompressedSize") + 6 &&
            zz->length > 2 && (unsigned char)zz->data[0] == 0x78,
        "ZStreamWriter in zlib format: Format 1, a header and CompressedSize + 6 bytes");
  check_statistics(zwriter, &plain, "ZStreamWriter in zlib format, closed");

  HostObject *source = new_channel(KIND_READER);
  bytes_append(source->payload, zz->data, zz->length);
  /* Eleven bytes that do not belong to the stream. The reader must stop before them: they may
     appear neither in the data nor in CompressedSize. */
  bytes_append(source->payload, "next record", 11);
  HostObject *zreader = create("ZStreamReader");
  CALL(fn_object_int, zreader, "Constructor(reader as IBinaryStreamReader,format as Integer)", source, 3);
  int32_t last = read_all_blocks(zreader, &back);
  check_round_trip(&plain, &back, last, "ZStreamReader detecting zlib");
  /* The reader's CompressedSize covers the whole stream, header and checksum included, whereas the
     writer's above leaves those 6 bytes out. */
  check(get_int(zreader, "Format") == 1 && !get_bool(zreader, "PassThrough") &&
            (uint32_t)get_int(zreader, "CRC") == crc32_of((const unsigned char *)plain.data, plain.length) &&
            get_int(zreader, "CompressedSize") == (int32_t)zz->length &&
            CALL(fn_to_int, zreader, "LastError() as Integer") == 0,
        "ZStreamReader detecting zlib: Format 1, CRC of the data, CompressedSize the stream's length");
  CALL(fn_void, zreader, "Close");
  check(get_int(zreader, "Format") == -1 && get_int(zreader, "CompressedSize") == (int32_t)zz->length,
        "ZStreamReader closed: Format -1, CompressedSize kept");

  REALUnlockObject(zreader);
  REALUnlockObject(source);
  REALUnlockObject(zwriter);
  REALUnlockObject(sink);
  free(plain.data);
  free(back.data);
}

/* The bytes in the file, counted by reading it (ftell answers a long, 32 bits on
 * 64-bit Windows); -1 when it cannot be opened. */
static int64_t file_size(const char *path) {
  FILE *f = fopen(path, "rb");
  if (!f)
    return -1;
  int64_t size = 0;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
    size += (int64_t)n;
  fclose(f);
  return size;
}

static void test_zstream_file(void) {
  char path[256];
  /* Process id and host version are part of the name, so runs side by side or with different
     versions do not overwrite each other's file. */
  snprintf(path, sizeof path, "%s/independent_host_%d_%g.gz", temporary_folder(), process_id(), host_version);
  Bytes plain = {0}, back = {0};
  HostObject *file = new_folder_item(path);

  HostObject *zwriter = create("ZStreamWriter");
  CALL(fn_object, zwriter, "Constructor(dst as FolderItem)", file);
  HostObject *buffer = newMemoryBlock(2500);
  set_object(zwriter, "Buffer", buffer);
  HostObject *installed = get_object(zwriter, "Buffer");
  /* Compares handles: the writer must keep this very block, not a copy, because fill_writer puts
     its data into it directly. */
  check(installed == buffer, "ZStreamWriter to a file: Buffer takes a host MemoryBlock");
  REALUnlockObject(installed);
  fill_writer(zwriter, &plain, buffer);
  /* The writer's own reference keeps the block alive from here until the writer lets go of it. */
  REALUnlockObject(buffer);
  check_statistics(zwriter, &plain, "ZStreamWriter to a file, open");
  CALL(fn_void, zwriter, "Close");
  check(CALL(fn_to_int, zwriter, "LastError() as Integer") == 0, "ZStreamWriter to a file: Close without error");
  /* Taken after Close, when the last compressed bytes have been counted and the file is complete. */
  int32_t compressed = get_int(zwriter, "CompressedSize");

  check(file_size(path) == (int64_t)compressed + 18,
        "ZStreamWriter to a file: the file holds CompressedSize + 18 bytes");

  HostObject *zreader = create("ZStreamReader");
  CALL(fn_object, zreader, "Constructor(src as FolderItem)", file);
  int32_t last = read_all_blocks(zreader, &back);
  check_round_trip(&plain, &back, last, "ZStreamReader from a file");
  CALL(fn_void, zreader, "Close");

  REALUnlockObject(zreader);
  REALUnlockObject(zwriter);
  REALUnlockObject(file);
  /* Both streams are closed and released by now; Windows, for one, commonly refuses to delete a
     file that is still open. */
  remove(path);
  free(plain.data);
  free(back.data);
}

int main(int argc, char **argv) {
  /* Exit status 2 means wrong usage or no memory, 1 a failed check or something that could not be
     found, 0 that all checks passed. */
  if (argc != 3) {
    fprintf(stderr, "usage: %s PLUGIN_FOLDER HOST_VERSION\n", argv[0]);
    return 2;
  }
  /* Must come before the first load_plugin, as it decides which form of method records is read.
     Text that is no number gives 0 and so selects the short form. */
  host_version = strtod(argv[2], NULL);
  printf("independent host: version %g, %s method records\n", host_version, short_methods() ? "12-byte" : "16-byte");

  load_plugin(argv[1], "KpStringArray");
  check_class("StringArray", 16, 0);
  load_plugin(argv[1], "KpZStream");
  check_class("ZStream", 17, 11);
  check_class("ZStreamReader", 20, 10);
  check_class("ZStreamWriter", 14, 7);
  /* Needs both plug-ins' classes as registered above; it looks at the order of members, which the
     counts alone do not show. */
  check_appended_members();

  test_string_array();
  test_zstream_objects();
  test_zlib_objects();
  test_zstream_file();
  /* Covers the three stream tests together, after each has released its own objects. */
  check_balanced("ZStream");

  printf("independent host: %d passed, %d failed\n", passed, failed);
  /* The records can go now that no service will look at them again. storage is 0 for strings that
     died, and free ignores a null pointer. */
  for (size_t i = 0; i < string_count; i++) {
    free((void *)strings[i]->storage);
    free(strings[i]);
  }
  for (size_t i = 0; i < object_count; i++)
    free(objects[i]);
  free(strings);
  free(objects);
  return failed ? 1 : 0;
}
