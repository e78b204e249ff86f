// CTovObject's default operations (a bare object has nothing to copy or pack)
// and CTovObjPack, the position over a buffer that packed forms move through.
#include <cstring>

#include "KySqlData.h"
#include "host_controls.h"

// Supplies base-class answers that mean nothing was done: null from duplicate, 0 bytes packed,
// eTovFalse from unpacking. The pack half copies bytes between callers and a bounded buffer;
// putBytes and getBytes share one position, which advances only on success.
CTovObject::~CTovObject() = default;

CTovObject* CTovObject::duplicate() const {
  kysql::HostEnter(HostOp::kDuplicate);
  return nullptr;
}

void CTovObject::Clear() { kysql::HostEnter(HostOp::kSetNull); }

TovULong CTovObject::packSize() const {
  kysql::HostEnter(HostOp::kPackSize);
  return 0;
}

TovULong CTovObject::packTo(CTovObjPack&) const {
  kysql::HostEnter(HostOp::kPackTo);
  return 0;
}

ETovBoolean CTovObject::unpackFrom(CTovObjPack&) {
  kysql::HostEnter(HostOp::kUnpackFrom);
  return eTovFalse;
}

TovULong CTovObject::packValueSize() const {
  kysql::HostEnter(HostOp::kPackSize);
  return 0;
}

TovULong CTovObject::packValueTo(CTovObjPack&) const {
  kysql::HostEnter(HostOp::kPackTo);
  return 0;
}

ETovBoolean CTovObject::unpackValueFrom(CTovObjPack&) {
  kysql::HostEnter(HostOp::kUnpackFrom);
  return eTovFalse;
}

ETovBoolean CTovObjPack::putBytes(const void* source, std::size_t count) {
  if (buffer_ == nullptr || (source == nullptr && count != 0)) return eTovFalse;
  // Compares with the room left instead of adding count to the position, which could overflow.
  // With capacity 10 and position 8, a count of 3 exceeds 2 and nothing is written.
  if (count > capacity_ - position_) return eTovFalse;
  if (count != 0) std::memcpy(buffer_ + position_, source, count);
  position_ += count;
  return eTovTrue;
}

ETovBoolean CTovObjPack::getBytes(void* destination, std::size_t count) {
  if (buffer_ == nullptr || (destination == nullptr && count != 0)) return eTovFalse;
  if (count > capacity_ - position_) return eTovFalse;
  // A zero count skips memcpy, which must not be given a null pointer even for no bytes.
  if (count != 0) std::memcpy(destination, buffer_ + position_, count);
  position_ += count;
  return eTovTrue;
}
