#pragma once

// All standards of a repository as one directed graph: "supersedes" and
// "relates-to" links become edges. Building it validates ids and links.

#include "standard.hpp"
#include "util/result.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillstead {

// The kind of a link between two standards; the source is the standard whose
// front matter names the target.
enum class EdgeKind : std::uint8_t { Supersedes = 0, RelatesTo = 1 };

// The word for the kind in messages: "supersedes" or "relates to".
std::string_view edge_kind_word(EdgeKind kind);

// The error of a second standard with an id already taken: "duplicate standard id: {}".
Error duplicate_standard_id(std::string_view id);

// The error of a link to an id no standard holds: "{source} {kind word} unknown standard {target}".
Error unknown_link_target(std::string_view source_id, EdgeKind kind, std::string_view target_id);

// The ids that some standard of the list supersedes: whether one is superseded,
// for lists that need not form a graph (`check --all`'s scan, the session index).
std::unordered_set<std::string_view> superseded_ids(std::span<const Standard> standards);

class StandardGraph {
public:
  // The standards in node order (the order they were given to build_graph).
  const std::vector<Standard>& standards() const;
  std::size_t node_count() const;

  // The standards that `id` relates to, most recently added edge first
  // (the reverse of the document's list). Empty for an unknown id.
  std::vector<const Standard*> related_to(std::string_view id) const;

  // True when some standard supersedes `id`. False for an unknown id.
  bool is_superseded(std::string_view id) const;

private:
  friend class GraphBuilder;

  // Hashes ids so that lookups by string_view need no temporary string.
  struct IdHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
  };

  // Each node's edges form two singly linked lists threaded through the edge
  // vector (outgoing and incoming); k_end closes a list.
  struct Edge {
    EdgeKind kind;
    std::uint32_t source;
    std::uint32_t target;
    std::uint32_t next_outgoing;
    std::uint32_t next_incoming;
  };

  const std::uint32_t* find_node(std::string_view id) const;

  std::vector<Standard> m_nodes;
  std::vector<std::uint32_t> m_first_outgoing;
  std::vector<std::uint32_t> m_first_incoming;
  std::vector<Edge> m_edges;
  std::unordered_map<std::string, std::uint32_t, IdHash, std::equal_to<>> m_index;
};

// The graph while it is being built: nodes first, then edges, then the cycle
// test. build_graph drives it; it is public so each step can be tested alone.
class GraphBuilder {
public:
  // Adds the standard as the next node. Fails with duplicate_standard_id when a
  // node already holds that id; the builder is unchanged then.
  Result<void> add_standard(Standard standard);

  // Adds one edge of `kind` from `source_id` to each target, in list order.
  // Fails with "{source} {kind word} unknown standard {target}" at the first
  // target that is not a node; edges added before it stay.
  Result<void> insert_edges(std::string_view source_id, const std::vector<std::string>& target_ids,
                            EdgeKind kind);

  // Calls insert_edges for every node, id by id in the index's iteration order:
  // its "supersedes" targets, then its "relates-to" targets. Stops at the first failure.
  Result<void> insert_link_edges();

  // True when the Supersedes edges contain a cycle (RelatesTo edges are ignored).
  bool has_supersedes_cycle() const;

  // Hands the nodes, edges and index over as the finished graph.
  StandardGraph finish() &&;

private:
  void add_edge(EdgeKind kind, std::uint32_t source, std::uint32_t target);

  StandardGraph m_graph;
};

// Takes ownership of the standards; fails on a duplicate id, an unknown link
// target or a cycle of "supersedes" links.
Result<StandardGraph> build_graph(std::vector<Standard> standards);

// One problem that keeps a set of standards from forming a graph, with what
// is needed to place it in the document it belongs to.
struct GraphProblem {
  enum class Kind { duplicate_id, unknown_link, supersedes_cycle };
  Kind kind = Kind::duplicate_id;
  // The message as build_graph words it; a cycle's adds its ids in order:
  // "supersedes relationships contain a cycle: a -> b -> a".
  Error error;
  // Index of the standard it belongs to: the later holder of a repeated id,
  // the standard whose list names the unknown target, or the cycle's first.
  std::size_t standard = 0;
  // duplicate_id: index of the standard that holds the id first.
  std::size_t first_holder = 0;
  // unknown_link and supersedes_cycle: the list (supersedes or relates-to) and
  // the item in it that names the unknown target, or the cycle's next id.
  EdgeKind list = EdgeKind::Supersedes;
  std::size_t item = 0;
};

// Every problem build_graph stops at the first of: each standard whose id an
// earlier one holds, then each link target that no standard holds (in the
// standards' order, supersedes before relates-to, in list order; a repeated
// id's links are checked too), then one cycle for each group of standards
// that supersede one another in a circle, starting at the group's first
// standard. Empty when build_graph would succeed.
std::vector<GraphProblem> find_graph_problems(std::span<const Standard> standards);

} // namespace quillstead
