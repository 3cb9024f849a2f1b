// Profiles of the emulated system: plain text files of "[application]"
// sections and "key=value" lines. The user profile is the file named by
// USER_INI, the system profile the one named by SYSTEM_INI (as in the
// system's CONFIG.SYS); without them, OS2.INI and OS2SYS.INI in the system
// directory.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host.h"
#include "os2api.h"

namespace {

// Builds the name only; a missing file shows up later, when lookUp cannot open it.
std::string profileFile(const char* variable, const char* fallback) {
  const char* configured = std::getenv(variable);
  if (configured != nullptr && *configured != '\0') return os2api::hostPath(configured);
  return os2api::systemDirectory() + "/" + fallback;
}

// Reads the file anew for each query, so edits take effect at once. The first matching key wins,
// case counts, and *value is written only on success.
bool lookUp(const std::string& file, PCSZ app, PCSZ key, std::string* value) {
  FILE* in = std::fopen(file.c_str(), "r");
  if (in == nullptr) return false;
  bool inApp = false;
  bool found = false;
  std::string line;
  // c keeps the EOF seen by the inner loop, so a last line without a newline is still examined
  // before the loop ends.
  for (int c = 0; !found && c != EOF;) {
    line.clear();
    while ((c = std::fgetc(in)) != EOF && c != '\n') line += static_cast<char>(c);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      // Each header switches the state on or off, so an application's keys may be spread over
      // several sections of the same name.
      inApp = line == std::string("[") + app + "]";
      continue;
    }
    const std::string::size_type equals = line.find('=');
    // Only the first "=" splits the line: "Path=a=b" has key "Path" and value "a=b". Blanks around
    // it belong to key or value.
    if (inApp && equals != std::string::npos && line.compare(0, equals, key) == 0) {
      *value = line.substr(equals + 1);
      found = true;
    }
  }
  std::fclose(in);
  return found;
}

bool query(HINI hini, PCSZ app, PCSZ key, std::string* value) {
  if (app == nullptr || key == nullptr) return false;
  // HINI_PROFILE sets both flags, and the system profile is then read only if the user profile
  // lacks the key.
  const bool user = hini == HINI_PROFILE || hini == HINI_USERPROFILE;
  const bool system = hini == HINI_PROFILE || hini == HINI_SYSTEMPROFILE;
  if (user && lookUp(profileFile("USER_INI", "OS2.INI"), app, key, value)) return true;
  return system && lookUp(profileFile("SYSTEM_INI", "OS2SYS.INI"), app, key, value);
}

}  // namespace

LONG PrfQueryProfileInt(HINI hini, PCSZ pszApp, PCSZ pszKey, LONG sDefault) {
  std::string value;
  if (!query(hini, pszApp, pszKey, &value)) return sDefault;
  // A key that exists without a leading number gives 0, not sDefault; "12abc" gives 12.
  return static_cast<LONG>(std::strtol(value.c_str(), nullptr, 10));
}

ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer,
                            ULONG cchBufferMax) {
  std::string value;
  if (!query(hini, pszApp, pszKey, &value)) {
    if (pszDefault == nullptr) return 0;
    value = pszDefault;
  }
  if (pBuffer == nullptr || cchBufferMax == 0) return 0;
  // One byte is reserved for the terminator: "hello" into 4 bytes stores "hel" and returns 4.
  const std::size_t length = value.size() < cchBufferMax ? value.size() : cchBufferMax - 1;
  char* buffer = static_cast<char*>(pBuffer);
  std::memcpy(buffer, value.data(), length);
  buffer[length] = '\0';
  return static_cast<ULONG>(length + 1);
}
