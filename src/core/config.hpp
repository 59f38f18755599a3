#pragma once

// The repository configuration file, quillstead.yaml.

#include "keyword_forms.hpp"
#include "util/result.hpp"
#include "util/yaml_reader.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillstead {

inline constexpr std::string_view k_config_file_name = "quillstead.yaml";
inline constexpr std::string_view k_default_standards_folder = "docs/quillstead";
inline constexpr std::string_view k_default_standards_pattern = "docs/quillstead/**/*.md";

// The configuration file that `init` writes, and what a repository without one
// gets: the newest built-in suite and the settings under which its keywords were
// written and measured, each with a line that says what it does.
inline constexpr std::string_view k_default_config_text =
    "version: 1\n"
    "# The built-in standards and skills; `quillstead update` moves the pin to a newer suite.\n"
    "suites: [recommended@2]\n"
    "# A keyword also matches the plural, past and -ing forms of its last word.\n"
    "keyword-forms: inflected\n"
    "# At a session's start, the agent gets a list of the other standards it can read.\n"
    "session-index: true\n"
    "# A standard or skill given in a session is given again only this many prompts later.\n"
    "reinject-after-prompts: 8\n";

// The parsed quillstead.yaml. Keys left out of a present file take these defaults,
// which differ from default_config().
struct Config {
  std::uint32_t version = 1;
  std::vector<std::string> suites;
  std::vector<std::string> standards;
  std::map<std::string, bool> adapters; // ordered by name, ascending bytes
  std::uint32_t reinject_after_prompts = 0;
  KeywordForms keyword_forms = KeywordForms::exact;
  bool session_index = false; // list the other standards at a session's start

  // What a repository without quillstead.yaml gets.
  static Config default_config();
};

// The keys a configuration file may hold, in the order the format lists them;
// any other key is ignored.
std::span<const std::string_view> config_keys();

// The values `keyword-forms` takes, as the file writes them: "exact", "inflected".
std::string_view keyword_forms_name(KeywordForms forms);

// The YAML reader's diagnostic for the first problem in the file.
struct ConfigError {
  std::string message;
  std::optional<yaml::Mark> place; // where in the file, when the reader knows it
};

// Reads the text of a whole configuration file; fails with the diagnostic of the
// first problem: malformed YAML, not exactly one document, a wrong value, a
// repeated key or a missing version.
Result<Config, ConfigError> parse_config(std::string_view text);

} // namespace quillstead
