// kalv: plays one demo description as an intro.
#include <cstdio>
#include <string>
#include <vector>

#include "demos/default_demo.h"
#include "platform/jcalg1.h"
#include "shell/builtin_demo.h"
#include "shell/main_sequence.h"

int main(int argc, char** argv) {
  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i) params.emplace_back(argv[i]);
  // The default intro is compiled in packed; should it ever fail to unpack,
  // the plain built-in settings still give a show.
  kalv::Jcalg1Result intro = kalv::Jcalg1Decode(kalv::DefaultDemoPacked());
  const std::vector<uint8_t> builtin = intro.ok ? std::move(intro.data) : kalv::BuiltinDemoBlock();
  return kalv::RunPlayer(params, builtin, stdout, stderr);
}
