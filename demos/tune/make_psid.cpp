// Wraps an assembled 6502 program into a PSID tune file:
//   make_psid PROGRAM.bin OUT.sid LOAD INIT PLAY SONGS START NAME AUTHOR RELEASED
// Addresses are hexadecimal; the program is placed at LOAD.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "music/sid/psid_file.h"

// Exit status 2 means a wrong argument count, and 1 a file that cannot be read, fitted or written.
// argc is 11 because argv[0] comes before the ten arguments.
int main(int argc, char** argv) {
  if (argc != 11) {
    std::fprintf(stderr, "usage: make_psid PROGRAM.bin OUT.sid LOAD INIT PLAY SONGS START NAME AUTHOR RELEASED\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> program{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.eof() && in.fail()) {
    std::fprintf(stderr, "make_psid: cannot read %s\n", argv[1]);
    return 1;
  }
  kalv::PsidHeaderFields f;
  // strtoul stops at the first character that is not a hex digit, and the cast keeps the low 16
  // bits: "1000" gives 4096.
  auto hex = [](const char* s) { return static_cast<uint16_t>(std::strtoul(s, nullptr, 16)); };
  f.load_address = hex(argv[3]);
  f.init_address = hex(argv[4]);
  f.play_address = hex(argv[5]);
  f.songs = static_cast<uint16_t>(std::atoi(argv[6]));
  f.start_song = static_cast<uint16_t>(std::atoi(argv[7]));
  f.name = argv[8];
  f.author = argv[9];
  f.released = argv[10];
  // The last address is $FFFF, so a program at $1000 may hold 0xF000 (61440) bytes. The test comes
  // before OUT.sid is opened, so a refused program leaves an existing file untouched.
  if (program.empty() || program.size() > 0x10000u - f.load_address) {
    std::fprintf(stderr, "make_psid: %s is empty or does not fit above $%04X\n", argv[1], f.load_address);
    return 1;
  }
  const std::vector<uint8_t> file = kalv::WritePsid(f, program);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out) {
    std::fprintf(stderr, "make_psid: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
