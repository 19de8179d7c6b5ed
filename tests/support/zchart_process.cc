/*
 * Starts a program with posix_spawnp, its standard streams redirected as the options ask, and
 * gathers its exit status, output and peak memory. The redirections are queued as file actions,
 * which the child carries out in order before the program starts. The parent then drops its copies
 * of the child's pipe ends, feeds input on a thread while it reads piped output to the end, and
 * finally reaps the child. Captured output and errors pass through two files in the run's folder,
 * removed once read.
 */
#include "support/zchart_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace zchart {

namespace {

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  // -1 means that nothing is owned, so reset can be repeated and the destructor does nothing after
  // a hand-over.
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

ProcessResult runProgram(const std::string& binary, const std::filesystem::path& folder,
                         const std::vector<std::string>& arguments, const ProcessOptions& options) {
  using Output = ProcessOptions::Output;
  // This process must survive a child that stops reading; the child gets
  // the default dispositions back.
  signal(SIGPIPE, SIG_IGN);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  const std::filesystem::path consolePath = folder / ".console";
  const std::filesystem::path errorsPath = folder / ".errors";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  Descriptor input[2], output[2];
  switch (options.output) {
    case Output::Captured:
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, consolePath.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
      break;
    case Output::Path:
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.outputPath.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0644);
      break;
    case Output::CapturedPipe:
    case Output::ReaderGone: {
      int ends[2];
      // Close-on-exec keeps the child from holding stray copies of either end; dup2 clears the
      // flag on the copy that becomes its standard output.
      if (pipe2(ends, O_CLOEXEC) != 0) return {-1, {}, {}, 0};
      output[0].value = ends[0];
      output[1].value = ends[1];
      posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
      if (options.output == Output::ReaderGone) output[0].reset();
      break;
    }
    case Output::Descriptor:
      posix_spawn_file_actions_adddup2(&actions, options.outputDescriptor, STDOUT_FILENO);
      break;
    case Output::Closed:
      posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
      break;
  }
  if (options.closeInput) posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
  if (options.closeError) {
    posix_spawn_file_actions_addclose(&actions, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (options.feedInput) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return {-1, {}, {}, 0};
    input[0].value = ends[0];
    input[1].value = ends[1];
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  } else if (options.inputDescriptor >= 0) {
    posix_spawn_file_actions_adddup2(&actions, options.inputDescriptor, STDIN_FILENO);
  }
  const std::string workingFolder = folder.string();
  // Queued last, so that a relative outputPath is still opened from the caller's working folder.
  posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());

  // A cross build's binary runs under its emulator, found on PATH.
#ifdef ZCHART_EMULATOR
  std::vector<std::string> words{ZCHART_EMULATOR, binary};
#else
  std::vector<std::string> words{binary};
#endif
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers reach into words, which must not change from here until the spawn.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // The limit is inherited; this process writes nothing until it is lifted.
  struct rlimit fileSize {};
  getrlimit(RLIMIT_FSIZE, &fileSize);
  if (options.fileSizeLimit) {
    struct rlimit limited = fileSize;
    // Only the soft limit is lowered, which lets this process raise it back after the spawn.
    limited.rlim_cur = static_cast<rlim_t>(*options.fileSizeLimit);
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
  if (options.fileSizeLimit) setrlimit(RLIMIT_FSIZE, &fileSize);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // If this process kept output[1] open, readAll would never see the end of the output; with
  // input[0] open, a feeder could block on a full pipe after the child has gone.
  input[0].reset();
  output[1].reset();
  if (spawned != 0) return {-1, {}, {}, 0};

  // The input is fed on a thread of its own, so that a full input pipe and
  // a full output pipe cannot wait for each other.
  std::thread feeder;
  if (options.feedInput) {
    feeder = std::thread([&options, pipe = input[1].value] { options.feedInput(pipe); });
    // The feeder now has to close the write end; a second close from here could hit an unrelated
    // descriptor that reused the number.
    input[1].value = -1;
  }
  std::string piped;
  // Reading comes before the wait, because a child blocked on a full pipe would never exit.
  if (options.output == Output::CapturedPipe) piped = readAll(output[0].value);
  if (feeder.joinable()) feeder.join();

  int waitStatus = 0;
  struct rusage usage {};
  wait4(child, &waitStatus, 0, &usage);
  // A child ended by a signal, such as SIGXFSZ at the file size limit, gives -1.
  ProcessResult result{WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1,
                       options.output == Output::Captured ? readFile(consolePath) : piped,
                       readFile(errorsPath), usage.ru_maxrss};
  std::filesystem::remove(consolePath);
  std::filesystem::remove(errorsPath);
  return result;
}

// write may take just part of the bytes, so the loop goes on with the rest. Returning false for a
// lost reader depends on SIGPIPE being ignored, as runProgram leaves it; by default the signal
// would end this process.
bool writeAllTo(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = write(descriptor, bytes.data(), bytes.size());
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

}  // namespace zchart
