#pragma once

// UTF-8 decoding and repair. An ill-formed sequence counts as one U+FFFD,
// covering its longest prefix that could have started a valid sequence (at
// least one byte), as the Unicode standard recommends.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillstead::utf8 {

struct Decoded {
  char32_t character; // U+FFFD when not valid
  bool valid;
};

// Reads the character at `offset` and moves past it. `offset` must be in range.
Decoded decode_next(std::string_view bytes, std::size_t& offset);

void append(std::string& out, char32_t character);

bool is_valid(std::string_view bytes);

// Characters, each ill-formed sequence counting as one.
std::size_t count_characters(std::string_view bytes);

// UTF-16 code units, the length a JavaScript string gives: two for a
// character beyond U+FFFF, one for any other and for each ill-formed sequence.
std::size_t count_utf16_units(std::string_view bytes);

// The text with each ill-formed sequence replaced by U+FFFD.
std::string to_valid(std::string_view bytes);

// to_valid between backticks: how a message names a file or a value, whatever
// bytes its name holds.
std::string backticked(std::string_view bytes);

} // namespace quillstead::utf8
