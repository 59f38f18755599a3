#include "check.hpp"

#include "ownership.hpp"
#include "suite.hpp"
#include "util/contained_path.hpp"
#include "util/file_io.hpp"
#include "util/glob.hpp"
#include "util/glob_walk.hpp"
#include "util/utf8.hpp"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unordered_set>

namespace quillstead {
namespace {

CheckError invalid_configuration(const ConfigError& error) {
  return CheckError{invalid_configuration_message(error)};
}

std::string shown(const std::filesystem::path& path) {
  return utf8::backticked(path.native());
}

// What lstat says is at the path, or nothing when nothing is there. A failure
// to look (a path longer than PATH_MAX, a folder that cannot be searched) is
// an error, never taken for absence.
Result<std::optional<struct stat>, CheckError> entry_at(const std::filesystem::path& path,
                                                        const std::filesystem::path& named) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    return std::optional<struct stat>(info);
  }
  if (errno == ENOENT || errno == ENOTDIR) {
    return std::optional<struct stat>();
  }
  return fail(CheckError{"cannot tell whether " + shown(named) +
                         " exists: " + file_io::os_error_text(errno)});
}

Result<void, CheckError> ensure_trusted(const std::filesystem::path& path,
                                        const struct stat& entry) {
  if (auto trusted = ensure_trusted_owner(AT_FDCWD, path.c_str(), entry, path); !trusted) {
    return fail(CheckError{std::move(trusted.error().message)});
  }
  return {};
}

// A cloned repository may hold quillstead.yaml as a link to a secret elsewhere
// (a key, a credentials file); its text must not reach a CI log through an
// error message, so the file is not read at all. A link that leads nowhere is
// reported as such rather than taken for an absent file: the folder's
// defaults would quietly replace the setup its author meant.
Result<void, CheckError> ensure_config_inside(const std::filesystem::path& root,
                                              const struct stat& entry) {
  if (!S_ISLNK(entry.st_mode)) {
    return {};
  }
  auto target = file_io::resolve_contained(root, k_config_file_name);
  if (target) {
    return {};
  }
  using Reason = file_io::ContainedPathError::Reason;
  if (target.error().reason == Reason::leads_outside) {
    return fail(
        CheckError{"`" + std::string(k_config_file_name) +
                   "` is a symbolic link that leads outside the repository; it is not read"});
  }
  if (target.error().reason == Reason::dangling) {
    return fail(CheckError{"`" + std::string(k_config_file_name) + "` is a symbolic link to " +
                           shown(target.error().target) + ", which does not exist"});
  }
  return {};
}

// The folder a pattern's documents are found in: the root joined with the
// pattern's leading components that hold no wildcard, up to the last one,
// which names the documents themselves ("docs/quillstead" for the default).
std::filesystem::path standards_folder(const std::filesystem::path& root,
                                       std::string_view pattern) {
  std::filesystem::path folder = pattern.starts_with('/') ? std::filesystem::path("/") : root;
  for (;;) {
    const std::size_t slash = pattern.find('/');
    if (slash == std::string_view::npos) {
      return folder;
    }
    const std::string_view component = pattern.substr(0, slash);
    pattern.remove_prefix(slash + 1);
    if (component.empty()) {
      continue;
    }
    const auto compiled = glob::Pattern::compile(component);
    if (!compiled || !compiled->is_literal()) {
      return folder;
    }
    folder /= component;
  }
}

CheckError unknown_suite(const std::string& pin) {
  return CheckError{unknown_suite_message(pin)};
}

CheckError invalid_graph(const GraphError& error) {
  return CheckError{invalid_graph_message(error)};
}

// A pin that repeats an earlier one would add the same standards again, and
// the graph would reject the first of them as a duplicate. With many repeated
// pins, copying the suite each time before that rejection costs gigabytes, so
// the repeat adds nothing and its error is only remembered, to be reported at
// the point where the graph would have found it: after the documents, whose
// own errors come first.
struct SuiteStandards {
  std::optional<GraphError> repeated_pin;
};

Result<SuiteStandards, CheckError> append_suite_standards(const Config& config,
                                                          std::vector<Standard>& standards) {
  SuiteStandards added;
  std::unordered_set<const suite::Suite*> pinned;
  for (const std::string& pin : config.suites) {
    const suite::Suite* found = suite::find_suite(pin);
    if (found == nullptr) {
      return fail(unknown_suite(pin));
    }
    if (!pinned.insert(found).second) {
      if (!added.repeated_pin && !found->standard_ids.empty()) {
        added.repeated_pin = duplicate_standard_id(found->standard_ids.front());
      }
      continue;
    }
    auto suite_standards = suite::standards(*found);
    if (!suite_standards) {
      return fail(CheckError{suite_standards.error().display()});
    }
    for (Standard& standard : *suite_standards) {
      standards.push_back(std::move(standard));
    }
  }
  return added;
}

