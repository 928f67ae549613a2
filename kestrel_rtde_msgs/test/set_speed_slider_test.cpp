/*
 * Pins down the SetSpeedSlider service as other ROS nodes see it: its default values, its bytes on
 * the wire, and its type names and checksum. The serialize helper turns a message into bytes,
 * which are compared with fixed ones and read back. A change to the service definition shows up
 * here before it meets a node built with the old one.
 */
#include <gtest/gtest.h>
#include <kestrel_rtde_msgs/SetSpeedSlider.h>
#include <ros/serialization.h>

#include <cstring>
#include <vector>

namespace
{
// The buffer gets exactly the length that ROS computes for the message, since the stream writes
// into it and cannot make it grow.
template <class M>
std::vector<uint8_t> serialize(const M& msg)
{
  std::vector<uint8_t> bytes(ros::serialization::serializationLength(msg));
  ros::serialization::OStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ros::serialization::serialize(stream, msg);
  return bytes;
}
}  // namespace

TEST(SetSpeedSlider, DefaultsAreZeroAndFalse)
{
  kestrel_rtde_msgs::SetSpeedSliderRequest req;
  kestrel_rtde_msgs::SetSpeedSliderResponse res;
  EXPECT_EQ(req.data, 0.0);
  EXPECT_FALSE(res.success);
}

TEST(SetSpeedSlider, SerializesAsLittleEndianFields)
{
  kestrel_rtde_msgs::SetSpeedSliderRequest req;
  req.data = 0.5;
  // 0.5 is 0x3FE0000000000000 as a double; with the lowest byte first, E0 and 3F come last.
  EXPECT_EQ(serialize(req), (std::vector<uint8_t>{ 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F }));

  kestrel_rtde_msgs::SetSpeedSliderResponse res;
  res.success = true;
  EXPECT_EQ(serialize(res), std::vector<uint8_t>{ 0x01 });

  kestrel_rtde_msgs::SetSpeedSliderRequest back;
  // Kept in a variable because the input stream only points into it.
  std::vector<uint8_t> bytes = serialize(req);
  ros::serialization::IStream in(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ros::serialization::deserialize(in, back);
  EXPECT_EQ(back.data, 0.5);
}

TEST(SetSpeedSlider, TypeStringsAndChecksum)
{
  using namespace ros::service_traits;
  using kestrel_rtde_msgs::SetSpeedSlider;
  namespace msg = ros::message_traits;
  // ROS compares this checksum when a client connects to a service and refuses a mismatch. Request
  // and response carry the checksum of the whole service, not one of their own.
  const char* md5 = "6dffcb6acc6bec80315e1c470ea1bca9";
  EXPECT_STREQ(DataType<SetSpeedSlider>::value(), "kestrel_rtde_msgs/SetSpeedSlider");
  EXPECT_STREQ(msg::DataType<SetSpeedSlider::Request>::value(), "kestrel_rtde_msgs/SetSpeedSliderRequest");
  EXPECT_STREQ(msg::DataType<SetSpeedSlider::Response>::value(), "kestrel_rtde_msgs/SetSpeedSliderResponse");
  EXPECT_STREQ(MD5Sum<SetSpeedSlider>::value(), md5);
  EXPECT_STREQ(MD5Sum<SetSpeedSlider::Request>::value(), md5);
  EXPECT_STREQ(MD5Sum<SetSpeedSlider::Response>::value(), md5);
}
