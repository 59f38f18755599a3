#include "update.hpp"

#include "adapters/install.hpp"
#include "check.hpp"
#include "config.hpp"
#include "config_edit.hpp"
#include "suite.hpp"
#include "write_plan.hpp"

#include <set>

namespace quillstead {
namespace {

bool is_pin(const yaml::Node& node) {
  return node.kind == yaml::NodeKind::scalar && yaml::scalar_type(node) == yaml::ScalarType::string;
}

// Replaces every outdated pin by its current one and keeps only the first of
// each current pin, so no suite is loaded twice. False when nothing is outdated.
bool replace_outdated_pins(yaml::Node& suites) {
  bool outdated = false;
  for (const yaml::Node& item : suites.items) {
    outdated = outdated || (is_pin(item) && suite::newer_pin(item.value));
  }
  if (!outdated) {
    return false;
  }
  std::vector<yaml::Node> kept;
  std::set<std::string> seen_current;
  for (yaml::Node& item : suites.items) {
    if (!is_pin(item)) {
      kept.push_back(std::move(item));
      continue;
    }
    if (const auto newer = suite::newer_pin(item.value)) {
      item = plain_scalar(*newer);
    }
    const bool current = suite::find_suite(item.value) != nullptr;
    if (current && !seen_current.insert(item.value).second) {
      continue;
    }
    kept.push_back(std::move(item));
  }
  suites.items = std::move(kept);
  return true;
}

// Plans the current pins into quillstead.yaml, only when a pin changes.
Result<void> plan_current_pins(WritePlan& plan) {
  TRY(edit_planned_config(plan, [](yaml::Node& document) {
    yaml::Node* suites = find_config_value(document, "suites");
    return suites != nullptr && suites->kind == yaml::NodeKind::sequence &&
           replace_outdated_pins(*suites);
  }));
  return {};
}

// What each moved pin changes, once per configured pin, in configured order.
std::vector<SuiteChanges> pin_changes(const std::vector<std::string>& pins) {
  std::vector<SuiteChanges> changes;
  std::set<std::string> seen;
  for (const std::string& pin : pins) {
    const auto newer = suite::newer_pin(pin);
    const suite::Suite* from = suite::find_suite(pin);
    if (newer && from != nullptr && seen.insert(pin).second) {
      changes.push_back(suite_changes(*from, *suite::find_suite(*newer)));
    }
  }
  return changes;
}

// A repository that loads with its pins must load with the moved ones too;
// one that does not load today is not made worse by the move.
Result<void> check_still_loads(const std::filesystem::path& root, const Config& config,
                               const Config& moved) {
  if (!load_repository(root, config)) {
    return {};
  }
  if (auto loaded = load_repository(root, moved); !loaded) {
    return fail(Error{"moving the suite pins would break this repository: " +
                      loaded.error().message + "; nothing was changed"});
  }
  return {};
}

// The configured pins once the outdated ones are moved to the current pin.
Config with_current_pins(Config config) {
  for (std::string& pin : config.suites) {
    if (const auto newer = suite::newer_pin(pin)) {
      pin = std::string(*newer);
    }
  }
  return config;
}

} // namespace

std::vector<std::string> updated_suites(const std::vector<std::string>& pins) {
  std::vector<std::string> updated;
  for (const std::string& pin : pins) {
    if (const auto newer = suite::newer_pin(pin)) {
      updated.emplace_back(*newer);
    }
  }
  return updated;
}

Result<UpdateReport> update_repository(const std::filesystem::path& root, UpdateOptions options) {
  TRY_ASSIGN(const file_io::LockFile lock, lock_repository(root));
  TRY_ASSIGN(const bool present, config_file_present(root));
  if (!present) {
    return UpdateReport{};
  }
  TRY_ASSIGN(const Config config, load_config(root));
  const Config moved = with_current_pins(config);
  TRY(check_suite_pins(moved));
  UpdateReport report;
  report.suites_updated = updated_suites(config.suites);
  if (!report.suites_updated.empty()) {
    TRY(check_still_loads(root, config, moved));
    report.changes = pin_changes(config.suites);
  }
  WritePlan plan(root);
  if (!report.suites_updated.empty()) {
    TRY(plan_current_pins(plan));
  }
  for (const std::string& name : enabled_adapter_names(config)) {
    // The installation keeps an error record of its own.
    if (auto planned = adapters::plan_adapter(plan, name); !planned) {
      return fail(Error{planned.error().message});
    }
    report.adapters_resynced.push_back(name);
  }
  if (!options.dry_run) {
    TRY(plan.commit());
  }
  return report;
}

} // namespace quillstead
