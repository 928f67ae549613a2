// The dashboard client against a scripted dashboard on loopback.
#include <kestrel_rtde_driver/comm/tcp_listener.h>
#include <kestrel_rtde_driver/dashboard/dashboard_answers.h>
#include <kestrel_rtde_driver/dashboard/dashboard_client.h>
#include <kestrel_rtde_driver/dashboard/log_text.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace kestrel_driver;
using namespace kestrel_driver::dashboard;
using namespace std::chrono_literals;

namespace
{
/// What the scripted dashboard does with a line: answer it, stay silent, or close the connection.
struct Response
{
  enum class Kind
  {
    ANSWER,
    // The connection stays open and the line still counts as handled.
    SILENT,
    // The texts are ignored, but the delay still passes before the connection closes.
    CLOSE
  } kind = Kind::ANSWER;
  std::string text = "";  ///< sent as is, so it may hold several lines or none
  std::chrono::milliseconds delay{ 0 };
  std::string then = "";  ///< sent after then_delay more, before the next line is read
  std::chrono::milliseconds then_delay{ 0 };
};

// Adds the newline that ends an answer; a test that wants a broken or unusual ending builds the
// Response itself.
Response answer(const std::string& line, std::chrono::milliseconds delay = 0ms)
{
  return { Response::Kind::ANSWER, line + "\n", delay };
}

/// A dashboard on its own loopback address: one connection at a time, each line handed to a script.
class ScriptedDashboard
{
public:
  using Script = std::function<Response(const std::string& line)>;

  // Port 0 lets the system choose a free port, which address() then reports, so tests do not
  // collide over a fixed one.
  ScriptedDashboard(const std::string& host, Script script)
    : listener_(comm::SocketAddress::resolve(host, 0)), script_(std::move(script)), thread_([this] { run(); })
  {
  }
  ~ScriptedDashboard()
  {
    // The flag is looked at between reads, so the join also waits for the delays of lines already
    // received.
    stop_ = true;
    thread_.join();
  }
  comm::SocketAddress address() const
  {
    return listener_.address();
  }
  std::vector<std::string> lines()
  {
    // The robot's thread appends to the list while a test runs, so the test gets a copy made under
    // the lock.
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  int connections() const
  {
    return connections_;
  }
  /// Waits until `count` lines have had their response, delay included; false after 10 s.
  bool waitHandled(int count) const
  {
    for (int i = 0; i < 10000 && handled_ < count; ++i)
    {
      std::this_thread::sleep_for(1ms);
    }
    return handled_ >= count;
  }
  /// Waits until the robot has received `line`; false after 10 s.
  bool waitForLine(const std::string& line)
  {
    for (int i = 0; i < 10000; ++i)
    {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // A line is recorded before its script runs, so this returns while the answer is still
        // being held back.
        if (std::find(lines_.begin(), lines_.end(), line) != lines_.end())
        {
          return true;
        }
      }
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }

private:
  void run()
  {
    comm::TcpSocket socket;
    std::string buffer;
    while (!stop_)
    {
      comm::SocketAddress peer;
      comm::TcpSocket next = listener_.accept(peer);
      if (next.isOpen())
      {
        // A new connection replaces the one before, and a half-received line of the old one must
        // not be joined to the first line of the new.
        socket = std::move(next);
        buffer.clear();
        ++connections_;
      }
      // The short wait brings the loop back regularly to look for a new connection and for the
      // stop flag.
      if (!socket.isOpen() || !socket.waitReadable(5ms))
      {
        std::this_thread::sleep_for(1ms);
        continue;
      }
      uint8_t bytes[256];
      const comm::ReadResult read = socket.receive(bytes, sizeof(bytes));
      // Whatever is not data, be it a close or an error, ends this connection; the client has to
      // connect again.
      if (read.status != comm::ReadResult::Status::DATA)
      {
        socket = comm::TcpSocket();
        continue;
      }
      buffer.append(reinterpret_cast<const char*>(bytes), read.size);
      // One read may hold several lines or a part of one. Complete lines are answered in order,
      // the rest waits for more bytes, and a CLOSE ends the loop through isOpen().
      for (size_t end; socket.isOpen() && (end = buffer.find('\n')) != std::string::npos;)
      {
        const std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          lines_.push_back(line);
        }
        // The script runs on the robot's thread without the lock, so a test can call lines()
        // during a long delay.
        const Response response = script_(line);
        std::this_thread::sleep_for(response.delay);
        if (response.kind == Response::Kind::CLOSE)
        {
          socket = comm::TcpSocket();
        }
        else if (response.kind == Response::Kind::ANSWER)
        {
          socket.sendAll(reinterpret_cast<const uint8_t*>(response.text.data()), response.text.size(), 1s);
          std::this_thread::sleep_for(response.then_delay);
          // An empty text sends nothing, so a plain answer goes through the same two steps.
          socket.sendAll(reinterpret_cast<const uint8_t*>(response.then.data()), response.then.size(), 1s);
        }
        // Counted after the delays and both texts, and for silent and closing responses too, so
        // waitHandled() means that the robot is done with the line.
        ++handled_;
      }
    }
  }

