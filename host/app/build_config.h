#pragma once

#include <string_view>

namespace quarrow {

// Values fixed when the executable is built; nothing is read at run time.
extern const std::string_view kBuildApiUrl;
extern const std::string_view kBuildUpdateFeedUrl;
extern const std::string_view kBuildUpdaterPublicKey;
// PEM text of the one extra trusted root of demo and test builds; empty otherwise.
extern const std::string_view kBuildExtraRootCaPem;

}  // namespace quarrow
