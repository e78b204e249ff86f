// Tie ranks: where many rows of a group share their key prefix (a packed
// number's double followed by nothing, a text's first characters), every
// comparison between them would read both stored rows and call the host,
// over and over as the sort meets them. Before the sort, the rows that share
// a prefix are put in order once, by the full comparison, with each row read
// once, and each row's rank among them is written into the low bits of its
// prefix: the sort's comparisons are then decided by the prefixes alone,
// equal rows included.
//
// A ranked prefix is the prefix cut by kRankBits, then the rank (9 bits) and
// the exact flag (bit 0): set when equal ranked prefixes prove the rows equal.
// The rows of a group too large, or with more distinct rows than a rank can
// tell, keep rank 0 and no flag: their ties take the full way as before.
// Different cut prefixes decide as any prefixes do, so the ranks change no
// answer of the comparison (for an order that is consistent, as every sort
// needs), only where it is found.
//
// Ranking runs only where a sample of the group shows ties, and needs the
// sort's working memory (ReserveRankMemory, taken with the prefixes before
// the sort); without it the prefixes stay as they are.
#pragma once

#include <cstdint>

#include "storage/table_impl.h"

namespace tmptbl {

struct PrefixPlan;

inline constexpr unsigned kRankBits = 10;
inline constexpr std::uint64_t kRankField = (std::uint64_t{1} << kRankBits) - 1;
// Bit 0 of every stored prefix: equal prefixes with this bit are equal rows.
inline constexpr std::uint64_t kPrefixExact = 1;

// Groups smaller than this are not ranked: their sort is short anyway.
inline constexpr std::int64_t kRankMinRows = 64;

// Takes the working memory for ranking rows up to `rows` (two 32-bit
// positions a row), unless the table holds enough; without memory the table
// has none, and sorts rank nothing. Host codes from the allocator pass on.
void ReserveRankMemory(TempTableImpl* impl, std::int64_t rows);
// Gives the working memory back (the sorting phase is over).
void ReleaseRankMemory(TempTableImpl* impl);

// Ranks the tied prefixes of positions lo..hi (built, in keys[lo..hi]) as
// above, when the sample shows ties and the memory is there; `plan` is the
// one the prefixes were built by. True when the words are now ranked. Host codes from the full comparison pass on, with
// keys[lo..hi] then unusable. REQUIRES: the table's criteria and directory.
bool RankTies(TempTableImpl* impl, const PrefixPlan& plan, std::uint64_t* keys, TovLong lo, TovLong hi);

}  // namespace tmptbl
