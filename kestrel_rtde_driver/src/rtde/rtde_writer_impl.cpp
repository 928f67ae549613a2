#include <kestrel_rtde_driver/rtde/rtde_writer_impl.h>

#include <algorithm>

namespace kestrel_driver
{
namespace rtde_interface
{
namespace
{
/// A reader that has not come by for this long has stopped reading; callers send themselves then.
constexpr std::chrono::milliseconds kReaderGone{ 50 };
/// How long a caller waits for the reader before it sends itself.
constexpr std::chrono::milliseconds kReaderWait{ 100 };
/// A caller may wait this long for room in the socket before the package counts as lost.
constexpr std::chrono::milliseconds kCallerSendTimeout{ 100 };
/// The reader does not wait for room: a package that does not fit at once means the robot stopped reading.
constexpr std::chrono::microseconds kReaderSendTimeout{ 0 };
/// Packages that the reader sends at most before one wait, so that a burst of calls cannot stretch a cycle.
constexpr size_t kMaxSentPerRead = 4;
}  // namespace

RTDEWriter::Impl::Impl() : queued_(false), reader_seen_((Clock::now() - 2 * kReaderGone).time_since_epoch().count())
{
}

void RTDEWriter::Impl::attach(RTDESession& session)
{
  std::lock_guard<std::mutex> lock(mutex_);
  session_ = &session;
}

void RTDEWriter::Impl::detach()
{
  {
    std::lock_guard<std::mutex> lock(mutex_);
    session_ = nullptr;
    for (Request* request = head_; request != nullptr; request = request->next)
    {
      request->done = true;
      request->sent = false;
    }
    head_ = tail_ = nullptr;
    queued_.store(false, std::memory_order_relaxed);
  }
  done_.notify_all();
}

bool RTDEWriter::Impl::send(const std::initializer_list<InputAssignment> assignments)
{
  if (assignments.size() > kMaxAssignments)
  {
    return false;
  }
  Request request{ {}, assignments.size(), false, false, nullptr };
  std::copy(assignments.begin(), assignments.end(), request.assignments);

  std::unique_lock<std::mutex> lock(mutex_);
  if (session_ == nullptr)
  {
    return false;
  }
  const Clock::time_point now = Clock::now();
  const Clock::time_point reader_seen{ Clock::duration(reader_seen_.load(std::memory_order_relaxed)) };
  if (now - reader_seen < kReaderGone)
  {
    (tail_ == nullptr ? head_ : tail_->next) = &request;
    tail_ = &request;
    queued_.store(true, std::memory_order_release);
    if (done_.wait_until(lock, now + kReaderWait, [&request] { return request.done; }))
    {
      return request.sent;
    }
    unqueue(request);
  }
  return sendNow(request, kCallerSendTimeout);
}

void RTDEWriter::Impl::sendQueued(const Clock::time_point now)
{
  reader_seen_.store(now.time_since_epoch().count(), std::memory_order_relaxed);
  if (!queued_.load(std::memory_order_acquire))
  {
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock())
  {
    return;
  }
  for (size_t sent = 0; head_ != nullptr && sent < kMaxSentPerRead; ++sent)
  {
    Request& request = *head_;
    unqueue(request);
    request.sent = sendNow(request, kReaderSendTimeout);
    request.done = true;
  }
  lock.unlock();
  done_.notify_all();
}

bool RTDEWriter::Impl::sendNow(const Request& request, const std::chrono::microseconds timeout)
{
  InputPackage& package = session_->inputPackage();
  package.clear();
  for (size_t i = 0; i < request.count; ++i)
  {
    if (!package.set(request.assignments[i].field, request.assignments[i].value))
    {
      return false;
    }
  }
  return session_->sendInputs(package, timeout);
}

void RTDEWriter::Impl::unqueue(const Request& request)
{
  Request* previous = nullptr;
  for (Request* at = head_; at != nullptr; previous = at, at = at->next)
  {
    if (at == &request)
    {
      (previous == nullptr ? head_ : previous->next) = at->next;
      tail_ = tail_ == at ? previous : tail_;
      break;
    }
  }
  queued_.store(head_ != nullptr, std::memory_order_relaxed);
}
}  // namespace rtde_interface
}  // namespace kestrel_driver
