#pragma once

// GitHub Copilot CLI's own hook file layout, .github/hooks/*.json:
//   {"version": 1, "hooks": {"sessionStart": [{"type": "command", "bash": "...",
//    "timeoutSec": 30}], ...}}
// Each event lists its handlers directly, without Claude Code's groups.

#include "adapters/install.hpp"
#include "util/result.hpp"

#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace quillstead::adapters {

// The only file version Copilot reads; it ignores a file with any other.
inline constexpr int k_copilot_hook_file_version = 1;

// Copilot's own default, written out so that a reader of the file sees the limit.
inline constexpr int k_copilot_hook_timeout_seconds = 30;

// Appends a handler running `command` under hooks.<event_key>, with the
// `matcher` that picks the tool calls it runs for unless that is empty, unless
// a handler with exactly that command (under "bash", or "command", which
// Copilot also reads) is already there, and sets "version" when the file has
// none. True when it added a handler; fails when the document, "hooks" or the
// event's entry has the wrong JSON type, or "version" is not 1.
Result<bool, InstallError> add_copilot_hook_entry(nlohmann::json& document,
                                                  std::string_view event_key,
                                                  std::string_view command,
                                                  std::string_view matcher = {});

} // namespace quillstead::adapters
