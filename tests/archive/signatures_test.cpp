/*
 * Checks which record signatures are in force and the bytes they take on disk.
 * SetArchiveSignatures changes state that outlives the call, and ArchiveSignatures,
 * LocalSignatureBytes and EndSignatureFirstByte all answer from it. Each test therefore sets what
 * it needs, and the fixture puts the standard set back afterwards.
 */
#include "archive/signatures.h"

#include <gtest/gtest.h>

#include <array>

#include "archive/byte_order.h"

namespace quorvex {
namespace {

// PutU32 stores the low byte first, so 0x44332211 becomes 11 22 33 44.
std::array<uint8_t, 4> DiskBytes(uint32_t value) {
  std::array<uint8_t, 4> bytes{};
  PutU32(bytes.data(), value);
  return bytes;
}

class SignaturesTest : public ::testing::Test {
 protected:
  // Without this, a set chosen by one test would still be in force in the next, and the check of
  // the starting set would depend on test order.
  void TearDown() override { SetArchiveSignatures(StandardSignatures); }
};

TEST_F(SignaturesTest, SetsCarryTheirDiskBytes) {
  using Bytes = std::array<uint8_t, 4>;
  struct Case {
    SignatureSet set;
    Bytes local, central, end;
  };
  // The project and support sets share the same three values in different roles, so a mix-up
  // between kinds shows as a mismatch.
  const Case cases[] = {
      {StandardSignatures,
       {0x50, 0x4B, 0x03, 0x04},
       {0x50, 0x4B, 0x01, 0x02},
       {0x50, 0x4B, 0x05, 0x06}},
      {ProjectSignatures,
       {0x93, 0x73, 0x02, 0x00},
       {0x5D, 0x87, 0x03, 0x00},
       {0xC5, 0x24, 0x00, 0x00}},
      {SupportSignatures,
       {0x5D, 0x87, 0x03, 0x00},
       {0xC5, 0x24, 0x00, 0x00},
       {0x93, 0x73, 0x02, 0x00}},
  };
  for (const Case& c : cases) {
    SetArchiveSignatures(c.set);
    EXPECT_EQ(DiskBytes(ArchiveSignatures().local), c.local);
    EXPECT_EQ(DiskBytes(ArchiveSignatures().central), c.central);
    EXPECT_EQ(DiskBytes(ArchiveSignatures().end), c.end);
    EXPECT_EQ(LocalSignatureBytes(), c.local);
    EXPECT_EQ(EndSignatureFirstByte(), c.end[0]);
  }
}

TEST_F(SignaturesTest, StandardSetIsInForceAtStart) {
  EXPECT_EQ(ArchiveSignatures(), StandardSignatures);
}

TEST_F(SignaturesTest, ZeroSelectsTheStandardValueOfThatKind) {
  // The arguments run central, local, end, unlike the local, central, end order of the table
  // above.
  SetArchiveSignatures(0x11111111, 0, 0x33333333);
  EXPECT_EQ(ArchiveSignatures().central, 0x11111111u);
  EXPECT_EQ(ArchiveSignatures().local, StandardSignatures.local);
  EXPECT_EQ(ArchiveSignatures().end, 0x33333333u);
  EXPECT_EQ(EndSignatureFirstByte(), 0x33);

  SetArchiveSignatures(0, 0x44332211, 0);
  EXPECT_EQ(ArchiveSignatures().central, StandardSignatures.central);
  EXPECT_EQ(ArchiveSignatures().end, StandardSignatures.end);
  EXPECT_EQ(LocalSignatureBytes(), (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(EndSignatureFirstByte(), 0x50);
}

}  // namespace
}  // namespace quorvex
