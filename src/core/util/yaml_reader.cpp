#include "yaml_reader.hpp"

// Reading happens in two passes per document. The first pass takes libyaml's events
// into a flat list, resolving each alias to the index of the event its anchor was
// set on. The second pass builds the tree from that list without recursion: an
// explicit stack holds the open collections, and an alias is expanded by replaying
// the anchored node's events from the list, then resuming after the alias.
//
// Hostile input is bounded in both passes: nesting deeper than k_max_depth fails
// (which also bounds the recursion of copying and destroying a Node), and replayed
// nodes are counted against k_max_alias_nodes, so an alias bomb or a cyclic alias
// fails quickly instead of exhausting memory.

#include <algorithm>
#include <array>
#include <charconv>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <yaml.h>

namespace quillstead::yaml {
namespace {

constexpr std::size_t k_max_depth = 256;
constexpr std::size_t k_max_alias_nodes = 100'000;
constexpr std::string_view k_byte_order_mark = "\xEF\xBB\xBF";
constexpr std::string_view k_tag_prefix = "tag:yaml.org,2002:";

bool is_continuation_byte(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

// libyaml counts characters and skips a leading byte-order mark without counting
// it; callers want byte offsets into the text they passed. Marks mostly arrive in
// order, so each walk starts where the previous one stopped, in either direction.
class Positions {
public:
  explicit Positions(std::string_view text)
      : m_text(text), m_base(text.starts_with(k_byte_order_mark) ? k_byte_order_mark.size() : 0),
        m_offset(m_base) {}

  Mark at(const yaml_mark_t& mark) {
    while (m_index > mark.index && m_offset > m_base) {
      --m_offset;
      while (m_offset > m_base && is_continuation_byte(m_text[m_offset])) {
        --m_offset;
      }
      --m_index;
    }
    while (m_index < mark.index && m_offset < m_text.size()) {
      ++m_offset;
      while (m_offset < m_text.size() && is_continuation_byte(m_text[m_offset])) {
        ++m_offset;
      }
      ++m_index;
    }
    return Mark{m_offset, mark.line + 1, mark.column + 1};
  }

  // libyaml reports decoding errors by byte offset only.
  Mark at_byte(std::size_t offset) const {
    offset = std::min(offset, m_text.size());
    const std::string_view before = m_text.substr(0, offset);
    const std::size_t newline = before.rfind('\n');
    const std::size_t line_start = newline == std::string_view::npos ? m_base : newline + 1;
    std::size_t line = 1;
    std::size_t column = 1;
    for (char byte : before) {
      line += byte == '\n' ? 1 : 0;
    }
    for (std::size_t i = std::min(line_start, offset); i < offset; ++i) {
      column += is_continuation_byte(m_text[i]) ? 0 : 1;
    }
    return Mark{offset, line, column};
  }

private:
  std::string_view m_text;
  std::size_t m_base;
  std::size_t m_index = 0;
  std::size_t m_offset;
};

enum class EventKind { scalar, sequence_start, mapping_start, collection_end, alias };

struct Event {
  EventKind kind = EventKind::scalar;
  Mark start;
  Mark end;
  std::string tag;
  std::string value;
  ScalarStyle style = ScalarStyle::plain;
  bool flow = false;
  std::size_t target = 0; // for an alias: the index of the anchored node's first event
};

ScalarStyle style_of(yaml_scalar_style_t style) {
  switch (style) {
  case YAML_SINGLE_QUOTED_SCALAR_STYLE:
    return ScalarStyle::single_quoted;
  case YAML_DOUBLE_QUOTED_SCALAR_STYLE:
    return ScalarStyle::double_quoted;
  case YAML_LITERAL_SCALAR_STYLE:
    return ScalarStyle::literal;
  case YAML_FOLDED_SCALAR_STYLE:
    return ScalarStyle::folded;
  default:
    return ScalarStyle::plain;
  }
}

std::string text_of(const yaml_char_t* text) {
  return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

// Owns one libyaml event.
struct RawEvent {
  yaml_event_t event{};
  RawEvent() = default;
  RawEvent(const RawEvent&) = delete;
  RawEvent& operator=(const RawEvent&) = delete;
  ~RawEvent() { yaml_event_delete(&event); }
};

using DocumentEvents = std::vector<Event>;

// The first pass: one document's events at a time.
class EventReader {
public:
  explicit EventReader(std::string_view text) : m_positions(text) {
    m_ready = yaml_parser_initialize(&m_parser) != 0;
    if (!m_ready) {
      return;
    }
    yaml_parser_set_input_string(&m_parser, reinterpret_cast<const unsigned char*>(text.data()),
                                 text.size());
    // Without a UTF-8 byte-order mark libyaml would guess the encoding; the text
    // is UTF-8 by contract, and anything else must fail as invalid UTF-8.
    if (!text.starts_with(k_byte_order_mark)) {
      yaml_parser_set_encoding(&m_parser, YAML_UTF8_ENCODING);
    }
  }
  EventReader(const EventReader&) = delete;
  EventReader& operator=(const EventReader&) = delete;
  ~EventReader() { yaml_parser_delete(&m_parser); }

  // The next document's events, or nothing at the end of the stream.
  Result<std::optional<DocumentEvents>, SyntaxError> next_document() {
    if (!m_ready) {
      return fail(SyntaxError{"out of memory", {}, {}, {}});
    }
    if (m_finished) {
      return std::optional<DocumentEvents>();
    }
    DocumentEvents events;
    m_anchors.clear();
    m_depth = 0;
    for (;;) {
      RawEvent raw;
      if (yaml_parser_parse(&m_parser, &raw.event) == 0) {
        return fail(parser_error());
      }
      switch (raw.event.type) {
      case YAML_DOCUMENT_END_EVENT:
        return std::optional<DocumentEvents>(std::move(events));
      case YAML_STREAM_END_EVENT:
      case YAML_NO_EVENT:
        m_finished = true;
        return std::optional<DocumentEvents>();
      default:
        TRY(add(raw.event, events));
      }
    }
  }

private:
  Result<void, SyntaxError> add(const yaml_event_t& raw, DocumentEvents& events) {
    Event event;
    event.start = m_positions.at(raw.start_mark);
    event.end = m_positions.at(raw.end_mark);
    switch (raw.type) {
    case YAML_SCALAR_EVENT: {
      const auto& scalar = raw.data.scalar;
      remember_anchor(scalar.anchor, events.size());
      event.tag = text_of(scalar.tag);
      event.value = std::string(reinterpret_cast<const char*>(scalar.value), scalar.length);
      event.style = style_of(scalar.style);
      events.push_back(std::move(event));
      return {};
    }
    case YAML_SEQUENCE_START_EVENT:
      event.kind = EventKind::sequence_start;
      event.flow = raw.data.sequence_start.style == YAML_FLOW_SEQUENCE_STYLE;
      return open(std::move(event), raw.data.sequence_start.anchor, raw.data.sequence_start.tag,
                  events);
    case YAML_MAPPING_START_EVENT:
      event.kind = EventKind::mapping_start;
      event.flow = raw.data.mapping_start.style == YAML_FLOW_MAPPING_STYLE;
      return open(std::move(event), raw.data.mapping_start.anchor, raw.data.mapping_start.tag,
                  events);
    case YAML_SEQUENCE_END_EVENT:
    case YAML_MAPPING_END_EVENT:
      --m_depth;
      event.kind = EventKind::collection_end;
      events.push_back(std::move(event));
      return {};
    case YAML_ALIAS_EVENT: {
      const auto anchor = m_anchors.find(text_of(raw.data.alias.anchor));
      if (anchor == m_anchors.end()) {
        return fail(SyntaxError{"unknown anchor", event.start, {}, {}});
      }
      event.kind = EventKind::alias;
      event.target = anchor->second;
      events.push_back(std::move(event));
      return {};
    }
    default:
      return {};
    }
  }

  Result<void, SyntaxError> open(Event event, const yaml_char_t* anchor, const yaml_char_t* tag,
                                 DocumentEvents& events) {
    if (m_depth >= k_max_depth) {
      return fail(SyntaxError{"recursion limit exceeded", event.start, {}, {}});
    }
    ++m_depth;
    remember_anchor(anchor, events.size());
    event.tag = text_of(tag);
    events.push_back(std::move(event));
    return {};
  }

  // An anchor is known from its node's first event on, so an alias inside the
  // node itself is a cycle; the replay limits turn that into an error.
  void remember_anchor(const yaml_char_t* anchor, std::size_t index) {
    if (anchor != nullptr) {
      m_anchors[text_of(anchor)] = index;
    }
  }

  SyntaxError parser_error() {
    SyntaxError error;
    error.problem = m_parser.problem != nullptr ? m_parser.problem : "out of memory";
    if (m_parser.error == YAML_READER_ERROR) {
      error.mark = m_positions.at_byte(m_parser.problem_offset);
      return error;
    }
    error.mark = m_positions.at(m_parser.problem_mark);
    if (m_parser.context != nullptr) {
      error.context = m_parser.context;
      error.context_mark = m_positions.at(m_parser.context_mark);
    }
    return error;
  }

  yaml_parser_t m_parser{};
  bool m_ready = false;
  bool m_finished = false;
  Positions m_positions;
  std::unordered_map<std::string, std::size_t> m_anchors;
  std::size_t m_depth = 0;
};

// The second pass: builds one document's tree from its events.
class TreeBuilder {
public:
  explicit TreeBuilder(const DocumentEvents& events) : m_events(events) {}

  Result<Node, SyntaxError> build() {
    std::size_t next = 0;
    while (!m_root && next < m_events.size()) {
      TRY_ASSIGN(next, step(next));
    }
    return m_root ? std::move(*m_root) : Node{};
  }

private:
  struct Frame {
    Node node;
    std::optional<Node> key; // a mapping's key waiting for its value
  };
  struct Replay {
    std::size_t resume; // the event after the alias
    std::size_t depth;  // open collections when the alias was met
    Mark alias;
  };

  // Handles the event at `index` and returns the index of the next one.
  Result<std::size_t, SyntaxError> step(std::size_t index) {
    const Event& event = m_events[index];
    if (event.kind == EventKind::alias) {
      m_replays.push_back(Replay{index + 1, m_frames.size(), event.start});
      return event.target;
    }
    if (event.kind == EventKind::collection_end) {
      Node node = std::move(m_frames.back().node);
      m_frames.pop_back();
      node.end = event.end;
      return complete(std::move(node), index + 1);
    }
    if (!m_replays.empty() && ++m_replayed > k_max_alias_nodes) {
      return fail(SyntaxError{"repetition limit exceeded", m_replays.front().alias, {}, {}});
    }
    Node node;
    node.start = event.start;
    node.end = event.end;
    node.tag = event.tag;
    node.flow = event.flow;
    if (event.kind == EventKind::scalar) {
      node.value = event.value;
      node.style = event.style;
      return complete(std::move(node), index + 1);
    }
    if (m_frames.size() >= k_max_depth) {
      const Mark place = m_replays.empty() ? event.start : m_replays.front().alias;
      return fail(SyntaxError{"recursion limit exceeded", place, {}, {}});
    }
    node.kind = event.kind == EventKind::sequence_start ? NodeKind::sequence : NodeKind::mapping;
    m_frames.push_back(Frame{std::move(node), std::nullopt});
    return index + 1;
  }

  // Places a finished node in its parent; a finished replayed node returns to
  // the event after its alias.
  std::size_t complete(Node node, std::size_t next) {
    attach(std::move(node));
    while (!m_replays.empty() && m_replays.back().depth == m_frames.size()) {
      next = m_replays.back().resume;
      m_replays.pop_back();
    }
    return next;
  }

  void attach(Node node) {
    if (m_frames.empty()) {
      m_root = std::move(node);
      return;
    }
    Frame& parent = m_frames.back();
    if (parent.node.kind == NodeKind::sequence) {
      parent.node.items.push_back(std::move(node));
    } else if (!parent.key) {
      parent.key = std::move(node);
    } else {
      parent.node.entries.emplace_back(std::move(*parent.key), std::move(node));
      parent.key.reset();
    }
  }

  const DocumentEvents& m_events;
  std::vector<Frame> m_frames;
  std::vector<Replay> m_replays;
  std::size_t m_replayed = 0;
  std::optional<Node> m_root;
};

bool is_one_of(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words) {
    if (text == word) {
      return true;
    }
  }
  return false;
}

bool is_null(std::string_view text) {
  return is_one_of(text, {"", "~", "null", "Null", "NULL"});
}

bool is_boolean(std::string_view text) {
  return is_one_of(text, {"true", "True", "TRUE", "false", "False", "FALSE"});
}

bool all_digits(std::string_view text, std::string_view digits) {
  return !text.empty() && text.find_first_not_of(digits) == std::string_view::npos;
}

constexpr std::string_view k_decimal_digits = "0123456789";

std::string_view without_sign(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    text.remove_prefix(1);
  }
  return text;
}

bool is_integer(std::string_view text) {
  if (text.starts_with("0o")) {
    return all_digits(text.substr(2), "01234567");
  }
  if (text.starts_with("0x")) {
    return all_digits(text.substr(2), "0123456789abcdefABCDEF");
  }
  return all_digits(without_sign(text), k_decimal_digits);
}

std::size_t count_digits(std::string_view text) {
  const std::size_t end = text.find_first_not_of(k_decimal_digits);
  return end == std::string_view::npos ? text.size() : end;
}

// [-+]? ( \.[0-9]+ | [0-9]+ ( \.[0-9]* )? ) ( [eE] [-+]? [0-9]+ )?, and the
// infinity and not-a-number words.
bool is_float(std::string_view text) {
  if (is_one_of(text, {".nan", ".NaN", ".NAN"})) {
    return true;
  }
  std::string_view rest = without_sign(text);
  if (is_one_of(rest, {".inf", ".Inf", ".INF"})) {
    return true;
  }
  const std::size_t whole = count_digits(rest);
  rest.remove_prefix(whole);
  std::size_t fraction = 0;
  if (rest.starts_with('.')) {
    rest.remove_prefix(1);
    fraction = count_digits(rest);
    rest.remove_prefix(fraction);
  }
  if (whole == 0 && fraction == 0) {
    return false;
  }
  if (rest.empty()) {
    return true;
  }
  if (rest.front() != 'e' && rest.front() != 'E') {
    return false;
  }
  return all_digits(without_sign(rest.substr(1)), k_decimal_digits);
}

ScalarType plain_type(std::string_view text) {
  if (is_null(text)) {
    return ScalarType::null;
  }
  if (is_boolean(text)) {
    return ScalarType::boolean;
  }
  if (is_integer(text)) {
    return ScalarType::integer;
  }
  if (is_float(text)) {
    return ScalarType::floating;
  }
  return ScalarType::string;
}

// A standard tag whose content does not fit its type leaves the scalar a string,
// so callers never meet, say, an integer they cannot read.
std::optional<ScalarType> tagged_type(const Node& scalar) {
  if (!scalar.tag.starts_with(k_tag_prefix)) {
    return scalar.tag == "!" ? std::optional(ScalarType::string) : std::nullopt;
  }
  const std::string_view name = std::string_view(scalar.tag).substr(k_tag_prefix.size());
  const std::string_view text = scalar.value;
  if (name == "null" && is_null(text)) {
    return ScalarType::null;
  }
  if (name == "bool" && is_boolean(text)) {
    return ScalarType::boolean;
  }
  if (name == "int" && is_integer(text)) {
    return ScalarType::integer;
  }
  if (name == "float" && (is_float(text) || is_integer(text))) {
    return ScalarType::floating;
  }
  const bool standard = is_one_of(name, {"str", "null", "bool", "int", "float"});
  return standard ? std::optional(ScalarType::string) : std::nullopt;
}

} // namespace

ScalarType scalar_type(const Node& scalar) {
  if (auto tagged = tagged_type(scalar)) {
    return *tagged;
  }
  if (scalar.style != ScalarStyle::plain) {
    return ScalarType::string;
  }
  return plain_type(scalar.value);
}

Result<std::vector<Node>, SyntaxError> read_documents(std::string_view text, bool first_only) {
  EventReader reader(text);
  std::vector<Node> documents;
  for (;;) {
    TRY_ASSIGN(const std::optional<DocumentEvents> events, reader.next_document());
    if (!events) {
      return documents;
    }
    TRY_ASSIGN(Node tree, TreeBuilder(*events).build());
    documents.push_back(std::move(tree));
    if (first_only) {
      return documents;
    }
  }
}

bool has_aliases(std::string_view text) {
  EventReader reader(text);
  for (;;) {
    auto events = reader.next_document();
    if (!events || !*events) {
      return false;
    }
    for (const Event& event : **events) {
      if (event.kind == EventKind::alias) {
        return true;
      }
    }
  }
}

std::string position_suffix(const Mark& mark) {
  if (mark.line == 1 && mark.column == 1) {
    return "";
  }
  return " at line " + std::to_string(mark.line) + " column " + std::to_string(mark.column);
}

namespace {

std::string unicode_escape(unsigned code_point) {
  std::array<char, 8> digits{};
  auto written = std::to_chars(digits.data(), digits.data() + digits.size(), code_point, 16);
  return "\\u{" + std::string(digits.data(), written.ptr) + "}";
}

} // namespace

std::string quoted_text(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0U;
    switch (byte) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\0':
      out += "\\0";
      break;
    default:
      if (byte < 0x20U || byte == 0x7FU) {
        out += unicode_escape(byte);
      } else if (byte == 0xC2U && next >= 0x80U && next <= 0x9FU) { // C1 control characters
        out += unicode_escape(next);
        ++i;
      } else {
        out += text[i];
      }
    }
  }
  return out + "\"";
}

std::string SyntaxError::display() const {
  std::string text = problem + position_suffix(mark);
  if (!context.empty()) {
    text += ", " + context;
    const bool same_place = context_mark.line == mark.line && context_mark.column == mark.column;
    text += same_place ? "" : position_suffix(context_mark);
  }
  return text;
}

} // namespace quillstead::yaml
