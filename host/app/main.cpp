/*
 * Runs the app unless the self-check option is the sole argument; with further arguments beside
 * it, the app starts normally.
 */
#include <string_view>

#include "app/start.h"
#include "update/process_control.h"

int main(int argc, char** argv) {
  if (argc == 2 && argv[1] == quarrow::kSelfCheckOption) return quarrow::answer_self_check();
  return quarrow::run_app();
}
