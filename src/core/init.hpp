#pragma once

// Scaffolding a repository: a starter quillstead.yaml and one example standard.

#include "util/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace quillstead {

// The starter standard, in the default standards folder: complete and valid,
// but selected by no prompt or path.
inline constexpr std::string_view k_example_file_name = "example.md";
inline constexpr std::string_view k_example_standard_text =
    "---\n"
    "id: example\n"
    "title: Example Standard\n"
    "keywords: []\n"
    "paths: []\n"
    "must-read: false\n"
    "supersedes: []\n"
    "relates-to: []\n"
    "---\n"
    "\n"
    "## Rule\n"
    "\n"
    "Replace this with a real rule your team has actually agreed on.\n"
    "\n"
    "## Why\n"
    "\n"
    "A starter standard exists so docs/quillstead/ isn't empty; delete or replace it before it\n"
    "misleads anyone into thinking it's a real standard.\n"
    "\n"
    "## How to apply\n"
    "\n"
    "Delete this file once you've written a real standard, or edit it into one.\n";

// Which of the two starter files this run created.
struct InitReport {
  bool config_created = false;
  bool example_created = false;
};

class WritePlan;

// Adds the scaffold to the plan: quillstead.yaml and docs/quillstead/example.md
// each only when nothing exists at its path (links followed), and the folder.
InitReport plan_init(WritePlan& plan);

// Creates the scaffold under the repository lock. A link on the way that
// WritePlan does not follow is refused before anything is written; a failed
// write fails with the operating system's text.
Result<InitReport> run_init(const std::filesystem::path& root);

} // namespace quillstead
