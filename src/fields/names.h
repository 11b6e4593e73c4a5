// Names of fields and memory variables as xBase takes them.
#pragma once
#include <string_view>

constexpr int kXbaseNameChars = 10;

// A letter, then letters, digits and '_', at most 10 in all: a name that no
// program can read as anything but a name.
bool is_xbase_name(std::string_view name);

// A name a DBF table may give its field: at most 10 bytes, none a control
// byte or DEL, blanks only inside (dBASE 7 allows them, and punctuation;
// older tables national letters and, in dBASE II, colons). The programs never
// write such a name as it is: they make an identifier of it, or quote it.
bool is_dbf_field_name(std::string_view name);
