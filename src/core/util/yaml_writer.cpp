#include "yaml_writer.hpp"

#include "file_io.hpp"
#include "utf8.hpp"

#include <map>
#include <set>
#include <yaml.h>

namespace quillstead::yaml {
namespace {

// A scalar written without quotes must read back as the same kind of value;
// a string that would read as a number, boolean or null gets quoted.
bool plain_reads_back(const Node& scalar) {
  Node plain;
  plain.kind = NodeKind::scalar;
  plain.value = scalar.value;
  plain.style = ScalarStyle::plain;
  return scalar_type(plain) == scalar_type(scalar);
}

// Tags that carry meaning; "!" only forces a string, which quoting also does.
bool has_explicit_tag(const Node& node) {
  return !node.tag.empty() && node.tag != "!";
}

yaml_char_t* bytes(const std::string& text) {
  return reinterpret_cast<yaml_char_t*>(const_cast<char*>(text.c_str()));
}

int append_output(void* data, unsigned char* buffer, size_t size) {
  static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(buffer), size);
  return 1;
}

// libyaml writes characters beyond U+FFFF as \U escapes in double quotes. Each
// such character is swapped for a private-use character (U+E000 to U+EFFF, which
// libyaml writes raw) that the document does not contain, and swapped back in
// the output, so the text keeps them as UTF-8.
class SupplementarySwap {
public:
  explicit SupplementarySwap(const Node& document) {
    std::set<std::string> found;
    std::set<std::string> taken;
    collect(document, found, taken);
    auto next = found.begin();
    for (char32_t code = 0xE000; code <= 0xEFFF && next != found.end(); ++code) {
      std::string placeholder = encode_private_use(code);
      if (!taken.contains(placeholder)) {
        m_hidden.emplace(*next, placeholder);
        m_restored.emplace(std::move(placeholder), *next);
        ++next;
      }
    }
  }

  std::string hide(const std::string& text) const { return swap(text, 0xF0, 4, m_hidden); }
  std::string restore(const std::string& text) const { return swap(text, 0xEE, 3, m_restored); }

private:
  static std::string encode_private_use(char32_t code) {
    return {static_cast<char>(0xEE), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
            static_cast<char>(0x80 | (code & 0x3F))};
  }

  static void scan(const std::string& text, std::set<std::string>& found,
                   std::set<std::string>& taken) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte >= 0xF0 && i + 4 <= text.size()) {
        found.insert(text.substr(i, 4));
      } else if (byte == 0xEE && i + 3 <= text.size()) {
        taken.insert(text.substr(i, 3));
      }
    }
  }

  static void collect(const Node& node, std::set<std::string>& found,
                      std::set<std::string>& taken) {
    scan(node.value, found, taken);
    scan(node.tag, found, taken);
    for (const Node& item : node.items) {
      collect(item, found, taken);
    }
    for (const auto& [key, value] : node.entries) {
      collect(key, found, taken);
      collect(value, found, taken);
    }
  }

  // Replaces each character with the given lead byte and length found in the map.
  static std::string swap(const std::string& text, unsigned char lead, std::size_t length,
                          const std::map<std::string, std::string>& replacements) {
    if (replacements.empty()) {
      return text;
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
      if (static_cast<unsigned char>(text[i]) == lead && i + length <= text.size()) {
        const auto found = replacements.find(text.substr(i, length));
        if (found != replacements.end()) {
          out += found->second;
          i += length;
          continue;
        }
      }
      out += text[i];
      ++i;
    }
    return out;
  }

  std::map<std::string, std::string> m_hidden;
  std::map<std::string, std::string> m_restored;
};

class Emitter {
public:
  explicit Emitter(const Node& document) : m_swap(document) {
    yaml_emitter_initialize(&m_emitter);
    yaml_emitter_set_output(&m_emitter, append_output, &m_output);
    yaml_emitter_set_unicode(&m_emitter, 1);
    yaml_emitter_set_indent(&m_emitter, 2);
    yaml_emitter_set_width(&m_emitter, -1);
  }
  Emitter(const Emitter&) = delete;
  Emitter& operator=(const Emitter&) = delete;
  ~Emitter() { yaml_emitter_delete(&m_emitter); }

  Result<void> emit(yaml_event_t& event, bool initialized) {
    if (!initialized) {
      return fail(Error{"cannot create a YAML event"});
    }
    if (!yaml_emitter_emit(&m_emitter, &event)) {
      const char* problem = m_emitter.problem;
      return fail(Error{problem != nullptr ? problem : "cannot write YAML"});
    }
    return {};
  }

  std::string hide(const std::string& text) const { return m_swap.hide(text); }
  std::string take_output() const { return m_swap.restore(m_output); }

private:
  SupplementarySwap m_swap;
  yaml_emitter_t m_emitter{};
  std::string m_output;
};

