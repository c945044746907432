#pragma once

#include <string>
#include <string_view>


#include "api/url.h"
#include "base/result.h"

namespace quarrow {

// Reasons a compiled-in API URL is refused; the start-up failure quotes them.
inline constexpr std::string_view kApiUrlInvalid = "The Quarrow API URL compiled into this app is invalid";
inline constexpr std::string_view kApiUrlNotHttps = "Production Quarrow builds require an HTTPS API URL";
inline constexpr std::string_view kApiUrlNotAbsolute = "The Quarrow API URL must be an absolute URL";

// Validates and normalises the base URL: https only, hierarchical with a host, no query or
// fragment, path ending in '/'. Returns the URL or one of the reasons above.
Result<Url, std::string_view> validate_api_base_url(std::string_view text);

}  // namespace quarrow
