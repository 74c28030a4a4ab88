// The console driver: reads the scenario stream, runs the solver stages and
// writes one block per scenario. Every fault of the input or the output is
// reported here, once, as one line on standard error, and turns the exit
// status to 1; every block finished before the fault stays on standard output.

#include "console.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tables.h"

static FILE *source, *sink, *diag;  // standard input, output and error, as a rule
static int scenario;                // number of the scenario being read, 0 before the first
static bool failed;                 // an input fault has been reported; nothing more is read
static bool out_failed;             // standard output could not be written; nothing more is written

// ---- reporting -------------------------------------------------------------

// Reports an input fault: what was expected (`what`, with `who` appended when
// it is not 0) and what was found instead.
static void report(const char *what, int who, const char *found) {
  char expected[64];
  if (who)
    std::snprintf(expected, sizeof expected, "%s %d", what, who);
  else
    std::snprintf(expected, sizeof expected, "%s", what);
  if (scenario > 0)
    std::fprintf(diag, "reachmatch: scenario %d: expected the %s, %s\n", scenario, expected, found);
  else
    std::fprintf(diag, "reachmatch: expected the %s, %s\n", expected, found);
  failed = true;
}

// ---- block reader ----------------------------------------------------------

constexpr size_t kChunk = 1 << 16;
constexpr size_t kToken = 32;           // a number is parsed in place when this much is buffered
static unsigned char ibuf[kChunk + 1];  // one byte more for the sentinel
static size_t ipos, ilen;
static bool drained;  // the source has nothing more: end of input or a read error

// Buffers at least `want` unread bytes, or all that the source has left, and
// puts a sentinel (neither digit nor white space) behind them.
static void fill(size_t want) {
  if (ilen - ipos >= want || drained) return;
  std::memmove(ibuf, ibuf + ipos, ilen - ipos);
  ilen -= ipos, ipos = 0;
  size_t got = std::fread(ibuf + ilen, 1, kChunk - ilen, source);
  drained = got < kChunk - ilen;
  ilen += got;
  ibuf[ilen] = '\0';
}

// The next input byte, or EOF at the end of the input or on a read error.
static int next_byte() {
  if (ipos == ilen) fill(1);
  return ipos < ilen ? ibuf[ipos++] : EOF;
}

static bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A token as the user wrote it, shortened and with unprintable bytes escaped,
// so that a message stays one short line whatever the input holds.
static void quote(char *out, const unsigned char *tok, size_t len, size_t total) {
  char *p = out;
  *p++ = '\'';
  for (size_t i = 0; i < len; ++i) {
    if (tok[i] >= 0x20 && tok[i] < 0x7f)
      *p++ = char(tok[i]);
    else
      p += std::snprintf(p, 5, "\\x%02x", tok[i]);
  }
  if (total > len) p += std::snprintf(p, 4, "...");
  *p++ = '\'';
  *p = '\0';
}

// Reads the token at the read position byte by byte, whatever its length,
// and reports it unless it is a 32-bit decimal integer.
static int32_t read_token(const char *what, int who) {
  constexpr size_t kShown = 24;
  unsigned char tok[kShown];
  size_t len = 0;
  int c = next_byte();
  bool negative = c == '-';
  bool digits = false, other = false;
  int64_t value = 0;  // saturates just above the 32-bit range
  if (c == '-' || c == '+') {
    tok[len++] = (unsigned char)c;
    c = next_byte();
  }
  for (; c != EOF && !is_space(c); c = next_byte(), ++len) {
    if (len < kShown) tok[len] = (unsigned char)c;
    if (c >= '0' && c <= '9') {
      digits = true;
      if (value <= INT64_C(1) << 32) value = value * 10 + (c - '0');
    } else {
      other = true;
    }
  }
  if (negative) value = -value;
  if (digits && !other && value >= INT32_MIN && value <= INT32_MAX) return int32_t(value);

  char found[192];
  char shown[kShown * 4 + 8];
  quote(shown, tok, len < kShown ? len : kShown, len);
  std::snprintf(found, sizeof found, "found %s (%s)", shown,
                digits && !other ? "outside the 32-bit range" : "not a decimal integer");
  report(what, who, found);
  return 0;
}

