#pragma once

// Scaffolding a repository: a starter quillstead.yaml and one example standard.

#include "util/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace quillstead {

inline constexpr std::string_view k_default_config_text = "version: 1\nsuites: [recommended@1]\n";

struct InitReport {
  bool config_created = false;
  bool example_created = false;
};

struct InitError {
  std::string message;
};

// Writes each file only when nothing exists at its path.
Result<InitReport, InitError> run_init(const std::filesystem::path& root);

} // namespace quillstead
