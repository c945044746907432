#pragma once

#include <httplib.h>

namespace quarrow::demo {

// Shuts down the socket the request arrived on, so that the client receives no answer at all.
// The request is matched to its socket by local and remote port.
void drop_connection(const httplib::Request& request);

}  // namespace quarrow::demo
