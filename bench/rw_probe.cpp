// The read-and-write probe: parses the scenario stream on standard input
// with no checks at all and writes every scenario's block with a count of 0.
// It is what reading and writing the stream costs at the least; reachmatch's
// reader and writer, which check every number and hand each block on as
// soon as it is done, are measured against it.
#include <unistd.h>

#include <cstdint>
#include <string_view>

static unsigned char ibuf[1 << 16];
static size_t ipos, ilen;

// The next input byte, or -1 at the end of the input or on a read error.
static int get() {
  if (ipos == ilen) {
    ssize_t got = read(0, ibuf, sizeof ibuf);
    if (got <= 0) return -1;
    ilen = size_t(got), ipos = 0;
  }
  return ibuf[ipos++];
}

// The next number: skips whatever cannot start one, takes a sign and the
// digits; no range, no end, no junk is checked.
static int32_t number() {
  int c = get();
  while (c != -1 && c != '-' && c != '+' && unsigned(c - '0') > 9) c = get();
  bool negative = c == '-';
  if (c == '-' || c == '+') c = get();
  uint32_t v = 0;
  for (; unsigned(c - '0') < 10; c = get()) v = v * 10 + unsigned(c - '0');
  return int32_t(negative ? 0u - v : v);
}

static char obuf[1 << 16];
static size_t olen;

static void flush() {
  for (size_t done = 0; done < olen;) {
    ssize_t put = write(1, obuf + done, olen - done);
    if (put <= 0) _exit(1);
    done += size_t(put);
  }
  olen = 0;
}

static void put_text(std::string_view text) {
  text.copy(obuf + olen, text.size());
  olen += text.size();
}

static void put_uint(uint32_t v) {
  char digits[10];
  int len = 0;
  do digits[len++] = char('0' + v % 10);
  while (v /= 10);
  while (len) obuf[olen++] = digits[--len];
}

static void block(uint32_t i) {
  if (olen > sizeof obuf - 64) flush();
  put_text("Scenario #");
  put_uint(i);
  put_text(":\n0\n\n");
}

int main() {
  int32_t count = number();
  for (int32_t i = 1; i <= count; ++i) {
    number();  // budget
    int32_t n = number();
    for (int32_t j = 0; j < 3 * n; ++j) number();
    int32_t m = number();
    for (int32_t k = 0; k < 2 * m; ++k) number();
    block(uint32_t(i));
  }
  flush();
  return 0;
}
