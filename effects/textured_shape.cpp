/*
 * Turns a shape number into a textured mesh and draws that mesh once a frame with its own motion.
 * Preparation reads the settings, stretches the picture onto a square sprite and builds the mesh
 * from constant corner tables while 3D mode is open. Drawing then needs both the prepared mark and
 * a mesh handle other than 0. Angles and texture motion accumulate in ShapeState from frame to
 * frame, and the script table at the end writes to the same state, so a script command shows at
 * the next draw.
 */
#include "effects/textured_shape.h"

#include <span>

#include "base/load_resource.h"
#include "base/object_numbers.h"
#include "base/quad_helpers.h"
#include "base/sprite_helpers.h"
#include "layer/script_target.h"

namespace kalv {
namespace {

// Corners go row by row, not round the edge, so swapping c and d would twist a quad. Triangles
// pass only a, b and c and leave d at zero.
struct Face {
  Point3D a, b, c, d;  // texture top-left, top-right, bottom-left, bottom-right
};

// In each face the cross product of b - a and c - a points out of the cube: for z = 1 it is (-2,
// 0, 0) x (0, -2, 0) = (0, 0, 4). Culling goes by this winding, so reordering corners changes
// which faces vanish as well as how the picture lies.
constexpr Face kCube[] = {
    {{1, -1, 1}, {-1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},  // y = -1
    {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},      // z = 1
    {{-1, 1, 1}, {1, 1, 1}, {-1, 1, -1}, {1, 1, -1}},      // y = 1
    {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}},  // x = -1
    {{-1, 1, -1}, {1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},  // z = -1
    {{1, 1, -1}, {1, 1, 1}, {1, -1, -1}, {1, -1, 1}},      // x = 1
};

// The pyramid's sides: apex first (texture (0, 0)), then the corners with
// texture (1, 0) and (0, 1).
constexpr Face kPyramidSides[] = {
    {{0, 1, 0}, {-1, -1, 1}, {1, -1, 1}, {}},
    {{0, 1, 0}, {1, -1, 1}, {1, -1, -1}, {}},
    {{0, 1, 0}, {1, -1, -1}, {-1, -1, -1}, {}},
    {{0, 1, 0}, {-1, -1, -1}, {-1, -1, 1}, {}},
};
constexpr Face kPyramidBase = {{1, -1, 1}, {-1, -1, 1}, {1, -1, -1}, {-1, -1, -1}};

// An open box of 2 x 2 cross-section from z = -1 to z = 32.
constexpr Face kTunnel[] = {
    {{1, -1, 32}, {-1, -1, 32}, {1, -1, -1}, {-1, -1, -1}},  // floor
    {{-1, 1, 32}, {1, 1, 32}, {-1, 1, -1}, {1, 1, -1}},      // ceiling
    {{1, -1, 32}, {1, 1, 32}, {1, -1, -1}, {1, 1, -1}},      // x = 1
    {{-1, 1, 32}, {-1, -1, 32}, {-1, 1, -1}, {-1, -1, -1}},  // x = -1
};

// One unit in front of the centre, its texture mirrored as seen from the
// camera (the corners run from +x to -x).
constexpr Face kSquare = {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {-1, -1, 1}};

// Stops at the first quad that can't be added and leaves the mesh open; BuildMesh closes and frees
// it.
bool AddQuads(Scene3D& scene, Platform& p, std::span<const Face> faces) {
  for (const Face& f : faces) {
    if (AddMeshQuad(scene, p, f.a, f.b, f.c, f.d) == 0) return false;
  }
  return true;
}

// Returns 0 for a shape number outside 0 to 4 or when a step fails; DrawShape takes that 0 as
// nothing to draw.
MeshHandle BuildMesh(Scene3D& scene, Platform& p, int32_t shape) {
  if (shape < kShapeCube || shape > kShapeTiltedSquare) return 0;
  if (BeginMesh(scene, p) != 0) return 0;
  bool ok = true;
  switch (shape) {
    case kShapeCube:
      ok = AddQuads(scene, p, kCube);
      break;
    case kShapePyramid:
      // Once ok is false, the && skips the remaining triangles and the base.
      for (const Face& f : kPyramidSides) ok = ok && AddMeshTriangle(scene, p, f.a, f.b, f.c) != 0;
      ok = ok && AddQuads(scene, p, std::span<const Face>(&kPyramidBase, 1));
      break;
    case kShapeTunnel:
      ok = AddQuads(scene, p, kTunnel);
      break;
    // Shapes 3 and 4 share one upright square; the tilt of shape 4 comes in only when DrawShape
    // places the mesh.
    default:
      ok = AddQuads(scene, p, std::span<const Face>(&kSquare, 1));
      break;
  }
  // Called even after a failed add, because it yields the handle needed to free the partial mesh.
  const MeshHandle mesh = FinishMesh(scene, p);
  if (!ok) {
    FreeMesh(scene, p, mesh);
    return 0;
  }
  return mesh;
}

}  // namespace

void PrepareShape(LayerContext& c, ShapeState& s) {
  const DemoDescription& d = c.demo;
  Platform& p = c.platform;
  Scene3D& scene = c.scene3d;
  // A repeated prepare replaces the mesh, so the old one is freed while its handle is still known.
  if (s.Mesh != 0) FreeMesh(scene, p, s.Mesh);
  s.Mesh = 0;
  s.Prepared = 0;
  // The two parameter areas are read as one block.
  s.Shape = d.ReadInt(field::Layer16Params::Shape);
  s.Culling = d.ReadInt(field::Layer16Params::Culling);
  s.KeyColour = d.ReadInt(field::Layer16Params::KeyColour);
  s.FogColour = d.ReadInt(field::Layer16Params::FogColour);
  s.LetterboxFlag = d.ReadInt(field::Layer16ParamsMore::Letterbox);
  s.FogStart = d.ReadFloat(field::Layer16ParamsMore::FogStart);
  // Doubles as the fog's switch: with 0 here SetFog isn't called, and fog set earlier stays as it
  // is.
  s.FogEnd = d.ReadFloat(field::Layer16ParamsMore::FogEnd);
  s.X = d.ReadFloat(field::Layer16ParamsMore::X);
  s.Y = d.ReadFloat(field::Layer16ParamsMore::Y);
  s.Z = d.ReadFloat(field::Layer16ParamsMore::Z);
  s.SpinX = d.ReadFloat(field::Layer16ParamsMore::SpinX);
  s.SpinY = d.ReadFloat(field::Layer16ParamsMore::SpinY);
  s.SpinZ = d.ReadFloat(field::Layer16ParamsMore::SpinZ);
  s.ScrollU = d.ReadFloat(field::Layer16ParamsMore::ScrollU);
  s.ScrollV = d.ReadFloat(field::Layer16ParamsMore::ScrollV);
  s.Turn = d.ReadFloat(field::Layer16ParamsMore::Turn);
  s.AngleX = d.ReadFloat(field::Layer16ParamsMore::AngleX);
  s.AngleY = d.ReadFloat(field::Layer16ParamsMore::AngleY);
  s.AngleZ = d.ReadFloat(field::Layer16ParamsMore::AngleZ);

  s.Texture = NewObjectNumber(c.helpers, p);
  const auto tex = static_cast<uint32_t>(s.Texture);
  if (CreateSprite(p, tex, kShapeTextureSide, kShapeTextureSide, kSpriteTexture)) {
    const LoadedResource bytes = LoadResource(c.helpers, d.SlotBytes(slot::Layer16Texture));
    // The picture is decoded under the sprite's own number, stretched over the whole sprite
    // whatever its size, then freed. If loading or decoding fails, the mesh is still built.
    if (!bytes.Empty() && DecodeImage(p, tex, bytes.bytes)) {
      if (StartDrawing(p, DrawOutputKind::Sprite, tex)) {
        DrawImageStretched(p, tex, 0, 0, kShapeTextureSide, kShapeTextureSide);
        StopDrawing(p);
      }
      FreeImage(p, tex);
    }
    SetKeyColour(p, s.Texture, static_cast<uint32_t>(s.KeyColour));
  }

  Begin3DMode(scene, p);
  MoveCameraTo(scene, p, 0.0f, 0.0f, 0.0f);
  // The fog stays on for all later 3D drawing; nothing switches it off.
  if (s.FogEnd != 0.0f) SetFog(scene, p, 1, s.FogStart, s.FogEnd, static_cast<uint32_t>(s.FogColour));
  s.Mesh = BuildMesh(scene, p, s.Shape);
  End3DMode(scene, p);
  // Set even when no mesh could be built, which is why DrawShape tests the handle as well.
  s.Prepared = 1;
}

void DrawShape(LayerContext& c, ShapeState& s) {
  if (s.Prepared == 0 || s.Mesh == 0) return;
  Platform& p = c.platform;
  Scene3D& scene = c.scene3d;
  // The spin is added before drawing, so a start angle of 10 with a spin of 2 is first drawn at
  // 12. Steps count drawn frames, not time.
  s.AngleX = s.AngleX + s.SpinX;
  s.AngleY = s.AngleY + s.SpinY;
  s.AngleZ = s.AngleZ + s.SpinZ;
  // Values other than the three cull modes mean no culling.
  const int32_t cull = s.Culling >= kCullNone && s.Culling <= kCullCounterClockwise ? s.Culling : kCullNone;
  SetCullMode(scene, p, cull);
  SetMeshTexture(scene, p, static_cast<uint32_t>(s.Texture));
  // Sliding wins over turning: while either scroll speed is other than 0, TextureAngle stands
  // still even if Turn is set.
  if (s.ScrollU != 0.0f || s.ScrollV != 0.0f) {
    s.U = s.U + s.ScrollU;
    s.V = s.V + s.ScrollV;
    SetTextureOffset(scene, p, s.U, s.V);
  } else if (s.Turn != 0.0f) {
    s.TextureAngle = s.TextureAngle + s.Turn;
    SetTextureRotation(scene, p, s.TextureAngle);
  }
  if (s.QuadFlags != 0) SetQuadMode(p, s.QuadFlags, 1);
  if (s.Shape <= kShapeSquare) {
    DrawMesh(scene, p, s.Mesh, s.X, s.Y, s.Z, s.AngleX, s.AngleY, s.AngleZ);
  } else {
    // The tilted square: x is the tilt about the X axis.
    DrawMesh(scene, p, s.Mesh, 0.0f, s.Y, s.Z, s.X, 0.0f, 0.0f);
  }
  // Quad mode and culling are put back so that they don't carry over to whatever is drawn next.
  if (s.QuadFlags != 0) SetQuadMode(p, s.QuadFlags, 0);
  SetCullMode(scene, p, kCullNone);
}

void ReleaseShape(LayerContext& c, ShapeState& s) {
  if (s.Mesh != 0) FreeMesh(c.scene3d, c.platform, s.Mesh);
  // With the handle cleared, a second release or a late draw does nothing.
  s.Mesh = 0;
}

namespace {

ShapeState& Shape(const ScriptTargetCall& t) { return TargetState<ShapeState>(t); }

// SET_RATE: each texture motion that moves, or has moved, takes the new
// speed; motions that never moved stay still.
void TextureSpeed(const ScriptTargetCall& t) {
  ShapeState& s = Shape(t);
  const float speed = static_cast<float>(t.a) * 0.001f;
  // The position is tested along with the speed so that a stopped motion can restart: rate 0
  // clears ScrollU but leaves U at, say, 0.3, and a later rate of 5 then sets ScrollU to 0.005.
  if (s.ScrollU != 0.0f || s.U != 0.0f) s.ScrollU = speed;
  if (s.ScrollV != 0.0f || s.V != 0.0f) s.ScrollV = speed;
  if (s.Turn != 0.0f || s.TextureAngle != 0.0f) s.Turn = speed;
}

using Call = const ScriptTargetCall&;

// Depth has twice the scale of x and y: 250 gives an X of 2.5 but a Z of 5.
constexpr ScriptPropertyRow kShapeProperties[] = {
    {op::SetX, [](Call t) { Shape(t).X = static_cast<float>(t.a) * 0.01f; }},
    {op::SetY, [](Call t) { Shape(t).Y = static_cast<float>(t.a) * 0.01f; }},
    {op::SetZoom, [](Call t) { Shape(t).Z = static_cast<float>(t.a) * 0.02f; }},
    {op::AddX, [](Call t) { Shape(t).X = Shape(t).X + static_cast<float>(t.a) * 0.01f; }},
    {op::AddY, [](Call t) { Shape(t).Y = Shape(t).Y + static_cast<float>(t.a) * 0.01f; }},
    {op::AddZoom, [](Call t) { Shape(t).Z = Shape(t).Z + static_cast<float>(t.a) * 0.02f; }},
    {op::SetRate, TextureSpeed},
    {op::QuadFlags, [](Call t) { Shape(t).QuadFlags = t.a; }},
};

constexpr ScriptReadoutRow kShapeReadouts[] = {
    {ScriptReadout::X, [](Call t) -> double { return Shape(t).X; }},
    {ScriptReadout::Y, [](Call t) -> double { return Shape(t).Y; }},
    {ScriptReadout::Zoom, [](Call t) -> double { return Shape(t).Z; }},
};

}  // namespace

const ScriptTarget kShapeTarget{0, kShapeProperties, kShapeReadouts, nullptr};

}  // namespace kalv
