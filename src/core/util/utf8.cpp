#include "utf8.hpp"

#include <cstdint>
#include <cstring>

namespace quillstead::utf8 {
namespace {

constexpr char32_t k_replacement_character = 0xFFFD;

} // namespace

// Reads one character at `offset` and moves past it. An ill-formed sequence
// yields U+FFFD and is skipped as its longest prefix that could have started a
// valid sequence (at least one byte), as the Unicode standard recommends.
Decoded decode_next(std::string_view bytes, std::size_t& offset) {
  const auto lead = static_cast<unsigned char>(bytes[offset++]);
  if (lead < 0x80) {
    return {lead, true};
  }
  int continuation_count = 0;
  char32_t character = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuation_count = 1;
    character = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuation_count = 2;
    character = lead & 0x0Fu;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuation_count = 3;
    character = lead & 0x07u;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return {k_replacement_character, false};
  }
  for (int index = 0; index < continuation_count; ++index) {
    if (offset >= bytes.size()) {
      return {k_replacement_character, false};
    }
    const auto next = static_cast<unsigned char>(bytes[offset]);
    if (next < low || next > high) {
      return {k_replacement_character, false};
    }
    character = (character << 6) | (next & 0x3Fu);
    ++offset;
    low = 0x80;
    high = 0xBF;
  }
  return {character, true};
}

void append(std::string& out, char32_t character) {
  if (character < 0x80) {
    out.push_back(static_cast<char>(character));
  } else if (character < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (character >> 6)));
    out.push_back(static_cast<char>(0x80 | (character & 0x3F)));
  } else if (character < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (character >> 12)));
    out.push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (character & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (character >> 18)));
    out.push_back(static_cast<char>(0x80 | ((character >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (character & 0x3F)));
  }
}

bool is_valid(std::string_view bytes) {
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    // Documents are mostly ASCII: step over eight such bytes at a time.
    if (bytes.size() - offset >= 8) {
      std::uint64_t block = 0;
      std::memcpy(&block, bytes.data() + offset, sizeof block);
      if ((block & 0x8080808080808080u) == 0) {
        offset += 8;
        continue;
      }
    }
    if (!decode_next(bytes, offset).valid) {
      return false;
    }
  }
  return true;
}

std::size_t count_characters(std::string_view bytes) {
  std::size_t count = 0;
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    decode_next(bytes, offset);
    ++count;
  }
  return count;
}

std::size_t count_utf16_units(std::string_view bytes) {
  std::size_t count = 0;
  if (is_valid(bytes)) {
    // The quick way for valid text: a character begins at each byte that does
    // not continue one, and those beyond U+FFFF begin with 0xF0 to 0xF4.
    for (const unsigned char byte : bytes) {
      count += (byte & 0xC0) != 0x80 ? 1 : 0;
      count += byte >= 0xF0 ? 1 : 0;
    }
    return count;
  }
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    count += decode_next(bytes, offset).character > 0xFFFF ? 2 : 1;
  }
  return count;
}

std::string to_valid(std::string_view bytes) {
  if (is_valid(bytes)) {
    return std::string(bytes);
  }
  std::string out;
  out.reserve(bytes.size() + 8);
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    append(out, decode_next(bytes, offset).character);
  }
  return out;
}

std::string backticked(std::string_view bytes) {
  return "`" + to_valid(bytes) + "`";
}

} // namespace quillstead::utf8
