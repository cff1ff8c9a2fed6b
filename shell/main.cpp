// kalv: plays one demo description as an intro.
#include <cstdio>
#include <string>
#include <vector>

#include "demos/default_demo.h"
#include "platform/jcalg1/jcalg1.h"
#include "shell/builtin_demo.h"
#include "shell/live_preview.h"
#include "shell/main_sequence.h"

int main(int argc, char** argv) {
  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i) params.emplace_back(argv[i]);
  // The live preview plays shows that it packs itself; every other run
  // (--help included) goes through the player's main sequence.
  const kalv::RunOptionsResult parsed = kalv::ParseRunOptions(params);
  if (parsed.ok() && parsed.options.watch && !parsed.options.help && !parsed.options.version) {
    return kalv::RunLivePreview(params, parsed.options, stdout, stderr);
  }
  // The default intro is compiled in packed; should it ever fail to unpack,
  // the plain built-in settings still give a show.
  kalv::Jcalg1Result intro = kalv::Jcalg1Decode(kalv::DefaultDemoPacked());
  const std::vector<uint8_t> builtin = intro.ok ? std::move(intro.data) : kalv::BuiltinDemoBlock();
  return kalv::RunPlayer(params, builtin, stdout, stderr);
}
