#include "print.hpp"

#include "util/file_io.hpp"
#include "util/utf8.hpp"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <unistd.h>

namespace quillstead::cli {
namespace {

constexpr char k_hex_digits[] = "0123456789abcdef";

constexpr char32_t k_replacement_character = 0xFFFD;

bool is_control(char32_t character) {
  return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

// The characters Unicode calls white space, which a CI runner skips before it
// looks for "::" at the start of a line. The controls among them are left out:
// they are written escaped, and so no longer white space.
bool is_white_space(char32_t character) {
  return character == 0x20 || character == 0xA0 || character == 0x1680 ||
         (character >= 0x2000 && character <= 0x200A) || character == 0x2028 ||
         character == 0x2029 || character == 0x202F || character == 0x205F || character == 0x3000;
}

void append_hex(std::string& out, unsigned value) {
  for (int shift = 12; shift >= 0; shift -= 4) {
    out += k_hex_digits[(value >> shift) & 0xFU];
  }
}

// Escapes the controls and, when the text begins a line, a ":" that comes
// first after the line's white space.
std::string escaped(std::string_view text, bool begins_line) {
  std::string out;
  out.reserve(text.size());
  bool at_line_start = begins_line;
  std::size_t offset = 0;
  while (offset < text.size()) {
    const std::size_t start = offset;
    const utf8::Decoded decoded = utf8::decode_next(text, offset);
    if (!decoded.valid) {
      utf8::append(out, k_replacement_character);
    } else if (is_control(decoded.character) || (at_line_start && decoded.character == ':')) {
      out += "\\u";
      append_hex(out, static_cast<unsigned>(decoded.character));
    } else {
      out.append(text, start, offset - start);
    }
    at_line_start = at_line_start && decoded.valid && is_white_space(decoded.character);
  }
  return out;
}

// The line at `offset`, its newline included, as it is but for a ":" that comes first
// after the line's white space, which is written "\u003a".
void append_line_defused(std::string& out, std::string_view text, std::size_t& offset) {
  bool at_line_start = true;
  while (offset < text.size()) {
    const std::size_t start = offset;
    const utf8::Decoded decoded = utf8::decode_next(text, offset);
    if (at_line_start && decoded.valid && decoded.character == ':') {
      out += "\\u003a";
    } else {
      out.append(text, start, offset - start);
    }
    if (text[start] == '\n') {
      return;
    }
    at_line_start = at_line_start && decoded.valid && is_white_space(decoded.character);
  }
}

// GitHub Actions also runs the older form of a workflow command, "##[name]",
// wherever it appears in a line, so its "[" is escaped in everything printed:
// "\u005b" reads back as "[" inside a JSON string, which is the only place a
// JSON output can hold "#", and in text it reads as the other escapes do.
std::string defuse_old_workflow_commands(std::string_view text) {
  constexpr std::string_view k_old_command = "##[";
  std::string out;
  std::size_t copied = 0;
  for (std::size_t found = text.find(k_old_command); found != std::string_view::npos;
       found = text.find(k_old_command, found + k_old_command.size())) {
    out.append(text, copied, found + 2 - copied);
    out += "\\u005b";
    copied = found + k_old_command.size();
  }
  if (copied == 0) {
    return std::string(text);
  }
  out.append(text, copied);
  return out;
}

int write_output(std::string_view command, std::string_view text) {
  auto written = file_io::write_all(STDOUT_FILENO, defuse_old_workflow_commands(text));
  if (written) {
    return 0;
  }
  return print_failure(command, "cannot write to standard output: " + written.error().message);
}

int write_result(std::string_view command, std::string text) {
  text += '\n';
  return write_output(command, text);
}

} // namespace

void hold_closed_standard_streams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
      continue;
    }
    // The lower descriptors are open by now, so open() returns this one.
    const int placeholder = ::open("/dev/null", O_RDONLY);
    if (placeholder >= 0 && placeholder != fd) {
      ::dup2(placeholder, fd);
      ::close(placeholder);
    }
  }
}

std::string escape_controls(std::string_view text) {
  return escaped(text, false);
}

std::string escape_line_start(std::string_view text) {
  return escaped(text, true);
}

std::string defuse_line_starts(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t offset = 0;
  while (offset < text.size()) {
    append_line_defused(out, text, offset);
  }
  return out;
}

int print_result(std::string_view command, std::string_view line) {
  return write_result(command, escape_controls(line));
}

int print_unchanged(std::string_view command, std::string_view text) {
  return write_output(command, text);
}

int print_failure(std::string_view command, std::string_view message) {
  const std::string name = command.empty() ? "quillstead" : "quillstead " + std::string(command);
  const std::string line = name + ": " + escape_controls(message) + "\n";
  // Nowhere is left to report a failure to write the failure.
  [[maybe_unused]] const auto written =
      file_io::write_all(STDERR_FILENO, defuse_old_workflow_commands(line));
  return 1;
}

} // namespace quillstead::cli
