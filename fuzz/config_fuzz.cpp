// The configuration file: any text is read or refused with a diagnostic, and a
// file that reads survives being written back (as `adapters enable` does) with
// the same meaning.

#include "config.hpp"
#include "fuzz_support.hpp"
#include "util/yaml_reader.hpp"
#include "util/yaml_writer.hpp"

using namespace quillstead;
using quillstead::fuzz::require;

namespace {

bool same_config(const Config& a, const Config& b) {
  return a.version == b.version && a.suites == b.suites && a.standards == b.standards &&
         a.adapters == b.adapters && a.reinject_after_prompts == b.reinject_after_prompts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  auto config = parse_config(text);
  if (!config) {
    require(!config.error().message.empty(), "a refused file has a diagnostic");
    return 0;
  }
  auto documents = yaml::read_documents(text, false);
  require(documents && documents->size() == 1, "a file that reads holds one document");
  auto written = yaml::write_document(documents->front());
  require(written.has_value(), "a file that reads can be written back");
  auto reread = parse_config(*written);
  require(reread && same_config(*config, *reread), "the file written back means the same");
  return 0;
}
