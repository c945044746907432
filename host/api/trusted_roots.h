#pragma once

#include <memory>
#include <string_view>

#include "base/result.h"

namespace quarrow {

// The certificates every TLS connection of the client trusts: the built-in public roots plus
// those of an extra PEM text, read once and handed to each new connection. The built-in roots are
// read in the background; the first connection waits for them.
class TrustedRoots {
 public:
  // `extra_pem` must be empty or hold at least one PEM certificate. The text on failure
  // describes it.
  static Result<TrustedRoots> load(std::string_view extra_pem);

  // Makes a new TLS context (libcurl's OpenSSL context) trust exactly these roots; false when
  // they could not be read, and the connection must not go on.
  bool apply_to(void* tls_context) const;

 private:
  struct Store;
  struct StoreRelease {
    void operator()(Store* store) const;
  };
  explicit TrustedRoots(Store* store) : store_(store) {}

  std::unique_ptr<Store, StoreRelease> store_;
};

}  // namespace quarrow
