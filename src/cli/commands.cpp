/*
 * Dispatches one parsed command to its operation and turns the operation's result into printed
 * text and an exit status. `run_command` is the only entry point: `adapter-hook` and `init` are
 * handled before any repository lookup, and every other command first finds the repository root
 * and fails under its own name from `command_name` when there is none. Each `run_*_command` helper
 * calls one operation and either reports its error through `print_failure` or builds its line for
 * `print_result` or `print_unchanged`.
 */
#include "commands.hpp"

#include "adapters/install.hpp"
#include "check.hpp"
#include "check_report.hpp"
#include "diagnostics/check_all.hpp"
#include "doctor.hpp"
#include "home_folder.hpp"
#include "hook_run.hpp"
#include "init.hpp"
#include "inventory.hpp"
#include "output_format.hpp"
#include "print.hpp"
#include "repository_root.hpp"
#include "resolve.hpp"
#include "selection.hpp"
#include "update.hpp"
#include "update_report.hpp"
#include "util/utf8.hpp"

#include <filesystem>
#include <string>
#include <system_error>

namespace quillstead::cli {
namespace {

// `init` works on the current directory, as `git init` does: "." when that is
// unknown (for example because the directory was removed).
std::filesystem::path current_dir() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::current_path(error);
  // An empty path is treated like an error, so `init` never runs on an empty root.
  if (error || path.empty()) {
    return ".";
  }
  return path;
}

const char* created_or_exists(bool created) {
  return created ? "created" : "already exists";
}
const char* updated_or_configured(bool updated) {
  return updated ? "updated" : "already configured";
}

// The search for the root only tells whether a home folder lies in a work tree.
int run_init_command(const std::filesystem::path& root) {
  // A home folder is refused only when it lies outside a work tree: inside one, `init` goes on
  // despite the refusal, and a failed root search ends the run with that search's own error.
  if (auto refused = refuse_home_folder(root, false); !refused) {
    const auto found = current_repository_root();
    if (!found) {
      return print_failure("init", found.error().message);
    }
    if (!found->in_work_tree) {
      return print_failure("init", refused.error().message);
    }
  }
  auto report = run_init(root);
  if (!report) {
    return print_failure("init", report.error().message);
  }
  return print_result("init", std::string("quillstead init: quillstead.yaml ") +
                                  created_or_exists(report->config_created) +
                                  ", docs/quillstead/example.md " +
                                  created_or_exists(report->example_created));
}

// Every problem, then the warnings and a summary, all on standard output.
int run_check_all_command(const std::filesystem::path& root, const Cli& cli) {
  const diagnostics::CheckAllReport report = diagnostics::check_all(root);
  // A failed print gives status 1 before the report's own status is looked at, so output that
  // could not be written never reports success.
  if (print_unchanged("check", format_row(cli.format).check(report)) != 0) {
    return 1;
  }
  return check_report_status(report, cli.strict);
}

int run_check_command(const std::filesystem::path& root, const Cli& cli) {
  if (cli.all) {
    return run_check_all_command(root, cli);
  }
  // Without `--all`, `run_check` yields either the standard count or the first error; a count of 3
  // prints "quillstead check: 3 standards, no problems".
  auto count = run_check(root);
  if (!count) {
    return print_failure("check", count.error().message);
  }
  return print_result("check",
                      "quillstead check: " + std::to_string(*count) + " standards, no problems");
}

int run_context_command(const std::filesystem::path& root, const Cli& cli) {
  const auto repository = load_repository(root);
  if (!repository) {
    return print_failure("context", repository.error().message);
  }
  // `context` shows what an agent would be given for the prompt and the paths
  // at once, must-read standards included; skills are not part of it.
  const SelectionQuery query{cli.prompt, cli.paths, MustRead::always,
                             repository->config.keyword_forms};
  // The empty second argument gives the selection no skills to choose from.
  Selection selection = select_documents(repository->graph, {}, query);
  // With `--explain` the standards go out with their reasons and are not resolved; otherwise they
  // are moved into `resolved_standards`, so `selection` must not be read after that call.
  if (cli.explain) {
    return print_unchanged("context", explained_context_json(selection.standards));
  }
  return print_unchanged("context",
                         context_json(resolved_standards(std::move(selection.standards))));
}

int run_doctor_command(const std::filesystem::path& root) {
  auto report = run_doctor(root);
  if (!report) {
    return print_failure("doctor", report.error().message);
  }
  std::string adapters;
  // Joins names with ", " and no leading separator: enabled adapters "a" and "b" give "a, b", and
  // none at all prints "none".
  for (const std::string& name : report->adapters_enabled) {
    adapters += (adapters.empty() ? "" : ", ") + name;
  }
  return print_result(
      "doctor", "quillstead doctor: " + std::to_string(report->standard_count) +
                    " standards, adapters enabled: " + (adapters.empty() ? "none" : adapters));
}

int run_enable_command(const RepositoryRoot& root, AdapterTool tool) {
  // Unlike `init`, this passes the root's real work-tree flag, so the refusal itself decides and
  // no second search follows.
  if (auto refused = refuse_home_folder(root.folder, root.in_work_tree); !refused) {
    return print_failure("adapters enable", refused.error().message);
  }
  const std::string tool_name(tool_text(tool));
  auto report = adapters::enable_adapter(root.folder, tool_name);
  if (!report) {
    return print_failure("adapters enable", report.error().message);
  }
  return print_result("adapters enable",
                      "quillstead adapters enable " + tool_name + ": quillstead.yaml " +
                          updated_or_configured(report->config_updated) + ", " +
                          utf8::to_valid(report->hook_config_path.native()) + " " +
                          updated_or_configured(report->hooks_updated) + ", " +
                          std::to_string(report->skills_installed.size()) + " skill(s) installed");
}

int run_update_command(const std::filesystem::path& root, bool dry_run) {
  auto report = update_repository(root, UpdateOptions{dry_run});
  if (!report) {
    return print_failure("update", report.error().message);
  }
  const std::string suites = std::to_string(report->suites_updated.size());
  const std::string adapters = std::to_string(report->adapters_resynced.size());
  // The same counts are worded as planned in a dry run and as done otherwise; both headers end in
  // a newline, so each suite's change description starts on its own line.
  std::string text = dry_run ? "quillstead update --dry-run: " + suites + " suite(s) to update, " +
                                   adapters + " adapter(s) to resync; nothing written\n"
                             : "quillstead update: " + suites + " suite(s) updated, " + adapters +
                                   " adapter(s) resynced\n";
  for (const SuiteChanges& changes : report->changes) {
    text += describe_changes(changes);
  }
  // Settings not set are listed once, after every suite's changes.
  text += describe_settings_not_set(report->settings_not_set);
  // The text is already complete with its newlines, so it goes to `print_unchanged` rather than
  // `print_result`.
  return print_unchanged("update", text);
}

int run_list_command(const std::filesystem::path& root, OutputFormat format) {
  auto standards = list_standards(root);
  if (!standards) {
    return print_failure("list", standards.error().message);
  }
  return print_unchanged("list", format_row(format).list(*standards));
}

// The document is printed as stored, byte for byte, as `cat` would print it
// (a reader following `relates-to` needs the text the author wrote), but for a
// ":" that would begin a line: a CI log runs a line that starts with "::".
int run_show_command(const std::filesystem::path& root, const std::string& id) {
  auto document = standard_document(root, id);
  if (!document) {
    return print_failure("show", document.error().message);
  }
  return print_unchanged("show", defuse_line_starts(*document));
}

// The name the command's lines start with.
const char* command_name(Command command) {
  switch (command) {
  case Command::init:
    return "init";
  case Command::check:
    return "check";
  case Command::context:
    return "context";
  case Command::doctor:
    return "doctor";
  case Command::adapter_hook:
    return "adapter-hook";
  case Command::adapters_enable:
    return "adapters enable";
  case Command::update:
    return "update";
  case Command::list:
    return "list";
  case Command::show:
    return "show";
  }
  // Reached only for a value outside the enumeration, since every enumerator returns inside the
  // switch.
  return "";
}

} // namespace

int run_command(const Cli& cli) {
  // The hook is dispatched before the root search because it reports every failure silently and
  // must not print a failure line.
  if (cli.command == Command::adapter_hook) {
    return run_adapter_hook(cli.tool, cli.event);
  }
  if (cli.command == Command::init) {
    return run_init_command(current_dir());
  }
  const auto found = current_repository_root();
  if (!found) {
    return print_failure(command_name(cli.command), found.error().message);
  }
  // `root` refers into `found`, which outlives every call below.
  const std::filesystem::path& root = found->folder;
  switch (cli.command) {
  case Command::check:
    return run_check_command(root, cli);
  case Command::context:
    return run_context_command(root, cli);
  case Command::doctor:
    return run_doctor_command(root);
  case Command::adapters_enable:
    return run_enable_command(*found, cli.tool);
  case Command::update:
    return run_update_command(root, cli.dry_run);
  case Command::list:
    return run_list_command(root, cli.format);
  case Command::show:
    return run_show_command(root, cli.standard_id);
  // These two returned above; listing them keeps the switch covering every enumerator.
  case Command::init:
  case Command::adapter_hook:
    break;
  }
  // Only a value outside the enumeration reaches this status.
  return 1;
}

} // namespace quillstead::cli
