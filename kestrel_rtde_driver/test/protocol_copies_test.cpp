// The protocol facts that are copied on purpose, held against each other and against the protocol's one
// description, docs/robot-protocol.md: the simulated robot is a peer of its own, and the test robot does not share
// the code it tests, so a fact that changes in one place alone fails here.
#include "robot_peer.h"

#include <kestrel_rtde_driver/ros/sample_fields.h>
#include <kestrel_rtde_driver/rtde/field_type.h>
#include <kestrel_rtde_driver/rtde/packet_type.h>
#include <kestrel_rtde_driver/rtde/recipe.h>
#include <kestrel_rtde_driver/types.h>
#include <kestrel_robot_sim/launcher/protocol_document.h>
#include <kestrel_robot_sim/packet_type.h>
#include <kestrel_robot_sim/runtime_state.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

using kestrel_robot_sim::launcher::ProtocolDocument;
namespace rtde = kestrel_driver::rtde_interface;
namespace sim = kestrel_robot_sim;

namespace
{
using Table = std::map<std::string, std::string>;

// Parsed on first use and kept for the rest of the run, so the tests share one document and the
// returned reference stays valid.
const ProtocolDocument& protocol()
{
  static const ProtocolDocument document(ProtocolDocument::protocolPath());
  return document;
}
}  // namespace

TEST(ProtocolCopies, TheFieldsThatTheNodeReadsAreOutputsOfTheProtocolWithTheirTypes)
{
  // Table 0 holds the fields that the robot sends and table 1 those that it takes, the same
  // pairing as the recipes below use.
  const Table outputs = protocol().fields(0);
  for (const rtde::RequiredField& field : kestrel_driver::SampleFields::required())
  {
    const auto documented = outputs.find(field.name);
    // An assertion rather than an expectation, because the next line reads through the iterator.
    ASSERT_NE(documented, outputs.end()) << field.name;
    EXPECT_EQ(documented->second, rtde::fieldTypeName(field.type)) << field.name;
  }
}

TEST(ProtocolCopies, TheShippedRecipesNameFieldsOfTheProtocol)
{
  const struct
  {
    // Resource name of the recipe, and the number of the document table that must hold its fields.
    const char* file;
    size_t table;
  } recipes[] = { { "rtde_output_recipe.txt", 0 }, { "rtde_input_recipe.txt", 1 } };
  for (const auto& recipe : recipes)
  {
    const Table documented = protocol().fields(recipe.table);
    for (const std::string& name : rtde::readRecipe(kestrel_driver::test_peer::resource(recipe.file)))
    {
      // Only the names are looked up here; a name from the wrong direction fails unless the other
      // table has it too.
      EXPECT_EQ(documented.count(name), 1u) << recipe.file << ": " << name;
    }
  }
}

TEST(ProtocolCopies, TheTestRobotsFieldTableIsTheProtocols)
{
  Table documented = protocol().fields(0);
  const Table inputs = protocol().fields(1);
  // insert keeps the entry that is already there, so a name in both tables counts with its output
  // type. The comparison runs both ways: a field too many in the test robot's table fails like a
  // missing one.
  documented.insert(inputs.begin(), inputs.end());
  EXPECT_EQ(kestrel_driver::test_peer::fieldTypes(), documented);
}

TEST(ProtocolCopies, RuntimeStatesAreTheSimulatedRobots)
{
  using Driver = rtde::RUNTIME_STATE;
  using Sim = sim::RuntimeState;
  // Paired by name and compared by number. The list is written by hand, so a state added to the
  // enums is compared only once it has a pair here.
  const std::pair<Driver, Sim> states[] = { { Driver::STOPPING, Sim::STOPPING }, { Driver::STOPPED, Sim::STOPPED },
                                            { Driver::PLAYING, Sim::PLAYING },   { Driver::PAUSING, Sim::PAUSING },
                                            { Driver::PAUSED, Sim::PAUSED },     { Driver::RESUMING, Sim::RESUMING } };
  for (const auto& state : states)
  {
    EXPECT_EQ(static_cast<uint32_t>(state.first), static_cast<uint32_t>(state.second)) << static_cast<uint32_t>(state.first);
  }
}

TEST(ProtocolCopies, PacketTypesAreTheSimulatedRobots)
{
  using Driver = rtde::PacketType;
  namespace packet = sim::packet_type;
  // Compared as the single byte that goes over the wire; a new packet type needs its own pair.
  const std::pair<Driver, packet::PacketType> types[] = {
    { Driver::PROTOCOL_VERSION, packet::VERSION }, { Driver::CONTROLLER_VERSION, packet::CONTROLLER_VERSION },
    { Driver::SETUP_OUTPUTS, packet::SETUP_OUTPUTS }, { Driver::SETUP_INPUTS, packet::SETUP_INPUTS },
    { Driver::START, packet::START },              { Driver::DATA_PACKAGE, packet::DATA },
    { Driver::TEXT_MESSAGE, packet::TEXT }
  };
  for (const auto& type : types)
  {
    EXPECT_EQ(static_cast<char>(type.first), static_cast<char>(type.second));
  }
}
