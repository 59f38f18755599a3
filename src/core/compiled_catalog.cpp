/*
 * Turns rows of the generated tables into Standard and Skill records. The tables are fetched once,
 * and each lookup slices a span by its first index and count. FieldReader is handed to the
 * catalog_fields visitors, which call it once per field in a fixed order. It consumes one FieldRow
 * per call, so the visit order must match the order in which the rows were written.
 */
#include "compiled_catalog.hpp"

#include "catalog_fields.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillstead::compiled_catalog {
namespace {

// The generated tables, fetched once.
const Tables& data() {
  // The static is initialised on the first call, once even with concurrent callers, and every
  // later call reuses it.
  static const Tables fetched = tables();
  return fetched;
}

// Fills a record's fields from a document's, in catalog_fields order.
class FieldReader {
public:
  FieldReader(std::span<const FieldRow> fields, Detail detail)
      : m_fields(fields), m_tables(data()), m_detail(detail) {}

  // A field that the record's detail leaves out keeps its default value.
  template <typename Field> void operator()(Field& field, catalog_fields::Use use) {
    // A skipped field still advances the cursor so that later fields stay aligned with their rows;
    // for a Standard, why, how_to_apply and path are passed over and keep their defaults.
    if (m_detail == Detail::for_answers && use == catalog_fields::Use::documents) {
      ++m_next;
      return;
    }
    (*this)(field);
  }

  void operator()(std::string& value) { value = text(next().text); }
  void operator()(std::filesystem::path& path) { path = text(next().text); }
  void operator()(bool& flag) { flag = next().flag; }

  void operator()(std::vector<std::string>& list) {
    const FieldRow& field = next();
    list.clear();
    list.reserve(field.item_count);
    // The list is a run of the shared item table: first_item 4 with item_count 2 yields items 4
    // and 5.
    for (const TextRef item : data().items.subspan(field.first_item, field.item_count)) {
      list.emplace_back(text(item));
    }
  }

  // The catalog's texts are static, so a list refers to them.
  void operator()(TextList& list) {
    const FieldRow& field = next();
    std::vector<std::string_view> texts;
    texts.reserve(field.item_count);
    const char* block = m_tables.block.data();
    for (const TextRef item : m_tables.items.subspan(field.first_item, field.item_count)) {
      // Each view points straight into the static block, so no text is copied.
      texts.emplace_back(block + item.offset, item.size);
    }
    list = TextList::of_static(std::move(texts));
  }

  void operator()(std::optional<std::string>& value) {
    const FieldRow& field = next();
    // An absent row leaves the optional untouched, so it stays empty on a freshly built record.
    if (field.present) {
      value.emplace(text(field.text));
    }
  }

private:
  const FieldRow& next() { return m_fields[m_next++]; }

  std::span<const FieldRow> m_fields;
  const Tables& m_tables;
  Detail m_detail;
  std::size_t m_next = 0;
};

std::span<const FieldRow> fields_of(const DocumentRow& document) {
  return data().fields.subspan(document.first_field, document.field_count);
}

} // namespace

std::string_view text(TextRef ref) {
  return data().block.substr(ref.offset, ref.size);
}

std::span<const SuiteRow> suites() {
  return data().suites;
}

std::span<const DocumentRow> standards(const SuiteRow& suite) {
  return data().standards.subspan(suite.first_standard, suite.standard_count);
}

std::span<const DocumentRow> skills(const SuiteRow& suite) {
  return data().skills.subspan(suite.first_skill, suite.skill_count);
}

Standard to_standard(const DocumentRow& document, Detail detail) {
  Standard standard;
  catalog_fields::visit_standard(standard, FieldReader(fields_of(document), detail));
  return standard;
}

Skill to_skill(const DocumentRow& document, Detail detail) {
  Skill skill;
  catalog_fields::visit_skill(skill, FieldReader(fields_of(document), detail));
  return skill;
}

} // namespace quillstead::compiled_catalog
