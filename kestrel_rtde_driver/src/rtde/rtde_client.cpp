/*
 * Keeps a session with the robot running across connection losses. The reading thread calls
 * getDataPackage(), which sends queued writes, waits and reads, while a supervisor thread flushes
 * the log and reconnects. The flag up_ hands session_ over between them: while it is set the
 * reading thread uses the session, and after markLost() has cleared it the supervisor may replace
 * it. A recipe mismatch during a reconnection is kept in fatal_ and thrown to the reading thread.
 */
#include <kestrel_rtde_driver/comm/wait_interrupt.h>
#include <kestrel_rtde_driver/exceptions.h>
#include <kestrel_rtde_driver/rtde/rtde_client.h>

#include <ros/console.h>

namespace kestrel_driver
{
namespace rtde_interface
{
namespace
{
constexpr std::chrono::milliseconds kReconnectInterval{ 500 };
/// How often the client's thread writes out the queued log lines.
constexpr std::chrono::milliseconds kFlushInterval{ 100 };

/// A first session; the robot's text messages that came with a refusal are logged before the refusal leaves.
std::unique_ptr<RTDESession> connectFirst(const comm::SocketAddress& robot, const Recipes& recipes, DeferredLog& log)
{
  try
  {
    return std::make_unique<RTDESession>(robot, recipes, log);
  }
  catch (...)
  {
    // The supervisor, which otherwise flushes the log, does not exist yet, and the log dies with
    // the failed constructor.
    log.flush();
    throw;
  }
}
}  // namespace

// The initialisers read robot_, recipes_, log_ and session_, so the class must declare these ahead
// of the members built from them.
RTDEClient::RTDEClient(const comm::SocketAddress& robot, Recipes recipes, RTDEWriter::Impl& writer)
  : robot_(robot)
  , recipes_(std::move(recipes))
  , writer_(writer)
  , log_()
  , session_(connectFirst(robot_, recipes_, log_))
  , controller_version_(session_->controllerVersion())
  , calibration_checksum_(session_->calibrationChecksum())
  , local_address_(session_->socket().localAddress())
  , robot_address_(session_->socket().peerAddress())
  , up_(true)
  , skipped_(0)
  , reconnections_(0)
  , unreachable_(false)
  , sample_(recipes_.outputs)
  , last_sample_(Clock::now())
  , failed_(false)
  , stop_(false)
{
  writer_.attach(*session_);
  // The thread starts last because supervise() uses the other members and may detach the writer at
  // once.
  supervisor_ = std::thread(&RTDEClient::supervise, this);
}

RTDEClient::~RTDEClient()
{
  {
    // Setting the flag under the mutex keeps the supervisor from missing the wake-up between
    // testing its condition and going to sleep.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  // The join comes before detach(), since a reconnection still under way could attach a new
  // session to the writer.
  supervisor_.join();
  writer_.detach();
  log_.flush();
}

const DataPackage* RTDEClient::getDataPackage(const std::chrono::nanoseconds timeout)
{
  const Clock::time_point now = Clock::now();
  // This runs even while the connection is down, as it also tells the writer that the reading
  // thread is still coming by.
  writer_.sendQueued(now);
  const Clock::time_point deadline = now + timeout;
  if (!up_.load(std::memory_order_acquire) && !waitUntilUp(deadline))
  {
    if (failed_.load(std::memory_order_acquire))
    {
      // After a fatal error up_ stays false and failed_ stays true, so each later call throws the
      // same exception again.
      std::rethrow_exception(fatal_);
    }
    return nullptr;
  }
  // The wait comes first: in a steady cycle the sample is not there yet, and a read before the wait would be a
  // system call for nothing; the loop's answer to the sample before has left by now, so the wait may let the
  // kernel acknowledge it. A read follows every wait, also one that ended at the deadline or on an interrupt, so
  // that a sample already there is taken.
  for (bool readable = true; readable;)
  {
    // A read that brings no sample, for instance just a text message, leads to another wait for
    // the rest of the time; a wait that ends without data allows one last read.
    readable = session_->waitReadable(deadline - Clock::now());
    const RTDESession::ReadOutcome outcome = session_->read();
    if (outcome.lost)
    {
      markLost();
      return nullptr;
    }
    if (outcome.samples > 0)
    {
      // If one read finds three samples, the newest is returned and two count as skipped.
      skipped_.fetch_add(outcome.samples - 1, std::memory_order_relaxed);
      last_sample_ = Clock::now();
      session_->takeSample(sample_);
      return &sample_;
    }
  }

  // Bytes without a valid sample do not renew last_sample_, so a connection that is open but
  // useless is given up as well.
  if (Clock::now() - last_sample_ > kSampleSilenceLimit)
  {
    log_.push(DeferredLog::Level::ERROR, "No valid RTDE sample from the robot for %lld s",
              static_cast<long long>(kSampleSilenceLimit.count()));
    markLost();
  }
  return nullptr;
}

void RTDEClient::setConnectionEvents(ConnectionEvents events)
{
  std::lock_guard<std::mutex> lock(events_mutex_);
  events_ = std::move(events);
}

uint64_t RTDEClient::skippedSamples() const
{
  return skipped_.load(std::memory_order_relaxed);
}

uint64_t RTDEClient::reconnections() const
{
  return reconnections_.load(std::memory_order_relaxed);
}

bool RTDEClient::robotUnreachable() const
{
  return unreachable_.load(std::memory_order_relaxed);
}

std::string RTDEClient::calibrationChecksum() const
{
  // The supervisor rewrites the string on a reconnection, so it is copied under the lock.
  std::lock_guard<std::mutex> lock(calibration_mutex_);
  return calibration_checksum_;
}

const ControllerVersion& RTDEClient::controllerVersion() const
{
  // A reconnection leaves this value alone, which is why a reference can go out without a lock.
  return controller_version_;
}

const comm::SocketAddress& RTDEClient::localAddress() const
{
  return local_address_;
}

const comm::SocketAddress& RTDEClient::robotAddress() const
{
  return robot_address_;
}

bool RTDEClient::waitUntilUp(const Clock::time_point deadline)
{
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_until(lock, deadline, [this] {
    return up_.load(std::memory_order_acquire) || failed_.load(std::memory_order_acquire);
  });
  // False means either the deadline or a fatal error; the caller tells them apart by failed_.
  return up_.load(std::memory_order_acquire);
}

void RTDEClient::markLost()
{
  {
    std::lock_guard<std::mutex> lock(mutex_);
    up_.store(false, std::memory_order_release);
  }
  changed_.notify_all();
}

void RTDEClient::supervise()
{
  unsigned attempt = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_)
  {
    // With attempt 0 the wait lasts up to 100 ms and a loss ends it early. After a failed attempt
    // the loss no longer counts as a reason to wake, so the full 500 ms pass unless the client
    // stops.
    changed_.wait_for(lock, attempt == 0 ? kFlushInterval : kReconnectInterval,
                      [this, attempt] { return stop_ || (attempt == 0 && !up_.load(std::memory_order_acquire)); });
    if (stop_)
    {
      break;
    }
    // After a fatal error no further attempt is made, but the loop goes on flushing the log.
    const bool lost = !up_.load(std::memory_order_acquire) && !failed_.load(std::memory_order_acquire);
    // The lock is released because reconnect() takes the same mutex and may spend seconds
    // connecting, during which the reading thread must still get its time-outs.
    lock.unlock();
    log_.flush();
    if (lost)
    {
      // The first loss calls reconnect(1); if that fails, attempt becomes 1 and the next round
      // calls reconnect(2). Success sets it back to 0.
      attempt = reconnect(attempt + 1) ? 0 : attempt + 1;
    }
    lock.lock();
  }
}

bool RTDEClient::reconnect(const unsigned attempt)
{
  if (attempt == 1)
  {
    // The writer holds a plain pointer to the session, so it must let go before the session is
    // destroyed; callers still queued there get false.
    writer_.detach();
    session_.reset();
    ROS_WARN("Lost the RTDE connection to %s; reconnecting every %lld ms", robot_.toString().c_str(),
             static_cast<long long>(kReconnectInterval.count()));
    notify(&ConnectionEvents::lost);
  }
  try
  {
    auto session = std::make_unique<RTDESession>(robot_, recipes_, log_);
    // Moving the unique_ptr below does not move the session itself, so the pointer that the writer
    // keeps stays valid.
    writer_.attach(*session);
    {
      std::lock_guard<std::mutex> lock(calibration_mutex_);
      calibration_checksum_ = session->calibrationChecksum();
    }
    session_ = std::move(session);
    // Without a fresh time the whole outage would count as silence, and the next empty read could
    // drop the new connection.
    last_sample_ = Clock::now();
    unreachable_.store(false, std::memory_order_relaxed);
    reconnections_.fetch_add(1, std::memory_order_relaxed);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The release store comes after session_ and last_sample_ are written, so a reading thread
      // that sees up_ set sees them too.
      up_.store(true, std::memory_order_release);
    }
    changed_.notify_all();
    ROS_INFO("RTDE connection to %s is up again (attempt %u)", robot_.toString().c_str(), attempt);
    notify(&ConnectionEvents::restored);
    return true;
  }
  catch (const RecipeMismatch& e)
  {
    // Retrying cannot help: the robot would answer the same; the reading thread ends the user's loop with it.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The exception is stored before failed_, because the reading thread rethrows it without a
      // lock once it sees the flag.
      fatal_ = std::current_exception();
      failed_.store(true, std::memory_order_release);
    }
    changed_.notify_all();
    return false;
  }
  catch (const comm::WaitInterrupted&)
  {
    // An interrupted wait says nothing about the robot, so robotUnreachable() keeps its value.
    return false;
  }
  catch (const std::exception& e)
  {
    unreachable_.store(true, std::memory_order_relaxed);
    // The first failure is a warning and the repeats are debug lines, as a long outage would
    // otherwise log twice a second.
    if (attempt == 1)
    {
      ROS_WARN("Reconnecting failed: %s", e.what());
    }
    else
    {
      ROS_DEBUG("Reconnection attempt %u failed: %s", attempt, e.what());
    }
    return false;
  }
}

void RTDEClient::notify(std::function<void()> ConnectionEvents::*event)
{
  // The callback runs with the mutex held: setConnectionEvents() waits for it to end, and a
  // callback that calls setConnectionEvents() itself would deadlock.
  std::lock_guard<std::mutex> lock(events_mutex_);
  if (events_.*event)
  {
    (events_.*event)();
  }
}
}  // namespace rtde_interface
}  // namespace kestrel_driver
