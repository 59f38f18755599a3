#pragma once

// The one place that knows which fields the catalog's records hold. The build
// writes each parsed document's fields in this order (src/catalog_compiler)
// and the program reads them back the same way (compiled_catalog), so a change
// to Standard or Skill is a change to these two functions and nothing else.

namespace quillstead::catalog_fields {

// Who reads a field: every command, or only those that show or check whole
// documents. A hook run, which needs only what selects a document and what its
// answer says, leaves the second kind out.
enum class Use { answers, documents };

// Calls `visit(field, use)` on each field of a Standard (const or not), in a fixed order.
template <typename StandardRecord, typename Visit>
void visit_standard(StandardRecord& standard, Visit&& visit) {
  visit(standard.id, Use::answers);
  visit(standard.title, Use::answers);
  visit(standard.selectors.keywords, Use::answers);
  visit(standard.selectors.paths, Use::answers);
  visit(standard.must_read, Use::answers);
  visit(standard.supersedes, Use::answers);
  visit(standard.relates_to, Use::answers);
  visit(standard.rule, Use::answers);
  visit(standard.why, Use::documents);
  visit(standard.how_to_apply, Use::documents);
  visit(standard.path, Use::documents);
}

// Calls `visit(field, use)` on each field of a Skill (const or not), in a fixed order.
template <typename SkillRecord, typename Visit>
void visit_skill(SkillRecord& skill, Visit&& visit) {
  visit(skill.id, Use::answers);
  visit(skill.name, Use::answers);
  visit(skill.description, Use::answers);
  visit(skill.selectors.keywords, Use::answers);
  visit(skill.selectors.paths, Use::answers);
  visit(skill.body, Use::documents);
  visit(skill.path, Use::documents);
}

} // namespace quillstead::catalog_fields
