/*
 * The little the independent host needs from the platform: loading a library and
 * finding an export, the process id and the temporary folder. dlopen on Linux,
 * LoadLibrary on Windows.
 */
#pragma once

#include <stdio.h>
#include <stdlib.h>

#if defined(_WIN32)
/* Without the COM headers, whose "interface" macro would rename a parameter here. */
#define WIN32_LEAN_AND_MEAN
#include <process.h>
#include <windows.h>

#define LIBRARY_SUFFIX ".dll"

static void *open_library(const char *path) { return (void *)LoadLibraryA(path); }

static void *library_export(void *library, const char *name) { return (void *)GetProcAddress((HMODULE)library, name); }

static const char *library_error(void) {
  static char text[32];
  snprintf(text, sizeof text, "error %u", (unsigned)GetLastError());
  return text;
}

static int process_id(void) { return _getpid(); }

static const char *temporary_folder(void) {
  const char *folder = getenv("TEMP");
  return folder && *folder ? folder : ".";
}
#else
#include <dlfcn.h>
#include <unistd.h>

#define LIBRARY_SUFFIX ".so"

static void *open_library(const char *path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static void *library_export(void *library, const char *name) { return dlsym(library, name); }
static const char *library_error(void) { return dlerror(); }
static int process_id(void) { return (int)getpid(); }

static const char *temporary_folder(void) {
  const char *folder = getenv("TMPDIR");
  return folder && *folder ? folder : "/tmp";
}
#endif
