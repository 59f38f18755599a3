#pragma once

// quillstead.yaml opened for a change: the one way `adapters enable` and
// `update` read the file as a YAML tree, change it and write it back. A change
// is made to the tree and, where it can be, to the text in place, so that the
// team's comments and layout stay; the text is written only when it reads as
// exactly the changed tree, else the whole tree is written again, under one
// policy for what such a rewrite refuses.

#include "config_text.hpp"
#include "util/result.hpp"
#include "util/yaml_reader.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace quillstead {

// The file's text and the tree read from it.
struct EditableConfig {
  std::string text;
  yaml::Node document; // a mapping
};

// Reads the text as one YAML document that is a mapping (a tag on it is looked
// through) and names no key twice in any mapping. Fails with the YAML reader's
// message, "quillstead.yaml must be a YAML mapping", or the repeated key.
Result<EditableConfig> read_editable_config(std::string text);

// The text to write back in place of the file. Refused when the file uses
// aliases: written back, each would become a full copy of its anchored value.
Result<std::string> write_editable_config(const EditableConfig& config);

class WritePlan;

// Reads quillstead.yaml through the plan (refusing, before reading, a link that
// the plan would not write through), lets `edit` change the tree and plan the
// same change to the text, and plans the file's new text when `edit` returns
// true. True when the file is to be rewritten.
Result<bool> edit_planned_config(WritePlan& plan,
                                 const std::function<bool(yaml::Node&, ConfigText&)>& edit);

// Scalar helpers for the commands that change the tree.
bool is_string_scalar(const yaml::Node& node, std::string_view text);
bool is_true_scalar(const yaml::Node& node);
yaml::Node plain_scalar(std::string_view text);
// The key's last occurrence, as the configuration reader keeps it, and its value.
std::pair<yaml::Node, yaml::Node>* find_config_entry(yaml::Node& mapping, std::string_view key);
yaml::Node* find_config_value(yaml::Node& mapping, std::string_view key);

} // namespace quillstead
