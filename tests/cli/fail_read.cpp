// A read error in the middle of a file, for the command-line tests: preloaded into qenchem (LD_PRELOAD), it
// lets fread deliver the first QEN_FAIL_READ_AFTER bytes of every file but standard input and then fail with
// EIO, as a failing disk or a dropped network mount does. Nothing else can make a regular file fail to read
// part way through.
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {
using FreadFn = std::size_t (*)(void*, std::size_t, std::size_t, std::FILE*);
using FerrorFn = int (*)(std::FILE*);
std::size_t delivered = 0;
std::FILE* failed = nullptr;
}  // namespace

extern "C" std::size_t fread(void* ptr, std::size_t size, std::size_t n, std::FILE* stream) {
  static const auto real = reinterpret_cast<FreadFn>(dlsym(RTLD_NEXT, "fread"));
  static const char* limit_text = std::getenv("QEN_FAIL_READ_AFTER");
  if (stream == stdin || limit_text == nullptr || size == 0) return real(ptr, size, n, stream);
  const std::size_t limit = std::strtoull(limit_text, nullptr, 10);
  if (delivered >= limit) {
    failed = stream;
    errno = EIO;
    return 0;
  }
  const std::size_t room = (limit - delivered) / size;
  const std::size_t got = real(ptr, size, n < room ? n : room, stream);
  delivered += got * size;
  return got;
}

extern "C" int ferror(std::FILE* stream) {
  static const auto real = reinterpret_cast<FerrorFn>(dlsym(RTLD_NEXT, "ferror"));
  return stream == failed && failed != nullptr ? 1 : real(stream);
}
