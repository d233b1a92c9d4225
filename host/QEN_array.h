// QEN host layer: arrays with a lower bound of 1.
//
// The component records index their arrays from 1 (atoms 1..63, bond slots 1..10, rings 1..100).
// Array1<T, N> keeps those indices: a[i] is element i of array[1..N]. Nobody shifts indices by hand.
// In debug and sanitizer builds (QEN_CHECKED_ARRAYS) an index outside 1..N aborts with a message;
// release builds trust the caller, exactly like the plain record they stand for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace qen {

namespace detail {
[[noreturn]] inline void array_index_failure(long index, long size) {
  std::fprintf(stderr, "qen: index %ld outside 1..%ld\n", index, size);
  std::abort();
}
}  // namespace detail

template <typename T, std::size_t N>
struct Array1 {
  std::array<T, N> items{};

  static constexpr int Low() { return 1; }
  static constexpr int High() { return static_cast<int>(N); }
  static constexpr bool InRange(long i) { return i >= 1 && i <= static_cast<long>(N); }

  constexpr T& operator[](long i) {
#if defined(QEN_CHECKED_ARRAYS)
    if (!InRange(i)) detail::array_index_failure(i, static_cast<long>(N));
#endif
    return items[static_cast<std::size_t>(i - 1)];
  }
  constexpr const T& operator[](long i) const {
#if defined(QEN_CHECKED_ARRAYS)
    if (!InRange(i)) detail::array_index_failure(i, static_cast<long>(N));
#endif
    return items[static_cast<std::size_t>(i - 1)];
  }

  constexpr void fill(const T& value) { items.fill(value); }
  constexpr auto begin() { return items.begin(); }
  constexpr auto end() { return items.end(); }
  constexpr auto begin() const { return items.begin(); }
  constexpr auto end() const { return items.end(); }
  static constexpr std::size_t size() { return N; }

  friend constexpr bool operator==(const Array1&, const Array1&) = default;
};

}  // namespace qen
