// The table program fuzz target's body: decodes an input into a short
// program over up to three tables, runs it against the library and against
// a plain model, and aborts on the first difference.
//
// Input: a header (account mode, the column types of every table), then
// operations, each an opcode byte and its arguments. Operations are rows of
// one table (kOperations in table_program.cc); an operation that joins the
// library later joins as one more entry there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tmptbl_fuzz {

void RunTableProgram(const std::uint8_t* data, std::size_t size);

}  // namespace tmptbl_fuzz
