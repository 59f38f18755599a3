/*
 * Tests the command line's output-format table and the JSON writers for the context command.
 * k_output_formats holds one row per OutputFormat with its name and renderers, and format_names
 * and find_format read from it which formats each command accepts. context_json and
 * explained_context_json write resolved standards as a compact JSON array ending in one newline.
 */
#include "command_line.hpp"
#include "diagnostics/check_all.hpp"
#include "inventory.hpp"
#include "output_format.hpp"
#include "resolve.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace quillstead::cli {
namespace {

using Names = std::vector<std::string_view>;

TEST(OutputFormat, each_command_takes_its_own_forms_in_table_order) {
  // Names come back in table order, and lookups are exact: github is only for check, capitalised
  // JSON matches nothing and context takes no format.
  EXPECT_EQ(format_names(Command::check), (Names{"text", "json", "github"}));
  EXPECT_EQ(format_names(Command::list), (Names{"text", "json"}));
  EXPECT_EQ(format_names(Command::context), Names{});
  EXPECT_EQ(find_format(Command::check, "github"), OutputFormat::github);
  EXPECT_EQ(find_format(Command::list, "json"), OutputFormat::json);
  EXPECT_EQ(find_format(Command::list, "github"), std::nullopt);
  EXPECT_EQ(find_format(Command::check, "JSON"), std::nullopt);
  EXPECT_EQ(find_format(Command::context, "json"), std::nullopt);
}

TEST(OutputFormat, rows_are_in_the_order_of_the_type) {
  for (const OutputFormatRow& row : k_output_formats) {
    // Every format must map back to the row that carries it.
    EXPECT_EQ(format_row(row.format).name, row.name);
  }
}

// Each form is the whole output: a summary or a JSON array must not run into
// the shell's prompt, and nothing may follow it.
TEST(OutputFormat, every_renderer_ends_its_output_with_one_newline) {
  ListedStandard standard;
  standard.id = "a";
  standard.source = "recommended@1";
  const std::vector<ListedStandard> standards = {standard};
  const diagnostics::CheckAllReport report{
      1, {{"a.md", 2, 3, diagnostics::Severity::warning, "unknown key"}}};
  for (const OutputFormatRow& row : k_output_formats) {
    std::vector<std::string> outputs;
    // A row may lack a list renderer, while the check renderer is called for every row; the size
    // assertion guarantees output[size - 2] exists.
    if (row.list != nullptr) {
      outputs.push_back(row.list(standards));
    }
    outputs.push_back(row.check(report));
    for (const std::string& output : outputs) {
      ASSERT_GE(output.size(), 2U) << row.name;
      EXPECT_EQ(output.back(), '\n') << row.name;
      EXPECT_NE(output[output.size() - 2], '\n') << row.name;
    }
  }
}

TEST(ContextJson, empty_list_is_an_empty_array) {
  // An empty list still yields a bracket pair and the final newline.
  EXPECT_EQ(context_json({}), "[]\n");
  EXPECT_EQ(explained_context_json({}), "[]\n");
}

TEST(ContextJson, writes_compact_objects_with_keys_in_order) {
  // Fields are id, path, rule and relates-to, written in that key order; relates-to keeps its
  // given order, c before b.
  const std::vector<ResolvedStandard> standards = {
      {"a", "standards/a.md", "Rule of a.", {"c", "b"}},
      {"z", "/repo/docs/quillstead/z.md", "Rule z.", {}},
  };
  EXPECT_EQ(context_json(standards),
            R"([{"id":"a","path":"standards/a.md","rule":"Rule of a.","relates-to":["c","b"]},)"
            R"({"id":"z","path":"/repo/docs/quillstead/z.md","rule":"Rule z.","relates-to":[]}])"
            "\n");
  // The explained form adds reason as the last key.
  EXPECT_EQ(explained_context_json({{standards[1], "keyword `z`"}}),
            R"([{"id":"z","path":"/repo/docs/quillstead/z.md","rule":"Rule z.","relates-to":[],)"
            R"("reason":"keyword `z`"}])"
            "\n");
}

TEST(ContextJson, escapes_like_a_standard_json_writer_and_keeps_utf8_raw) {
  const std::vector<std::string> texts = {
      "line one\nline \"two\"",
      "em \xE2\x80\x94 dash, caf\xC3\xA9, \xF0\x9F\x98\x80",
      "back\\slash / tab\t cr\r ff\f bs\b",
      std::string("nul\0 unit\x1F del\x7F", 15),
  };
  for (const std::string& text : texts) {
    // The expected text is nlohmann's own compact dump of an ordered_json with the same keys, so
    // escaping must match it byte for byte; the 15-byte string keeps its embedded NUL through
    // std::string's length constructor.
    std::string written = context_json({{"id", "p", text, {text}}});
    nlohmann::ordered_json expected = nlohmann::ordered_json::array(
        {{{"id", "id"}, {"path", "p"}, {"rule", text}, {"relates-to", {text}}}});
    EXPECT_EQ(written, expected.dump() + "\n") << text;
    // Parsing with exceptions off returns a discarded value on bad input, which the assertion
    // reports along with the text.
    nlohmann::json parsed = nlohmann::json::parse(written, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << written;
    EXPECT_EQ(parsed[0]["rule"], text);
  }
  // A readable spelling of the same layout: newline and quotes are escaped and the multibyte UTF-8
  // stays raw.
  EXPECT_EQ(context_json({{"a", "p", "x\ny \xE2\x80\x94 \"q\"", {}}}),
            R"([{"id":"a","path":"p","rule":"x\ny )"
            "\xE2\x80\x94"
            R"( \"q\"","relates-to":[]}])"
            "\n");
}

} // namespace
} // namespace quillstead::cli
