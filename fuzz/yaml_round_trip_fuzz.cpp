// The YAML writer: whatever the reader accepts, the writer writes as text that
// reads back as the same tree of values (same kinds, texts, scalar types, tags).

#include "fuzz_support.hpp"
#include "util/yaml_reader.hpp"
#include "util/yaml_writer.hpp"

using namespace quillstead;
using quillstead::fuzz::require;

namespace {

// The non-specific tag "!" only says "a string", which quoting says as well.
std::string_view meaningful_tag(const yaml::Node& node) {
  return node.tag == "!" ? std::string_view() : std::string_view(node.tag);
}

bool is_empty_null(const yaml::Node& node) {
  return node.kind == yaml::NodeKind::scalar && node.value.empty() &&
         yaml::scalar_type(node) == yaml::ScalarType::null;
}

bool same_values(const yaml::Node& a, const yaml::Node& b, bool key = false) {
  if (a.kind != b.kind || meaningful_tag(a) != meaningful_tag(b)) {
    return false;
  }
  if (a.kind == yaml::NodeKind::scalar) {
    // libyaml quotes an empty key, so it reads back as the empty text (which is
    // what the configuration reader takes from it anyway).
    if (key && is_empty_null(a)) {
      return b.value.empty();
    }
    return a.value == b.value && yaml::scalar_type(a) == yaml::scalar_type(b);
  }
  if (a.items.size() != b.items.size() || a.entries.size() != b.entries.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    if (!same_values(a.items[i], b.items[i])) {
      return false;
    }
  }
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    if (!same_values(a.entries[i].first, b.entries[i].first, true) ||
        !same_values(a.entries[i].second, b.entries[i].second)) {
      return false;
    }
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto documents = yaml::read_documents(fuzz::as_text(data, size), true);
  if (!documents || documents->empty()) {
    return 0;
  }
  auto written = yaml::write_document(documents->front());
  require(written.has_value(), "a document that reads can be written");
  auto reread = yaml::read_documents(*written, false);
  require(reread && reread->size() == 1, "the written text holds one document");
  require(same_values(documents->front(), reread->front()), "the values read back unchanged");
  return 0;
}
