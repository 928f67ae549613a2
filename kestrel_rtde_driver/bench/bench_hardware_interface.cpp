// Cost of the node's cyclic path on prepared samples (the fake driver serves them without a robot):
// one read, one whole cycle of read, controller update (joint state and position controller) and write, and the
// same cycle with the scaled trajectory controller following a trajectory in place of the position controller,
// and with the group velocity controller sending velocities in its place, each with the median and p99 of single calls; and the cycle once more after 2 ms asleep before each, as at
// 500 Hz, where the caches have cooled down between two samples (its joint state controller publishes in every
// cycle; the publishing thread polls, so no cycle wakes it). Each also counts the heap
// allocations that the control thread makes per cycle outside the sample itself: every call into malloc and its
// relatives, so that C code and operator new alike show; and the log lines that it writes per cycle, which a
// steady cycle must not.
// Needs no robot; starts its own ROS master on port 12011.
// Run: make bench, or devel/lib/kestrel_rtde_driver/bench_hardware_interface after a build.
#include "fake_driver.h"

#include <kestrel_rtde_driver/ros/hardware_interface.h>

#include <benchmark/benchmark.h>
#include <controller_manager/controller_manager.h>
#include <ros/console.h>
#include <ros/ros.h>
#include <std_msgs/Float64MultiArray.h>
#include <trajectory_msgs/JointTrajectory.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

extern "C" {
// glibc's allocator behind the counting one below.
void* __libc_malloc(size_t size) noexcept;
void* __libc_calloc(size_t count, size_t size) noexcept;
void* __libc_realloc(void* p, size_t size) noexcept;
void* __libc_memalign(size_t alignment, size_t size) noexcept;
}

namespace
{
// Counts allocations of the thread that set counting, so that the publishers' threads do not show.
thread_local bool counting = false;
thread_local uint64_t allocations = 0;
thread_local uint64_t log_lines = 0;

/// Counts the log lines of the thread that set counting.
class LogLineCounter : public ros::console::LogAppender
{
public:
  void log(ros::console::Level /*level*/, const char* /*str*/, const char* /*file*/, const char* /*function*/,
           int /*line*/) override
  {
    if (counting)
    {
      ++log_lines;
    }
  }
};

constexpr int kMasterPort = 12011;
constexpr size_t kSampleBatch = 512;
const std::vector<std::string> kJoints = { "joint_1", "joint_2", "joint_3", "joint_4", "joint_5", "joint_6" };
/// The joint positions of the prepared samples.
const kestrel_driver::vector6d_t kMeasured = { 0.1, -1.5, 1.5, -1.5, -1.5, 0.0 };

/// Serves the next samples: a batch made outside the timing whenever the stand-in has run out.
void refillSamples(benchmark::State& state, kestrel_driver::DriverScript& script)
{
  auto& samples = script.samples;
  if (!samples.empty())
  {
    return;
  }
  state.PauseTiming();
  for (size_t i = 0; i < kSampleBatch; ++i)
  {
    auto sample = kestrel_driver::fullSample();
    sample->setData("actual_q", kMeasured);
    sample->setData("actual_TCP_pose", kestrel_driver::vector6d_t{ 0.4, 0.1, 0.3, 0.1, 3.0, 0.2 });
    sample->setData("actual_TCP_force", kestrel_driver::vector6d_t{ 1, 2, 3, 0.1, 0.2, 0.3 });
    samples.push_back(std::move(sample));
  }
  state.ResumeTiming();
}

/// The hardware interface on the stand-in, initialised, its program running, with a controller manager that runs a
/// joint state controller and a position controller, and has the scaled trajectory controller and the group velocity
/// controller loaded.
struct Robot
{
  Robot() : root_nh("/bench"), robot_hw_nh("/bench/kestrel_hardware_interface")
  {
    robot_hw_nh.setParam("script_file", "script");
    robot_hw_nh.setParam("output_recipe_file", "out");
    robot_hw_nh.setParam("input_recipe_file", "in");
    robot_hw_nh.setParam("use_tool_communication", false);
    root_nh.setParam("hardware_interface/joints", kJoints);
    root_nh.setParam("joint_state_controller/type", "joint_state_controller/JointStateController");
    root_nh.setParam("joint_state_controller/publish_rate", 500.0);
    root_nh.setParam("position_controller/type", "position_controllers/JointGroupPositionController");
    root_nh.setParam("position_controller/joints", kJoints);
    root_nh.setParam("trajectory_controller/type", "kestrel_controllers/ScaledJointTrajectoryController");
    root_nh.setParam("trajectory_controller/joints", kJoints);
    root_nh.setParam("trajectory_controller/state_publish_rate", 125.0);
    root_nh.setParam("velocity_controller/type", "velocity_controllers/JointGroupVelocityController");
    root_nh.setParam("velocity_controller/joints", kJoints);
    if (!hw.init(root_nh, robot_hw_nh))
    {
      throw std::runtime_error("init failed");
    }
    hw.handleRobotProgramState(true);
    cm.reset(new controller_manager::ControllerManager(&hw, root_nh));
    if (!cm->loadController("joint_state_controller") || !cm->loadController("position_controller") ||
        !cm->loadController("trajectory_controller") || !cm->loadController("velocity_controller"))
    {
      throw std::runtime_error("controllers did not load");
    }
    switchControllers({ "joint_state_controller", "position_controller" }, {});
  }

