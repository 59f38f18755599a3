#include "catalog_source.hpp"

#include "catalog_fields.hpp"

#include <cstdio>
#include <filesystem>
#include <optional>

namespace quillstead {

// Appends one record's fields, in catalog_fields order, to the field table.
class FieldWriter {
public:
  explicit FieldWriter(CatalogSource& source) : m_source(source) {}

  // Every field is written, whoever reads it.
  template <typename Field> void operator()(const Field& field, catalog_fields::Use /*use*/) {
    (*this)(field);
  }

  void operator()(const std::string& text) { add().text = m_source.place(text); }
  void operator()(const std::filesystem::path& path) { (*this)(path.string()); }
  void operator()(bool flag) { add().flag = flag; }

  void operator()(const std::optional<std::string>& text) {
    if (text) {
      (*this)(*text);
    } else {
      add().present = false;
    }
  }

  void operator()(const std::vector<std::string>& list) { (*this)(TextList(list)); }

  void operator()(const TextList& list) {
    const std::uint32_t first = m_source.add_items(list);
    CatalogSource::FieldRow& field = add();
    field.first_item = first;
    field.item_count = static_cast<std::uint32_t>(list.size());
  }

private:
  CatalogSource::FieldRow& add() { return m_source.m_fields.emplace_back(); }

  CatalogSource& m_source;
};

namespace {

// A C++ string literal of `text`, in pieces of about 80 bytes. A line break is
// "\n" and every other byte that is not printable ASCII a three-digit octal
// escape, which no following character can extend.
std::string literal(std::string_view text) {
  std::string out = "\"";
  std::size_t piece = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7f && byte != '?') {
      out += c;
    } else if (byte == '\n') {
      out += "\\n";
    } else {
      // '?' too, so that no "??x" reads as a trigraph.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      out += escape;
    }
    if (++piece == 80) {
      out += "\"\n    \"";
      piece = 0;
    }
  }
  return out + "\"";
}

std::string text_ref(const CatalogSource::TextRef& text) {
  return "{" + std::to_string(text.offset) + ", " + std::to_string(text.size) + "}";
}

std::string row(const CatalogSource::FieldRow& field) {
  return "{" + text_ref(field.text) + ", " + std::to_string(field.first_item) + ", " +
         std::to_string(field.item_count) + ", " + (field.flag ? "true" : "false") + ", " +
         (field.present ? "true" : "false") + "}";
}

std::string row(const CatalogSource::DocumentRow& document) {
  return "{" + text_ref(document.id) + ", " + text_ref(document.source) + ", " +
         std::to_string(document.first_field) + ", " + std::to_string(document.field_count) + "}";
}

std::string row(const CatalogSource::SuiteRow& suite) {
  return "{" + text_ref(suite.pin) + ", " + std::to_string(suite.first_standard) + ", " +
         std::to_string(suite.standard_count) + ", " + std::to_string(suite.first_skill) + ", " +
         std::to_string(suite.skill_count) + "}";
}

std::string row(const CatalogSource::TextRef& text) {
  return text_ref(text);
}

// A table as a constant array. C++ has no empty arrays, so an empty table
// holds one unused row; the counts elsewhere never reach it.
template <typename Row>
std::string table(std::string_view type, std::string_view name, const std::vector<Row>& rows) {
  std::string out = "constexpr " + std::string(type) + " " + std::string(name) + "[] = {\n";
  for (const Row& each : rows) {
    out += "    " + row(each) + ",\n";
  }
  if (rows.empty()) {
    out += "    {},\n";
  }
  return out + "};\n\n";
}

} // namespace

CatalogSource::TextRef CatalogSource::place(std::string_view text) {
  if (const auto found = m_placed.find(text); found != m_placed.end()) {
    return found->second;
  }
  const std::string_view source(m_block.data() + m_current_source.offset, m_current_source.size);
  const std::size_t inside = text.empty() ? std::string_view::npos : source.find(text);
  TextRef placed{static_cast<std::uint32_t>(m_block.size()),
                 static_cast<std::uint32_t>(text.size())};
  if (inside != std::string_view::npos) {
    placed.offset = m_current_source.offset + static_cast<std::uint32_t>(inside);
  } else {
    m_block += text;
  }
  m_placed.emplace(std::string(text), placed);
  return placed;
}

std::uint32_t CatalogSource::add_items(const TextList& items) {
  const auto first = static_cast<std::uint32_t>(m_items.size());
  for (const std::string_view item : items) {
    m_items.push_back(place(item));
  }
  return first;
}

void CatalogSource::begin_suite(std::string_view pin) {
  m_current_source = {};
  SuiteRow suite;
  suite.pin = place(pin);
  suite.first_standard = static_cast<std::uint32_t>(m_standards.size());
  suite.first_skill = static_cast<std::uint32_t>(m_skills.size());
  m_suites.push_back(suite);
}

CatalogSource::DocumentRow CatalogSource::begin_document(std::string_view source,
                                                         std::string_view id) {
  DocumentRow document;
  m_current_source = {};
  document.source = place(source);
  m_current_source = document.source;
  document.id = place(id);
  document.first_field = static_cast<std::uint32_t>(m_fields.size());
  return document;
}

void CatalogSource::add_standard(std::string_view source, const Standard& standard) {
  DocumentRow document = begin_document(source, standard.id);
  catalog_fields::visit_standard(standard, FieldWriter(*this));
  document.field_count = static_cast<std::uint32_t>(m_fields.size()) - document.first_field;
  m_standards.push_back(document);
  ++m_suites.back().standard_count;
}

void CatalogSource::add_skill(std::string_view source, const Skill& skill) {
  DocumentRow document = begin_document(source, skill.id);
  catalog_fields::visit_skill(skill, FieldWriter(*this));
  document.field_count = static_cast<std::uint32_t>(m_fields.size()) - document.first_field;
  m_skills.push_back(document);
  ++m_suites.back().skill_count;
}

std::string CatalogSource::text() const {
  return "// Generated by src/catalog_compiler from catalog/. Do not edit.\n"
         "#include \"compiled_catalog.hpp\"\n\n"
         "namespace quillstead::compiled_catalog {\n"
         "namespace {\n\n"
         "constexpr char k_block[] =\n    " +
         literal(m_block) + ";\n\n" + table("TextRef", "k_items", m_items) +
         table("FieldRow", "k_fields", m_fields) +
         table("DocumentRow", "k_standards", m_standards) +
         table("DocumentRow", "k_skills", m_skills) + table("SuiteRow", "k_suites", m_suites) +
         "} // namespace\n\n"
         "Tables tables() {\n"
         "  return {{k_block, sizeof k_block - 1}, {k_items, " +
         std::to_string(m_items.size()) + "}, {k_fields, " + std::to_string(m_fields.size()) +
         "},\n          {k_standards, " + std::to_string(m_standards.size()) + "}, {k_skills, " +
         std::to_string(m_skills.size()) + "}, {k_suites, " + std::to_string(m_suites.size()) +
         "}};\n"
         "}\n\n"
         "} // namespace quillstead::compiled_catalog\n";
}

} // namespace quillstead
