#include "update.hpp"

#include "adapters/install.hpp"
#include "check.hpp"
#include "config.hpp"
#include "config_edit.hpp"
#include "util/file_io.hpp"
#include "write_plan.hpp"

#include <charconv>
#include <optional>
#include <string_view>

namespace quillstead {
namespace {

struct Pin {
  std::string_view suite;
  std::string_view version;
};

// A pin is name@version, split at its last "@"; nothing without one.
std::optional<Pin> split_pin(std::string_view pin) {
  const std::size_t at = pin.rfind('@');
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  return Pin{pin.substr(0, at), pin.substr(at + 1)};
}

// A version written as a plain decimal number; nothing for any other text.
std::optional<unsigned long> version_number(std::string_view version) {
  unsigned long number = 0;
  const auto [end, error] = std::from_chars(version.data(), version.data() + version.size(), number);
  if (version.empty() || error != std::errc{} || end != version.data() + version.size()) {
    return std::nullopt;
  }
  return number;
}

// A pin of the current suite at a lower version. A higher or unreadable version
// (written by a newer quillstead, or by hand) is left for `check` to refuse:
// moving it down would quietly undo the newer setup.
bool is_outdated(std::string_view pin) {
  const auto configured = split_pin(pin);
  const auto current = split_pin(k_recommended_suite);
  if (!configured || configured->suite != current->suite) {
    return false;
  }
  const auto configured_version = version_number(configured->version);
  const auto current_version = version_number(current->version);
  return configured_version && current_version && *configured_version < *current_version;
}

bool is_pin(const yaml::Node& node) {
  return node.kind == yaml::NodeKind::scalar && yaml::scalar_type(node) == yaml::ScalarType::string;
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
      item = plain_scalar(k_recommended_suite);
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

// Plans the current pins into quillstead.yaml, only when a pin changes.
Result<void, UpdateError> plan_current_pins(WritePlan& plan) {
  const std::filesystem::path path(k_config_file_name);
  if (auto inside = plan.check_target(path); !inside) {
    return fail(UpdateError{inside.error().message});
  }
  auto text = plan.read(path);
  if (!text) {
    return fail(UpdateError{text.error().message});
  }
  auto config = read_editable_config(std::move(*text));
  if (!config) {
    return fail(UpdateError{config.error().message});
  }
  yaml::Node* suites = find_config_value(config->document, "suites");
  if (suites == nullptr || suites->kind != yaml::NodeKind::sequence ||
      !replace_outdated_pins(*suites)) {
    return {};
  }
  auto written = write_editable_config(*config);
  if (!written) {
    return fail(UpdateError{written.error().message});
  }
  plan.write(path, std::move(*written));
  return {};
}

// The configured pins once the outdated ones are moved to the current pin.
Config with_current_pins(Config config) {
  for (std::string& pin : config.suites) {
    if (is_outdated(pin)) {
      pin = std::string(k_recommended_suite);
    }
  }
  return config;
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
  auto lock = lock_repository(root);
  if (!lock) {
    return fail(UpdateError{lock.error().message});
  }
  if (!file_io::exists(root / k_config_file_name)) {
    return UpdateReport{};
  }
  auto config = load_config(root);
  if (!config) {
    return fail(UpdateError{config.error().message});
  }
  if (auto pins = check_suite_pins(with_current_pins(*config)); !pins) {
    return fail(UpdateError{pins.error().message});
  }
  UpdateReport report;
  report.suites_updated = updated_suites(config->suites);
  WritePlan plan(root);
  if (!report.suites_updated.empty()) {
    if (auto planned = plan_current_pins(plan); !planned) {
      return fail(planned.error());
    }
  }
  for (const std::string& name : enabled_adapter_names(*config)) {
    if (auto planned = adapters::plan_adapter(plan, name); !planned) {
      return fail(UpdateError{planned.error().message});
    }
    report.adapters_resynced.push_back(name);
  }
  if (auto written = plan.commit(); !written) {
    return fail(UpdateError{written.error().message});
  }
  return report;
}

} // namespace quillstead
