// The rows of the layer registry. A layer joins the player with one row
// here: its id, trace name, prepare flag, its places in the prepare order
// and its procedures, bound to its own record with BindLayer.
#include "shell/layer_registry.h"

#include <algorithm>
#include <array>

#include "effects/backdrop.h"
#include "effects/bob_object_layer.h"
#include "effects/border_strips.h"
#include "effects/bouncing_lens.h"
#include "effects/colour_ramp_backdrop.h"
#include "effects/dot_shape_layer.h"
#include "effects/figure_eight_letters.h"
#include "effects/flying_text.h"
#include "effects/function_key_display.h"
#include "effects/interference_screen.h"
#include "effects/logo.h"
#include "effects/mirror_band.h"
#include "effects/mirrored_picture.h"
#include "effects/path_letters.h"
#include "effects/picture_band.h"
#include "effects/picture_objects.h"
#include "effects/raster_bar_layer.h"
#include "effects/starfield_layer.h"
#include "effects/text/text_effects.h"
#include "effects/text/text_pages.h"
#include "effects/text/wave_scrollers.h"
#include "effects/text_pager.h"
#include "effects/textured_shape.h"
#include "effects/vector_object_layer.h"
#include "effects/walking_sprites.h"
#include "music/equalizer.h"
#include "shell/layer_names.h"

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
        Unbuilt(0, kLayerNames[0].name, &S::Layer0On),
        Unbuilt(1, kLayerNames[1].name, &S::Layer1On),
        Unbuilt(2, kLayerNames[2].name, &S::Layer2On),
        Unbuilt(3, kLayerNames[3].name, &S::Layer3On),
        Unbuilt(4, kLayerNames[4].name, &S::Layer4On),
        Unbuilt(5, kLayerNames[5].name, &S::Layer5On),
        Unbuilt(6, kLayerNames[6].name, &S::Layer6On),
        Unbuilt(7, kLayerNames[7].name, &S::Layer7On),
        Unbuilt(8, kLayerNames[8].name, &S::Layer8On),
        Unbuilt(9, kLayerNames[9].name, &S::Layer9On),
        Unbuilt(10, kLayerNames[10].name, &S::Layer10On),
        Unbuilt(11, kLayerNames[11].name, &S::Layer11On),
        Unbuilt(12, kLayerNames[12].name, &S::Layer12On),
        Unbuilt(13, kLayerNames[13].name, &S::Layer13On),
        Unbuilt(14, kLayerNames[14].name, &S::Layer14On),
        Unbuilt(15, kLayerNames[15].name, &S::EqualizerOn),
        Unbuilt(16, kLayerNames[16].name, &S::Layer16On),
        Unbuilt(17, kLayerNames[17].name, &S::Layer17On),
        Unbuilt(18, kLayerNames[18].name, &S::Layer18On),
        Unbuilt(19, kLayerNames[19].name, &S::Layer19On),
        Unbuilt(20, kLayerNames[20].name, &S::Layer20On),
        Unbuilt(21, kLayerNames[21].name, &S::Layer21On),
        Unbuilt(22, kLayerNames[22].name, &S::Layer22On),
        Unbuilt(23, kLayerNames[23].name, &S::Layer23On),
        Unbuilt(24, kLayerNames[24].name, &S::FunctionKeysOn),
        Unbuilt(kLateEffectRowId, "interference screen", &S::LateEffectOn),
    };

    // Layer 0: the colour-ramp backdrop.
    LayerRow& ramp = t[0];
    ramp.built = true;
    ramp.make_state = MakeLayerState<ColourRampBackdrop>;
    ramp.prepare[0] = {20, BindLayer<PrepareColourRampBackdrop>::Call};
    ramp.render = BindLayer<DrawColourRampBackdrop>::Call;

    // Layer 2: the raster bars.
    LayerRow& bars = t[2];
    bars.built = true;
    bars.make_state = MakeLayerState<RasterBarLayer>;
    bars.prepare[0] = {21, BindLayer<PrepareRasterBars>::Call};
    bars.render = BindLayer<DrawRasterBars>::Call;
    bars.target = &kRasterBarsTarget;

    // Layer 3: the starfield.
    LayerRow& stars = t[3];
    stars.built = true;
    stars.make_state = MakeLayerState<StarfieldLayer>;
    stars.prepare[0] = {19, BindLayer<PrepareStarfield>::Call};
    stars.render = BindLayer<DrawStarfield>::Call;
    stars.target = &kStarfieldTarget;

    // Layer 4: the border strips; their line positions come from the border
    // height before the first frame.
    LayerRow& strips = t[4];
    strips.built = true;
    strips.make_state = MakeLayerState<BorderStrips>;
    strips.prepare[0] = {22, BindLayer<PrepareBorderStrips>::Call};
    strips.render = BindLayer<DrawBorderStrips>::Call;
    strips.before_first_frame = BindLayer<PlaceBorderStrips>::Call;
    strips.target = &kBorderStripsTarget;

    // Layer 1: the mirrored picture scroller.
    LayerRow& mirrored = t[1];
    mirrored.built = true;
    mirrored.make_state = MakeLayerState<MirroredPicture>;
    mirrored.prepare[0] = {24, BindLayer<PrepareMirroredPicture>::Call};
    mirrored.render = BindLayer<DrawMirroredPicture>::Call;
    mirrored.target = &kMirroredPictureTarget;

    // Layer 5: the dot shape; its orbit starts before the first frame.
    LayerRow& dots = t[5];
    dots.built = true;
    dots.make_state = MakeLayerState<DotShapeLayer>;
    dots.prepare[0] = {13, BindLayer<PrepareDotShape>::Call};
    dots.render = BindLayer<DrawDotShapeLayer>::Call;
    dots.before_first_frame = BindLayer<StartDotShapeOrbit>::Call;

    // Layer 6: the vector object.
    LayerRow& vector = t[6];
    vector.built = true;
    vector.make_state = MakeLayerState<VectorObjectLayer>;
    vector.prepare[0] = {25, BindLayer<PrepareVectorObject>::Call};
    vector.render = BindLayer<DrawVectorObjectLayer>::Call;
    vector.target = &kVectorObjectTarget;

    // Layer 8: the bob object; the tail empties its list.
    LayerRow& bobs = t[8];
    bobs.built = true;
    bobs.make_state = MakeLayerState<BobObjectLayer>;
    bobs.prepare[0] = {26, BindLayer<PrepareBobObject>::Call};
    bobs.render = BindLayer<DrawBobObjectLayer>::Call;
    bobs.target = &kBobObjectTarget;
    bobs.release = BindLayer<ReleaseBobObject>::Call;
    // Layers 10, 11 and 12: the text machinery. The three rows share one
    // record; each prepares its own part in step 27 (which checks the
    // part's switch itself) and is prepared again for a new round.
    LayerRow& pages = t[10];
    pages.built = true;
    pages.make_state = MakeLayerState<TextMachinery>;
    pages.prepare[0] = {27, BindLayer<PrepareTextPagesPart>::Call};
    pages.render = BindLayer<DrawTextPages>::Call;
    pages.round_reset = BindLayer<PrepareTextPagesPart>::Call;
    pages.target = &kTextPagesTarget;

    LayerRow& scroller1 = t[11];
    scroller1.built = true;
    scroller1.make_state = MakeLayerState<TextMachinery>;
    scroller1.prepare[0] = {27, BindLayer<PrepareWaveScroller1Part>::Call};
    scroller1.pre_render = BindLayer<PreRenderWaveScroller1>::Call;
    scroller1.before_first_frame = BindLayer<SetUpTextScratch>::Call;
    scroller1.render = BindLayer<DrawWaveScroller1>::Call;
    scroller1.timeline_end = BindLayer<EndWaveScroller1>::Call;
    scroller1.round_reset = BindLayer<PrepareWaveScroller1Part>::Call;
    scroller1.target = &kWaveScroller1Target;

    LayerRow& scroller2 = t[12];
    scroller2.built = true;
    scroller2.make_state = MakeLayerState<TextMachinery>;
    scroller2.prepare[0] = {27, BindLayer<PrepareWaveScroller2Part>::Call};
    scroller2.pre_render = BindLayer<PreRenderWaveScroller2>::Call;
    scroller2.before_first_frame = BindLayer<SetUpTextScratch>::Call;
    scroller2.render = BindLayer<DrawWaveScroller2>::Call;
    scroller2.timeline_end = BindLayer<EndWaveScroller2>::Call;
    scroller2.round_reset = BindLayer<PrepareWaveScroller2Part>::Call;
    scroller2.target = &kWaveScroller2Target;

    // Layer 9: the logo with motion styles. The timeline and SetLayer let
    // a fading logo leave (and enter) through its fade.
    LayerRow& logo = t[9];
    logo.built = true;
    logo.make_state = MakeLayerState<Logo>;
    logo.prepare[0] = {23, BindLayer<PrepareLogo>::Call};
    logo.render = BindLayer<DrawLogo>::Call;
    logo.target = &kLogoTarget;
    logo.before_first_frame = BindLayer<SetUpLogoBeforeFirstFrame>::Call;
    logo.timeline_end = BindLayer<EndLogoByTimeline>::Call;
    logo.after_round = BindLayer<RestartLogoAfterRound>::Call;
    logo.set_layer = BindLayer<SwitchLogo>::Call;
    logo.code = BindLayer<ApplyLogoRequest>::Call;

    // Layer 24: the function-key display; the key handling runs its entries.
    LayerRow& keys = t[24];
    keys.built = true;
    keys.make_state = MakeLayerState<FunctionKeyDisplay>;
    keys.prepare[0] = {18, BindLayer<PrepareFunctionKeyDisplay>::Call};
    keys.render = BindLayer<DrawFunctionKeyDisplay>::Call;
    keys.target = &kFunctionKeyTarget;

    // Layer 7: the walking sprites; fade out at their end, in again.
    LayerRow& walkers = t[7];
    walkers.built = true;
    walkers.make_state = MakeLayerState<WalkersState>;
    walkers.prepare[0] = {3, BindLayer<PrepareWalkers>::Call};
    walkers.render = BindLayer<DrawWalkers>::Call;
    walkers.target = &kWalkersTarget;
    walkers.timeline_end = BindLayer<EndWalkers>::Call;
    walkers.round_reset = BindLayer<RestartWalkers>::Call;
    walkers.set_layer = BindLayer<SwitchWalkers>::Call;

    // Layer 14: the backdrop; a new round also restarts its drop-in.
    LayerRow& backdrop = t[14];
    backdrop.built = true;
    backdrop.make_state = MakeLayerState<BackdropState>;
    backdrop.prepare[0] = {8, BindLayer<PrepareBackdrop>::Call};
    backdrop.render = BindLayer<DrawBackdrop>::Call;
    backdrop.target = &kBackdropTarget;
    backdrop.timeline_end = BindLayer<EndBackdrop>::Call;
    backdrop.round_reset = BindLayer<RestartBackdrop>::Call;
    backdrop.set_layer = BindLayer<SwitchBackdrop>::Call;
    backdrop.desktop_picture = BindLayer<BackdropDesktopSprite>::Call;

    // Layer 16: the textured shape, prepared after the text machinery; its
    // mesh is freed at the end of the run.
    LayerRow& shape = t[16];
    shape.built = true;
    shape.make_state = MakeLayerState<ShapeState>;
    shape.prepare[0] = {28, BindLayer<PrepareShape>::Call};
    shape.render = BindLayer<DrawShape>::Call;
    shape.target = &kShapeTarget;
    shape.release = BindLayer<ReleaseShape>::Call;

    // Layer 17: the mirror band.
    LayerRow& band = t[17];
    band.built = true;
    band.make_state = MakeLayerState<MirrorBandState>;
    band.prepare[0] = {10, BindLayer<PrepareMirrorBand>::Call};
    band.render = BindLayer<DrawMirrorBand>::Call;
    band.target = &kMirrorBandTarget;

    // Layer 19: the bouncing lens.
    LayerRow& lens = t[19];
    lens.built = true;
    lens.make_state = MakeLayerState<LensState>;
    lens.prepare[0] = {4, BindLayer<PrepareLens>::Call};
    lens.render = BindLayer<DrawLens>::Call;
    lens.target = &kLensTarget;

    // Layer 20: the picture band; fades like the walkers.
    LayerRow& picture_band = t[20];
    picture_band.built = true;
    picture_band.make_state = MakeLayerState<PictureBandState>;
    picture_band.prepare[0] = {5, BindLayer<PreparePictureBand>::Call};
    picture_band.render = BindLayer<DrawPictureBand>::Call;
    picture_band.timeline_end = BindLayer<EndPictureBand>::Call;
    picture_band.round_reset = BindLayer<RestartPictureBand>::Call;
    picture_band.set_layer = BindLayer<SwitchPictureBand>::Call;

    // Layer 13: the text pager (variants 0-5) or the text objects (above
    // 5). The pager's tables come first; its character-set choice feeds the
    // character-set steps 14-16, and the objects are made after them.
    LayerRow& pager = t[13];
    pager.built = true;
    pager.make_state = MakeLayerState<TextLayer>;
    pager.prepare[0] = {12, BindLayer<PrepareTextLayerPager>::Call};
    pager.prepare[1] = {17, BindLayer<PrepareTextLayerObjects>::Call};
    pager.render = BindLayer<DrawTextLayer>::Call;
    pager.timeline_end = BindLayer<EndTextLayer>::Call;
    pager.target = &kTextLayerTarget;

    // Layer 18: the letters on a figure-eight; fade out at their end.
    LayerRow& eight = t[18];
    eight.built = true;
    eight.make_state = MakeLayerState<FigureEight>;
    eight.prepare[0] = {6, BindLayer<PrepareFigureEight>::Call};
    eight.render = BindLayer<DrawFigureEight>::Call;
    eight.timeline_end = BindLayer<EndFigureEight>::Call;
    eight.round_reset = BindLayer<RestartFigureEight>::Call;
    eight.set_layer = BindLayer<SwitchFigureEight>::Call;
    eight.target = &kFigureEightTarget;

    // Layer 21: the letters on a path; fade like the figure-eight.
    LayerRow& path = t[21];
    path.built = true;
    path.make_state = MakeLayerState<PathLetters>;
    path.prepare[0] = {7, BindLayer<PreparePathLetters>::Call};
    path.render = BindLayer<DrawPathLetters>::Call;
    path.timeline_end = BindLayer<EndPathLetters>::Call;
    path.round_reset = BindLayer<RestartPathLetters>::Call;
    path.set_layer = BindLayer<SwitchPathLetters>::Call;

    // Layer 22: the flying text, prepared in two steps; in quad mode its
    // letters are drawn before the back buffer is cleared.
    LayerRow& flying = t[22];
    flying.built = true;
    flying.make_state = MakeLayerState<FlyingText>;
    flying.prepare[0] = {9, BindLayer<PrepareFlyingText>::Call};
    flying.prepare[1] = {9, BindLayer<StartLetterGroup>::Call};
    flying.render = BindLayer<RenderFlyingText>::Call;
    flying.pre_render = BindLayer<PreRenderFlyingText>::Call;
    flying.round_reset = BindLayer<RestartFlyingText>::Call;
    flying.target = &kFlyingTextTarget;

    // Layer 15: the equalizer, prepared before the first frame once the
    // music has started.
    LayerRow& equalizer = t[15];
    equalizer.built = true;
    equalizer.make_state = MakeLayerState<Equalizer>;
    equalizer.before_first_frame = BindLayer<PrepareEqualizer>::Call;
    equalizer.render = BindLayer<DrawEqualizer>::Call;
    equalizer.release = BindLayer<ReleaseEqualizer>::Call;
    equalizer.code = BindLayer<EqualizerCode>::Call;
    equalizer.target = &kEqualizerTarget;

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
