// The plain method as a program, for the benchmark: the same reader and
// writer around the reference build and assignment.
#include <cstdint>
#include <cstdio>

#include "console.h"
#include "reference.h"
#include "tables.h"

int main() {
  open_console(stdin, stdout, stderr);
  int32_t count = read_scenario_count();
  for (int64_t i = 1; i <= count; ++i) {
    if (!read_scenario(int32_t(i))) break;
    reference::build();
    reference::assign();
    res = reference::res;
    write_block(int32_t(i));
  }
  return close_console();
}
