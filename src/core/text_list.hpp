#pragma once

// A list of short texts from a document's front matter (its keywords, its path
// globs). A repository's documents own theirs; the built-in catalog's refer to
// the program's own static text, so that loading the catalog, which every hook
// run does, copies none of its many keywords.

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillstead {

class TextList {
public:
  using const_iterator = std::vector<std::string_view>::const_iterator;
  using iterator = const_iterator;
  using value_type = std::string_view;

  TextList() = default;
  TextList(std::vector<std::string> owned); // NOLINT(google-explicit-constructor): a list of texts
  TextList(std::initializer_list<std::string> owned);

  // Texts that live as long as the program (static data): referred to, not copied.
  static TextList of_static(std::vector<std::string_view> texts);

  const_iterator begin() const { return m_texts.begin(); }
  const_iterator end() const { return m_texts.end(); }
  std::size_t size() const { return m_texts.size(); }
  bool empty() const { return m_texts.empty(); }
  std::string_view operator[](std::size_t index) const { return m_texts[index]; }

  // The texts as owned strings, for the few callers that need them.
  std::vector<std::string> strings() const { return {m_texts.begin(), m_texts.end()}; }

  friend bool operator==(const TextList& a, const TextList& b) { return a.m_texts == b.m_texts; }

private:
  // Owned texts are shared by the copies of a list, which refer to them.
  std::shared_ptr<const std::vector<std::string>> m_owned;
  std::vector<std::string_view> m_texts;
};

} // namespace quillstead
