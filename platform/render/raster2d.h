// The 2D pixel loops: every sprite blit, fill and drawing primitive ends here.
// Each function clips to the destination surface (and to `clip` where given),
// so no coordinates can make it read or write outside a surface.
#pragma once

#include "platform/render/surface.h"

namespace kalv {

// Intersection of r with the whole of `s`.
Rect ClipToSurface(const Surface& s, Rect r);

void FillRect(Surface& dst, Rect r, Pixel colour);

// Copies the src_rect part of src (clipped to src) with its top-left at (x, y).
void BlitOpaque(Surface& dst, int x, int y, const Surface& src, Rect src_rect);

// As BlitOpaque, but source pixels equal to `key` are skipped.
void BlitKeyed(Surface& dst, int x, int y, const Surface& src, Rect src_rect, Pixel key);

// Stretches the whole of src over the w x h rectangle at (x, y) with nearest
// sampling. A negative w (h) mirrors: the rectangle then runs leftwards
// (upwards) from x (y), so x = width - 1, w = -width flips a surface in place.
// src and dst may be the same surface.
void StretchBlit(Surface& dst, int x, int y, int w, int h, const Surface& src);

// Line from (x1, y1) to (x2, y2), both end points included.
void DrawLine(Surface& dst, int x1, int y1, int x2, int y2, Pixel colour);

// Circle of radius r around the pixel corner (cx, cy): a filled circle covers
// the pixels whose centres lie within r of that corner, so radius 1 is a 2 x 2
// box; the outline is the border of that same set. r <= 0 draws nothing.
void DrawCircle(Surface& dst, int cx, int cy, int r, Pixel colour, bool filled);

// One pixel; positions outside the surface are ignored.
void Plot(Surface& dst, int x, int y, Pixel colour);

}  // namespace kalv
