#pragma once

#include <string_view>

namespace quarrow {

// True when `text` is one complete JSON value (of any kind, surrounded by optional white space)
// in valid UTF-8. Only checks; the text is then forwarded to the page as it came, so the value
// is exactly the server's.
bool is_valid_json(std::string_view text);

}  // namespace quarrow
