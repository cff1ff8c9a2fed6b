// kalv-pack's table of slot forms against the layout and the field table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/demo_layout.h"
#include "tools/kalv_pack/slot_schema.h"

namespace kalv::pack {
namespace {

// The named fields of `role` all lie in its first `bytes` bytes.
void ExpectFieldsWithin(std::string_view role, uint32_t bytes, const std::string& where) {
  for (const ManifestField& f : ManifestFieldsOf(role)) EXPECT_LE(f.offset + 4, bytes) << where << ": " << f.name;
}

TEST(SlotForms, EveryFormFitsItsSlotAndTheFieldTable) {
  for (const SlotInfo& slot : kSlots) {
    const SlotSchema s = SchemaOf(slot);
    const std::string where = slot.role;
    switch (s.form) {
      case SlotForm::Image: EXPECT_EQ(slot.kind, SlotKind::Image) << where; break;
      case SlotForm::Library: EXPECT_EQ(slot.kind, SlotKind::Library) << where; break;
      case SlotForm::Music: EXPECT_EQ(slot.kind, SlotKind::Music) << where; break;
      case SlotForm::Params: ExpectFieldsWithin(slot.role, slot.capacity, where); break;
      case SlotForm::Text:
        // Named fields can only be the integers before the text.
        ExpectFieldsWithin(slot.role, 4 * s.leading_ints, where);
        EXPECT_LT(4 * s.leading_ints, slot.capacity) << where;
        break;
      case SlotForm::Items:
        EXPECT_GT(s.item_count, 0u) << where;
        EXPECT_LE(uint64_t{s.item_count} * s.item_stride, slot.capacity) << where;
        if (s.item_form == SlotForm::Text) {
          ExpectFieldsWithin(s.item_role, 4 * s.item_leading_ints, where);
        } else {
          EXPECT_EQ(s.item_form, SlotForm::Image) << where;
          EXPECT_TRUE(s.packable) << where;
        }
        break;
      case SlotForm::Lines:
        EXPECT_GE(s.line_end_size, std::strlen(s.line_end)) << where;
        EXPECT_NE(s.text_end, 0) << where;
        break;
      default: break;
    }
    if (s.form != SlotForm::Params && s.form != SlotForm::Text && s.form != SlotForm::Timeline) {
      EXPECT_TRUE(ManifestFieldsOf(slot.role).empty()) << where << " has named fields its form cannot take";
    }
    // The slot that records a stored length holds one number beside it.
    if (s.length_slot != nullptr) {
      EXPECT_EQ(s.length_slot->capacity, 4u) << where;
      EXPECT_EQ(SchemaOf(*s.length_slot).form, SlotForm::Params) << where;
      EXPECT_TRUE(s.form == SlotForm::Library || s.form == SlotForm::Music) << where;
    }
  }
}

}  // namespace
}  // namespace kalv::pack
