#pragma once

#include <cstddef>
#include <string_view>

// Small text helpers shared by the request checks.
namespace quarrow::demo {

// Without ASCII white space at either end.
std::string_view trim_white_space(std::string_view text);

// Number of Unicode characters of UTF-8 text.
std::size_t character_count(std::string_view utf8);

// A plausible address: one "@" with text before it, a dot inside the domain, no white space.
bool looks_like_email(std::string_view email);

}  // namespace quarrow::demo
