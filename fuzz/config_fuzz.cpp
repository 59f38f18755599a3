// The configuration file: any text is read or refused with a diagnostic, and a
// file that reads survives being written back (as `adapters enable` and
// `update` do) with the same meaning, or is refused for rewriting.

#include "config.hpp"
#include "config_edit.hpp"
#include "fuzz_support.hpp"

using namespace quillstead;
using quillstead::fuzz::require;

namespace {

bool same_config(const Config& a, const Config& b) {
  return a.version == b.version && a.suites == b.suites && a.standards == b.standards &&
         a.adapters == b.adapters && a.reinject_after_prompts == b.reinject_after_prompts &&
         a.keyword_forms == b.keyword_forms && a.session_index == b.session_index;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  auto config = parse_config(text);
  if (!config) {
    require(!config.error().message.empty(), "a refused file has a diagnostic");
    return 0;
  }
  auto editable = read_editable_config(std::string(text));
  if (!editable) {
    require(!editable.error().message.empty(), "a file refused for editing has a diagnostic");
    return 0;
  }
  auto written = write_editable_config(*editable);
  if (!written) {
    require(yaml::has_aliases(text), "only a file with aliases is refused for writing");
    return 0;
  }
  auto reread = parse_config(*written);
  require(reread && same_config(*config, *reread), "the file written back means the same");
  return 0;
}