// Reads and parses every document the pattern finds, in walk order.
Result<void, CheckError> append_pattern_standards(const std::filesystem::path& root,
                                                  const std::string& pattern,
                                                  std::vector<Standard>& standards) {
  if (auto trusted = ensure_trusted_standards_folder(root, pattern); !trusted) {
    return fail(std::move(trusted.error()));
  }
  auto walk = glob::start_walk(root, pattern);
  if (!walk) {
    return fail(CheckError{walk.error().message});
  }
  while (auto found = walk->next()) {
    if (!*found) {
      return fail(CheckError{found->error().message});
    }
    const std::filesystem::path& path = found->value();
    auto text = file_io::read_text_file(path);
    if (!text) {
      return fail(CheckError{text.error().message});
    }
    auto standard = parse_standard(*text, path);
    if (!standard) {
      return fail(CheckError{standard.error().display()});
    }
    standards.push_back(std::move(*standard));
  }
  return {};
}

} // namespace

std::string invalid_configuration_message(const ConfigError& error) {
  return "invalid quillstead configuration: " + error.message;
}

std::string unknown_suite_message(std::string_view pin) {
  return "unknown suite: " + std::string(pin);
}

std::string invalid_graph_message(const GraphError& error) {
  return "invalid standard graph: " + error.message;
}

Result<void, CheckError> ensure_trusted_standards_folder(const std::filesystem::path& root,
                                                         std::string_view pattern) {
  const std::filesystem::path folder = standards_folder(root, pattern);
  auto entry = entry_at(folder, folder);
  if (!entry) {
    return fail(std::move(entry.error()));
  }
  return *entry ? ensure_trusted(folder, **entry) : Result<void, CheckError>();
}

Result<bool, CheckError> config_file_present(const std::filesystem::path& root) {
  auto entry = entry_at(root / k_config_file_name, k_config_file_name);
  if (!entry) {
    return fail(std::move(entry.error()));
  }
  return entry->has_value();
}

Result<std::optional<std::string>, CheckError> read_config_text(const std::filesystem::path& root) {
  const std::filesystem::path path = root / k_config_file_name;
  auto entry = entry_at(path, k_config_file_name);
  if (!entry) {
    return fail(std::move(entry.error()));
  }
  if (!*entry) {
    return std::optional<std::string>();
  }
  if (auto trusted = ensure_trusted(path, **entry); !trusted) {
    return fail(std::move(trusted.error()));
  }
  if (auto inside = ensure_config_inside(root, **entry); !inside) {
    return fail(std::move(inside.error()));
  }
  auto text = file_io::read_text_file(path);
  if (!text) {
    return fail(CheckError{text.error().message});
  }
  return std::optional<std::string>(std::move(*text));
}

Result<Config, CheckError> load_config(const std::filesystem::path& root) {
  auto text = read_config_text(root);
  if (!text) {
    return fail(std::move(text.error()));
  }
  if (!*text) {
    return Config::default_config();
  }
  auto config = parse_config(**text);
  if (!config) {
    return fail(invalid_configuration(config.error()));
  }
  return std::move(*config);
}

std::vector<std::string> enabled_adapter_names(const Config& config) {
  std::vector<std::string> names;
  for (const auto& [name, enabled] : config.adapters) {
    if (enabled) {
      names.push_back(name);
    }
  }
  return names;
}

Result<LoadedRepository, CheckError> load_repository(const std::filesystem::path& root) {
  auto config = load_config(root);
  if (!config) {
    return fail(std::move(config).error());
  }
  std::vector<Standard> standards;
  auto suites = append_suite_standards(*config, standards);
  if (!suites) {
    return fail(suites.error());
  }
  std::vector<std::string> patterns = config->standards;
  if (patterns.empty()) {
    patterns.emplace_back(k_default_standards_pattern);
  }
  for (const std::string& pattern : patterns) {
    if (auto added = append_pattern_standards(root, pattern, standards); !added) {
      return fail(added.error());
    }
  }
  if (suites->repeated_pin) {
    return fail(invalid_graph(*suites->repeated_pin));
  }
  auto graph = build_graph(std::move(standards));
  if (!graph) {
    return fail(invalid_graph(graph.error()));
  }
  return LoadedRepository{std::move(*config), std::move(*graph)};
}

Result<StandardGraph, CheckError> load_repository_graph(const std::filesystem::path& root) {
  auto repository = load_repository(root);
  if (!repository) {
    return fail(std::move(repository).error());
  }
  return std::move(repository->graph);
}

Result<std::size_t, CheckError> run_check(const std::filesystem::path& root) {
  auto graph = load_repository_graph(root);
  if (!graph) {
    return fail(std::move(graph).error());
  }
  return graph->node_count();
}

std::vector<Skill> load_suite_skills(const Config& config) {
  std::vector<Skill> skills;
  std::unordered_set<const suite::Suite*> pinned;
  for (const std::string& pin : config.suites) {
    const suite::Suite* found = suite::find_suite(pin);
    if (found != nullptr && pinned.insert(found).second) {
      for (Skill& skill : suite::skills(*found)) {
        skills.push_back(std::move(skill));
      }
    }
  }
  return skills;
}

Result<void, CheckError> check_suite_pins(const Config& config) {
  for (const std::string& pin : config.suites) {
    if (suite::find_suite(pin) == nullptr) {
      return fail(unknown_suite(pin));
    }
  }
  return {};
}

} // namespace quillstead
