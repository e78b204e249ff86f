// The test controls at work on the value types: injected allocation failures
// (once and persistent), throws from a chosen host operation and from the
// n-th host call of any kind, leak counts, account call counts, poison; and
// the fault sweeps that show every value type survives each of them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "KySqlData.h"
#include "KySqlDataTesting.h"
#include "host_test_util.h"

namespace {

using hosttest::Bytes;
using hosttest::Value;

constexpr int kCode = 40968;

TEST(Controls, AllocationFailureOnceAndPersistent) {
  HostTestScope host;
  CTovChar text(u"abc");
  host.FailAllocationAfter(3);  // three succeed (a copy takes two), the next fails
  Value first(text.duplicate());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(text.duplicate(), nullptr);  // the object came, its text did not: none
  EXPECT_EQ(host.LeakedBlocks(), 3);     // the original's text and the first copy
  Value third(text.duplicate());  // once only
  EXPECT_NE(third, nullptr);
  EXPECT_EQ(host.InjectedFailures(), 1);

  host.FailAllocationAfter(0, /*persistent=*/true);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(text.duplicate(), nullptr);
  EXPECT_EQ(host.InjectedFailures(), 4);
  host.Disarm();
  Value after(text.duplicate());
  EXPECT_NE(after, nullptr);
}

TEST(Controls, ThrowFromAChosenOperation) {
  HostTestScope host;
  CTovInteger a(1), b(2);
  host.ThrowAfter(HostOp::kIsGreater, 1, kCode);
  EXPECT_EQ(a.isEqual(&b), eTovFalse);  // other operations do not count down
  EXPECT_EQ(a.isGreater(&b), eTovFalse);
  int caught = 0;
  try {
    b.isGreater(&a);
  } catch (int code) {
    caught = code;
  }
  EXPECT_EQ(caught, kCode);
  EXPECT_EQ(b.isGreater(&a), eTovTrue);  // once
  EXPECT_EQ(host.InjectedThrows(), 1);
}

TEST(Controls, ThrowFromTheNthCallOfAnyKind) {
  HostTestScope host;
  CTovDate d(2000, 1, 1);
  host.ResetCounts();
  host.ThrowAfter(HostOp::kAny, 2, kCode);
  EXPECT_EQ(d.isNull(), eTovFalse);
  EXPECT_EQ(d.typeCode(), kTovTypeDate);
  EXPECT_THROW(d.isDateTime(), int);
  EXPECT_EQ(host.Calls(HostOp::kAny), 3);
}

// One host call counts once: a comparison, an assign, a pack do not pass the
// hook again for what they do inside (the other value's type code aside).
TEST(Controls, CallCountsOfValueOperations) {
  HostTestScope host;
  CTovChar a(u"abc", kTovCollationCaseInsensitive), b(u"ABC");
  CTovInteger i(5), j(6);
  host.ResetCounts();
  EXPECT_EQ(a.isEqual(&b), eTovTrue);
  EXPECT_EQ(host.Calls(HostOp::kIsEqual), 1);
  EXPECT_EQ(host.Calls(HostOp::kTypeCode), 1);
  EXPECT_EQ(host.Calls(HostOp::kAny), 2);  // no strcmp, no string calls, no memory

  host.ResetCounts();
  unsigned char buffer[9];
  CTovObjPack pack;
  pack.setBuffer(buffer, sizeof buffer);
  ASSERT_EQ(i.packValueTo(pack), 2u);
  pack.setBuffer(buffer, sizeof buffer);
  ASSERT_EQ(j.unpackValueFrom(pack), eTovTrue);
  EXPECT_EQ(j.getValue(), 5);
  EXPECT_EQ(host.Calls(HostOp::kAny), 2);  // the integer path of every sort: one call each

  host.ResetCounts();
  ASSERT_EQ(j.assign(&i), eTovTrue);
  EXPECT_EQ(host.Calls(HostOp::kAssign), 1);
  EXPECT_EQ(host.Calls(HostOp::kAny), 2);
}

TEST(Controls, AccountCountsAndAnswer) {
  HostTestScope host(/*raiseCodes=*/false);
  EXPECT_EQ(CheckGlobalAccount(0), 0);
  host.SetAccountAnswer(1);
  EXPECT_EQ(CheckGlobalAccount(0), 1);
  const int depth = IncreaseGlobalAccount(0);
  EXPECT_EQ(DecreaseGlobalAccount(0), depth - 1);
  EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 2);
  EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 1);
  EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), 1);
}

