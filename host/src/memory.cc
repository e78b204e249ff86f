// The host allocator. Each block carries a 16-byte header in front of it that
// holds its size, so that live bytes can be counted and a block freed twice
// or not from here is caught. The block itself follows the header and is
// aligned to alignof(std::max_align_t).
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "KySqlData.h"
#include "host_controls.h"

namespace {

constexpr std::size_t kHeaderBytes = alignof(std::max_align_t) > 16 ? alignof(std::max_align_t) : 16;
constexpr std::size_t kLiveMagic = 0x4B5953514C4D454DULL;  // "KYSQLMEM"
constexpr std::size_t kFreedMagic = 0x4B595351465245EEULL;

struct BlockHeader {
  std::size_t size;
  std::size_t magic;
};
static_assert(sizeof(BlockHeader) <= kHeaderBytes);

[[noreturn]] void CorruptFree(const void* block) {
  std::fprintf(stderr, "KySqlData: TovMemoryFree(%p): not a live block\n", block);
  std::abort();
}

// The allocation itself, without the throw hook: operator new must not throw.
void* Allocate(std::size_t size) noexcept {
  if (kysql::HostAllocationFails()) return nullptr;
  if (size > SIZE_MAX - kHeaderBytes) return nullptr;
  void* raw = std::malloc(kHeaderBytes + size);
  if (raw == nullptr) return nullptr;
  auto* header = static_cast<BlockHeader*>(raw);
  header->size = size;
  header->magic = kLiveMagic;
  unsigned char* block = static_cast<unsigned char*>(raw) + kHeaderBytes;
  if (kysql::g_controls.poison) std::memset(block, kysql::kPoisonByte, size);
  ++kysql::g_controls.liveBlocks;
  kysql::g_controls.liveBytes += size;
  return block;
}

}  // namespace

void* TovMemoryMalloc(std::size_t size) {
  kysql::HostEnter(HostOp::kMalloc);
  return Allocate(size);
}

void TovMemoryFree(void* block) noexcept {
  if (block == nullptr) return;
  auto* header = reinterpret_cast<BlockHeader*>(static_cast<unsigned char*>(block) - kHeaderBytes);
  if (header->magic != kLiveMagic) CorruptFree(block);
  header->magic = kFreedMagic;
  --kysql::g_controls.liveBlocks;
  kysql::g_controls.liveBytes -= header->size;
  std::free(header);
}

void* CTovObject::operator new(std::size_t size) noexcept {
  ++kysql::g_controls.calls[static_cast<int>(HostOp::kMalloc)];
  return Allocate(size);
}

void* CTovObject::operator new[](std::size_t size) noexcept {
  ++kysql::g_controls.calls[static_cast<int>(HostOp::kMalloc)];
  return Allocate(size);
}

void CTovObject::operator delete(void* block) noexcept { TovMemoryFree(block); }

void CTovObject::operator delete[](void* block) noexcept { TovMemoryFree(block); }
