/*
 * Checks which joints a controller claims through the plain, the scaled and the speed-scaling
 * interface, and which sets of controllers then conflict. Robot registers the three interfaces
 * over shared storage, Controller takes handles from them and collects the recorded claims into a
 * ControllerInfo, and the tests compare those claims or pass them to the robot's conflict check.
 * The interfaces belong to the robot and are shared by the controllers built on it, so the claims
 * have to be emptied around each taking.
 */
#include <list>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <hardware_interface/controller_info.h>
#include <hardware_interface/internal/demangle_symbol.h>
#include <hardware_interface/joint_command_interface.h>
#include <hardware_interface/joint_state_interface.h>
#include <hardware_interface/robot_hw.h>

#include <kestrel_controllers/scaled_joint_command_interface.h>
#include <kestrel_controllers/speed_scaling_interface.h>

using hardware_interface::ControllerInfo;
using hardware_interface::PositionJointInterface;
using kestrel_controllers::ScaledPositionJointInterface;
using kestrel_controllers::SpeedScalingInterface;

namespace
{
const std::vector<std::string> kJoints = { "shoulder", "elbow" };
const std::vector<std::string> kSpeedScaling = { "speed_scaling_factor" };

/// A robot that offers its joints plain and scaled, and its speed scaling, as the driver does.
class Robot : public hardware_interface::RobotHW
{
public:
  Robot()
  {
    for (std::size_t i = 0; i < kJoints.size(); ++i)
    {
      // Position, velocity and effort read the same variable, as claims depend on names and not on
      // values.
      const hardware_interface::JointStateHandle state(kJoints[i], &state_[i], &state_[i], &state_[i]);
      positions_.registerHandle(hardware_interface::JointHandle(state, &command_[i]));
      // Both interfaces use the same joint name and the same command variable. The shared name is
      // what lets a claim through one collide with a claim through the other.
      scaled_positions_.registerHandle(kestrel_controllers::ScaledJointHandle(state, &command_[i], &speed_scaling_));
    }
    speed_scaling_interface_.registerHandle(
        kestrel_controllers::SpeedScalingHandle(kSpeedScaling.front(), &speed_scaling_));
    // The robot keeps pointers to these members, and the handles point into the storage below, so
    // a Robot must stay where it was built.
    registerInterface(&positions_);
    registerInterface(&scaled_positions_);
    registerInterface(&speed_scaling_interface_);
  }

private:
  double state_[2] = { 0.0, 0.0 };
  double command_[2] = { 0.0, 0.0 };
  double speed_scaling_ = 1.0;
  PositionJointInterface positions_;
  ScaledPositionJointInterface scaled_positions_;
  SpeedScalingInterface speed_scaling_interface_;
};

/// Sets a controller up the way the controller manager does: it takes handles interface by interface,
/// and what each interface recorded as claimed becomes the controller's resources.
class Controller
{
public:
  Controller(hardware_interface::RobotHW& robot, const std::string& name) : robot_(robot)
  {
    info_.name = name;
    info_.type = "test_controllers/Dummy";
  }

  // Returns the controller itself so that calls can be chained; each call adds one entry to the
  // claimed resources, in call order.
  template <class Interface>
  Controller& takes(const std::vector<std::string>& names)
  {
    Interface* iface = robot_.get<Interface>();
    // Empties what an earlier user of this interface may have left, which would otherwise count as
    // this controller's claim.
    iface->clearClaims();
    for (const std::string& name : names)
    {
      // The handle is dropped; the call matters for its side effect, since an interface that
      // claims resources records the name here.
      iface->getHandle(name);
    }
    // The demangled type name is also the name under which RobotHW files an interface. The claims
    // are copied before the next line empties them.
    info_.claimed_resources.emplace_back(hardware_interface::internal::demangledTypeName<Interface>(),
                                         iface->getClaims());
    iface->clearClaims();
    return *this;
  }

  // Lets a chain of takes() initialise a ControllerInfo directly; the result is a copy and does
  // not depend on the temporary Controller.
  operator ControllerInfo() const
  {
    return info_;
  }

private:
  hardware_interface::RobotHW& robot_;
  ControllerInfo info_;
};

TEST(Claims, ScaledJointsAreClaimedAndTheSpeedScalingIsNot)
{
  Robot robot;
  const ControllerInfo info = Controller(robot, "scaled_trajectory")
                                  .takes<ScaledPositionJointInterface>(kJoints)
                                  .takes<SpeedScalingInterface>(kSpeedScaling);
  ASSERT_EQ(2u, info.claimed_resources.size());
  EXPECT_EQ("kestrel_controllers::ScaledPositionJointInterface", info.claimed_resources[0].hardware_interface);
  // Claims are a set, so they come out sorted and not in the order of kJoints.
  EXPECT_EQ((std::set<std::string>{ "elbow", "shoulder" }), info.claimed_resources[0].resources);
  EXPECT_EQ("kestrel_controllers::SpeedScalingInterface", info.claimed_resources[1].hardware_interface);
  // The interface still gets its entry, but with no resources, which is why readers of the speed
  // scaling cannot collide.
  EXPECT_TRUE(info.claimed_resources[1].resources.empty());
}

TEST(Claims, ControllersOfOneJointConflictThroughEitherPositionInterface)
{
  Robot robot;
  const ControllerInfo scaled_elbow = Controller(robot, "scaled_elbow").takes<ScaledPositionJointInterface>({ "elbow" });
  const ControllerInfo scaled_arm = Controller(robot, "scaled_arm")
                                        .takes<ScaledPositionJointInterface>(kJoints)
                                        .takes<SpeedScalingInterface>(kSpeedScaling);
  const ControllerInfo plain_elbow = Controller(robot, "plain_elbow").takes<PositionJointInterface>({ "elbow" });
  const ControllerInfo plain_shoulder =
      Controller(robot, "plain_shoulder").takes<PositionJointInterface>({ "shoulder" });
  // Claims elbow twice within one controller. The conflict check counts claims per resource name,
  // so this one controller is a conflict by itself.
  const ControllerInfo both_elbows = Controller(robot, "both_elbows")
                                         .takes<PositionJointInterface>({ "elbow" })
                                         .takes<ScaledPositionJointInterface>({ "elbow" });
  // Builds controllers that differ in name alone, to show that several may read the same scaling.
  auto reader = [&](const std::string& name) -> ControllerInfo {
    return Controller(robot, name).takes<SpeedScalingInterface>(kSpeedScaling);
  };

  struct Case
  {
    std::string what;
    std::list<ControllerInfo> controllers;
    bool conflict;
  };
  // For example, scaled_arm claims elbow and shoulder and plain_shoulder claims shoulder, so
  // shoulder is claimed twice: a conflict. scaled_elbow with plain_shoulder claims each name once:
  // none.
  const Case cases[] = {
    { "two scaled controllers of one joint", { scaled_elbow, scaled_arm }, true },
    { "a scaled and a plain controller of one joint", { plain_elbow, scaled_elbow }, true },
    { "a plain controller beside a scaled one of the whole arm", { scaled_arm, plain_shoulder }, true },
    { "scaled and plain controllers of different joints", { scaled_elbow, plain_shoulder }, false },
    { "one controller taking a joint through both interfaces", { both_elbows }, true },
    { "speed-scaling readers beside each other and a position controller",
      { reader("a"), reader("b"), reader("c"), scaled_arm }, false },
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.conflict, robot.checkForConflict(c.controllers)) << c.what;
  }
}

}  // namespace
