#pragma once

// The built-in catalog parsed when the program is built: each document's
// record as static data, written by src/catalog_compiler from the Markdown
// sources. Turning an entry into a record copies its text and parses nothing.

#include "skill.hpp"
#include "standard.hpp"

#include <span>
#include <string_view>

namespace quillstead::compiled_catalog {

// One field of a compiled record: a text, a list of texts, a flag, or an
// optional text that is absent. Which of these it is follows from the field's
// place (catalog_fields.hpp).
struct Field {
  std::string_view text = {};
  std::span<const std::string_view> items = {};
  bool flag = false;
  bool present = true;
};

// One compiled document: its catalog id and its record's fields in order.
struct Entry {
  std::string_view id;
  std::span<const Field> fields;
};

// The compiled standards, and the compiled skills, each sorted by id.
std::span<const Entry> standards();
std::span<const Entry> skills();

// The compiled document with this id, or nothing.
const Entry* find(std::span<const Entry> entries, std::string_view id);

// The record an entry holds.
Standard to_standard(const Entry& entry);
Skill to_skill(const Entry& entry);

} // namespace quillstead::compiled_catalog
