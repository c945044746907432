#pragma once

#include <cstdint>
#include <string_view>

// Stateless pseudo-random values derived from a seed and coordinates (symbol, day, slot, ...), so
// that generated market data, trades and signals depend only on the seed and the time.
namespace quarrow::demo {

constexpr std::uint64_t mix64(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

template <typename... Parts>
constexpr std::uint64_t hash_of(std::uint64_t first, Parts... rest) {
  std::uint64_t h = mix64(first);
  ((h = mix64(h ^ static_cast<std::uint64_t>(rest))), ...);
  return h;
}

constexpr std::uint64_t hash_text(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

// Uniform in [0, 1).
constexpr double unit_interval(std::uint64_t h) { return static_cast<double>(h >> 11) * 0x1.0p-53; }

// Uniform in [-sqrt(3), sqrt(3)): zero mean, unit variance.
constexpr double unit_variance_step(std::uint64_t h) { return (unit_interval(h) * 2.0 - 1.0) * 1.7320508075688772; }

}  // namespace quarrow::demo
