/*
 * Checks typed access to an RTDE data package, where values go in by field name or index and come
 * out as the alternative they were stored as. Reads of one shared sample have three outcomes: true
 * with the value written, false with the destination untouched, or a thrown boost::bad_get for
 * another type. Packages built from a list of names then show that an index found in one serves
 * another with the same list, and when the layout number changes.
 */
#include <kestrel_rtde_driver/rtde/data_package.h>

#include <gtest/gtest.h>

#include <bitset>

using kestrel_driver::vector6d_t;
using kestrel_driver::rtde_interface::DataPackage;

namespace
{
DataPackage package()
{
  DataPackage p;
  p.setData("speed_scaling", 0.5);
  p.setData("runtime_state", uint32_t{ 4 });
  p.setData("actual_q", vector6d_t{ 1, 2, 3, 4, 5, 6 });
  // Every bit from 18 upwards is set and the low 18 are 0x00005, so high bits that leaked into an
  // 18-bit result would show.
  p.setData("actual_digital_input_bits", uint64_t{ 0xFFFFFFFFFFFC0005ull });
  p.setData("analog_io_types", uint32_t{ 0xFFFFFFF6u });
  return p;
}
}  // namespace

TEST(DataPackage, anAbsentFieldLeavesTheValueUntouched)
{
  const DataPackage p = package();
  double value = 7.0;
  EXPECT_FALSE(p.getData("speed_slider", value));
  EXPECT_EQ(value, 7.0);
  std::bitset<18> bits(3);
  // The inner parentheses keep the comma between the template arguments from splitting the macro's
  // argument.
  EXPECT_FALSE((p.getData<uint64_t, 18>("actual_digital_output_bits", bits)));
  EXPECT_EQ(bits, std::bitset<18>(3));
}

TEST(DataPackage, aPresentFieldIsStoredAsItsAlternative)
{
  const DataPackage p = package();
  double scaling = 0.0;
  uint32_t state = 0;
  vector6d_t q{};
  EXPECT_TRUE(p.getData("speed_scaling", scaling));
  EXPECT_TRUE(p.getData("runtime_state", state));
  EXPECT_TRUE(p.getData("actual_q", q));
  EXPECT_EQ(scaling, 0.5);
  EXPECT_EQ(state, 4u);
  EXPECT_EQ(q, (vector6d_t{ 1, 2, 3, 4, 5, 6 }));
}

TEST(DataPackage, anotherAlternativeThrowsBadGet)
{
  const DataPackage p = package();
  // The field holds uint32_t 4, which would fit an int32_t, yet nothing is converted. The 9 must
  // survive because the throw comes before any assignment.
  int32_t state = 9;
  double q = 9.0;
  std::bitset<4> types;
  EXPECT_THROW(p.getData("runtime_state", state), boost::bad_get);
  EXPECT_THROW(p.getData("actual_q", q), boost::bad_get);
  EXPECT_THROW((p.getData<uint64_t, 4>("analog_io_types", types)), boost::bad_get);
  EXPECT_EQ(state, 9);
  EXPECT_EQ(q, 9.0);
}

TEST(DataPackage, theBitsetFormKeepsOnlyTheLowBits)
{
  const DataPackage p = package();
  std::bitset<18> inputs;
  std::bitset<4> types;
  EXPECT_TRUE((p.getData<uint64_t, 18>("actual_digital_input_bits", inputs)));
  EXPECT_TRUE((p.getData<uint32_t, 4>("analog_io_types", types)));
  EXPECT_EQ(inputs, std::bitset<18>(0x00005));
  EXPECT_EQ(types, std::bitset<4>(0x6));
}

TEST(DataPackage, aFieldFoundOnceIsReadByItsIndexInEveryPackageOfTheSameFields)
{
  DataPackage first({ "speed_scaling", "actual_q" });
  const DataPackage::Index q = first.indexOf("actual_q");
  EXPECT_EQ(q, 1u);
  first.setData(q, vector6d_t{ 1, 2, 3, 4, 5, 6 });
  DataPackage second({ "speed_scaling", "actual_q" });
  second.setData("actual_q", vector6d_t{ 6, 5, 4, 3, 2, 1 });

  vector6d_t value{};
  EXPECT_TRUE(first.getData(q, value));
  EXPECT_EQ(value, (vector6d_t{ 1, 2, 3, 4, 5, 6 }));
  EXPECT_TRUE(second.getData(q, value));
  EXPECT_EQ(value, (vector6d_t{ 6, 5, 4, 3, 2, 1 }));
  EXPECT_EQ(second.size(), 2u);
}

TEST(DataPackage, anAbsentIndexLeavesTheValueUntouched)
{
  const DataPackage p = package();
  EXPECT_EQ(p.indexOf("speed_slider"), DataPackage::kAbsent);
  double value = 7.0;
  EXPECT_FALSE(p.getData(DataPackage::kAbsent, value));
  // The size is one past the last index: five fields use 0 to 4, so 5 is refused like kAbsent.
  EXPECT_FALSE(p.getData(p.size(), value));
  EXPECT_EQ(value, 7.0);
}

TEST(DataPackage, theLayoutChangesWithTheFieldsAndIsSharedOnlyByCopies)
{
  DataPackage p({ "speed_scaling", "actual_q" });
  const DataPackage copy = p;
  EXPECT_EQ(copy.layout(), p.layout());
  // Equal names in equal order still get a new number, so equal layouts mean a copy, not merely
  // equal fields.
  EXPECT_NE(DataPackage({ "speed_scaling", "actual_q" }).layout(), p.layout());

  const uint64_t before = p.layout();
  p.setData("speed_scaling", 0.5);
  EXPECT_EQ(p.layout(), before) << "a new value keeps the layout";
  p.setData("runtime_state", uint32_t{ 1 });
  EXPECT_NE(p.layout(), before);
}
