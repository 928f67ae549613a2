/*
 * Passes each robot sample to the client sessions and carries out the faults requested on purpose:
 * stalls, dropped connections and garbage packets. The callback in context_ lets a session ask
 * whether another open session already writes an input field.
 */
#include <kestrel_robot_sim/rtde_server.h>

#include <cmath>

namespace kestrel_robot_sim
{
namespace
{
constexpr size_t kMaxClients = 8;
}

RTDEServer::RTDEServer(int listen_fd, Robot& robot, const Options& options)
  : robot_(robot)
  , context_{ robot, options.version, options.force_rate,
              [this](std::string_view field, const void* asker) { return inputInUse(field, asker); } }
  , sessions_("rtde", listen_fd, kMaxClients)
{
}

bool RTDEServer::broadcast(const Sample& sample, int64_t* const written_at)
{
  // Samples that fall into a stall are discarded, not sent later.
  if (stall_samples_ > 0)
  {
    --stall_samples_;
    return false;
  }
  const Sample& outgoing = override_.apply(sample);
  bool sent = false;
  for (auto& session : sessions_)
  {
    // sendSample() stands before the ||, so no session is skipped. written_at is passed on until
    // one session has sent, and so keeps the time of the first successful send.
    sent = session->sendSample(outgoing, sent ? nullptr : written_at) || sent;
  }
  return sent;
}

size_t RTDEServer::dropAll()
{
  size_t count = 0;
  for (auto& session : sessions_)
  {
    count += session->connection().closed() ? 0 : 1;
    session->connection().close("dropped from the dashboard");
  }
  return count;
}

void RTDEServer::stall(uint32_t ms)
{
  // Counted in samples at the current rate, rounded up: 100 ms at 500 Hz are 50.
  stall_samples_ = static_cast<uint64_t>(std::ceil(ms * robot_.rate() / 1000.0));
}

size_t RTDEServer::garbage(Garbage garbage)
{
  size_t count = 0;
  for (auto& session : sessions_)
  {
    if (!session->connection().closed())
    {
      session->sendGarbage(garbage);
      ++count;
    }
  }
  return count;
}

bool RTDEServer::inputInUse(std::string_view field, const void* asker)
{
  for (auto& session : sessions_)
  {
    if (session.get() != asker && !session->connection().closed() && session->writesInput(field))
    {
      return true;
    }
  }
  return false;
}
}  // namespace kestrel_robot_sim
