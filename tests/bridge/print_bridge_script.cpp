// print_bridge_script <replying|tagged> <token>: writes the bridge script of that channel.
#include <iostream>
#include <string_view>

#include "bridge/bridge_script.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::string_view channel = argv[1];
  if (channel != "replying" && channel != "tagged") return 2;
  std::cout << quarrow::bridge_script(argv[2], channel == "tagged" ? quarrow::BridgeChannel::kTaggedMessages
                                                                   : quarrow::BridgeChannel::kReplyingHandler);
  return 0;
}
