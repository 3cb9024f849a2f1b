// Writes a JAM base of generated echomail as crashmail stores it: for every
// message a 76-byte header with the sender, receiver, subject, origin
// address, MSGID and TID subfields and two PATH2D lines (this node appended;
// 2000 systems on fixed roads, so the hops are a few thousand as in a real
// area and the time goes to reading the messages),
// a text of about 800 bytes, and its index entry. Streams the three files, so
// a base of a million messages (about 1 GB) needs no memory of that size.
//
//   linktrail-gen-jam STEM MESSAGES
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void put32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void put16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

void subfield(std::string& out, uint16_t id, const std::string& data) {
  put16(out, id);
  put16(out, 0);
  put32(out, static_cast<uint32_t>(data.size()));
  out += data;
}

// A small deterministic generator, so that every run writes the same base.
uint32_t next(uint64_t* state) {
  *state = *state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<uint32_t>(*state >> 33);
}

bool write(FILE* file, const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s STEM MESSAGES\n", argv[0]);
    return 2;
  }
  const std::string stem = argv[1];
  const unsigned long messages = std::strtoul(argv[2], nullptr, 10);
  FILE* jhr = std::fopen((stem + ".jhr").c_str(), "wb");
  FILE* jdx = std::fopen((stem + ".jdx").c_str(), "wb");
  FILE* jdt = std::fopen((stem + ".jdt").c_str(), "wb");
  if (jhr == nullptr || jdx == nullptr || jdt == nullptr) {
    std::perror(stem.c_str());
    return 1;
  }
  std::string header("JAM\0", 4);
  for (uint32_t field : {1700000000u, 0u, 0u, 0xffffffffu, 1u}) put32(header, field);
  header.append(1000, '\0');
  bool ok = write(jhr, header);
  uint64_t headerAt = header.size();
  uint64_t textAt = 0;
  uint64_t state = 1;
  std::string text;
  for (int line = 0; line < 11; ++line)
    text += "Generated text of a benchmark message, one line of about seventy chars.\r";
  text += "--- bench\r * Origin: bench (2:5020/100)\r";
  std::string out;
  std::string subfields;
  std::string index;
  for (unsigned long n = 0; ok && n < messages; ++n) {
    subfields.clear();
    subfield(subfields, 2, "Sysop " + std::to_string(next(&state) % 1000));
    subfield(subfields, 3, "All");
    subfield(subfields, 6, "Subject of message " + std::to_string(n));
    // 2000 systems, each feeding the node through its net's hub and one of
    // five uplinks of 5020, as echomail takes the same roads day after day.
    const uint32_t net = 5000 + next(&state) % 20;
    const uint32_t node = 1 + next(&state) % 100;
    subfield(subfields, 0, "2:" + std::to_string(net) + "/" + std::to_string(node));
    subfield(subfields, 4,
             "2:" + std::to_string(net) + "/" + std::to_string(node) + " " + std::to_string(n));
    subfield(subfields, 2000, "TID: bench 1.0");
    subfield(subfields, 2002,
             std::to_string(net) + "/" + std::to_string(node) + " " + std::to_string(1 + node % 3) +
                 " 5020/" + std::to_string(1 + net % 5));
    subfield(subfields, 2002, "5020/" + std::to_string(1 + net % 5) + " 100");
    const uint32_t processed = 1700000000u + static_cast<uint32_t>(n) * 30;
    out.assign("JAM\0", 4);
    put16(out, 1);
    put16(out, 0);
    const uint32_t fields[] = {static_cast<uint32_t>(subfields.size()),
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               processed,
                               0,
                               processed,
                               static_cast<uint32_t>(n + 1),
                               0x01000010u,
                               0,
                               static_cast<uint32_t>(textAt),
                               static_cast<uint32_t>(text.size()),
                               0xffffffffu,
                               0};
    for (uint32_t field : fields) put32(out, field);
    out += subfields;
    index.clear();
    put32(index, 0x000400aau);
    put32(index, static_cast<uint32_t>(headerAt));
    ok = write(jhr, out) && write(jdt, text) && write(jdx, index);
    headerAt += out.size();
    textAt += text.size();
  }
  ok = std::fclose(jhr) == 0 && ok;
  ok = std::fclose(jdx) == 0 && ok;
  ok = std::fclose(jdt) == 0 && ok;
  if (!ok) {
    std::perror(stem.c_str());
    return 1;
  }
  return 0;
}
