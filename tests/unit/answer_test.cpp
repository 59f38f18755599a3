/*
 * Unit tests for the hook answers: from a standard graph, a skill list and a SessionState,
 * event_answer and tool_use_answer pick the standards and skills to put into an agent's context
 * and record what they gave. The fixtures build small graphs with make_standard and make_graph,
 * then drive session-start, prompt and tool-call events and compare both the returned text and the
 * state afterwards. SessionState pairs a prompt counter with a map from mention key (a standard
 * id, or "skill:" plus a skill id) to the prompt at which that item was last given. is_due reads
 * that map to hold repeats back, record_mention writes it and begin_session can empty it. Answers
 * are cut to k_agent_context_limit, and items left out are named but not recorded.
 */
#include "adapters/answer.hpp"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace quillstead::adapters {
namespace {

// Expected heading of the skills block; the assertions below concatenate it instead of spelling it
// out each time.
const std::string k_skills_heading =
    "Skill(s) that may help with this \xE2\x80\x94 consider invoking them:\n";

// Builds a Standard whose rule and path come from its id, so id "db" gives the rule "Rule of db."
// and the path "docs/quillstead/db.md"; the title is always "Title", which is what the index
// entries print.
Standard make_standard(std::string id, std::vector<std::string> keywords, bool must_read,
                       std::vector<std::string> supersedes = {}) {
  Standard standard;
  standard.id = std::move(id);
  standard.title = "Title";
  standard.selectors.keywords = std::move(keywords);
  standard.must_read = must_read;
  standard.supersedes = std::move(supersedes);
  standard.rule = "Rule of " + standard.id + ".";
  standard.path = "docs/quillstead/" + standard.id + ".md";
  return standard;
}

// If build_graph rejects the list, the test is marked failed and the graph of an empty list is
// returned, so the test goes on and fails on its expectations instead of dereferencing an error.
StandardGraph make_graph(std::vector<Standard> standards) {
  auto graph = build_graph(std::move(standards));
  if (!graph) {
    ADD_FAILURE() << graph.error().message;
    return std::move(*build_graph({}));
  }
  return std::move(*graph);
}

// Node order: a must-read, a superseded must-read, two keyword standards.
StandardGraph repository_graph() {
  // db supersedes old-always, which makes old-always the superseded must-read of the node-order
  // note; db's two-line rule shows that a rule is printed verbatim across its newline.
  auto db = make_standard("db", {"database"}, false, {"old-always"});
  db.rule = "Use migrations.\nNever edit by hand.";
  return make_graph({make_standard("always", {}, true), make_standard("old-always", {}, true),
                     std::move(db), make_standard("cache", {"cache"}, false)});
}

Skill make_skill(std::string id, std::string name, std::string description,
                 std::vector<std::string> keywords) {
  Skill skill;
  skill.id = std::move(id);
  skill.name = std::move(name);
  skill.description = std::move(description);
  skill.selectors.keywords = std::move(keywords);
  skill.body = "Steps.";
  return skill;
}

// Both skills are selected by keyword only; "database" picks the db standard and the debugging
// skill alike, so one prompt can fill both blocks.
std::vector<Skill> repository_skills() {
  return {
      make_skill("commits", "Atomic commits", "Commit small.", {"commit"}),
      make_skill("debugging", "Debug it", "Find the cause \xE2\x80\x94 then fix.", {"database"})};
}

// Unwraps an answer; with none it records a failure and yields an empty string, so the text
// comparison that follows still runs.
std::string context_of(const std::optional<std::string>& answer) {
  if (!answer) {
    ADD_FAILURE() << "no answer";
    return {};
  }
  return *answer;
}

// Brace-builds a SessionState from the prompt counter and the mention map, in that member order.
SessionState state_of(std::uint32_t count, std::map<std::string, std::uint32_t, std::less<>> map) {
  return SessionState{count, std::move(map)};
}

// ---- the debounce rule ----

struct DueCase {
  // The value handed to is_due; 0 turns the hold-back off.
  std::uint32_t reinject_after;
  // The state's current prompt counter.
  std::uint32_t prompt_count;
  // Prompt at which key "a" was last given; nullopt leaves the key out of the map entirely.
  std::optional<std::uint32_t> recorded_at;
  // The result is_due is expected to return.
  bool kept;
};

// Keeps test names readable in CTest's listing.
void PrintTo(const DueCase& c, std::ostream* os) {
  *os << "after " << c.reinject_after << ", prompt " << c.prompt_count << ", recorded "
      << (c.recorded_at ? std::to_string(*c.recorded_at) : "never");
}

// Each DueCase becomes its own test instance through INSTANTIATE_TEST_SUITE_P below, and
// GoogleTest finds PrintTo above by argument-dependent lookup to name it.
class IsDue : public ::testing::TestWithParam<DueCase> {};

TEST_P(IsDue, keeps_or_drops_without_recording) {
  const DueCase& c = GetParam();
  SessionState state;
  state.prompt_count = c.prompt_count;
  if (c.recorded_at) {
    state.last_injected_at["a"] = *c.recorded_at;
  }
  // The copy taken before the call shows afterwards that is_due only reads the state; recording is
  // left to record_mention.
  const SessionState before = state;
  EXPECT_EQ(is_due(state, "a", c.reinject_after), c.kept);
  EXPECT_EQ(state, before);
}

// A match is kept when reinject_after is 0 or the key has no record; otherwise the distance,
// prompt_count minus recorded_at, must reach reinject_after. For example, after 3, prompt 4 and
// recorded 2 give a distance of 2, so it is dropped, while prompt 5 gives 3 and it is kept. A
// record ahead of the counter, even the largest uint32, counts as distance 0 instead of wrapping
// around to a huge value.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsDue,
    ::testing::Values(DueCase{0, 5, std::nullopt, true}, DueCase{0, 5, 5, true},
                      DueCase{0, 5, 9, true}, DueCase{3, 1, std::nullopt, true},
                      DueCase{3, 3, 2, false}, DueCase{3, 4, 2, false}, DueCase{3, 5, 2, true},
                      DueCase{1, 2, 2, false}, DueCase{1, 3, 2, true},
                      // A recorded prompt after the current one counts as distance 0.
                      DueCase{3, 1, 2, false}, DueCase{1, 0, 4294967295u, false}));

