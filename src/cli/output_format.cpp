/*
 * Looks up output formats in k_output_formats. It finds a format's row by enum value, and finds
 * the names a command accepts. A command takes a format only when that row's renderer for it is
 * non-null.
 */
#include "output_format.hpp"

#include "command_line.hpp"

namespace quillstead::cli {
namespace {

// Any command but list and check takes no format.
bool takes(Command command, const OutputFormatRow& row) {
  switch (command) {
  case Command::list:
    return row.list != nullptr;
  case Command::check:
    return row.check != nullptr;
  default:
    return false;
  }
}

} // namespace

// Indexing by enum value works because the table stands in OutputFormat order.
const OutputFormatRow& format_row(OutputFormat format) {
  return k_output_formats[static_cast<std::size_t>(format)];
}

std::vector<std::string_view> format_names(Command command) {
  std::vector<std::string_view> names;
  for (const OutputFormatRow& row : k_output_formats) {
    if (takes(command, row)) {
      names.push_back(row.name);
    }
  }
  return names;
}

std::optional<OutputFormat> find_format(Command command, std::string_view name) {
  for (const OutputFormatRow& row : k_output_formats) {
    if (row.name == name && takes(command, row)) {
      return row.format;
    }
  }
  return std::nullopt;
}

} // namespace quillstead::cli
