#include "adapters/context_limit.hpp"

#include "util/utf8.hpp"

#include <algorithm>
#include <span>
#include <vector>

// An answer over the limit keeps its items in order while they fit and drops
// the rest, from the first item that does not fit to the end, even where a
// later, shorter item would still fit. Cutting at one point keeps the answer
// in its order, makes the same items give the same text, and leaves a heading
// only with an item under it (each item carries the heading or blank line in
// front of it). Below the kept items, after a blank line, one closing line
// names what was left out, and the cut is made early enough for it to fit.
// The closing line names every item left out, or, when that would take more
// than a tenth of the limit, those that fit in that tenth, in order, and then
// counts the rest: a long list of names must not crowd out the standards.

namespace quillstead::adapters {

namespace {

constexpr std::string_view k_left_out =
    "Left out to stay within the agent's 10,000-character limit: ";
constexpr std::string_view k_before_closing_line = "\n\n";
constexpr std::size_t k_closing_line_room = k_agent_context_limit / 10;
constexpr std::string_view k_skills_place = "among the agent's installed skills.";

using Items = std::span<const ContextItem>;

std::size_t units(std::string_view text) {
  return utf8::count_utf16_units(text);
}

// Where to see what was left out, after the list of names.
std::string how_to_see(Items left_out, std::string_view standards_command) {
  bool standards = false;
  bool skills = false;
  for (const ContextItem& item : left_out) {
    (item.is_skill ? skills : standards) = true;
  }
  if (!skills) {
    return ". See them with: " + std::string(standards_command);
  }
  if (!standards) {
    return ". They are " + std::string(k_skills_place);
  }
  return ". See the standards with: " + std::string(standards_command) + "; the skills are " +
         std::string(k_skills_place);
}

std::string count_of_the_rest(std::size_t named, std::size_t rest) {
  if (rest == 0) {
    return {};
  }
  return named == 0 ? std::to_string(rest) + " item(s)" : " and " + std::to_string(rest) + " more";
}

// The closing line, naming as many of the items as fit within its room. It is
// longer than the room only if the command is.
std::string closing_line(Items left_out, std::string_view standards_command) {
  const std::string tail = how_to_see(left_out, standards_command);
  const std::size_t fixed = units(k_left_out) + units(tail);
  std::string names;
  std::size_t names_units = 0;
  std::size_t named = 0;
  for (const ContextItem& item : left_out) {
    const std::size_t longer = names_units + (named > 0 ? 2 : 0) + units(item.key);
    const std::size_t rest = units(count_of_the_rest(named + 1, left_out.size() - named - 1));
    if (fixed + longer + rest > k_closing_line_room) {
      break;
    }
    if (named > 0) {
      names += ", ";
    }
    names += item.key;
    names_units = longer;
    ++named;
  }
  return std::string(k_left_out) + names + count_of_the_rest(named, left_out.size() - named) + tail;
}

std::string joined(Items items) {
  std::string text;
  for (const ContextItem& item : items) {
    text += item.text;
  }
  return text;
}

} // namespace

FittedContext fit_context(Items items, std::string_view standards_command) {
  // Units of the first k items, for each k.
  std::vector<std::size_t> leading_units{0};
  for (const ContextItem& item : items) {
    leading_units.push_back(leading_units.back() + units(item.text));
  }
  if (leading_units.back() <= k_agent_context_limit) {
    return {joined(items), items.size()};
  }
  const Items all = items;
  // From the longest run of leading items that fits on its own, shorter runs
  // until the closing line fits below it too.
  const auto fitting =
      std::upper_bound(leading_units.begin(), leading_units.end(), k_agent_context_limit);
  for (auto kept = static_cast<std::size_t>(fitting - leading_units.begin()); kept-- > 1;) {
    const std::string note = closing_line(all.subspan(kept), standards_command);
    if (leading_units[kept] + units(k_before_closing_line) + units(note) <= k_agent_context_limit) {
      return {joined(all.first(kept)) + std::string(k_before_closing_line) + note, kept};
    }
  }
  return {closing_line(all, standards_command), 0};
}

} // namespace quillstead::adapters
