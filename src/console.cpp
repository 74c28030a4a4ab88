// The console driver: reads the scenario stream, runs the solver stages and
// writes one block per scenario. Every fault of the input or the output is
// reported here, once, as one line on standard error, and turns the exit
// status to 1; every block finished before the fault stays on standard output.
//
// The driver behaves in a live pipe: each read takes what the source has,
// and the next comes only when a number cannot be decided without more;
// before a read that may wait, every finished block goes out; and reading
// stops at the last number of the last counted scenario. A descriptor left
// non-blocking by whoever started the program is waited for with poll(), as
// a blocking one would wait by itself.

#include "console.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tables.h"

static int source, sink, diag;  // standard input, output and error, as a rule
static bool source_waits;       // a read may wait for a writer: a pipe, a terminal
static bool source_seekable;    // a regular file: unread bytes are given back at the end
static bool sink_seekable;      // a regular file: a failed write is cut back to whole blocks
static int scenario;            // number of the scenario being read, 0 before the first
static bool failed;             // an input fault has been reported; nothing more is read
static bool out_failed;         // standard output could not be written; nothing more is written

static void flush_output();
static bool output_queued();

// ---- descriptors ----------------------------------------------------------

// Waits until fd is ready for `events` (POLLIN or POLLOUT): what a
// non-blocking descriptor that has answered EAGAIN needs before the call is
// tried again, without spinning.
static void await(int fd, short events) {
  pollfd ready{fd, events, 0};
  while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
  }
}

// Writes buf[0, len) to fd, waiting whenever fd takes no more for now; the
// number of bytes written, all of them unless a write failed, in which case
// *error is its errno (EIO for a write of nothing, which would repeat for
// ever).
static size_t write_all(int fd, const char *buf, size_t len, int *error) {
  size_t done = 0;
  *error = 0;
  while (done < len) {
    ssize_t put = write(fd, buf + done, len - done);
    if (put > 0) {
      done += size_t(put);
    } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      await(fd, POLLOUT);
    } else if (put == 0 || errno != EINTR) {
      *error = put < 0 ? errno : EIO;
      break;
    }
  }
  return done;
}

// ---- reporting -------------------------------------------------------------

// Writes one whole line of diagnostics in one call; a failure is not
// reported, there being nowhere left to tell.
static void say(const char *line) {
  int error;
  (void)write_all(diag, line, std::strlen(line), &error);
}

// The message of an input fault: what was expected (`what`, with `who`
// appended when it is not 0), in which scenario, and what was found instead.
static void fault_line(char *line, size_t size, const char *what, int who, const char *found) {
  char expected[64];
  if (who)
    std::snprintf(expected, sizeof expected, "%s %d", what, who);
  else
    std::snprintf(expected, sizeof expected, "%s", what);
  if (scenario > 0)
    std::snprintf(line, size, "reachmatch: scenario %d: expected the %s, %s\n", scenario, expected,
                  found);
  else
    std::snprintf(line, size, "reachmatch: expected the %s, %s\n", expected, found);
}

static void give_back(bool after_number);

// Ends the reading at an input fault: nothing more is read, and unread input
// goes back (after_number: the fault is found in a number read whole).
static void stop_reading(bool after_number) {
  failed = true;
  give_back(after_number);
}

// Reports an input fault (see fault_line). The finished blocks go out first,
// so that where both streams meet the message follows them; if that fails,
// the write error is the one line reported.
static void report(const char *what, int who, const char *found, bool after_number = false) {
  stop_reading(after_number);
  flush_output();
  if (out_failed) return;
  char line[320];
  fault_line(line, sizeof line, what, who, found);
  say(line);
}

// ---- block reader ----------------------------------------------------------

constexpr size_t kChunk = 1 << 16;
// One byte more for the sentinel. The byte after a digit is looked at only
// once the digit is known to lie before the sentinel, so no read passes it.
static unsigned char ibuf[kChunk + 1];
static size_t ipos, ilen;  // ibuf[ilen] is 0: neither digit nor white space
static bool at_end;        // the source has ended or failed; it is not read again
static int read_error;     // errno of the failed read, 0 at a plain end

