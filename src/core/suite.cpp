#include "suite.hpp"

#include "registry.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace quillstead::suite {
namespace {

constexpr std::string_view k_recommended_standard_ids[] = {
    "naming",
    "small-focused-units",
    "error-handling",
    "secrets-and-security",
    "configuration-boundaries",
    "testing",
    "runtime-validation",
    "architecture-decisions",
    "prefer-existing-solutions",
    "design-for-extension",
    "simplify-before-done",
    "verify-through-real-path",
    "automate-everything",
    "dependency-direction",
    "interface-segregation",
    "liskov-substitutability",
    "single-level-of-abstraction",
    "dont-repeat-yourself",
    "no-broken-windows",
    "ubiquitous-language",
    "test-pyramid-shape",
    "test-independence",
    "flaky-test-is-signal",
    "injection-parameterize",
    "server-side-authorization",
    "pin-and-verify-dependencies",
    "test-data-builders",
    "structured-logging-over-printf",
    "small-reviewable-changes",
    "leave-code-cleaner-than-you-found-it",
    "concise-communication",
};

constexpr std::string_view k_recommended_skill_ids[] = {
    "isolate-refactoring-from-behavior-change",
    "property-based-testing",
    "atomic-commits",
    "resource-oriented-api-design",
    "systematic-debugging",
    "verification-before-completion",
    "requesting-code-review",
    "receiving-code-review",
    "simplify",
    "ai-slop-cleaner",
    "research-with-evidence",
    "frontend-design",
    "retrospective-workflow-review",
    "clarify-before-building",
    "doubt-driven-development",
    "define-goal",
    "refactor-ux-01-frame-session",
    "refactor-ux-02-confirm-goal",
    "refactor-ux-03-draft-journeys",
    "refactor-ux-04-icp-panel-journeys",
    "refactor-ux-05-color-scheme",
    "refactor-ux-06-mock-iterate",
    "refactor-ux-07-consolidate",
    "refactor-ux-08-framework-doctor",
    "refactor-ux-09-build",
    "refactor-ux-10-icp-panel-look",
    "refactor-ux-11-final-pass",
    "refactor-ux-12-finalize-docs",
    "design-new-01-design-doc",
    "design-new-02-frontend-design",
    "design-new-03-icp-panel-look",
};

constexpr Suite k_suites[] = {
    {k_recommended_pin, k_recommended_standard_ids, k_recommended_skill_ids},
};

// A version written as a plain decimal number; nothing for any other text.
std::optional<unsigned long> version_number(std::string_view version) {
  unsigned long number = 0;
  const auto [end, error] =
      std::from_chars(version.data(), version.data() + version.size(), number);
  if (version.empty() || error != std::errc{} || end != version.data() + version.size()) {
    return std::nullopt;
  }
  return number;
}

bool is_lower_version(std::string_view version, std::string_view than) {
  const auto number = version_number(version);
  const auto other = version_number(than);
  return number && other && *number < *other;
}

} // namespace

std::optional<Pin> parse_pin(std::string_view text) {
  const std::size_t at = text.rfind('@');
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  return Pin{text.substr(0, at), text.substr(at + 1)};
}

const Suite* find_suite(std::string_view pin) {
  const auto* found = std::find_if(std::begin(k_suites), std::end(k_suites),
                                   [&](const Suite& suite) { return suite.pin == pin; });
  return found == std::end(k_suites) ? nullptr : found;
}

const Suite& recommended() {
  return *find_suite(k_recommended_pin);
}

Result<std::vector<Standard>, StandardError> standards(const Suite& suite) {
  std::vector<Standard> found;
  found.reserve(suite.standard_ids.size());
  for (std::string_view id : suite.standard_ids) {
    auto standard = registry::standard(id);
    if (!standard) {
      return fail(std::move(standard).error());
    }
    found.push_back(std::move(*standard));
  }
  return found;
}

std::vector<Skill> skills(const Suite& suite) {
  std::vector<Skill> found;
  found.reserve(suite.skill_ids.size());
  for (std::string_view id : suite.skill_ids) {
    found.push_back(registry::skill(id));
  }
  return found;
}

std::optional<std::string_view> newer_pin(std::string_view pin) {
  const auto configured = parse_pin(pin);
  if (!configured) {
    return std::nullopt;
  }
  for (const Suite& suite : k_suites) {
    const auto current = parse_pin(suite.pin);
    if (current && current->name == configured->name &&
        is_lower_version(configured->version, current->version)) {
      return suite.pin;
    }
  }
  return std::nullopt;
}

} // namespace quillstead::suite
