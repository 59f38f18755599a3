#include "graph.hpp"

#include <algorithm>
#include <deque>
#include <utility>

// Nodes live in one vector in the order they were added; edges live in another.
// Every node heads two singly linked lists threaded through the edge vector, one
// for its outgoing and one for its incoming edges. A new edge is pushed on the
// front of both, so a walk meets the most recently added edge first; that is
// why a standard's related standards come out in the reverse of its written
// list. The all-ones u32 closes a list.
//
// The cycle test is a depth-first search over Supersedes edges with an explicit
// stack, so a long chain of superseded standards cannot exhaust the call stack.
// A node is discovered on entry and finished once all its edges are followed;
// an edge to a discovered but unfinished node closes a cycle.
//
// find_graph_problems does not build the graph: it indexes the ids, checks
// every link, and finds the groups of standards that reach one another
// through supersedes links (strongly connected components, by Tarjan's
// method with an explicit stack for the same reason). A group of two or more,
// or one standard that supersedes itself, holds a cycle; the one reported is
// the shortest from the group's first standard back to it.

namespace quillstead {

namespace {

constexpr std::uint32_t k_end = 0xFFFFFFFFu;

// One frame of the cycle search: a node and the next of its edges to follow.
struct SearchFrame {
  std::uint32_t node;
  std::uint32_t next_edge;
};

} // namespace

std::string_view edge_kind_word(EdgeKind kind) {
  if (kind == EdgeKind::Supersedes) {
    return "supersedes";
  }
  return "relates to";
}

const std::vector<Standard>& StandardGraph::standards() const {
  return m_nodes;
}

std::size_t StandardGraph::node_count() const {
  return m_nodes.size();
}

const std::uint32_t* StandardGraph::find_node(std::string_view id) const {
  auto found = m_index.find(id);
  if (found == m_index.end()) {
    return nullptr;
  }
  return &found->second;
}

std::vector<const Standard*> StandardGraph::related_to(std::string_view id) const {
  std::vector<const Standard*> related;
  const std::uint32_t* node = find_node(id);
  if (node == nullptr) {
    return related;
  }
  for (std::uint32_t e = m_first_outgoing[*node]; e != k_end; e = m_edges[e].next_outgoing) {
    if (m_edges[e].kind == EdgeKind::RelatesTo) {
      related.push_back(&m_nodes[m_edges[e].target]);
    }
  }
  return related;
}

std::unordered_set<std::string_view> superseded_ids(std::span<const Standard> standards) {
  std::unordered_set<std::string_view> superseded;
  for (const Standard& standard : standards) {
    superseded.insert(standard.supersedes.begin(), standard.supersedes.end());
  }
  return superseded;
}

bool StandardGraph::is_superseded(std::string_view id) const {
  const std::uint32_t* node = find_node(id);
  if (node == nullptr) {
    return false;
  }
  for (std::uint32_t e = m_first_incoming[*node]; e != k_end; e = m_edges[e].next_incoming) {
    if (m_edges[e].kind == EdgeKind::Supersedes) {
      return true;
    }
  }
  return false;
}

Error duplicate_standard_id(std::string_view id) {
  return Error{"duplicate standard id: " + std::string(id)};
}

Error unknown_link_target(std::string_view source_id, EdgeKind kind, std::string_view target_id) {
  return Error{std::string(source_id) + " " + std::string(edge_kind_word(kind)) +
               " unknown standard " + std::string(target_id)};
}

Result<void> GraphBuilder::add_standard(Standard standard) {
  auto node = static_cast<std::uint32_t>(m_graph.m_nodes.size());
  auto [slot, inserted] = m_graph.m_index.try_emplace(standard.id, node);
  if (!inserted) {
    return fail(duplicate_standard_id(standard.id));
  }
  m_graph.m_nodes.push_back(std::move(standard));
  m_graph.m_first_outgoing.push_back(k_end);
  m_graph.m_first_incoming.push_back(k_end);
  return {};
}

void GraphBuilder::add_edge(EdgeKind kind, std::uint32_t source, std::uint32_t target) {
  auto edge = static_cast<std::uint32_t>(m_graph.m_edges.size());
  m_graph.m_edges.push_back(
      {kind, source, target, m_graph.m_first_outgoing[source], m_graph.m_first_incoming[target]});
  m_graph.m_first_outgoing[source] = edge;
  m_graph.m_first_incoming[target] = edge;
}

Result<void> GraphBuilder::insert_edges(std::string_view source_id,
                                        const std::vector<std::string>& target_ids, EdgeKind kind) {
  const std::uint32_t* source = m_graph.find_node(source_id);
  if (source == nullptr) {
    // build_graph only passes ids of nodes; a direct caller gets an error, not a crash.
    return fail(Error{"unknown standard " + std::string(source_id)});
  }
  for (const std::string& target_id : target_ids) {
    const std::uint32_t* target = m_graph.find_node(target_id);
    if (target == nullptr) {
      return fail(unknown_link_target(source_id, kind, target_id));
    }
    add_edge(kind, *source, *target);
  }
  return {};
}

bool GraphBuilder::has_supersedes_cycle() const {
  const auto& edges = m_graph.m_edges;
  const auto& first_outgoing = m_graph.m_first_outgoing;
  std::vector<bool> discovered(m_graph.m_nodes.size(), false);
  std::vector<bool> finished(m_graph.m_nodes.size(), false);
  std::vector<SearchFrame> stack;

  for (std::uint32_t start = 0; start < discovered.size(); ++start) {
    if (discovered[start]) {
      continue;
    }
    discovered[start] = true;
    stack.push_back({start, first_outgoing[start]});
    while (!stack.empty()) {
      SearchFrame& frame = stack.back();
      std::uint32_t e = frame.next_edge;
      while (e != k_end && edges[e].kind != EdgeKind::Supersedes) {
        e = edges[e].next_outgoing;
      }
      if (e == k_end) {
        finished[frame.node] = true;
        stack.pop_back();
        continue;
      }
      frame.next_edge = edges[e].next_outgoing;
      std::uint32_t target = edges[e].target;
      if (!discovered[target]) {
        discovered[target] = true;
        stack.push_back({target, first_outgoing[target]});
      } else if (!finished[target]) {
        return true;
      }
    }
  }
  return false;
}

StandardGraph GraphBuilder::finish() && {
  return std::move(m_graph);
}

Result<void> GraphBuilder::insert_link_edges() {
  // The index's own order decides which bad link is reported first; within a
  // standard, supersedes targets come before relates-to targets.
  for (const auto& [id, node] : m_graph.m_index) {
    const Standard& standard = m_graph.m_nodes[node];
    TRY(insert_edges(id, standard.supersedes, EdgeKind::Supersedes));
    TRY(insert_edges(id, standard.relates_to, EdgeKind::RelatesTo));
  }
  return {};
}

Result<StandardGraph> build_graph(std::vector<Standard> standards) {
  GraphBuilder builder;
  for (Standard& standard : standards) {
    TRY(builder.add_standard(std::move(standard)));
  }
  TRY(builder.insert_link_edges());
  if (builder.has_supersedes_cycle()) {
    return fail(Error{"supersedes relationships contain a cycle"});
  }
  return std::move(builder).finish();
}

} // namespace quillstead

