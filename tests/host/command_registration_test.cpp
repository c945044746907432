#include <gtest/gtest.h>

#include "api/http_client.h"
#include "app/commands.h"
#include "command/bridge_contract.h"
#include "support/in_memory_vault.h"

namespace quarrow {
namespace {

TEST(CommandRegistration, EveryCommandOfTheContractHasABodyAndNothingElseDoes) {
  AppState state(*parse_url("https://api.example.test/"), std::move(*HttpClient::create({})),
                 std::make_unique<InMemoryVault>());
  CommandTable table = build_command_table(state);
  for (std::string_view name : contract::kCommandNames) {
    EXPECT_NE(table.find(name), nullptr) << name;
  }
  EXPECT_EQ(table.size(), contract::kCommandNames.size());
}

}  // namespace
}  // namespace quarrow
