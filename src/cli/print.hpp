#pragma once

// The front end's printing: the one result line or error line of a command.
// Anything in them may come from a cloned repository (file names, values from
// quillstead.yaml), so control characters are written escaped, never raw: a
// file name must not be able to move the cursor, recolour the terminal or
// forge a line of its own.

#include <string>
#include <string_view>

namespace quillstead::cli {

// Puts a placeholder on each of descriptors 0, 1 and 2 that the process was
// started without: /dev/null opened for reading, so reads end at once and writes
// fail with "Bad file descriptor" as they would on the closed stream. Without it
// the first file the command opens would become "standard output", and the
// result line would be written into that file. Called first thing in main.
void hold_closed_standard_streams();

// The text with every control character written as "\u" and four lowercase
// hex digits: C0 (newline and tab included), DEL and U+0080 to U+009F. Each
// ill-formed UTF-8 sequence (a file name need not be UTF-8) becomes U+FFFD.
std::string escape_controls(std::string_view text);

// As escape_controls, for text that begins a line: a ":" that comes first
// once the white space before it is skipped is written "\u003a" too. GitHub
// Actions runs a line that starts so with "::" as a workflow command (an
// annotation, a mask, "stop-commands"), and a file name or an id must not be
// able to forge one in a CI log.
std::string escape_line_start(std::string_view text);

// The text byte for byte, but for a ":" that comes first after the white
// space of a line, which is written "\u003a" as escape_line_start writes it:
// a document printed whole cannot forge a workflow command either.
std::string defuse_line_starts(std::string_view text);

// Prints the command's result line (with control characters escaped) and
// returns 0. When standard output cannot be written, says so on standard error,
// as "quillstead {command}: cannot write to standard output: {OS text}", and
// returns 1.
int print_result(std::string_view command, std::string_view line);

// Writes the text exactly as it is, adding no newline: output already escaped
// (a renderer's, JSON) or a document shown as stored. Fails as print_result does.
int print_unchanged(std::string_view command, std::string_view text);

// Prints "quillstead {command}: {message}" on standard error, escaped, and returns 1;
// "quillstead: {message}" when the command is empty (the program's own help).
int print_failure(std::string_view command, std::string_view message);

} // namespace quillstead::cli
