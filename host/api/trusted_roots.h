#pragma once

#include <openssl/types.h>

#include <string_view>

#include "base/result.h"

namespace quarrow {

// A new store of the built-in public roots plus the certificates of `extra_pem`, which must be
// empty or hold at least one PEM certificate; the caller frees it with X509_STORE_free. The text
// on failure describes it.
Result<X509_STORE*> load_trusted_roots(std::string_view extra_pem);

}  // namespace quarrow
