#include "gizmo/gizmo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Frame {
    Frame() {
        gizmo::getAppData() = gizmo::AppData{};
        gizmo::newFrame();
    }
    ~Frame() { gizmo::endFrame(); }
};

TEST(Gizmo, PrimitivesKeepTheCurrentColourAlphaAndSorting) {
    {
        Frame frame;
        gizmo::setColor({0.5f, 0.25f, 1.0f, 1.0f});
        gizmo::setAlpha(0.5f);
        gizmo::drawSphereFilled({1, 2, 3}, 4.0f);
        gizmo::pushEnableSorting(true);
        gizmo::setAlpha(1.0f);
        gizmo::drawSphere({0, 0, 0}, 2.0f, 64);
        gizmo::popEnableSorting();
        gizmo::drawLine({0, 0, 0}, {0, 1, 0}, 5.0f, {0.6f, 0.75f, 0.9f, 1.0f});
    }
    const auto &p = gizmo::primitives();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].kind, gizmo::PrimitiveKind::SphereFilled);
    EXPECT_FLOAT_EQ(p[0].color.a, 0.5f);
    EXPECT_FLOAT_EQ(p[0].color.g, 0.25f);
    EXPECT_FALSE(p[0].sorted);
    EXPECT_TRUE(p[1].sorted);
    EXPECT_EQ(p[1].detail, 64);
    EXPECT_FLOAT_EQ(p[1].color.a, 1.0f);
    EXPECT_FALSE(p[2].sorted);
    EXPECT_FLOAT_EQ(p[2].size, 5.0f);
    // A new frame starts empty with the default colour.
    Frame next;
    EXPECT_TRUE(gizmo::primitives().empty());
    EXPECT_FLOAT_EQ(gizmo::currentColor().a, 1.0f);
}

TEST(Gizmo, RaySphereIntersection) {
    float t = 0.0f;
    EXPECT_TRUE(gizmo::intersectRaySphere({0, 0, 10}, {0, 0, -1}, {0, 0, 0}, 1.0f, t));
    EXPECT_FLOAT_EQ(t, 9.0f);
    EXPECT_FALSE(gizmo::intersectRaySphere({0, 0, 10}, {0, 0, 1}, {0, 0, 0}, 1.0f, t));
    EXPECT_FALSE(gizmo::intersectRaySphere({3, 0, 10}, {0, 0, -1}, {0, 0, 0}, 1.0f, t));
    // Unfilled application data: no direction, no hit.
    EXPECT_FALSE(gizmo::intersectRaySphere({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1.0f, t));
}

TEST(Gizmo, TranslationPicksNothingWithoutAppDataAndDragsTheGrabbedAxis) {
    float position[3] = {0, 0, 0};
    {
        Frame frame;
        gizmo::getAppData().actionDown = true;
        EXPECT_FALSE(gizmo::gizmoTranslation(gizmo::makeId("GizmoPosition"), position));
    }
    EXPECT_EQ(position[0], 0.0f);
    const auto setRay = [](float x) {
        gizmo::AppData &d = gizmo::getAppData();
        d.viewOrigin = {0, 0, 10};
        d.viewDirection = {0, 0, -1};
        d.viewportWidth = 100;
        d.viewportHeight = 100;
        d.projScaleY = 1.0f;
        d.cursorRayOrigin = {x, 0, 10};
        d.cursorRayDirection = {0, 0, -1};
        d.actionDown = true;
    };
    const uint64_t id = gizmo::makeId("GizmoPosition");
    gizmo::newFrame();
    setRay(2.0f);
    EXPECT_FALSE(gizmo::gizmoTranslation(id, position)); // grabs the x axis
    gizmo::endFrame();
    gizmo::newFrame();
    setRay(3.5f);
    EXPECT_TRUE(gizmo::gizmoTranslation(id, position));
    gizmo::endFrame();
    EXPECT_NEAR(position[0], 1.5f, 1e-4f);
    EXPECT_EQ(position[1], 0.0f);
    EXPECT_EQ(position[2], 0.0f);
    gizmo::newFrame();
    gizmo::getAppData().actionDown = false;
    EXPECT_FALSE(gizmo::gizmoTranslation(id, position));
    gizmo::endFrame();
}

TEST(Gizmo, WorldSizeGrowsWithDistance) {
    gizmo::AppData &d = gizmo::getAppData();
    d = gizmo::AppData{};
    d.viewOrigin = {0, 0, 0};
    d.viewDirection = {0, 0, -1};
    d.viewportHeight = 200;
    d.projScaleY = 1.0f;
    EXPECT_FLOAT_EQ(gizmo::pixelsToWorldSize({0, 0, -10}, 2.0f), 0.2f);
    EXPECT_FLOAT_EQ(gizmo::pixelsToWorldSize({0, 0, -20}, 2.0f), 0.4f);
    d.viewportHeight = 0;
    EXPECT_EQ(gizmo::pixelsToWorldSize({0, 0, -10}, 2.0f), 0.0f);
}

} // namespace
