/*
 * Holds a blocking TCP connection on which requests and answers are single lines. A request is
 * written with its newline, then bytes are gathered in buffer_ until one full line is there. An
 * empty result stands for a failure as well as for an empty line.
 */
#include <kestrel_robot_sim/launcher/line_client.h>
#include <kestrel_robot_sim/launcher/socket_io.h>

#include <sys/socket.h>
#include <unistd.h>

namespace kestrel_robot_sim
{
namespace launcher
{
LineClient::~LineClient()
{
  if (fd_ >= 0)
  {
    close(fd_);
  }
}

bool LineClient::connect(const std::string& address, uint16_t port, int timeout_ms)
{
  fd_ = connectTcp(address, port, timeout_ms);
  return fd_ >= 0;
}

std::string LineClient::request(const std::string& line)
{
  return sendRaw(line + "\n") ? readLine() : "";
}

bool LineClient::sendRaw(const std::string& bytes)
{
  return writeAll(fd_, bytes.data(), bytes.size());
}

std::string LineClient::readLine(int timeout_ms)
{
  // One deadline covers the whole line, so a peer that trickles bytes cannot extend the wait.
  const double deadline = nowMs() + timeout_ms;
  size_t newline = 0;
  while ((newline = buffer_.find('\n')) == std::string::npos)
  {
    char chunk[65536];
    const int left = static_cast<int>(deadline - nowMs());
    if (left <= 0 || !waitReadable(fd_, left))
    {
      return "";
    }
    const ssize_t n = recv(fd_, chunk, sizeof(chunk), 0);
    if (n <= 0)
    {
      return "";
    }
    buffer_.append(chunk, static_cast<size_t>(n));
  }
  const std::string line = buffer_.substr(0, newline);
  // Bytes after the newline stay for the next call.
  buffer_.erase(0, newline + 1);
  return line;
}
}  // namespace launcher
}  // namespace kestrel_robot_sim
