// The table program fuzz target's body: decodes an input into a short
// program over up to three tables, runs it against the library and against
// a plain model, and aborts on the first difference.
//
// Input: a header (account mode and answer, whether the host has its
// optional functions, the column types of every table), then operations,
// each an opcode byte and its arguments. Operations are rows of two tables
// in table_program.cc: the first ones (kOperations) by opcode, which keep
// their opcodes so that kept inputs keep their meaning, and the later ones
// (kLaterOperations) behind an escape opcode: thousands of rows from a
// seed, the sort engine's worst order, Search with keys of any type. An
// operation that joins the library later joins the later ones.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tmptbl_fuzz {

void RunTableProgram(const std::uint8_t* data, std::size_t size);

}  // namespace tmptbl_fuzz
