// Child programs on Win32: CreateProcessA with the arguments quoted into one
// command line the way the C runtime of the child splits it again, the
// program looked up in the directories of PATH only (never the current one
// first, as CreateProcess would), the caller's files as standard input and
// output and a pipe as standard error.
#include "lib/process.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "lib/kill_after.h"

namespace linktrail {

namespace {

constexpr std::size_t kKeptErrors = std::size_t{64} * 1024;

// One argument as the runtime's command-line splitting reads it back: in
// quotes when it has a blank or a quote or is empty; a quote in it escaped,
// and the backslashes that come before a quote (or the closing one) doubled.
void appendQuoted(std::string& line, const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) {
    line += word;
    return;
  }
  line += '"';
  std::size_t backslashes = 0;
  for (const char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, '\\');
  line += '"';
}

bool isFile(const std::string& name) {
  const DWORD attributes = ::GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The program's file: a name with a directory as it is, a bare one in the
// directories of PATH; ".exe" is tried first when the name has no extension.
bool findProgram(const std::string& name, std::string* found) {
  const std::size_t last = name.find_last_of("\\/:");
  const bool bare = last == std::string::npos;
  const bool extension = name.find('.', bare ? 0 : last + 1) != std::string::npos;
  const auto tryName = [&](const std::string& candidate) {
    if (!extension && isFile(candidate + ".exe")) {
      *found = candidate + ".exe";
      return true;
    }
    if (!isFile(candidate)) return false;
    *found = candidate;
    return true;
  };
  if (!bare) return tryName(name);
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  const std::string dirs = path;
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(';', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;
    if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
    if (tryName(dir + name)) return true;
  }
  return false;
}

// A handle of ours, duplicated for a child to inherit; closed with it.
class Inherited {
 public:
  explicit Inherited(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE ||
        ::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &handle_, 0, TRUE,
                          DUPLICATE_SAME_ACCESS) == FALSE)
      handle_ = nullptr;
  }
  ~Inherited() { close(); }
  Inherited(const Inherited&) = delete;
  Inherited& operator=(const Inherited&) = delete;
  HANDLE get() const { return handle_; }
  void close() {
    if (handle_ != nullptr) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

HANDLE handleOf(FILE* file) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
}

Status failedStart(const std::string& name) {
  const DWORD error = ::GetLastError();
  return Status::systemError(
      name, error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT : EIO);
}

}  // namespace

Result<ProcessEnd> runProcess(const std::vector<std::string>& args, FILE* input, FILE* output,
                              int seconds) {
  if (args.empty()) return Status::systemError("", EINVAL);
  const std::string& name = args.front();
  std::fflush(input);
  if (std::fflush(output) != 0) return Status::lastSystemError(name);
  std::string program;
  if (!findProgram(name, &program)) return Status::systemError(name, ENOENT);
  std::string line;
  for (const std::string& word : args) {
    if (!line.empty()) line += ' ';
    appendQuoted(line, word);
  }
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE readErrors = nullptr;
  HANDLE writeErrors = nullptr;
  if (::CreatePipe(&readErrors, &writeErrors, &inheritable, 0) == FALSE) return failedStart(name);
  ::SetHandleInformation(readErrors, HANDLE_FLAG_INHERIT, 0);
  Inherited in(handleOf(input));
  Inherited out(handleOf(output));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.get();
  startup.hStdOutput = out.get();
  startup.hStdError = writeErrors;
  PROCESS_INFORMATION started{};
  const bool ran =
      in.get() != nullptr && out.get() != nullptr &&
      ::CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                       nullptr, nullptr, &startup, &started) != FALSE;
  const Status notStarted = ran ? Status() : failedStart(name);
  ::CloseHandle(writeErrors);
  in.close();
  out.close();
  if (!ran) {
    ::CloseHandle(readErrors);
    return notStarted;
  }
  ::CloseHandle(started.hThread);
  ProcessEnd end;
  HANDLE process = started.hProcess;
  KillAfter limit(seconds, [process] { ::TerminateProcess(process, 255); });
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(readErrors, buffer, sizeof buffer, &got, nullptr) != FALSE && got > 0) {
    const std::size_t room = kKeptErrors - std::min(end.errors.size(), kKeptErrors);
    end.errors.append(buffer, std::min(static_cast<std::size_t>(got), room));
  }
  ::CloseHandle(readErrors);
  end.timedOut = limit.done();
  ::WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(started.hProcess, &code);
  ::CloseHandle(started.hProcess);
  end.status = static_cast<int>(code & 0xFF);
  return end;
}

}  // namespace linktrail
