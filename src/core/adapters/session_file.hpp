#pragma once

// Reading and replacing a session's state file. The file lives in a shared
// temporary directory, so neither it nor its two folders is trusted when it is
// a symbolic link or belongs to another user, and the two folders are made
// private to their owner before anything in them is used.

#include "adapters/debounce.hpp"

#include <filesystem>
#include <optional>

namespace quillstead::adapters {

// The state stored at `file` (a path of the form session_state_path gives), or
// nothing when it is missing, unreadable or invalid, or not to be trusted.
std::optional<SessionState> load_session_state(const std::filesystem::path& file);

// Replaces the state at `file` through a temporary file renamed over it, creating
// missing folders (the two nearest with mode 0700). Returns false, having written
// nothing, where loading would not trust the file, or on any failure.
bool store_session_state(const std::filesystem::path& file, const SessionState& state);

} // namespace quillstead::adapters
