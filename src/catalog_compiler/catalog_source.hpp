#pragma once

// The C++ source that the catalog compiler writes, built up one suite and one
// document at a time. Every text goes into one block of characters, and the
// tables refer to it by offset and size, so the program's catalog is plain
// read-only data that needs no relocation when the program starts.

#include "compiled_catalog.hpp"
#include "skill.hpp"
#include "standard.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quillstead {

class CatalogSource {
public:
  // Starts a suite; the documents added next belong to it, in suite order.
  void begin_suite(std::string_view pin);

  // Adds a document of the current suite: its source text and its parsed record.
  void add_standard(std::string_view source, const Standard& standard);
  void add_skill(std::string_view source, const Skill& skill);

  // The whole generated source.
  std::string text() const;

  using TextRef = compiled_catalog::TextRef;
  using FieldRow = compiled_catalog::FieldRow;
  using DocumentRow = compiled_catalog::DocumentRow;
  using SuiteRow = compiled_catalog::SuiteRow;

private:
  friend class FieldWriter;

  // Places a text in the block, reusing an equal text placed before or a part
  // of the current document's source, so each byte of the catalog is held once.
  TextRef place(std::string_view text);
  std::uint32_t add_items(const TextList& items);
  DocumentRow begin_document(std::string_view source, std::string_view id);

  std::string m_block;
  std::map<std::string, TextRef, std::less<>> m_placed;
  TextRef m_current_source;
  std::vector<TextRef> m_items;
  std::vector<FieldRow> m_fields;
  std::vector<DocumentRow> m_standards;
  std::vector<DocumentRow> m_skills;
  std::vector<SuiteRow> m_suites;
};

} // namespace quillstead