  comm::TcpListener listener_;
  Script script_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  // The counters are read by the test while the robot's thread raises them, hence atomics without
  // the mutex.
  std::atomic<int> connections_{ 0 };
  std::atomic<int> handled_{ 0 };
  std::atomic<bool> stop_{ false };
  // Declared last, so that the listener, mutex and counters exist before run() starts to use them.
  std::thread thread_;
};

/// Answers "ok LINE" to everything.
Response echo(const std::string& line)
{
  // Repeating the request in the answer shows a test which request an answer belongs to.
  return answer("ok " + line);
}
}  // namespace

TEST(DashboardClient, AnswersAreTakenAsTheRobotGivesThem)
{
  // Each test uses its own loopback address, so one robot cannot get the connections meant for
  // another.
  ScriptedDashboard robot("127.0.22.10", [](const std::string& line) {
    if (line == "power on")
    {
      return answer("ok powering on");
    }
    if (line == "play")
    {
      return answer("error: cannot play in a protective stop");
    }
    if (line == "crlf")
    {
      // Built by hand for its carriage return, which the client must strip along with the newline.
      return Response{ Response::Kind::ANSWER, "ok done\r\n" };
    }
    if (line == "okay")
    {
      // Begins with the letters "ok" but not with the word, so it must not count as success.
      return answer("okay");
    }
    // The unknown command comes back as received, so the two spaces in "brake  release" show that
    // the client sends a request unaltered.
    return answer("unknown command: " + line);
  });
  DashboardClient client(robot.address(), 1000ms);
  struct Case
  {
    const char* line;
    bool ok;
    const char* text;
  };
  const Case cases[] = {
    { "power on", true, "ok powering on" },
    { "play", false, "error: cannot play in a protective stop" },
    { "crlf", true, "ok done" },
    { "okay", false, "okay" },
    { "brake  release", false, "unknown command: brake  release" },
  };
  for (const Case& c : cases)
  {
    const DashboardReply reply = client.request(c.line);
    // An error is an answer as well: answered says that the robot replied, ok() whether it agreed.
    EXPECT_TRUE(reply.answered) << c.line;
    EXPECT_EQ(c.ok, reply.ok()) << c.line;
    EXPECT_EQ(c.text, reply.text) << c.line;
  }
  // All five requests share one connection, so neither an error nor an unknown command makes the
  // client reconnect.
  EXPECT_EQ(1, robot.connections());
}

TEST(DashboardClient, ARequestThatIsNotOneLineTheRobotTakesIsRefusedUnsent)
{
  ScriptedDashboard robot("127.0.22.11", echo);
  DashboardClient client(robot.address(), 1000ms);
  // Exactly at the limit, so it must pass, while one character more is refused below.
  const std::string longest(DashboardClient::kMaxRequestLength, 'x');
  // The length 5 is given for the string with a null byte because the literal would otherwise end
  // after "pl". Positions count from 0, so the tab in "load\tcell" is at byte 4. The last text has
  // 10 << 20 = 10485760 bytes, and its refusal gives the length and not the text.
  const std::pair<std::string, std::string> cases[] = {
    { "play\nstop", "refused: a request is one line, but this one holds a line break" },
    { "play\r", "refused: a request is one line, but this one holds a line break" },
    { "", "refused: the request is empty" },
    { std::string("pl\0ay", 5), "refused: the request holds the control character \"\\x00\" at byte 2" },
    { "load\tcell", "refused: the request holds the control character \"\\t\" at byte 4" },
    { "stop\x7f", "refused: the request holds the control character \"\\x7f\" at byte 4" },
    { longest + "x", "refused: the request is 4097 bytes long, more than the 4096 of a dashboard line" },
    { std::string(10 << 20, 'x'),
      "refused: the request is 10485760 bytes long, more than the 4096 of a dashboard line" },
  };
  for (const auto& c : cases)
  {
    const DashboardReply reply = client.request(c.first);
    EXPECT_FALSE(reply.answered);
    EXPECT_EQ(c.second, reply.text);
  }
  // The client must still work after the refusals.
  EXPECT_EQ("ok hello", client.request("hello").text);
  EXPECT_EQ("ok " + longest, client.request(longest).text);
  // The robot saw these two lines alone, which proves that none of the refused requests was sent,
  // not even in part.
  EXPECT_EQ((std::vector<std::string>{ "hello", longest }), robot.lines());
}

