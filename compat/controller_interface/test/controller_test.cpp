#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ros/ros.h>

#include <controller_interface/controller.h>
#include <controller_interface/multi_interface_controller.h>
#include <hardware_interface/joint_command_interface.h>
#include <hardware_interface/joint_state_interface.h>
#include <hardware_interface/posvel_command_interface.h>
#include <hardware_interface/robot_hw.h>

namespace
{
using controller_interface::ControllerBase;
using hardware_interface::JointStateInterface;
using hardware_interface::PositionJointInterface;

/// Two joints on a state and a position interface.
class TwoJointRobot : public hardware_interface::RobotHW
{
public:
  TwoJointRobot()
  {
    for (int i = 0; i < 2; ++i)
    {
      // One variable backs all three state pointers of a joint. The handles point into this
      // object's arrays, so the robot must outlive their use.
      const hardware_interface::JointStateHandle joint(names_[i], &state_[i], &state_[i], &state_[i]);
      joint_state_.registerHandle(joint);
      position_.registerHandle(hardware_interface::JointHandle(joint, &command_[i]));
    }
    registerInterface(&joint_state_);
    registerInterface(&position_);
  }

  JointStateInterface joint_state_;
  PositionJointInterface position_;

private:
  const std::string names_[2] = { "j1", "j2" };
  double state_[2] = {};
  double command_[2] = {};
};

/// Takes the handles of `joints` in the init() overload chosen by `with_root`; `accept` is init()'s result.
template <class T>
class JointsController : public controller_interface::Controller<T>
{
public:
  JointsController(std::vector<std::string> joints, bool with_root, bool accept = true)
    : joints_(std::move(joints)), with_root_(with_root), accept_(accept)
  {
  }

  bool init(T* hw, ros::NodeHandle& /*controller_nh*/) override
  {
    // initRequest() calls this overload first, then the longer one. The one not chosen accepts
    // without taking a handle, so the recorded claims can come only from the other.
    return with_root_ || take(hw);
  }

  bool init(T* hw, ros::NodeHandle& root_nh, ros::NodeHandle& controller_nh) override
  {
    root_ns = root_nh.getNamespace();
    controller_ns = controller_nh.getNamespace();
    return !with_root_ || take(hw);
  }

  void update(const ros::Time& /*time*/, const ros::Duration& /*period*/) override
  {
  }

  /// The interface type as the claims name it.
  std::string interfaceType() const
  {
    // The method is protected in the base, hence this public wrapper; "this->" is needed because
    // the base class depends on T.
    return this->getHardwareInterfaceType();
  }

  /// Namespaces the three-argument init() was given.
  std::string root_ns, controller_ns;

private:
  bool take(T* hw)
  {
    for (const std::string& joint : joints_)
    {
      // The handle is dropped because asking for it is what matters: on the position interface
      // that claims the joint, on the state interface it claims nothing.
      hw->getHandle(joint);
    }
    return accept_;
  }

  std::vector<std::string> joints_;
  bool with_root_;
  bool accept_;
};

typedef JointsController<PositionJointInterface> PositionController;
typedef JointsController<JointStateInterface> StateController;
typedef std::vector<std::string> Names;

class ControllerTest : public ::testing::Test
{
protected:
  /// initRequest on robot after claims left over from someone else's set-up.
  bool initialize(ControllerBase& controller, hardware_interface::RobotHW& robot)
  {
    // If initRequest() did not clear the claims before init(), "stale" would turn up in the
    // recorded resources and fail the comparison.
    robot_.joint_state_.claim("stale");
    robot_.position_.claim("stale");
    // The robot under test need not be robot_, so its own position interface gets a stale claim
    // too, if it has one. Claims form a set, so claiming twice on robot_ changes nothing.
    if (PositionJointInterface* positions = robot.get<PositionJointInterface>())
    {
      positions->claim("stale");
    }
    return controller.initRequest(&robot, root_nh_, controller_nh_, claimed_);
  }

  /// initRequest on robot_ after claims left over from someone else's set-up.
  bool initialize(ControllerBase& controller)
  {
    return initialize(controller, robot_);
  }

