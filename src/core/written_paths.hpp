#pragma once

// The places in a repository that quillstead writes, for every tool it serves
// whether enabled or not, each with its role: the configuration, the standards
// folder and its example, the tools' hook files, skills folders, and each
// built-in skill's folder and SKILL.md in them. Two places of one role may be
// one file or folder through a symbolic link (two tools' hook files, a skills
// folder shared between tools): writing through such a link only ever replaces
// quillstead's own text. Every other link at a written place could turn a write
// into the loss of a file of the user's, so writers follow no other.

#include <filesystem>
#include <optional>
#include <string>

namespace quillstead {

// The role of the place at `relative` (lexically normal, relative to the root):
// "hook file", "skills folder", "skill folder <id>", "skill file <id>" and so
// on. Nothing when quillstead never writes there.
std::optional<std::string> written_role(const std::filesystem::path& relative);

} // namespace quillstead
