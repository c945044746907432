/*
 * Checks how the WebView2 runtime is found: a folder name is parsed as a four-part version, and
 * among the registered folders the highest version whose DLL exists is chosen. Both tests run
 * through tables of cases. The choice takes its folders as a list and asks a callback whether a
 * path exists, so the cases need neither a registry nor a disk. Order in the list, empty entries
 * and leftovers of removed runtimes must not mislead it.
 */
#include "platform/windows/webview2/runtime_location.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quarrow::webview2 {
namespace {

// Ends in a separator, as does the per-user folder, so a case appends the version directly.
const std::wstring kMachine = L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\";
const std::wstring kUser = L"C:\\Users\\ann\\AppData\\Local\\Microsoft\\EdgeWebView\\Application\\";

// Adds its own separator, so the folder comes without one. The trailing separator case thus
// expects the doubled one to be dropped.
std::wstring dll_in(const std::wstring& folder) { return folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"; }

TEST(WebView2RuntimeVersion, FourDecimalNumbers) {
  struct Case {
    const wchar_t* text;
    std::optional<RuntimeVersion> expected;
  };
  // The whole text has to be used up: a trailing space is enough to refuse it. 1234567890 would
  // fit in 32 bits and is refused all the same, so a part is limited more tightly than by
  // overflow.
  const Case cases[] = {
      {L"120.0.2210.91", RuntimeVersion{120, 0, 2210, 91}},
      {L"0.0.0.0", RuntimeVersion{0, 0, 0, 0}},
      {L"120.0.2210", std::nullopt},
      {L"120.0.2210.91.1", std::nullopt},
      {L"120..2210.91", std::nullopt},
      {L"120.0.2210.91 ", std::nullopt},
      {L"120.0.2210.x", std::nullopt},
      {L"-1.0.0.0", std::nullopt},
      {L"1234567890.0.0.0", std::nullopt},
      {L"Application", std::nullopt},
      {L"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::wstring_view(c.text).size()));
    EXPECT_EQ(parse_runtime_version(c.text), c.expected);
  }
}

TEST(WebView2RuntimeLocation, TheHighestInstalledVersionWins) {
  struct Case {
    const char* name;
    std::vector<std::wstring> registered;
    std::set<std::wstring> existing;
    std::optional<RuntimeLocation> expected;
  };
  const std::wstring machine_120 = kMachine + L"120.0.2210.91";
  const std::wstring user_121 = kUser + L"121.0.2277.83";
  const std::wstring machine_99 = kMachine + L"99.0.1150.38";
  const std::wstring machine_100 = kMachine + L"100.0.1185.36";
  const Case cases[] = {
      {"nothing registered", {L"", L"", L""}, {}, std::nullopt},
      {"no keys at all", {}, {}, std::nullopt},
      {"per-machine", {machine_120, L"", L""}, {dll_in(machine_120)}, RuntimeLocation{{120, 0, 2210, 91}, dll_in(machine_120)}},
      {"trailing separator", {machine_120 + L"\\"}, {dll_in(machine_120)}, RuntimeLocation{{120, 0, 2210, 91}, dll_in(machine_120)}},
      {"per-user is newer", {machine_120, L"", user_121}, {dll_in(machine_120), dll_in(user_121)},
       RuntimeLocation{{121, 0, 2277, 83}, dll_in(user_121)}},
      {"per-machine is newer", {user_121, machine_120}, {dll_in(machine_120), dll_in(user_121)},
       RuntimeLocation{{121, 0, 2277, 83}, dll_in(user_121)}},
      {"versions compare as numbers", {machine_99, machine_100}, {dll_in(machine_99), dll_in(machine_100)},
       RuntimeLocation{{100, 0, 1185, 36}, dll_in(machine_100)}},
      {"a registered runtime without its DLL is passed over", {user_121, machine_120}, {dll_in(machine_120)},
       RuntimeLocation{{120, 0, 2210, 91}, dll_in(machine_120)}},
      {"the DLL gone everywhere", {machine_120}, {}, std::nullopt},
      {"an uninstalled runtime", {kMachine + L"0.0.0.0"}, {dll_in(kMachine + L"0.0.0.0")}, std::nullopt},
      {"a folder that is no version", {kMachine + L"current"}, {dll_in(kMachine + L"current")}, std::nullopt},
      {"a bare version without a folder", {L"120.0.2210.91"}, {dll_in(L"120.0.2210.91")}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::wstring> asked;
    auto found = choose_runtime(c.registered, [&](const std::wstring& path) {
      asked.push_back(path);
      return c.existing.contains(path);
    });
    // Both must agree on whether there is a runtime before either is dereferenced; where none is
    // expected, the case ends here.
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (!found) continue;
    EXPECT_EQ(found->version, c.expected->version);
    EXPECT_TRUE(found->client_dll == c.expected->client_dll);
  }
}

}  // namespace
}  // namespace quarrow::webview2