// record_mention stores the current count, 4, under exactly the key passed: b's 9 is overwritten,
// skill:a is added and a keeps its 1.
TEST(RecordMention, sets_the_current_prompt_and_leaves_other_keys_alone) {
  SessionState state = state_of(4, {{"a", 1}, {"b", 9}});
  record_mention(state, "skill:a");
  record_mention(state, "b");
  EXPECT_EQ(state, state_of(4, {{"a", 1}, {"b", 4}, {"skill:a", 4}}));
}

// Fixture over repository_graph and repository_skills with a fresh SessionState; the state carries
// across all the calls one test makes.
class HookResponse : public ::testing::Test {
protected:
  // Sends a user-prompt-submit event with exact keyword forms and no paths; every call advances
  // the prompt counter, even one without text.
  std::optional<std::string> prompt(std::optional<std::string> text, std::uint32_t reinject_after) {
    return event_answer(
        m_graph, m_skills, AdapterHookEvent::user_prompt_submit,
        hook_query(AdapterHookEvent::user_prompt_submit, text, {}, KeywordForms::exact),
        reinject_after, m_state);
  }

  StandardGraph m_graph = repository_graph();
  std::vector<Skill> m_skills = repository_skills();
  SessionState m_state;
};

// ---- formatting ----

TEST(FormatContext, writes_each_block_only_when_it_has_lines) {
  // Each standard prints as "- id: rule", and a multi-line rule keeps its newline as it is.
  const std::vector<ResolvedStandard> standards = {{"a", "p", "Rule A.", {}},
                                                   {"b", "p", "Line 1.\nLine 2.", {}}};
  const std::vector<ResolvedSkill> skills = {{"s-id", "s-name", "Does s."}, {"t", "t", "Does t."}};
  EXPECT_EQ(format_context(standards, {}),
            "Relevant project standard(s):\n- a: Rule A.\n- b: Line 1.\nLine 2.");
  // A skill prints as "- name: description", so the id "s-id" never shows in the text.
  EXPECT_EQ(format_context({}, skills), k_skills_heading + "- s-name: Does s.\n- t: Does t.");
  // When both blocks are present they are joined by one blank line, standards first; with neither
  // block the result is the empty string.
  EXPECT_EQ(format_context({standards[0]}, {skills[0]}),
            "Relevant project standard(s):\n- a: Rule A.\n\n" + k_skills_heading +
                "- s-name: Does s.");
  EXPECT_EQ(format_context({}, {}), "");
}

