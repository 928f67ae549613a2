// Where the fields that the hardware interface reads are in a sample package, found once per package layout.
#include <kestrel_rtde_driver/ros/sample_fields.h>

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

using kestrel_driver::SampleFields;
using kestrel_driver::rtde_interface::DataPackage;
namespace sample_field = kestrel_driver::sample_field;

TEST(SampleFields, EveryRequiredFieldIsNamedOnce)
{
  std::set<std::string> names;
  for (const auto& field : SampleFields::required())
  {
    EXPECT_TRUE(names.insert(field.name).second) << field.name;
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(sample_field::SAFETY_MODE) + 1);
  EXPECT_EQ(SampleFields::required()[sample_field::RUNTIME_STATE_FIELD].name, "runtime_state");
}

TEST(SampleFields, AreFoundByNameOncePerLayout)
{
  // In another order than the required fields, and without "actual_qd".
  DataPackage package({ "runtime_state", "speed_scaling", "actual_q" });
  SampleFields fields;
  fields.find(package);
  EXPECT_EQ(fields.index(sample_field::RUNTIME_STATE_FIELD), 0u);
  EXPECT_EQ(fields.index(sample_field::SPEED_SCALING), 1u);
  EXPECT_EQ(fields.index(sample_field::ACTUAL_Q), 2u);
  EXPECT_EQ(fields.index(sample_field::ACTUAL_QD), DataPackage::kAbsent);

  // A copy has the same layout: the indices hold.
  const DataPackage copy = package;
  fields.find(copy);
  EXPECT_EQ(fields.index(sample_field::ACTUAL_Q), 2u);

  // A package of another layout is looked at anew.
  DataPackage other({ "actual_qd", "actual_q" });
  fields.find(other);
  EXPECT_EQ(fields.index(sample_field::ACTUAL_QD), 0u);
  EXPECT_EQ(fields.index(sample_field::ACTUAL_Q), 1u);
  EXPECT_EQ(fields.index(sample_field::RUNTIME_STATE_FIELD), DataPackage::kAbsent);
}

TEST(SampleFields, AMissingFieldIsNamed)
{
  try
  {
    SampleFields::missing(sample_field::TOOL_TEMPERATURE);
    FAIL() << "no exception";
  }
  catch (const std::runtime_error& e)
  {
    EXPECT_STREQ(e.what(), "Did not find 'tool_temperature' in data sent from robot. This should not happen!");
  }
}
