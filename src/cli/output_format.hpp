#pragma once

// The forms the commands print in. A format is one row of the table below,
// holding its name and its renderer for each command that takes `--format`
// (null where that command does not take it), and one file of renderers,
// <name>_format.cpp, declared here. The values `--format` accepts, and the
// help's "possible values", come from the rows. Every renderer returns exactly
// what its command writes to standard output, the last newline included.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillstead {
struct ListedStandard;
struct ResolvedStandard;
struct ExplainedStandard;
namespace diagnostics {
struct CheckAllReport;
}
} // namespace quillstead

namespace quillstead::cli {

enum class Command; // command_line.hpp

enum class OutputFormat { text, json, github };

using ListRenderer = std::string (*)(const std::vector<ListedStandard>&);
using CheckRenderer = std::string (*)(const diagnostics::CheckAllReport&);

struct OutputFormatRow {
  OutputFormat format;
  std::string_view name; // as `--format` takes it
  ListRenderer list;     // `list`
  CheckRenderer check;   // `check --all`
};

// text_format.cpp: one block of labelled lines per standard, blank lines
// between them, with control characters escaped, a ":" that would begin the
// id's line too, and empty lists read "none"; no standards give "".
std::string list_text(const std::vector<ListedStandard>& standards);
// A line per problem ("path:line:column: severity: message", the path's
// leading ":" escaped), then the summary line.
std::string check_text(const diagnostics::CheckAllReport& report);

// json_format.cpp: one compact array on one line. `list` gives {"id",
// "source", "must-read", "superseded-by", "keywords", "paths"} objects.
std::string list_json(const std::vector<ListedStandard>& standards);
// {"path", "line", "column", "severity", "message"} objects; bytes that are
// not UTF-8 are written as U+FFFD.
std::string check_json(const diagnostics::CheckAllReport& report);

// github_format.cpp: a GitHub workflow command per problem, then the summary line.
std::string check_github(const diagnostics::CheckAllReport& report);

// In the order of OutputFormat; the order is also the one help lists them in.
inline constexpr std::array<OutputFormatRow, 3> k_output_formats = {{
    {OutputFormat::text, "text", &list_text, &check_text},
    {OutputFormat::json, "json", &list_json, &check_json},
    {OutputFormat::github, "github", nullptr, &check_github},
}};

// What `--format`'s help says of the forms; it lists the names after it.
inline constexpr std::string_view k_check_format_help =
    "The form of the report: lines, one JSON array, or GitHub workflow commands. Implies --all.";
inline constexpr std::string_view k_list_format_help =
    "Print readable text (the default) or one JSON array.";

// The format's row. The parser gives a command only a format it takes, whose
// renderer for that command is set.
const OutputFormatRow& format_row(OutputFormat format);

// The names of the formats the command takes, in table order; none for a
// command without `--format`.
std::vector<std::string_view> format_names(Command command);

// The format of that name, when the command takes it.
std::optional<OutputFormat> find_format(Command command, std::string_view name);

// `context` prints JSON only (json_format.cpp): an array of {"id", "path",
// "rule", "relates-to"} objects, UTF-8 written raw; with `--explain` each
// object has one more key, "reason", last.
std::string context_json(const std::vector<ResolvedStandard>& standards);
std::string explained_context_json(const std::vector<ExplainedStandard>& standards);

} // namespace quillstead::cli
