#include "support/zchart_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

extern char** environ;

namespace zchart {

ProcessResult runZchart(const std::filesystem::path& folder,
                        const std::vector<std::string>& arguments,
                        const std::function<void(int)>& feedInput) {
  // A reader that stops early must not kill the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  const std::filesystem::path consolePath = folder / ".console";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, consolePath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int pipeEnds[2] = {-1, -1};
  if (feedInput) {
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return {-1, {}, 0};
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
  }
  const std::string workingFolder = folder.string();
  posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());

  std::vector<std::string> words{ZCHART_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t child = -1;
  const int spawned = posix_spawn(&child, ZCHART_BINARY, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (feedInput) {
    close(pipeEnds[0]);
    if (spawned == 0) feedInput(pipeEnds[1]);
    close(pipeEnds[1]);
  }
  if (spawned != 0) return {-1, {}, 0};

  int waitStatus = 0;
  struct rusage usage {};
  wait4(child, &waitStatus, 0, &usage);
  ProcessResult result{WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1, readFile(consolePath),
                       usage.ru_maxrss};
  std::filesystem::remove(consolePath);
  return result;
}

bool writeAllTo(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = write(descriptor, bytes.data(), bytes.size());
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zchart
