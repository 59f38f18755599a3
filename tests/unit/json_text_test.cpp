/*
 * Tests the two text writers in util/json_text: float_text, which prints a double in the shortest
 * form that strtod reads back to the same value, and pretty_json, which lays out a parsed document
 * with sorted keys and two-space indents.
 */
#include "util/json_text.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quillstead::json_text {
namespace {

TEST(FloatText, takes_the_shortest_form_that_reads_back) {
  // Whole numbers keep a .0, plain notation runs from 0.00001 up to 1e15, and outside that range
  // the exponent form has no plus sign or leading zeros, as in 1e-6 and 1e16.
  const std::pair<double, const char*> cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.5, "0.5"},
      {100.0, "100.0"},
      {123.456, "123.456"},
      {-2.25, "-2.25"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.5e16, "1.5e16"},
      {1e21, "1e21"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {1e-6, "1e-6"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.2345678901234569e23, "1.2345678901234569e23"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {5e-324, "5e-324"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(float_text(value), text);
    // Each text must also read back to the exact double.
    EXPECT_EQ(std::strtod(float_text(value).c_str(), nullptr), value) << text;
  }
}

TEST(PrettyJson, indents_two_spaces_and_keeps_values_as_they_read) {
  const auto document = nlohmann::json::parse(
      R"({"b":[1,-2,18446744073709551615,{}],"a":{"x":[],"y":null,"z":true},"f":1e-7,)"
      R"("big":123456789012345678901234,"s":"caf\u00e9 \"q\" \u0001"})");
  EXPECT_EQ(pretty_json(document), "{\n"
                                   "  \"a\": {\n"
                                   "    \"x\": [],\n"
                                   "    \"y\": null,\n"
                                   "    \"z\": true\n"
                                   "  },\n"
                                   "  \"b\": [\n"
                                   "    1,\n"
                                   "    -2,\n"
                                   "    18446744073709551615,\n"
                                   "    {}\n"
                                   "  ],\n"
                                   "  \"big\": 1.2345678901234569e23,\n"
                                   "  \"f\": 1e-7,\n"
                                   "  \"s\": \"caf\xC3\xA9 \\\"q\\\" \\u0001\"\n"
                                   "}");
  EXPECT_EQ(pretty_json(nlohmann::json::array()), "[]");
  EXPECT_EQ(pretty_json(nlohmann::json("x")), "\"x\"");
}

} // namespace
} // namespace quillstead::json_text
