#include <kestrel_rtde_driver/rtde/rtde_writer_impl.h>

namespace kestrel_driver
{
namespace rtde_interface
{
void RTDEWriter::Impl::attach(RtdeSession& session)
{
  std::lock_guard<std::mutex> lock(mutex_);
  session_ = &session;
}

void RTDEWriter::Impl::detach()
{
  std::lock_guard<std::mutex> lock(mutex_);
  session_ = nullptr;
}

bool RTDEWriter::Impl::send(const std::initializer_list<InputAssignment> assignments)
{
  std::lock_guard<std::mutex> lock(mutex_);
  if (session_ == nullptr)
  {
    return false;
  }
  InputPackage& package = session_->inputPackage();
  package.clear();
  for (const InputAssignment& assignment : assignments)
  {
    if (!package.set(assignment.field, assignment.value))
    {
      return false;
    }
  }
  return session_->sendInputs(package);
}
}  // namespace rtde_interface
}  // namespace kestrel_driver
