/*
 * Checks through pluginlib that each listed controller type is declared as a plugin and can be
 * created, which a test linked directly against the classes would not show.
 */
#include <controller_interface/controller_base.h>
#include <pluginlib/class_loader.hpp>

#include <gtest/gtest.h>

// The controller manager finds controllers by the names users write into their YAML.
TEST(ControllerPlugins, EachControllerLoadsByItsTypeName)
{
  pluginlib::ClassLoader<controller_interface::ControllerBase> loader("controller_interface",
                                                                     "controller_interface::ControllerBase");
  for (const char* type : { "kestrel_controllers/ScaledJointTrajectoryController",
                            "kestrel_controllers/JointTrajectoryController",
                            "kestrel_controllers/ScaledVelocityJointTrajectoryController",
                            "kestrel_controllers/SpeedScalingStateController" })
  {
    SCOPED_TRACE(type);
    EXPECT_TRUE(loader.isClassAvailable(type));
    // The instance is a temporary, destroyed in this statement and so before the loader it came
    // from.
    EXPECT_TRUE(loader.createUniqueInstance(type));
  }
}
