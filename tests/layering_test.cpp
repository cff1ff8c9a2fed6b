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

// The floors, lowest first: a file includes only from its own floor or
// those below it.
enum Floor { kPlatform, kBase, kDescription, kEngines, kLayerInterface, kLayers, kShell, kTools, kNoFloor };

Floor FloorOf(const std::string& path) {
  if (Under(path, "platform/")) return kPlatform;
  if (Under(path, "base/")) return kBase;
  if (kDescriptionFloor.count(path) != 0) return kDescription;
  if (Under(path, "fxlib/") || Under(path, "music/sid/")) return kEngines;
  if (Under(path, "layer/")) return kLayerInterface;
  if (Under(path, "effects/") || Under(path, "music/")) return kLayers;
  if (Under(path, "shell/")) return kShell;
  if (Under(path, "tools/")) return kTools;
  return kNoFloor;
}

TEST(LayeringTest, EachFloorIncludesOnlyFromBelow) {
  for (const SourceFile& f : ReadSources()) {
    const Floor own = FloorOf(f.path);
    for (const std::string& inc : f.includes) {
      const Floor other = FloorOf(inc);
      if (other != kNoFloor) {
        EXPECT_LE(other, own) << f.path << " includes " << inc;
      }
      // The two lowest floors include nothing of kalv outside them.
      if (own <= kBase) {
        EXPECT_LE(other, kBase) << f.path << " includes " << inc;
      }
      if (Under(f.path, "tools/kalv_pack/")) {
        EXPECT_TRUE(!Under(inc, "shell/") || kDescriptionFloor.count(inc) != 0 || inc == "shell/version.h")
            << f.path << " includes " << inc;
      }
    }
  }
}

// The platform headers that code above the platform includes: what it
// calls. Every other header under platform/ is private to its subfolder's
// implementation (rasteriser loops, the SDL and X11 helpers, the dialog
// toolkit); tests may still include those to test them.
const std::set<std::string> kPublicPlatformHeaders = {
    "platform/platform.h",
    "platform/backend/backend.h",
    "platform/backend/display.h",
    "platform/backend/sample_history.h",
    "platform/backend/backend_browser.h",
    "platform/backend/sdl_drivers.h",
    "platform/codecs/image_codec.h",
    "platform/codecs/zstd_codec.h",
    "platform/desktop/setup_window.h",
    "platform/device3d/device3d.h",
    "platform/device3d/texture.h",
    "platform/export/video_export.h",
    "platform/export/wav_writer.h",
    "platform/jcalg1/jcalg1.h",
    "platform/render/quad_corners.h",
    "platform/render/raster2d.h",
    "platform/render/surface.h",
    "platform/system/child_process.h",
    "platform/system/file_watch.h",
    "platform/system/input_limits.h",
    "platform/system/library.h",
    "platform/system/out_of_memory.h",
    "platform/system/parse_decimal.h",
    "platform/system/pictures_folder.h",
    "platform/system/system.h",
    "platform/system/worker_thread.h",
};

TEST(LayeringTest, CallersSeeOnlyPublicPlatformHeaders) {
  for (const SourceFile& f : ReadSources()) {
    const bool public_header = kPublicPlatformHeaders.count(f.path) != 0;
    if (Under(f.path, "platform/") && !public_header) continue;
    for (const std::string& inc : f.includes) {
      if (!Under(inc, "platform/")) continue;
      EXPECT_TRUE(kPublicPlatformHeaders.count(inc) != 0)
          << f.path << " includes " << inc << ", which is private to the platform";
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
