// The control program template: any text gives a program that holds the command address, or a KestrelException.
// The first byte chooses whether tool settings are given; the rest is the template.
#include <kestrel_rtde_driver/exceptions.h>
#include <kestrel_rtde_driver/kestrel/control_program.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
  {
    return 0;
  }
  static const kestrel_driver::ToolCommSetup tool;
  const kestrel_driver::ControlProgramSettings settings{ "127.0.0.1", 50001, kestrel_driver::kFirstFrameWatchdogMs,
                                                         (data[0] & 1) != 0 ? &tool : nullptr };
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  try
  {
    const std::string program = kestrel_driver::fillControlProgram(text, "fuzz.script", settings);
    if (program.find("127.0.0.1") == std::string::npos || program.find("50001") == std::string::npos)
    {
      std::abort();
    }
  }
  catch (const kestrel_driver::KestrelException&)
  {
  }
  return 0;
}
