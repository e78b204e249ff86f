// Tie ranks: where many rows of a group share their key prefix (a packed
// number's double followed by nothing, a text's first characters, a date
// followed by a time cut to its first byte), every comparison between them
// would read both stored rows and call the host, over and over as the sort
// meets them. Before the sort, the rows that share a prefix are put in order
// once, each row read once, and each row's rank among them (the number of
// distinct rows before it) is written beside its prefix, with the prefix's
// exact flag (bit 0) set: the sort's comparisons are then decided by the
// prefixes and ranks alone, equal rows included.
//
// A run of rows equal in every key the prefix holds whole is ordered by a
// second prefix of the keys after those (a packed number is first checked
// equal across the run, a row at a time); other runs, and the ties of the
// second prefix, by the full comparison. A run found out of order keeps no
// flag: its ties take the full way as before. The ranks change no answer of
// the comparison (for an order that is consistent, as every sort needs),
// only where it is found.
//
// Ranking runs only where a sample of the group shows ties, and needs the
// sort's working memory (ReserveRankMemory, taken with the prefixes before
// the sort); without it the prefixes stay as they are.
#pragma once

#include <cstdint>

#include "foundation/tuning.h"
#include "storage/table_impl.h"

namespace tmptbl {

struct PrefixPlan;

// Bit 0 of every stored prefix: set where the position's rank is valid, so
// that equal prefixes are decided by the ranks.
inline constexpr std::uint64_t kPrefixExact = 1;

// The sort's working memory, in 32-bit words a row: the positions in prefix
// order, then two words a row that the radix sort, the run sorts, the
// replayed engine's items and the table's own permutation take in turn.
inline constexpr std::int64_t kRankWordsPerRow = 3;

// Takes the working memory for ranking rows up to `rows`
// (kRankWordsPerRow words a row), unless the table holds enough; without
// memory the table has none, and sorts rank nothing. Host codes from the
// allocator pass on.
void ReserveRankMemory(TempTableImpl* impl, std::int64_t rows);
// Gives the working memory back (the sorting phase is over).
void ReleaseRankMemory(TempTableImpl* impl);

// Ranks the tied prefixes of positions lo..hi (built, in keys[lo..hi]) into
// ranks[lo..hi] as above, when the sample shows ties and the memory is
// there; `plan` is the one the prefixes were built by. True when it ranked.
// Host codes from the comparisons pass on, with keys[lo..hi] then unusable.
// REQUIRES: the table's criteria and directory.
bool RankTies(TempTableImpl* impl, const PrefixPlan& plan, std::uint64_t* keys, std::uint32_t* ranks, TovLong lo,
              TovLong hi);

// What a whole ranking of a group found, for the table's own sort of it
// (order/ranked_sort.h).
enum class GroupOrder : std::uint8_t {
  kUnknown,   // some position has no prefix or no rank: the engine sorts the group
  kInOrder,   // every position has a prefix, each greater than the one before:
              // sorted already, no two rows equal
  kReversed,  // each less than the one before: the reverse of sorted, no two equal
  kRanked,    // every position has its rank among the group's distinct rows
};

// The outcome of RankGroup.
struct GroupRanking {
  GroupOrder order = GroupOrder::kUnknown;
  bool ranked = false;               // runs of tied prefixes were ranked (some may not be)
  bool distinct = false;             // kRanked: no two positions share a rank
  bool twinsIdentical = false;       // kRanked, when watched: positions that share a rank
                                     // hold rows equal in every written byte
  std::uint32_t* sorted = nullptr;   // kRanked: the positions in rank order
                                     // (into the sort's working memory)
};

// Ranks every position of lo..hi, for a sort that will use the ranks to
// order the group itself: no sample decides, and each rank is the number of
// distinct rows of the group before the position's row (so equal rows share
// one, and ranks order the rows as the comparison does). Where the prefixes
// already stand in order, or in reverse order, nothing is ranked. A group
// with a position without prefix, or a run found out of order, gives
// kUnknown (its flags and ranks still as RankTies leaves them). With
// `watchTwins`, rows found equal are checked equal in every written byte too
// (StoredRowsIdentical), while the ranking has them at hand. Host codes pass
// on as from RankTies.
GroupRanking RankGroup(TempTableImpl* impl, const PrefixPlan& plan, std::uint64_t* keys, std::uint32_t* ranks,
                       TovLong lo, TovLong hi, bool watchTwins);

}  // namespace tmptbl
