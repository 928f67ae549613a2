// The costs on the control loop's way to a sample: parsing one sample of the shipped output recipe, and the time
// from a sample's last byte reaching the driver's socket to getDataPackage returning it, once with the loop
// asleep in its wait (as between two samples) and once with the sample already there (a late loop). The
// baseline is the same wake-up on a bare TCP connection: what the kernel costs before the driver does anything.
// Run with "make bench" at the top of the repository, or devel/lib/kestrel_rtde_driver/bench_rtde_driver.
#include "../test/robot_peer.h"

#include <kestrel_rtde_driver/rtde/package_parser.h>
#include <kestrel_rtde_driver/rtde/recipe.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace kestrel_driver;
using namespace kestrel_driver::test_peer;

namespace
{
/// The benchmarks' robot address.
const char* const kRobot = "127.0.10.5";
using Clock = std::chrono::steady_clock;
/// Long enough for the reader to be asleep in its wait.
constexpr std::chrono::microseconds kPause{ 300 };

/// On request, sends all but the last byte of a message, pauses, notes the time and sends the last byte.
class PacedSender
{
public:
  PacedSender(std::function<void()> send_head, std::function<void()> send_last)
    : thread_([this, send_head, send_last] {
      while (!done_)
      {
        if (!go_.exchange(false))
        {
          std::this_thread::yield();
          continue;
        }
        send_head();
        std::this_thread::sleep_for(kPause);
        last_byte_at_ = Clock::now();
        send_last();
      }
    })
  {
  }
  ~PacedSender()
  {
    done_ = true;
    thread_.join();
  }
  void request()
  {
    go_ = true;
  }
  /// Seconds from the last byte to now.
  double sinceLastByte() const
  {
    return std::chrono::duration<double>(Clock::now() - last_byte_at_.load()).count();
  }

private:
  std::atomic<bool> go_{ false };
  std::atomic<bool> done_{ false };
  std::atomic<Clock::time_point> last_byte_at_{};
  std::thread thread_;
};

/// A robot peer streaming to a driver, with one sample split into head and last byte.
struct Stream
{
  Stream() : robot(kRobot), driver(startDriver(kRobot))
  {
    robot.waitForStreams(1);
    sample = robot.sample(1);
    head.assign(sample.begin(), sample.end() - 1);
    last.assign(sample.end() - 1, sample.end());
  }
  RobotPeer robot;
  std::unique_ptr<KestrelDriver> driver;
  std::vector<uint8_t> sample;
  std::vector<uint8_t> head;
  std::vector<uint8_t> last;
};

void parseSample(benchmark::State& state)
{
  const std::vector<std::string> names = rtde_interface::readRecipe(resource("rtde_output_recipe.txt"));
  std::vector<rtde_interface::FieldType> types(names.size());
  for (size_t i = 0; i < names.size(); ++i)
  {
    rtde_interface::parseFieldType(fieldType(names[i]), types[i]);
  }
  const rtde_interface::PackageParser parser(names, types);
  const std::vector<uint8_t> values(parser.valuesSize(), 0x3F);
  rtde_interface::DataPackage package(names);
  for (auto _ : state)
  {
    // Into the same package every time, as the driver does.
    parser.parse(values.data(), package);
    benchmark::DoNotOptimize(package);
  }
}
BENCHMARK(parseSample);

void sampleWhileWaiting(benchmark::State& state)
{
  Stream stream;
  PacedSender sender([&] { stream.robot.send(stream.head); }, [&] { stream.robot.send(stream.last); });
  size_t missed = 0;
  for (auto _ : state)
  {
    sender.request();
    missed += stream.driver->getDataPackage() ? 0 : 1;
    state.SetIterationTime(sender.sinceLastByte());
  }
  state.counters["missed"] = static_cast<double>(missed);
}
BENCHMARK(sampleWhileWaiting)->UseManualTime()->Unit(benchmark::kMicrosecond);

void sampleAlreadyThere(benchmark::State& state)
{
  Stream stream;
  size_t missed = 0;
  for (auto _ : state)
  {
    stream.robot.send(stream.sample);
    // Busy, as a loop that is late because it worked, not slept.
    for (const auto until = Clock::now() + kPause; Clock::now() < until;)
    {
    }
    const auto called_at = Clock::now();
    missed += stream.driver->getDataPackage() ? 0 : 1;
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - called_at).count());
  }
  state.counters["missed"] = static_cast<double>(missed);
}
BENCHMARK(sampleAlreadyThere)->UseManualTime()->Unit(benchmark::kMicrosecond);

void bareSocketWakeup(benchmark::State& state)
{
  const comm::TcpListener listener(comm::SocketAddress::resolve(kRobot, 41999));
  const comm::TcpSocket reader = comm::TcpSocket::connect(listener.address(), std::chrono::seconds(1));
  comm::SocketAddress peer;
  comm::TcpSocket writer;
  while (!writer.isOpen())
  {
    writer = listener.accept(peer);
  }
  const uint8_t byte = 1;
  PacedSender sender([] {}, [&] { writer.sendAll(&byte, 1, std::chrono::seconds(1)); });
  for (auto _ : state)
  {
    sender.request();
    uint8_t got;
    reader.waitReadable(std::chrono::milliseconds(20));
    reader.receive(&got, 1);
    state.SetIterationTime(sender.sinceLastByte());
  }
}
BENCHMARK(bareSocketWakeup)->UseManualTime()->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