// Empties the buffer, leaving only the sentinel.
static void clear_input() {
  ipos = ilen = 0;
  ibuf[0] = 0;
}

// Refills the empty buffer with what the source has, up to a chunk; on a
// non-blocking source that has nothing yet, waits for it. At the end of the
// source or on a read error, leaves the buffer empty and reads no more.
static void refill() {
  clear_input();
  if (at_end) return;
  ssize_t got;
  while ((got = read(source, ibuf, kChunk)) < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK)
      await(source, POLLIN);
    else if (errno != EINTR)
      break;
  }
  if (got <= 0) {
    at_end = true;
    read_error = got < 0 ? errno : 0;
    return;
  }
  ilen = size_t(got);
  ibuf[ilen] = 0;
}

// Whether a read of the source may wait: it is a pipe or a terminal and
// poll() does not find it ready at this moment.
static bool input_may_wait() {
  pollfd ready{source, POLLIN, 0};
  return source_waits && poll(&ready, 1, 0) != 1;
}

// The next input, once the buffer is used up. A writer of the input may be
// waiting for the finished blocks before it writes more, so they go out
// before a read that may wait; once they cannot, nothing more is read.
static void next_input() {
  if (!at_end && output_queued() && input_may_wait()) flush_output();
  if (out_failed) {
    clear_input();
    at_end = true;
    return;
  }
  refill();
}

// Gives the bytes read but not used back to a regular file, so that the next
// reader of the same input starts right after the last token read, as after
// `head`; after_number when that token is a number read whole, whose
// white-space byte, taken with it, goes back too. Nothing is reported: the
// program's own result does not depend on it.
static void give_back(bool after_number) {
  size_t unread = ilen - ipos + size_t(after_number && ilen > 0);
  if (source_seekable && unread > 0) (void)lseek(source, -off_t(unread), SEEK_CUR);
  clear_input();
}

// The byte at the read position, refilling the buffer when it is used up;
// EOF at the end of the input or on a read error.
static int peek_byte() {
  if (ipos == ilen) next_input();
  return ipos < ilen ? ibuf[ipos] : EOF;
}

// Space, \t, \n, \v, \f and \r, found by one load from a table of bytes:
// one branch, however the input mixes them. EOF reads as byte 255, not
// white space.
constexpr std::array<bool, 256> kSpaces = [] {
  std::array<bool, 256> spaces{};
  for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) spaces[c] = true;
  return spaces;
}();
static bool is_space(int c) { return kSpaces[unsigned(c) & 0xff]; }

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

// Reports the token of len bytes (the first `kept` of them in tok) that is
// not a 32-bit decimal integer.
static void report_token(const char *what, int who, const unsigned char *tok, size_t kept,
                         size_t len, bool number) {
  char shown[24 * 4 + 8], found[192];
  quote(shown, tok, kept, len);
  std::snprintf(found, sizeof found, "found %s (%s)", shown,
                number ? "outside the 32-bit range" : "not a decimal integer");
  report(what, who, found);
}

// Reports the end of the input, or a read error, where a number was expected.
static void report_end(const char *what, int who) {
  char found[96];
  if (read_error)
    std::snprintf(found, sizeof found, "found a read error (%s)", std::strerror(read_error));
  else
    std::snprintf(found, sizeof found, "found end of input");
  report(what, who, found);
}

