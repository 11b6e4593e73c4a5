// Names of fields and memory variables as xBase takes them.
#pragma once
#include <string_view>

constexpr int kXbaseNameChars = 10;

// A letter, then letters, digits and '_', at most 10 in all: a name that no
// program can read as anything but a name.
bool is_xbase_name(std::string_view name);
