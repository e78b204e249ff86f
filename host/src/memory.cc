// The host allocator. Each block carries a 16-byte header in front of it that
// holds its size, so that live bytes can be counted and a block freed twice
// or not from here is caught. The block itself follows the header and is
// aligned to alignof(std::max_align_t). A block may be given back on another
// thread than the one that took it: the process's live counts are atomic,
// and each thread's own counts say what it took and gave back itself.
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
  kysql::HostControls& controls = kysql::t_controls;
  if (controls.poison) std::memset(block, kysql::kPoisonByte, size);
  ++controls.blocks;
  controls.bytes += size;
  kysql::g_process.liveBlocks.fetch_add(1, std::memory_order_relaxed);
  kysql::g_process.liveBytes.fetch_add(size, std::memory_order_relaxed);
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
  kysql::HostControls& controls = kysql::t_controls;
  --controls.blocks;
  controls.bytes -= header->size;
  kysql::g_process.liveBlocks.fetch_sub(1, std::memory_order_relaxed);
  kysql::g_process.liveBytes.fetch_sub(header->size, std::memory_order_relaxed);
  std::free(header);
}

void* CTovObject::operator new(std::size_t size) noexcept {
  kysql::CountCall(HostOp::kMalloc);
  return Allocate(size);
}

void* CTovObject::operator new[](std::size_t size) noexcept {
  kysql::CountCall(HostOp::kMalloc);
  return Allocate(size);
}

void CTovObject::operator delete(void* block) noexcept { TovMemoryFree(block); }

void CTovObject::operator delete[](void* block) noexcept { TovMemoryFree(block); }
