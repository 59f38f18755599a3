// quillstead: governs a repository's engineering standards and feeds the
// relevant ones to AI coding agents.

#include "command_line.hpp"
#include "commands.hpp"
#include "print.hpp"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  quillstead::cli::hold_closed_standard_streams();
  try {
    const std::vector<std::string> args(argv, argv + argc);
    auto parsed = quillstead::cli::parse_command_line(args);
    if (auto* early = std::get_if<quillstead::cli::EarlyExit>(&parsed)) {
      return early->status;
    }
    return quillstead::cli::run_command(std::get<quillstead::cli::Cli>(parsed));
  } catch (const std::exception& error) {
    // The text of a standard-library exception may carry a file name.
    const std::string message = quillstead::cli::escape_controls(error.what());
    std::fprintf(stderr, "quillstead: internal error: %s\n", message.c_str());
  } catch (...) {
    std::fprintf(stderr, "quillstead: internal error\n");
  }
  return 1;
}
