/*
 * Exposes the suites compiled into the program as Suite values and answers queries over them. all
 * builds the suite list once from the compiled catalog rows and keeps it for the program's life,
 * so the suite references and pointers handed out by the other functions stay valid. Pins are
 * split at their last "@", and newer_pin compares only plain decimal versions of the same suite
 * name.
 */
#include "suite.hpp"

#include <algorithm>
#include <charconv>

namespace quillstead::suite {
namespace {

std::vector<std::string_view> ids_of(std::span<const compiled_catalog::DocumentRow> documents) {
  std::vector<std::string_view> ids;
  ids.reserve(documents.size());
  for (const compiled_catalog::DocumentRow& document : documents) {
    ids.push_back(compiled_catalog::text(document.id));
  }
  return ids;
}

std::vector<Suite> compiled_suites() {
  std::vector<Suite> suites;
  for (const compiled_catalog::SuiteRow& row : compiled_catalog::suites()) {
    const auto standards = compiled_catalog::standards(row);
    const auto skills = compiled_catalog::skills(row);
    suites.push_back(Suite{compiled_catalog::text(row.pin), standards, skills, ids_of(standards),
                           ids_of(skills)});
  }
  return suites;
}

// A version written as a plain decimal number; nothing for any other text.
std::optional<unsigned long> version_number(std::string_view version) {
  unsigned long number = 0;
  const auto [end, error] =
      std::from_chars(version.data(), version.data() + version.size(), number);
  // Rejects empty text, anything after the digits and a value too large for unsigned long; "2"
  // gives 2, but "2a" gives nothing.
  if (version.empty() || error != std::errc{} || end != version.data() + version.size()) {
    return std::nullopt;
  }
  return number;
}

} // namespace

std::optional<Pin> parse_pin(std::string_view text) {
  // The last "@" splits, so "a@b@3" has name "a@b" and version "3"; both parts are views into
  // text.
  const std::size_t at = text.rfind('@');
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  return Pin{text.substr(0, at), text.substr(at + 1)};
}

std::span<const Suite> all() {
  // A function-local static is built once, on first use, and lives until the program ends.
  static const std::vector<Suite> suites = compiled_suites();
  return suites;
}

const Suite* find_suite(std::string_view pin) {
  const auto suites = all();
  const auto found = std::find_if(suites.begin(), suites.end(),
                                  [&](const Suite& suite) { return suite.pin == pin; });
  // Pins are compared byte for byte, and the first matching suite wins.
  return found == suites.end() ? nullptr : &*found;
}

const Suite& recommended() {
  return *find_suite(k_recommended_pin);
}

std::vector<Standard> standards(const Suite& suite, Detail detail) {
  std::vector<Standard> found;
  found.reserve(suite.standard_documents.size());
  for (const compiled_catalog::DocumentRow& document : suite.standard_documents) {
    found.push_back(compiled_catalog::to_standard(document, detail));
  }
  return found;
}

std::vector<Skill> skills(const Suite& suite, Detail detail) {
  std::vector<Skill> found;
  found.reserve(suite.skill_documents.size());
  for (const compiled_catalog::DocumentRow& document : suite.skill_documents) {
    found.push_back(compiled_catalog::to_skill(document, detail));
  }
  return found;
}

std::string_view standard_text(const Suite& suite, std::string_view id) {
  // The first row whose id matches gives its source text.
  for (const compiled_catalog::DocumentRow& document : suite.standard_documents) {
    if (compiled_catalog::text(document.id) == id) {
      return compiled_catalog::text(document.source);
    }
  }
  return {};
}

bool is_builtin_skill(std::string_view name) {
  return std::any_of(all().begin(), all().end(), [&](const Suite& suite) {
    return std::find(suite.skill_ids.begin(), suite.skill_ids.end(), name) != suite.skill_ids.end();
  });
}

std::optional<std::string_view> newer_pin(std::string_view pin) {
  const auto configured = parse_pin(pin);
  const auto configured_version = configured ? version_number(configured->version) : std::nullopt;
  if (!configured_version) {
    return std::nullopt;
  }
  std::optional<std::string_view> newest;
  // Starting from the configured version means only a strictly higher one is returned: with
  // "recommended@1" configured and suites at 1 and 2, the result is "recommended@2"; for
  // "recommended@2" it is nothing.
  unsigned long newest_version = *configured_version;
  for (const Suite& suite : all()) {
    const auto current = parse_pin(suite.pin);
    const auto version = current ? version_number(current->version) : std::nullopt;
    // Suites whose pin has no readable version are skipped, and the name must match exactly.
    if (current && version && current->name == configured->name && *version > newest_version) {
      newest = suite.pin;
      newest_version = *version;
    }
  }
  return newest;
}

} // namespace quillstead::suite
