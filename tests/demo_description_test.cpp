// The layout table, the bounds-checked readers and the search for the block.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>

#include "shell/builtin_demo.h"
#include "shell/command_line.h"
#include "shell/demo_description.h"
#include "shell/demo_layout.h"
#include "tests/file_bytes.h"

namespace kalv {
namespace {

// One running end is carried through both tables, so each table must be sorted by offset and the
// slots must start after the last setting. Title, for example, is 28 bytes at 0xBC and ends at
// 0xD8, which is where SplashImage begins. Gaps are allowed, since an item may start later than
// the end of the one before it; an overlap is not.
TEST(DemoDescriptionLayout, ItemsAreOrderedInsideTheBlockWithoutOverlap) {
  EXPECT_TRUE(LayoutIsConsistent());
  uint32_t end = kDemoMagicSize;
  for (const SettingField& f : kSettingFields) {
    EXPECT_GE(f.offset, end) << f.name;
    end = f.offset + f.size;
  }
  for (const SlotInfo& s : kSlots) {
    EXPECT_GE(s.offset, end) << s.role;
    end = s.offset + s.capacity;
    EXPECT_LE(end, kDemoBlockSize) << s.role;
  }
  // DeleteTempFolder is 4 bytes at 0x472BEC, so the block is 0x472BF0 bytes long. A changed
  // capacity near the end shows up here even when no items overlap.
  EXPECT_EQ(end, kDemoBlockSize);  // the delete-temporary-folder flag is the last item
}

// Settings and slots share one set of names, so a name may not serve both as a setting and as a
// slot. Each lookup must return the address of the table's own entry, not just an equal one.
TEST(DemoDescriptionLayout, NamesAreUniqueIdentifiersAndFoundByName) {
  std::set<std::string> names;
  // Accepts an upper-case first letter followed by letters and digits only, so an underscore
  // fails. The casts are needed because the character functions are undefined for a negative char.
  const auto is_identifier = [](const std::string& n) {
    if (n.empty() || !std::isupper(static_cast<unsigned char>(n[0]))) return false;
    for (char c : n) {
      if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    }
    return true;
  };
  for (const SettingField& f : kSettingFields) {
    EXPECT_TRUE(is_identifier(f.name)) << f.name;
    EXPECT_TRUE(names.insert(f.name).second) << f.name;
    EXPECT_EQ(FindSettingField(f.name), &f);
  }
  for (const SlotInfo& s : kSlots) {
    EXPECT_TRUE(is_identifier(s.role)) << s.role;
    EXPECT_TRUE(names.insert(s.role).second) << s.role;
    EXPECT_EQ(FindSlot(s.role), &s);
  }
  // The counts are fixed on purpose: adding or removing a table entry must be matched here.
  EXPECT_EQ(std::size(kSettingFields), 44u);  // 43 numbers and the title
  EXPECT_EQ(std::size(kSlots), 80u);
  // Differs from the real Layer11On only in case, so the lookup has to be case-sensitive.
  EXPECT_EQ(FindSettingField("layer11on"), nullptr);
  EXPECT_EQ(FindSlot("NoSuchSlot"), nullptr);
}

// The order test would still pass if an item moved within a gap or if two neighbours shared their
// bytes differently. Literal offsets, sizes and types catch such shifts.
TEST(DemoDescriptionLayout, SpotChecks) {
  struct Field {
    const char* name;
    uint32_t offset;
    FieldType type;
    uint32_t size;
  };
  const Field fields[] = {
      {"Layer3On", 0x08, FieldType::Flag, 4},       {"Layer11On", 0x0C, FieldType::Flag, 4},
      {"Layer23On", 0x78, FieldType::Flag, 4},      {"SetupDialogOn", 0x84, FieldType::Flag, 4},
      {"DisplayMode", 0x88, FieldType::Int, 4},     {"BackgroundColour", 0xA4, FieldType::Colour, 4},
      {"FrameRate", 0xB0, FieldType::Int, 4},       {"QuadFiltering", 0xB8, FieldType::Int, 4},
      {"Title", 0xBC, FieldType::Text, 28},
  };
  for (const Field& e : fields) {
    const SettingField* f = FindSettingField(e.name);
    // Stops before a null pointer is used below; it also ends the test, so later rows are not
    // checked after a missing name.
    ASSERT_NE(f, nullptr) << e.name;
    EXPECT_EQ(f->offset, e.offset) << e.name;
    EXPECT_EQ(f->type, e.type) << e.name;
    EXPECT_EQ(f->size, e.size) << e.name;
  }
  struct Slot {
    const char* role;
    uint32_t offset;
    uint32_t capacity;
    SlotKind kind;
  };
  const Slot slots[] = {
      {"SplashImage", 0x0D8, 3080, SlotKind::Image},
      {"FunctionKeyTable", 0xD1C, 4320, SlotKind::Data},
      {"PluginStartupExport", 0xCEC, 24, SlotKind::Name},
      {"PluginModule", 0x11E00, 65544, SlotKind::Library},
      {"ExitDocument", 0x66EBC, 268, SlotKind::Name},
      {"TimelineEntries", 0xF1A04, 408, SlotKind::Data},
      {"Layer1Image", 0x1B9428, 262152, SlotKind::Image},
      {"Layer16ParamsMore", 0x2FEB54, 60, SlotKind::Params},
      {"MusicData", 0x372BE4, 270615, SlotKind::Music},
      {"DeleteTempFolder", 0x472BEC, 4, SlotKind::Params},
  };
  for (const Slot& e : slots) {
    const SlotInfo* s = FindSlot(e.role);
    ASSERT_NE(s, nullptr) << e.role;
    EXPECT_EQ(s->offset, e.offset) << e.role;
    EXPECT_EQ(s->capacity, e.capacity) << e.role;
    EXPECT_EQ(s->kind, e.kind) << e.role;
  }
}

TEST(DemoDescriptionAccess, IntegersAreLittleEndianAndBoundedByTheBlock) {
  DemoDescription d;
  ASSERT_EQ(d.bytes.size(), kDemoBlockSize);
  // The highest offset at which four bytes still fit. Writing -2 there gives the bytes FE FF FF
  // FF, low byte first.
  const uint32_t last = kDemoBlockSize - 4;
  ASSERT_TRUE(d.WriteInt(last, -2));
  EXPECT_EQ(d.bytes[last], 0xFE);
  EXPECT_EQ(d.bytes[last + 3], 0xFF);
  EXPECT_EQ(d.ReadInt(last), -2);
  EXPECT_EQ(d.ReadUint(last), 0xFFFFFFFEu);
  // The first two offsets start inside the block but run past it, and the third starts right at
  // its end. The last two catch a bounds check that wraps: in 32 bits 0xFFFFFFFD + 4 is 1, which
  // would look like a valid end.
  for (uint32_t offset : {last + 1, last + 3, kDemoBlockSize, 0xFFFFFFFDu, 0xFFFFFFFFu}) {
    EXPECT_EQ(d.ReadInt(offset), 0) << offset;
    EXPECT_EQ(d.ReadFloat(offset), 0.0f) << offset;
    EXPECT_FALSE(d.WriteInt(offset, 7)) << offset;
  }
  EXPECT_EQ(d.ReadInt(last), -2);  // the refused writes changed nothing
  EXPECT_EQ(d.bytes.size(), kDemoBlockSize);

  // Read low byte first, the four bytes are 0x3FC00000: an exponent of 127 gives a factor of 1,
  // and the top fraction bit adds one half.
  d.bytes[0x100] = 0x00;
  d.bytes[0x101] = 0x00;
  d.bytes[0x102] = 0xC0;
  d.bytes[0x103] = 0x3F;  // 1.5f
  EXPECT_EQ(d.ReadFloat(0x100), 1.5f);
}

TEST(DemoDescriptionAccess, TextStopsAtZeroBoundOrBlockEnd) {
  DemoDescription d;
  // A 28-character title followed directly by non-zero bytes.
  const std::string title = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01";
  // The title fills its field and leaves no room for a zero, so only the size limit can end the
  // text. The X behind it would show up in the result if the reader went one byte too far.
  std::copy(title.begin(), title.end(), d.bytes.begin() + setting::Title.offset);
  d.bytes[setting::Title.offset + 28] = 'X';
  EXPECT_EQ(d.ReadText(setting::Title.offset, setting::Title.size), title);
  d.bytes[setting::Title.offset + 5] = 0;
  EXPECT_EQ(d.ReadText(setting::Title.offset, setting::Title.size), "ABCDE");
  // The bound of 3 comes before the zero at index 5, so the earlier of the two limits wins.
  EXPECT_EQ(d.ReadText(setting::Title.offset, 3), "ABC");
  EXPECT_EQ(d.ReadText(setting::Title.offset, 0), "");

  // The limit of 100 reaches far past the block, so the text has to end with its last three bytes.
  std::fill(d.bytes.end() - 3, d.bytes.end(), 'z');
  EXPECT_EQ(d.ReadText(kDemoBlockSize - 3, 100), "zzz");
  EXPECT_EQ(d.ReadText(kDemoBlockSize, 100), "");
  EXPECT_EQ(d.ReadText(0xFFFFFFFFu, 0xFFFFFFFFu), "");
}

TEST(DemoDescriptionAccess, SlotSpansAreExactlyTheirCapacity) {
  DemoDescription d;
  for (const SlotInfo& s : kSlots) {
    const std::span<const uint8_t> span = d.SlotBytes(s);
    EXPECT_EQ(span.size(), s.capacity) << s.role;
    // The span is a view into the description's own bytes, not a copy, so it is valid only as long
    // as that storage stays in place.
    EXPECT_EQ(span.data(), d.bytes.data() + s.offset) << s.role;
  }
  // Starts 8 bytes before the end but asks for 16. Such a slot is refused whole, not shortened to
  // the part that fits.
  const SlotInfo crossing{"Crossing", kDemoBlockSize - 8, 16, SlotKind::Data};
  // In 32 bits 0xFFFFFFF0 + 0x20 wraps to 0x10, so a check of the wrapped end alone would accept
  // this slot.
  const SlotInfo outside{"Outside", 0xFFFFFFF0u, 0x20, SlotKind::Data};
  for (const SlotInfo& s : {crossing, outside}) {
    // Makes the tail non-zero, so that reading the crossing slot's first 8 bytes would give a
    // non-empty slot and -1 instead of 0.
    std::fill(d.bytes.end() - 8, d.bytes.end(), 0xFF);
    EXPECT_TRUE(d.SlotBytes(s).empty()) << s.role;
    EXPECT_TRUE(d.SlotEmpty(s)) << s.role;
    EXPECT_EQ(d.SlotText(s), "") << s.role;
    EXPECT_EQ(d.ReadInt(s, 0), 0) << s.role;
  }
}

// A number must lie wholly inside its slot: in 24 bytes the last valid position is 20. Position 21
// would need byte 24, which belongs to the next slot, and 0xFFFFFFFE + 4 wraps to 2 in 32 bits.
TEST(DemoDescriptionAccess, NumbersInsideASlotStopAtItsCapacity) {
  DemoDescription d;
  const SlotInfo& s = slot::Layer1Params;  // 24 bytes, followed by the layer-1 image
  ASSERT_TRUE(d.WriteInt(s.offset + 20, 77));
  // Written by absolute offset, which only the block's end limits. The 99 makes a read that strays
  // out of the slot return something other than 0.
  ASSERT_TRUE(d.WriteInt(s.offset + 24, 99));  // first bytes of the next slot
  EXPECT_EQ(d.ReadInt(s, 20), 77);
  EXPECT_EQ(d.ReadInt(s, 21), 0);
  EXPECT_EQ(d.ReadInt(s, 24), 0);
  EXPECT_EQ(d.ReadInt(s, 0xFFFFFFFEu), 0);
  EXPECT_EQ(d.ReadFloat(s, 22), 0.0f);

  // Text in a slot is cut at the slot's capacity, not at the next slot's zero.
  const SlotInfo& name = slot::Layer5ShapeName;  // 12 bytes
  std::fill_n(d.bytes.begin() + name.offset, 13, 'q');
  EXPECT_EQ(d.SlotText(name), std::string(12, 'q'));
}

// Emptiness depends on the first bytes, and how many count differs by slot. For the image, bytes 0
// and 3 count but byte 4 does not; for the two name slots only a non-zero first byte counts, as
// their text would otherwise end at once.
TEST(DemoDescriptionAccess, EmptySlots) {
  struct Case {
    const SlotInfo& slot;
    uint32_t byte;  // which byte of the slot is set
    bool empty;
  };
  const Case cases[] = {
      {slot::SplashImage, 0, false},  {slot::SplashImage, 3, false},
      {slot::SplashImage, 4, true},   {slot::ExitDocument, 0, false},
      {slot::ExitDocument, 1, true},  {slot::PluginStartupExport, 2, true},
      {slot::SequenceScript, 2, false},
  };
  for (const Case& c : cases) {
    // A fresh, zeroed description for each row, because a byte left from an earlier row could make
    // the slot non-empty.
    DemoDescription d;
    EXPECT_TRUE(d.SlotEmpty(c.slot)) << c.slot.role;
    d.bytes[c.slot.offset + c.byte] = 1;
    EXPECT_EQ(d.SlotEmpty(c.slot), c.empty) << c.slot.role << " byte " << c.byte;
  }
}

// Short input is padded with zeros and long input is cut, so the readers can rely on the full size
// whatever was passed in.
TEST(DemoDescriptionAccess, FromBytesAlwaysGivesAWholeBlock) {
  const std::vector<uint8_t> short_data = {1, 2, 3};
  const DemoDescription a = DemoDescription::FromBytes(short_data);
  EXPECT_EQ(a.bytes.size(), kDemoBlockSize);
  EXPECT_EQ(a.bytes[2], 3);
  EXPECT_EQ(a.bytes[3], 0);
  std::vector<uint8_t> long_data(kDemoBlockSize + 10, 5);
  EXPECT_EQ(DemoDescription::FromBytes(long_data).bytes.size(), kDemoBlockSize);
  EXPECT_EQ(DemoDescription::FromBytes({}).bytes.size(), kDemoBlockSize);
}

// The magic with its closing zero but no block behind it, like a copy of the string that a program
// carries.
const std::vector<uint8_t> kMagicOnly = {'K', 'A', 'L', 'V', 'D', 'A', 'T', '\0'};

// The Width stored by MarkedBlock tells which block was taken. With two blocks the first wins, as
// the trailing junk byte keeps the second from ending the file. After a bare magic, the block that
// ends the file must win, although more than a block's worth of bytes follows that magic.
TEST(DemoDescriptionLoad, MagicSearchInFileBytes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    int32_t marker;         // expected Width of the block taken; 0 when an error
    const char* error_part; // part of the expected error
  };
  const std::vector<uint8_t> block = MarkedBlock(111);
  std::vector<uint8_t> cut(block.begin(), block.begin() + 1000);
  // Right except for the eighth byte. The case below adds a whole block's length of junk, so its
  // refusal cannot come from a lack of bytes.
  const std::vector<uint8_t> no_zero = {'K', 'A', 'L', 'V', 'D', 'A', 'T', '!'};
  const Case cases[] = {
      {"raw block", block, 111, nullptr},
      {"inside a larger file", Concat({Junk(100), block, Junk(50)}), 111, nullptr},
      {"first of two blocks", Concat({Junk(3), block, MarkedBlock(222), Junk(1)}), 111, nullptr},
      {"appended after a magic string", Concat({Junk(10), kMagicOnly, Junk(500), MarkedBlock(333)}),
       333, nullptr},
      {"cut off", Concat({Junk(7), cut}), 0, "cut off"},
      {"no magic", Junk(5000), 0, "no demo description"},
      {"magic without its zero", Concat({no_zero, Junk(kDemoBlockSize)}), 0, "no demo description"},
      {"empty file", {}, 0, "no demo description"},
  };
  for (const Case& c : cases) {
    const DemoLoadResult r = DemoFromFileBytes(c.data, "intro.bin");
    if (c.error_part) {
      EXPECT_FALSE(r.ok()) << c.what;
      EXPECT_NE(r.error.find("intro.bin"), std::string::npos) << c.what << ": " << r.error;
      EXPECT_NE(r.error.find(c.error_part), std::string::npos) << c.what << ": " << r.error;
      // The message has to stay on one line.
      EXPECT_EQ(r.error.find('\n'), std::string::npos) << c.what;
    } else {
      ASSERT_TRUE(r.ok()) << c.what << ": " << r.error;
      EXPECT_EQ(r.source, DemoSource::File);
      EXPECT_EQ(r.demo.ReadInt(setting::Width), c.marker) << c.what;
      EXPECT_EQ(r.demo.bytes.size(), kDemoBlockSize);
    }
  }
}

// The magic must stand exactly one block length before the end of the file. A single byte after
// the block shifts that position and is enough to refuse it, as is a file shorter than a block.
TEST(DemoDescriptionLoad, AppendedBlockIsOnlyAnExactTail) {
  EXPECT_TRUE(HasAppendedBlock(MarkedBlock(1)));
  EXPECT_TRUE(HasAppendedBlock(Concat({Junk(9), MarkedBlock(1)})));
  EXPECT_FALSE(HasAppendedBlock(Concat({Junk(9), MarkedBlock(1), Junk(1)})));
  EXPECT_FALSE(HasAppendedBlock(Concat({kMagicOnly, Junk(100)})));
  EXPECT_FALSE(HasAppendedBlock({}));
}

TEST(DemoDescriptionLoad, SourceOrderFileThenAppendedThenBuiltin) {
  // Carries the magic but is far shorter than a block, so a player without an appended block must
  // fall through to the built-in one.
  const std::vector<uint8_t> player_plain = Concat({Junk(64), kMagicOnly, Junk(4096)});
  const std::vector<uint8_t> player_appended = Concat({player_plain, MarkedBlock(444)});
  const std::vector<uint8_t> builtin = MarkedBlock(555);
  std::map<std::string, std::vector<uint8_t>> files = {
      {"intro.bin", MarkedBlock(666)},
      {"/bin/kalv", player_plain},
      {"/bin/kalv+", player_appended},
      {"nomagic.bin", Junk(10)},
  };
  // Stands in for the file system. The text put in problem is expected in the error for a file
  // named by the user; an unreadable player file instead leads to the built-in block without an
  // error.
  const ReadFileFunction read = [&](const std::string& path, std::string& problem) -> std::optional<std::vector<uint8_t>> {
    const auto it = files.find(path);
    if (it == files.end()) {
      problem = "no such file";
      return std::nullopt;
    }
    return it->second;
  };
  struct Case {
    std::vector<std::string> params;
    std::string self;
    DemoSource source;
    int32_t marker;  // 0: an error is expected
    const char* error_part;
  };
  // A file that was asked for is never replaced by another source: missing.bin fails even though
  // /bin/kalv+ has a block of its own. In the long row, 800 belongs to -W, the empty parameter is
  // skipped and -M takes no value, which leaves intro.bin as the file.
  const Case cases[] = {
      {{}, "/bin/kalv", DemoSource::Builtin, 555, nullptr},
      {{}, "", DemoSource::Builtin, 555, nullptr},
      {{}, "/missing", DemoSource::Builtin, 555, nullptr},
      {{}, "/bin/kalv+", DemoSource::Appended, 444, nullptr},
      {{"intro.bin"}, "/bin/kalv+", DemoSource::File, 666, nullptr},
      {{"-W", "800", "--headless", "", "-M", "intro.bin"}, "/bin/kalv", DemoSource::File, 666, nullptr},
      // A number switch's number is never the file, whatever it looks like.
      {{"-K", "intro.bin"}, "/bin/kalv+", DemoSource::Appended, 444, nullptr},
      {{"/bin/kalv+"}, "/bin/kalv", DemoSource::File, 444, nullptr},
      {{"missing.bin"}, "/bin/kalv+", DemoSource::File, 0, "missing.bin: no such file"},
      {{"nomagic.bin"}, "/bin/kalv+", DemoSource::File, 0, "nomagic.bin: no demo description"},
  };
  for (const Case& c : cases) {
    const DemoLoadResult r = LoadDemoDescription(DemoFileParameter(c.params), c.self, builtin, read);
    const std::string what = (c.params.empty() ? std::string("(none)") : c.params.back()) + " self " + c.self;
    // Checked for failures too: the result names the source that was tried.
    EXPECT_EQ(r.source, c.source) << what;
    if (c.error_part) {
      EXPECT_NE(r.error.find(c.error_part), std::string::npos) << what << ": " << r.error;
    } else {
      ASSERT_TRUE(r.ok()) << what << ": " << r.error;
      EXPECT_EQ(r.demo.ReadInt(setting::Width), c.marker) << what;
    }
  }
}

TEST(DemoDescriptionBuiltin, HoldsTheDefaultSettingsAndNoResources) {
  const DemoDescription d = DemoDescription::FromBytes(BuiltinDemoBlock());
  // Checks the raw block, because FromBytes pads or cuts to the full size and would hide a wrong
  // length.
  ASSERT_EQ(BuiltinDemoBlock().size(), kDemoBlockSize);
  EXPECT_EQ(FindDemoMagic(d.bytes), std::optional<size_t>(0));
  // Lists only the non-zero settings; the loop expects 0 for every other number, so a new non-zero
  // default has to be added here.
  const std::map<std::string, int32_t> on = {
      {"Layer11On", 1}, {"Layer12On", 1},    {"MusicOn", 1},       {"Layer1On", 1},
      {"FadeOn", 1},    {"LateEffectOn", 1}, {"Layer23On", 1},     {"DisplayMode", 1},
      {"Width", 640},   {"Height", 480},     {"BorderPercent", 2}, {"ExitKey", 1},
      {"FrameRate", 60}, {"IdleDelay", 8},   {"QuadFiltering", 1},
  };
  for (const SettingField& f : kSettingFields) {
    if (f.type == FieldType::Text) continue;
    const auto it = on.find(f.name);
    EXPECT_EQ(d.ReadInt(f), it == on.end() ? 0 : it->second) << f.name;
  }
  EXPECT_EQ(d.ReadText(setting::Title.offset, setting::Title.size), "MARIGOLD.BBS");
  for (const SlotInfo& s : kSlots) EXPECT_TRUE(d.SlotEmpty(s)) << s.role;
}

}  // namespace
}  // namespace kalv
