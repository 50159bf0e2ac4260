/*
 * Collects the gizmo primitives of a frame and lets the cursor drag a position along one axis. The
 * host fills the application data and brackets its drawing with newFrame and endFrame; each draw
 * call stores a primitive stamped with the current sorting state. The translation gizmo also turns
 * the cursor ray into a parameter along an axis and compares it with the one stored at the grab.
 * All state sits in one shared context without locking, and a drag lasts across frames until its
 * own gizmo is called with the button up.
 */
#include "gizmo/gizmo.h"

#include <cmath>

namespace gizmo {

namespace {

struct Context {
    AppData appData;
    std::vector<Primitive> primitives;
    std::vector<Primitive> finished;
    // Both stacks start with one entry and never become empty, because back() is called on them
    // without a check.
    std::vector<Color> colors{Color{}};
    std::vector<bool> sorting{false};
    bool inFrame = false;
    // The axis being dragged and where along it the grab began.
    uint64_t activeId = 0;
    // Goes with activeId: -1 and id 0 mean no drag, so a gizmo needs a nonzero id to hold a grab.
    int activeAxis = -1;
    float grabOffset = 0.0f;
};

Context &context() {
    static Context c;
    return c;
}

Vec3 add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 scale(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void push(Primitive p) {
    Context &c = context();
    // The sorting state is copied at the time of the call; a later push or pop does not affect
    // primitives already stored.
    p.sorted = c.sorting.back();
    c.primitives.push_back(p);
}

// Parameter along the axis line (through `origin`, direction `axis`) of its nearest point to the ray.
bool closestOnAxis(const Vec3 &origin, const Vec3 &axis, const AppData &d, float &t) {
    const Vec3 w = sub(origin, d.cursorRayOrigin);
    const float b = dot(axis, d.cursorRayDirection);
    const float dd = dot(d.cursorRayDirection, d.cursorRayDirection);
    // Assumes a unit-length axis. The value nears 0 when ray and axis are parallel and no single
    // nearest point exists. For an x axis through 0 and a ray from (2, 0, 5) towards (0, 0, -1), b
    // is 0, denom is 1 and t is 2.
    const float denom = dd - b * b;
    if (std::fabs(denom) < 1e-8f) return false;
    t = (b * dot(d.cursorRayDirection, w) - dd * dot(axis, w)) / denom;
    return std::isfinite(t);
}

} // namespace

AppData &getAppData() { return context().appData; }

// Resets both stacks, so an unmatched push does not reach the next frame. Application data and the
// drag are left alone, since a drag spans many frames.
void newFrame() {
    Context &c = context();
    c.primitives.clear();
    c.colors.assign(1, Color{});
    c.sorting.assign(1, false);
    c.inFrame = true;
}

void endFrame() {
    Context &c = context();
    c.finished = c.primitives;
    c.inFrame = false;
}

const std::vector<Primitive> &primitives() {
    Context &c = context();
    // Outside a frame the finished copy is returned, so anything drawn after endFrame is not seen
    // and newFrame discards it.
    return c.inFrame ? c.primitives : c.finished;
}

void pushEnableSorting(bool enable) { context().sorting.push_back(enable); }
void popEnableSorting() {
    Context &c = context();
    if (c.sorting.size() > 1) c.sorting.pop_back();
}

void setColor(const Color &color) {
    Color &top = context().colors.back();
    top.r = color.r;
    top.g = color.g;
    top.b = color.b;
    top.a = color.a;
}
// setColor overwrites alpha too, so a separate alpha has to be set after the colour.
void setAlpha(float alpha) { context().colors.back().a = alpha; }
Color currentColor() { return context().colors.back(); }

void drawLine(const Vec3 &from, const Vec3 &to, float size, const Color &color) {
    push({PrimitiveKind::Line, from, to, size, DetailAuto, color});
}
void drawCircle(const Vec3 &origin, const Vec3 &normal, float radius, int detail) {
    push({PrimitiveKind::Circle, origin, normal, radius, detail, currentColor()});
}
void drawSphere(const Vec3 &origin, float radius, int detail) {
    push({PrimitiveKind::Sphere, origin, {}, radius, detail, currentColor()});
}
void drawSphereFilled(const Vec3 &origin, float radius, int detail) {
    push({PrimitiveKind::SphereFilled, origin, {}, radius, detail, currentColor()});
}

float pixelsToWorldSize(const Vec3 &position, float pixels) {
    const AppData &d = context().appData;
    if (d.viewportHeight <= 0.0f) return 0.0f;
    float depth = 1.0f;
    if (!d.projOrtho) depth = std::fabs(dot(sub(position, d.viewOrigin), d.viewDirection));
    // With projScaleY 1, depth 10 and a viewport 1280 high, 64 pixels give 1 * 10 * 0.05 * 2 = 1
    // world unit.
    return d.projScaleY * depth * (pixels / d.viewportHeight) * 2.0f;
}

uint64_t makeId(const char *text) {
    // FNV-1a: stable across runs, like the names it is made from.
    uint64_t h = 1469598103934665603ull;
    // The multiplication wraps at 64 bits by design of unsigned arithmetic. The cast makes bytes
    // above 127 hash the same whether char is signed or not; text must not be null.
    for (const char *p = text; *p != '\0'; p++) h = (h ^ uint8_t(*p)) * 1099511628211ull;
    return h;
}

bool intersectRaySphere(const Vec3 &origin, const Vec3 &direction, const Vec3 &centre, float radius, float &distance) {
    const float dd = dot(direction, direction);
    // A zero direction would divide by zero below; the negated comparison also rejects a NaN
    // radius.
    if (dd <= 0.0f || !(radius > 0.0f)) return false;
    const Vec3 oc = sub(origin, centre);
    const float b = dot(oc, direction);
    const float c = dot(oc, oc) - radius * radius;
    const float disc = b * b - dd * c;
    if (disc < 0.0f) return false;
    const float s = std::sqrt(disc);
    float t = (-b - s) / dd;
    // A negative near root with a positive far one means the ray starts inside the sphere, so the
    // exit point counts as the hit.
    if (t < 0.0f) t = (-b + s) / dd;
    if (t < 0.0f) return false;
    distance = t;
    return true;
}

bool gizmoTranslation(uint64_t id, float position[3]) {
    Context &c = context();
    const AppData &d = c.appData;
    const Vec3 origin{position[0], position[1], position[2]};
    Primitive p{PrimitiveKind::GizmoTranslation, origin, {}, 0.0f, DetailAuto, currentColor()};
    p.id = id;
    // Stored before any early return, so the gizmo is there to render even when the cursor picks
    // nothing.
    push(p);
    if (dot(d.cursorRayDirection, d.cursorRayDirection) <= 0.0f) return false;
    // Handle length and grab radius are given in pixels, so they keep their size on screen at any
    // distance.
    const float length = pixelsToWorldSize(origin, 64.0f);
    const float grab = pixelsToWorldSize(origin, 6.0f);
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (!d.actionDown) {
        // Only the gizmo that owns the drag ends it; others leave it untouched.
        if (c.activeId == id) c.activeId = 0, c.activeAxis = -1;
        return false;
    }
    if (c.activeId == 0) {
        // Grab the axis whose handle the ray passes nearest, within the grab distance.
        for (int a = 0; a < 3; a++) {
            float t;
            // Points behind the origin or beyond the handle do not count. Axes are tried in x, y,
            // z order and the first that passes both tests takes the grab.
            if (!closestOnAxis(origin, axes[a], d, t) || t < 0.0f || t > length) continue;
            float hit;
            const Vec3 point = add(origin, scale(axes[a], t));
            if (intersectRaySphere(d.cursorRayOrigin, d.cursorRayDirection, point, grab, hit)) {
                c.activeId = id;
                c.activeAxis = a;
                // Remembering where the handle was caught keeps the position from jumping; the
                // grabbing frame itself moves nothing.
                c.grabOffset = t;
                break;
            }
        }
        return false;
    }
    if (c.activeId != id || c.activeAxis < 0) return false;
    float t;
    if (!closestOnAxis(origin, axes[c.activeAxis], d, t)) return false;
    // t is measured from the position as already moved. Grabbed at 0.25 with the cursor now at
    // 0.75, the position moves by 0.5; the same ray next frame gives 0.25 again, so it rests.
    const float move = t - c.grabOffset;
    if (move == 0.0f) return false;
    position[c.activeAxis] += move;
    return true;
}

} // namespace gizmo
