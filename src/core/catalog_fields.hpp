#pragma once

// The one place that knows which fields the catalog's records hold. The build
// writes each parsed document's fields in this order (src/catalog_compiler)
// and the program reads them back the same way (compiled_catalog), so a change
// to Standard or Skill is a change to these two functions and nothing else.

namespace quillstead::catalog_fields {

// Calls `visit` on each field of a Standard (const or not), in a fixed order.
template <typename StandardRecord, typename Visit>
void visit_standard(StandardRecord& standard, Visit&& visit) {
  visit(standard.id);
  visit(standard.title);
  visit(standard.selectors.keywords);
  visit(standard.selectors.paths);
  visit(standard.must_read);
  visit(standard.supersedes);
  visit(standard.relates_to);
  visit(standard.rule);
  visit(standard.why);
  visit(standard.how_to_apply);
  visit(standard.path);
}

// Calls `visit` on each field of a Skill (const or not), in a fixed order.
template <typename SkillRecord, typename Visit>
void visit_skill(SkillRecord& skill, Visit&& visit) {
  visit(skill.id);
  visit(skill.name);
  visit(skill.description);
  visit(skill.selectors.keywords);
  visit(skill.selectors.paths);
  visit(skill.body);
  visit(skill.path);
}

} // namespace quillstead::catalog_fields