// ---- session start ----

TEST_F(HookResponse, session_start_names_the_live_must_read_standards_and_keeps_the_state) {
  // Session start is not held back: "always" was recorded at prompt 4 and the counter is 4, a
  // distance of 0 under reinject 3, yet it is still given.
  m_state = SessionState{4, {{"always", 4}}};
  const auto answer = event_answer(
      m_graph, m_skills, AdapterHookEvent::session_start,
      hook_query(AdapterHookEvent::session_start, "database commit", {}, KeywordForms::exact), 3,
      m_state);
  // Only the live must-read standard appears: old-always is superseded by db, and on this event
  // the prompt text selects no keyword standard and no skill.
  EXPECT_EQ(answer, "Relevant project standard(s):\n- always: Rule of always.");
  // Session start neither counts a prompt nor records what it gave.
  EXPECT_EQ(m_state, (SessionState{4, {{"always", 4}}}));
}

TEST_F(HookResponse, session_start_without_live_must_read_standards_says_nothing) {
  // Here the only must-read standard is superseded, so there is nothing live to name and the
  // answer is nullopt rather than an empty string.
  const StandardGraph graph =
      make_graph({make_standard("old", {}, true), make_standard("new", {"x"}, false, {"old"})});
  EXPECT_EQ(
      event_answer(graph, m_skills, AdapterHookEvent::session_start,
                   hook_query(AdapterHookEvent::session_start, "x commit", {}, KeywordForms::exact),
                   0, m_state),
      std::nullopt);
  EXPECT_EQ(m_state, SessionState{});
}

// ---- the session index ----

const std::string k_index_heading =
    "Other project standard(s) \xE2\x80\x94 to read one, run `quillstead show <id>`:\n";
// Settings whose first member turns on the index of other standards at session start; default
// settings leave the index off.
const AnswerSettings k_with_index{true};

TEST_F(HookResponse, session_index_lists_the_other_live_standards_after_the_must_read_ones) {
  // old-always is superseded and must-read; a superseded standard that is not
  // must-read is left out of the index too.
  auto stale = make_standard("stale", {}, false);
  // fresh supersedes stale, so stale drops out of the index while fresh stays in it.
  auto fresh = make_standard("fresh", {}, false, {"stale"});
  // The quoted title shows that index entries print the title exactly as it stands, with no
  // escaping.
  fresh.title = "Fresh \"title\"";
  m_graph = make_graph({make_standard("always", {}, true), make_standard("cache", {}, false),
                        std::move(stale), std::move(fresh)});
  const auto answer = event_answer(
      m_graph, m_skills, AdapterHookEvent::session_start,
      hook_query(AdapterHookEvent::session_start, std::nullopt, {}, KeywordForms::exact), 0,
      m_state, k_with_index);
  // Index entries are "- id: title" in graph order and follow the must-read block after a blank
  // line; "always" is not listed a second time.
  EXPECT_EQ(answer, "Relevant project standard(s):\n- always: Rule of always.\n\n" +
                        k_index_heading + "- cache: Title\n- fresh: Fresh \"title\"");
  EXPECT_EQ(m_state, SessionState{});
}

TEST_F(HookResponse, session_index_stands_alone_without_must_read_standards) {
  // With no must-read standard the index is the whole answer; the empty graph after it has nothing
  // to list and yields nullopt.
  m_graph = make_graph({make_standard("cache", {"cache"}, false)});
  EXPECT_EQ(context_of(event_answer(
                m_graph, m_skills, AdapterHookEvent::session_start,
                hook_query(AdapterHookEvent::session_start, std::nullopt, {}, KeywordForms::exact),
                0, m_state, k_with_index)),
            k_index_heading + "- cache: Title");
  EXPECT_EQ(event_answer(
                make_graph({}), m_skills, AdapterHookEvent::session_start,
                hook_query(AdapterHookEvent::session_start, std::nullopt, {}, KeywordForms::exact),
                0, m_state, k_with_index),
            std::nullopt);
}

