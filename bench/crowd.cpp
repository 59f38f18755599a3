// Starts many runs of one command at the same moment, as an agent tool does
// with the hooks of parallel tool calls, and says how long they took together
// and how many of them printed a given text.
//
//   crowd RUNS BUSY in=FILE dir=DIR expect=TEXT PROGRAM ARG...
//
// Every run gets FILE as its standard input and DIR as its working directory.
// The runs wait at a gate until all of them exist, then start together; BUSY
// processes spin on the processors meanwhile (0 for an idle machine). Prints
// one line: "SECONDS ANSWERS SILENT FAILED", the time from the gate's opening
// to the last run's end, how many runs printed TEXT, how many printed nothing,
// and how many ended otherwise (another output, a non-zero status, a signal,
// anything on standard error).

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "crowd: %s\n", message.c_str());
  std::exit(2);
}

std::string value_of(const std::string& arg, const std::string& key) {
  if (arg.rfind(key, 0) != 0) {
    die("expected " + key + "..., got " + arg);
  }
  return arg.substr(key.size());
}

std::string read_file(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return text;
  }
  char buffer[65536];
  ssize_t got = 0;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

pid_t spin() {
  const pid_t pid = ::fork();
  if (pid == 0) {
    volatile unsigned long turns = 0;
    for (;;) {
      turns = turns + 1;
    }
  }
  return pid;
}

// Forks one run that waits for the gate to open, then runs the command with
// its output in `out_dir`/<index>.out and .err.
pid_t start_run(int index, const int gate[2], const std::string& input,
                const std::string& directory, const std::string& out_dir, char** argv) {
  const pid_t pid = ::fork();
  if (pid != 0) {
    return pid;
  }
  // The gate opens when the last writing end closes: the parent's.
  ::close(gate[1]);
  char byte = 0;
  while (::read(gate[0], &byte, 1) < 0 && errno == EINTR) {
  }
  const std::string out = out_dir + "/" + std::to_string(index) + ".out";
  const std::string err = out_dir + "/" + std::to_string(index) + ".err";
  const int in_fd = ::open(input.c_str(), O_RDONLY);
  const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in_fd < 0 || out_fd < 0 || err_fd < 0 || ::chdir(directory.c_str()) != 0) {
    _exit(127);
  }
  ::dup2(in_fd, 0);
  ::dup2(out_fd, 1);
  ::dup2(err_fd, 2);
  ::execv(argv[0], argv);
  _exit(127);
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    die("usage: crowd RUNS BUSY in=FILE dir=DIR expect=TEXT PROGRAM ARG...");
  }
  const int runs = std::atoi(argv[1]);
  const int busy = std::atoi(argv[2]);
  const std::string input = value_of(argv[3], "in=");
  const std::string directory = value_of(argv[4], "dir=");
  const std::string expected = value_of(argv[5], "expect=");
  char out_template[] = "/tmp/crowd.XXXXXX";
  if (::mkdtemp(out_template) == nullptr) {
    die("cannot make a folder for the outputs");
  }
  const std::string out_dir = out_template;

  std::vector<pid_t> spinners;
  for (int i = 0; i < busy; ++i) {
    spinners.push_back(spin());
  }
  int gate[2];
  if (::pipe(gate) != 0) {
    die("cannot make the gate");
  }
  std::vector<pid_t> children;
  for (int i = 0; i < runs; ++i) {
    const pid_t pid = start_run(i, gate, input, directory, out_dir, argv + 6);
    if (pid < 0) {
      die("cannot fork run " + std::to_string(i) + ": " + std::strerror(errno));
    }
    children.push_back(pid);
  }
  ::close(gate[0]);
  const auto opened = std::chrono::steady_clock::now();
  ::close(gate[1]);
  std::vector<bool> exited_well;
  for (const pid_t child : children) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    exited_well.push_back(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - opened;
  for (const pid_t spinner : spinners) {
    ::kill(spinner, SIGKILL);
    ::waitpid(spinner, nullptr, 0);
  }

  int answers = 0;
  int silent = 0;
  int failed = 0;
  for (int i = 0; i < runs; ++i) {
    const std::string base = out_dir + "/" + std::to_string(i);
    const std::string out = read_file(base + ".out");
    const std::string err = read_file(base + ".err");
    ::unlink((base + ".out").c_str());
    ::unlink((base + ".err").c_str());
    if (!exited_well[static_cast<std::size_t>(i)] || !err.empty()) {
      ++failed;
    } else if (out.empty()) {
      ++silent;
    } else if (out.find(expected) != std::string::npos) {
      ++answers;
    } else {
      ++failed;
    }
  }
  ::rmdir(out_dir.c_str());
  std::printf("%.3f %d %d %d\n", took.count(), answers, silent, failed);
  return 0;
}
