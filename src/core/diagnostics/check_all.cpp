#include "check_all.hpp"

#include "check.hpp"
#include "config.hpp"
#include "document_position.hpp"
#include "folder_files.hpp"
#include "graph.hpp"
#include "standard.hpp"
#include "suite.hpp"
#include "util/file_io.hpp"
#include "util/glob_walk.hpp"
#include "util/utf8.hpp"
#include "util/yaml_reader.hpp"
#include "warnings.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace quillstead::diagnostics {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view k_suites_key = "suites";
constexpr std::string_view k_standards_key = "standards";

// Where a loaded standard came from: a suite pin (its index in the
// configuration's suites) or a document (its index in the scan's documents).
struct StandardSource {
  enum class Kind { pin, document };
  Kind kind;
  std::size_t index;
};

// The value of the key's last occurrence in a mapping, as the readers keep it.
const yaml::Node* value_of(const yaml::Node& mapping, std::string_view key) {
  const yaml::Node* found = nullptr;
  for (const auto& [name, value] : mapping.entries) {
    if (name.kind == yaml::NodeKind::scalar && name.value == key) {
      found = &value;
    }
  }
  return found;
}

// The start of the key's value in a mapping, or of its item'th item when the
// value is a list; nothing when the mapping has no such value.
std::optional<yaml::Mark> mark_of(const yaml::Node& mapping, std::string_view key,
                                  std::optional<std::size_t> item = std::nullopt) {
  if (mapping.kind != yaml::NodeKind::mapping) {
    return std::nullopt;
  }
  const yaml::Node* value = value_of(mapping, key);
  if (value == nullptr) {
    return std::nullopt;
  }
  if (!item) {
    return value->start;
  }
  if (value->kind != yaml::NodeKind::sequence || *item >= value->items.size()) {
    return std::nullopt;
  }
  return value->items[*item].start;
}

// A document's path as diagnostics show it: relative to the root and
// "/"-separated, or as it is when it lies outside the root (an absolute pattern).
std::string shown_path(const fs::path& root, const fs::path& path) {
  const fs::path relative = path.lexically_relative(root);
  const bool inside = !relative.empty() && *relative.begin() != "..";
  return utf8::to_valid((inside ? relative : path).generic_string());
}

class Loader {
public:
  explicit Loader(fs::path root) : m_root(std::move(root)) {}

  CheckAllReport run() && {
    if (load_config()) {
      load_suites();
      load_patterns();
      report_graph_problems();
    }
    CheckAllReport report;
    report.standard_count = m_scan.standards.size();
    report.diagnostics = std::move(m_errors);
    for (Diagnostic& warning : collect_warnings(m_scan)) {
      report.diagnostics.push_back(std::move(warning));
    }
    return report;
  }

private:
  void error(std::string path, FilePosition place, const std::string& message) {
    // Messages carry file names and values, which need not be UTF-8.
    m_errors.push_back(Diagnostic{std::move(path), place.line, place.column, Severity::error,
                                  utf8::to_valid(message)});
  }

  // A place in quillstead.yaml: its text is the whole file, so the reader's
  // marks are already lines and columns of the file.
  void config_error(std::optional<yaml::Mark> mark, const std::string& message) {
    const FilePosition place = mark ? FilePosition{mark->line, mark->column} : FilePosition{};
    error(std::string(k_config_file_name), place, message);
  }

  std::optional<yaml::Mark> config_mark(std::string_view key, std::size_t item) const {
    return m_scan.config_tree ? mark_of(*m_scan.config_tree, key, item) : std::nullopt;
  }

  // False when the configuration cannot be had: nothing else can be loaded.
  bool load_config() {
    auto text = read_config_text(m_root);
    if (!text) {
      config_error(std::nullopt, text.error().message);
      return false;
    }
    if (!*text) {
      m_config = Config::default_config();
      return true;
    }
    m_scan.config_text = std::move(**text);
    auto config = parse_config(*m_scan.config_text);
    if (!config) {
      config_error(config.error().place, invalid_configuration_message(config.error()));
      return false;
    }
    m_config = std::move(*config);
    m_scan.session_index = m_config.session_index;
    // Read a second time, as a tree, only to place the pins, the patterns and
    // the warnings.
    if (auto documents = yaml::read_documents(*m_scan.config_text, true);
        documents && !documents->empty() && documents->front().kind == yaml::NodeKind::mapping) {
      m_scan.config_tree = std::move(documents->front());
    }
    return true;
  }

  void load_suites() {
    std::unordered_set<const suite::Suite*> pinned;
    for (std::size_t index = 0; index < m_config.suites.size(); ++index) {
      const std::string& pin = m_config.suites[index];
      const suite::Suite* found = suite::find_suite(pin);
      if (found == nullptr) {
        config_error(config_mark(k_suites_key, index), unknown_suite_message(pin));
        continue;
      }
      if (!pinned.insert(found).second) {
        // Loading it again would only repeat each of its ids; one problem,
        // among the graph's, says so.
        if (!m_repeated_pin && !found->standard_ids.empty()) {
          m_repeated_pin = index;
        }
        continue;
      }
      for (Standard& standard : suite::standards(*found)) {
        add_standard(std::move(standard), {StandardSource::Kind::pin, index});
      }
    }
    m_scan.skills = load_suite_skills(m_config);
  }

