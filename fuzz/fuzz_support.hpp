#pragma once

// Helpers shared by the fuzz targets: turning libFuzzer's bytes into text, and
// stopping loudly when a property that must always hold does not.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace quillstead::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The text before the first line feed, and the text after it. Inputs made of
// two parts (a pattern and a path, a keyword and a prompt) keep their corpus
// files readable this way.
inline std::pair<std::string_view, std::string_view> split_first_line(std::string_view text) {
  const std::size_t newline = text.find('\n');
  if (newline == std::string_view::npos) {
    return {text, {}};
  }
  return {text.substr(0, newline), text.substr(newline + 1)};
}

// Ends the run as a crash, so libFuzzer keeps the input that broke `what`.
[[noreturn]] inline void property_failed(const char* what) {
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

inline void require(bool holds, const char* what) {
  if (!holds) {
    property_failed(what);
  }
}

} // namespace quillstead::fuzz
