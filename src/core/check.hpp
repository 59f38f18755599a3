#pragma once

// Loading everything a repository uses: its configuration, the pinned suites,
// its own standard documents, and the graph that validates them.

#include "config.hpp"
#include "graph.hpp"
#include "skill.hpp"
#include "suite.hpp"
#include "util/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillstead {

// True when anything is at the root's quillstead.yaml, a dangling link
// included. Fails when that cannot be told (a path longer than PATH_MAX).
Result<bool> config_file_present(const std::filesystem::path& root);

// The text of quillstead.yaml at the root, or nothing when nothing is there.
// Refused unread: a file of a user the run does not trust, and a link that
// leads outside the root or to nothing. Fails, too, when its presence cannot
// be told.
Result<std::optional<std::string>> read_config_text(const std::filesystem::path& root);

// Fails when the folder a standards pattern's documents are found in (the
// pattern's leading components without a wildcard, below the root) belongs to
// a user the run does not trust, or cannot be examined. An absent folder passes.
Result<void> ensure_trusted_standards_folder(const std::filesystem::path& root,
                                             std::string_view pattern);

// The configuration at the root, or the default one when nothing is at its path.
Result<Config> load_config(const std::filesystem::path& root);

// "invalid quillstead configuration: " and the reader's diagnostic.
std::string invalid_configuration_message(const ConfigError& error);

// "unknown suite: " and the pin.
std::string unknown_suite_message(std::string_view pin);

// "invalid standard graph: " and the graph's message.
std::string invalid_graph_message(const Error& error);

// Fails with "unknown suite: {}" for the first pin that names no built-in suite.
Result<void> check_suite_pins(const Config& config);

// Names of the adapters set to true, in ascending byte order.
std::vector<std::string> enabled_adapter_names(const Config& config);

// A repository as its commands see it: the configuration, and the suite
// standards then repository documents it names, validated as one graph.
struct LoadedRepository {
  Config config;
  StandardGraph graph;
};

// Reads quillstead.yaml once, so the graph and the settings always agree. The
// built-in standards are whole records, or with `for_answers` only what a hook
// run reads of them (its answers carry no path and no section but the Rule).
Result<LoadedRepository> load_repository(const std::filesystem::path& root,
                                         suite::Detail detail = suite::Detail::whole);

// The same for a configuration already read (as a command would change it).
Result<LoadedRepository> load_repository(const std::filesystem::path& root, Config config,
                                         suite::Detail detail = suite::Detail::whole);

// The graph of load_repository, for the commands that need no setting.
Result<StandardGraph> load_repository_graph(const std::filesystem::path& root);

// The number of standards a successful load holds.
Result<std::size_t> run_check(const std::filesystem::path& root);

// The skills of the configured suites, in pin order. Unknown pins add nothing.
std::vector<Skill> load_suite_skills(const Config& config,
                                     suite::Detail detail = suite::Detail::whole);

} // namespace quillstead