// Reads the token at the read position byte by byte, across refills and
// whatever its length, up to the white space or the end of input that ends
// it, and reports it unless it is a 32-bit decimal integer. A token cut by a
// read error is reported as that error, whatever its bytes so far. A number
// takes its white-space byte too, as on the fast paths.
static int32_t read_token(const char *what, int who) {
  constexpr size_t kShown = 24;
  unsigned char tok[kShown];
  size_t len = 0;
  bool digits = false, other = false;
  int64_t value = 0;  // saturates just above the 32-bit range
  int c = peek_byte();
  bool negative = c == '-';
  for (; c != EOF && !is_space(c); ++ipos, c = peek_byte(), ++len) {
    if (len < kShown) tok[len] = (unsigned char)c;
    if (len == 0 && (c == '-' || c == '+')) continue;
    if (c >= '0' && c <= '9') {
      digits = true;
      if (value <= INT64_C(1) << 32) value = value * 10 + (c - '0');
    } else {
      other = true;
    }
  }
  if (c == EOF && read_error) {  // the token may go on past the failed read
    report_end(what, who);
    return 0;
  }
  if (negative) value = -value;
  if (digits && !other && value >= INT32_MIN && value <= INT32_MAX) {
    ipos += c != EOF;
    return int32_t(value);
  }
  report_token(what, who, tok, len < kShown ? len : kShown, len, digits && !other);
  return 0;
}

// The reader's slow path: white space up to the end of the buffer, a token
// that runs into it, anything that is not a plain 32-bit number, the end of
// the input. Reads nothing after a fault. Kept out of line, so that the
// fast path stays a short leaf.
[[gnu::noinline]] static int32_t slow_number(const char *what, int who) {
  if (failed || out_failed) return 0;
  int c;
  while ((c = peek_byte()) != EOF && is_space(c)) ++ipos;
  if (c != EOF) return read_token(what, who);
  report_end(what, who);
  return 0;
}

// Reads the next number, described by `what` and `who` for a message. On a
// fault, reports it and returns 0; after a fault, reads nothing and returns 0.
//
// The common token is parsed in place: a sign, digits, then a white-space
// byte within the buffer, which is taken too, so that the next number
// starts at once on the usual single separator. Where a place usually
// holds one digit (kDigitFirst: the budget and the counts), a digit by
// itself is tried first. The sentinel stops every scan at the end of the
// buffer; a token that reaches it may go on in the next read, so it takes
// the slow path, as does anything else. Inlined at every use, so that each
// place that reads numbers predicts its own lengths, with the slow path out
// of line, so that a plain number costs no call.
constexpr uint64_t kAbove = uint64_t(1) << 32;  // any value above the 32-bit range
template <bool kDigitFirst = false>
[[gnu::always_inline]] static inline int32_t ri(const char *what, int who = 0) {
  const unsigned char *p = ibuf + ipos;
  while (is_space(*p)) ++p;
  if (kDigitFirst && unsigned(p[0] - '0') < 10 && is_space(p[1])) {
    ipos = size_t(p + 2 - ibuf);
    return p[0] - '0';
  }
  const unsigned char *start = p;
  bool negative = *p == '-';
  p += negative | (*p == '+');
  const unsigned char *digits = p;
  uint64_t value = 0;  // saturates: leading zeros cost nothing, a long number is too large
  for (; unsigned(*p - '0') < 10; ++p) {
    value = value * 10 + unsigned(*p - '0');
    if (value > kAbove) value = kAbove;
  }
  if (p > digits && is_space(*p) && value <= uint64_t(INT32_MAX) + negative) [[likely]] {
    ipos = size_t(p + 1 - ibuf);
    return int32_t(negative ? -int64_t(value) : int64_t(value));
  }
  ipos = size_t(start - ibuf);
  return slow_number(what, who);
}

// Reports a count of agents or targets that does not fit the tables; out of
// line, like the slow path.
[[gnu::noinline]] static void report_count(const char *what, int32_t v) {
  char found[64];
  if (v < 0)
    std::snprintf(found, sizeof found, "found %d (less than 0)", v);
  else
    std::snprintf(found, sizeof found, "found %d (more than %d)", v, kMaxCount);
  report(what, 0, found, true);
}

// Reads a count of agents or targets and checks it fits the tables.
[[gnu::always_inline]] static inline int32_t read_count(const char *what) {
  int32_t v = ri<true>(what);
  if (failed) return 0;
  if (v >= 0 && v <= kMaxCount) return v;
  report_count(what, v);
  return 0;
}

bool read_scenario(int32_t i) {
  scenario = i;
  t = ri<true>("time budget");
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
  return !failed && !out_failed;
}

// ---- block writer ----------------------------------------------------------

static char obuf[1 << 16];  // whole blocks only
static size_t olen;

