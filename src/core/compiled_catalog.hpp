#pragma once

// The built-in suites, compiled when the program is built: each suite's pin,
// and each of its documents' source text and parsed record, written by
// src/catalog_compiler from catalog/. All of it is read-only data in tables
// that refer to one block of text by offset, so nothing has to be relocated
// or parsed when the program starts; turning a document into a record copies
// its texts and parses nothing.

#include "skill.hpp"
#include "standard.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace quillstead::compiled_catalog {

// A text of the block.
struct TextRef {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};

// One field of a compiled record: a text, a list of texts (items of the item
// table), a flag, or an optional text that is absent. Which of these it is
// follows from the field's place (catalog_fields.hpp).
struct FieldRow {
  TextRef text;
  std::uint32_t first_item = 0;
  std::uint32_t item_count = 0;
  bool flag = false;
  bool present = true;
};

// One compiled document: its catalog id, its source text and its record's fields.
struct DocumentRow {
  TextRef id;
  TextRef source;
  std::uint32_t first_field = 0;
  std::uint32_t field_count = 0;
};

// One suite: its pin and its documents, in suite order.
struct SuiteRow {
  TextRef pin;
  std::uint32_t first_standard = 0;
  std::uint32_t standard_count = 0;
  std::uint32_t first_skill = 0;
  std::uint32_t skill_count = 0;
};

// The generated tables (defined in the build's compiled_catalog_data.cpp).
struct Tables {
  std::string_view block;
  std::span<const TextRef> items;
  std::span<const FieldRow> fields;
  std::span<const DocumentRow> standards;
  std::span<const DocumentRow> skills;
  std::span<const SuiteRow> suites;
};
Tables tables();

// A text of the block.
std::string_view text(TextRef ref);

// The suites, in byte order of their pins.
std::span<const SuiteRow> suites();

// A suite's documents, in suite order.
std::span<const DocumentRow> standards(const SuiteRow& suite);
std::span<const DocumentRow> skills(const SuiteRow& suite);

// How much of a record to fill: all of it, or what selecting documents and
// answering a hook need (catalog_fields.hpp says which fields those are).
enum class Detail { whole, for_answers };

// The record a document holds.
Standard to_standard(const DocumentRow& document, Detail detail = Detail::whole);
Skill to_skill(const DocumentRow& document, Detail detail = Detail::whole);

} // namespace quillstead::compiled_catalog
