// What the robot sends on an RTDE connection: the replies of the set-up, then the output stream with its text
// messages. The input is the robot's side of one connection, byte for byte; a loopback robot sends it and closes,
// and the library takes it as from a real robot. It must answer with a session or a KestrelException, hand out
// only whole samples of its recipe, and never crash.
#include <kestrel_rtde_driver/comm/socket_address.h>
#include <kestrel_rtde_driver/deferred_log.h>
#include <kestrel_rtde_driver/exceptions.h>
#include <kestrel_rtde_driver/rtde/rtde_session.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>

namespace
{
using namespace kestrel_driver;
using namespace kestrel_driver::rtde_interface;

/// Short recipes, so that a set-up reply stays within the fuzzer's reach.
const Recipes kRecipes{ { "actual_q", "runtime_state", "timestamp" },
                       { "speed_slider_mask", "speed_slider_fraction", "standard_digital_output" } };

/// A robot on a loopback port of the system's choice that replays the input to each connection.
class ReplayingRobot
{
public:
  ReplayingRobot() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
  {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
      std::abort();
    }
    address_ = comm::SocketAddress::resolve("127.0.0.1", ntohs(address.sin_port));
  }

  const comm::SocketAddress& address() const
  {
    return address_;
  }

  /// Takes one connection, sends the bytes, ends its side and reads until the library closes.
  void serve(const uint8_t* data, size_t size) const
  {
    const int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    for (size_t sent = 0; sent < size;)
    {
      const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
      if (n <= 0)
      {
        break;
      }
      sent += static_cast<size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    uint8_t discard[4096];
    while (recv(fd, discard, sizeof(discard), 0) > 0)
    {
    }
    close(fd);
  }

private:
  int fd_;
  comm::SocketAddress address_;
};

/// Reads the stream until the robot has closed it, checking every sample that the session hands out.
void readStream(RTDESession& session)
{
  DataPackage sample(kRecipes.outputs);
  for (;;)
  {
    const RTDESession::ReadOutcome outcome = session.read();
    if (outcome.samples > 0)
    {
      // Filled in place: the sanitizers check every write into it.
      session.takeSample(sample);
    }
    if (outcome.lost)
    {
      return;
    }
    if (!outcome.any_bytes)
    {
      session.waitReadable(std::chrono::seconds(1));
    }
  }
}

/// Sets every input field to values that the robot's declared types may not hold, and sends the package.
void writeInputs(RTDESession& session)
{
  InputPackage& package = session.inputPackage();
  for (const double value : { 0.5, -1.0, 1e300, std::numeric_limits<double>::quiet_NaN() })
  {
    for (size_t field = 0; field < static_cast<size_t>(InputField::COUNT); ++field)
    {
      package.set(static_cast<InputField>(field), value);
    }
    session.sendInputs(package, std::chrono::milliseconds(100));
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const ReplayingRobot robot;
  static DeferredLog log;
  std::thread replay([&] { robot.serve(data, size); });
  try
  {
    RTDESession session(robot.address(), kRecipes, log);
    writeInputs(session);
    readStream(session);
  }
  catch (const KestrelException& e)
  {
    // The loopback robot always listens: a failed connect means the harness ran out of ports, not a finding.
    if (std::string(e.what()).rfind("Could not connect", 0) == 0)
    {
      std::abort();
    }
  }
  replay.join();
  log.flush();
  return 0;
}
