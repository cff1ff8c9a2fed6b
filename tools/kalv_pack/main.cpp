// kalv-pack: builds a demo description from a TOML manifest.
#include <cstdio>

int main() {
  std::puts("kalv-pack 0.1.0");
  return 0;
}
