// What the fuzz targets share: the input as a file for readers that take a
// path, and a Windows machine of the process's own for targets that reach
// the platform layer's machine (folders, registry, windows).
#ifndef KV_TESTS_FUZZ_SUPPORT_H
#define KV_TESTS_FUZZ_SUPPORT_H

#include <stddef.h>
#include <stdint.h>

// Writes the input to the process's one temporary file and returns its
// path; the file goes when the process ends.
const char* KvFuzzFile(const uint8_t* data, size_t size);

// Gives the process a fresh machine folder (KV_PREFIX), removed when the
// process ends, and returns its path.
const char* KvFuzzPrefix();

#endif
