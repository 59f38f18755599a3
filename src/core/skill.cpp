/*
 * Turns the text of a skill document into a Skill. parse_skill splits off the front matter with
 * split_front_matter, reads the record through the shared front_matter::read_fields with the
 * skill's key table and field reader, and copies the record, the trimmed body, the caller's id and
 * the path into the result. Every failure becomes a SkillError carrying only the displayed
 * message, with no place in the file.
 */
#include "skill.hpp"

#include <array>
#include <utility>

namespace quillstead {
namespace {

// The enumerators are indexes into k_skill_keys, so the two must stay in the same order;
// read_fields passes these indexes back to read_skill_field.
enum SkillKey : std::size_t { key_name, key_description, key_keywords, key_paths };
constexpr std::array<std::string_view, 4> k_skill_keys = {"name", "description", "keywords",
                                                          "paths"};

Result<void, FrontMatterError> read_skill_field(skill::Frontmatter& record, std::size_t key,
                                                const yaml::Node& value) {
  switch (key) {
  case key_name:
    return assign(record.name, front_matter::read_string(value));
  case key_description:
    return assign(record.description, front_matter::read_string(value));
  case key_keywords:
    return assign(record.selectors.keywords, front_matter::read_string_list(value));
  // Only the four indexes of k_skill_keys reach this switch, so the default branch is the paths
  // key.
  default:
    return assign(record.selectors.paths, front_matter::read_string_list(value));
  }
}

} // namespace

namespace skill {

Result<Frontmatter, FrontMatterError> read_frontmatter(const yaml::Node& value) {
  Frontmatter record;
  // Name and description are required, while keywords and paths may be absent.
  auto read = front_matter::read_fields(value, k_skill_keys, {key_name, key_description},
                                        [&](std::size_t key, const yaml::Node& field) {
                                          return read_skill_field(record, key, field);
                                        });
  if (!read) {
    return fail(std::move(read.error()));
  }
  return record;
}

} // namespace skill

Result<Skill, SkillError> parse_skill(std::string_view text, std::string_view id,
                                      std::filesystem::path path) {
  auto split = split_front_matter(text);
  if (!split) {
    return fail(SkillError{split.error().display()});
  }
  if (!split->front_matter) {
    return fail(SkillError{std::string(k_no_front_matter_message)});
  }
  auto front = skill::read_frontmatter(*split->front_matter);
  if (!front) {
    return fail(SkillError{front.error().display()});
  }
  Skill result;
  result.id = std::string(id);
  result.name = std::move(front->name);
  result.description = std::move(front->description);
  result.selectors = std::move(front->selectors);
  result.body = std::string(trim_white_space(split->body));
  result.path = std::move(path);
  return result;
}

} // namespace quillstead
