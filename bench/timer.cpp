// Times commands against each other: runs them in turn, round after round, so a
// change in the machine's load between rounds touches all of them alike, and
// prints for each one its median, fastest and mean wall time in microseconds
// and its largest peak resident memory in KiB.
//
//   timer RUNS WARMUP -- [in=FILE] [dir=DIR] [ok=STATUS] PROGRAM ARG... [-- ...]
//
// in= gives the command's standard input (default /dev/null), dir= its working
// directory, ok= the exit status it must end with (default 0). Standard output
// and error go to /dev/null. A command that ends otherwise stops the timer.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Command {
  std::string input = "/dev/null";
  std::string directory = ".";
  int expected_status = 0;
  std::vector<std::string> argv;
  std::vector<double> micros;
  long peak_kib = 0;
};

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "timer: %s\n", message.c_str());
  std::exit(2);
}

std::vector<Command> parse_commands(int argc, char** argv, int first) {
  std::vector<Command> commands;
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      commands.emplace_back();
      continue;
    }
    if (commands.empty()) {
      die("expected -- before " + arg);
    }
    Command& command = commands.back();
    if (command.argv.empty() && arg.rfind("in=", 0) == 0) {
      command.input = arg.substr(3);
    } else if (command.argv.empty() && arg.rfind("dir=", 0) == 0) {
      command.directory = arg.substr(4);
    } else if (command.argv.empty() && arg.rfind("ok=", 0) == 0) {
      command.expected_status = std::atoi(arg.c_str() + 3);
    } else {
      command.argv.push_back(arg);
    }
  }
  for (const Command& command : commands) {
    if (command.argv.empty()) {
      die("a command without a program");
    }
  }
  return commands;
}

void run_child(const Command& command) {
  const int input = ::open(command.input.c_str(), O_RDONLY);
  const int output = ::open("/dev/null", O_WRONLY);
  if (input < 0 || output < 0 || ::chdir(command.directory.c_str()) != 0) {
    ::_exit(126);
  }
  ::dup2(input, STDIN_FILENO);
  ::dup2(output, STDOUT_FILENO);
  ::dup2(output, STDERR_FILENO);
  std::vector<char*> args;
  for (const std::string& arg : command.argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

// Wall time of one run, from before the fork to the reaped exit.
double run_once(Command& command) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) {
    die(std::string("fork: ") + std::strerror(errno));
  }
  if (child == 0) {
    run_child(command);
  }
  int status = 0;
  struct rusage usage {};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      die(std::string("wait4: ") + std::strerror(errno));
    }
  }
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != command.expected_status) {
    die("unexpected exit of " + command.argv[0] + " in " + command.directory);
  }
  command.peak_kib = std::max(command.peak_kib, usage.ru_maxrss);
  return std::chrono::duration<double, std::micro>(end - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 5 || std::string(argv[3]) != "--") {
    die("usage: timer RUNS WARMUP -- [in=FILE] [dir=DIR] [ok=STATUS] PROGRAM ARG... [-- ...]");
  }
  const int runs = std::atoi(argv[1]);
  const int warmup = std::atoi(argv[2]);
  std::vector<Command> commands = parse_commands(argc, argv, 3);
  for (int round = 0; round < warmup; ++round) {
    for (Command& command : commands) {
      run_once(command);
    }
  }
  for (int round = 0; round < runs; ++round) {
    for (Command& command : commands) {
      command.micros.push_back(run_once(command));
    }
  }
  for (const Command& command : commands) {
    double sum = 0;
    for (double value : command.micros) {
      sum += value;
    }
    std::printf("%.1f %.1f %.1f %ld\n", median(command.micros),
                *std::min_element(command.micros.begin(), command.micros.end()),
                sum / static_cast<double>(command.micros.size()), command.peak_kib);
  }
  return 0;
}
