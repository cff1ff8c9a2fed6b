// The envelope generator of one voice: a 24-bit level stepped once per
// output sample through attack, decay, sustain and release.
#pragma once

#include <array>
#include <cstdint>

namespace kalv {

enum EnvelopePhase : uint8_t { kAttack = 0, kDecay = 1, kSustain = 2, kRelease = 3 };

inline constexpr int32_t kEnvelopeMax = 0xFFFFFF;

// Level steps per sample, by the register nibble.
inline constexpr std::array<uint32_t, 16> kAttackSteps = {168868, 47495, 24125, 15998, 10200, 6908, 5692, 4856,
                                                          3877,   1556,  778,   486,   389,   130,  78,   49};
inline constexpr std::array<uint32_t, 16> kDecayReleaseSteps = {42660, 15469, 7857, 5211, 3322, 2250, 1854, 1582,
                                                                1263,  507,   253,  158,  127,  42,   25,   16};

struct EnvelopeState {
  uint32_t attack_step = 0, decay_step = 0, release_step = 0;
  uint32_t sustain = 0;  // sustain/release byte & 0xF0; the level is this << 16
  int32_t level = 0;
  uint8_t phase = kAttack;
};

// Fills the steps from the attack/decay and sustain/release bytes.
inline void LatchEnvelope(EnvelopeState& e, uint8_t attack_decay, uint8_t sustain_release) {
  e.attack_step = kAttackSteps[attack_decay >> 4];
  e.decay_step = kDecayReleaseSteps[attack_decay & 0x0F];
  e.sustain = sustain_release & 0xF0;
  e.release_step = kDecayReleaseSteps[sustain_release & 0x0F];
}

// Gate bit written: clear starts the release; set restarts the attack only
// from the release phase.
inline void GateEnvelope(EnvelopeState& e, bool gate) {
  if (!gate) {
    e.phase = kRelease;
  } else if (e.phase == kRelease) {
    e.phase = kAttack;
  }
}

inline void StepEnvelope(EnvelopeState& e) {
  const int32_t sustain_level = int32_t(e.sustain << 16);
  switch (e.phase) {
    case kAttack:
      e.level += int32_t(e.attack_step);
      if (e.level >= kEnvelopeMax) {
        e.level = kEnvelopeMax;
        e.phase = kDecay;
      }
      break;
    case kDecay:
      e.level -= int32_t(e.decay_step);
      if (e.level <= sustain_level) {
        e.level = sustain_level;
        e.phase = kSustain;
      }
      break;
    case kSustain:  // the sustain register changed: decay towards it again
      if (e.level != sustain_level) e.phase = kDecay;
      break;
    default:  // a released voice dies away to silence, as on the chip
      e.level -= int32_t(e.release_step);
      if (e.level < 0) e.level = 0;
      break;
  }
}

}  // namespace kalv
