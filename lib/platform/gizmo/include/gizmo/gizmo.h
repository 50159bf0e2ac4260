#pragma once

// The 3D gizmo calls the developer interface makes: per-frame primitives (lines, circles,
// spheres) in world space with a colour and alpha stack, a sorting switch, and a translation
// gizmo picked against the host's cursor ray. Primitives are kept per frame for whoever renders
// them (and for tests); the host fills the application data each frame. Unfilled application
// data (a zero ray direction) picks nothing.

#include <cstdint>
#include <string>
#include <vector>

namespace gizmo {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

struct AppData {
    Vec3 cursorRayOrigin;
    Vec3 cursorRayDirection;
    Vec3 viewOrigin;
    Vec3 viewDirection{0.0f, 0.0f, -1.0f};
    float viewportWidth = 0.0f, viewportHeight = 0.0f;
    // Vertical projection scale (tan of half the field of view); 0 leaves sizes in world units.
    float projScaleY = 1.0f;
    bool projOrtho = false;
    // Left mouse button held this frame.
    bool actionDown = false;
};

enum class PrimitiveKind : uint8_t { Line, Circle, Sphere, SphereFilled, GizmoTranslation };

struct Primitive {
    PrimitiveKind kind = PrimitiveKind::Line;
    Vec3 a, b;
    float size = 0.0f;
    int detail = -1;
    Color color;
    bool sorted = false;
    uint64_t id = 0;
};

// Automatic level of detail.
inline constexpr int DetailAuto = -1;

AppData &getAppData();
void newFrame();
void endFrame();
// The current frame's primitives (after endFrame: the finished frame's).
const std::vector<Primitive> &primitives();

void pushEnableSorting(bool enable);
void popEnableSorting();
// The top of the colour and alpha stacks.
void setColor(const Color &color);
void setAlpha(float alpha);
Color currentColor();

void drawLine(const Vec3 &from, const Vec3 &to, float size, const Color &color);
void drawCircle(const Vec3 &origin, const Vec3 &normal, float radius, int detail = DetailAuto);
void drawSphere(const Vec3 &origin, float radius, int detail = DetailAuto);
void drawSphereFilled(const Vec3 &origin, float radius, int detail = DetailAuto);

// World size at `position` of `pixels` screen pixels.
float pixelsToWorldSize(const Vec3 &position, float pixels);
uint64_t makeId(const char *text);

// Moves `position` along the gizmo axis the cursor grabbed; true while it changed it this frame.
bool gizmoTranslation(uint64_t id, float position[3]);

// Nearest hit distance of a ray with a sphere, false when it misses.
bool intersectRaySphere(const Vec3 &origin, const Vec3 &direction, const Vec3 &centre, float radius, float &distance);

} // namespace gizmo
