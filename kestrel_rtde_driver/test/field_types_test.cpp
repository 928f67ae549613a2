/*
 * Checks the conversion between RTDE wire bytes and typed values. Tables of cases pair a type with
 * its big-endian bytes and a value: decoding goes from a type name through FieldType to a
 * DataVariant, and encoding from a double to the bytes of the declared type. The parser test joins
 * these steps, reading fields of different sizes packed back to back into a package that is reused
 * for the next sample.
 */
#include <kestrel_rtde_driver/rtde/field_type.h>
#include <kestrel_rtde_driver/rtde/package_parser.h>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace kestrel_driver;
using namespace kestrel_driver::rtde_interface;

namespace
{
/// 1.5 and -2.0 as big-endian doubles.
const std::vector<uint8_t> kOneAndAHalf{ 0x3F, 0xF8, 0, 0, 0, 0, 0, 0 };
const std::vector<uint8_t> kMinusTwo{ 0xC0, 0, 0, 0, 0, 0, 0, 0 };

// A vector on the wire is its elements back to back, so one element repeated gives a vector of
// equal elements: 3 times 8 bytes make the 24 of a VECTOR3D.
std::vector<uint8_t> repeated(const std::vector<uint8_t>& bytes, const size_t times)
{
  std::vector<uint8_t> all;
  for (size_t i = 0; i < times; ++i)
  {
    all.insert(all.end(), bytes.begin(), bytes.end());
  }
  return all;
}
}  // namespace

TEST(FieldType, everyTypeNameDecodesItsBytesIntoItsAlternative)
{
  struct Case
  {
    const char* name;
    std::vector<uint8_t> bytes;
    DataVariant value;
  };
  const std::vector<Case> cases{
    { "BOOL", { 0x01 }, true },
    { "BOOL", { 0x00 }, false },
    { "UINT8", { 0xFE }, uint8_t{ 254 } },
    { "UINT32", { 0x89, 0xAB, 0xCD, 0xEF }, uint32_t{ 0x89ABCDEF } },
    { "UINT64", { 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF }, uint64_t{ 0x0123456789ABCDEFull } },
    { "INT32", { 0xFF, 0xFF, 0xFF, 0xFE }, int32_t{ -2 } },
    { "DOUBLE", kOneAndAHalf, 1.5 },
    { "VECTOR3D", repeated(kMinusTwo, 3), vector3d_t{ -2.0, -2.0, -2.0 } },
    { "VECTOR6D", repeated(kOneAndAHalf, 6), vector6d_t{ 1.5, 1.5, 1.5, 1.5, 1.5, 1.5 } },
    { "VECTOR6INT32", repeated({ 0x80, 0, 0, 0 }, 6), vector6int32_t{ INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN,
                                                                        INT32_MIN, INT32_MIN } },
    { "VECTOR6UINT32", repeated({ 0, 0, 1, 0 }, 6), vector6uint32_t{ 256, 256, 256, 256, 256, 256 } },
  };
  for (const Case& c : cases)
  {
    FieldType type;
    // The variable has no value until the parse succeeds, so a failure must end the test before it
    // is used.
    ASSERT_TRUE(parseFieldType(c.name, type)) << c.name;
    EXPECT_EQ(wireSize(type), c.bytes.size()) << c.name;
    const DataVariant value = decodeField(type, c.bytes.data());
    // Variant equality already needs the same alternative; checking it separately shows whether
    // the type or the value was wrong.
    EXPECT_EQ(value.which(), c.value.which()) << c.name;
    EXPECT_TRUE(value == c.value) << c.name;
  }
}

TEST(FieldType, unknownNamesAreRefused)
{
  FieldType type = FieldType::BOOL;
  // The match is exact: lower case and a trailing space are both refused. NOT_FOUND and IN_USE are
  // answers a robot gives in place of a type.
  for (const char* name : { "", "double", "STRING", "NOT_FOUND", "IN_USE", "DOUBLE " })
  {
    EXPECT_FALSE(parseFieldType(name, type)) << name;
  }
  EXPECT_EQ(type, FieldType::BOOL);
}

TEST(FieldType, scalarsEncodeInTheDeclaredTypeAndSaturate)
{
  struct Case
  {
    FieldType type;
    double value;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Case> cases{
    { FieldType::BOOL, 0.25, { 0x01 } },
    { FieldType::UINT8, 128.0, { 0x80 } },
    { FieldType::UINT8, 300.0, { 0xFF } },
    { FieldType::UINT8, -1.0, { 0x00 } },
    { FieldType::UINT32, 1.0, { 0, 0, 0, 1 } },
    { FieldType::INT32, -3.0, { 0xFF, 0xFF, 0xFF, 0xFD } },
    { FieldType::UINT64, 65536.0, { 0, 0, 0, 0, 0, 1, 0, 0 } },
    { FieldType::DOUBLE, 1.5, kOneAndAHalf },
    { FieldType::UINT32, std::numeric_limits<double>::quiet_NaN(), { 0, 0, 0, 0 } },
  };
  for (const Case& c : cases)
  {
    // None of the expected bytes is 0xAA, so a byte that the encoder leaves unwritten shows up.
    std::vector<uint8_t> out(c.bytes.size(), 0xAA);
    EXPECT_TRUE(encodeScalar(c.type, c.value, out.data()));
    EXPECT_EQ(out, c.bytes) << "value " << c.value;
  }
  // Sized for six doubles, so even a mistaken vector write would stay inside the array.
  uint8_t untouched[48] = {};
  EXPECT_FALSE(encodeScalar(FieldType::VECTOR6D, 1.0, untouched));
  EXPECT_EQ(untouched[0], 0);
}

TEST(PackageParser, readsEachFieldAtItsOffsetInTheDeclaredType)
{
  const PackageParser parser({ "flag", "pose", "state" }, { FieldType::BOOL, FieldType::VECTOR3D, FieldType::INT32 });
  // Fields are packed without padding: the flag is at offset 0, the doubles start at 1 and the
  // integer at 25, so the reads cannot rely on alignment.
  ASSERT_EQ(parser.valuesSize(), 1u + 24u + 4u);
  std::vector<uint8_t> values{ 0x01 };
  const std::vector<uint8_t> pose = repeated(kMinusTwo, 3);
  values.insert(values.end(), pose.begin(), pose.end());
  values.insert(values.end(), { 0x00, 0x00, 0x01, 0x00 });

  DataPackage package({ "flag", "pose", "state" });
  parser.parse(values.data(), package);
  bool flag = false;
  vector3d_t position{};
  int32_t state = 0;
  EXPECT_EQ(package.size(), 3u);
  EXPECT_TRUE(package.getData("flag", flag));
  EXPECT_TRUE(package.getData("pose", position));
  EXPECT_TRUE(package.getData("state", state));
  EXPECT_TRUE(flag);
  EXPECT_EQ(position, (vector3d_t{ -2.0, -2.0, -2.0 }));
  EXPECT_EQ(state, 256);

  // The next sample lands in the same package, every field replaced.
  values.assign(parser.valuesSize(), 0x00);
  parser.parse(values.data(), package);
  EXPECT_TRUE(package.getData(package.indexOf("flag"), flag));
  EXPECT_TRUE(package.getData(package.indexOf("state"), state));
  EXPECT_FALSE(flag);
  EXPECT_EQ(state, 0);
}
