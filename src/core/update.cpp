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

enum class PinEdit { keep, move, drop };

// What becomes of each item of `suites`: every outdated pin moves to its
// current one, and only the first of each current pin is kept, so no suite is
// loaded twice.
std::vector<PinEdit> plan_pin_edits(const yaml::Node& suites) {
  std::vector<PinEdit> edits;
  std::set<std::string> seen_current;
  for (const yaml::Node& item : suites.items) {
    if (!is_pin(item)) {
      edits.push_back(PinEdit::keep);
      continue;
    }
    const auto newer = suite::newer_pin(item.value);
    const std::string pin = newer ? std::string(*newer) : item.value;
    if (suite::find_suite(pin) != nullptr && !seen_current.insert(pin).second) {
      edits.push_back(PinEdit::drop);
    } else {
      edits.push_back(newer ? PinEdit::move : PinEdit::keep);
    }
  }
  return edits;
}

// Moves the outdated pins in the tree and in the text. False when nothing is
// outdated.
bool replace_outdated_pins(yaml::Node& suites, ConfigText& text) {
  bool outdated = false;
  for (const yaml::Node& item : suites.items) {
    outdated = outdated || (is_pin(item) && suite::newer_pin(item.value));
  }
  if (!outdated) {
    return false;
  }
  const std::vector<PinEdit> edits = plan_pin_edits(suites);
  // The text first: its edits need every item where the reader found it.
  for (std::size_t i = 0; i < edits.size(); ++i) {
    if (edits[i] == PinEdit::move) {
      text.set_string(suites.items[i], *suite::newer_pin(suites.items[i].value));
    } else if (edits[i] == PinEdit::drop) {
      text.remove_item(suites, i);
    }
  }
  std::vector<yaml::Node> kept;
  for (std::size_t i = 0; i < edits.size(); ++i) {
    yaml::Node& item = suites.items[i];
    if (edits[i] == PinEdit::move) {
      item = plain_scalar(*suite::newer_pin(item.value));
    }
    if (edits[i] != PinEdit::drop) {
      kept.push_back(std::move(item));
    }
  }
  suites.items = std::move(kept);
  return true;
}

// Plans the current pins into quillstead.yaml, only when a pin changes.
Result<void> plan_current_pins(WritePlan& plan) {
  TRY(edit_planned_config(plan, [](yaml::Node& document, ConfigText& text) {
    yaml::Node* suites = find_config_value(document, "suites");
    return suites != nullptr && suites->kind == yaml::NodeKind::sequence &&
           replace_outdated_pins(*suites, text);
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

// The settings of a fresh `init` that this configuration sets otherwise.
std::vector<std::string> settings_unlike_init(const Config& config) {
  const Config fresh = Config::default_config();
  std::vector<std::string> differ;
  if (config.keyword_forms != fresh.keyword_forms) {
    differ.push_back("keyword-forms: " + std::string(keyword_forms_name(fresh.keyword_forms)));
  }
  if (config.session_index != fresh.session_index) {
    differ.emplace_back(fresh.session_index ? "session-index: true" : "session-index: false");
  }
  return differ;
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
    report.settings_not_set = settings_unlike_init(config);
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
