// The software 3D device: the transform, cull, fog and texture state of a
// Direct3D 7 class device, and triangle-list drawing with perspective-correct
// texturing, near-plane clipping and no depth test (drawing order decides).
// Matrices follow Direct3D: row vectors times matrices, m[r][c] is _{r+1}{c+1}.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/device3d/texture.h"
#include "platform/render/surface.h"

namespace kalv {

struct Matrix4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

Matrix4 MatrixMultiply(const Matrix4& a, const Matrix4& b);  // a x b

// Vertex as stored in vertex buffers: position and one texture coordinate pair.
struct Vertex3D {
  float x, y, z, u, v;
};

// Direct3D cull modes.
enum : int { kCullNone = 1, kCullClockwise = 2, kCullCounterClockwise = 3 };

struct Viewport3D {
  int x = 0, y = 0, width = 0, height = 0;
  float min_z = 0.0f, max_z = 1.0f;
};


struct Device3D {
  bool exists = false;    // created by the first scene begun
  bool in_scene = false;
  Matrix4 world, view, projection;
  Viewport3D viewport;
  bool viewport_set = false;  // false: the viewport is the whole target
  int cull_mode = kCullCounterClockwise;  // Direct3D's default
  bool z_enable = false;
  bool lighting = true;
  bool fog_enable = false;
  bool fog_linear = false;   // fog table mode linear
  float fog_start = 0.0f, fog_end = 1.0f;
  Pixel fog_colour = 0;      // surface pixel order
  bool texture_transform = false;
  Matrix4 texture_matrix;
  bool mag_linear = false;
  bool min_linear = false;
  bool additive = false;  // destination + source (saturated), else opaque
  std::shared_ptr<Texture> texture;  // stage 0; null draws untextured white
  bool has_depth_buffer = false;     // never true unless Attach3D came first
};

// The viewport clipped to a target of w x h (the whole target when unset).
Rect EffectiveViewport(const Device3D& device, int target_w, int target_h);

// Draws vertices as a triangle list (count / 3 triangles) through world,
// view, projection and viewport into `target`, culled, clipped at the near
// and far planes and the viewport, textured, fogged; written opaque, or added
// to the target when `additive` is set.
void DrawTriangleList(Device3D& device, Surface& target, std::span<const Vertex3D> vertices);

}  // namespace kalv
