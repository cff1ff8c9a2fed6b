// 3D scene helpers: the camera, the fixed projection, mesh building and
// drawing, and thin pass-throughs to the platform's 3D device (viewport,
// culling, fog, textures, render targets). Their state lives in one Scene3D
// record per engine; every helper takes it with the platform it drives.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/device3d/device3d.h"
#include "platform/platform.h"

namespace kalv {

struct Point3D {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// A finished mesh: its vertex buffer (a triangle list; there is never index
// data) and the vertex count.
struct Mesh3D {
  std::vector<Vertex3D> vertex_buffer;
  int32_t vertex_count = 0;
};

// Meshes are named by handles; 0 is no mesh.
using MeshHandle = uint32_t;

// A vertex buffer holds at most this many vertices (the device's limit);
// FinishMesh fails for a larger mesh.
constexpr int32_t kMaxMeshVertices = 0xFFFF;

// The mesh under construction, between BeginMesh and FinishMesh.
struct MeshBuilder {
  bool active = false;
  bool too_large = false;                   // more than kMaxMeshVertices were added
  std::vector<Vertex3D> quad_template;      // 6 vertices
  std::vector<Vertex3D> triangle_template;  // 3 vertices
  std::vector<Vertex3D> block;              // every vertex appended so far
};

// 45 degree field of view, near plane 1, far plane 1000.
Matrix4 DefaultProjectionMatrix();
// Identity rotation moved by minus the camera position.
Matrix4 ViewMatrixFor(const Point3D& camera);

struct Scene3D {
  Matrix4 ProjectionMatrix = DefaultProjectionMatrix();
  Point3D CameraPosition;
  Matrix4 ViewMatrix = ViewMatrixFor(Point3D{});
  Viewport3D ViewportRect;
  MeshBuilder mesh_under_construction;
  std::map<MeshHandle, Mesh3D> meshes;
  MeshHandle next_mesh = 1;
};

// Projection on, z-enable on, lighting off; linear magnification when the
// platform's quad filtering is on. Returns 0.
int32_t Begin3DMode(Scene3D& scene, Platform& p);
// z-enable off, lighting on.
void End3DMode(Scene3D& scene, Platform& p);
// Clears the viewport of the current render target to an engine colour
// (red in bits 0-7). There is never a depth buffer to clear.
void Clear3D(Scene3D& scene, Platform& p, uint32_t colour);
void SetViewport3D(Scene3D& scene, Platform& p, int32_t x, int32_t y, int32_t width, int32_t height);
// Direct3D cull mode: kCullNone, kCullClockwise or kCullCounterClockwise;
// other values are refused and leave the mode as it is.
void SetCullMode(Scene3D& scene, Platform& p, int32_t mode);
// As SetCullMode, but nothing happens while the device does not exist yet
// (the form the vector objects use).
void SetCullModeIfDevice(Scene3D& scene, Platform& p, int32_t mode);
// on != 0: linear table fog from start to end in the engine colour given;
// on == 0: fog off (the other settings stay).
void SetFog(Scene3D& scene, Platform& p, int32_t on, float start, float end, uint32_t colour);
void MoveCameraTo(Scene3D& scene, Platform& p, float x, float y, float z);

// Starts a mesh (dropping one left unfinished). 0, or -1 when memory runs out.
int32_t BeginMesh(Scene3D& scene, Platform& p);
// Appends triangles (p1, p2, p3) and (p2, p4, p3): p1..p4 get texture
// corners top-left, top-right, bottom-left, bottom-right. -1 on success,
// 0 when memory runs out or no mesh was begun.
int32_t AddMeshQuad(Scene3D& scene, Platform& p, const Point3D& p1, const Point3D& p2, const Point3D& p3,
                    const Point3D& p4);
// Appends one triangle with texture coordinates (0,0), (1,0), (0,1).
int32_t AddMeshTriangle(Scene3D& scene, Platform& p, const Point3D& p1, const Point3D& p2, const Point3D& p3);
// Turns the appended vertices into a mesh and ends construction. Returns the
// mesh, or 0 (with everything freed) when there is nothing to build, the
// mesh is too large or memory runs out.
MeshHandle FinishMesh(Scene3D& scene, Platform& p);
// Draws the mesh into the 3D render target, turned about Z by rz, then Y by
// ry, then X by rx (radians) and moved to (x, y, z); the world transform is
// restored afterwards. The platform's quad blending and filtering apply.
void DrawMesh(Scene3D& scene, Platform& p, MeshHandle mesh, float x, float y, float z, float rx, float ry,
              float rz);
void FreeMesh(Scene3D& scene, Platform& p, MeshHandle mesh);

// Texture of stage 0: the pixels of sprite n; an unknown sprite draws white.
void SetMeshTexture(Scene3D& scene, Platform& p, uint32_t sprite);
// Shifts texture coordinates by (du, dv); (0, 0) turns the texture transform off.
void SetTextureOffset(Scene3D& scene, Platform& p, float du, float dv);
// Turns texture coordinates about (0, 0) by angle radians; 0 turns the
// texture transform off.
void SetTextureRotation(Scene3D& scene, Platform& p, float angle);

// Asks for a depth buffer when the device is created; only has an effect
// before the device exists. Returns 0.
int32_t Attach3D(Scene3D& scene, Platform& p);
// Releases the depth buffer: 0, or -1 when there was none.
int32_t Detach3D(Scene3D& scene, Platform& p);

}  // namespace kalv