  /// Starts and stops controllers, cycling meanwhile, since the loop's update carries a switch out.
  void switchControllers(const std::vector<std::string>& start, const std::vector<std::string>& stop)
  {
    std::atomic<bool> answered(false);
    bool switched = false;
    std::thread requester([&] {
      switched = cm->switchController(start, stop, 2);
      answered = true;
    });
    while (!answered)
    {
      cycle();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    requester.join();
    if (!switched)
    {
      throw std::runtime_error("controllers did not switch");
    }
  }

  /// Hands the trajectory controller a slow trajectory that lasts longer than any benchmark, and cycles until it
  /// follows it.
  void followLongTrajectory()
  {
    ros::Publisher publisher = root_nh.advertise<trajectory_msgs::JointTrajectory>("trajectory_controller/command", 1);
    while (publisher.getNumSubscribers() == 0)
    {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    trajectory_msgs::JointTrajectory trajectory;
    trajectory.joint_names = kJoints;
    trajectory.points.resize(1);
    trajectory.points[0].time_from_start = ros::Duration(10000.0);
    for (double q : kMeasured)
    {
      trajectory.points[0].positions.push_back(q + 0.5);
    }
    cycle();
    const kestrel_driver::vector6d_t held = script.last_joint_command;
    publisher.publish(trajectory);
    for (int i = 0; i < 5000 && script.last_joint_command == held; ++i)
    {
      cycle();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (script.last_joint_command == held)
    {
      throw std::runtime_error("the trajectory controller did not take the trajectory");
    }
  }

  /// Sends the group velocity controller a velocity per joint, and cycles until it commands them.
  void jog()
  {
    ros::Publisher publisher = root_nh.advertise<std_msgs::Float64MultiArray>("velocity_controller/command", 1);
    while (publisher.getNumSubscribers() == 0)
    {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std_msgs::Float64MultiArray velocities;
    velocities.data.assign(kJoints.size(), 0.1);
    publisher.publish(velocities);
    const kestrel_driver::vector6d_t jogging = { 0.1, 0.1, 0.1, 0.1, 0.1, 0.1 };
    for (int i = 0; i < 5000 && script.last_velocity_command != jogging; ++i)
    {
      cycle();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (script.last_velocity_command != jogging)
    {
      throw std::runtime_error("the velocity controller did not take the velocities");
    }
  }

  /// One cycle as the node runs it; serves a sample when none is prepared.
  void cycle()
  {
    auto& samples = script.samples;
    if (samples.empty())
    {
      samples.push_back(kestrel_driver::fullSample());
    }
    hw.read(ros::Time::now(), period);
    cm->update(ros::Time::now(), period, hw.shouldResetControllers());
    hw.write(ros::Time::now(), period);
  }

  ros::NodeHandle root_nh;
  ros::NodeHandle robot_hw_nh;
  kestrel_driver::DriverScript script;
  kestrel_driver::HardwareInterface hw{ kestrel_driver::fakeDriverFactory(script) };
  std::unique_ptr<controller_manager::ControllerManager> cm;
  ros::Duration period{ 0.002 };
};

Robot* robot = nullptr;

/// Runs call once per iteration on prepared samples, after pause asleep, counting its allocations and timing each
/// call by itself: counters "allocations/<unit>", "median_ns" and "p99_ns".
template <typename Call>
void measureCalls(benchmark::State& state, const std::string& unit, Call call,
                  const std::chrono::microseconds pause = std::chrono::microseconds(0))
{
  using Clock = std::chrono::steady_clock;
  // Reserved before the loop, so that keeping the times allocates nothing inside it.
  std::vector<int64_t> durations_ns;
  durations_ns.reserve(state.max_iterations);
  uint64_t counted = 0;
  LogLineCounter log_counter;
  ros::console::register_appender(&log_counter);
  log_lines = 0;
  for (auto _ : state)
  {
    refillSamples(state, robot->script);
    if (pause.count() > 0)
    {
      std::this_thread::sleep_for(pause);
    }
    allocations = 0;
    counting = true;
    const Clock::time_point begin = Clock::now();
    call();
    const Clock::time_point end = Clock::now();
    counting = false;
    counted += allocations;
    durations_ns.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(end - begin).count());
  }
  ros::console::deregister_appender(&log_counter);
  state.counters["allocations/" + unit] = benchmark::Counter(static_cast<double>(counted) / state.iterations());
  state.counters["log_lines/" + unit] = benchmark::Counter(static_cast<double>(log_lines) / state.iterations());
  for (const auto& quantile : { std::make_pair("median_ns", 0.5), std::make_pair("p99_ns", 0.99) })
  {
    const auto at = durations_ns.begin() + static_cast<std::ptrdiff_t>(quantile.second * (durations_ns.size() - 1));
    std::nth_element(durations_ns.begin(), at, durations_ns.end());
    state.counters[quantile.first] = benchmark::Counter(static_cast<double>(*at));
  }
}

void BM_Read(benchmark::State& state)
{
  const ros::Time time(1.0);
  const ros::Duration period(0.002);
  measureCalls(state, "read", [&] { robot->hw.read(time, period); });
}
BENCHMARK(BM_Read);

/// Measures whole cycles as above, with the counter "commands/cycle" of the commands sent (`sent` counts them:
/// position commands unless given).
void measureCycles(benchmark::State& state, const std::chrono::microseconds pause = std::chrono::microseconds(0),
                   const uint64_t* sent = nullptr)
{
  sent = sent ? sent : &robot->script.joint_commands;
  const uint64_t commands_before = *sent;
  measureCalls(state, "cycle", [] { robot->cycle(); }, pause);
  state.counters["commands/cycle"] =
      benchmark::Counter(static_cast<double>(*sent - commands_before) / state.iterations());
}

void BM_ControlCycle(benchmark::State& state)
{
  measureCycles(state);
}
BENCHMARK(BM_ControlCycle);

void BM_ControlCycleAfterSleep(benchmark::State& state)
{
  measureCycles(state, std::chrono::microseconds(2000));
}
BENCHMARK(BM_ControlCycleAfterSleep)->MinTime(2.0);

void BM_TrajectoryControlCycle(benchmark::State& state)
{
  robot->switchControllers({ "trajectory_controller" }, { "position_controller" });
  robot->followLongTrajectory();
  measureCycles(state);
  robot->switchControllers({ "position_controller" }, { "trajectory_controller" });
}
BENCHMARK(BM_TrajectoryControlCycle);

void BM_VelocityControlCycle(benchmark::State& state)
{
  robot->switchControllers({ "velocity_controller" }, { "position_controller" });
  robot->jog();
  measureCycles(state, std::chrono::microseconds(0), &robot->script.velocity_commands);
  robot->switchControllers({ "position_controller" }, { "velocity_controller" });
}
BENCHMARK(BM_VelocityControlCycle);

/// A ROS master of the benchmark's own; ends with it.
class Master
{
public:
  Master() : pid_(fork())
  {
    if (pid_ == 0)
    {
      const std::string port = std::to_string(kMasterPort);
      execlp("rosmaster", "rosmaster", "--core", "-p", port.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    setenv("ROS_MASTER_URI", ("http://127.0.0.1:" + std::to_string(kMasterPort)).c_str(), 1);
  }
  ~Master()
  {
    kill(pid_, SIGINT);
    waitpid(pid_, nullptr, 0);
  }

private:
  pid_t pid_;
};
}  // namespace

// The executable's definitions take the place of glibc's for every library of the process, operator new
// included; free stays glibc's.
namespace
{
void countAllocation()
{
  if (counting)
  {
    ++allocations;
  }
}
}  // namespace

extern "C" {
void* malloc(size_t size) noexcept
{
  countAllocation();
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept
{
  countAllocation();
  return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size) noexcept
{
  countAllocation();
  return __libc_realloc(p, size);
}

void* memalign(size_t alignment, size_t size) noexcept
{
  countAllocation();
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept
{
  countAllocation();
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** p, size_t alignment, size_t size) noexcept
{
  countAllocation();
  *p = __libc_memalign(alignment, size);
  return *p == nullptr ? ENOMEM : 0;
}
}

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  Master master;
  ros::init(argc, argv, "bench_hardware_interface", ros::init_options::NoSigintHandler);
  ros::Time::init();
  while (!ros::master::check())
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ros::AsyncSpinner spinner(1);
  spinner.start();
  {
    Robot bench_robot;
    robot = &bench_robot;
    benchmark::RunSpecifiedBenchmarks();
    robot = nullptr;
  }
  spinner.stop();
  return 0;
}
