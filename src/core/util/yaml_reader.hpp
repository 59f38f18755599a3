#pragma once

// A small node tree over libyaml. It keeps what callers need to apply YAML 1.2
// core-schema rules themselves (each node's scalar style and tag) and to change
// a node's own text in place (where it starts and ends, and whether a collection
// is written in brackets).
// Aliases are expanded into copies, within a budget, so callers only see trees.

#include "result.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillstead::yaml {

// A place in the text read.
struct Mark {
  std::size_t offset = 0; // bytes from the start of the text
  std::size_t line = 1;   // 1-based
  std::size_t column = 1; // 1-based, in characters
};

enum class NodeKind { scalar, sequence, mapping };
enum class ScalarStyle { plain, single_quoted, double_quoted, literal, folded };

// One node of a document. Trees are never deeper than the reader's nesting limit,
// so copying and destroying them recurse only that far.
struct Node {
  NodeKind kind = NodeKind::scalar;
  Mark start; // where its tag or anchor begins, else its text
  // Just after its last character for a scalar and a flow collection; for a
  // block collection, where the next token begins, past any comments.
  Mark end;
  std::string tag;   // the resolved tag ("" when none, "!" for a bare "!")
  std::string value; // scalar text
  ScalarStyle style = ScalarStyle::plain;
  bool flow = false;                          // a collection written in [] or {}
  std::vector<Node> items;                    // sequence items
  std::vector<std::pair<Node, Node>> entries; // mapping entries, in document order

  // Declared so that clang can use the type inside its own pair members.
  Node() = default;
};

// What a scalar means under the YAML 1.2 core schema: quoted and block scalars are
// strings, and an explicit standard tag decides when its content fits the type.
enum class ScalarType { null, boolean, integer, floating, string };
ScalarType scalar_type(const Node& scalar);

// A syntax error: libyaml's problem text and where it happened, with libyaml's
// context ("while parsing a flow sequence") when it gives one.
struct SyntaxError {
  std::string problem;
  Mark mark;
  std::string context; // empty when libyaml gives none
  Mark context_mark;

  // "<problem> at line L column C, <context> at line L column C", each place left
  // out when it is the very start of the text.
  std::string display() const;
};

// " at line L column C", or nothing at the very start of the text.
std::string position_suffix(const Mark& mark);

// A string as diagnostics show it: in double quotes, with quotes, backslashes
// and control characters escaped.
std::string quoted_text(std::string_view text);

// Reads every document of the stream (or only the first, stopping there). An empty
// stream gives no documents; an empty document is an empty plain scalar. Fails on
// malformed YAML, invalid UTF-8, an unknown anchor, nesting beyond the limit and
// aliases that would expand beyond the budget.
Result<std::vector<Node>, SyntaxError> read_documents(std::string_view text, bool first_only);

// True when the stream refers to an anchor with an alias ("*name") anywhere,
// which read_documents expands into copies. False for text that does not read.
bool has_aliases(std::string_view text);

} // namespace quillstead::yaml
