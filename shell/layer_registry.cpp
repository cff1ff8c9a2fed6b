// The rows of the layer registry. A layer joins the player with one row
// here: its id, trace name, prepare flag, its places in the prepare order
// and its procedures, bound to its own record with BindLayer.
#include "shell/layer_registry.h"

#include <algorithm>
#include <array>

#include "effects/interference_screen.h"
#include "effects/mirrored_picture.h"
#include "effects/picture_objects.h"

namespace kalv {
namespace {

using S = EngineSettings;

// A layer this player does not draw yet: it keeps its id, name and flag so
// that the table, the timeline and the trace treat it like any other.
constexpr LayerRow Unbuilt(int32_t id, const char* name, int32_t S::*flag) {
  LayerRow r;
  r.id = id;
  r.name = name;
  r.flag = flag;
  return r;
}

const std::array<LayerRow, 26>& Rows() {
  static const std::array<LayerRow, 26> rows = [] {
    std::array<LayerRow, 26> t = {
        Unbuilt(0, "colour-ramp backdrop", &S::Layer0On),
        Unbuilt(1, "mirrored picture scroller", &S::Layer1On),
        Unbuilt(2, "raster bars", &S::Layer2On),
        Unbuilt(3, "starfield", &S::Layer3On),
        Unbuilt(4, "border strips", &S::Layer4On),
        Unbuilt(5, "dot shape", &S::Layer5On),
        Unbuilt(6, "vector object", &S::Layer6On),
        Unbuilt(7, "walking sprites", &S::Layer7On),
        Unbuilt(8, "bob object", &S::Layer8On),
        Unbuilt(9, "logo", &S::Layer9On),
        Unbuilt(10, "text pages", &S::Layer10On),
        Unbuilt(11, "wave scroller 1", &S::Layer11On),
        Unbuilt(12, "wave scroller 2", &S::Layer12On),
        Unbuilt(13, "text pager", &S::Layer13On),
        Unbuilt(14, "backdrop", &S::Layer14On),
        Unbuilt(15, "equalizer", &S::EqualizerOn),
        Unbuilt(16, "textured shape", &S::Layer16On),
        Unbuilt(17, "mirror band", &S::Layer17On),
        Unbuilt(18, "letters on a figure-eight", &S::Layer18On),
        Unbuilt(19, "bouncing lens", &S::Layer19On),
        Unbuilt(20, "picture band", &S::Layer20On),
        Unbuilt(21, "letters on a path", &S::Layer21On),
        Unbuilt(22, "flying text", &S::Layer22On),
        Unbuilt(23, "picture objects", &S::Layer23On),
        Unbuilt(24, "function-key display", &S::FunctionKeysOn),
        Unbuilt(kLateEffectRowId, "interference screen", &S::LateEffectOn),
    };

    // Layer 1: the mirrored picture scroller.
    LayerRow& mirrored = t[1];
    mirrored.built = true;
    mirrored.make_state = MakeLayerState<MirroredPicture>;
    mirrored.prepare[0] = {24, BindLayer<PrepareMirroredPicture>::Call};
    mirrored.render = BindLayer<DrawMirroredPicture>::Call;
  mirrored.target = &kMirroredPictureTarget;

    // Layer 23: the picture objects.
    LayerRow& pictures = t[23];
    pictures.built = true;
    pictures.make_state = MakeLayerState<PictureObjects>;
    pictures.prepare[0] = {11, BindLayer<PreparePictureObjects>::Call};
    pictures.render = BindLayer<DrawPictureObjects>::Call;
  pictures.target = &kPictureObjectsTarget;

    // The late effect: prepared once when its start tick has come, then
    // drawn over the finished picture (the frame loop calls both).
    LayerRow& late = t[25];
    late.built = true;
    late.make_state = MakeLayerState<InterferenceScreen>;
    late.prepare[0] = {0, BindLayer<PrepareInterference>::Call};
    late.render = BindLayer<DrawInterference>::Call;
    return t;
  }();
  return rows;
}

}  // namespace

std::span<const LayerRow> LayerRegistry() { return Rows(); }

const LayerRow* FindLayerRow(int32_t id) {
  for (const LayerRow& r : Rows()) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

LayerStates::LayerStates() {
  for (const LayerRow& r : Rows()) {
    if (r.make_state == nullptr) continue;
    std::any made = r.make_state();
    const auto known = std::find_if(records.begin(), records.end(),
                                    [&](const std::any& a) { return a.type() == made.type(); });
    row_records.emplace_back(r.id, static_cast<size_t>(known - records.begin()));
    if (known == records.end()) records.push_back(std::move(made));
  }
}

}  // namespace kalv
