// Compiles the built-in catalog at build time: reads every suite folder under
// CATALOG, parses each of its standard and skill documents with the program's
// own parsers, and writes a C++ source that holds the suites, the documents'
// text and their parsed records as static data (compiled_catalog.hpp), so that
// the program never parses its own catalog at run time. A document that does
// not parse, or a suite whose lists and files disagree, fails the build with
// a message that names the file.
//
//   catalog_compiler OUTPUT CATALOG
//
// A suite folder is named by its pin ("recommended@2") and holds:
//   standards.txt             the suite's standard ids, one a line, in suite order
//   skills.txt                its skill names, the same way
//   standards/<id>.md         one document per listed standard
//   skills/<name>/SKILL.md    one document per listed skill
// OUTPUT is written only when its text changes, so that an unchanged catalog
// compiles nothing again.

#include "catalog_source.hpp"
#include "skill.hpp"
#include "standard.hpp"
#include "util/file_io.hpp"
#include "util/result.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillstead {
namespace {

namespace fs = std::filesystem;

// A problem with one file of the catalog, relative to the catalog folder.
struct CatalogProblem {
  std::string file;
  std::string message;
};

template <typename T> using Checked = Result<T, CatalogProblem>;

CatalogProblem problem(const std::string& file, std::string message) {
  return CatalogProblem{file, std::move(message)};
}

// The non-empty lines of a suite's list file, each an id.
Checked<std::vector<std::string>> read_id_list(const fs::path& catalog, const std::string& file) {
  auto text = file_io::read_text_file(catalog / file);
  if (!text) {
    return fail(problem(file, text.error().message));
  }
  std::vector<std::string> ids;
  std::set<std::string> seen;
  std::size_t at = 0;
  while (at < text->size()) {
    std::size_t end = text->find('\n', at);
    end = end == std::string::npos ? text->size() : end;
    const std::string id = text->substr(at, end - at);
    at = end + 1;
    if (id.empty()) {
      continue;
    }
    if (id.find_first_of("/\\ \t\r") != std::string::npos || id == "." || id == "..") {
      return fail(problem(file, "not an id: \"" + id + "\""));
    }
    if (!seen.insert(id).second) {
      return fail(problem(file, "\"" + id + "\" is listed twice"));
    }
    ids.push_back(id);
  }
  return ids;
}

// The ids that files of the form <folder>/<id><suffix> give, sorted.
std::set<std::string> ids_on_disk(const fs::path& folder, std::string_view suffix) {
  std::set<std::string> ids;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (suffix == "/SKILL.md") {
      if (entry.is_directory()) {
        ids.insert(name);
      }
    } else if (name.size() > suffix.size() && name.ends_with(suffix)) {
      ids.insert(name.substr(0, name.size() - suffix.size()));
    }
  }
  return ids;
}

// Every document on disk is listed, so that none is forgotten by the suite.
Checked<void> check_all_listed(const fs::path& suite_folder, const std::string& pin,
                               const std::vector<std::string>& listed, const std::string& kind,
                               std::string_view suffix) {
  const std::set<std::string> listed_ids(listed.begin(), listed.end());
  for (const std::string& id : ids_on_disk(suite_folder / kind, suffix)) {
    if (!listed_ids.contains(id)) {
      return fail(problem(pin + "/" + kind + "/" + id + std::string(suffix),
                          "not listed in " + pin + "/" + kind + ".txt"));
    }
  }
  return {};
}

Checked<void> add_standard(CatalogSource& source, const fs::path& catalog, const std::string& pin,
                           const std::string& id) {
  // The record's path is relative to the suite folder: that is what users see.
  const std::string relative = "standards/" + id + ".md";
  const std::string file = pin + "/" + relative;
  auto text = file_io::read_text_file(catalog / file);
  if (!text) {
    return fail(problem(file, text.error().message));
  }
  auto standard = parse_standard(*text, relative);
  if (!standard) {
    return fail(problem(file, standard.error().display()));
  }
  if (standard->id != id) {
    return fail(problem(file, "its id is \"" + standard->id + "\", not \"" + id + "\""));
  }
  source.add_standard(*text, *standard);
  return {};
}

Checked<void> add_skill(CatalogSource& source, const fs::path& catalog, const std::string& pin,
                        const std::string& id) {
  const std::string relative = "skills/" + id + "/SKILL.md";
  const std::string file = pin + "/" + relative;
  auto text = file_io::read_text_file(catalog / file);
  if (!text) {
    return fail(problem(file, text.error().message));
  }
  auto skill = parse_skill(*text, id, relative);
  if (!skill) {
    return fail(problem(file, skill.error().display()));
  }
  source.add_skill(*text, *skill);
  return {};
}

Checked<void> add_suite(CatalogSource& source, const fs::path& catalog, const std::string& pin) {
  if (pin.find('@') == std::string::npos) {
    return fail(problem(pin, "a suite folder is named by its pin, as in \"recommended@2\""));
  }
  TRY_ASSIGN(const std::vector<std::string> standard_ids,
             read_id_list(catalog, pin + "/standards.txt"));
  TRY_ASSIGN(const std::vector<std::string> skill_ids, read_id_list(catalog, pin + "/skills.txt"));
  TRY(check_all_listed(catalog / pin, pin, standard_ids, "standards", ".md"));
  TRY(check_all_listed(catalog / pin, pin, skill_ids, "skills", "/SKILL.md"));
  source.begin_suite(pin);
  for (const std::string& id : standard_ids) {
    TRY(add_standard(source, catalog, pin, id));
  }
  for (const std::string& id : skill_ids) {
    TRY(add_skill(source, catalog, pin, id));
  }
  return {};
}

// The suite folders, in byte order of their names.
std::vector<std::string> suite_folders(const fs::path& catalog) {
  std::vector<std::string> pins;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(catalog, error)) {
    if (entry.is_directory()) {
      pins.push_back(entry.path().filename().string());
    }
  }
  std::sort(pins.begin(), pins.end());
  return pins;
}

Checked<std::string> compile(const fs::path& catalog) {
  const std::vector<std::string> pins = suite_folders(catalog);
  if (pins.empty()) {
    return fail(problem(catalog.string(), "holds no suite folder"));
  }
  CatalogSource source;
  for (const std::string& pin : pins) {
    TRY(add_suite(source, catalog, pin));
  }
  return source.text();
}

bool write_if_changed(const fs::path& output, const std::string& text) {
  auto previous = file_io::read_text_file(output);
  if (previous && *previous == text) {
    return true;
  }
  auto written = file_io::write_file_atomically(output, text);
  if (!written) {
    std::fprintf(stderr, "catalog_compiler: %s\n", written.error().message.c_str());
    return false;
  }
  return true;
}

} // namespace
} // namespace quillstead

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: catalog_compiler OUTPUT CATALOG\n");
    return 2;
  }
  auto text = quillstead::compile(argv[2]);
  if (!text) {
    std::fprintf(stderr, "catalog_compiler: %s: %s\n", text.error().file.c_str(),
                 text.error().message.c_str());
    return 1;
  }
  return quillstead::write_if_changed(argv[1], *text) ? 0 : 1;
}