  TwoJointRobot robot_;
  ros::NodeHandle root_nh_{ "/robot" };
  // Built from root_nh_, which must therefore be declared before it; the resulting namespace is
  // /robot/my_controller.
  ros::NodeHandle controller_nh_{ root_nh_, "my_controller" };
  ControllerBase::ClaimedResources claimed_;
};

TEST_F(ControllerTest, RecordsExactlyOneEntryWithTheClaimsOfItsOwnInit)
{
  struct Case
  {
    const char* what;
    // A factory rather than an object, because the rows need different controller types behind one
    // base pointer.
    std::function<std::unique_ptr<ControllerBase>()> make;
    std::string interface;
    std::set<std::string> claims;
  };
  // The claims are compared as sets, so taking "j2" before "j1" still matches { "j1", "j2" }.
  const Case cases[] = {
    { "command interface, short init",
      [] { return std::make_unique<PositionController>(Names{ "j2", "j1" }, false); },
      "hardware_interface::PositionJointInterface", { "j1", "j2" } },
    { "command interface, init with root handle",
      [] { return std::make_unique<PositionController>(Names{ "j2" }, true); },
      "hardware_interface::PositionJointInterface", { "j2" } },
    // A reader claims nothing, yet its entry names the interface it uses.
    { "state interface",
      [] { return std::make_unique<StateController>(Names{ "j1" }, true); },
      "hardware_interface::JointStateInterface", {} },
  };
  for (const Case& c : cases)
  {
    claimed_.clear();
    const std::unique_ptr<ControllerBase> controller = c.make();
    ASSERT_TRUE(initialize(*controller)) << c.what;
    EXPECT_EQ(controller->getState(), ControllerBase::INITIALIZED) << c.what;
    // Must stop the test on failure, since the next lines index the first entry.
    ASSERT_EQ(claimed_.size(), 1u) << c.what;
    EXPECT_EQ(claimed_[0].hardware_interface, c.interface) << c.what;
    EXPECT_EQ(claimed_[0].resources, c.claims) << c.what;
  }
}

/// Written the way generic controllers (the stock trajectory controller, say) are: the handle type comes from the
/// interface type, and the interface's name from the controller.
template <class HardwareInterface>
class GenericController : public controller_interface::Controller<HardwareInterface>
{
public:
  typedef typename HardwareInterface::ResourceHandleType JointHandle;

  // This hides the three-argument overload in this class, but initRequest() looks init() up in the
  // base class, where both are visible, and gets the accepting default for the longer one.
  bool init(HardwareInterface* hw, ros::NodeHandle& /*controller_nh*/) override
  {
    handles.push_back(hw->getHandle("j1"));
    interface_type = this->getHardwareInterfaceType();
    return true;
  }

  void update(const ros::Time& /*time*/, const ros::Duration& /*period*/) override
  {
  }

  /// The handles taken in init().
  std::vector<JointHandle> handles;
  /// The interface type as init() found it named.
  std::string interface_type;
};

TEST_F(ControllerTest, AGenericControllerWorksThroughThePositionVelocityInterface)
{
  double state = 0.0, position = 0.0, velocity = 0.0;
  hardware_interface::PosVelJointInterface posvel;
  posvel.registerHandle(hardware_interface::PosVelJointHandle(
      hardware_interface::JointStateHandle("j1", &state, &state, &state), &position, &velocity));
  hardware_interface::RobotHW robot;
  robot.registerInterface(&posvel);
  GenericController<hardware_interface::PosVelJointInterface> controller;
  ASSERT_TRUE(initialize(controller, robot));
  EXPECT_EQ(controller.interface_type, "hardware_interface::PosVelJointInterface");
  ASSERT_EQ(claimed_.size(), 1u);
  EXPECT_EQ(claimed_[0].hardware_interface, "hardware_interface::PosVelJointInterface");
  EXPECT_EQ(claimed_[0].resources, std::set<std::string>{ "j1" });
  // The two-argument call compiles only if the deduced handle type is the position-velocity one.
  // The values go through the handle's pointers into the local variables: 0.5 to position, -0.25
  // to velocity.
  controller.handles.at(0).setCommand(0.5, -0.25);
  EXPECT_EQ(position, 0.5);
  EXPECT_EQ(velocity, -0.25);
}

/// Controllers that override one init() overload only, as most do; each claims j1 in it.
class OwnNhOnly : public controller_interface::Controller<PositionJointInterface>
{
public:
  bool init(PositionJointInterface* hw, ros::NodeHandle& /*controller_nh*/) override
  {
    hw->getHandle("j1");
    return true;
  }

  void update(const ros::Time& /*time*/, const ros::Duration& /*period*/) override
  {
  }
};

class RootNhOnly : public controller_interface::Controller<PositionJointInterface>
{
public:
  bool init(PositionJointInterface* hw, ros::NodeHandle& /*root_nh*/, ros::NodeHandle& /*controller_nh*/) override
  {
    hw->getHandle("j1");
    return true;
  }

  void update(const ros::Time& /*time*/, const ros::Duration& /*period*/) override
  {
  }
};

class MultiOwnNhOnly : public controller_interface::MultiInterfaceController<PositionJointInterface>
{
public:
  bool init(hardware_interface::RobotHW* hw, ros::NodeHandle& /*controller_nh*/) override
  {
    hw->get<PositionJointInterface>()->getHandle("j1");
    return true;
  }