// ---- prompts ----

TEST_F(HookResponse, missing_prompt_says_nothing_but_counts) {
  // No text gives no answer, but the counter still moves from 0 to 1.
  EXPECT_EQ(prompt(std::nullopt, 0), std::nullopt);
  EXPECT_EQ(m_state, (SessionState{1, {}}));
}

TEST_F(HookResponse, matching_prompt_names_keyword_standards_then_skills) {
  // Exact matching still lets the capitalised "Database" select the keyword "database"; "commit"
  // and "database" pick both skills, and the must-read "always" is not added on prompts.
  const auto answer = prompt("Database migration, then commit", 0);
  EXPECT_EQ(
      context_of(answer),
      "Relevant project standard(s):\n- db: Use migrations.\nNever edit by hand.\n\n" +
          k_skills_heading +
          "- Atomic commits: Commit small.\n- Debug it: Find the cause \xE2\x80\x94 then fix.");
  // Standards are keyed by id and skills by "skill:" plus the skill id, each recorded at prompt 1.
  EXPECT_EQ(m_state, (SessionState{1, {{"db", 1}, {"skill:commits", 1}, {"skill:debugging", 1}}}));
}

TEST_F(HookResponse, inflected_forms_select_by_the_forms_of_a_keyword_and_record_them) {
  // Inflected forms let "Caches" and "databases" select the keywords "cache" and "database"; db is
  // listed before cache because that is their order in the graph.
  const auto answer = event_answer(m_graph, m_skills, AdapterHookEvent::user_prompt_submit,
                                   hook_query(AdapterHookEvent::user_prompt_submit,
                                              "Caches and databases", {}, KeywordForms::inflected),
                                   0, m_state);
  EXPECT_EQ(context_of(answer), "Relevant project standard(s):\n- db: Use migrations.\nNever edit "
                                "by hand.\n- cache: Rule of cache.\n\n" +
                                    k_skills_heading +
                                    "- Debug it: Find the cause \xE2\x80\x94 then fix.");
  EXPECT_EQ(m_state, (SessionState{1, {{"cache", 1}, {"db", 1}, {"skill:debugging", 1}}}));
  // With reinject 0 any match would be given again, so this nullopt shows that the same text under
  // exact forms selects nothing.
  EXPECT_EQ(prompt("Caches and databases", 0), std::nullopt);
}

TEST_F(HookResponse, reinject_zero_repeats_every_match_and_keeps_recording) {
  // With reinject 0 every match is given again and its record moves to the latest prompt, here 2.
  const auto first = prompt("cache", 0);
  EXPECT_EQ(prompt("cache", 0), first);
  EXPECT_EQ(context_of(first), "Relevant project standard(s):\n- cache: Rule of cache.");
  EXPECT_EQ(m_state, (SessionState{2, {{"cache", 2}}}));
}

TEST_F(HookResponse, reinject_three_holds_a_match_back_for_two_prompts) {
  std::vector<bool> answered;
  // Traced: "hello" at prompt 1 matches nothing; "cache" at 2 has no record and is given; at 3 and
  // 4 the distances 1 and 2 stay below 3; at 5 the distance reaches 3, so it is given again and
  // recorded at 5.
  for (const char* text : {"hello", "cache", "cache", "cache", "cache"}) {
    answered.push_back(prompt(text, 3).has_value());
  }
  EXPECT_EQ(answered, (std::vector<bool>{false, true, false, false, true}));
  EXPECT_EQ(m_state, (SessionState{5, {{"cache", 5}}}));
}

TEST_F(HookResponse, a_mention_recorded_after_the_current_prompt_is_held_back) {
  // The counter becomes 1 while cache was recorded at 2; that distance counts as 0, so cache is
  // held back and its record stays at 2.
  m_state = SessionState{0, {{"cache", 2}}};
  EXPECT_EQ(prompt("cache", 3), std::nullopt);
  EXPECT_EQ(m_state, (SessionState{1, {{"cache", 2}}}));
}

