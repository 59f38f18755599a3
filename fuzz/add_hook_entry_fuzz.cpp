// Adding the hook entries to an agent tool's hook file of any shape: refused
// documents stay untouched, an added entry is found again (in memory and after
// the file is written and read back, unchanged), and adding twice adds once.

#include "adapters/claude_code_protocol.hpp"
#include "fuzz_support.hpp"
#include "util/json_text.hpp"

#include <nlohmann/json.hpp>

using namespace quillstead::adapters;
using nlohmann::json;
using quillstead::fuzz::require;

namespace {

constexpr std::string_view k_commands[2][2] = {
    {"UserPromptSubmit", "quillstead adapter-hook claude-code --event user-prompt-submit"},
    {"SessionStart", "quillstead adapter-hook claude-code --event session-start"},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  json document = json::parse(quillstead::fuzz::as_text(data, size), nullptr, false);
  if (document.is_discarded()) {
    return 0;
  }
  bool added = false;
  for (const auto& [key, command] : k_commands) {
    const json before = document;
    auto result = add_hook_entry(document, key, command);
    if (!result) {
      require(document == before, "a refused document is left as it was");
      require(!result.error().message.empty(), "a refusal has a message");
      return 0;
    }
    added = *result || added;
    auto again = add_hook_entry(document, key, command);
    require(again && !*again, "a second add finds the entry");
  }
  const std::string text = quillstead::json_text::pretty_json(document) + "\n";
  json reread = json::parse(text, nullptr, false);
  require(!reread.is_discarded(), "the written file is JSON");
  require(reread == document, "the written file reads back as the same document");
  for (const auto& [key, command] : k_commands) {
    auto result = add_hook_entry(reread, key, command);
    require(result && !*result, "the written file holds the entry");
  }
  (void)added;
  return 0;
}
