#include "selection.hpp"

#include "selectors.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quillstead {

namespace {

// Why a document is selected; the texts point into the document and the query.
struct Match {
  enum class Cause { must_read, keyword, path };
  Cause cause = Cause::must_read;
  std::string_view keyword_or_glob;
  const std::string* path = nullptr;
  std::optional<std::string_view> keyword_form; // another form of the keyword that the prompt used
};

std::string reason_text(const Match& match) {
  switch (match.cause) {
  case Match::Cause::must_read:
    break;
  case Match::Cause::keyword:
    if (match.keyword_form) {
      return "keyword `" + std::string(match.keyword_or_glob) + "` (as `" +
             std::string(*match.keyword_form) + "`)";
    }
    return "keyword `" + std::string(match.keyword_or_glob) + "`";
  case Match::Cause::path:
    return "path `" + std::string(match.keyword_or_glob) + "` matched `" + *match.path + "`";
  }
  return "must-read";
}

// What a glob can tell of a path without reading it: the characters it holds
// (glob::character_bits) and its last character.
struct PathShape {
  std::uint64_t bits = 0;
  char last = '\0';
  bool operator==(const PathShape&) const = default;
  bool operator<(const PathShape& other) const {
    return bits != other.bits ? bits < other.bits : last < other.last;
  }
};

// The first path, in the order given, that one of the globs matches, with the
// first glob that matches it. Glob by glob, so that each is looked up once
// however many paths a tool call names: a glob only needs to try the paths
// before the best match found so far.
//
// A glob is compiled only once a path passes the checks that need no
// compiling: the characters the path holds (`path_bits`, one entry per path)
// and the plain text the glob begins and ends with.
// `distinct_shapes` holds each shape of the paths once, so that a glob that no
// path's characters and last character allow is passed over without looking at any path.
std::optional<Match> first_path_match(std::span<const std::string> paths,
                                      std::span<const std::uint64_t> path_bits,
                                      std::span<const PathShape> distinct_shapes,
                                      const TextList& globs) {
  std::optional<Match> best;
  std::size_t best_index = paths.size();
  if (paths.empty()) {
    return best; // no glob is looked at for a prompt alone
  }
  for (const std::string_view pattern : globs) {
    const std::uint64_t needed = glob::required_character_bits(pattern);
    const glob::PlainEnds ends = glob::plain_ends(pattern);
    const std::string_view end = ends.end;
    if (std::none_of(distinct_shapes.begin(), distinct_shapes.end(), [&](const PathShape& shape) {
          return (shape.bits & needed) == needed && (end.empty() || shape.last == end.back());
        })) {
      continue;
    }
    std::shared_ptr<const glob::Pattern> glob;
    for (std::size_t i = 0; i < best_index; ++i) {
      if ((path_bits[i] & needed) != needed || !ends.may_match(paths[i])) {
        continue;
      }
      if (!glob && !(glob = compiled_glob(pattern))) {
        break; // a glob that does not compile never matches
      }
      if (glob->matches(paths[i])) {
        best = Match{Match::Cause::path, pattern, &paths[i], std::nullopt};
        best_index = i;
      }
    }
    if (best_index == 0) {
      break;
    }
  }
  return best;
}

// The query with its prompt prepared once for all documents, not once per document.
struct PreparedQuery {
  explicit PreparedQuery(const SelectionQuery& given) : query(given) {
    if (given.prompt) {
      prompt.emplace(*given.prompt, given.keyword_forms);
    }
    path_bits.reserve(given.paths.size());
    for (const std::string& path : given.paths) {
      path_bits.push_back(glob::character_bits(path));
    }
    for (std::size_t i = 0; i < given.paths.size(); ++i) {
      const std::string& path = given.paths[i];
      path_shapes.push_back(PathShape{path_bits[i], path.empty() ? '\0' : path.back()});
    }
    std::sort(path_shapes.begin(), path_shapes.end());
    path_shapes.erase(std::unique(path_shapes.begin(), path_shapes.end()), path_shapes.end());
  }

