// Session state files, which other hook runs may have left half-written: any
// text is read as a state or refused, and a state read is written back in a
// form that reads as the same state and is stable.

#include "adapters/session_state.hpp"
#include "fuzz_support.hpp"

using namespace quillstead::adapters;
using quillstead::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto state = parse_session_state(quillstead::fuzz::as_text(data, size));
  if (!state) {
    return 0;
  }
  const auto encoded = encode_session_state(*state);
  require(encoded.has_value(), "a state that was read can be written");
  const auto reread = parse_session_state(*encoded);
  require(reread && *reread == *state, "the written state reads back unchanged");
  require(encode_session_state(*reread) == encoded, "writing is stable");
  return 0;
}
