// runProgram for Windows: CreateProcess with the standard handles
// redirected to files and pipes, as a console shell would start it.
#include "support/zchart_process.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, whose types it uses.
#include <fcntl.h>
#include <io.h>
#include <psapi.h>

#include <algorithm>
#include <thread>

namespace zchart {

namespace {

// Closes a handle when it goes out of scope.
struct Handle {
  HANDLE value = INVALID_HANDLE_VALUE;
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  void reset() {
    if (value != INVALID_HANDLE_VALUE && value != nullptr) CloseHandle(value);
    value = INVALID_HANDLE_VALUE;
  }
  HANDLE release() {
    const HANDLE released = value;
    value = INVALID_HANDLE_VALUE;
    return released;
  }
};

// One argument as the C runtime's parser splits a command line: quoted
// when it holds a blank or a quote (or is empty), a quote escaped, and the
// backslashes before a quote, or before the closing one, doubled.
std::string quoted(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
  std::string text = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    text.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    text.push_back(c);
  }
  text.append(2 * backslashes, '\\');
  return text.append("\"");
}

// A file for the child's standard output or error, created or emptied.
HANDLE createForChild(const std::filesystem::path& path) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A pipe whose `childEnd` (0 the read end, 1 the write end) is inherited.
bool createPipe(Handle (&ends)[2], int childEnd) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(&ends[0].value, &ends[1].value, &inheritable, 0)) return false;
  return SetHandleInformation(ends[1 - childEnd].value, HANDLE_FLAG_INHERIT, 0) != 0;
}

std::string readAll(HANDLE pipe) {
  std::string text;
  char bytes[64 * 1024];
  DWORD count = 0;
  while (ReadFile(pipe, bytes, sizeof bytes, &count, nullptr) && count > 0) text.append(bytes, count);
  return text;
}

}  // namespace

ProcessResult runProgram(const std::string& binary, const std::filesystem::path& folder,
                         const std::vector<std::string>& arguments, const ProcessOptions& options) {
  using Output = ProcessOptions::Output;
  // A limit on the file size has no counterpart here.
  if (options.fileSizeLimit) return {-1, {}, {}, 0};
  // Nor a descriptor of the caller's to share.
  if (options.inputDescriptor >= 0) return {-1, {}, {}, 0};
  const std::filesystem::path consolePath = folder / ".console";
  const std::filesystem::path errorsPath = folder / ".errors";
  Handle input[2], output[2], errors;
  switch (options.output) {
    case Output::Captured:
      output[1].value = createForChild(consolePath);
      break;
    case Output::Path:
      output[1].value = createForChild(options.outputPath);
      break;
    case Output::CapturedPipe:
    case Output::ReaderGone:
      if (!createPipe(output, 1)) return {-1, {}, {}, 0};
      if (options.output == Output::ReaderGone) output[0].reset();
      break;
    case Output::Descriptor:  // a descriptor of the caller's is POSIX's
      return {-1, {}, {}, 0};
    case Output::Closed:
      output[1].value = nullptr;
      break;
  }
  if (output[1].value == INVALID_HANDLE_VALUE) return {-1, {}, {}, 0};
  if (options.feedInput) {
    if (!createPipe(input, 0)) return {-1, {}, {}, 0};
  } else if (!options.closeInput) {
    // This process's own input, as the child's to inherit.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    input[0].value = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                 OPEN_EXISTING, 0, nullptr);
    const HANDLE own = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE duplicate = nullptr;
    if (own != nullptr && own != INVALID_HANDLE_VALUE &&
        DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &duplicate, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
      input[0].reset();
      input[0].value = duplicate;
    }
  }
  if (!options.closeError) {
    errors.value = createForChild(errorsPath);
    if (errors.value == INVALID_HANDLE_VALUE) return {-1, {}, {}, 0};
  }

  std::string commandLine = quoted(binary);
  for (const std::string& argument : arguments) commandLine.append(" ").append(quoted(argument));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = options.closeInput ? nullptr : input[0].value;
  startup.hStdOutput = output[1].value;
  startup.hStdError = options.closeError ? nullptr : errors.value;
  PROCESS_INFORMATION child{};
  const std::string workingFolder = folder.string();
  // Under wine on a loaded machine a start now and then fails with nothing
  // run, as .ci/wine-started finds for the test programs: try it again.
  bool started = false;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, workingFolder.c_str(),
                             &startup, &child) != 0;
  }
  // The child holds its own copies now.
  input[0].reset();
  output[1].reset();
  errors.reset();
  if (!started) return {-1, {}, {}, 0};
  CloseHandle(child.hThread);

  // The input is fed on a thread of its own, so that a full input pipe and
  // a full output pipe cannot wait for each other; the feeder closes its
  // descriptor, which closes the pipe's handle.
  std::thread feeder;
  if (options.feedInput) {
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(input[1].release()), _O_BINARY);
    feeder = std::thread([&options, descriptor] { options.feedInput(descriptor); });
  }
  std::string piped;
  if (options.output == Output::CapturedPipe) piped = readAll(output[0].value);
  if (feeder.joinable()) feeder.join();

  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD exitCode = 0;
  const bool exited = GetExitCodeProcess(child.hProcess, &exitCode) != 0;
  PROCESS_MEMORY_COUNTERS memory{};
  const bool measured = K32GetProcessMemoryInfo(child.hProcess, &memory, sizeof memory) != 0;
  CloseHandle(child.hProcess);
  ProcessResult result{exited ? static_cast<int>(exitCode) : -1,
                       options.output == Output::Captured ? readFile(consolePath) : piped, readFile(errorsPath),
                       measured ? static_cast<long>(memory.PeakWorkingSetSize / 1024) : 0};
  std::error_code ignored;
  std::filesystem::remove(consolePath, ignored);
  std::filesystem::remove(errorsPath, ignored);
  return result;
}

bool writeAllTo(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const int count = _write(descriptor, bytes.data(), static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1 << 20)));
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

}  // namespace zchart
