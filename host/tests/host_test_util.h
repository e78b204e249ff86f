// Helpers of the stand-in's tests: packing a value into bytes and back, and
// byte strings written as lists of numbers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "KySqlData.h"

namespace hosttest {

using Bytes = std::vector<unsigned char>;

inline Bytes B(std::initializer_list<int> bytes) {
  Bytes out;
  for (int b : bytes) out.push_back(static_cast<unsigned char>(b));
  return out;
}

// Appends the bytes of a field as it lies in memory (little-endian here).
template <typename T>
Bytes& Append(Bytes& bytes, T field) {
  unsigned char raw[sizeof field];
  std::memcpy(raw, &field, sizeof field);
  bytes.insert(bytes.end(), raw, raw + sizeof field);
  return bytes;
}

// The packed form of `value`; fails the test when packValueTo does not write
// exactly packValueSize bytes.
inline Bytes Pack(const CTovData& value) {
  const TovULong size = value.packValueSize();
  Bytes bytes(size + 8, 0xEE);
  CTovObjPack pack;
  pack.setBuffer(bytes.data(), size);
  const TovULong written = value.packValueTo(pack);
  EXPECT_EQ(written, size);
  EXPECT_EQ(pack.position(), size);
  bytes.resize(written);
  return bytes;
}

// Unpacks `bytes` into `value`, through a pack whose capacity is exactly the
// bytes given; `used` gets how many were read.
inline ETovBoolean Unpack(CTovData& value, const Bytes& bytes, std::size_t* used = nullptr) {
  Bytes copy = bytes;
  CTovObjPack pack;
  pack.setBuffer(copy.data(), copy.size());
  const ETovBoolean ok = value.unpackValueFrom(pack);
  if (used != nullptr) *used = pack.position();
  return ok;
}

using Value = std::unique_ptr<CTovData>;

// A CTovTime with a zone, for the tables.
inline CTovTime TimeWithZone(double timeOfDay, double zone, TovULong sign) {
  CTovTime t(timeOfDay);
  EXPECT_EQ(t.setZone(zone, sign), eTovTrue);
  return t;
}

}  // namespace hosttest
