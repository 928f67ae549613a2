/*
 * Holds the trajectory handling of a controller without touching its joints: the owner supplies
 * measurements through actual() and can read the commands from follower(). configure() has to come
 * first, then init(), then starting() and update() in the control loop. Trajectories arrive by
 * action or on the 'command' topic, are checked against the limits and go to the follower. State
 * queries are also answered from within update(), while the service callback waits for the result.
 */
#include <kestrel_controllers/trajectory_controller_core.h>
#include <kestrel_controllers/urdf_joint_limits.h>

#include <cmath>
#include <limits>
#include <utility>

namespace kestrel_controllers
{
namespace
{
/// Copies `from` into the preallocated `to` of the same size; where `from` is not finite, `to` keeps its value, so
/// that subscribers never see a NaN.
void copy(const std::vector<double>& from, std::vector<double>& to)
{
  // The loop runs over `from`, so an empty vector changes nothing and `to` must be at least as
  // long.
  for (std::size_t i = 0; i < from.size(); ++i)
  {
    if (std::isfinite(from[i]))
    {
      to[i] = from[i];
    }
  }
}

/// Reads the joint limits of "robot_description" below `root_nh` into `limits`, which stays empty when it is not
/// set; false, after an ERROR, when it is no URDF.
bool readJointLimits(const ros::NodeHandle& root_nh, const std::vector<std::string>& joints,
                     std::vector<PositionLimits>& limits)
{
  std::string urdf;
  // Without the parameter the goals are checked without joint limits, and init() carries on.
  if (!root_nh.getParam("robot_description", urdf))
  {
    return true;
  }
  std::vector<std::string> unlimited;
  std::string error;
  if (!readUrdfJointLimits(urdf, joints, limits, unlimited, error))
  {
    ROS_ERROR_STREAM("Cannot read the joint limits from '" << root_nh.resolveName("robot_description")
                                                           << "': " << error << ".");
    return false;
  }
  // A joint without limits only causes a warning, so a description that covers some of the joints
  // is still accepted.
  for (const std::string& joint : unlimited)
  {
    ROS_WARN_STREAM("'" << root_nh.resolveName("robot_description") << "' gives no position limits of joint '"
                        << joint << "'; its goals are checked against what a command can carry only.");
  }
  return true;
}

/// The answer to a trajectory that arrives while the robot program does not run, for `cause`.
std::string programNotRunning(RobotStopCause cause)
{
  std::string text = "The robot program is not running";
  // The plain cause is already said by the first sentence; only a more specific one is added.
  if (cause != RobotStopCause::PROGRAM_NOT_RUNNING)
  {
    text = text + ": " + describe(cause);
  }
  return text + ".";
}
}  // namespace

// Fills parameters_, which joints() and init() read, so it has to succeed before either is used.
bool TrajectoryControllerCore::configure(const ros::NodeHandle& controller_nh)
{
  return readParameters(controller_nh, parameters_);
}

const std::vector<std::string>& TrajectoryControllerCore::joints() const
{
  return parameters_.joints;
}

bool TrajectoryControllerCore::init(ros::NodeHandle& root_nh, ros::NodeHandle& controller_nh,
                                    const RobotStatus* robot_status, std::function<bool()> running)
{
  std::vector<PositionLimits> joint_limits;
  if (!readJointLimits(root_nh, parameters_.joints, joint_limits))
  {
    return false;
  }
  // The status is not owned and must outlive this object. Null is allowed and means that no robot
  // stop is ever seen here.
  robot_status_ = robot_status;
  // Set before the server and the subscriber exist, because refusal() calls it and an empty
  // std::function would throw.
  running_ = std::move(running);
  // Infinity means that the command range sets no bound when there is no status to ask.
  const double command_limit =
      robot_status_ ? robot_status_->getCommandLimit() : std::numeric_limits<double>::infinity();
  const std::size_t n = parameters_.joints.size();
  validator_ = std::make_unique<GoalValidator>(parameters_.joints, parameters_.tolerances, command_limit,
                                               std::move(joint_limits), parameters_.allow_partial_joints_goal);
  follower_ = std::make_unique<TrajectoryFollower>(n, parameters_.stop_trajectory_duration);
  // Sized here, so the reference from actual() has room for every joint only after init().
  actual_ = TrajectoryPoint(n);
  query_ = std::make_unique<StateQuery>(n);

  state_.joint_names = parameters_.joints;
  // publishState() copies into these vectors by index, so they need one element per joint
  // beforehand.
  for (trajectory_msgs::JointTrajectoryPoint* point : { &state_.desired, &state_.actual, &state_.error })
  {
    point->positions.resize(n);
    point->velocities.resize(n);
  }
  state_.desired.accelerations.resize(n);
  // Gives the action server's monitor a state with joint names to read before the control loop has
  // run.
  snapshot_.tryWrite(state_);
  state_publisher_ = std::make_unique<realtime_tools::RealtimePublisher<control_msgs::JointTrajectoryControllerState>>(
      controller_nh, "state", 1);
  state_publisher_->lock();
  // With names and vectors already in the message, the assignment in publishState() can reuse
  // their storage.
  state_publisher_->msg_ = state_;
  state_publisher_->unlock();
  state_rate_ = PublishRate(parameters_.state_publish_rate);

  // The server starts in its constructor, so the validator, the follower, the snapshot and
  // running_ have to be ready by now.
  action_server_ = std::make_unique<TrajectoryActionServer>(controller_nh, *validator_, *follower_, snapshot_,
                                                            [this] { return refusal(); },
                                                            parameters_.action_monitor_rate);
  command_subscriber_ = controller_nh.subscribe("command", 1, &TrajectoryControllerCore::onCommand, this);
  // onQueryState() uses query_ and parameters_, both of which are set by now.
  query_service_ = controller_nh.advertiseService("query_state", &TrajectoryControllerCore::onQueryState, this);
  return true;
}

// Gives the owner write access to the measured point. It has to be refreshed before starting() and
// before each update(), as both use it as it stands.
TrajectoryPoint& TrajectoryControllerCore::actual()
{
  return actual_;
}

void TrajectoryControllerCore::starting(const ros::Time& /*time*/)
{
  // Holds the position that the owner has just stored in actual().
  follower_->hold(actual_.position);
  state_rate_.restart();
}

// Advances the follower by one cycle, or halts it with the cause while the robot reports a stop.
// No joint is written here; the owner takes the command from follower() afterwards.
void TrajectoryControllerCore::update(const ros::Time& time, const ros::Duration& period, double scaling)
{
  const RobotStopCause stopped = robot_status_ ? robot_status_->getStopCause() : RobotStopCause::NONE;
  if (stopped == RobotStopCause::NONE)
  {
    follower_->update(time, period.toSec(), scaling, actual_);
  }
  else
  {
    follower_->halt(stopped, actual_);
  }
  // Answered after the follower has advanced, so predictions start from this cycle. The follower
  // gets the offset from now: a query for 0.5 s ahead passes 0.5, and one for the past passes a
  // negative value. `time` is captured by reference, so the function must not be kept beyond this
  // call.
  query_->answer([this, &time](const ros::Time& at, TrajectoryPoint& out) {
    follower_->predict((at - time).toSec(), out);
  });
  publishState(time);
}

void TrajectoryControllerCore::stopping()
{
  follower_->stop();
}

// Valid only after init(), which creates the follower.
const TrajectoryFollower& TrajectoryControllerCore::follower() const
{
  return *follower_;
}

// Asked by both the action server and onCommand(). An empty string means that a trajectory may be
// taken; a controller that is not running is named before any robot stop.
std::string TrajectoryControllerCore::refusal() const
{
  if (!running_())
  {
    return "The controller is not running.";
  }
  const RobotStopCause stopped = robot_status_ ? robot_status_->getStopCause() : RobotStopCause::NONE;
  return stopped == RobotStopCause::NONE ? std::string() : programNotRunning(stopped);
}

void TrajectoryControllerCore::onCommand(const trajectory_msgs::JointTrajectoryConstPtr& msg)
{
  const std::string refused = refusal();
  if (!refused.empty())
  {
    ROS_ERROR_STREAM("Ignoring a trajectory on 'command': " << refused);
    return;
  }
  auto command = std::make_unique<TrajectoryCommand>();
  // A message without points has nothing to validate and is submitted as a command without a
  // trajectory.
  if (!msg->points.empty())
  {
    const GoalCheck check = validator_->read(*msg, ros::Time::now(), *command);
    if (!check)
    {
      ROS_ERROR_STREAM("Ignoring a trajectory on 'command': " << check.error_string);
      return;
    }
  }
  follower_->submit(std::move(command));
}

// Runs in a service callback and blocks it until the control loop answers in update() or the time
// is up. Returning false makes the client's call fail.
bool TrajectoryControllerCore::onQueryState(control_msgs::QueryTrajectoryState::Request& request,
                                            control_msgs::QueryTrajectoryState::Response& response)
{
  // Checked first, because without a running loop the wait below could only time out.
  if (!running_())
  {
    ROS_ERROR("Cannot answer a state query: the controller is not running.");
    return false;
  }
  TrajectoryPoint state(parameters_.joints.size());
  // The wait uses wall time, so it also ends when simulated time stands still. `state` has one
  // element per joint for the answer to be written into.
  if (!query_->ask(request.time, ros::WallDuration(1.0), state))
  {
    ROS_ERROR("Cannot answer a state query: the control loop did not answer within 1 s.");
    return false;
  }
  response.name = parameters_.joints;
  response.position = state.position;
  response.velocity = state.velocity;
  response.acceleration = state.acceleration;
  return true;
}

void TrajectoryControllerCore::publishState(const ros::Time& time)
{
  const TrajectoryPoint& desired = follower_->desired();
  const TrajectoryPoint& error = follower_->error();
  state_.header.stamp = time;
  copy(desired.position, state_.desired.positions);
  copy(desired.velocity, state_.desired.velocities);
  copy(desired.acceleration, state_.desired.accelerations);
  // The time in the follower's desired point is in seconds.
  state_.desired.time_from_start = ros::Duration(desired.time);
  copy(actual_.position, state_.actual.positions);
  copy(actual_.velocity, state_.actual.velocities);
  copy(error.position, state_.error.positions);
  copy(error.velocity, state_.error.velocities);
  // The snapshot is offered every cycle for the action feedback, independent of the rate that
  // limits the topic.
  snapshot_.tryWrite(state_);
  // The lock is tried only when a message is due and never waited for, so a busy publisher costs a
  // message and not a delay of the control loop.
  if (state_rate_.due(time) && state_publisher_->trylock())
  {
    state_publisher_->msg_ = state_;
    state_publisher_->unlockAndPublish();
    state_rate_.published(time);
  }
}
}  // namespace kestrel_controllers
