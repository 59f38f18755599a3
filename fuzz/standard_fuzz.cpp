// Standard documents: the front-matter split, the section extractor and the
// whole parser, which must agree with each other on every input.

#include "fuzz_support.hpp"
#include "standard.hpp"

using namespace quillstead;
using quillstead::fuzz::require;

// Splits the front matter, parses the whole standard and extracts three sections from the body,
// then requires these readings to agree: a failed split means a failed parse, a missing front
// matter gives the fixed message, present sections are non-empty and trimmed, and a parsed rule
// equals the Rule section.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  auto split = split_front_matter(text);
  auto parsed = parse_standard(text, "docs/quillstead/fuzz.md");
  if (!split) {
    require(!parsed, "a front matter that does not split never parses");
    require(!split.error().display().empty(), "a split error has a message");
    return 0;
  }
  // A split can succeed with no front matter at all; the parse must then fail with exactly that
  // message.
  if (!split->front_matter) {
    require(!parsed && parsed.error().message == k_no_front_matter_message,
            "a document without front matter reports it");
  }
  for (std::string_view heading : {"Rule", "Why", "How to apply"}) {
    if (auto section = extract_section(split->body, heading)) {
      require(!section->empty(), "a present section is never empty");
      require(trim_white_space(*section) == *section, "a section is trimmed");
    }
  }
  if (parsed) {
    require(!parsed->rule.empty(), "a parsed standard has a rule");
    require(parsed->rule == extract_section(split->body, "Rule"), "the rule is the Rule section");
  } else {
    require(!parsed.error().display().empty(), "an error has a message");
  }
  return 0;
}
