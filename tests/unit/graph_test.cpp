/*
 * Tests building a graph of standards whose supersedes and relates_to lists name other standards
 * by id. build_graph returns either a StandardGraph or one error message, and the tests pin the
 * exact text and which problem wins when several exist. GraphBuilder runs the same steps one call
 * at a time. find_graph_problems returns every problem with where it lies, and must agree with
 * build_graph on what is valid.
 */
#include "graph.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quillstead {
namespace {

// The rule is derived from the id, so a test can check that a node kept its own record.
Standard make_standard(std::string id, std::vector<std::string> supersedes = {},
                       std::vector<std::string> relates_to = {}) {
  Standard standard;
  standard.id = std::move(id);
  standard.rule = "Rule of " + standard.id + ".";
  standard.supersedes = std::move(supersedes);
  standard.relates_to = std::move(relates_to);
  return standard;
}

// On failure the test is marked failed but still gets a usable empty graph. This relies on an
// empty list building, which the first test checks.
StandardGraph build_or_fail(std::vector<Standard> standards) {
  auto graph = build_graph(std::move(standards));
  if (!graph) {
    ADD_FAILURE() << "build_graph failed: " << graph.error().message;
    return std::move(*build_graph({}));
  }
  return std::move(*graph);
}

// The graph hands back pointers to its own nodes; ids make them comparable with plain lists.
std::vector<std::string> ids_of(const std::vector<const Standard*>& standards) {
  std::vector<std::string> ids;
  for (const Standard* standard : standards) {
    ids.push_back(standard->id);
  }
  return ids;
}

TEST(BuildGraph, empty_list_gives_empty_graph) {
  StandardGraph graph = build_or_fail({});
  EXPECT_EQ(graph.node_count(), 0u);
  EXPECT_TRUE(graph.standards().empty());
}

// zeta stays first although alpha supersedes it: nodes are neither sorted nor reordered by links.
TEST(BuildGraph, node_order_is_input_order) {
  StandardGraph graph = build_or_fail(
      {make_standard("zeta"), make_standard("alpha", {"zeta"}), make_standard("mid")});
  ASSERT_EQ(graph.node_count(), 3u);
  EXPECT_EQ(graph.standards()[0].id, "zeta");
  EXPECT_EQ(graph.standards()[1].id, "alpha");
  EXPECT_EQ(graph.standards()[2].id, "mid");
  EXPECT_EQ(graph.standards()[1].rule, "Rule of alpha.");
}

struct BadGraphCase {
  const char* name;
  std::vector<Standard> standards;
  const char* message;
};

TEST(BuildGraph, rejects_invalid_links_with_exact_message) {
  // The cases fix the order of checks: duplicates before any link, supersedes targets before
  // relates-to ones, the first unknown target in list order, and cycles last. An empty id is legal
  // and is reported with nothing after the colon.
  const std::vector<BadGraphCase> cases = {
      {"duplicate id",
       {make_standard("a"), make_standard("b"), make_standard("a")},
       "duplicate standard id: a"},
      {"duplicate empty id", {make_standard(""), make_standard("")}, "duplicate standard id: "},
      {"duplicate found before bad links",
       {make_standard("a", {"x"}), make_standard("a")},
       "duplicate standard id: a"},
      {"unknown supersedes target", {make_standard("a", {"x"})}, "a supersedes unknown standard x"},
      {"unknown relates-to target",
       {make_standard("a", {}, {"x"})},
       "a relates to unknown standard x"},
      {"first unknown target in list order",
       {make_standard("a", {}, {"b", "x", "y"}), make_standard("b")},
       "a relates to unknown standard x"},
      {"supersedes checked before relates-to",
       {make_standard("a", {"s"}, {"r"})},
       "a supersedes unknown standard s"},
      {"two standards superseding each other",
       {make_standard("a", {"b"}), make_standard("b", {"a"})},
       "supersedes relationships contain a cycle"},
      {"standard superseding itself",
       {make_standard("a", {"a"})},
       "supersedes relationships contain a cycle"},
      {"three-step cycle behind an acyclic start",
       {make_standard("root", {"a"}), make_standard("a", {"b"}), make_standard("b", {"c"}),
        make_standard("c", {"a"})},
       "supersedes relationships contain a cycle"},
  };
  for (const BadGraphCase& c : cases) {
    auto graph = build_graph(c.standards);
    ASSERT_FALSE(graph.has_value()) << c.name;
    EXPECT_EQ(graph.error().message, c.message) << c.name;
  }
}

TEST(BuildGraph, accepts_circular_relations_and_shared_supersedes_targets) {
  // Relates-to links may form a circle; a diamond of supersedes links meets an
  // already finished node, which is not a cycle.
  auto relations = build_graph({make_standard("a", {}, {"b"}), make_standard("b", {}, {"a"})});
  EXPECT_TRUE(relations.has_value());

  auto diamond =
      build_graph({make_standard("top", {"left", "right"}), make_standard("left", {"bottom"}),
                   make_standard("right", {"bottom"}), make_standard("bottom")});
  EXPECT_TRUE(diamond.has_value());

  auto mixed = build_graph({make_standard("a", {"b"}), make_standard("b", {}, {"a"})});
  EXPECT_TRUE(mixed.has_value());
}

// Builds s0 -> s1 -> … -> s(n-1) through supersedes. When closed, the last also supersedes s0; for
// length 3 that is s2 superseding s0.
std::vector<Standard> supersedes_chain(std::size_t length, bool closed) {
  std::vector<Standard> chain;
  for (std::size_t i = 0; i < length; ++i) {
    std::vector<std::string> next;
    if (i + 1 < length) {
      next.push_back("s" + std::to_string(i + 1));
    } else if (closed) {
      next.push_back("s0");
    }
    chain.push_back(make_standard("s" + std::to_string(i), std::move(next)));
  }
  return chain;
}

// s0 has no incoming supersedes link, so it is not superseded, while s99999 is the chain's final
// target.
TEST(BuildGraph, long_supersedes_chain_does_not_exhaust_the_stack) {
  auto open_chain = build_graph(supersedes_chain(100000, false));
  ASSERT_TRUE(open_chain.has_value());
  EXPECT_EQ(open_chain->node_count(), 100000u);
  EXPECT_FALSE(open_chain->is_superseded("s0"));
  EXPECT_TRUE(open_chain->is_superseded("s99999"));

  auto closed_chain = build_graph(supersedes_chain(100000, true));
  ASSERT_FALSE(closed_chain.has_value());
  EXPECT_EQ(closed_chain.error().message, "supersedes relationships contain a cycle");
}

// a relates to b then c, yet related_to gives c then b. Duplicates and a self-link are kept, so
// e's b, e, b reads the same either way. a's supersedes link to d does not appear.
TEST(StandardGraph, related_to_lists_targets_most_recently_added_first) {
  StandardGraph graph =
      build_or_fail({make_standard("a", {"d"}, {"b", "c"}), make_standard("b"), make_standard("c"),
                     make_standard("d"), make_standard("e", {}, {"b", "e", "b"})});
  EXPECT_EQ(ids_of(graph.related_to("a")), (std::vector<std::string>{"c", "b"}));
  EXPECT_TRUE(graph.related_to("b").empty());
  EXPECT_EQ(ids_of(graph.related_to("e")), (std::vector<std::string>{"b", "e", "b"}));
  // The result points into the graph's own nodes.
  EXPECT_EQ(graph.related_to("a")[0], &graph.standards()[2]);
}

// c counts as superseded through b's link alone. d's relates-to link does not make a superseded.
TEST(StandardGraph, is_superseded_only_through_incoming_supersedes_edges) {
  StandardGraph graph = build_or_fail({make_standard("a", {"b"}), make_standard("b", {"c"}),
                                       make_standard("c"), make_standard("d", {}, {"a"})});
  EXPECT_FALSE(graph.is_superseded("a"));
  EXPECT_TRUE(graph.is_superseded("b"));
  EXPECT_TRUE(graph.is_superseded("c"));
  EXPECT_FALSE(graph.is_superseded("d"));
}

// An unknown or empty id gives empty and false, not an error.
TEST(StandardGraph, unknown_id_has_no_relations_and_is_not_superseded) {
  StandardGraph graph = build_or_fail({make_standard("a", {"b"}, {"b"}), make_standard("b")});
  EXPECT_TRUE(graph.related_to("missing").empty());
  EXPECT_FALSE(graph.is_superseded("missing"));
  EXPECT_TRUE(graph.related_to("").empty());
}

// Duplicate relates-to edges are accepted and do not form supersedes cycles. An empty edge list is
// accepted. The cycle only appears once a supersedes b and b supersedes a.
TEST(GraphBuilder, steps_can_run_one_at_a_time) {
  GraphBuilder builder;
  ASSERT_TRUE(builder.add_standard(make_standard("a")).has_value());
  ASSERT_TRUE(builder.add_standard(make_standard("b")).has_value());
  auto duplicate = builder.add_standard(make_standard("b"));
  ASSERT_FALSE(duplicate.has_value());
  EXPECT_EQ(duplicate.error().message, "duplicate standard id: b");

  ASSERT_TRUE(builder.insert_edges("a", {"b", "b"}, EdgeKind::RelatesTo).has_value());
  EXPECT_FALSE(builder.has_supersedes_cycle());
  ASSERT_TRUE(builder.insert_edges("b", {"a"}, EdgeKind::Supersedes).has_value());
  EXPECT_FALSE(builder.has_supersedes_cycle());
  ASSERT_TRUE(builder.insert_edges("a", {}, EdgeKind::Supersedes).has_value());
  ASSERT_TRUE(builder.insert_edges("a", {"b"}, EdgeKind::Supersedes).has_value());
  EXPECT_TRUE(builder.has_supersedes_cycle());

  // finish is called on an rvalue, so the builder is not used afterwards.
  StandardGraph graph = std::move(builder).finish();
  EXPECT_EQ(graph.node_count(), 2u);
  EXPECT_EQ(ids_of(graph.related_to("a")), (std::vector<std::string>{"b", "b"}));
}

// ---- every problem at once ---------------------------------------------------

// A problem as "standard:list:item message", short enough to compare in a table.
std::vector<std::string> described(const std::vector<GraphProblem>& problems) {
  std::vector<std::string> lines;
  for (const GraphProblem& problem : problems) {
    std::string where = std::to_string(problem.standard);
    // A duplicate names the index of the first standard with that id, instead of a list and item.
    if (problem.kind == GraphProblem::Kind::duplicate_id) {
      where += " after " + std::to_string(problem.first_holder);
    } else {
      where += ":" + std::string(edge_kind_word(problem.list)) + ":" + std::to_string(problem.item);
    }
    lines.push_back(where + " " + problem.error.message);
  }
  return lines;
}

TEST(FindGraphProblems, finds_every_problem_in_order_with_its_place) {
  const std::vector<Standard> standards = {
      make_standard("a", {"b", "x"}, {"y"}), // 0: unknown x and y; a -> b -> a
      make_standard("b", {"a"}),             // 1
      make_standard("a", {"z"}),             // 2: a second a, whose link is checked too
      make_standard("c", {"d"}),             // 3: c -> d -> e -> c, first at c
      make_standard("d", {"e"}),             // 4
      make_standard("e", {"c", "d"}),        // 5: the shorter way back to d is no cycle of c's
      make_standard("s", {"s"}),             // 6: supersedes itself
      make_standard("b"),                    // 7
  };
  // Problems come grouped: duplicates, then unknown targets by standard and list, then cycles.
  // Each group of standards that reach each other is reported once, at its first standard by index
  // and at the list item that starts the cycle. That is why d and e, which also supersede each
  // other, are not reported separately.
  EXPECT_EQ(described(find_graph_problems(standards)),
            (std::vector<std::string>{
                "2 after 0 duplicate standard id: a",
                "7 after 1 duplicate standard id: b",
                "0:supersedes:1 a supersedes unknown standard x",
                "0:relates to:0 a relates to unknown standard y",
                "2:supersedes:0 a supersedes unknown standard z",
                "0:supersedes:0 supersedes relationships contain a cycle: a -> b -> a",
                "3:supersedes:0 supersedes relationships contain a cycle: c -> d -> e -> c",
                "6:supersedes:0 supersedes relationships contain a cycle: s -> s",
            }));
}

TEST(FindGraphProblems, names_the_shortest_cycle_through_the_first_standard) {
  // One group: a -> b -> c -> a and a -> c -> a; the second is reported.
  const std::vector<Standard> standards = {make_standard("a", {"b", "c"}),
                                           make_standard("b", {"c"}), make_standard("c", {"a"})};
  // Item 1 is a's link to c, the first step of the shorter cycle, which wins over a -> b -> c ->
  // a.
  EXPECT_EQ(described(find_graph_problems(standards)),
            (std::vector<std::string>{
                "0:supersedes:1 supersedes relationships contain a cycle: a -> c -> a"}));
}

TEST(FindGraphProblems, agrees_with_build_graph_on_what_is_valid) {
  const std::vector<std::vector<Standard>> valid = {
      {},
      {make_standard("a", {}, {"b"}), make_standard("b", {}, {"a"})},
      {make_standard("top", {"left", "right"}), make_standard("left", {"bottom"}),
       make_standard("right", {"bottom"}), make_standard("bottom")},
      {make_standard("a", {"b"}), make_standard("b", {}, {"a"})},
  };
  for (const auto& standards : valid) {
    EXPECT_TRUE(build_graph(standards).has_value());
    EXPECT_EQ(described(find_graph_problems(standards)), std::vector<std::string>{});
  }
  // The first problem build_graph meets is among those found.
  const std::vector<std::vector<Standard>> invalid = {
      {make_standard("a"), make_standard("a")},
      {make_standard("a", {}, {"x"})},
      {make_standard("root", {"a"}), make_standard("a", {"b"}), make_standard("b", {"a"})},
  };
  for (const auto& standards : invalid) {
    const auto problems = find_graph_problems(standards);
    ASSERT_EQ(problems.size(), 1u);
    // build_graph's message must be a prefix of the matching problem's message, which may add the
    // cycle's path after it.
    EXPECT_EQ(problems.front().error.message.rfind(build_graph(standards).error().message, 0), 0u)
        << problems.front().error.message;
  }
}

TEST(FindGraphProblems, long_supersedes_cycle_does_not_exhaust_the_stack) {
  const auto problems = find_graph_problems(supersedes_chain(100000, true));
  ASSERT_EQ(problems.size(), 1u);
  const std::string& message = problems.front().error.message;
  // The reported path names all 100000 standards, from s0 around to s0.
  EXPECT_EQ(message.rfind("supersedes relationships contain a cycle: s0 -> s1 -> s2 -> ", 0), 0u);
  EXPECT_TRUE(message.ends_with(" -> s99998 -> s99999 -> s0"));
  EXPECT_TRUE(find_graph_problems(supersedes_chain(100000, false)).empty());
}

} // namespace
} // namespace quillstead
