// Skill documents: the parser must reject or accept every text without harm,
// and a skill it accepts keeps its body trimmed.

#include "fuzz_support.hpp"
#include "skill.hpp"

using namespace quillstead;
using quillstead::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  auto parsed = parse_skill(text, "fuzz", "skills/fuzz/SKILL.md");
  if (parsed) {
    require(parsed->id == "fuzz", "the id is the one given");
    require(trim_white_space(parsed->body) == parsed->body, "the body is trimmed");
  } else {
    require(!parsed.error().message.empty(), "an error has a message");
  }
  return 0;
}