TEST(DashboardClient, AnAnswerToAnotherRequestIsReportedAndNothingLeftOverCountsLater)
{
  // Each answer is followed 300 ms later by one line too many, as from a dashboard out of step.
  ScriptedDashboard robot("127.0.22.16", [](const std::string& line) {
    Response r = answer(line == "stop" ? "ok stopping" : "ok 7 RUNNING");
    // The stale line names the request that it trails, so the test can tell which one leaked into
    // a later answer.
    r.then = "ok stale:" + line + "\n";
    r.then_delay = 300ms;
    return r;
  });
  DashboardClient client(robot.address(), 1000ms);
  EXPECT_EQ("ok stopping", client.request("stop").text);
  // 600 ms is twice the delay of the extra line, so it has arrived and the client must discard it
  // before it sends the next request.
  std::this_thread::sleep_for(600ms);  // the extra line is there before the next request
  EXPECT_EQ("ok 7 RUNNING", client.request("robotmode").text);
  // The robot is still in its 300 ms pause and reads this line afterwards, so the extra line of
  // "robotmode" reaches the client first. It has no form that "stop" can be answered with, so it
  // is reported and not taken.
  const DashboardReply crossed = client.request("stop");  // sent before the extra line comes
  EXPECT_FALSE(crossed.answered);
  EXPECT_FALSE(crossed.ok());
  EXPECT_EQ("unexpected answer from the robot to \"stop\": \"ok stale:robotmode\"", crossed.text);
  // The robot handles one line at a time; the next request would otherwise spend part of its
  // time-out on the pause still running.
  EXPECT_TRUE(robot.waitHandled(3));
  EXPECT_EQ("ok stopping", client.request("stop").text) << "on a new connection";
  // The first three requests share a connection; the unexpected answer closes it, and the last
  // request opens the second.
  EXPECT_EQ(2, robot.connections());
}

TEST(DashboardClient, ALateAnswerIsNeverTakenForTheNextOne)
{
  ScriptedDashboard robot("127.0.22.12", [](const std::string& line) {
    // The answer takes 500 ms against a time-out of 200 ms, so it is certain to come too late.
    return line == "slow" ? answer("ok slow", 500ms) : echo(line);
  });
  DashboardClient client(robot.address(), 200ms);
  const auto start = std::chrono::steady_clock::now();
  const DashboardReply slow = client.request("slow");
  // The bound is far above the 0.2 s expected, so that a loaded machine does not fail the test.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "gives up at its time-out";
  EXPECT_FALSE(slow.answered);
  EXPECT_EQ("the robot did not answer \"slow\" within 0.2 s", slow.text);
  // Once the late answer is out, a client that kept the old connection would read "ok slow" as the
  // answer to "fast".
  ASSERT_TRUE(robot.waitHandled(1)) << "the late answer went out";
  EXPECT_EQ("ok fast", client.request("fast").text);
  EXPECT_EQ(2, robot.connections()) << "the time-out closes the connection";
}

TEST(DashboardClient, ARequestBehindASilentOneIsServedWithinItsOwnTimeOut)
{
  ScriptedDashboard robot("127.0.22.13", [](const std::string& line) {
    return line == "hang" ? Response{ Response::Kind::SILENT } : echo(line);
  });
  DashboardClient client(robot.address(), 1000ms);
  // The request blocks until its time-out, so it needs a thread of its own; without launch::async
  // it might not start before get().
  auto hung = std::async(std::launch::async, [&] { return client.request("hang"); });
  // Half of the silent request's time-out later: the one behind it then has half of its own left for a new
  // connection and the answer, room enough on a loaded machine.
  ASSERT_TRUE(robot.waitForLine("hang"));
  // The silent request gives up at about 1000 ms and this one may take until about 1500 ms,
  // counted from the first.
  std::this_thread::sleep_for(500ms);
  const DashboardReply behind = client.request("hello");
  // Not served within its own time-out, it would be answered "did not answer" or "not sent".
  EXPECT_EQ("ok hello", behind.text) << "sent on a new connection once the silent request gave up";
  EXPECT_FALSE(hung.get().answered);
  // The second line arrives once and after the first, so it was neither sent twice nor sent ahead
  // of the silent request.
  EXPECT_EQ((std::vector<std::string>{ "hang", "hello" }), robot.lines());
  EXPECT_EQ(2, robot.connections());
}

