#include "svg_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "support/zchart_process.h"

extern char** environ;

namespace zchart::preview {

namespace {

struct Descriptor {
  int value = -1;
  ~Descriptor() { reset(); }
  void reset() {
    if (value >= 0) close(value);
    value = -1;
  }
};

std::string readAll(int descriptor) {
  std::string text;
  char bytes[64 * 1024];
  for (;;) {
    const ssize_t count = read(descriptor, bytes, sizeof bytes);
    if (count <= 0) return text;
    text.append(bytes, static_cast<std::size_t>(count));
  }
}

}  // namespace

SvgProcessResult runZchartSvg(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                              const SvgProcessOptions& options) {
  using Output = SvgProcessOptions::Output;
  signal(SIGPIPE, SIG_IGN);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  const std::filesystem::path outputPath = folder / ".stdout";
  const std::filesystem::path errorsPath = folder / ".stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  Descriptor input[2], output[2];
  if (options.output == Output::File) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  } else {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return {-1, {}, {}, 0};
    output[0].value = ends[0];
    output[1].value = ends[1];
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    if (options.output == Output::ReaderGone) output[0].reset();
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (options.feedInput) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return {-1, {}, {}, 0};
    input[0].value = ends[0];
    input[1].value = ends[1];
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  const std::string workingFolder = folder.string();
  posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());

  // A cross build's binary runs under its emulator, found on PATH.
#ifdef ZCHART_EMULATOR
  std::vector<std::string> words{ZCHART_EMULATOR, ZCHART_SVG_BINARY};
#else
  std::vector<std::string> words{ZCHART_SVG_BINARY};
#endif
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t child = -1;
  const int spawned = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  input[0].reset();
  output[1].reset();
  if (spawned != 0) return {-1, {}, {}, 0};

  std::thread feeder;
  if (options.feedInput) {
    const int pipe = input[1].value;
    input[1].value = -1;
    feeder = std::thread([&options, pipe] {
      options.feedInput(pipe);
      close(pipe);
    });
  }
  std::string piped;
  if (options.output == Output::Pipe) piped = readAll(output[0].value);
  if (feeder.joinable()) feeder.join();

  int waitStatus = 0;
  struct rusage usage {};
  wait4(child, &waitStatus, 0, &usage);
  SvgProcessResult result{WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1,
                          options.output == Output::File ? readFile(outputPath) : piped,
                          readFile(errorsPath), usage.ru_maxrss};
  std::filesystem::remove(outputPath);
  std::filesystem::remove(errorsPath);
  return result;
}

}  // namespace zchart::preview
