// The layer table of docs/manifest.md against the player's layer registry:
// every layer in id order with its trace name and on-key, the blocks named
// are slots of the description, and every slot named after a layer is
// listed for that layer, so the table cannot fall behind the code.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shell/demo_layout.h"
#include "shell/engine_settings.h"
#include "shell/layer_registry.h"
#include "tests/tool_run.h"

namespace kalv {
namespace {

struct DocumentedLayer {
  std::string id, name, on_key;
  std::set<std::string> blocks;
  std::string needs;
};

std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Every `Name` in a cell.
std::set<std::string> Quoted(const std::string& cell) {
  std::set<std::string> names;
  const std::regex quoted("`([A-Za-z0-9]+)`");
  for (auto it = std::sregex_iterator(cell.begin(), cell.end(), quoted); it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

std::vector<DocumentedLayer> DocumentedLayers() {
  const std::string doc = testing_tools::ReadTextFile(std::string(KALV_SOURCE_DIR) + "/docs/manifest.md");
  const size_t begin = doc.find("<!-- layer table: begin"), end = doc.find("<!-- layer table: end -->");
  EXPECT_NE(begin, std::string::npos);
  EXPECT_NE(end, std::string::npos);
  std::vector<DocumentedLayer> rows;
  if (begin == std::string::npos || end == std::string::npos) return rows;
  std::istringstream lines(doc.substr(begin, end - begin));
  std::string line;
  int header_lines = 2;
  while (std::getline(lines, line)) {
    if (line.rfind("| ", 0) != 0 && line.rfind("|-", 0) != 0) continue;
    if (header_lines > 0) {
      --header_lines;
      continue;
    }
    std::vector<std::string> cells;
    std::istringstream cell_stream(line.substr(1));
    std::string cell;
    while (std::getline(cell_stream, cell, '|')) cells.push_back(Trimmed(cell));
    EXPECT_EQ(cells.size(), 5u) << line;
    if (cells.size() != 5) continue;
    rows.push_back({cells[0], cells[1], cells[2], Quoted(cells[3]), cells[4]});
  }
  return rows;
}

std::string OnKeyOf(const LayerRow& row) {
  for (const EngineSettingsMember& m : LayerSettingMembers()) {
    if (m.member == row.flag) return std::string("`") + m.field.name + "`";
  }
  return "(none)";
}

// The layer a slot's name says it belongs to ("Layer16ParamsMore": 16), or -2.
int LayerOfSlot(const std::string& role) {
  std::smatch m;
  if (std::regex_match(role, m, std::regex("Layer([0-9]+)[A-Z].*"))) return std::stoi(m[1]);
  if (role.rfind("LateEffect", 0) == 0) return kLateEffectId;
  return -2;
}

TEST(LayerTableDocTest, ListsEveryLayerOfTheRegistryWithItsNameOnKeyAndSlots) {
  const std::vector<DocumentedLayer> documented = DocumentedLayers();
  const auto registry = LayerRegistry();
  ASSERT_EQ(documented.size(), registry.size());
  std::set<std::string> slot_roles;
  for (const SlotInfo& s : kSlots) slot_roles.insert(s.role);
  for (size_t i = 0; i < registry.size(); ++i) {
    const LayerRow& row = registry[i];
    const DocumentedLayer& doc = documented[i];
    SCOPED_TRACE("layer " + std::to_string(row.id) + " " + row.name);
    EXPECT_EQ(doc.id, row.id == kLateEffectId ? std::string("late") : std::to_string(row.id));
    EXPECT_EQ(doc.name, row.name);
    EXPECT_EQ(doc.on_key, OnKeyOf(row));
    EXPECT_FALSE(doc.needs.empty());
    for (const std::string& block : doc.blocks) EXPECT_EQ(slot_roles.count(block), 1u) << block << " is no slot";
    for (const std::string& role : slot_roles) {
      if (LayerOfSlot(role) == row.id) {
        EXPECT_EQ(doc.blocks.count(role), 1u) << role << " is not listed";
      }
    }
  }
}

}  // namespace
}  // namespace kalv
