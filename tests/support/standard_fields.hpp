#pragma once

// Standards and their graph for unit tests, written as the few fields a test cares about; the
// title, rule and path follow from the id.

#include "graph.hpp"
#include "standard.hpp"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace quillstead {

struct StandardFields {
  std::string id;
  std::vector<std::string> keywords = {};
  std::vector<std::string> paths = {};
  bool must_read = false;
  std::vector<std::string> supersedes = {};
  std::vector<std::string> relates_to = {};
};

inline Standard make_standard(const StandardFields& fields) {
  Standard standard;
  standard.id = fields.id;
  standard.title = "Title of " + fields.id;
  standard.selectors = {fields.keywords, fields.paths};
  standard.must_read = fields.must_read;
  standard.supersedes = fields.supersedes;
  standard.relates_to = fields.relates_to;
  standard.rule = "Rule of " + fields.id + ".";
  standard.path = "standards/" + fields.id + ".md";
  return standard;
}

inline std::vector<Standard> make_standards(const std::vector<StandardFields>& all_fields) {
  std::vector<Standard> standards;
  for (const StandardFields& fields : all_fields) {
    standards.push_back(make_standard(fields));
  }
  return standards;
}

// The graph of the standards; a test that gives a list build_graph refuses
// fails, and goes on with the empty graph.
inline StandardGraph make_graph(const std::vector<StandardFields>& all_fields) {
  auto graph = build_graph(make_standards(all_fields));
  if (!graph) {
    ADD_FAILURE() << "build_graph failed: " << graph.error().message;
    return std::move(*build_graph({}));
  }
  return std::move(*graph);
}

} // namespace quillstead
