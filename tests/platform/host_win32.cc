/*
 * Starts the test program again as a child process and hands back its exit code. The program's
 * path comes from the system each time, so setProgram has nothing to store. A started Helper keeps
 * the process handle open until its destructor, which waits for the child before closing it.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/host.h"

namespace linktrail::platform {

const char* build() {
  return LINKTRAIL_TEST_BUILD;
}

void setProgram(const char* /*argv0: the module's own name is used*/) {}

std::string programPath() {
  char program[MAX_PATH];
  const DWORD length = ::GetModuleFileNameA(nullptr, program, sizeof program);
  // A path too long for the buffer is cut and reported with the buffer's size as length, so that
  // length counts as a failure too.
  return length == 0 || length >= sizeof program ? std::string() : std::string(program, length);
}

unsigned long processId() {
  return ::GetCurrentProcessId();
}

Helper::Helper(const std::vector<std::string>& words) {
  char program[MAX_PATH];
  const DWORD length = ::GetModuleFileNameA(nullptr, program, sizeof program);
  if (length == 0 || length >= sizeof program) return;
  std::string command = std::string("\"") + program + "\" --helper";
  // The child gets one command line, not a list; the quotation marks keep a word with blanks in
  // one piece.
  for (const std::string& word : words) command += " \"" + word + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  started_ = ::CreateProcessA(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &info) != 0;
  if (!started_) return;
  ::CloseHandle(info.hThread);
  process_ = reinterpret_cast<intptr_t>(info.hProcess);
}

Helper::~Helper() {
  wait();
  // Only a started helper has a handle to close; wait needs it open to read the exit code.
  if (started_) ::CloseHandle(reinterpret_cast<HANDLE>(process_));
}

int Helper::wait() {
  if (!started_ || ended_) return status_;
  const HANDLE process = reinterpret_cast<HANDLE>(process_);
  DWORD code = 0;
  if (::WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 &&
      ::GetExitCodeProcess(process, &code))
    status_ = static_cast<int>(code);
  ended_ = true;
  return status_;
}

void binaryStandardStreams() {
  for (FILE* stream : {stdin, stdout, stderr}) ::_setmode(::_fileno(stream), _O_BINARY);
}

void makeHidden(const std::string& nativePath) {
  const DWORD attributes = ::GetFileAttributesA(nativePath.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES)
    ::SetFileAttributesA(nativePath.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN);
}

}  // namespace linktrail::platform
