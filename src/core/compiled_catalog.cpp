#include "compiled_catalog.hpp"

#include "catalog_fields.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillstead::compiled_catalog {
namespace {

// Fills a record's fields from an entry's, in catalog_fields order.
class FieldReader {
public:
  explicit FieldReader(std::span<const Field> fields) : m_fields(fields) {}

  void operator()(std::string& text) { text = next().text; }
  void operator()(std::filesystem::path& path) { path = next().text; }
  void operator()(bool& flag) { flag = next().flag; }

  void operator()(std::vector<std::string>& list) {
    const Field& field = next();
    list.assign(field.items.begin(), field.items.end());
  }

  void operator()(std::optional<std::string>& text) {
    const Field& field = next();
    if (field.present) {
      text.emplace(field.text);
    }
  }

private:
  const Field& next() { return m_fields[m_next++]; }

  std::span<const Field> m_fields;
  std::size_t m_next = 0;
};

} // namespace

const Entry* find(std::span<const Entry> entries, std::string_view id) {
  const auto found = std::lower_bound(
      entries.begin(), entries.end(), id,
      [](const Entry& entry, std::string_view wanted) { return entry.id < wanted; });
  return found != entries.end() && found->id == id ? &*found : nullptr;
}

Standard to_standard(const Entry& entry) {
  Standard standard;
  catalog_fields::visit_standard(standard, FieldReader(entry.fields));
  return standard;
}

Skill to_skill(const Entry& entry) {
  Skill skill;
  catalog_fields::visit_skill(skill, FieldReader(entry.fields));
  return skill;
}

} // namespace quillstead::compiled_catalog