TEST(Controls, LeakCountReturnsToZero) {
  HostTestScope host;
  {
    CTovBitString bits("101010101");
    CTovChar text(u"some text");
    Value copy(text.duplicate());
    EXPECT_EQ(host.LeakedBlocks(), 4);  // bits, text, the copy and its text
    EXPECT_GT(host.LiveBytes(), 0u);
  }
  EXPECT_EQ(host.LeakedBlocks(), 0);
}

TEST(Controls, NewBlocksArePoisoned) {
  HostTestScope host;
  auto* block = static_cast<unsigned char*>(TovMemoryMalloc(16));
  ASSERT_NE(block, nullptr);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(block[k], 0xA5) << k;
  TovMemoryFree(block);
  // What the values build on poisoned memory is still exact.
  CTovBitString bits("1");
  EXPECT_EQ(bits.Bytes()[0], 0x80);
  CTovIRow row(3);
  EXPECT_EQ(row[2], nullptr);
}

// Everything a value type can be asked to do that takes memory or may
// throw, on one value.
void Exercise(const CTovData& v) {
  Value copy(v.duplicate());
  if (copy == nullptr) return;
  const TovULong size = v.packValueSize();
  Bytes buffer(size);
  CTovObjPack pack;
  pack.setBuffer(buffer.data(), size);
  if (v.packValueTo(pack) != size) return;
  copy->setNull();
  pack.setBuffer(buffer.data(), size);
  if (copy->unpackValueFrom(pack) != eTovTrue) return;
  copy->assign(&v);
  copy->isEqual(&v);
  copy->isGreater(&v);
}

std::vector<std::function<Value()>> EveryType() {
  return {
      [] { return Value(new CTovInteger(-77)); },
      [] { return Value(new CTovDouble(2.5)); },
      [] {
        auto* text = new CTovChar(u"text \U0001F600", kTovCollationCaseInsensitive);
        text->CharSetName() = u"UTF-16";  // a second block that a copy takes
        return Value(text);
      },
      [] { return Value(new CTovBitString("1011001110001")); },
      [] { return Value(new CTovDate(2024, 2, 29)); },
      [] { return Value(new CTovTime(hosttest::TimeWithZone(99.0, 60.0, 1))); },
      [] { return Value(new CTovTimestamp(CTovDate(1, 1, 1), CTovTime(1.0))); },
      [] { return Value(new CTovYM(13, 1)); },
      [] { return Value(new CTovDT(1.5, 0)); },
      [] { return Value(new CTovUnusable(-1)); },
  };
}

// Fail each allocation in turn, then throw from each host call in turn, in
// both account modes: a failure result or the injected code, nothing leaked,
// the value intact.
TEST(FaultSweep, EveryValueTypeSurvivesEachFailure) {
  for (const auto& make : EveryType()) {
    for (bool throws : {false, true}) {
      for (bool allocation : {true, false}) {
        for (long n = 0;; ++n) {
          HostTestScope host(throws);
          Value v = make();
          const Bytes before = hosttest::Pack(*v);
          SCOPED_TRACE(testing::Message() << "type " << v->typeCode() << " throws=" << throws
                                          << (allocation ? " allocation " : " call ") << n);
          if (allocation) {
            host.FailAllocationAfter(n);
          } else {
            host.ThrowAfter(HostOp::kAny, n, kCode);
          }
          int code = 0;
          try {
            Exercise(*v);
          } catch (int c) {
            code = c;
          }
          const bool injected = host.InjectedFailures() != 0;
          host.Disarm();
          EXPECT_EQ(code, allocation ? 0 : (injected ? kCode : 0));
          EXPECT_EQ(hosttest::Pack(*v), before);
          v.reset();
          EXPECT_EQ(host.LeakedBlocks(), 0);
          if (!injected) break;
        }
      }
    }
  }
}

}  // namespace
