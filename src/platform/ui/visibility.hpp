// Whether a widget can be seen on screen: its object is shown, and neither it nor a parent is scaled to nothing or
// faded out, by hand or by an animator's clip (a panel whose "Icon_hide" state has finished stays active but is out
// of view). The screen bounds are not considered: a widget moved off the screen still counts as visible.
#pragma once

namespace dw {

class Object;

// The product of the alphas of the animators on the object and its parents (1 without any).
float screenAlpha(const Object& object);
// Shown (active in the hierarchy, not destroyed), every local scale along the parent chain non-zero in x and y
// (above 1e-4 in size; screen widgets are flat, so z does not count), and a screen alpha above 1e-3.
bool visibleOnScreen(const Object& object);

}  // namespace dw