  const SelectionQuery& query;
  std::vector<std::uint64_t> path_bits; // glob::character_bits of each path
  std::vector<PathShape> path_shapes;   // each shape of the paths once
  std::optional<KeywordPrompt> prompt;
};

std::optional<Match> selectors_match(const Selectors& selectors, const PreparedQuery& query) {
  if (query.prompt) {
    if (const auto found = first_keyword_match(*query.prompt, selectors.keywords)) {
      return Match{Match::Cause::keyword, *found->keyword, nullptr, found->as_form};
    }
  }
  return first_path_match(query.query.paths, query.path_bits, query.path_shapes, selectors.paths);
}

std::optional<Match> standard_match(const Standard& standard, const PreparedQuery& query) {
  if (standard.must_read && query.query.must_read != MustRead::by_selectors) {
    return query.query.must_read == MustRead::always ? std::optional<Match>(Match{}) : std::nullopt;
  }
  return selectors_match(standard.selectors, query);
}

// Calls `selected(standard, reason)` for each standard the query selects, in
// their order. Whether one is superseded is asked only of the matches.
template <typename IsSuperseded, typename Selected>
void for_each_selected(std::span<const Standard> standards, const PreparedQuery& query,
                       IsSuperseded&& is_superseded, Selected&& selected) {
  for (const Standard& standard : standards) {
    if (const auto match = standard_match(standard, query)) {
      if (!is_superseded(standard)) {
        selected(standard, reason_text(*match));
      }
    }
  }
}

} // namespace

SelectionQuery session_start_query() {
  return SelectionQuery{std::nullopt, {}, MustRead::always, KeywordForms::exact};
}

SelectionQuery prompt_query(std::optional<std::string_view> prompt, KeywordForms forms) {
  return SelectionQuery{prompt, {}, MustRead::by_selectors, forms};
}

SelectionQuery tool_use_query(std::span<const std::string> paths) {
  return SelectionQuery{std::nullopt, paths, MustRead::never, KeywordForms::exact};
}

SelectionQuery hook_query(AdapterHookEvent event, std::optional<std::string_view> prompt,
                          std::span<const std::string> paths, KeywordForms forms) {
  switch (event) {
  case AdapterHookEvent::session_start:
    return session_start_query();
  case AdapterHookEvent::pre_tool_use:
    return tool_use_query(paths);
  case AdapterHookEvent::user_prompt_submit:
    break;
  }
  return prompt_query(prompt, forms);
}

Selection select_documents(const StandardGraph& graph, std::span<const Skill> skills,
                           const SelectionQuery& query) {
  const PreparedQuery prepared(query);
  Selection selection;
  for_each_selected(
      graph.standards(), prepared,
      [&](const Standard& standard) { return graph.is_superseded(standard.id); },
      [&](const Standard& standard, std::string reason) {
        selection.standards.push_back({to_resolved(graph, standard), std::move(reason)});
      });
  for (const Skill& skill : skills) {
    if (const auto match = selectors_match(skill.selectors, prepared)) {
      selection.skills.push_back({to_resolved_skill(skill), reason_text(*match)});
    }
  }
  return selection;
}

std::vector<ChosenStandard> select_standards(std::span<const Standard> standards,
                                             const SelectionQuery& query) {
  const auto superseded = superseded_ids(standards);
  std::vector<ChosenStandard> chosen;
  for_each_selected(
      standards, PreparedQuery(query),
      [&](const Standard& standard) { return superseded.contains(standard.id); },
      [&](const Standard& standard, std::string reason) {
        chosen.push_back({&standard, std::move(reason)});
      });
  return chosen;
}

std::vector<ResolvedStandard> resolved_standards(std::vector<ExplainedStandard> standards) {
  std::vector<ResolvedStandard> resolved;
  resolved.reserve(standards.size());
  for (ExplainedStandard& explained : standards) {
    resolved.push_back(std::move(explained.standard));
  }
  return resolved;
}

std::vector<ResolvedSkill> resolved_skills(std::vector<ExplainedSkill> skills) {
  std::vector<ResolvedSkill> resolved;
  resolved.reserve(skills.size());
  for (ExplainedSkill& explained : skills) {
    resolved.push_back(std::move(explained.skill));
  }
  return resolved;
}

} // namespace quillstead
