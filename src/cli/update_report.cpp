/*
 * Builds the text `update` prints for a pin. It starts with a "from -> to:" heading, then gives
 * one line per non-empty change list, standards before skills. When both are empty, it gives a
 * single "no standard or skill changes" line instead.
 */
#include "update_report.hpp"

namespace quillstead::cli {
namespace {

// An empty list adds nothing. Otherwise "standards", "added" and {a, b} give "  standards added
// (2): a, b".
void describe(std::string& text, const std::string& kind, const std::string& change,
              const std::vector<std::string>& ids) {
  if (ids.empty()) {
    return;
  }
  text += "  " + kind + " " + change + " (" + std::to_string(ids.size()) + "): ";
  for (std::size_t index = 0; index < ids.size(); ++index) {
    text += (index == 0 ? "" : ", ") + ids[index];
  }
  text += "\n";
}

// Lines always follow this order: added, removed, keywords, paths, rule.
void describe(std::string& text, const std::string& kind, const DocumentChanges& changes) {
  describe(text, kind, "added", changes.added);
  describe(text, kind, "removed", changes.removed);
  describe(text, kind, "with changed keywords", changes.keywords_changed);
  describe(text, kind, "with changed paths", changes.paths_changed);
  describe(text, kind, "with a changed rule", changes.rule_changed);
}

} // namespace

std::string describe_changes(const SuiteChanges& changes) {
  std::string text = changes.from + " -> " + changes.to + ":\n";
  describe(text, "standards", changes.standards);
  describe(text, "skills", changes.skills);
  if (changes.standards.empty() && changes.skills.empty()) {
    text += "  no standard or skill changes\n";
  }
  return text;
}

std::string describe_settings_not_set(const std::vector<std::string>& settings) {
  // With no settings there is no note at all, not even an empty line.
  if (settings.empty()) {
    return "";
  }
  std::string listed;
  for (const std::string& setting : settings) {
    // Each setting is wrapped in backticks: {x, y} gives "`x`, `y`".
    listed += (listed.empty() ? "`" : ", `") + setting + "`";
  }
  return "note: the newer suite's keywords are written and measured for " + listed +
         ", which `quillstead init` writes; this quillstead.yaml sets otherwise\n";
}

} // namespace quillstead::cli
