#include "config.hpp"

#include "suite.hpp"

// The diagnostics follow the conventions of the YAML deserializer the file format
// grew up with, so messages read the same as users already know them: a path to the
// value ("suites[0]: "), "invalid type: {found}, expected {expected}", and
// " at line {} column {}" unless the place is the very start of the text.

#include "util/float_format.hpp"
#include "util/yaml_reader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

namespace quillstead {
namespace {

// A diagnostic about one value: its path, the text, and where the value starts.
// The message names `mark`; `place`, when set, is a closer place to point at
// than the one the message names.
struct Problem {
  std::string path;
  std::string message;
  yaml::Mark mark;
  std::optional<yaml::Mark> place = std::nullopt;
};

template <typename T> using Read = Result<T, Problem>;

enum ConfigKey : std::size_t {
  key_version,
  key_suites,
  key_standards,
  key_adapters,
  key_reinject_after_prompts,
  key_keyword_forms,
  key_session_index
};
constexpr std::array<std::string_view, 7> k_config_keys = {
    "version",       "suites",       "standards", "adapters", "reinject-after-prompts",
    "keyword-forms", "session-index"};

constexpr std::array<KeywordForms, 2> k_keyword_forms = {KeywordForms::exact,
                                                         KeywordForms::inflected};

std::string render(const Problem& problem) {
  std::string text = problem.path.empty() ? "" : problem.path + ": ";
  return text + problem.message + yaml::position_suffix(problem.mark);
}

// A core-schema integer as diagnostics show it; `magnitude` is absent beyond 64 bits.
struct Integer {
  bool negative = false;
  std::optional<std::uint64_t> magnitude;
  std::string text;
};

Integer integer_of(std::string_view literal) {
  Integer integer;
  int base = 10;
  std::string_view digits = literal;
  if (literal.starts_with("0o") || literal.starts_with("0x")) {
    base = literal[1] == 'o' ? 8 : 16;
    digits.remove_prefix(2);
  } else if (digits.starts_with('-') || digits.starts_with('+')) {
    integer.negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  std::uint64_t value = 0;
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (digits.empty() || parsed.ec == std::errc()) {
    integer.magnitude = value;
  }
  integer.negative = integer.negative && value != 0;
  const std::string shown = integer.magnitude ? std::to_string(value)
                            : base == 10      ? std::string(digits)
                                              : std::string(literal);
  integer.text = (integer.negative ? "-" : "") + shown;
  return integer;
}

double float_of(std::string_view literal) {
  const bool negative = literal.starts_with('-');
  const std::string_view unsigned_part =
      literal.substr(literal.starts_with('-') || literal.starts_with('+') ? 1 : 0);
  if (unsigned_part.starts_with(".n") || unsigned_part.starts_with(".N")) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (unsigned_part.starts_with(".i") || unsigned_part.starts_with(".I")) {
    const double infinity = std::numeric_limits<double>::infinity();
    return negative ? -infinity : infinity;
  }
  return std::strtod(std::string(literal).c_str(), nullptr);
}

// Shortest round-trip digits, written out without an exponent and always with a
// decimal point when finite: 1000.0, 0.0001, -1.5, inf, NaN.
std::string float_text(double value) {
  if (std::isnan(value)) {
    return "NaN";
  }
  if (std::isinf(value)) {
    return value < 0 ? "-inf" : "inf";
  }
  return float_format::positional_text(float_format::shortest_decimal(value));
}

// How a diagnostic names the value it found.
std::string found(const yaml::Node& node) {
  if (node.kind == yaml::NodeKind::sequence) {
    return "sequence";
  }
  if (node.kind == yaml::NodeKind::mapping) {
    return "map";
  }
  switch (yaml::scalar_type(node)) {
  case yaml::ScalarType::null:
    return "unit value";
  case yaml::ScalarType::boolean:
    return std::string("boolean `") +
           (node.value.front() == 'f' || node.value.front() == 'F' ? "false" : "true") + "`";
  case yaml::ScalarType::integer:
    return "integer `" + integer_of(node.value).text + "`";
  case yaml::ScalarType::floating:
    return "floating point `" + float_text(float_of(node.value)) + "`";
  default:
    return "string " + yaml::quoted_text(node.value);
  }
}

Problem invalid_type(const yaml::Node& node, std::string_view expected, std::string path) {
  return Problem{std::move(path),
                 "invalid type: " + found(node) + ", expected " + std::string(expected),
                 node.start};
}

// A key written with nothing after the colon.
bool is_empty_plain(const yaml::Node& node) {
  return node.kind == yaml::NodeKind::scalar && node.style == yaml::ScalarStyle::plain &&
         node.value.empty();
}

Read<std::uint32_t> read_u32(const yaml::Node& node, const std::string& path) {
  if (node.kind != yaml::NodeKind::scalar || yaml::scalar_type(node) != yaml::ScalarType::integer) {
    return fail(invalid_type(node, "u32", path));
  }
  const Integer integer = integer_of(node.value);
  if (integer.negative) {
    return fail(invalid_type(node, "u32", path));
  }
  if (!integer.magnitude || *integer.magnitude > std::numeric_limits<std::uint32_t>::max()) {
    return fail(
        Problem{path, "invalid value: integer `" + integer.text + "`, expected u32", node.start});
  }
  return static_cast<std::uint32_t>(*integer.magnitude);
}

// Any scalar reads as its text, as the deserializer does for string fields.
Read<std::vector<std::string>> read_strings(const yaml::Node& node, const std::string& path) {
  if (is_empty_plain(node)) {
    return std::vector<std::string>();
  }
  if (node.kind != yaml::NodeKind::sequence) {
    return fail(invalid_type(node, "a sequence", path));
  }
  std::vector<std::string> strings;
  for (std::size_t i = 0; i < node.items.size(); ++i) {
    const yaml::Node& item = node.items[i];
    if (item.kind != yaml::NodeKind::scalar) {
      return fail(invalid_type(item, "a string", path + "[" + std::to_string(i) + "]"));
    }
    strings.push_back(item.value);
  }
  return strings;
}

bool is_boolean(const yaml::Node& node) {
  return node.kind == yaml::NodeKind::scalar &&
         yaml::scalar_type(node) == yaml::ScalarType::boolean;
}

bool boolean_value(const yaml::Node& node) {
  return node.value.front() == 't' || node.value.front() == 'T';
}

Read<bool> read_bool(const yaml::Node& node, const std::string& path) {
  if (!is_boolean(node)) {
    return fail(invalid_type(node, "a boolean", path));
  }
  return boolean_value(node);
}

// "`exact` or `inflected`", as the deserializer lists the names a choice takes.
std::string keyword_forms_choices() {
  std::string choices;
  for (std::size_t i = 0; i < k_keyword_forms.size(); ++i) {
    choices += i == 0 ? "" : i + 1 == k_keyword_forms.size() ? " or " : ", ";
    choices += "`" + std::string(keyword_forms_name(k_keyword_forms[i])) + "`";
  }
  return choices;
}

// A name is text: a scalar of another type, such as `yes`, is read as its text
// and then refused as an unknown name. Nothing at all is no name.
Read<KeywordForms> read_keyword_forms(const yaml::Node& node, const std::string& path) {
  if (node.kind != yaml::NodeKind::scalar || yaml::scalar_type(node) == yaml::ScalarType::null) {
    return fail(invalid_type(node, keyword_forms_choices(), path));
  }
  for (const KeywordForms forms : k_keyword_forms) {
    if (node.value == keyword_forms_name(forms)) {
      return forms;
    }
  }
  return fail(Problem{path,
                      "unknown variant `" + node.value + "`, expected " + keyword_forms_choices(),
                      node.start});
}

Read<std::map<std::string, bool>> read_adapters(const yaml::Node& node, const std::string& path) {
  if (is_empty_plain(node)) {
    return std::map<std::string, bool>();
  }
  if (node.kind != yaml::NodeKind::mapping) {
    return fail(invalid_type(node, "a map", path));
  }
  std::map<std::string, bool> adapters;
  for (const auto& [name, value] : node.entries) {
    if (name.kind != yaml::NodeKind::scalar) {
      return fail(invalid_type(name, "a string", path));
    }
    if (!is_boolean(value)) {
      return fail(invalid_type(value, "a boolean", path + "." + name.value));
    }
    adapters[name.value] = boolean_value(value);
  }
  return adapters;
}

Read<void> read_field(Config& config, std::size_t key, const yaml::Node& value,
                      const std::string& path) {
  switch (key) {
  case key_version:
    return assign(config.version, read_u32(value, path));
  case key_suites:
    return assign(config.suites, read_strings(value, path));
  case key_standards:
    return assign(config.standards, read_strings(value, path));
  case key_adapters:
    return assign(config.adapters, read_adapters(value, path));
  case key_reinject_after_prompts:
    return assign(config.reinject_after_prompts, read_u32(value, path));
  case key_keyword_forms:
    return assign(config.keyword_forms, read_keyword_forms(value, path));
  default:
    return assign(config.session_index, read_bool(value, path));
  }
}

Read<Config> read_config(const yaml::Node& root) {
  const Problem missing_version{"", "missing field `version`", root.start};
  if (is_empty_plain(root)) {
    return fail(missing_version);
  }
  if (root.kind != yaml::NodeKind::mapping) {
    return fail(invalid_type(root, "struct Config", ""));
  }
  Config config;
  std::array<bool, k_config_keys.size()> seen{};
  for (const auto& [key, value] : root.entries) {
    if (key.kind != yaml::NodeKind::scalar) {
      return fail(invalid_type(key, "field identifier", ""));
    }
    const auto name = std::find(k_config_keys.begin(), k_config_keys.end(), key.value);
    if (name == k_config_keys.end()) {
      continue;
    }
    const auto index = static_cast<std::size_t>(name - k_config_keys.begin());
    if (seen[index]) {
      // The message names no place (the deserializer's wording); the
      // diagnostic points at the repeated key.
      return fail(Problem{"", "duplicate field `" + key.value + "`", root.start, key.start});
    }
    seen[index] = true;
    TRY(read_field(config, index, value, key.value));
  }
  if (!seen[key_version]) {
    return fail(missing_version);
  }
  return config;
}

} // namespace

std::span<const std::string_view> config_keys() {
  return k_config_keys;
}

std::string_view keyword_forms_name(KeywordForms forms) {
  return forms == KeywordForms::inflected ? "inflected" : "exact";
}

// What k_default_config_text says, built without reading it (a hook run in a
// repository without quillstead.yaml does this on every prompt); a unit test
// holds the two equal.
Config Config::default_config() {
  Config config;
  config.version = 1;
  config.suites = {std::string(suite::k_recommended_pin)};
  config.standards = {std::string(k_default_standards_pattern)};
  config.keyword_forms = KeywordForms::inflected;
  config.session_index = true;
  config.reinject_after_prompts = 8;
  return config;
}

Result<Config, ConfigError> parse_config(std::string_view text) {
  auto documents = yaml::read_documents(text, false);
  if (!documents) {
    return fail(ConfigError{documents.error().display(), documents.error().mark});
  }
  if (documents->empty()) {
    return fail(ConfigError{"EOF while parsing a value", std::nullopt});
  }
  auto config = read_config(documents->front());
  if (!config) {
    const Problem& problem = config.error();
    return fail(ConfigError{render(problem), problem.place.value_or(problem.mark)});
  }
  if (documents->size() > 1) {
    return fail(
        ConfigError{"deserializing from YAML containing more than one document is not supported",
                    (*documents)[1].start});
  }
  return std::move(*config);
}

} // namespace quillstead