// ---- every problem at once -------------------------------------------------

namespace quillstead {
namespace {

// A supersedes link from one standard to another, and the item of the
// source's list that names it.
struct Link {
  std::uint32_t target;
  std::size_t item;
};

using Successors = std::vector<std::vector<Link>>;

constexpr std::uint32_t k_unvisited = 0xFFFFFFFFu;

// The groups of standards that reach one another through the links, each
// found once, every standard in exactly one group.
std::vector<std::vector<std::uint32_t>> strongly_connected_groups(const Successors& successors) {
  const std::size_t count = successors.size();
  std::vector<std::uint32_t> order(count, k_unvisited); // when each standard was first visited
  std::vector<std::uint32_t> low(count, 0);
  std::vector<bool> on_stack(count, false);
  std::vector<std::uint32_t> visited; // Tarjan's stack of standards not yet grouped
  std::vector<SearchFrame> frames;    // the depth-first search's own stack
  std::vector<std::vector<std::uint32_t>> groups;
  std::uint32_t next_order = 0;

  const auto visit = [&](std::uint32_t node) {
    order[node] = low[node] = next_order++;
    visited.push_back(node);
    on_stack[node] = true;
    frames.push_back({node, 0});
  };
  for (std::uint32_t start = 0; start < count; ++start) {
    if (order[start] != k_unvisited) {
      continue;
    }
    visit(start);
    while (!frames.empty()) {
      SearchFrame& frame = frames.back();
      const std::uint32_t node = frame.node;
      if (frame.next_edge < successors[node].size()) {
        const std::uint32_t target = successors[node][frame.next_edge++].target;
        if (order[target] == k_unvisited) {
          visit(target);
        } else if (on_stack[target]) {
          low[node] = std::min(low[node], order[target]);
        }
        continue;
      }
      frames.pop_back();
      if (!frames.empty()) {
        low[frames.back().node] = std::min(low[frames.back().node], low[node]);
      }
      if (low[node] != order[node]) {
        continue;
      }
      std::vector<std::uint32_t> group;
      std::uint32_t member = k_unvisited;
      while (member != node) {
        member = visited.back();
        visited.pop_back();
        on_stack[member] = false;
        group.push_back(member);
      }
      groups.push_back(std::move(group));
    }
  }
  return groups;
}

// The shortest way from `first` back to itself through standards of its own
// group, as the links taken; empty when there is none.
std::vector<Link> shortest_cycle(const Successors& successors,
                                 const std::vector<std::uint32_t>& group_of, std::uint32_t first) {
  std::unordered_map<std::uint32_t, Link> reached_by; // each standard's link from its predecessor
  std::unordered_map<std::uint32_t, std::uint32_t> predecessor;
  std::deque<std::uint32_t> queue{first};
  const auto in_group = [&](std::uint32_t node) { return group_of[node] == group_of[first]; };
  while (!queue.empty()) {
    const std::uint32_t node = queue.front();
    queue.pop_front();
    for (const Link& link : successors[node]) {
      if (link.target == first) {
        std::vector<Link> cycle{link};
        for (std::uint32_t step = node; step != first; step = predecessor[step]) {
          cycle.push_back(reached_by[step]);
        }
        std::reverse(cycle.begin(), cycle.end());
        return cycle;
      }
      if (in_group(link.target) && reached_by.try_emplace(link.target, link).second) {
        predecessor[link.target] = node;
        queue.push_back(link.target);
      }
    }
  }
  return {};
}

GraphProblem cycle_problem(std::span<const Standard> standards, std::uint32_t first,
                           const std::vector<Link>& cycle) {
  std::string ids = standards[first].id;
  for (const Link& link : cycle) {
    ids += " -> " + standards[link.target].id;
  }
  GraphProblem problem;
  problem.kind = GraphProblem::Kind::supersedes_cycle;
  problem.error = Error{"supersedes relationships contain a cycle: " + ids};
  problem.standard = first;
  problem.item = cycle.front().item;
  return problem;
}

} // namespace

std::vector<GraphProblem> find_graph_problems(std::span<const Standard> standards) {
  std::vector<GraphProblem> problems;
  std::unordered_map<std::string_view, std::uint32_t> holders;
  holders.reserve(standards.size());
  for (std::uint32_t node = 0; node < standards.size(); ++node) {
    const auto [holder, inserted] = holders.try_emplace(standards[node].id, node);
    if (!inserted) {
      GraphProblem problem;
      problem.error = duplicate_standard_id(standards[node].id);
      problem.standard = node;
      problem.first_holder = holder->second;
      problems.push_back(std::move(problem));
    }
  }

  // Only the first holder of an id is a node of the graph, so only its
  // supersedes links can close a cycle.
  Successors successors(standards.size());
  for (std::uint32_t node = 0; node < standards.size(); ++node) {
    const Standard& standard = standards[node];
    const bool is_node = holders.at(standard.id) == node;
    for (const EdgeKind kind : {EdgeKind::Supersedes, EdgeKind::RelatesTo}) {
      const auto& targets =
          kind == EdgeKind::Supersedes ? standard.supersedes : standard.relates_to;
      for (std::size_t item = 0; item < targets.size(); ++item) {
        const auto target = holders.find(targets[item]);
        if (target == holders.end()) {
          GraphProblem problem;
          problem.kind = GraphProblem::Kind::unknown_link;
          problem.error = unknown_link_target(standard.id, kind, targets[item]);
          problem.standard = node;
          problem.list = kind;
          problem.item = item;
          problems.push_back(std::move(problem));
        } else if (kind == EdgeKind::Supersedes && is_node) {
          successors[node].push_back({target->second, item});
        }
      }
    }
  }

  const auto groups = strongly_connected_groups(successors);
  std::vector<std::uint32_t> group_of(standards.size());
  for (std::uint32_t group = 0; group < groups.size(); ++group) {
    for (const std::uint32_t member : groups[group]) {
      group_of[member] = group;
    }
  }
  std::vector<GraphProblem> cycles;
  for (const auto& group : groups) {
    const std::uint32_t first = *std::min_element(group.begin(), group.end());
    const std::vector<Link> cycle = shortest_cycle(successors, group_of, first);
    if (!cycle.empty()) {
      cycles.push_back(cycle_problem(standards, first, cycle));
    }
  }
  std::sort(cycles.begin(), cycles.end(),
            [](const GraphProblem& a, const GraphProblem& b) { return a.standard < b.standard; });
  problems.insert(problems.end(), std::make_move_iterator(cycles.begin()),
                  std::make_move_iterator(cycles.end()));
  return problems;
}

} // namespace quillstead
