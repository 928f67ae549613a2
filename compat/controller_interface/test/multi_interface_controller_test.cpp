/*
 * Checks how initRequest() of a controller with several interface types finds the interfaces,
 * records the claims and refuses bad set-ups. Each test passes a robot made of Part objects and a
 * PositionVelocityController through the fixture's initialize(). The controller claims joints by
 * fetching handles in init(), and the tests compare the list that initRequest() makes of them in
 * claimed_. initialize() first plants a foreign claim, so a successful set-up on a robot with
 * positions also shows that old claims do not leak in.
 */
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <ros/ros.h>

#include <controller_interface/multi_interface_controller.h>
#include <hardware_interface/joint_command_interface.h>
#include <hardware_interface/joint_state_interface.h>
#include <hardware_interface/robot_hw.h>

namespace
{
using controller_interface::ControllerBase;
using hardware_interface::JointHandle;
using hardware_interface::JointStateHandle;
using hardware_interface::JointStateInterface;
using hardware_interface::PositionJointInterface;
using hardware_interface::VelocityJointInterface;
using Names = std::vector<std::string>;

const char* const kPosition = "hardware_interface::PositionJointInterface";
const char* const kVelocity = "hardware_interface::VelocityJointInterface";
const char* const kState = "hardware_interface::JointStateInterface";

/// A robot part with the given joints on a state interface and, if asked, position and velocity interfaces.
class Part : public hardware_interface::RobotHW
{
public:
  // The storage gets its full size before the loop and is not resized later, because each handle
  // keeps raw pointers into it. One double per joint serves as position, velocity, effort and
  // command alike, since the tests check claims and not values.
  Part(const Names& joints, bool position, bool velocity) : storage_(joints.size())
  {
    for (std::size_t i = 0; i < joints.size(); ++i)
    {
      const JointStateHandle joint(joints[i], &storage_[i], &storage_[i], &storage_[i]);
      state_.registerHandle(joint);
      position_.registerHandle(JointHandle(joint, &storage_[i]));
      velocity_.registerHandle(JointHandle(joint, &storage_[i]));
    }
    // The robot keeps the addresses of these members, so a Part must stay where it was built.
    // position_ and velocity_ are filled in either case; leaving one unregistered is what makes it
    // missing.
    registerInterface(&state_);
    if (position)
    {
      registerInterface(&position_);
    }
    if (velocity)
    {
      registerInterface(&velocity_);
    }
  }

  JointStateInterface state_;
  PositionJointInterface position_;
  VelocityJointInterface velocity_;

private:
  std::vector<double> storage_;
};

/// Takes the position handles of position_joints and the velocity handles of velocity_joints, where the robot
/// it is given has those interfaces, and reads every joint state.
class PositionVelocityController
  : public controller_interface::MultiInterfaceController<PositionJointInterface, VelocityJointInterface,
                                                          JointStateInterface>
{
public:
  PositionVelocityController(bool optional, Names position_joints, Names velocity_joints, bool accept = true)
    : MultiInterfaceController(optional)
    , position_joints_(std::move(position_joints))
    , velocity_joints_(std::move(velocity_joints))
    , accept_(accept)
  {
  }

  bool init(hardware_interface::RobotHW* robot_hw, ros::NodeHandle& /*root_nh*/,
            ros::NodeHandle& /*controller_nh*/) override
  {
    offered = robot_hw->getNames();
    take(robot_hw->get<PositionJointInterface>(), position_joints_);
    take(robot_hw->get<VelocityJointInterface>(), velocity_joints_);
    if (JointStateInterface* states = robot_hw->get<JointStateInterface>())
    {
      // Every joint is read, yet the expected entry for this interface has an empty resource set:
      // fetching a state handle claims nothing.
      take(states, states->getNames());
    }
    return accept_;
  }

  void update(const ros::Time& /*time*/, const ros::Duration& /*period*/) override
  {
  }

  /// The interfaces of the robot that init() was given.
  Names offered;

private:
  // Fetching a handle from a command interface claims the joint, so the returned handle can be
  // dropped. With a null iface the loop does nothing, which passes over a missing optional
  // interface.
  template <class Interface>
  static void take(Interface* iface, const Names& joints)
  {
    for (const std::string& joint : joints)
    {
      if (iface != nullptr)
      {
        iface->getHandle(joint);
      }
    }
  }

  Names position_joints_;
  Names velocity_joints_;
  bool accept_;
};

/// The claims in the order of claimed, as (interface, resources) pairs.
std::vector<std::pair<std::string, std::set<std::string>>> entries(const ControllerBase::ClaimedResources& claimed)
{
  std::vector<std::pair<std::string, std::set<std::string>>> result;
  for (const hardware_interface::InterfaceResources& entry : claimed)
  {
    result.emplace_back(entry.hardware_interface, entry.resources);
  }
  return result;
}

class MultiInterfaceControllerTest : public ::testing::Test
{
protected:
  /// initRequest on robot after claims left over from someone else's set-up.
  bool initialize(ControllerBase& controller, hardware_interface::RobotHW& robot)
  {
    if (PositionJointInterface* positions = robot.get<PositionJointInterface>())
    {
      // If initRequest() did not clear earlier claims, "stale" would turn up beside "j1" in the
      // position entry and the comparison would fail.
      positions->claim("stale");
    }
    return controller.initRequest(&robot, root_nh_, controller_nh_, claimed_);
  }

