#include "closest_name.hpp"

#include <algorithm>
#include <vector>

namespace quillstead::closest_name {
namespace {

// Letters in one case and "_" as "-": the differences a typo of a known
// name most often has, which should not count against it.
char folded(char c) {
  if (c >= 'A' && c <= 'Z') {
    return static_cast<char>(c - 'A' + 'a');
  }
  return c == '_' ? '-' : c;
}

// Edits between the folded texts, with a swap of two neighbours as one edit
// (the optimal string alignment distance).
std::size_t edit_distance(std::string_view a, std::string_view b) {
  const std::size_t columns = b.size() + 1;
  std::vector<std::size_t> before_previous(columns);
  std::vector<std::size_t> previous(columns);
  std::vector<std::size_t> current(columns);
  for (std::size_t j = 0; j < columns; ++j) {
    previous[j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j < columns; ++j) {
      const bool same = folded(a[i - 1]) == folded(b[j - 1]);
      current[j] =
          std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) &&
          folded(a[i - 2]) == folded(b[j - 1])) {
        current[j] = std::min(current[j], before_previous[j - 2] + 1);
      }
    }
    before_previous.swap(previous);
    previous.swap(current);
  }
  return previous[b.size()];
}

std::size_t allowed_edits(std::string_view name) {
  if (name.size() <= 4) {
    return 1;
  }
  return name.size() <= 8 ? 2 : 3;
}

} // namespace

std::optional<std::string_view> find(std::string_view typed,
                                     std::span<const std::string_view> known) {
  if (std::find(known.begin(), known.end(), typed) != known.end()) {
    return std::nullopt;
  }
  std::optional<std::string_view> best;
  std::size_t best_distance = 0;
  for (std::string_view name : known) {
    const std::size_t distance = edit_distance(typed, name);
    if (distance <= allowed_edits(name) && (!best || distance < best_distance)) {
      best = name;
      best_distance = distance;
    }
  }
  if (!best && typed.size() >= 3) {
    // A name typed short, as "claude" for "claude-code".
    const auto longer = std::find_if(known.begin(), known.end(), [&](std::string_view name) {
      return name.size() > typed.size() && edit_distance(typed, name.substr(0, typed.size())) == 0;
    });
    if (longer != known.end()) {
      best = *longer;
    }
  }
  return best;
}

std::string did_you_mean(std::string_view typed, std::span<const std::string_view> known) {
  const auto name = find(typed, known);
  return name ? "did you mean `" + std::string(*name) + "`?" : std::string();
}

} // namespace quillstead::closest_name
