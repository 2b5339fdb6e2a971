// Extended memory: allocation accounting, copies, error codes and injected faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "platform/xms.h"

namespace brixo::platform {
namespace {

using namespace xms_error;

// Checks an extended memory model against a machine profile, with a new profile and a new Xms
// object for each scenario, so handles and call counts start afresh. Requests go through Allocate,
// Put, Get and Free, which return nonzero on success and zero on failure; LastError then holds the
// code, or 0 after a success. Query reports through its three output arguments instead and leaves
// the call count alone. That count matters because injected faults are keyed to it.
TEST(XmsQuery, ReportsDriverLargestBlockAndHandles) {
  MachineProfile p;
  Xms xms(p);
  int ok = -1;
  long largest = -1;
  int handles = -1;
  xms.Query(ok, largest, handles);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(largest, 15360);
  EXPECT_EQ(handles, Xms::kHandleLimit);
  EXPECT_EQ(xms.calls(), 0);  // not counted

  MachineProfile none;
  none.xms_driver = false;
  Xms absent(none);
  absent.Query(ok, largest, handles);
  EXPECT_EQ(ok, 0);

  MachineProfile empty;
  empty.xms_kb = 0;
  empty.xms_block_kb = 4;
  Xms full(empty);
  full.Query(ok, largest, handles);
  EXPECT_EQ(ok, 0);  // the 1 kB test allocation fails
  EXPECT_EQ(largest, 4);
}

// The sizes add up to the last kilobyte: 1000 - 320 - 628 leaves 52, so 53 must fail and 52 must
// fit. Freeing the first area gives back exactly the 320 that the last request needs. The refused
// request counts as a call too, which makes six.
TEST(XmsAllocate, TakesFromFreeMemoryUntilUsedUp) {
  MachineProfile p;
  p.xms_kb = 1000;
  Xms xms(p);
  const int a = xms.Allocate(320);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(xms.LastError(), 0);
  const int b = xms.Allocate(628);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(xms.Allocate(53), 0);  // 52 kB left
  EXPECT_EQ(xms.LastError(), kOutOfMemory);
  EXPECT_NE(xms.Allocate(52), 0);
  EXPECT_NE(xms.Free(a), 0);
  EXPECT_NE(xms.Allocate(320), 0);  // released memory is free again
  EXPECT_EQ(xms.calls(), 6);
}

TEST(XmsAllocate, RunsOutOfHandles) {
  MachineProfile p;
  Xms xms(p);
  // Areas of 1 kB keep memory plentiful, so the next refusal comes from the handle table and not
  // from kOutOfMemory.
  for (int i = 0; i < Xms::kHandleLimit; ++i) ASSERT_NE(xms.Allocate(1), 0) << i;
  EXPECT_EQ(xms.Allocate(1), 0);
  EXPECT_EQ(xms.LastError(), kNoHandle);
  int ok = 0;
  long largest = 0;
  int handles = -1;
  xms.Query(ok, largest, handles);
  // With no handle left the test allocation inside Query cannot succeed either, so ok drops to 0
  // although memory remains.
  EXPECT_EQ(handles, 0);
  EXPECT_EQ(ok, 0);
}

TEST(XmsCopy, RoundTripAtOddAndEvenOffsets) {
  MachineProfile p;
  Xms xms(p);
  const int h = xms.Allocate(320);
  std::vector<std::uint8_t> in(10008);
  std::iota(in.begin(), in.end(), std::uint8_t{3});
  // The offset 31 * 10009 = 310279 is odd while the length is even, as only lengths must be even.
  // The copy ends at 320287, inside the 320 * 1024 = 327680 bytes of the area.
  ASSERT_NE(xms.Put(in.data(), h, 31 * 10009, 10008), 0);
  std::vector<std::uint8_t> out(10008);
  ASSERT_NE(xms.Get(h, 31 * 10009, out.data(), 10008), 0);
  EXPECT_EQ(in, out);
  // The byte before the slot is untouched (fresh areas read as 0).
  std::array<std::uint8_t, 2> edge{9, 9};
  ASSERT_NE(xms.Get(h, 31 * 10009 - 2, edge.data(), 2), 0);
  EXPECT_EQ(edge[0], 0);
  EXPECT_EQ(edge[1], 0);
  // The very last bytes of the area can be copied.
  ASSERT_NE(xms.Put(in.data(), h, 327680 - 2, 2), 0);
}

// Copies that change a few bytes of what an area holds, or none, at offsets
// on and across page edges, by Put and by Poke: the area always reads back as
// a plain array given the same copies does.
TEST(XmsCopy, RewritesThatChangeLittleReadBackExactly) {
  MachineProfile p;
  Xms xms(p);
  constexpr std::int32_t kArea = 20 * 1024;
  const int h = xms.Allocate(kArea / 1024);
  ASSERT_NE(h, 0);
  std::vector<std::uint8_t> model(kArea, 0);
  std::mt19937 random(25);
  for (int step = 0; step < 3000; ++step) {
    const auto length = static_cast<std::int32_t>(2 * (1 + random() % 4600));
    const auto offset = static_cast<std::int32_t>(random() % (kArea - length + 1));
    // What the range holds already, with up to three bytes changed (zero
    // among the values, as a blank slot stores).
    std::vector<std::uint8_t> data(model.begin() + offset, model.begin() + offset + length);
    const int changes = static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) {
      data[random() % data.size()] = static_cast<std::uint8_t>(random() % 3);
    }
    if (step % 2 == 0) {
      ASSERT_NE(xms.Put(data.data(), h, offset, length), 0) << step;
    } else {
      ASSERT_TRUE(xms.Poke(data.data(), h, offset, length)) << step;
    }
    std::copy(data.begin(), data.end(), model.begin() + offset);
    std::vector<std::uint8_t> back(kArea, 0xEE);
    ASSERT_NE(xms.Get(h, 0, back.data(), kArea), 0);
    ASSERT_EQ(back, model) << "after step " << step << " (" << length << " bytes at " << offset
                           << ")";
  }
}

// Each row that breaks two rules at once pins which check comes first: length parity, then the
// sign of the offset, then the handle. Put names the area as destination and Get names it as
// source, hence the two code columns.
TEST(XmsCopy, ErrorCodesInTheDriversOrder) {
  struct Case {
    const char* name;
    bool driver;
    int handle;  // 1 = the allocated 1 kB area
    std::int32_t offset, length;
    int put_code, get_code;
  };
  // The area has 1024 bytes: offset 1024 is already outside, 1000 + 26 = 1026 blames the length,
  // and 1000 + 24 = 1024 just fits. A length of -2 is neither zero nor odd, so it gets as far as
  // the range check.
  const std::vector<Case> cases = {
      {"no driver", false, 1, 0, 2, kNoDriver, kNoDriver},
      {"zero length", true, 1, 0, 0, kZeroLength, kZeroLength},
      {"odd length", true, 1, 0, 3, kOddLength, kOddLength},
      {"odd length before negative offset", true, 1, -2, 3, kOddLength, kOddLength},
      {"negative offset", true, 1, -2, 2, kNegativeOffset, kNegativeOffset},
      {"negative offset before bad handle", true, 9, -2, 2, kNegativeOffset, kNegativeOffset},
      {"handle 0", true, 0, 0, 2, kBadDestHandle, kBadSourceHandle},
      {"unknown handle", true, 7, 0, 2, kBadDestHandle, kBadSourceHandle},
      {"offset past the area", true, 1, 1024, 2, kBadDestOffset, kBadSourceOffset},
      {"length past the area", true, 1, 1000, 26, kBadLength, kBadLength},
      {"negative length", true, 1, 0, -2, kBadLength, kBadLength},
      {"fits exactly", true, 1, 1000, 24, 0, 0},
  };
  for (const Case& c : cases) {
    MachineProfile p;
    p.xms_driver = c.driver;
    Xms xms(p);
    if (c.driver) {
      // The table writes the handle as a literal 1, so the first allocation of a new object has to
      // return exactly that.
      ASSERT_EQ(xms.Allocate(1), 1);
    }
    std::vector<std::uint8_t> buffer(64, 0x5A);
    const int put = xms.Put(buffer.data(), c.handle, c.offset, c.length);
    EXPECT_EQ(put != 0, c.put_code == 0) << c.name;
    EXPECT_EQ(xms.LastError(), c.put_code) << c.name;
    std::vector<std::uint8_t> dest(64, 0xC3);
    const int get = xms.Get(c.handle, c.offset, dest.data(), c.length);
    EXPECT_EQ(get != 0, c.get_code == 0) << c.name;
    EXPECT_EQ(xms.LastError(), c.get_code) << c.name;
    // A refused Get must leave the caller's buffer as it was; the 0xC3 filling would show even a
    // partial copy.
    if (c.get_code != 0) {
      EXPECT_EQ(dest, std::vector<std::uint8_t>(64, 0xC3)) << c.name;
    }
  }
}

TEST(XmsFree, BadHandlesAndDoubleRelease) {
  MachineProfile p;
  Xms xms(p);
  EXPECT_EQ(xms.Free(0), 0);
  EXPECT_EQ(xms.LastError(), kBadHandle);
  const int h = xms.Allocate(4);
  EXPECT_NE(xms.Free(h), 0);
  EXPECT_EQ(xms.LastError(), 0);
  EXPECT_EQ(xms.Free(h), 0);
  EXPECT_EQ(xms.LastError(), kBadHandle);
  std::array<std::uint8_t, 2> b{};
  EXPECT_EQ(xms.Get(h, 0, b.data(), 2), 0);  // released areas are gone
  EXPECT_EQ(xms.LastError(), kBadSourceHandle);
  // The object sees this change to the profile after construction, so p has to outlive it. The
  // handle is stale by now as well, which shows that the driver check comes before the handle
  // check.
  p.xms_driver = false;
  EXPECT_EQ(xms.Free(h), 0);
  EXPECT_EQ(xms.LastError(), kNoDriver);
}

TEST(XmsFaults, TheNthCountedCallFailsWithoutEffect) {
  MachineProfile p;
  p.xms_kb = 1000;
  // Each pair is a call number, counted from 1, and the error code which that call reports.
  p.xms_faults = {{2, 0xA7}, {4, 0x8E}, {5, 0xA2}, {6, 0xA0}};
  Xms xms(p);
  int ok = 0;
  long largest = 0;
  int handles = 0;
  xms.Query(ok, largest, handles);  // not counted
  const int h = xms.Allocate(320);  // call 1
  ASSERT_NE(h, 0);
  std::vector<std::uint8_t> data(10, 0x11);
  EXPECT_EQ(xms.Put(data.data(), h, 0, 10), 0);  // call 2 fails, nothing written
  EXPECT_EQ(xms.LastError(), 0xA7);
  std::vector<std::uint8_t> back(10, 0xFF);
  EXPECT_NE(xms.Get(h, 0, back.data(), 10), 0);  // call 3
  // A new area reads as zeros, so zeros here instead of 0x11 prove that the failed Put stored
  // nothing.
  EXPECT_EQ(back, std::vector<std::uint8_t>(10, 0));
  back.assign(10, 0xFF);
  EXPECT_EQ(xms.Get(h, 0, back.data(), 10), 0);  // call 4 fails, nothing read
  EXPECT_EQ(back, std::vector<std::uint8_t>(10, 0xFF));
  EXPECT_EQ(xms.LastError(), 0x8E);
  EXPECT_EQ(xms.Free(h), 0);  // call 5 fails: the area stays
  EXPECT_EQ(xms.LastError(), 0xA2);
  EXPECT_EQ(xms.Allocate(680), 0);  // call 6 fails although memory is free
  EXPECT_EQ(xms.LastError(), 0xA0);
  // 1000 - 320 = 680 kB are free, so 681 is one too many. The refusal also confirms that the
  // failed Free in call 5 released nothing.
  EXPECT_EQ(xms.Allocate(681), 0);  // call 7: 320 kB are still held
  EXPECT_EQ(xms.LastError(), kOutOfMemory);
  EXPECT_NE(xms.Free(h), 0);  // call 8
  EXPECT_EQ(xms.calls(), 8);
}

}  // namespace
}  // namespace brixo::platform
