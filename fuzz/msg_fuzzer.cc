// Fuzzes the *.MSG reader over one file's bytes: the text it gives begins
// with CR, ends at the first zero after the header and holds no zero, and
// route extraction takes it; the first two bytes are also read as a DOS date
// word, which names a day or none.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/day_number.h"
#include "fuzz_target.h"
#include "msgbase/msg_format.h"
#include "route/route_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace linktrail;
  using namespace linktrail::fuzz;
  std::string text;
  if (msgText(data, size, &text) == MsgText::kRead) {
    check(!text.empty() && text[0] == '\r', "a text that does not begin with CR");
    check(std::memchr(text.data(), 0, text.size()) == nullptr, "a zero inside the text");
    check(text.size() <= size - kMsgHeaderSize, "a text longer than the file");
    std::vector<std::size_t> marks;
    std::string paths;
    MessageRoute route;
    prepareRoute(text.data(), text.size(), &marks, &paths, &route);
  }
  if (size >= 2) {
    const uint32_t day = dosDateDay(static_cast<uint16_t>(data[0] | data[1] << 8));
    check(day == 0 || (day >= dayNumber(1980, 1, 1) && day <= dayNumber(2107, 12, 31)),
          "a DOS date outside its years");
  }
  return 0;
}
