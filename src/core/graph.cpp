#include "graph.hpp"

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

GraphError duplicate_standard_id(std::string_view id) {
  return GraphError{"duplicate standard id: " + std::string(id)};
}

Result<void, GraphError> GraphBuilder::add_standard(Standard standard) {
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

Result<void, GraphError> GraphBuilder::insert_edges(std::string_view source_id,
                                                    const std::vector<std::string>& target_ids,
                                                    EdgeKind kind) {
  const std::uint32_t* source = m_graph.find_node(source_id);
  if (source == nullptr) {
    // build_graph only passes ids of nodes; a direct caller gets an error, not a crash.
    return fail(GraphError{"unknown standard " + std::string(source_id)});
  }
  for (const std::string& target_id : target_ids) {
    const std::uint32_t* target = m_graph.find_node(target_id);
    if (target == nullptr) {
      return fail(GraphError{std::string(source_id) + " " + std::string(edge_kind_word(kind)) +
                             " unknown standard " + target_id});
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

Result<void, GraphError> GraphBuilder::insert_link_edges() {
  // The index's own order decides which bad link is reported first; within a
  // standard, supersedes targets come before relates-to targets.
  for (const auto& [id, node] : m_graph.m_index) {
    const Standard& standard = m_graph.m_nodes[node];
    auto supersedes = insert_edges(id, standard.supersedes, EdgeKind::Supersedes);
    if (!supersedes) {
      return supersedes;
    }
    auto relates = insert_edges(id, standard.relates_to, EdgeKind::RelatesTo);
    if (!relates) {
      return relates;
    }
  }
  return {};
}

Result<StandardGraph, GraphError> build_graph(std::vector<Standard> standards) {
  GraphBuilder builder;
  for (Standard& standard : standards) {
    auto added = builder.add_standard(std::move(standard));
    if (!added) {
      return fail(std::move(added.error()));
    }
  }
  auto linked = builder.insert_link_edges();
  if (!linked) {
    return fail(std::move(linked.error()));
  }
  if (builder.has_supersedes_cycle()) {
    return fail(GraphError{"supersedes relationships contain a cycle"});
  }
  return std::move(builder).finish();
}

} // namespace quillstead
