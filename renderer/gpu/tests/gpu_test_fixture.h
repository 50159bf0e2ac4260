// A validated headless device per test; any validation message fails the test.
#pragma once

#include <gtest/gtest.h>

#include "rhi_testing/validated_device.h"

namespace prism_test {

class GpuTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(vd.create(nullptr, checks)) << "no Vulkan device"; }
    void TearDown() override {
        vd.destroy();
        for (auto &m : vd.takeMessages()) ADD_FAILURE() << "validation: " << m;
    }
    rhi::RenderDevice *device() { return vd.device.get(); }

    rhi::testing::ValidatedDevice vd;
    // A fixture whose cases draw whole frames sets this in its constructor.
    rhi::testing::Checks checks = rhi::testing::Checks::Plain;
};

} // namespace prism_test
