// A stand-in for a release package in the updater's tests (the program on Linux, its installer on
// Windows): an executable for this platform whose answer to "--self-check" follows the last
// "\nself-check:" in its own file, so that one build serves every answer: "<exit status>:<text
// printed>", or "hang" for no answer at all.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 2 || std::string_view(argv[1]) != "--self-check") return 0;
  // The updater starts it by its full path.
  std::ifstream self(argv[0], std::ios::binary);
  const std::string contents((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
  // Assembled here, so that the marker itself does not appear in the file.
  const std::string marker = std::string("\nself-") + "check:";
  const std::size_t found = contents.rfind(marker);
  if (found == std::string::npos) return 2;
  const std::string answer = contents.substr(found + marker.size());
  if (answer.starts_with("hang")) {
    while (true) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  const std::size_t colon = answer.find(':');
  if (colon == std::string::npos) return 2;
  std::fputs(answer.substr(colon + 1).c_str(), stdout);
  return std::atoi(answer.substr(0, colon).c_str());
}
