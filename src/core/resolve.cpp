#include "resolve.hpp"

#include "util/json_text.hpp"
#include "util/utf8.hpp"

#include <cstddef>
#include <optional>
#include <utility>

namespace quillstead {

namespace {

// The object's members up to and including "relates-to", without the closing brace.
void write_json_members(std::string& out, const ResolvedStandard& standard) {
  out += "{\"id\":";
  json_text::append_json_string(out, standard.id);
  out += ",\"path\":";
  json_text::append_json_string(out, standard.path);
  out += ",\"rule\":";
  json_text::append_json_string(out, standard.rule);
  out += ",\"relates-to\":[";
  for (std::size_t i = 0; i < standard.relates_to.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    json_text::append_json_string(out, standard.relates_to[i]);
  }
  out += ']';
}

void write_json_object(std::string& out, const ResolvedStandard& standard) {
  write_json_members(out, standard);
  out += '}';
}

void write_json_object(std::string& out, const ExplainedStandard& explained) {
  write_json_members(out, explained.standard);
  out += ",\"reason\":";
  json_text::append_json_string(out, explained.reason);
  out += '}';
}

template <typename Entry> std::string json_array(const std::vector<Entry>& entries) {
  std::string out = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    write_json_object(out, entries[i]);
  }
  out += ']';
  return out;
}

} // namespace

ResolvedStandard to_resolved(const StandardGraph& graph, const Standard& standard) {
  ResolvedStandard resolved{standard.id, utf8::to_valid(standard.path.native()), standard.rule, {}};
  for (const Standard* related : graph.related_to(standard.id)) {
    resolved.relates_to.push_back(related->id);
  }
  return resolved;
}

ResolvedSkill to_resolved_skill(const Skill& skill) {
  return ResolvedSkill{skill.id, skill.name, skill.description};
}

std::string context_json(const std::vector<ResolvedStandard>& standards) {
  return json_array(standards);
}

std::string explained_context_json(const std::vector<ExplainedStandard>& standards) {
  return json_array(standards);
}

} // namespace quillstead