  ros::NodeHandle root_nh_{ "/robot" };
  ros::NodeHandle controller_nh_{ root_nh_, "my_controller" };
  ControllerBase::ClaimedResources claimed_;
};

TEST_F(MultiInterfaceControllerTest, RecordsOneEntryPerInterfaceFoundInTheOrderOfItsTypes)
{
  using Entries = std::vector<std::pair<std::string, std::set<std::string>>>;
  struct Case
  {
    std::string what;
    bool position, velocity, optional;
    bool accepted;
    Names offered;
    Entries claims;
  };
  // In the third row the robot has positions but no velocities and the controller accepts that:
  // "j2" is not claimed, and two entries remain, position with "j1" and state with none.
  const Case cases[] = {
    { "every interface there", true, true, false, true, { kState, kPosition, kVelocity },
      { { kPosition, { "j1" } }, { kVelocity, { "j2" } }, { kState, {} } } },
    { "velocity missing, required", true, false, false, false, {}, {} },
    { "velocity missing, optional", true, false, true, true, { kState, kPosition },
      { { kPosition, { "j1" } }, { kState, {} } } },
    { "only states, optional", false, false, true, true, { kState }, { { kState, {} } } },
  };
  for (const Case& c : cases)
  {
    Part robot({ "j1", "j2" }, c.position, c.velocity);
    PositionVelocityController controller(c.optional, { "j1" }, { "j2" });
    // A marker entry, set anew for each case: a successful set-up has to replace it, a refused one
    // has to leave it.
    claimed_.assign(1, hardware_interface::InterfaceResources("untouched", {}));
    EXPECT_EQ(c.accepted, initialize(controller, robot)) << c.what;
    EXPECT_EQ(c.accepted, controller.isInitialized()) << c.what;
    if (!c.accepted)
    {
      EXPECT_EQ("untouched", claimed_.at(0).hardware_interface) << c.what << ": the caller's list is left alone";
      continue;
    }
    // getNames() promises no particular order, so both sides are sorted; the claims below are not,
    // because their order is under test.
    std::sort(controller.offered.begin(), controller.offered.end());
    Names offered = c.offered;
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, controller.offered) << c.what;
    EXPECT_EQ(c.claims, entries(claimed_)) << c.what;
    if (c.position)
    {
      EXPECT_TRUE(robot.position_.getClaims().empty()) << c.what << ": the robot's claims are cleared after";
    }
  }
}

TEST_F(MultiInterfaceControllerTest, ClaimsThroughTheCombinedInterfacesOfARobotMadeOfParts)
{
  Part arm({ "j1", "j2" }, true, false);
  Part gripper({ "finger" }, true, true);
  hardware_interface::RobotHW robot;
  robot.registerInterfaceManager(&arm);
  robot.registerInterfaceManager(&gripper);
  // optional is false and arm has no velocity interface, but gripper's is enough for the combined
  // robot. The position claims on "j2" and "finger" come from different parts and still have to
  // arrive in one entry.
  PositionVelocityController controller(false, { "j2", "finger" }, { "finger" });
  ASSERT_TRUE(initialize(controller, robot));
  EXPECT_EQ((std::vector<std::pair<std::string, std::set<std::string>>>{
                { kPosition, { "finger", "j2" } }, { kVelocity, { "finger" } }, { kState, {} } }),
            entries(claimed_));
}

TEST_F(MultiInterfaceControllerTest, RefusesAFailedInitAndASecondSetUp)
{
  Part robot({ "j1" }, true, true);
  PositionVelocityController refusing(false, { "j1" }, {}, false);
  EXPECT_FALSE(initialize(refusing, robot));
  EXPECT_FALSE(refusing.isInitialized());

  // Without joints this controller claims nothing, yet its set-up succeeds. It is started before
  // the second attempt, so that a refusal can be told from a reset to an earlier state.
  PositionVelocityController once(false, {}, {});
  ASSERT_TRUE(initialize(once, robot));
  ASSERT_TRUE(once.startRequest(ros::Time(1.0)));
  EXPECT_FALSE(initialize(once, robot));
  EXPECT_TRUE(once.isRunning()) << "a second set-up must not reset a running controller";
}

}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  // This has to run before the tests, because the fixture creates node handles as members.
  ros::init(argc, argv, "multi_interface_controller_test");
  return RUN_ALL_TESTS();
}
