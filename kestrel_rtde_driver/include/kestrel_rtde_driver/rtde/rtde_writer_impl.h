#ifndef KESTREL_RTDE_DRIVER_RTDE_RTDE_WRITER_IMPL_H
#define KESTREL_RTDE_DRIVER_RTDE_RTDE_WRITER_IMPL_H

#include <kestrel_rtde_driver/rtde/input_package.h>
#include <kestrel_rtde_driver/rtde/rtde_session.h>
#include <kestrel_rtde_driver/rtde/rtde_writer.h>

#include <initializer_list>
#include <mutex>

namespace kestrel_driver
{
namespace rtde_interface
{
/// A value for one field of the input recipe.
struct InputAssignment
{
  InputField field;
  double value;
};

/// The input side of the current RTDE session, shared by every writer call: one package at a time.
class RTDEWriter::Impl
{
public:
  /// From now on packages go to session.
  void attach(RtdeSession& session);
  /// No more packages; returns once a package in flight has gone.
  void detach();

  /// Sends one package with these fields set and all others 0; false when no session is attached, the recipe
  /// lacks a field or sending fails.
  bool send(std::initializer_list<InputAssignment> assignments);

private:
  std::mutex mutex_;
  RtdeSession* session_ = nullptr;
};
}  // namespace rtde_interface
}  // namespace kestrel_driver

#endif
