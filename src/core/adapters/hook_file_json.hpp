#pragma once

// Reading an agent tool's hook file, which `adapters enable` and `update`
// write back whole: the JSON reader's errors with their line and column, the
// comments that some tools allow, and what a rewrite could not give back as
// the file has it.

#include "adapters/install.hpp"
#include "util/result.hpp"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace quillstead::adapters {

// Whether the tool reading the file skips "//" and "/* */" comments in it.
enum class HookFileComments { refused, allowed };

// The document in the text, or the reader's message ending in " at line {}
// column {}". Fails also for nesting deeper than the writer goes and for a NUL
// byte, at which the reader would stop as if the text ended there.
Result<nlohmann::json, InstallError> parse_hook_file(std::string_view text,
                                                     HookFileComments comments);

// Why a rewrite of the text, which parse_hook_file read, would not give back
// what the file says: it has comments, a key given twice in one object (the
// document keeps the last value only), or an integer beyond 64 bits (the
// document holds it as a rounded float). Nothing when a rewrite keeps it all.
std::optional<std::string> rewrite_loss(std::string_view text, HookFileComments comments);

} // namespace quillstead::adapters