TEST(DashboardClient, ReconnectsWhenTheRobotClosedOrWasNotThereYet)
{
  // No dashboard listens on this port, so connecting has to fail.
  const comm::SocketAddress nobody = comm::SocketAddress::resolve("127.0.22.14", 41012);
  {
    DashboardClient client(nobody, 300ms);
    const DashboardReply reply = client.request("play");
    EXPECT_FALSE(reply.answered);
    // The message must name the address that was tried; the rest of its wording is left open.
    EXPECT_NE(std::string::npos, reply.text.find("127.0.22.14:41012")) << reply.text;
  }
  ScriptedDashboard robot("127.0.22.14", [](const std::string& line) {
    return line == "quit" ? Response{ Response::Kind::CLOSE } : echo(line);
  });
  DashboardClient client(robot.address(), 500ms);
  EXPECT_EQ("ok one", client.request("one").text);
  // The robot has read the request when it closes, so the client reports the loss and does not
  // send the line again: a second "quit" would raise the connection count.
  const DashboardReply closed = client.request("quit");
  EXPECT_FALSE(closed.answered);
  EXPECT_EQ("the robot closed the dashboard connection before it answered \"quit\"", closed.text);
  // The client opens the new connection by itself as part of the next request.
  EXPECT_EQ("ok two", client.request("two").text);
  // One connection served "one" and "quit", the other "two"; the failed client before them had a
  // different port and does not count.
  EXPECT_EQ(2, robot.connections());
}

TEST(DashboardClient, UnaskedLinesArePassedOverAndAnAnswerTooLongDropsTheConnection)
{
  ScriptedDashboard robot("127.0.22.15", [](const std::string& line) {
    if (line == "twice")
    {
      // Both lines leave in one send, so the client may receive the second together with its
      // answer.
      return Response{ Response::Kind::ANSWER, "ok first\nok second\n" };
    }
    if (line == "endless")
    {
      // Has no newline and exceeds the limit by 10 bytes, so the client must stop collecting and
      // not wait for an end.
      return Response{ Response::Kind::ANSWER, std::string(DashboardConnection::kMaxAnswerLength + 10, 'x') };
    }
    return echo(line);
  });
  DashboardClient client(robot.address(), 2000ms);
  EXPECT_EQ("ok first", client.request("twice").text);
  // Gives the second line time to arrive, so that "next" really meets a leftover.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ("ok next", client.request("next").text);
  const DashboardReply endless = client.request("endless");
  EXPECT_FALSE(endless.answered);
  EXPECT_NE(std::string::npos, endless.text.find("is longer than")) << endless.text;
  // On the old connection the rest of the endless line would stand in front of this answer.
  EXPECT_EQ("ok after", client.request("after").text);
}

TEST(DashboardAnswers, ModesAndProgramStatesAreReadFromOkAnswersOnly)
{
  // A mode is "ok", a number and one word, with single spaces between them. The refused rows lack
  // a part, have a word too many, a number with a letter behind it, a doubled space or an error in
  // front; 99999999999 does not fit into 32 bits, whose largest value is 2147483647.
  const std::pair<const char*, std::optional<std::pair<int32_t, const char*>>> modes[] = {
    { "ok 7 RUNNING", std::make_pair(7, "RUNNING") },
    { "ok -1 NO_CONTROLLER", std::make_pair(-1, "NO_CONTROLLER") },
    { "ok 7", std::nullopt },
    { "ok RUNNING", std::nullopt },
    { "ok 7 RUNNING NOW", std::nullopt },
    { "ok 7x RUNNING", std::nullopt },
    { "ok 99999999999 RUNNING", std::nullopt },
    { "error: 7 RUNNING", std::nullopt },
    { "ok  7 RUNNING", std::nullopt },
  };
  for (const auto& m : modes)
  {
    const auto mode = parseMode({ true, m.first });
    // ASSERT and not EXPECT, because the block below reads the expected pair, which must exist
    // whenever a mode was parsed.
    ASSERT_EQ(m.second.has_value(), mode.has_value()) << m.first;
    if (mode)
    {
      EXPECT_EQ(m.second->first, mode->number);
      EXPECT_EQ(m.second->second, mode->name);
    }
  }
  EXPECT_FALSE(parseMode({ false, "ok 7 RUNNING" })) << "only what the robot said counts";

  // Everything behind the state is the program name, so the space in "cell 3.urp" belongs to it.
  const auto playing = parseProgramState({ true, "ok PLAYING cell 3.urp" });
  ASSERT_TRUE(playing);
  EXPECT_EQ("PLAYING", playing->state);
  EXPECT_EQ("cell 3.urp", playing->program);
  const auto stopped = parseProgramState({ true, "ok STOPPED" });
  ASSERT_TRUE(stopped);
  // A state without a program is valid and gives an empty name.
  EXPECT_EQ("", stopped->program);
  // Without a state there is nothing to report, so a bare "ok" fails where "ok STOPPED" passes.
  EXPECT_FALSE(parseProgramState({ true, "ok" }));
  EXPECT_FALSE(parseProgramState({ true, "error: no" }));
}

