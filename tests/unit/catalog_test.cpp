/*
 * Checks the catalog compiled into the program against hand-written tables and structural rules.
 * The StandardRow and SkillRow tables give, in order, the expected id, title, selectors and flags
 * of each document of the recommended@1 suite, and two tests compare suite::standards and
 * suite::skills with them field by field. The other tests walk every suite from suite::all(): they
 * split each Markdown source to check its heading order, compare compiled records with fresh
 * parses, round-trip skill descriptions through YAML, and check that every selector can match.
 * level_two_headings and section cut a body into its "## " headings and sections for these checks.
 */
#include "compiled_catalog.hpp"
#include "selectors.hpp"
#include "suite.hpp"
#include "util/glob.hpp"
#include "util/yaml_reader.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

// The catalog is what users receive: these tests read every embedded document
// through the real parsers and hold it to the catalog tables.

namespace quillstead {
namespace {

// Expected fields of one standard of recommended@1; rows are compared by position, so their order
// must follow the suite's.
struct StandardRow {
  std::string id;
  std::string title;
  std::vector<std::string> keywords;
  bool must_read;
  // Ids of the standards this one links to, compared as an ordered list.
  std::vector<std::string> relates_to;
};

// The table is a function-local static, built once on first use and returned by reference to every
// test.
const std::vector<StandardRow>& standard_rows() {
  static const std::vector<StandardRow> rows{
      {"naming",
       "Names Convey Responsibility",
       {"naming", "name", "rename", "variable name", "function name"},
       false,
       {"small-focused-units"}},
      {"small-focused-units",
       "Small, Focused Units",
       {"large file", "big function", "god object", "single responsibility", "split file"},
       false,
       {"naming"}},
      {"error-handling",
       "Fail Fast, Handle Only Recoverable Errors",
       {"error handling", "try catch", "exception", "error", "panic", "unwrap"},
       false,
       {"runtime-validation"}},
      {"secrets-and-security",
       "Never Commit Secrets",
       {"secret", "secrets", "api key", "credential", "credentials", "token", "password"},
       true,
       {"configuration-boundaries"}},
      {"configuration-boundaries",
       "Centralize Configuration at a Validated Boundary",
       {"environment variable", "config", "configuration", "env var", "feature flag"},
       false,
       {"secrets-and-security", "runtime-validation"}},
      {"testing",
       "Test Behavior, Not Structure",
       {"test", "testing", "unit test", "integration test", "coverage"},
       false,
       {"error-handling"}},
      {"runtime-validation",
       "Validate Untrusted Data at Runtime Boundaries",
       {"validation", "validate", "untrusted input", "schema", "parse", "deserialize"},
       false,
       {"error-handling", "configuration-boundaries"}},
      {"architecture-decisions",
       "Record Architecture Decisions",
       {"architecture decision", "adr", "decision record", "why did we choose"},
       false,
       {}},
      {"prefer-existing-solutions",
       "Prefer Existing Solutions",
       {"existing solution", "reinvent the wheel", "hand rolled", "dependency", "library"},
       false,
       {"architecture-decisions"}},
      {"design-for-extension",
       "Design for Extension, Don't Build It Yet",
       {"extensible", "reusable", "future use case", "plugin", "over-engineering", "generic"},
       false,
       {}},
      {"simplify-before-done",
       "Simplify Before Calling It Done",
       {"can this be simpler", "simplify", "reduce complexity", "is this done"},
       true,
       {"small-focused-units", "design-for-extension"}},
      {"verify-through-real-path",
       "Verify Through the Real Path",
       {"verify", "verified", "hard evidence", "tested", "confirm", "confidence"},
       true,
       {}},
      {"automate-everything",
       "Automate Everything You Can",
       {"automate", "automation", "manual step", "repeated task"},
       false,
       {}},
      {"dependency-direction",
       "Dependency Direction",
       {"dependency", "import", "layering", "dependency inversion", "inward", "outward"},
       false,
       {"design-for-extension", "architecture-decisions"}},
      {"interface-segregation",
       "Interface Segregation",
       {"interface", "fat interface", "unused method", "segregation", "contract"},
       false,
       {"design-for-extension"}},
      {"liskov-substitutability",
       "Liskov Substitutability",
       {"subtype", "subclass", "inheritance", "substitution", "override", "implements"},
       false,
       {"testing"}},
      {"single-level-of-abstraction",
       "Single Level of Abstraction",
       {"abstraction level", "mixed abstraction", "orchestration", "low-level detail"},
       false,
       {"small-focused-units"}},
      {"dont-repeat-yourself",
       "Don't Repeat Yourself",
       {"duplicate", "duplication", "dry", "copy-paste", "repeated logic", "same rule twice"},
       false,
       {"small-focused-units", "prefer-existing-solutions"}},
      {"no-broken-windows",
       "No Broken Windows",
       {"broken window", "rotting code", "decay", "technical debt", "neglected", "degraded"},
       false,
       {"simplify-before-done"}},
      {"ubiquitous-language",
       "Ubiquitous Language",
       {"domain language", "business term", "vocabulary", "ubiquitous language", "domain model"},
       false,
       {"naming"}},
      {"test-pyramid-shape",
       "Test Pyramid Shape",
       {"test pyramid", "e2e test", "integration test", "unit test", "too many end-to-end"},
       false,
       {"testing"}},
      {"test-independence",
       "Test Independence",
       {"test order", "shared fixture", "test isolation", "test state", "depends on another test"},
       false,
       {"testing", "flaky-test-is-signal"}},
      {"flaky-test-is-signal",
       "A Flaky Test Is a Signal",
       {"flaky test", "intermittent failure", "nondeterministic test", "quarantine test",
        "retry test"},
       false,
       {"testing", "test-independence"}},
      {"injection-parameterize",
       "Parameterize, Don't Concatenate",
       {"sql injection", "command injection", "parameterize", "concatenate query",
        "template injection", "shell injection"},
       false,
       {"runtime-validation", "secrets-and-security"}},
      {"server-side-authorization",
       "Server-Side Authorization",
       {"authorization", "access control", "authz", "permission check", "deny by default"},
       false,
       {"injection-parameterize", "secrets-and-security"}},
      {"pin-and-verify-dependencies",
       "Pin and Verify Dependencies",
       {"dependency pin", "lockfile", "unpinned dependency", "supply chain", "provenance",
        "floating version"},
       false,
       {"prefer-existing-solutions", "secrets-and-security"}},
      {"test-data-builders",
       "Test Data Builders Over Shared Fixtures",
       {"test fixture", "test data builder", "shared fixture", "test setup", "fixture object"},
       false,
       {"test-independence", "testing"}},
      {"structured-logging-over-printf",
       "Structured Logging Over printf",
       {"logging", "log message", "structured logging", "printf", "log line", "free-text log"},
       false,
       {"error-handling"}},
      {"small-reviewable-changes",
       "Small, Reviewable Changes",
       {"large pr", "big diff", "small pr", "split change", "reviewable change", "bundle changes"},
       false,
       {"architecture-decisions", "small-focused-units"}},
      {"leave-code-cleaner-than-you-found-it",
       "Leave Code Cleaner Than You Found It",
       {"boy scout rule", "leave it cleaner", "out of scope", "drive-by fix"},
       true,
       {"simplify-before-done", "small-reviewable-changes"}},
      {"concise-communication",
       "Concise Communication",
       {"be concise", "verbose", "conciseness", "terse", "filler words"},
       true,
       {"structured-logging-over-printf"}},
  };
  return rows;
}

// Expected fields of one skill; the title is checked against the first heading line of the body.
struct SkillRow {
  std::string id;
  std::string title;
  std::vector<std::string> keywords;
  std::vector<std::string> paths;
  // Whether the body must carry an "Exit gate" section between "The playbook" and "Why this
  // matters".
  bool exit_gate;
};

// Positions in this table matter beyond the order check: indices 16 to 27 and 28 to 30 are the two
// skill chains that skill_chains_name_their_neighbours walks.
const std::vector<SkillRow>& skill_rows() {
  static const std::vector<SkillRow> rows{
      {"isolate-refactoring-from-behavior-change",
       "Isolate Refactoring From Behavior Change",
       {"refactor", "refactoring"},
       {},
       false},
      {"property-based-testing",
       "Property-Based Testing",
       {"property test", "property-based testing", "fuzz test", "generative test"},
       {},
       false},
      {"atomic-commits", "Atomic Commits", {}, {}, false},
      {"resource-oriented-api-design",
       "Resource-Oriented API Design",
       {"new endpoint", "rest api", "api design", "graphql schema", "rpc"},
       {},
       false},
      {"systematic-debugging",
       "Systematic Debugging",
       {"bug", "broken", "failing test", "crash", "unexpected behavior", "doesn't work",
        "stack trace"},
       {},
       false},
      {"verification-before-completion", "Verification Before Completion", {}, {}, false},
      {"requesting-code-review",
       "Requesting Code Review",
       {"open a pr", "ready for review", "before merging", "ship this", "merge to main"},
       {},
       false},
      {"receiving-code-review",
       "Receiving Code Review",
       {"review feedback", "reviewer said", "review comment", "code review"},
       {},
       false},
      {"simplify", "Simplify", {}, {}, false},
      {"ai-slop-cleaner", "AI Slop Cleaner", {}, {}, false},
      {"research-with-evidence",
       "Research With Evidence",
       {"which library", "which tool", "should we use", "evaluate options", "compare options"},
       {},
       false},
      {"frontend-design",
       "Frontend Design",
       {},
       {"**/*.tsx", "**/*.jsx", "**/*.vue", "**/*.svelte", "**/*.css", "**/*.scss"},
       false},
      {"retrospective-workflow-review", "Retrospective Workflow Review", {}, {}, false},
      {"clarify-before-building", "Clarify Before Building", {}, {}, false},
      {"doubt-driven-development", "Doubt-Driven Development", {}, {}, false},
      {"define-goal",
       "Define Goal",
       {"goal", "objective", "success criteria", "define the goal", "what does done look like"},
       {},
       false},
      {"refactor-ux-01-frame-session",
       "Frame the Refactor Session",
       {"ui refactor", "ux refactor", "redesign the ui", "user journeys", "icp",
        "refactor the design", "clean up the ui", "design pass"},
       {},
       true},
      {"refactor-ux-02-confirm-goal", "Confirm the Project Goal", {}, {}, true},
      {"refactor-ux-03-draft-journeys", "Draft the Desired User Journeys", {}, {}, true},
      {"refactor-ux-04-icp-panel-journeys",
       "ICP Panel \xE2\x80\x94 First Pass, on the Journeys",
       {},
       {},
       true},
      {"refactor-ux-05-color-scheme", "Pick the Color Scheme", {}, {}, true},
      {"refactor-ux-06-mock-iterate", "Mock the Journeys, Then Iterate", {}, {}, true},
      {"refactor-ux-07-consolidate", "Consolidate", {}, {}, true},
      {"refactor-ux-08-framework-doctor", "Framework Doctor", {}, {}, true},
      {"refactor-ux-09-build", "Build It for Real", {}, {}, true},
      {"refactor-ux-10-icp-panel-look",
       "ICP Panel \xE2\x80\x94 Second Pass, on the Look",
       {},
       {},
       true},
      {"refactor-ux-11-final-pass", "Your Final Pass", {}, {}, true},
      {"refactor-ux-12-finalize-docs", "Finalize the Docs", {}, {}, true},
      {"design-new-01-design-doc",
       "Write design.md",
       {"design.md", "new design", "greenfield ui", "design system for a new app",
        "starting design", "design direction", "early-stage product design"},
       {},
       true},
      {"design-new-02-frontend-design", "Apply frontend-design", {}, {}, true},
      {"design-new-03-icp-panel-look", "ICP Panel \xE2\x80\x94 on the Look", {}, {}, true},
  };
  return rows;
}

// Positions of the level-two headings of a body, in order of appearance.
std::vector<std::string> level_two_headings(const std::string& body) {
  // Walks the body one line at a time; a line counts only if it starts with "## " exactly, so "###
  // " subheadings and "##" without a space are skipped, and the text is kept without the marker.
  std::vector<std::string> headings;
  std::size_t at = 0;
  while (at < body.size()) {
    std::size_t end = body.find('\n', at);
    // A last line with no trailing newline ends at the end of the body; at then passes size and
    // the loop stops.
    if (end == std::string::npos) {
      end = body.size();
    }
    const std::string line = body.substr(at, end - at);
    if (line.rfind("## ", 0) == 0) {
      headings.push_back(line.substr(3));
    }
    at = end + 1;
  }
  return headings;
}

// Returns the text under "## heading" up to, but not including, the newline before the next
// level-two heading, or to the end of the body; an absent heading gives an empty string, as for a
// skill with no Exit gate.
std::string section(const std::string& body, const std::string& heading) {
  const std::string marker = "## " + heading + "\n";
  const std::size_t start = body.find(marker);
  if (start == std::string::npos) {
    return "";
  }
  // Searching for "\n## " from just past the marker means a "### " line inside the section does
  // not end it.
  const std::size_t end = body.find("\n## ", start + marker.size());
  return body.substr(start + marker.size(),
                     end == std::string::npos ? std::string::npos : end - start - marker.size());
}

TEST(Catalog, recommended_standards_match_the_catalog_table) {
  // The recommended@1 pin must be present for this dereference to reach a suite.
  const std::vector<Standard> standards = suite::standards(*suite::find_suite("recommended@1"));
  // ASSERT stops the test on a count mismatch, so the indexed loop below stays inside both
  // vectors.
  ASSERT_EQ(standards.size(), standard_rows().size());
  for (std::size_t i = 0; i < standard_rows().size(); ++i) {
    const StandardRow& row = standard_rows()[i];
    const Standard& standard = standards[i];
    SCOPED_TRACE(row.id);
    EXPECT_EQ(standard.id, row.id);
    EXPECT_EQ(standard.title, row.title);
    EXPECT_EQ(standard.selectors.keywords, row.keywords);
    EXPECT_EQ(standard.must_read, row.must_read);
    EXPECT_EQ(standard.relates_to, row.relates_to);
    EXPECT_TRUE(standard.selectors.paths.empty());
    EXPECT_TRUE(standard.supersedes.empty());
    // Each path is derived from the id; the rule is held to 300 bytes.
    EXPECT_EQ(standard.path, "standards/" + row.id + ".md");
    EXPECT_TRUE(standard.why.has_value());
    EXPECT_TRUE(standard.how_to_apply.has_value());
    EXPECT_LE(standard.rule.size(), 300u);
  }
}

TEST(Catalog, standards_have_rule_why_and_how_to_apply_in_order) {
  // Every document of every suite, not only recommended@1, must split into front matter and body,
  // and the body must have exactly these three level-two headings in this order.
  for (const suite::Suite& each : suite::all()) {
    for (const std::string_view id : each.standard_ids) {
      const std::string_view text = suite::standard_text(each, id);
      auto split = split_front_matter(text);
      ASSERT_TRUE(split) << each.pin << " " << id;
      EXPECT_EQ(level_two_headings(split->body),
                (std::vector<std::string>{"Rule", "Why", "How to apply"}))
          << each.pin << " " << id;
      // The raw text, front matter included, must end with a newline.
      EXPECT_TRUE(text.ends_with("\n")) << each.pin << " " << id;
    }
  }
}

// The records compiled into the program are what the Markdown sources, as the
// program holds them, parse to now: every field of every document of every suite.
TEST(Catalog, compiled_records_equal_the_parsed_markdown_sources) {
  // Each compiled row carries its id and Markdown source; parsing that source afresh under the
  // same path convention must give a record equal to the one the row converts to.
  for (const suite::Suite& each : suite::all()) {
    for (const compiled_catalog::DocumentRow& document : each.standard_documents) {
      const std::string id(compiled_catalog::text(document.id));
      auto parsed =
          parse_standard(compiled_catalog::text(document.source), "standards/" + id + ".md");
      // ASSERT here so that a parse error is printed with its display text and the comparison is
      // not made against an error.
      ASSERT_TRUE(parsed) << each.pin << " " << id << ": " << parsed.error().display();
      EXPECT_TRUE(compiled_catalog::to_standard(document) == *parsed) << each.pin << " " << id;
    }
    for (const compiled_catalog::DocumentRow& document : each.skill_documents) {
      const std::string id(compiled_catalog::text(document.id));
      auto parsed =
          parse_skill(compiled_catalog::text(document.source), id, "skills/" + id + "/SKILL.md");
      // Skills are parsed with their id passed separately and the path skills/<id>/SKILL.md,
      // mirroring how to_skill is expected to fill them.
      ASSERT_TRUE(parsed) << each.pin << " " << id << ": " << parsed.error().display();
      EXPECT_TRUE(compiled_catalog::to_skill(document) == *parsed) << each.pin << " " << id;
    }
  }
}

TEST(Catalog, recommended_skills_match_the_catalog_table) {
  // Like the standards test, this compares by position against skill_rows and needs the
  // recommended@1 pin to exist.
  const std::vector<Skill> skills = suite::skills(*suite::find_suite("recommended@1"));
  ASSERT_EQ(skills.size(), skill_rows().size());
  for (std::size_t i = 0; i < skill_rows().size(); ++i) {
    const SkillRow& row = skill_rows()[i];
    const Skill& skill = skills[i];
    SCOPED_TRACE(row.id);
    EXPECT_EQ(skill.id, row.id);
    // In this suite a skill's name must equal its id.
    EXPECT_EQ(skill.name, row.id);
    EXPECT_EQ(skill.selectors.keywords, row.keywords);
    EXPECT_EQ(skill.selectors.paths, row.paths);
    EXPECT_EQ(skill.path, "skills/" + row.id + "/SKILL.md");
    // The body opens with the title as a level-one heading; on failure the first 80 characters are
    // printed.
    EXPECT_TRUE(skill.body.starts_with("# " + row.title + "\n")) << skill.body.substr(0, 80);
    // The expected heading sequence gains "Exit gate" between "The playbook" and "Why this
    // matters" only for rows flagged exit_gate.
    std::vector<std::string> expected{"When to use it", "The playbook"};
    if (row.exit_gate) {
      expected.push_back("Exit gate");
    }
    expected.push_back("Why this matters");
    EXPECT_EQ(level_two_headings(skill.body), expected);
    EXPECT_FALSE(skill.description.empty());
    // A description must be non-empty and at most 150 bytes.
    EXPECT_LE(skill.description.size(), 150u);
  }
}

TEST(Catalog, skill_descriptions_survive_the_unquoted_installed_form) {
  for (const suite::Suite& each : suite::all()) {
    for (const Skill& skill : suite::skills(each)) {
      // Rebuilds the installed SKILL.md front matter with the description written unquoted;
      // parse_skill must give back the same description.
      const std::string installed =
          "---\nname: " + skill.name + "\ndescription: " + skill.description + "\n---\n\nbody\n";
      auto parsed = parse_skill(installed, skill.id, "SKILL.md");
      ASSERT_TRUE(parsed) << skill.id << ": " << parsed.error().display();
      EXPECT_EQ(parsed->description, skill.description) << skill.id;
      // Reads the bare "description:" line directly; the value must be a plain scalar that the
      // reader types as a string, so a description it would type as anything else fails here.
      auto documents = yaml::read_documents("description: " + skill.description + "\n", false);
      ASSERT_TRUE(documents);
      // The first document's first entry is the description key, and .second is its value node.
      const yaml::Node& value = (*documents)[0].entries.at(0).second;
      EXPECT_EQ(value.style, yaml::ScalarStyle::plain) << skill.id;
      EXPECT_EQ(yaml::scalar_type(value), yaml::ScalarType::string) << skill.id;
    }
  }
}

// Every suite keeps the two chains where recommended@1 has them.
TEST(Catalog, skill_chains_name_their_neighbours) {
  for (const suite::Suite& each : suite::all()) {
    SCOPED_TRACE(each.pin);
    const std::vector<Skill> skills = suite::skills(each);
    // From first to last: the first skill must name other_first in its "When to use it" section
    // and each later one its predecessor's id, while the last line of each Exit gate names the
    // next skill, or "simplify" after the last one.
    auto chain_check = [&](std::size_t first, std::size_t last, const std::string& other_first) {
      for (std::size_t i = first; i <= last; ++i) {
        const std::string& body = skills[i].body;
        SCOPED_TRACE(skills[i].id);
        if (i == first) {
          EXPECT_NE(section(body, "When to use it").find(other_first), std::string::npos);
        } else {
          EXPECT_NE(section(body, "When to use it").find(skills[i - 1].id), std::string::npos);
        }
        const std::string next = i == last ? "simplify" : skills[i + 1].id;
        std::string gate = section(body, "Exit gate");
        // Trailing newlines and spaces are dropped so the final line is the last one with text; a
        // skill with no Exit gate gives an empty final line, and the check fails.
        while (!gate.empty() && (gate.back() == '\n' || gate.back() == ' ')) {
          gate.pop_back();
        }
        const std::size_t last_line = gate.rfind('\n');
        const std::string final_line =
            gate.substr(last_line == std::string::npos ? 0 : last_line + 1);
        EXPECT_NE(final_line.find(next), std::string::npos) << final_line;
      }
    };
    // The two chains point to each other's first skill; these indices assume every suite keeps
    // recommended@1's skill order.
    chain_check(16, 27, "design-new-01-design-doc");
    chain_check(28, 30, "refactor-ux-01-frame-session");
  }
}

// What every suite's documents must be, whatever their content: a Rule an
// answer can carry whole, links that name standards of the same suite, and
// selectors that are all written to fire (no empty keyword, no glob that never
// compiles, no keyword twice in one document).
TEST(Catalog, every_suite_holds_sound_standards) {
  for (const suite::Suite& each : suite::all()) {
    SCOPED_TRACE(each.pin);
    const std::vector<Standard> standards = suite::standards(each);
    // Ids are collected in a first pass so that a relates_to link in the second pass may name a
    // standard later in the list; a duplicate id fails here.
    std::set<std::string> ids;
    for (const Standard& standard : standards) {
      EXPECT_TRUE(ids.insert(standard.id).second) << standard.id;
    }
    for (const Standard& standard : standards) {
      SCOPED_TRACE(standard.id);
      EXPECT_FALSE(standard.rule.empty());
      // The rule is what an answer carries whole, so each suite holds it to 300 bytes and never
      // leaves it empty.
      EXPECT_LE(standard.rule.size(), 300U);
      EXPECT_TRUE(standard.why && standard.how_to_apply);
      for (const std::string& other : standard.relates_to) {
        // A link must name another standard of the same suite, never the standard itself.
        EXPECT_TRUE(ids.contains(other) && other != standard.id) << other;
      }
      // No catalog standard supersedes another.
      EXPECT_TRUE(standard.supersedes.empty());
    }
  }
}

TEST(Catalog, every_suite_has_selectors_that_can_fire) {
  for (const suite::Suite& each : suite::all()) {
    SCOPED_TRACE(each.pin);
    // Standards and skills are gathered as (id, selectors) pairs so the same checks run over both
    // kinds.
    std::vector<std::pair<std::string, Selectors>> documents;
    for (const Standard& standard : suite::standards(each)) {
      documents.emplace_back(standard.id, standard.selectors);
    }
    for (const Skill& skill : suite::skills(each)) {
      documents.emplace_back(skill.id, skill.selectors);
    }
    for (const auto& [id, selectors] : documents) {
      SCOPED_TRACE(id);
      std::set<std::string> seen;
      // Each keyword must be non-empty and appear once per document; the comparison is exact, so
      // case variants count as different keywords.
      for (const std::string_view keyword : selectors.keywords) {
        EXPECT_FALSE(keyword.empty());
        EXPECT_TRUE(seen.insert(std::string(keyword)).second) << keyword;
      }
      // Each path glob must compile with glob::Pattern; one that does not could never match a
      // file.
      for (const std::string_view glob : selectors.paths) {
        EXPECT_TRUE(glob::Pattern::compile(glob)) << glob;
      }
    }
  }
}

} // namespace
} // namespace quillstead