TEST_F(HookResponse, skills_alone_surviving_give_only_the_skills_block) {
  // db is held back at distance 1 under reinject 5, and the record under the skill's display name
  // does not hold back skill:debugging, so only the skills block is written, with no empty
  // standards heading.
  m_state = SessionState{1, {{"db", 1}, {"skill:Debug it", 1}}};
  const auto answer = prompt("database", 5);
  // Skills are keyed by their registered name, not their front-matter name.
  EXPECT_EQ(context_of(answer),
            k_skills_heading + "- Debug it: Find the cause \xE2\x80\x94 then fix.");
  EXPECT_EQ(m_state, (SessionState{2, {{"db", 1}, {"skill:Debug it", 1}, {"skill:debugging", 2}}}));
}

// ---- answers over the agent tools' limit ----

const std::string k_left_out = "Left out to stay within the agent's 10,000-character limit: ";

// Like make_standard but with a chosen rule, for sizing an answer against the limit.
Standard standard_with_rule(std::string id, std::vector<std::string> keywords, bool must_read,
                            std::string rule) {
  Standard standard = make_standard(std::move(id), std::move(keywords), must_read);
  standard.rule = std::move(rule);
  return standard;
}

TEST_F(HookResponse, an_answer_of_exactly_the_limit_is_unchanged) {
  // 37 units of heading and "- big: ", a rule of 9,962 characters ending in a
  // character of two UTF-16 units: 10,000 in all.
  m_graph = make_graph(
      {standard_with_rule("big", {"big"}, false, std::string(9961, 'r') + "\xF0\x9F\x98\x80")});
  const auto answer = prompt("big", 0);
  const std::vector<ResolvedStandard> all = {to_resolved(m_graph, m_graph.standards()[0])};
  EXPECT_EQ(context_of(answer), format_context(all, {}));
  EXPECT_EQ(m_state, (SessionState{1, {{"big", 1}}}));
}

TEST_F(HookResponse, items_left_out_are_named_not_recorded_and_come_back_next_time) {
  // Three 4000-character rules: two of them fit under 10,000, the third does not, and the skill
  // after it is dropped as well.
  const std::string rule(4000, 'r');
  m_graph = make_graph({standard_with_rule("s1", {"big"}, false, rule),
                        standard_with_rule("s2", {"big"}, false, rule),
                        standard_with_rule("s3", {"big"}, false, rule)});
  m_skills = {make_skill("helper", "Helper", "Helps.", {"big"})};

  // Left-out items are named by their mention keys, standards before skills, and the note points
  // to the context command for a prompt.
  EXPECT_EQ(context_of(prompt("big", 3)),
            "Relevant project standard(s):\n- s1: " + rule + "\n- s2: " + rule + "\n\n" +
                k_left_out +
                "s3, skill:helper. See the standards with: quillstead context --prompt "
                "\"\xE2\x80\xA6\"; the skills are among the agent's installed skills.");
  // Only what was given is recorded, so s3 and the skill have no record yet.
  EXPECT_EQ(m_state, (SessionState{1, {{"s1", 1}, {"s2", 1}}}));

  // At prompt 2, s1 and s2 are held back under reinject 3 (distance 1), which leaves room for s3
  // and the skill; both are recorded at 2.
  EXPECT_EQ(context_of(prompt("big", 3)), "Relevant project standard(s):\n- s3: " + rule + "\n\n" +
                                              k_skills_heading + "- Helper: Helps.");
  EXPECT_EQ(m_state, (SessionState{2, {{"s1", 1}, {"s2", 1}, {"s3", 2}, {"skill:helper", 2}}}));
}

TEST_F(HookResponse, session_start_over_the_limit_points_to_the_context_command) {
  // Two 6000-character must-read rules cannot both fit; the second is named with a pointer to the
  // context command without a prompt, and session start still records nothing.
  const std::string rule(6000, 'r');
  m_graph = make_graph(
      {standard_with_rule("a", {}, true, rule), standard_with_rule("b", {}, true, rule)});
  const auto answer = event_answer(
      m_graph, m_skills, AdapterHookEvent::session_start,
      hook_query(AdapterHookEvent::session_start, std::nullopt, {}, KeywordForms::exact), 3,
      m_state);
  EXPECT_EQ(context_of(answer), "Relevant project standard(s):\n- a: " + rule + "\n\n" +
                                    k_left_out + "b. See them with: quillstead context");
  EXPECT_EQ(m_state, SessionState{});
}

