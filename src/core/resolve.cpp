#include "resolve.hpp"

#include "selectors.hpp"

#include <cstddef>

namespace quillstead {

namespace {

constexpr std::string_view k_replacement_character = "\xEF\xBF\xBD";

// The number of bytes of a well-formed UTF-8 sequence at `at`, or 0 when the
// bytes there are not one. `*invalid_length` then holds how many bytes form
// the maximal ill-formed prefix, which becomes one replacement character.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at,
                                 std::size_t* invalid_length) {
  auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) {
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    *invalid_length = 1;
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= bytes.size()) {
      *invalid_length = i;
      return 0;
    }
    auto next = static_cast<unsigned char>(bytes[at + i]);
    if (next < low || next > high) {
      *invalid_length = i;
      return 0;
    }
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

// The bytes as text, each maximal ill-formed UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t invalid_length = 0;
    std::size_t length = utf8_sequence_length(bytes, at, &invalid_length);
    if (length == 0) {
      text += k_replacement_character;
      at += invalid_length;
    } else {
      text.append(bytes.substr(at, length));
      at += length;
    }
  }
  return text;
}

bool any_path_matches(const std::vector<std::string>& paths,
                      const std::vector<std::string>& patterns) {
  for (const std::string& path : paths) {
    if (path_matches(path, patterns)) {
      return true;
    }
  }
  return false;
}

bool is_selected(const Standard& standard, const std::optional<std::string>& prompt,
                 const std::vector<std::string>& paths) {
  if (standard.must_read) {
    return true;
  }
  if (prompt && keyword_matches(*prompt, standard.keywords)) {
    return true;
  }
  return any_path_matches(paths, standard.paths);
}

void write_json_string(std::string& out, std::string_view text) {
  static constexpr char k_hex_digits[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (byte < 0x20) {
        out += "\\u00";
        out += k_hex_digits[byte >> 4];
        out += k_hex_digits[byte & 0x0F];
      } else {
        out += c;
      }
    }
  }
  out += '"';
}

void write_json_object(std::string& out, const ResolvedStandard& standard) {
  out += "{\"id\":";
  write_json_string(out, standard.id);
  out += ",\"path\":";
  write_json_string(out, standard.path);
  out += ",\"rule\":";
  write_json_string(out, standard.rule);
  out += ",\"relates-to\":[";
  for (std::size_t i = 0; i < standard.relates_to.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    write_json_string(out, standard.relates_to[i]);
  }
  out += "]}";
}

} // namespace

std::vector<ResolvedStandard> resolve(const StandardGraph& graph,
                                      const std::optional<std::string>& prompt,
                                      const std::vector<std::string>& paths) {
  std::vector<ResolvedStandard> selected;
  for (const Standard& standard : graph.standards()) {
    if (!graph.is_superseded(standard.id) && is_selected(standard, prompt, paths)) {
      selected.push_back(to_resolved(graph, standard));
    }
  }
  return selected;
}

std::vector<ResolvedStandard> resolve_by_keyword_only(const StandardGraph& graph,
                                                      std::string_view prompt) {
  std::vector<ResolvedStandard> selected;
  for (const Standard& standard : graph.standards()) {
    if (!graph.is_superseded(standard.id) && keyword_matches(prompt, standard.keywords)) {
      selected.push_back(to_resolved(graph, standard));
    }
  }
  return selected;
}

std::vector<ResolvedSkill> resolve_skills(const std::vector<Skill>& skills,
                                          const std::optional<std::string>& prompt,
                                          const std::vector<std::string>& paths) {
  std::vector<ResolvedSkill> selected;
  for (const Skill& skill : skills) {
    bool by_keyword = prompt && keyword_matches(*prompt, skill.keywords);
    if (by_keyword || any_path_matches(paths, skill.paths)) {
      selected.push_back(to_resolved_skill(skill));
    }
  }
  return selected;
}

std::vector<ResolvedSkill> resolve_skills_by_keyword_only(const std::vector<Skill>& skills,
                                                          std::string_view prompt) {
  std::vector<ResolvedSkill> selected;
  for (const Skill& skill : skills) {
    if (keyword_matches(prompt, skill.keywords)) {
      selected.push_back(to_resolved_skill(skill));
    }
  }
  return selected;
}

ResolvedStandard to_resolved(const StandardGraph& graph, const Standard& standard) {
  ResolvedStandard resolved{standard.id, utf8_lossy(standard.path.native()), standard.rule, {}};
  for (const Standard* related : graph.related_to(standard.id)) {
    resolved.relates_to.push_back(related->id);
  }
  return resolved;
}

ResolvedSkill to_resolved_skill(const Skill& skill) {
  return ResolvedSkill{skill.id, skill.name, skill.description};
}

std::string context_json(const std::vector<ResolvedStandard>& standards) {
  std::string out = "[";
  for (std::size_t i = 0; i < standards.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    write_json_object(out, standards[i]);
  }
  out += ']';
  return out;
}

} // namespace quillstead
