/*
 * Tests the debugger camera by feeding cursor positions, buttons and keys through ImGui frames and
 * reading the resulting view matrices. The fixture starts from identity matrices, so the effect of
 * a drag shows directly in single matrix entries. A drag takes two moves: one with the button up
 * to record the starting cursor, then one with it down. Rotation and look-at are also tested by
 * direct calls, without an ImGui frame.
 */
#include "prism/interpreter/camera_controller.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <cmath>

#include "imgui_host.h"
#include "prism/common/matrix_math.h"

namespace Prism {
namespace {

using imgui_host::Host;

// A tolerance of 0 demands equal values, which the tests use to show that a matrix was left alone.
void expectNear(const float4x4 &a, const float4x4 &b, float tolerance = 1e-4f) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) EXPECT_NEAR(a[r][c], b[r][c], tolerance) << r << "," << c;
    }
}

struct FreeCamera : ::testing::Test {
    Host host;
    CameraController controller;
    DebuggerCamera camera;

    FreeCamera() {
        camera.enabled = true;
        camera.viewMatrix = float4x4();
        camera.invViewMatrix = float4x4();
    }
    // One frame with the given buttons and keys held and ImGui's mouse-capture answer.
    void move(int2 cursor, int2 size, bool middle, bool ctrl = false, bool alt = false, bool captured = false) {
        ImGuiIO &io = ImGui::GetIO();
        io.MouseDown[2] = middle;
        io.KeysDown[SDL_SCANCODE_LCTRL] = ctrl;
        io.KeysDown[SDL_SCANCODE_LALT] = alt;
        host.frame([&] {
            // Set inside the frame because ImGui recalculates this flag when a new frame begins.
            ImGui::GetIO().WantCaptureMouse = captured;
            controller.moveCursor(camera, cursor, size);
        });
    }
};

TEST_F(FreeCamera, DisabledCameraOrCapturedMouseOnlyRecordsTheCursor) {
    const float4x4 before = camera.viewMatrix;
    camera.enabled = false;
    move({300, 200}, {640, 480}, true);
    // The cursor is recorded even while input is ignored, so the next drag does not jump from an
    // outdated position.
    EXPECT_EQ(controller.lastCursor.x, 300);
    camera.enabled = true;
    move({500, 100}, {640, 480}, true, false, false, true);
    EXPECT_EQ(controller.lastCursor.x, 500);
    EXPECT_EQ(controller.lastCursor.y, 100);
    expectNear(camera.viewMatrix, before, 0.0f);
}

TEST_F(FreeCamera, PanMovesByAFifthOfThePlaneRangePerWindow) {
    move({0, 0}, {640, 480}, false);
    move({640, 0}, {640, 480}, true);
    EXPECT_NEAR(camera.viewMatrix[3].x, 199.8f, 1e-3f);
    EXPECT_NEAR(camera.viewMatrix[3].y, 0.0f, 1e-6f);
    // Only y differs from the previous cursor, so this isolates the vertical pan, whose sign is
    // opposite to the horizontal one.
    move({640, 480}, {640, 480}, true);
    EXPECT_NEAR(camera.viewMatrix[3].y, -199.8f, 1e-3f);
    // The product is the identity only if both matrices were updated together.
    expectNear(mul(camera.viewMatrix, camera.invViewMatrix), float4x4());
}

TEST_F(FreeCamera, CtrlTakesPrecedenceOverAltAndMovesAlongTheViewAxis) {
    move({0, 0}, {640, 480}, false);
    move({320, 240}, {640, 480}, true, true, true);
    // Half the width and half the height together give the same 199.8 as a pan across the full
    // width. The unchanged x entries rule out a pan and a yaw.
    EXPECT_NEAR(camera.viewMatrix[3].z, 199.8f, 1e-3f);
    EXPECT_NEAR(camera.viewMatrix[3].x, 0.0f, 1e-6f);
    EXPECT_NEAR(camera.viewMatrix[0].x, 1.0f, 1e-6f);
}

TEST_F(FreeCamera, AltDragAcrossTheAreaYawsFiveRadians) {
    move({0, 0}, {640, 480}, false);
    move({640, 0}, {640, 480}, true, false, true);
    // Rows are the camera axes: yaw about world y turns x and z, leaves y.
    EXPECT_NEAR(camera.invViewMatrix[0].x, std::cos(5.0f), 1e-5f);
    EXPECT_NEAR(camera.invViewMatrix[0].z, std::sin(5.0f), 1e-5f);
    EXPECT_NEAR(camera.invViewMatrix[1].y, 1.0f, 1e-6f);
}

TEST_F(FreeCamera, AnEmptyAreaMovesNothing) {
    move({0, 0}, {640, 480}, false);
    // Width and height are zeroed in turn, since either one alone would be a zero divisor.
    move({100, 100}, {0, 480}, true);
    move({200, 200}, {640, 0}, true);
    expectNear(camera.viewMatrix, float4x4(), 0.0f);
    EXPECT_EQ(controller.lastCursor.x, 200);
}

TEST(CameraController, RotationKeepsThePosition) {
    CameraController controller;
    DebuggerCamera camera;
    camera.invViewMatrix = float4x4::translation(3, 4, 5);
    camera.viewMatrix = inverseMatrix(camera.invViewMatrix);
    controller.rotatePerspective(camera, 0.7f, -0.3f);
    EXPECT_FLOAT_EQ(camera.invViewMatrix[3].x, 3.0f);
    EXPECT_FLOAT_EQ(camera.invViewMatrix[3].y, 4.0f);
    EXPECT_FLOAT_EQ(camera.invViewMatrix[3].z, 5.0f);
    // The eye position must map to the origin of view space, which shows that viewMatrix was
    // rebuilt to match the rotated inverse.
    const float4 back = mul(float4(3, 4, 5, 1), camera.viewMatrix);
    EXPECT_NEAR(back.x, 0.0f, 1e-5f);
    EXPECT_NEAR(back.y, 0.0f, 1e-5f);
    EXPECT_NEAR(back.z, 0.0f, 1e-5f);
}

TEST(CameraController, LookAtPlacesTheCameraAndLeavesDegenerateCasesSound) {
    CameraController controller;
    DebuggerCamera camera;
    // Looking down negative z needs no rotation, so both matrices are pure translations of
    // opposite sign.
    controller.lookAtPerspective(camera, float3(0, 0, 5), float3(0, 0, 0));
    expectNear(camera.invViewMatrix, float4x4::translation(0, 0, 5));
    expectNear(camera.viewMatrix, float4x4::translation(0, 0, -5));
    // Placing the camera does not switch it on.
    EXPECT_FALSE(camera.enabled);
    // Eye on the target: nothing to look along.
    const float4x4 before = camera.viewMatrix;
    controller.lookAtPerspective(camera, float3(1, 1, 1), float3(1, 1, 1));
    expectNear(camera.viewMatrix, before, 0.0f);
    // Straight down: the world x axis is the camera's.
    controller.lookAtPerspective(camera, float3(0, 10, 0), float3(0, 0, 0));
    EXPECT_NEAR(camera.invViewMatrix[0].x, 1.0f, 1e-6f);
    // The third row points from the target back to the eye: (0, 10, 0) normalised is the y axis.
    EXPECT_NEAR(camera.invViewMatrix[2].y, 1.0f, 1e-6f);
    expectNear(mul(camera.viewMatrix, camera.invViewMatrix), float4x4());
}

} // namespace
} // namespace Prism