// The index is cut before any must-read standard: entries that do not fit are
// named with the command that lists them all; must-read standards that leave
// no room for the index and its closing line leave the answer as without it.
TEST_F(HookResponse, session_index_is_cut_first_and_points_to_the_list) {
  // Runs session start with the given settings and no text; every run shares m_state, which
  // session start leaves untouched.
  const auto session_start = [&](const AnswerSettings& settings) {
    return context_of(event_answer(
        m_graph, m_skills, AdapterHookEvent::session_start,
        hook_query(AdapterHookEvent::session_start, std::nullopt, {}, KeywordForms::exact), 0,
        m_state, settings));
  };
  // A 9000-character must-read rule plus 40 index entries of 38 characters each, so only some of
  // the entries fit in what remains.
  std::vector<Standard> standards = {standard_with_rule("a", {}, true, std::string(9000, 'r'))};
  for (int i = 0; i < 40; ++i) {
    Standard listed = make_standard("s" + std::to_string(100 + i), {}, false);
    listed.title = std::string(30, 't');
    standards.push_back(std::move(listed));
  }
  m_graph = make_graph(standards);
  const std::string text = session_start(k_with_index);
  const std::string must_read = "Relevant project standard(s):\n- a: " + std::string(9000, 'r');
  const std::string entry = "- s100: " + std::string(30, 't');
  // The answer starts with the whole must-read block, a blank line, the index heading and the
  // first entry, which shows that the index is trimmed and the must-read rule is not.
  EXPECT_EQ(text.substr(0, must_read.size() + 2 + k_index_heading.size() + entry.size()),
            must_read + "\n\n" + k_index_heading + entry);
  EXPECT_LE(text.size(), k_agent_context_limit);
  // The closing line names the entries that did not fit, ending with the last one, s139, and
  // points to the list command.
  const std::string closing_end = ", s139. See them with: quillstead list";
  EXPECT_EQ(text.substr(text.size() - closing_end.size()), closing_end);
  EXPECT_NE(text.find("\n\n" + k_left_out), std::string::npos);

  // A must-read rule that fills the answer all but leaves it as it is without the index.
  standards.front().rule = std::string(9950, 'r');
  // At 9950 characters the must-read block leaves no room for the index heading and its closing
  // line, so the answer equals the one given under default settings.
  m_graph = make_graph(standards);
  EXPECT_EQ(session_start(k_with_index), session_start({}));
  // At 12000 characters the must-read block is itself over the limit; the index still adds
  // nothing.
  standards.front().rule = std::string(12000, 'r');
  m_graph = make_graph(standards);
  EXPECT_EQ(session_start(k_with_index), session_start({}));
}

// ---- tool calls ----

// A must-read standard and a superseded one under the same glob as two live
// standards, and a skill of its own glob.
class ToolUseResponse : public ::testing::Test {
protected:
  ToolUseResponse() {
    auto with_paths = [](Standard standard, std::vector<std::string> paths) {
      standard.selectors.paths = std::move(paths);
      return standard;
    };
    m_graph = make_graph({with_paths(make_standard("always", {}, true), {"db/**"}),
                          with_paths(make_standard("old-sql", {}, false), {"db/**"}),
                          with_paths(make_standard("sql", {"sql"}, false, {"old-sql"}), {"db/**"}),
                          with_paths(make_standard("ui", {}, false), {"**/*.tsx"})});
    Skill design = make_skill("design", "Design", "Design it.", {});
    design.selectors.paths = {"**/*.tsx"};
    m_skills = {make_skill("commits", "Atomic commits", "Commit small.", {"commit"}), design};
  }

  std::optional<std::string> tool_use(std::vector<std::string> paths,
                                      std::uint32_t reinject_after) {
    // tool_use_answer gets only the matches, the reinject value and the state, and it never
    // advances the prompt counter.
    return tool_use_answer(tool_use_matches(m_graph, m_skills, tool_use_query(paths)),
                           reinject_after, m_state);
  }