// Length of the longest start of obuf[0, len) made of whole blocks: a block
// ends in its only empty line.
static size_t whole_blocks(size_t len) {
  while (len >= 2 && !(obuf[len - 1] == '\n' && obuf[len - 2] == '\n')) --len;
  return len >= 2 ? len : 0;
}

// After a write into a regular file stopped `written` bytes into obuf, cuts
// the file back to the end of the last whole block, so that no reader ever
// finds half a block. The offset after the write marks the end of what was
// written, in append mode too; it is moved back with the end, so that a
// later writer sharing it leaves no hole.
static void cut_partial_block(size_t written) {
  off_t extra = off_t(written - whole_blocks(written));
  if (!sink_seekable || extra == 0) return;
  off_t end = lseek(sink, 0, SEEK_CUR);
  if (end < extra || ftruncate(sink, end - extra) != 0) return;
  (void)lseek(sink, end - extra, SEEK_SET);
}

static bool output_queued() { return olen > 0; }

// Writes the queued blocks; on a failure, cuts a partial block back where it
// can and reports the error once. Nothing is written after a failure.
static void flush_output() {
  int error = 0;
  size_t done = out_failed ? 0 : write_all(sink, obuf, olen, &error);
  olen = 0;
  if (error == 0) return;
  cut_partial_block(done);
  char line[128];
  std::snprintf(line, sizeof line, "reachmatch: cannot write standard output: %s\n",
                std::strerror(error));
  say(line);
  out_failed = true;
}

// Queues v in decimal, with a minus sign when negative.
static void pi(int32_t v) {
  if (v >= 0 && v < 10) {  // the commonest count, in batches of small scenarios
    obuf[olen++] = char('0' + v);
    return;
  }
  char digits[10];
  int len = 0;
  uint32_t mag = v < 0 ? 0u - uint32_t(v) : uint32_t(v);  // exact even for INT32_MIN
  do digits[len++] = char('0' + mag % 10);
  while (mag /= 10);
  if (v < 0) obuf[olen++] = '-';
  while (len) obuf[olen++] = digits[--len];
}

// The first line of the next block, "Scenario #i:\n", kept as text: the
// next one is then a decimal increment rather than a conversion. It is
// stepped right after it is copied, so that its bytes are settled long
// before the next copy reads them all at once.
static char head[32];
static size_t head_len;
static int64_t head_of;  // the scenario number in head, from 1; one past INT32_MAX at most

static void set_head(int64_t i) {
  head_len = size_t(std::snprintf(head, sizeof head, "Scenario #%lld:\n", (long long)i));
  head_of = i;
}

static void step_head() {
  char *d = head + head_len - 3;  // the last digit, before ":\n"
  while (*d == '9') *d-- = '0';
  if (*d == '#') {
    set_head(head_of + 1);  // one digit more
    return;
  }
  ++*d;
  ++head_of;
}

// The whole block of one scenario, queued only once the scenario is solved,
// so that standard output never ends in half a block.
void write_block([[maybe_unused]] int32_t i) {
  assert(i == head_of);
  if (olen > sizeof obuf - 64) flush_output();
  std::memcpy(obuf + olen, head, sizeof head);  // a fixed size, a few moves; head_len bytes count
  olen += head_len;
  step_head();
  pi(res);
  obuf[olen++] = '\n';
  obuf[olen++] = '\n';
}

void send_blocks() {
  if (source_waits) flush_output();
}

// ---- the driver ------------------------------------------------------------

static bool is_regular(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

void open_console(int in, int out, int err) {
  source = in, sink = out, diag = err;
  source_seekable = is_regular(in);
  source_waits = !source_seekable;
  sink_seekable = is_regular(out);
  scenario = 0, failed = out_failed = false;
  clear_input();
  at_end = false, read_error = 0;
  olen = 0;
  set_head(1);
}

int32_t read_scenario_count() { return ri("scenario count"); }

int close_console() {
  flush_output();
  give_back(true);  // the last token read is a number, unless a fault gave back already
  return failed || out_failed ? 1 : 0;
}
