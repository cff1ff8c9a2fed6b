// kalv: plays one demo description as an intro.
#include <cstdio>
#include <string>
#include <vector>

#include "shell/main_sequence.h"

int main(int argc, char** argv) {
  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i) params.emplace_back(argv[i]);
  return kalv::RunPlayer(params, stdout, stderr);
}
