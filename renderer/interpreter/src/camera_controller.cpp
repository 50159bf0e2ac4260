/*
 * Turns middle-button drags into changes of a debugger camera, and can also aim it from one point
 * at another. Each path edits either the view matrix or its inverse and then recomputes the other,
 * so the two stay a matching pair. The cursor handler measures drags against the position stored
 * by its previous call, so it has to be called while no drag is happening too.
 */
#include "prism/interpreter/camera_controller.h"

#include <SDL_scancode.h>
#include <imgui.h>

#include <cmath>

#include "prism/common/matrix_math.h"

namespace Prism {

void CameraController::movePerspective(DebuggerCamera &camera, float3 delta) {
    // The translation is multiplied in after the view transform, so delta runs along the camera's
    // own axes, not the world's.
    camera.viewMatrix = mul(camera.viewMatrix, matrixTranslation(delta));
    camera.invViewMatrix = inverseMatrix(camera.viewMatrix);
}

void CameraController::rotatePerspective(DebuggerCamera &camera, float yaw, float pitch) {
    const float3x3 r = extract3x3(camera.invViewMatrix);
    const float3x3 pitchMatrix = matrixRotationZ(pitch);
    const float3x3 yawMatrix = matrixRotationY(yaw);
    float3x3 pr;
    for (int i = 0; i < 3; i++) pr[i] = mul(pitchMatrix[i], r);
    for (int i = 0; i < 3; i++) {
        const float3 row = mul(pr[i], yawMatrix);
        // Only the three rotation rows change; the fourth row holds the eye position, so the
        // camera turns in place.
        camera.invViewMatrix[i] = float4(row, camera.invViewMatrix[i].w);
    }
    camera.viewMatrix = inverseMatrix(camera.invViewMatrix);
}

void CameraController::moveCursor(DebuggerCamera &camera, int2 cursor, int2 size) {
    const bool middleDown = ImGui::IsMouseDown(ImGuiMouseButton_Middle);
    // An empty area gives no meaningful drag fraction.
    if (camera.enabled && !ImGui::GetIO().WantCaptureMouse && size.x != 0 && size.y != 0) {
        // A drag across the whole area moves a fifth of the depth range: with planes at 10 and
        // 1010, half the width moves 100 units.
        const float speed = (camera.farPlane - camera.nearPlane) / 5.0f;
        // The platform backend keys ImGui's key array by SDL scancode.
        const bool altDown = ImGui::IsKeyDown(SDL_SCANCODE_LALT);
        const bool ctrlDown = ImGui::IsKeyDown(SDL_SCANCODE_LCTRL);
        if (middleDown) {
            const float dx = float(cursor.x - lastCursor.x) / float(size.x);
            const float dy = float(cursor.y - lastCursor.y) / float(size.y);
            if (ctrlDown) {
                movePerspective(camera, float3(0.0f, 0.0f, (dx + dy) * speed));
            } else if (altDown) {
                rotatePerspective(camera, dx * 5.0f, dy * 5.0f);
            } else {
                movePerspective(camera, float3(dx * speed, -dy * speed, 0.0f));
            }
        }
    }
    // Stored even when the drag is ignored, otherwise the next accepted drag would jump by all the
    // movement in between.
    lastCursor = cursor;
}

void CameraController::lookAtPerspective(DebuggerCamera &camera, float3 eye, float3 target) {
    const float3 d = eye - target;
    // Coinciding or non-finite points give no direction, so the camera is left as it was.
    if (dot(d, d) <= 0.0f || !std::isfinite(dot(d, d))) return;
    const float3 z = normalize(d);
    float3 x = cross(float3(0.0f, 1.0f, 0.0f), z);
    // Looking straight up or down makes the cross product zero; the world X axis then stands in,
    // so z = (0, 1, 0) gives y = (0, 0, -1).
    x = dot(x, x) > 0.0f ? normalize(x) : float3(1.0f, 0.0f, 0.0f);
    const float3 y = normalize(cross(z, x));
    camera.invViewMatrix = float4x4(float4(x, 0.0f), float4(y, 0.0f), float4(z, 0.0f), float4(eye, 1.0f));
    camera.viewMatrix = inverseMatrix(camera.invViewMatrix);
}

} // namespace Prism
