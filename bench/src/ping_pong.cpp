// A bare TCP ping-pong on loopback, loaded with LD_PRELOAD into the simulator and into the node so that the
// end-to-end benchmark can set the robot's round trip through the driver against the kernel's own round trip
// between the same two processes. KESTREL_BENCH_PING=ADDRESS:PORT makes the process listen there (in a thread
// of its own, with every signal blocked) and serve one connection at a time; its first line says what to do:
//   "echo"                      send every ping back until the peer ends its side, then the number of pings
//                               that the next one overtook (the echo woke only once both were there, as a
//                               driver that skips a sample) as 8 bytes (the driver's side);
//   "ping HOST PORT COUNT RATE" connect to HOST:PORT, say "echo", send COUNT 8-byte pings on absolute deadlines
//                               at RATE Hz and answer with one line: "ok", the number of overtaken pings and the
//                               round trips in ns; or "error: ..." (the robot's side).
// As in the simulator, one thread sends and another one, asleep since the previous answer, receives; the
// receiving threads take the scheduling of the process's main thread (in the node that is the control loop's, in
// the simulator that of its network thread), the sending one that of the process's thread of the highest
// real-time priority (the simulator's sample thread), so that each ping travels as a sample does.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
/// A ping that takes longer than this to come back ends the run.
constexpr int kAnswerTimeoutMs = 1000;
/// A ping: its sequence number.
using Ping = uint64_t;

int64_t monotonicNs()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

/// An IPv4 socket address from its parts; false when host is not an address.
bool socketAddress(const std::string& host, int port, sockaddr_in& address)
{
  address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  return port > 0 && port < 65536 && inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1;
}

