#include "update.hpp"

#include "adapters/install.hpp"
#include "check.hpp"
#include "config.hpp"
#include "util/file_io.hpp"
#include "util/yaml_reader.hpp"
#include "util/yaml_writer.hpp"

#include <string_view>

namespace quillstead {
namespace {

std::string_view suite_name(std::string_view pin) {
  return pin.substr(0, pin.rfind('@'));
}

// A pin of the current suite at any other version, an empty one included.
bool is_outdated(std::string_view pin) {
  return pin.find('@') != std::string_view::npos &&
         suite_name(pin) == suite_name(k_recommended_suite) && pin != k_recommended_suite;
}

bool is_pin(const yaml::Node& node) {
  return node.kind == yaml::NodeKind::scalar && yaml::scalar_type(node) == yaml::ScalarType::string;
}

yaml::Node* find_suites(yaml::Node& document) {
  for (auto it = document.entries.rbegin(); it != document.entries.rend(); ++it) {
    if (is_pin(it->first) && it->first.value == "suites") {
      return &it->second;
    }
  }
  return nullptr;
}

// Replaces every outdated pin by the current one and keeps only the first
// current pin, so the suite is never loaded twice. False when nothing is outdated.
bool replace_outdated_pins(yaml::Node& suites) {
  bool outdated = false;
  for (const yaml::Node& item : suites.items) {
    outdated = outdated || (is_pin(item) && is_outdated(item.value));
  }
  if (!outdated) {
    return false;
  }
  std::vector<yaml::Node> kept;
  bool seen_current = false;
  for (yaml::Node& item : suites.items) {
    if (is_pin(item) && is_outdated(item.value)) {
      item = yaml::Node{};
      item.value = std::string(k_recommended_suite);
    }
    const bool current = is_pin(item) && item.value == k_recommended_suite;
    if (current && seen_current) {
      continue;
    }
    seen_current = seen_current || current;
    kept.push_back(std::move(item));
  }
  suites.items = std::move(kept);
  return true;
}

// Writes the current pins into quillstead.yaml, only when a pin changes.
Result<void, UpdateError> write_current_pins(const std::filesystem::path& path) {
  auto text = file_io::read_text_file(path);
  if (!text) {
    return fail(UpdateError{text.error().message});
  }
  // The configuration loaded, so this is one document and a mapping.
  auto documents = yaml::read_documents(*text, true);
  if (!documents || documents->empty()) {
    return {};
  }
  yaml::Node& document = documents->front();
  yaml::Node* suites = find_suites(document);
  if (suites == nullptr || suites->kind != yaml::NodeKind::sequence ||
      !replace_outdated_pins(*suites)) {
    return {};
  }
  auto written = yaml::write_document(document);
  if (!written) {
    return fail(UpdateError{written.error().message});
  }
  if (auto saved = file_io::write_file_atomically(path, *written); !saved) {
    return fail(UpdateError{saved.error().message});
  }
  return {};
}

} // namespace

std::vector<std::string> updated_suites(const std::vector<std::string>& pins) {
  std::vector<std::string> updated;
  for (const std::string& pin : pins) {
    if (is_outdated(pin)) {
      updated.emplace_back(k_recommended_suite);
    }
  }
  return updated;
}

Result<UpdateReport, UpdateError> update_repository(const std::filesystem::path& root) {
  const std::filesystem::path path = root / k_config_file_name;
  if (!file_io::exists(path)) {
    return UpdateReport{};
  }
  auto config = load_config(root);
  if (!config) {
    return fail(UpdateError{config.error().message});
  }
  UpdateReport report;
  report.suites_updated = updated_suites(config->suites);
  if (!report.suites_updated.empty()) {
    if (auto rewritten = write_current_pins(path); !rewritten) {
      return fail(rewritten.error());
    }
  }
  for (const std::string& name : enabled_adapter_names(*config)) {
    auto installed = adapters::enable_adapter(root, name);
    if (!installed) {
      return fail(UpdateError{installed.error().message});
    }
    report.adapters_resynced.push_back(name);
  }
  return report;
}

} // namespace quillstead
