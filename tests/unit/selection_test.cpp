/*
 * Tests select_documents and select_standards, which pick standards and skills for a query. A
 * query holds an optional prompt, a list of paths and a MustRead choice. A shared graph holds one
 * standard for each way of being chosen. The tests compare the chosen ids in order, check that
 * superseded standards are left out, check the reason reported for each choice, and show which
 * MustRead each hook query uses. The two id helpers reduce a Selection to its ids in order, so
 * that whole orders compare at once.
 */
#include "selection.hpp"
#include "standard_fields.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillstead {
namespace {

Skill make_skill(std::string id, std::vector<std::string> keywords,
                 std::vector<std::string> paths) {
  Skill skill;
  skill.id = id;
  skill.name = id + "-name";
  skill.description = "Describes " + id + ".";
  skill.selectors = {std::move(keywords), std::move(paths)};
  return skill;
}

using Ids = std::vector<std::string>;

Ids standard_ids(const Selection& selection) {
  Ids ids;
  for (const ExplainedStandard& explained : selection.standards) {
    ids.push_back(explained.standard.id);
  }
  return ids;
}

Ids skill_ids(const Selection& selection) {
  Ids ids;
  for (const ExplainedSkill& explained : selection.skills) {
    ids.push_back(explained.skill.id);
  }
  return ids;
}

// Node order: must-read, a superseded must-read, keyword, path, both, neither,
// and a must-read standard with a keyword and a glob of its own.
StandardGraph selection_graph() {
  return make_graph({
      {.id = "always", .must_read = true},
      {.id = "old-always", .keywords = {"database"}, .must_read = true},
      {.id = "db", .keywords = {"database"}, .supersedes = {"old-always"}},
      {.id = "rust", .paths = {"src/**/*.rs"}},
      {.id = "both", .keywords = {"database"}, .paths = {"**/*.sql"}},
      {.id = "never", .keywords = {"frontend"}, .paths = {"web/**"}},
      {.id = "ops", .keywords = {"deploy"}, .paths = {"deploy/**"}, .must_read = true},
  });
}

TEST(Selection, each_way_of_taking_must_read_selects_in_node_order) {
  const StandardGraph graph = selection_graph();
  struct Case {
    std::optional<std::string> prompt;
    std::vector<std::string> paths;
    MustRead must_read;
    Ids expected;
  };
  // old-always is must-read and has the keyword database, but db supersedes it, so no row lists
  // it. Results follow node order: in the fourth row, always and ops come from MustRead::always,
  // db from the keyword, rust from src/main.rs, and both from either.
  const std::vector<Case> cases = {
      {std::nullopt, {}, MustRead::always, {"always", "ops"}},
      {"fix the database", {}, MustRead::always, {"always", "db", "both", "ops"}},
      {std::nullopt, {"docs/x.md", "db/schema.sql"}, MustRead::always, {"always", "both", "ops"}},
      {"database",
       {"db/schema.sql", "src/main.rs"},
       MustRead::always,
       {"always", "db", "rust", "both", "ops"}},
      {"", {"README.md"}, MustRead::always, {"always", "ops"}},
      // Must-read standards as any other: only their own selectors count.
      {std::nullopt, {}, MustRead::by_selectors, {}},
      {"deploy the database", {}, MustRead::by_selectors, {"db", "both", "ops"}},
      // Left out even where their globs match.
      {std::nullopt, {"deploy/a.sql", "src/x.rs"}, MustRead::never, {"rust", "both"}},
      {"deploy", {}, MustRead::never, {}},
  };
  for (const Case& c : cases) {
    const SelectionQuery query{c.prompt, c.paths, c.must_read};
    // The MustRead value is printed as its underlying number.
    EXPECT_EQ(standard_ids(select_documents(graph, {}, query)), c.expected)
        << "prompt " << c.prompt.value_or("<none>") << ", must-read "
        << static_cast<int>(c.must_read);
  }
}

TEST(Selection, the_hook_queries_take_must_read_as_their_events_need) {
  const StandardGraph graph = selection_graph();
  const std::vector<std::string> paths = {"deploy/x.sql"};
  // The expectations show each hook's choice. Session start takes must-read standards always. A
  // prompt takes them by their own selectors, so ops comes in on deploy and always stays out. Tool
  // use takes them never, so ops is left out even though deploy/x.sql matches its glob.
  EXPECT_EQ(standard_ids(select_documents(graph, {}, session_start_query())),
            (Ids{"always", "ops"}));
  EXPECT_EQ(
      standard_ids(select_documents(graph, {}, prompt_query("deploy it", KeywordForms::exact))),
      (Ids{"ops"}));
  EXPECT_EQ(standard_ids(select_documents(graph, {}, tool_use_query(paths))), (Ids{"both"}));
}

TEST(Selection, superseded_standard_is_never_selected) {
  const StandardGraph graph = selection_graph();
  const std::vector<std::string> paths = {"x.sql"};
  // All three MustRead values are tried with a prompt holding database, the keyword that
  // old-always carries.
  for (const MustRead must_read : {MustRead::always, MustRead::by_selectors, MustRead::never}) {
    const Ids ids =
        standard_ids(select_documents(graph, {}, SelectionQuery{"database", paths, must_read}));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "old-always"), 0);
  }
}

