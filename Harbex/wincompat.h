// Included first in every file of the Windows build (the compiler's
// -include): the few C library calls the code takes from POSIX, and the
// C runtime's "environ" macro, which would rename Shell::environ.
#pragma once

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif

#include <direct.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#undef environ

#ifdef __cplusplus

inline struct tm* localtime_r(const time_t* t, struct tm* out) {
  return localtime_s(out, t) == 0 ? out : nullptr;
}

// A new directory named from the template ("...XXXXXX"), as the tests'
// scratch directories make them.
inline char* mkdtemp(char* tmpl) {
  if (_mktemp_s(tmpl, strlen(tmpl) + 1) != 0) return nullptr;
  return _mkdir(tmpl) == 0 ? tmpl : nullptr;
}

inline void* memrchr(const void* s, int c, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(s);
  while (n > 0) {
    if (p[--n] == static_cast<unsigned char>(c)) return const_cast<unsigned char*>(p + n);
  }
  return nullptr;
}

inline void* memmem(const void* hay, size_t hayLen, const void* needle, size_t needleLen) {
  if (needleLen == 0) return const_cast<void*>(hay);
  const char* h = static_cast<const char*>(hay);
  const char* n = static_cast<const char*>(needle);
  while (hayLen >= needleLen) {
    const void* first = memchr(h, n[0], hayLen - needleLen + 1);
    if (!first) return nullptr;
    size_t skip = static_cast<size_t>(static_cast<const char*>(first) - h);
    h += skip;
    hayLen -= skip;
    if (memcmp(h, n, needleLen) == 0) return const_cast<char*>(h);
    ++h;
    --hayLen;
  }
  return nullptr;
}

#endif  // __cplusplus

#endif  // _WIN32
