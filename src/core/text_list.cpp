/*
 * Builds TextLists in two ways. Owned strings move into a shared vector that m_texts views. Static
 * texts are viewed directly, with no owner.
 */
#include "text_list.hpp"

namespace quillstead {

TextList::TextList(std::vector<std::string> owned)
    : m_owned(std::make_shared<const std::vector<std::string>>(std::move(owned))) {
  m_texts.assign(m_owned->begin(), m_owned->end());
}

TextList::TextList(std::initializer_list<std::string> owned)
    : TextList(std::vector<std::string>(owned)) {}

TextList TextList::of_static(std::vector<std::string_view> texts) {
  TextList list;
  list.m_texts = std::move(texts);
  return list;
}

} // namespace quillstead