  StandardGraph m_graph = make_graph({});
  std::vector<Skill> m_skills;
  SessionState m_state;
};

const std::string k_ui_and_design = "Relevant project standard(s):\n- ui: Rule of ui.\n\n" +
                                    k_skills_heading + "- Design: Design it.";

TEST_F(ToolUseResponse, paths_select_live_standards_and_skills_but_no_must_read_one) {
  const HookMentions matches = tool_use_matches(
      m_graph, m_skills, tool_use_query(std::vector<std::string>{"db/1.sql", "app/x.tsx"}));
  std::vector<std::string> ids;
  for (const ResolvedStandard& standard : matches.standards) {
    ids.push_back(standard.id);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"sql", "ui"}));
  ASSERT_EQ(matches.skills.size(), 1u);
  EXPECT_EQ(matches.skills[0].id, "design");
  EXPECT_TRUE(tool_use_matches(m_graph, m_skills,
                               tool_use_query(std::vector<std::string>{"README.md", "dbx/1.sql"}))
                  .empty());
}

TEST_F(ToolUseResponse, answers_with_the_paths_matches_and_records_without_counting_a_prompt) {
  // Records take the current counter, 2, which the tool call leaves at 2.
  m_state = SessionState{2, {}};
  const auto answer = tool_use({"app/x.tsx"}, 0);
  EXPECT_EQ(answer, k_ui_and_design);
  EXPECT_EQ(m_state, (SessionState{2, {{"skill:design", 2}, {"ui", 2}}}));
}

TEST_F(ToolUseResponse, without_reinject_what_any_event_gave_is_not_given_again) {
  m_state = SessionState{1, {{"sql", 1}}}; // given on the prompt
  // On tool calls a reinject of 0 means anything already recorded is never given again, unlike
  // prompts, where 0 repeats every match.
  EXPECT_EQ(tool_use({"db/1.sql"}, 0), std::nullopt);
  // Only ui and design, which have no record, are given, and both are recorded at prompt 1.
  EXPECT_EQ(context_of(tool_use({"db/1.sql", "a.tsx"}, 0)), k_ui_and_design);
  // Even 39 prompts later, reinject 0 still holds all three back, and their records stay at 1.
  m_state.prompt_count = 40;
  EXPECT_EQ(tool_use({"b.tsx", "db/2.sql"}, 0), std::nullopt);
  EXPECT_EQ(m_state, (SessionState{40, {{"skill:design", 1}, {"sql", 1}, {"ui", 1}}}));
}

TEST_F(ToolUseResponse, with_reinject_the_distance_rule_decides) {
  // Counter 3 against sql recorded at 1 is a distance of 2, below 3, so sql is held back; at
  // counter 4 the distance is 3, so it is given and recorded at 4, and the next call then sees a
  // distance of 0.
  m_state = SessionState{3, {{"sql", 1}}};
  EXPECT_EQ(tool_use({"db/1.sql"}, 3), std::nullopt);
  m_state.prompt_count = 4;
  EXPECT_EQ(context_of(tool_use({"db/1.sql"}, 3)),
            "Relevant project standard(s):\n- sql: Rule of sql.");
  EXPECT_EQ(tool_use({"db/2.sql"}, 3), std::nullopt);
  EXPECT_EQ(m_state, (SessionState{4, {{"sql", 4}}}));
}

TEST(BeginSession, a_compaction_or_clear_forgets_what_was_given_and_keeps_counting) {
  // Only the sources "compact" and "clear" empty the mention map; the prompt counter survives.
  for (const std::string source : {"compact", "clear"}) {
    SessionState state{5, {{"a", 4}}};
    begin_session(state, source);
    EXPECT_EQ(state, (SessionState{5, {}})) << source;
  }
  // Any other source, a differently cased one or none at all, leaves the state exactly as it was.
  for (const std::optional<std::string>& source :
       {std::optional<std::string>("startup"), std::optional<std::string>("resume"),
        std::optional<std::string>("Compact"), std::optional<std::string>()}) {
    SessionState state{5, {{"a", 4}}};
    begin_session(state, source);
    EXPECT_EQ(state, (SessionState{5, {{"a", 4}}})) << source.value_or("(none)");
  }
}

} // namespace
} // namespace quillstead::adapters