  void load_patterns() {
    // Without quillstead.yaml the configuration lists the default pattern
    // itself; either way nobody wrote it.
    const bool is_default = m_config.standards.empty() || !m_scan.config_text;
    const std::vector<std::string> patterns =
        is_default ? std::vector<std::string>{std::string(k_default_standards_pattern)}
                   : m_config.standards;
    for (std::size_t index = 0; index < patterns.size(); ++index) {
      m_scan.patterns.push_back(ScannedPattern{patterns[index], is_default, index, 0, {}});
      load_pattern(m_scan.patterns.back());
    }
  }

  void load_pattern(ScannedPattern& pattern) {
    const auto place = [&] {
      return pattern.is_default ? std::nullopt : config_mark(k_standards_key, pattern.index);
    };
    if (auto trusted = ensure_trusted_standards_folder(m_root, pattern.pattern); !trusted) {
      config_error(place(), trusted.error().message);
      return;
    }
    auto walk = glob::start_walk(m_root, pattern.pattern);
    if (!walk) {
      config_error(place(), walk.error().message);
      return;
    }
    while (auto found = walk->next()) {
      if (!*found) {
        config_error(place(), found->error().message);
        continue;
      }
      ++pattern.matches;
      load_document(found->value());
    }
    if (pattern.is_default && pattern.matches == 0) {
      pattern.unmatched_files = folder_files(m_root, k_default_standards_folder);
    }
  }

  void load_document(const fs::path& path) {
    std::string shown = shown_path(m_root, path);
    auto text = file_io::read_text_file(path);
    if (!text) {
      error(std::move(shown), FilePosition{}, text.error().message);
      return;
    }
    auto standard = parse_standard(*text, path);
    if (!standard) {
      error(shown, standard.error().place.value_or(FilePosition{}), standard.error().display());
    }
    m_scan.documents.push_back(ScannedDocument{std::move(shown), std::move(*text), std::nullopt});
    if (standard) {
      m_scan.documents.back().standard = *standard;
      add_standard(std::move(*standard),
                   {StandardSource::Kind::document, m_scan.documents.size() - 1});
    }
  }

  void add_standard(Standard standard, StandardSource source) {
    m_scan.standards.push_back(std::move(standard));
    m_sources.push_back(source);
  }

  // ---- the graph's problems ----------------------------------------------

  void report_graph_problems() {
    if (m_repeated_pin) {
      const std::string& pin = m_config.suites[*m_repeated_pin];
      const suite::Suite* suite = suite::find_suite(pin);
      config_error(config_mark(k_suites_key, *m_repeated_pin),
                   invalid_graph_message(duplicate_standard_id(suite->standard_ids.front())) +
                       " (" + pin + " and " + pin + ")");
    }
    for (const GraphProblem& problem : find_graph_problems(m_scan.standards)) {
      report(problem);
    }
  }

  void report(const GraphProblem& problem) {
    const StandardSource source = m_sources[problem.standard];
    std::string message = invalid_graph_message(problem.error);
    std::optional<std::string_view> key;
    std::optional<std::size_t> item;
    if (problem.kind == GraphProblem::Kind::duplicate_id) {
      message +=
          " (" + source_name(m_sources[problem.first_holder]) + " and " + source_name(source) + ")";
      key = "id";
    } else {
      key = problem.list == EdgeKind::Supersedes ? "supersedes" : "relates-to";
      item = problem.item;
    }
    if (source.kind == StandardSource::Kind::pin) {
      config_error(config_mark(k_suites_key, source.index), message);
      return;
    }
    const ScannedDocument& document = m_scan.documents[source.index];
    error(document.path, place_in_document(document.text, *key, item), message);
  }

  std::string source_name(StandardSource source) const {
    return source.kind == StandardSource::Kind::pin ? m_config.suites[source.index]
                                                    : m_scan.documents[source.index].path;
  }

  // The place of a front-matter value (or of an item of its list); the
  // document's start when it cannot be found. Only documents with a problem
  // are read a second time.
  static FilePosition place_in_document(std::string_view text, std::string_view key,
                                        std::optional<std::size_t> item) {
    auto split = split_front_matter(text);
    if (!split || !split->front_matter) {
      return FilePosition{};
    }
    const auto mark = mark_of(*split->front_matter, key, item);
    return mark ? front_matter_position(text, *mark) : FilePosition{};
  }

  fs::path m_root;
  Config m_config;
  RepositoryScan m_scan;
  std::vector<StandardSource> m_sources; // beside m_scan.standards
  std::optional<std::size_t> m_repeated_pin;
  std::vector<Diagnostic> m_errors;
};

} // namespace

CheckAllReport check_all(const std::filesystem::path& root) {
  return Loader(root).run();
}

} // namespace quillstead::diagnostics
