// The clauses a user types (VALID, the bounds of a RANGE) are code of the
// program and stay as typed, with one exception: a form edits copies of its
// database fields, so a clause that names one of them (CUSTNO, CUST->CUSTNO,
// FIELD->CUSTNO) must test the copy being edited, not the record.
#pragma once
#include <functional>
#include <optional>
#include <string>

namespace codegen {

// What a name in a clause stands for: `alias` is empty for a bare name and
// "FIELD" for FIELD->NAME (both in upper case, as is `name`); nullopt leaves
// the text as typed.
using ClauseNames = std::function<std::optional<std::string>(const std::string& alias, const std::string& name)>;

// The clause with each name that `names` resolves replaced. Strings, macros
// (&NAME), function calls, methods (:NAME) and the logical operators are left
// as they are.
std::string rewrite_clause(const std::string& clause, const ClauseNames& names);

}  // namespace codegen
