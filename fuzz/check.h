#pragma once

#include <cstdio>
#include <cstdlib>

// Ends the run as a finding when an invariant does not hold; libFuzzer keeps the input.
#define FUZZ_CHECK(condition, what)                                                              \
  do {                                                                                           \
    if (!(condition)) {                                                                          \
      std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", what, __FILE__, __LINE__);          \
      std::abort();                                                                              \
    }                                                                                            \
  } while (false)
