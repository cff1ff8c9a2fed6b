// 3D scene helpers over the platform's 3D device. The device keeps the
// render states; this file keeps the camera, the projection and the mesh
// under construction, and builds the matrices the device is given.
#include "fxlib/scene3d.h"

#include <cmath>
#include <utility>

#include "base/exact_maths.h"
#include "platform/system/out_of_memory.h"

namespace kalv {
namespace {

// Texture coordinates of the templates; only positions are written into them.
constexpr float kQuadUV[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
constexpr float kTriangleUV[3][2] = {{0, 0}, {1, 0}, {0, 1}};

void SetPosition(Vertex3D& v, const Point3D& p) {
  v.x = p.x;
  v.y = p.y;
  v.z = p.z;
}

void DropMeshUnderConstruction(MeshBuilder& b) { b = MeshBuilder{}; }

// Appends a filled template to the block; false when memory runs out.
bool AppendTemplate(MeshBuilder& b, const std::vector<Vertex3D>& filled) {
  const size_t limit = static_cast<size_t>(kMaxMeshVertices);
  if (b.block.size() + filled.size() > limit) {
    // Larger than any vertex buffer: FinishMesh will refuse it, so the
    // vertices need not be kept.
    b.too_large = true;
    return true;
  }
  return FinishesWithinMemory([&] { b.block.insert(b.block.end(), filled.begin(), filled.end()); });
}

Matrix4 Translation(float x, float y, float z) {
  Matrix4 m;
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

Matrix4 RotationX(float a) {
  Matrix4 m;
  const float c = CosF(a), s = SinF(a);
  m.m[1][1] = c;
  m.m[1][2] = s;
  m.m[2][1] = -s;
  m.m[2][2] = c;
  return m;
}

Matrix4 RotationY(float a) {
  Matrix4 m;
  const float c = CosF(a), s = SinF(a);
  m.m[0][0] = c;
  m.m[0][2] = -s;
  m.m[2][0] = s;
  m.m[2][2] = c;
  return m;
}

Matrix4 RotationZ(float a) {
  Matrix4 m;
  const float c = CosF(a), s = SinF(a);
  m.m[0][0] = c;
  m.m[0][1] = s;
  m.m[1][0] = -s;
  m.m[1][1] = c;
  return m;
}

// The device's multiply-transform: the given matrix times the current one.
void MultiplyWorld(Device3D& device, const Matrix4& m) { device.world = MatrixMultiply(m, device.world); }

}  // namespace

Matrix4 DefaultProjectionMatrix() {
  Matrix4 m;
  m.m[0][0] = 2.4142129f;
  m.m[1][1] = 2.4142129f;
  m.m[2][2] = 1.001001f;
  m.m[2][3] = 1.0f;
  m.m[3][2] = -1.001001f;
  m.m[3][3] = 0.0f;
  return m;
}

// The camera never turns: right (1, 0, 0), up (0, 1, 0), forward (0, 0, 1).
// The view matrix has those axes as its rotation and -(position . axis) as
// its translation.
Matrix4 ViewMatrixFor(const Point3D& camera) {
  constexpr float kAxes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // right, up, forward
  Matrix4 m;
  for (int axis = 0; axis < 3; ++axis) {
    for (int row = 0; row < 3; ++row) m.m[row][axis] = kAxes[axis][row];
    m.m[3][axis] = -(camera.x * kAxes[axis][0] + camera.y * kAxes[axis][1] + camera.z * kAxes[axis][2]);
  }
  m.m[3][3] = 1.0f;
  return m;
}

int32_t Begin3DMode(Scene3D& scene, Platform& p) {
  Device3D& d = p.device;
  d.projection = scene.ProjectionMatrix;
  d.z_enable = true;
  d.lighting = false;
  if (p.quad_bilinear) {
    d.mag_linear = true;
    d.min_linear = false;
  }
  return 0;
}

void End3DMode(Scene3D&, Platform& p) {
  p.device.z_enable = false;
  p.device.lighting = true;
}

// The device clears its viewport when given no rectangles.
void Clear3D(Scene3D&, Platform& p, uint32_t colour) { ClearViewport3D(p, colour); }

void SetViewport3D(Scene3D& scene, Platform& p, int32_t x, int32_t y, int32_t width, int32_t height) {
  scene.ViewportRect = Viewport3D{x, y, width, height, 0.0f, 1.0f};
  p.device.viewport = scene.ViewportRect;
  p.device.viewport_set = true;
}

void SetCullMode(Scene3D&, Platform& p, int32_t mode) {
  if (mode == kCullNone || mode == kCullClockwise || mode == kCullCounterClockwise) p.device.cull_mode = mode;
}

void SetCullModeIfDevice(Scene3D& scene, Platform& p, int32_t mode) {
  if (p.device.exists) SetCullMode(scene, p, mode);
}

void SetFog(Scene3D&, Platform& p, int32_t on, float start, float end, uint32_t colour) {
  Device3D& d = p.device;
  if (on == 0) {
    d.fog_enable = false;
    return;
  }
  d.fog_enable = true;
  d.fog_linear = true;
  d.fog_start = start;
  d.fog_end = end;
  d.fog_colour = PixelFromColour(colour);
}

void MoveCameraTo(Scene3D& scene, Platform& p, float x, float y, float z) {
  // Moving along the fixed right, up and forward axes by the differences
  // lands exactly on (x, y, z).
  scene.CameraPosition = Point3D{x, y, z};
  scene.ViewMatrix = ViewMatrixFor(scene.CameraPosition);
  p.device.view = scene.ViewMatrix;
}

int32_t BeginMesh(Scene3D& scene, Platform&) {
  MeshBuilder& b = scene.mesh_under_construction;
  DropMeshUnderConstruction(b);
  if (!FinishesWithinMemory([&] {
        b.quad_template.resize(6);
        b.triangle_template.resize(3);
      })) {
    DropMeshUnderConstruction(b);
    return -1;
  }
  for (int i = 0; i < 6; ++i) b.quad_template[i] = Vertex3D{0, 0, 0, kQuadUV[i][0], kQuadUV[i][1]};
  for (int i = 0; i < 3; ++i) b.triangle_template[i] = Vertex3D{0, 0, 0, kTriangleUV[i][0], kTriangleUV[i][1]};
  b.active = true;
  return 0;
}

int32_t AddMeshQuad(Scene3D& scene, Platform&, const Point3D& p1, const Point3D& p2, const Point3D& p3,
                    const Point3D& p4) {
  MeshBuilder& b = scene.mesh_under_construction;
  if (!b.active) return 0;
  std::vector<Vertex3D>& t = b.quad_template;
  SetPosition(t[0], p1);
  SetPosition(t[1], p2);
  SetPosition(t[2], p3);
  SetPosition(t[3], p2);
  SetPosition(t[4], p4);
  SetPosition(t[5], p3);
  return AppendTemplate(b, t) ? -1 : 0;
}

int32_t AddMeshTriangle(Scene3D& scene, Platform&, const Point3D& p1, const Point3D& p2, const Point3D& p3) {
  MeshBuilder& b = scene.mesh_under_construction;
  if (!b.active) return 0;
  std::vector<Vertex3D>& t = b.triangle_template;
  SetPosition(t[0], p1);
  SetPosition(t[1], p2);
  SetPosition(t[2], p3);
  return AppendTemplate(b, t) ? -1 : 0;
}

MeshHandle FinishMesh(Scene3D& scene, Platform&) {
  MeshBuilder& b = scene.mesh_under_construction;
  const bool buildable = b.active && !b.too_large && !b.block.empty();
  MeshHandle handle = 0;
  if (buildable) {
    FinishesWithinMemory([&] {
      Mesh3D mesh;
      mesh.vertex_buffer = b.block;  // copied in, as into a fresh vertex buffer
      mesh.vertex_count = static_cast<int32_t>(mesh.vertex_buffer.size());
      MeshHandle h = scene.next_mesh;
      while (h == 0 || scene.meshes.count(h) != 0) ++h;
      scene.meshes.emplace(h, std::move(mesh));
      scene.next_mesh = h + 1;
      handle = h;
    });
  }
  DropMeshUnderConstruction(b);
  return handle;
}

void DrawMesh(Scene3D& scene, Platform& p, MeshHandle mesh, float x, float y, float z, float rx, float ry,
              float rz) {
  auto it = scene.meshes.find(mesh);
  if (it == scene.meshes.end()) return;
  Device3D& d = p.device;
  const Matrix4 saved = d.world;
  d.world = Translation(x, y, z);
  MultiplyWorld(d, RotationX(rx));
  MultiplyWorld(d, RotationY(ry));
  MultiplyWorld(d, RotationZ(rz));
  // Quads and meshes share the device's blending and filtering states.
  d.additive = p.quad_additive;
  d.mag_linear = p.quad_bilinear;
  DrawTriangleList(d, *RenderTargetSurface(p), it->second.vertex_buffer);
  d.world = saved;
}

void FreeMesh(Scene3D& scene, Platform&, MeshHandle mesh) { scene.meshes.erase(mesh); }

void SetMeshTexture(Scene3D&, Platform& p, uint32_t sprite) {
  Sprite* s = FindSprite(p, sprite);
  p.device.texture = s ? s->texture : nullptr;
}

void SetTextureOffset(Scene3D&, Platform& p, float du, float dv) {
  Device3D& d = p.device;
  if (du == 0.0f && dv == 0.0f) {
    d.texture_transform = false;
    return;
  }
  d.texture_transform = true;
  d.texture_matrix = Matrix4{};
  d.texture_matrix.m[2][0] = du;
  d.texture_matrix.m[2][1] = dv;
}

void SetTextureRotation(Scene3D&, Platform& p, float angle) {
  Device3D& d = p.device;
  if (angle == 0.0f) {
    d.texture_transform = false;
    return;
  }
  const float c = CosF(angle), s = SinF(angle);
  d.texture_transform = true;
  d.texture_matrix = Matrix4{};
  d.texture_matrix.m[0][0] = c;
  d.texture_matrix.m[0][1] = s;
  d.texture_matrix.m[1][0] = -s;
  d.texture_matrix.m[1][1] = c;
}

int32_t Attach3D(Scene3D&, Platform& p) {
  // Only a device still to be created can get a depth buffer. The software
  // device never tests depth: drawing order decides what is seen.
  if (!p.device.exists) p.device.has_depth_buffer = true;
  return 0;
}

int32_t Detach3D(Scene3D&, Platform& p) {
  if (!p.device.has_depth_buffer) return -1;
  p.device.has_depth_buffer = false;
  return 0;
}

}  // namespace kalv
