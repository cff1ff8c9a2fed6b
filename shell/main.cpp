// kalv: plays one demo description as an intro.
#include <cstdio>

int main() {
  std::puts("kalv 0.1.0");
  return 0;
}