TEST(Selection, gives_the_first_reason_that_holds) {
  // must also carries alpha, but must-read is reported first. words has ** so any path would
  // select it, yet its keyword is found first.
  const StandardGraph graph = make_graph({
      {.id = "must", .keywords = {"alpha"}, .must_read = true},
      {.id = "words", .keywords = {"gamma", "alpha", "beta"}, .paths = {"**"}},
      {.id = "forms", .keywords = {"load test"}},
      {.id = "globs", .paths = {"**/*.md", "docs/**", "**/*.sql"}},
  });
  const std::vector<std::string> paths = {"db/a.sql", "docs/b.md"};
  // The prompt names beta before alpha, and under inflected the words load tests match the keyword
  // load test.
  const SelectionQuery query{"beta and alpha load tests", paths, MustRead::always,
                             KeywordForms::inflected};
  const Selection selection = select_documents(graph, {}, query);
  ASSERT_EQ(selection.standards.size(), 4u);
  EXPECT_EQ(selection.standards[0].reason, "must-read");
  // Keywords before paths, and in the document's order, not the prompt's.
  EXPECT_EQ(selection.standards[1].reason, "keyword `alpha`");
  EXPECT_EQ(selection.standards[2].reason, "keyword `load test` (as `load tests`)");
  // The first path given that a glob matches, then the first glob matching it.
  EXPECT_EQ(selection.standards[3].reason, "path `**/*.sql` matched `db/a.sql`");

  const std::vector<std::string> markdown = {"README", "docs/b.md"};
  const Selection by_second_path =
      select_documents(graph, {}, SelectionQuery{std::nullopt, markdown, MustRead::never});
  ASSERT_EQ(by_second_path.standards.size(), 2u);
  EXPECT_EQ(by_second_path.standards[0].reason, "path `**` matched `README`");
  EXPECT_EQ(by_second_path.standards[1].reason, "path `**/*.md` matched `docs/b.md`");
}

TEST(Selection, selects_skills_by_keyword_or_path_in_list_order) {
  const std::vector<Skill> skills = {
      make_skill("review", {"review"}, {}),
      make_skill("migrate", {"migration"}, {"migrations/**"}),
      make_skill("style", {}, {"**/*.css"}),
  };
  const StandardGraph graph = make_graph({});
  // Returns the ids of the skills chosen for a query against an empty graph, so only skills can be
  // picked.
  const auto skills_of = [&](const SelectionQuery& query) {
    return skill_ids(select_documents(graph, skills, query));
  };
  const std::vector<std::string> css_and_sql = {"web/site.css", "migrations/001.sql"};
  const std::vector<std::string> css = {"a.css"};
  // A session start has neither a prompt nor paths, so no skill has anything to match.
  EXPECT_TRUE(skills_of(session_start_query()).empty());
  EXPECT_EQ(skills_of(tool_use_query(css_and_sql)), (Ids{"migrate", "style"}));
  // review and migrate come from keywords in the prompt, and style comes from a.css.
  EXPECT_EQ(skills_of(SelectionQuery{"review the migration", css}),
            (Ids{"review", "migrate", "style"}));
  EXPECT_EQ(skills_of(prompt_query("a migration please", KeywordForms::exact)), (Ids{"migrate"}));
  EXPECT_TRUE(skills_of(prompt_query("web/site.css", KeywordForms::exact)).empty());

  const Selection selection = select_documents(graph, skills, tool_use_query(css_and_sql));
  EXPECT_EQ(selection.skills[0].reason, "path `migrations/**` matched `migrations/001.sql`");
}

// `check --all` reads standards that may repeat an id or name unknown ones.
TEST(SelectStandards, works_on_standards_that_form_no_graph) {
  // Two entries share the id a, the second supersedes an id that does not exist, and new, which is
  // not must-read, supersedes old.
  const std::vector<Standard> standards = make_standards({
      {.id = "a", .must_read = true},
      {.id = "a", .must_read = true, .supersedes = {"missing"}},
      {.id = "old", .must_read = true},
      {.id = "new", .supersedes = {"old"}},
  });
  const auto chosen = select_standards(standards, session_start_query());
  ASSERT_EQ(chosen.size(), 2u);
  // The choices point at elements of the vector passed in. Both entries with id a appear, and old
  // is left out as superseded.
  EXPECT_EQ(chosen[0].standard, &standards[0]);
  EXPECT_EQ(chosen[1].standard, &standards[1]);
  EXPECT_EQ(chosen[1].reason, "must-read");
}

} // namespace
} // namespace quillstead