TEST(DashboardAnswers, AnAnswerCountsOnlyInAFormThatTheRobotGivesToTheRequest)
{
  struct Case
  {
    const char* request;
    const char* answer;
    bool answers;
  };
  // The same answer can fit one request and not another: "ok stopping" answers "stop" but not
  // "play". An "unknown command" must repeat the request, and a load answer must name the
  // requested program, where a run of spaces counts as one. "protective_stop" stands for a request
  // without a known form, to which even a stale-looking "ok" line counts.
  const Case cases[] = {
    { "stop", "ok stopping", true },
    { "stop", "ok pending start cancelled", true },
    { "stop", "error: cannot stop while stopped", true },
    { "stop", "ok stale:safetymode", false },
    { "stop", "ok 1 NORMAL", false },
    { "stop", "unknown command: stop", true },
    { "stop", "unknown command: play", false },
    { "play", "ok starting program", true },
    { "play", "error: cannot play while powered off", true },
    { "play", "ok stopping", false },
    { "pause", "ok pausing", true },
    { "pause", "ok", false },
    { "power on", "ok already powered on", true },
    { "power off", "ok powering on", false },
    { "brake release", "error: cannot release the brakes while powered off", true },
    { "unlock protective stop", "error: no protective stop to unlock", true },
    { "unlock protective stop", "ok protective stop", false },
    { "robotmode", "ok 7 RUNNING", true },
    { "robotmode", "ok stopping", false },
    { "safetymode", "error: 1 NORMAL", false },
    { "programState", "ok STOPPED cell 3.urp", true },
    { "programState", "ok 7 RUNNING", false },
    { "get loaded program", "ok cell 3.urp", true },
    { "get loaded program", "error: no program loaded", true },
    { "get loaded program", "ok", false },
    { "load cell   3.urp", "ok loading program: cell 3.urp", true },
    { "load cell 3.urp", "ok loading program: cell 4.urp", false },
    { "load cell 3.urp", "error: cannot load a program while playing", true },
    { "protective_stop", "ok stale:anything", true },
    { "no such command", "unknown command: no such command", true },
  };
  for (const Case& c : cases)
  {
    // Request and answer are printed on failure, since the two flags alone would not show which
    // row broke.
    EXPECT_EQ(c.answers, answers(c.request, c.answer)) << c.request << " -> " << c.answer;
  }
}

TEST(LogText, QuotesEscapedAndCutWithTheLength)
{
  // A text of exactly kLoggedTextLength characters stays whole. The longer one is cut to that
  // length, with dots and the full size behind it, 10 << 20 = 10485760 bytes. The null byte needs
  // the explicit length 3, and bytes without a short escape appear as two hex digits.
  const std::pair<std::string, std::string> cases[] = {
    { "play", "\"play\"" },
    { std::string("a\0b", 3), "\"a\\x00b\"" },
    { "\"\\\n\r\t\x1b\x7f\xff", "\"\\\"\\\\\\n\\r\\t\\x1b\\x7f\\xff\"" },
    { std::string(kLoggedTextLength, 'x'), "\"" + std::string(kLoggedTextLength, 'x') + "\"" },
    { std::string(10 << 20, 'y'), "\"" + std::string(kLoggedTextLength, 'y') + "...\" (10485760 bytes)" },
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.second, quotedText(c.first));
  }
}
