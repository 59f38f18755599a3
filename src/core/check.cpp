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

Error invalid_configuration(const ConfigError& error) {
  return Error{invalid_configuration_message(error)};
}

std::string shown(const std::filesystem::path& path) {
  return utf8::backticked(path.native());
}

// What lstat says is at the path, or nothing when nothing is there. A failure
// to look (a path longer than PATH_MAX, a folder that cannot be searched) is
// an error, never taken for absence.
Result<std::optional<struct stat>> entry_at(const std::filesystem::path& path,
                                            const std::filesystem::path& named) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    return std::optional<struct stat>(info);
  }
  if (errno == ENOENT || errno == ENOTDIR) {
    return std::optional<struct stat>();
  }
  return fail(
      Error{"cannot tell whether " + shown(named) + " exists: " + file_io::os_error_text(errno)});
}

Result<void> ensure_trusted(const std::filesystem::path& path, const struct stat& entry) {
  return ensure_trusted_owner(AT_FDCWD, path.c_str(), entry, path);
}

// A cloned repository may hold quillstead.yaml as a link to a secret elsewhere
// (a key, a credentials file); its text must not reach a CI log through an
// error message, so the file is not read at all. A link that leads nowhere is
// reported as such rather than taken for an absent file: the folder's
// defaults would quietly replace the setup its author meant.
Result<void> ensure_config_inside(const std::filesystem::path& root, const struct stat& entry) {
  if (!S_ISLNK(entry.st_mode)) {
    return {};
  }
  auto target = file_io::resolve_contained(root, k_config_file_name);
  if (target) {
    return {};
  }
  using Reason = file_io::ContainedPathError::Reason;
  if (target.error().reason == Reason::leads_outside) {
    return fail(Error{"`" + std::string(k_config_file_name) +
                      "` is a symbolic link that leads outside the repository; it is not read"});
  }
  if (target.error().reason == Reason::dangling) {
    return fail(Error{"`" + std::string(k_config_file_name) + "` is a symbolic link to " +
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

Error unknown_suite(const std::string& pin) {
  return Error{unknown_suite_message(pin)};
}

Error invalid_graph(const Error& error) {
  return Error{invalid_graph_message(error)};
}

// A pin that repeats an earlier one would add the same standards again, and
// the graph would reject the first of them as a duplicate. With many repeated
// pins, copying the suite each time before that rejection costs gigabytes, so
// the repeat adds nothing and its error is only remembered, to be reported at
// the point where the graph would have found it: after the documents, whose
// own errors come first.
struct SuiteStandards {
  std::optional<Error> repeated_pin;
};

Result<SuiteStandards> append_suite_standards(const Config& config, suite::Detail detail,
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
    for (Standard& standard : suite::standards(*found, detail)) {
      standards.push_back(std::move(standard));
    }
  }
  return added;
}

// Reads and parses every document the pattern finds, in walk order.
Result<void> append_pattern_standards(const std::filesystem::path& root, const std::string& pattern,
                                      std::vector<Standard>& standards) {
  TRY(ensure_trusted_standards_folder(root, pattern));
  TRY_ASSIGN(auto walk, glob::start_walk(root, pattern));
  while (auto found = walk.next()) {
    TRY_ASSIGN(const std::filesystem::path path, std::move(*found));
    TRY_ASSIGN(const std::string text, file_io::read_text_file(path));
    auto standard = parse_standard(text, path);
    if (!standard) {
      return fail(Error{standard.error().display()});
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

std::string invalid_graph_message(const Error& error) {
  return "invalid standard graph: " + error.message;
}

Result<void> ensure_trusted_standards_folder(const std::filesystem::path& root,
                                             std::string_view pattern) {
  const std::filesystem::path folder = standards_folder(root, pattern);
  TRY_ASSIGN(const auto entry, entry_at(folder, folder));
  return entry ? ensure_trusted(folder, *entry) : Result<void>();
}

Result<bool> config_file_present(const std::filesystem::path& root) {
  TRY_ASSIGN(const auto entry, entry_at(root / k_config_file_name, k_config_file_name));
  return entry.has_value();
}

Result<std::optional<std::string>> read_config_text(const std::filesystem::path& root) {
  const std::filesystem::path path = root / k_config_file_name;
  TRY_ASSIGN(const auto entry, entry_at(path, k_config_file_name));
  if (!entry) {
    return std::optional<std::string>();
  }
  TRY(ensure_trusted(path, *entry));
  TRY(ensure_config_inside(root, *entry));
  TRY_ASSIGN(std::string text, file_io::read_text_file(path));
  return std::optional<std::string>(std::move(text));
}

Result<Config> load_config(const std::filesystem::path& root) {
  TRY_ASSIGN(const auto text, read_config_text(root));
  if (!text) {
    return Config::default_config();
  }
  auto config = parse_config(*text);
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

Result<LoadedRepository> load_repository(const std::filesystem::path& root, suite::Detail detail) {
  TRY_ASSIGN(Config config, load_config(root));
  return load_repository(root, std::move(config), detail);
}

Result<LoadedRepository> load_repository(const std::filesystem::path& root, Config config,
                                         suite::Detail detail) {
  std::vector<Standard> standards;
  TRY_ASSIGN(const SuiteStandards suites, append_suite_standards(config, detail, standards));
  std::vector<std::string> patterns = config.standards;
  if (patterns.empty()) {
    patterns.emplace_back(k_default_standards_pattern);
  }
  for (const std::string& pattern : patterns) {
    TRY(append_pattern_standards(root, pattern, standards));
  }
  if (suites.repeated_pin) {
    return fail(invalid_graph(*suites.repeated_pin));
  }
  auto graph = build_graph(std::move(standards));
  if (!graph) {
    return fail(invalid_graph(graph.error()));
  }
  return LoadedRepository{std::move(config), std::move(*graph)};
}

Result<StandardGraph> load_repository_graph(const std::filesystem::path& root) {
  TRY_ASSIGN(LoadedRepository repository, load_repository(root));
  return std::move(repository.graph);
}

Result<std::size_t> run_check(const std::filesystem::path& root) {
  TRY_ASSIGN(const StandardGraph graph, load_repository_graph(root));
  return graph.node_count();
}

std::vector<Skill> load_suite_skills(const Config& config, suite::Detail detail) {
  std::vector<Skill> skills;
  std::unordered_set<const suite::Suite*> pinned;
  for (const std::string& pin : config.suites) {
    const suite::Suite* found = suite::find_suite(pin);
    if (found != nullptr && pinned.insert(found).second) {
      for (Skill& skill : suite::skills(*found, detail)) {
        skills.push_back(std::move(skill));
      }
    }
  }
  return skills;
}

Result<void> check_suite_pins(const Config& config) {
  for (const std::string& pin : config.suites) {
    if (suite::find_suite(pin) == nullptr) {
      return fail(unknown_suite(pin));
    }
  }
  return {};
}

} // namespace quillstead