// Reads the next number, described by `what` and `who` for a message. On a
// fault, reports it and returns 0; after a fault, reads nothing and returns 0.
static int32_t ri(const char *what, int who = 0) {
  if (failed) return 0;
  do {
    fill(kToken);
    while (ipos < ilen && is_space(ibuf[ipos])) ++ipos;
  } while (ilen - ipos < kToken && !drained);
  if (ipos == ilen) {
    char found[96];
    if (std::ferror(source))
      std::snprintf(found, sizeof found, "found a read error (%s)", std::strerror(errno));
    else
      std::snprintf(found, sizeof found, "found end of input");
    report(what, who, found);
    return 0;
  }
  // The common token, a sign and at most 10 digits, is parsed in place: it
  // ends within the buffer, before the sentinel at the latest.
  const unsigned char *p = ibuf + ipos;
  bool negative = *p == '-';
  p += *p == '-' || *p == '+';
  const unsigned char *first = p;
  int64_t value = 0;
  while (unsigned(*p - '0') < 10 && p - first < 10) value = value * 10 + (*p++ - '0');
  if (negative) value = -value;
  if (p > first && (is_space(*p) || p == ibuf + ilen) && value >= INT32_MIN && value <= INT32_MAX) {
    ipos = size_t(p - ibuf);
    return int32_t(value);
  }
  return read_token(what, who);  // long, out of range or not a number
}

// Reads a count of agents or targets and checks it fits the tables.
static int32_t read_count(const char *what) {
  int32_t v = ri(what);
  if (failed || (v >= 0 && v <= kMaxCount)) return v;
  char found[64];
  std::snprintf(found, sizeof found, "found %d (%s)", v, v < 0 ? "less than 0" : "more than 3009");
  report(what, 0, found);
  return 0;
}

bool read_scenario(int32_t i) {
  scenario = i;
  t = ri("time budget");
  n = read_count("number of agents");
  for (int j = 1; j <= n; ++j) {
    x[j] = ri("x coordinate of agent", j);
    y[j] = ri("y coordinate of agent", j);
    s[j] = ri("speed of agent", j);
  }
  m = read_count("number of targets");
  for (int k = 1; k <= m; ++k) {
    xx[k] = ri("x coordinate of target", k);
    yy[k] = ri("y coordinate of target", k);
  }
  return !failed;
}

// ---- block writer ----------------------------------------------------------

static char obuf[1 << 16];
static size_t olen;

static void flush_output() {
  if (out_failed) return;
  if (std::fwrite(obuf, 1, olen, sink) != olen || std::fflush(sink) != 0) {
    std::fprintf(diag, "reachmatch: cannot write standard output: %s\n", std::strerror(errno));
    out_failed = true;
  }
  olen = 0;
}

static void put_text(const char *text) {
  while (*text) obuf[olen++] = *text++;
}

static void put_int(int32_t v) {
  char digits[10];
  int len = 0;
  uint32_t mag = v < 0 ? 0u - uint32_t(v) : uint32_t(v);  // exact even for INT32_MIN
  do digits[len++] = char('0' + mag % 10);
  while (mag /= 10);
  if (v < 0) obuf[olen++] = '-';
  while (len) obuf[olen++] = digits[--len];
}

// Writes v and a line feed, as "%d\n" would.
static void pi(int32_t v) {
  put_int(v);
  obuf[olen++] = '\n';
}

// The whole block of one scenario, written only once the scenario is solved,
// so that standard output never ends in half a block.
void write_block(int32_t i) {
  if (olen > sizeof obuf - 64) flush_output();
  put_text("Scenario #");
  put_int(i);
  put_text(":\n");
  pi(res);
  obuf[olen++] = '\n';
}

void open_console(FILE *in, FILE *out, FILE *err) {
  source = in, sink = out, diag = err;
  scenario = 0, failed = out_failed = false;
  ipos = ilen = olen = 0;
  drained = false;
}

int32_t read_scenario_count() { return ri("scenario count"); }

int close_console() {
  flush_output();
  return failed || out_failed ? 1 : 0;
}

int run(void (*solve)(int32_t scenario)) {
  int32_t count = read_scenario_count();
  // 64 bits, so that a count of INT32_MAX cannot wrap the loop.
  for (int64_t i = 1; i <= count && !out_failed; ++i) {
    if (!read_scenario(int32_t(i))) break;
    solve(int32_t(i));
    write_block(int32_t(i));
  }
  return close_console();
}