/// Small messages leave at once, as on the robot's channels.
void noDelay(int fd)
{
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

bool sendAll(int fd, const void* data, size_t size)
{
  const char* bytes = static_cast<const char*>(data);
  while (size > 0)
  {
    const ssize_t sent = send(fd, bytes, size, MSG_NOSIGNAL);
    if (sent <= 0)
    {
      return false;
    }
    bytes += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

/// Reads exactly size bytes, each read within the time-out; false on time-out, end of stream or error.
bool receiveAll(int fd, void* data, size_t size)
{
  char* bytes = static_cast<char*>(data);
  while (size > 0)
  {
    pollfd entry{ fd, POLLIN, 0 };
    if (poll(&entry, 1, kAnswerTimeoutMs) != 1)
    {
      return false;
    }
    const ssize_t got = recv(fd, bytes, size, 0);
    if (got <= 0)
    {
      return false;
    }
    bytes += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

/// The first line of a connection, without its newline; empty when none comes.
std::string readLine(int fd)
{
  std::string line;
  char c = 0;
  while (line.size() < 256 && receiveAll(fd, &c, 1) && c != '\n')
  {
    line += c;
  }
  return line;
}

/// The calling thread takes the scheduling of the main thread.
void scheduleAsMainThread()
{
  sched_param param{};
  const int policy = sched_getscheduler(getpid());
  if (policy >= 0 && sched_getparam(getpid(), &param) == 0)
  {
    pthread_setschedparam(pthread_self(), policy, &param);
  }
}

/// The driver's side of a run: the "echo" request.
void echo(int fd)
{
  char buffer[32 * sizeof(Ping)];
  Ping overtaken = 0;
  ssize_t got;
  while ((got = recv(fd, buffer, sizeof(buffer), 0)) > 0)
  {
    overtaken += static_cast<size_t>(got) > sizeof(Ping) ? static_cast<size_t>(got) / sizeof(Ping) - 1 : 0;
    if (!sendAll(fd, buffer, static_cast<size_t>(got)))
    {
      return;
    }
  }
  if (got == 0)
  {
    sendAll(fd, &overtaken, sizeof(overtaken));
  }
}

/// Receives the answers of one run and notes when each came.
class AnswerReceiver
{
public:
  AnswerReceiver(int fd, size_t count) : fd_(fd), received_ns_(count, 0), thread_([this] { run(); })
  {
  }
  ~AnswerReceiver()
  {
    finish();
  }
  /// Waits for the answers still under way; false when one did not come.
  bool finish()
  {
    if (thread_.joinable())
    {
      thread_.join();
    }
    return complete_;
  }
  /// When the answer to ping i came.
  int64_t receivedNs(size_t i) const
  {
    return received_ns_[i];
  }

private:
  void run()
  {
    scheduleAsMainThread();
    for (size_t i = 0; i < received_ns_.size(); ++i)
    {
      // Noted on waking, before reading, as the simulator notes a command frame.
      pollfd entry{ fd_, POLLIN, 0 };
      Ping answer = 0;
      if (poll(&entry, 1, kAnswerTimeoutMs) != 1)
      {
        return;
      }
      received_ns_[i] = monotonicNs();
      if (!receiveAll(fd_, &answer, sizeof(answer)) || answer != i)
      {
        return;
      }
    }
    complete_ = true;
  }

  int fd_;
  std::vector<int64_t> received_ns_;
  std::atomic<bool> complete_{ false };
  std::thread thread_;
};

/// The calling thread takes the scheduling of the process's thread of the highest real-time priority, if any.
void scheduleAsFastestThread()
{
  DIR* const tasks = opendir("/proc/self/task");
  if (tasks == nullptr)
  {
    return;
  }
  int policy = -1;
  sched_param fastest{};
  while (const dirent* const entry = readdir(tasks))
  {
    const pid_t tid = static_cast<pid_t>(std::atoi(entry->d_name));
    sched_param param{};
    const int task_policy = tid > 0 ? sched_getscheduler(tid) : -1;
    if ((task_policy == SCHED_FIFO || task_policy == SCHED_RR) && sched_getparam(tid, &param) == 0 &&
        (policy < 0 || param.sched_priority > fastest.sched_priority))
    {
      policy = task_policy;
      fastest = param;
    }
  }
  closedir(tasks);
  if (policy >= 0)
  {
    pthread_setschedparam(pthread_self(), policy, &fastest);
  }
}

/// The robot's side of one run; the answer line.
std::string ping(const std::string& host, int port, long count, double rate)
{
  sockaddr_in address;
  if (!socketAddress(host, port, address) || count <= 0 || !(rate > 0))
  {
    return "error: usage: ping HOST PORT COUNT RATE";
  }
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      !sendAll(fd, "echo\n", 5))
  {
    const std::string error = std::strerror(errno);
    close(fd);
    return "error: cannot reach " + host + ":" + std::to_string(port) + ": " + error;
  }
  noDelay(fd);
  scheduleAsFastestThread();
  std::vector<int64_t> sent_ns(static_cast<size_t>(count));
  AnswerReceiver receiver(fd, sent_ns.size());
  const int64_t period_ns = static_cast<int64_t>(1e9 / rate);
  int64_t due = monotonicNs() + period_ns;
  bool sent = true;
  for (size_t i = 0; i < sent_ns.size() && sent; ++i, due += period_ns)
  {
    const timespec target{ static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000) };
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR)
    {
    }
    const Ping sequence = i;
    sent_ns[i] = monotonicNs();
    sent = sendAll(fd, &sequence, sizeof(sequence));
  }
  if (!sent)
  {
    shutdown(fd, SHUT_RDWR);
  }
  Ping overtaken = 0;
  const bool complete =
      receiver.finish() && shutdown(fd, SHUT_WR) == 0 && receiveAll(fd, &overtaken, sizeof(overtaken));
  close(fd);
  if (!complete)
  {
    return "error: not every ping came back";
  }
  std::ostringstream line;
  line << "ok " << overtaken;
  for (size_t i = 0; i < sent_ns.size(); ++i)
  {
    line << ' ' << receiver.receivedNs(i) - sent_ns[i];
  }
  return line.str();
}

void serve(int fd)
{
  scheduleAsMainThread();
  noDelay(fd);
  std::istringstream request(readLine(fd));
  std::string command;
  request >> command;
  if (command == "echo")
  {
    echo(fd);
    return;
  }
  std::string answer = "error: unknown request";
  if (command == "ping")
  {
    std::string host;
    int port = 0;
    long count = 0;
    double rate = 0;
    request >> host >> port >> count >> rate;
    answer = ping(host, port, count, rate);
  }
  answer += '\n';
  sendAll(fd, answer.data(), answer.size());
}

void* acceptLoop(void* listen_fd)
{
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(listen_fd));
  for (;;)
  {
    const int peer = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer >= 0)
    {
      serve(peer);
      close(peer);
    }
  }
  return nullptr;
}

/// Starts listening when KESTREL_BENCH_PING names an address; a bad one is reported and leaves the process
/// alone.
__attribute__((constructor)) void startPingPong()
{
  const char* setting = std::getenv("KESTREL_BENCH_PING");
  if (setting == nullptr)
  {
    return;
  }
  const std::string value(setting);
  const size_t colon = value.rfind(':');
  sockaddr_in address;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  if (colon == std::string::npos ||
      !socketAddress(value.substr(0, colon), std::atoi(value.c_str() + colon + 1), address) ||
      bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 4) != 0)
  {
    std::fprintf(stderr, "ping_pong: cannot listen on KESTREL_BENCH_PING=%s: %s\n", setting, std::strerror(errno));
    close(fd);
    return;
  }
  // The process's own threads take its signals.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  pthread_t thread;
  pthread_create(&thread, nullptr, acceptLoop, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
  pthread_detach(thread);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}
}  // namespace