  void update(const ros::Time& /*time*/, const ros::Duration& /*period*/) override
  {
  }
};

class MultiRootNhOnly : public controller_interface::MultiInterfaceController<PositionJointInterface>
{
public:
  bool init(hardware_interface::RobotHW* hw, ros::NodeHandle& /*root_nh*/,
            ros::NodeHandle& /*controller_nh*/) override
  {
    hw->get<PositionJointInterface>()->getHandle("j1");
    return true;
  }

  void update(const ros::Time& /*time*/, const ros::Duration& /*period*/) override
  {
  }
};

TEST_F(ControllerTest, AControllerThatOverridesOneInitOverloadIsCompleteAndSetUpThroughIt)
{
  struct Case
  {
    const char* what;
    std::function<std::unique_ptr<ControllerBase>()> make;
  };
  const Case cases[] = {
    { "Controller, own handle", [] { return std::unique_ptr<ControllerBase>(new OwnNhOnly); } },
    { "Controller, both handles", [] { return std::unique_ptr<ControllerBase>(new RootNhOnly); } },
    { "MultiInterfaceController, own handle", [] { return std::unique_ptr<ControllerBase>(new MultiOwnNhOnly); } },
    { "MultiInterfaceController, both handles",
      [] { return std::unique_ptr<ControllerBase>(new MultiRootNhOnly); } },
  };
  for (const Case& c : cases)
  {
    const std::unique_ptr<ControllerBase> controller = c.make();
    ASSERT_TRUE(initialize(*controller)) << c.what;
    ASSERT_EQ(claimed_.size(), 1u) << c.what;
    EXPECT_EQ(claimed_[0].hardware_interface, "hardware_interface::PositionJointInterface") << c.what;
    EXPECT_EQ(claimed_[0].resources, std::set<std::string>{ "j1" }) << c.what;
  }
}

// Needs neither a robot nor a set-up, as the name follows from the template argument alone.
TEST(Controller, NamesItsInterfaceTypeAsTheClaimsDo)
{
  EXPECT_EQ("hardware_interface::PositionJointInterface", PositionController({}, false).interfaceType());
  EXPECT_EQ("hardware_interface::JointStateInterface", StateController({}, false).interfaceType());
}

TEST_F(ControllerTest, ClaimsThroughTheCombinedInterfaceOfARobotMadeOfParts)
{
  TwoJointRobot first;
  TwoJointRobot second;
  hardware_interface::RobotHW robot;
  // Both parts bring a position interface of their own, so the robot has to offer a single one for
  // the controller to claim through.
  robot.registerInterfaceManager(&first);
  robot.registerInterfaceManager(&second);
  PositionController controller({ "j1" }, false);
  ASSERT_TRUE(initialize(controller, robot));
  ASSERT_EQ(claimed_.size(), 1u);
  EXPECT_EQ(claimed_[0].resources, (std::set<std::string>{ "j1" }));
}

TEST_F(ControllerTest, HandsTheManagersHandlesToInit)
{
  // No joints are needed: the three-argument init() notes the namespaces before it looks at
  // with_root.
  StateController controller({}, true);
  ASSERT_TRUE(initialize(controller));
  EXPECT_EQ(controller.root_ns, "/robot");
  EXPECT_EQ(controller.controller_ns, "/robot/my_controller");
}

TEST_F(ControllerTest, RefusesAMissingInterfaceAFailedInitAndASecondSetUp)
{
  hardware_interface::RobotHW bare_robot;
  PositionController needs_position({}, false);
  // Two blank entries serve as a marker: a successful set-up would have replaced them with exactly
  // one.
  claimed_.resize(2);
  // Controller declares initRequest() protected while the base has it public, so the call must go
  // through a base reference.
  EXPECT_FALSE(static_cast<ControllerBase&>(needs_position).initRequest(&bare_robot, root_nh_, controller_nh_, claimed_));
  EXPECT_EQ(claimed_.size(), 2u) << "a refused set-up leaves the caller's list alone";

  for (bool with_root : { false, true })
  {
    // With with_root false the short init() refuses and the longer one is never reached; with true
    // the short one accepts and the longer one refuses. The state moves to INITIALIZED only after
    // both accept.
    PositionController refusing({ "j1" }, with_root, false);
    EXPECT_FALSE(initialize(refusing)) << "refused in the init with_root=" << with_root;
    EXPECT_FALSE(refusing.isInitialized());
  }

  StateController once({}, false);
  ASSERT_TRUE(initialize(once));
  ASSERT_TRUE(once.startRequest(ros::Time(1.0)));
  // The refusal has to come before anything is changed: falling back to INITIALIZED would make
  // updateRequest() skip a controller that was running.
  EXPECT_FALSE(initialize(once));
  EXPECT_TRUE(once.isRunning()) << "a second set-up must not reset a running controller";
}

}  // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  // Has to come before the tests run, because the fixture creates node handles and these require
  // an initialized ROS.
  ros::init(argc, argv, "controller_interface_test");
  return RUN_ALL_TESTS();
}
