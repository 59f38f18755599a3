#pragma once

// The files a tool call is about to read or change, as paths relative to the
// repository root, which is how `paths` globs are written. Claude Code's file
// tools name one absolute path; Codex's patch tool names its files only inside
// the patch text, each as the model wrote it, relative to the event's `cwd`
// or absolute.

#include "adapters/hook_input.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillstead::adapters {

// The paths on a patch's "*** Add File: ", "*** Update File: ", "*** Delete
// File: " and "*** Move to: " lines, in order, with the blanks around them
// (a "\r" included) removed. A marker counts only at the start of a line:
// the patch's content lines all start with a space, "+" or "-".
std::vector<std::string> patch_file_paths(std::string_view patch);

// Each path made relative to `root` (an absolute folder): a relative path is
// taken from `cwd` first, then the whole is normalised lexically ("a/./b",
// "a/x/../b"). A path that leads outside the root, the root itself, an empty
// path, one that holds a NUL byte and one that no tool can open (PATH_MAX bytes
// or more, or a name longer than NAME_MAX) are left out; a path that is outside only
// by its letters is given one more chance through the real folders, in case a
// symbolic link in front of the repository made the two spell it differently.
// Each path appears once, in the order first given.
std::vector<std::string> repository_relative_paths(const std::vector<std::string>& paths,
                                                   const std::filesystem::path& cwd,
                                                   const std::filesystem::path& root);

// The tool call's file path and its patch's paths, relative to the root. The
// event's `cwd` when it is absolute, else the process's own folder, is where
// relative paths start.
std::vector<std::string> tool_call_paths(const HookInputs& inputs,
                                         const std::filesystem::path& root);

} // namespace quillstead::adapters
