// The source tree keeps its floors: what each folder may include, no include
// loops between modules (a module is a file pair), and no raw parameter
// offsets outside the field table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kalv {
namespace {

namespace fs = std::filesystem;

struct SourceFile {
  std::string path;  // relative to the source folder, e.g. "effects/picture_objects.cpp"
  std::string text;
  std::vector<std::string> includes;  // the "quoted" ones
};

bool Under(const std::string& path, const std::string& folder) { return path.rfind(folder, 0) == 0; }

std::vector<SourceFile> ReadSources() {
  std::vector<SourceFile> out;
  const fs::path root(KALV_SOURCE_DIR);
  for (const char* folder : {"platform", "base", "layer", "shell", "effects", "fxlib", "music", "tools"}) {
    if (!fs::exists(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".h" && ext != ".cpp" && ext != ".inc") continue;
      SourceFile f;
      f.path = fs::relative(entry.path(), root).generic_string();
      std::ifstream in(entry.path());
      std::stringstream ss;
      ss << in.rdbuf();
      f.text = ss.str();
      static const std::regex include_re("#\\s*include\\s+\"([^\"]+)\"");
      for (std::sregex_iterator it(f.text.begin(), f.text.end(), include_re), end; it != end; ++it) {
        f.includes.push_back((*it)[1]);
      }
      out.push_back(std::move(f));
    }
  }
  return out;
}

std::string ModuleOf(const std::string& path) { return path.substr(0, path.find_last_of('.')); }

// The shell's leaf headers that every floor above the platform may read.
const std::set<std::string> kDescriptionFloor = {
    "shell/demo_layout.h", "shell/param_fields.h", "shell/param_fields.inc", "shell/demo_description.h",
    "shell/engine_settings.h", "shell/compressed_block.h", "shell/layer_names.h",
    "shell/show_checks.h",
    // The block records and the settings rows.
    "shell/param_records.h", "shell/param_rows_undef.inc", "shell/setting_fields.inc",
};

TEST(LayeringTest, EachFloorIncludesOnlyFromBelow) {
  for (const SourceFile& f : ReadSources()) {
    for (const std::string& inc : f.includes) {
      const bool in_shell = Under(inc, "shell/");
      if (Under(f.path, "platform/")) {
        EXPECT_TRUE(Under(inc, "platform/")) << f.path << " includes " << inc;
      } else if (Under(f.path, "base/")) {
        EXPECT_TRUE(Under(inc, "platform/") || Under(inc, "base/")) << f.path << " includes " << inc;
      } else if (Under(f.path, "effects/") || Under(f.path, "fxlib/") || Under(f.path, "music/") ||
                 Under(f.path, "layer/")) {
        EXPECT_FALSE(in_shell && kDescriptionFloor.count(inc) == 0) << f.path << " includes " << inc;
        EXPECT_FALSE(Under(inc, "tools/")) << f.path << " includes " << inc;
      }
      if (Under(f.path, "fxlib/")) {
        EXPECT_FALSE(Under(inc, "effects/") || Under(inc, "layer/")) << f.path << " includes " << inc;
      }
      if (Under(f.path, "tools/kalv_pack/")) {
        EXPECT_TRUE(!in_shell || kDescriptionFloor.count(inc) != 0 || inc == "shell/version.h")
            << f.path << " includes " << inc;
      }
    }
  }
}

TEST(LayeringTest, AnEffectSeesNoOtherLayersHeader) {
  // An effect file pair includes its own header and shared code, never the
  // header of another layer under effects/.
  for (const SourceFile& f : ReadSources()) {
    if (!Under(f.path, "effects/") || Under(f.path, "effects/common/")) continue;
    const std::string own = ModuleOf(f.path);
    const std::string folder = f.path.substr(0, f.path.find_last_of('/') + 1);
    for (const std::string& inc : f.includes) {
      if (!Under(inc, "effects/") || Under(inc, "effects/common/")) continue;
      // Files of one subsystem folder (effects/text/, effects/script/) may
      // share their own headers.
      if (folder != "effects/" && Under(inc, folder)) continue;
      EXPECT_EQ(ModuleOf(inc), own) << f.path << " includes " << inc;
    }
  }
}

TEST(LayeringTest, ModulesFormNoIncludeLoop) {
  std::map<std::string, std::set<std::string>> graph;
  for (const SourceFile& f : ReadSources()) {
    std::set<std::string>& edges = graph[ModuleOf(f.path)];
    for (const std::string& inc : f.includes) {
      if (ModuleOf(inc) != ModuleOf(f.path)) edges.insert(ModuleOf(inc));
    }
  }
  // Depth-first search; a module met again while still on the path closes
  // a loop.
  std::map<std::string, int> state;  // 1 on the path, 2 done
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& m) {
    state[m] = 1;
    path.push_back(m);
    for (const std::string& next : graph[m]) {
      if (state[next] == 1) {
        std::string loop;
        for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) loop += *it + " -> ";
        ADD_FAILURE() << "include loop: " << loop << next;
      } else if (state[next] == 0 && graph.count(next)) {
        visit(next);
      }
    }
    path.pop_back();
    state[m] = 2;
  };
  for (const auto& [m, edges] : graph) {
    if (state[m] == 0) visit(m);
  }
}

TEST(LayeringTest, ParameterBlocksAreReadByNamedFields) {
  // A block's words are read through field::..., never as slot + raw offset.
  static const std::regex raw_read("Read(Int|Float|Uint)\\(\\s*slot::\\w+\\s*,\\s*[0-9]");
  for (const SourceFile& f : ReadSources()) {
    if (Under(f.path, "platform/")) continue;
    EXPECT_FALSE(std::regex_search(f.text, raw_read)) << f.path << " reads a parameter block by raw offset";
  }
}

}  // namespace
}  // namespace kalv
