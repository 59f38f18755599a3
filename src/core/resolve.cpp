/*
 * Copies a standard or a skill into the plain records a selection returns; a standard also gets
 * the ids of the standards its graph relates it to, in the graph's order.
 */
#include "resolve.hpp"

#include "util/utf8.hpp"

#include <utility>

namespace quillstead {

ResolvedStandard to_resolved(const StandardGraph& graph, const Standard& standard) {
  // relates_to starts empty and is filled from the graph below.
  ResolvedStandard resolved{standard.id, utf8::to_valid(standard.path.native()), standard.rule, {}};
  for (const Standard* related : graph.related_to(standard.id)) {
    resolved.relates_to.push_back(related->id);
  }
  return resolved;
}

ResolvedSkill to_resolved_skill(const Skill& skill) {
  return ResolvedSkill{skill.id, skill.name, skill.description};
}

} // namespace quillstead
