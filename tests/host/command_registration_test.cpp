/*
 * Checks that the command table matches the contract's names and that an exception inside a
 * command comes back as an ordinary failed outcome. Both tests build the table over an app state
 * of their own and send nothing to its server; the second gives the state a vault that throws, so
 * a command's body fails at its first use of the store.
 */
#include <gtest/gtest.h>

#include <stdexcept>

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
  // Together with the lookups above, equal sizes rule out a command the contract does not name.
  EXPECT_EQ(table.size(), contract::kCommandNames.size());
}

// A store whose every call throws, as a broken platform layer might.
class ThrowingVault : public SessionVault {
 public:
  Result<std::optional<std::string>, VaultFailure> read_refresh_token() override { throw std::runtime_error("boom"); }
  Result<void, VaultFailure> save_refresh_token(std::string_view) override { throw std::runtime_error("boom"); }
  Result<void, VaultFailure> delete_refresh_token() override { throw std::runtime_error("boom"); }
};

// A body that throws fails in its command's own failure shape.
TEST(CommandRegistration, AThrowingBodyFailsInTheCommandsFailureShape) {
  AppState state(*parse_url("https://api.example.test/"), std::move(*HttpClient::create({})),
                 std::make_unique<ThrowingVault>());
  CommandTable table = build_command_table(state);
  // The restore fails with an object that says whether to try again, the sign-out with a bare JSON
  // string whose quotes are part of the expected text.
  const struct {
    std::string_view command;
    std::string failure;
  } cases[] = {
      {"auth_restore", R"({"message":"the call failed unexpectedly: boom","retryable":false})"},
      {"auth_logout", R"("the call failed unexpectedly: boom")"},
  };
  for (const auto& [command, failure] : cases) {
    SCOPED_TRACE(command);
    const CommandTable::Handler* handler = table.find(command);
    // Fatal, because the handler is dereferenced next.
    ASSERT_NE(handler, nullptr);
    const CommandOutcome outcome = (*handler)(nlohmann::json(nullptr));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.json, failure);
  }
}

}  // namespace
}  // namespace quarrow