Result<void> emit_node(Emitter& emitter, const Node& node);

// libyaml loops or corrupts memory on malformed UTF-8, so it never sees any.
Result<void> check_utf8(const Node& node) {
  if (!utf8::is_valid(node.value) || !utf8::is_valid(node.tag)) {
    return fail(Error{"cannot write a YAML scalar or tag that is not valid UTF-8"});
  }
  return {};
}

Result<void> emit_scalar(Emitter& emitter, const Node& node) {
  std::string value = emitter.hide(node.value);
  const auto length = static_cast<int>(value.size());
  yaml_event_t event;
  if (has_explicit_tag(node)) {
    // A tag the reader does not know leaves the type to the style, so such a
    // scalar keeps its quotes when it was quoted.
    Node plain = node;
    plain.style = ScalarStyle::plain;
    const auto style = scalar_type(plain) == scalar_type(node) ? YAML_ANY_SCALAR_STYLE
                                                               : YAML_SINGLE_QUOTED_SCALAR_STYLE;
    std::string tag = node.tag;
    const bool made = yaml_scalar_event_initialize(&event, nullptr, bytes(tag), bytes(value),
                                                   length, 0, 0, style);
    return emitter.emit(event, made);
  }
  // Without the plain form the emitter falls back to single or double quotes.
  const int plain_allowed = plain_reads_back(node) ? 1 : 0;
  const bool made = yaml_scalar_event_initialize(&event, nullptr, nullptr, bytes(value), length,
                                                 plain_allowed, 1, YAML_ANY_SCALAR_STYLE);
  return emitter.emit(event, made);
}

Result<void> emit_sequence(Emitter& emitter, const Node& node) {
  std::string tag = has_explicit_tag(node) ? node.tag : std::string();
  const int implicit = tag.empty() ? 1 : 0;
  const auto style = node.items.empty() ? YAML_FLOW_SEQUENCE_STYLE : YAML_BLOCK_SEQUENCE_STYLE;
  yaml_event_t event;
  bool made = yaml_sequence_start_event_initialize(
      &event, nullptr, tag.empty() ? nullptr : bytes(tag), implicit, style);
  if (auto started = emitter.emit(event, made); !started) {
    return started;
  }
  for (const Node& item : node.items) {
    if (auto written = emit_node(emitter, item); !written) {
      return written;
    }
  }
  made = yaml_sequence_end_event_initialize(&event);
  return emitter.emit(event, made);
}

// A null written as nothing at all.
bool is_empty_null(const Node& node) {
  return node.kind == NodeKind::scalar && node.value.empty() &&
         scalar_type(node) == ScalarType::null;
}

Result<void> emit_mapping(Emitter& emitter, const Node& node) {
  std::string tag = has_explicit_tag(node) ? node.tag : std::string();
  const int implicit = tag.empty() ? 1 : 0;
  const auto style = node.entries.empty() ? YAML_FLOW_MAPPING_STYLE : YAML_BLOCK_MAPPING_STYLE;
  yaml_event_t event;
  bool made = yaml_mapping_start_event_initialize(
      &event, nullptr, tag.empty() ? nullptr : bytes(tag), implicit, style);
  if (auto started = emitter.emit(event, made); !started) {
    return started;
  }
  for (const auto& [key, value] : node.entries) {
    if (auto written = emit_node(emitter, key); !written) {
      return written;
    }
    if (auto written = emit_node(emitter, value); !written) {
      return written;
    }
  }
  made = yaml_mapping_end_event_initialize(&event);
  return emitter.emit(event, made);
}

// The reader bounds the nesting depth of every tree it builds, which bounds
// this recursion too.
Result<void> emit_node(Emitter& emitter, const Node& node) {
  if (auto checked = check_utf8(node); !checked) {
    return checked;
  }
  switch (node.kind) {
  case NodeKind::scalar:
    return emit_scalar(emitter, node);
  case NodeKind::sequence:
    return emit_sequence(emitter, node);
  case NodeKind::mapping:
    return emit_mapping(emitter, node);
  }
  return {};
}

} // namespace

Result<std::string> write_document(const Node& document) {
  Emitter emitter(document);
  yaml_event_t event;
  bool made = yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING);
  TRY(emitter.emit(event, made));
  // A document that is only an empty scalar would otherwise be written as no
  // text at all, which reads back as no document.
  const int implicit_start = is_empty_null(document) ? 0 : 1;
  made = yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, implicit_start);
  TRY(emitter.emit(event, made));
  TRY(emit_node(emitter, document));
  made = yaml_document_end_event_initialize(&event, 1);
  TRY(emitter.emit(event, made));
  made = yaml_stream_end_event_initialize(&event);
  TRY(emitter.emit(event, made));
  return emitter.take_output();
}

} // namespace quillstead::yaml
