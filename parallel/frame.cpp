// reachmatch-frame: the front of reachmatch-parallel. Reads the batch on
// standard input with the program's own reader, so that every number, count
// and fault is read by the same rules and a fault names its scenario by its
// number in the whole batch. Small scenarios at the start of the batch are
// solved here at once, as no job could solve them faster than they are read;
// from the first larger one on, every scenario goes into a chunk file for a
// job. Holds one scenario at a time and at most `limit` chunks on disk.
//
//   reachmatch-frame DIR SLOTS CHUNK
//
// DIR (made here or by the renumberer, whichever starts first) holds the
// fifos `head` (counts solved here, one a line, for the renumberer) and
// `acks` (a byte from the renumberer for each chunk it has used), the chunk
// files, named by the number of their first scenario, `fault`, the message
// of a fault, for the renumberer to write after the blocks before it, and
// `total`, the number of scenarios handed on, written last. Each chunk goes
// to standard output as "FIRST COUNT" once its file is whole. SLOTS is the
// number of job slots, 0 for the cores available here; CHUNK the number of
// scenarios a chunk, or 0 for chunks sized by their work, after the small
// scenarios of the start. Exit status: 0, 1 after a fault, 3 when the
// renumberer or the job runner has gone.

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "meet.h"
#include "solver.h"
#include "tables.h"

// A scenario of at most this many agent-target pairs costs less to solve
// than to write out and read again.
constexpr int64_t kSmallPairs = 1024;
// Work the first chunks sized by work hold, in pairs: about 40 ms of solving
// on a current core; a number read and written costs about as much as 16
// pairs, and a scenario as 64 more. Each job costs parallel about 10 ms, one
// job after another, so chunks double in size after every round of one chunk
// a job slot: a batch of any length takes few rounds, and the last round
// still keeps every slot busy. Their size on disk bounds them too.
constexpr int64_t kChunkWork = int64_t(150) << 20;
constexpr int kDoublings = 6;
constexpr int64_t kLeastWork = kChunkWork / 2;  // a chunk at the end of a regular file
constexpr int64_t kChunkBytes = int64_t(16) << 20;

static const char *dir;
static int64_t slots;        // job slots
static int64_t limit;        // chunks announced and not yet acknowledged, at most
static int64_t fixed_count;  // scenarios a chunk, 0: by work
static int head_fd, ack_fd, fault_fd;
static int64_t announced, acknowledged;
static int64_t handed;           // scenarios solved here or in announced chunks
static int64_t input_size = -1;  // of a regular file on standard input
static bool gone;                // the renumberer or the job runner has gone
static bool broken;              // a chunk could not be written (reported)

// ---- output of counts solved here --------------------------------------------

static char hbuf[1 << 16];
static size_t hlen;

// Writes all of buf to fd; false on a failure.
static bool write_all(int fd, const char *buf, size_t len) {
  while (len > 0) {
    ssize_t put = write(fd, buf, len);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    buf += put, len -= size_t(put);
  }
  return true;
}

static void flush_head() {
  if (!gone && !write_all(head_fd, hbuf, hlen)) gone = true;
  hlen = 0;
}

// Queues one count, res of a scenario solved here: 0 to kMaxCount.
static void put_head(int32_t count) {
  if (hlen > sizeof hbuf - 16) flush_head();
  char digits[12];
  int len = 0;
  do digits[len++] = char('0' + count % 10);
  while (count /= 10);
  while (len) hbuf[hlen++] = digits[--len];
  hbuf[hlen++] = '\n';
  ++handed;
}

// The counts solved here end at the first chunk: the renumberer then turns
// to the jobs' output.
static void end_head() {
  if (head_fd < 0) return;
  flush_head();
  close(head_fd);
  head_fd = -1;
}

// ---- chunk files ---------------------------------------------------------------

constexpr size_t kHeader = 12;  // room for a count, blanks and a line feed, filled in last
static char cbuf[1 << 20];
static size_t clen;
static int chunk_fd = -1;
static int64_t chunk_first, chunk_count, chunk_work, chunk_bytes;

// Reports a chunk that cannot be written; the batch stops there.
static void report_chunk(const char *what) {
  broken = true;
  char line[256];
  std::snprintf(line, sizeof line, "reachmatch-parallel: cannot %s a chunk: %s\n", what,
                std::strerror(errno));
  (void)write_all(fault_fd, line, std::strlen(line));
}

static bool flush_chunk() {
  bool ok = write_all(chunk_fd, cbuf, clen);
  chunk_bytes += int64_t(clen);
  clen = 0;
  if (!ok) report_chunk("write");
  return ok;
}

// Waits until one more chunk may be on disk: the renumberer gives a byte back
// for every chunk it has used, and the end of its fifo means it has gone.
static bool wait_for_room() {
  while (!gone && announced - acknowledged >= limit) {
    char acks[256];
    ssize_t got = read(ack_fd, acks, sizeof acks);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) gone = true;
    if (got > 0) acknowledged += got;
  }
  return !gone;
}

static bool open_chunk(int64_t first) {
  if (!wait_for_room()) return false;
  char path[4096], name[24];
  std::snprintf(name, sizeof name, "%lld", (long long)first);
  path_in(path, sizeof path, dir, name);
  chunk_fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (chunk_fd < 0) {
    report_chunk("create");
    return false;
  }
  chunk_first = first, chunk_count = chunk_work = chunk_bytes = 0;
  std::memset(cbuf, ' ', kHeader);
  cbuf[kHeader - 1] = '\n';
  clen = kHeader;
  return true;
}

// Writes the scenario count over the blank header, closes the file and hands
// the chunk on.
static bool close_chunk() {
  if (chunk_fd < 0) return true;
  bool ok = flush_chunk();
  char count[kHeader];
  int len = std::snprintf(count, sizeof count, "%lld", (long long)chunk_count);
  if (ok && pwrite(chunk_fd, count, size_t(len), 0) != len) {
    report_chunk("write");
    ok = false;
  }
  close(chunk_fd);
  chunk_fd = -1;
  if (!ok || chunk_count == 0) return ok;
  char line[64];
  len = std::snprintf(line, sizeof line, "%lld %lld\n", (long long)chunk_first,
                      (long long)chunk_count);
  if (!write_all(STDOUT_FILENO, line, size_t(len))) {
    gone = true;
    return false;
  }
  ++announced;
  handed += chunk_count;
  return true;
}

// Appends v and a separator.
static void put_number(int32_t v, char separator) {
  char digits[12];
  int len = 0;
  uint32_t mag = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
  do digits[len++] = char('0' + mag % 10);
  while (mag /= 10);
  char *p = cbuf + clen;
  if (v < 0) *p++ = '-';
  while (len) *p++ = digits[--len];
  *p++ = separator;
  clen = size_t(p - cbuf);
}

// Room for one more agent or target line, and then some.
static bool make_room() { return clen <= sizeof cbuf - 64 || flush_chunk(); }

// Appends the scenario in the input tables to the open chunk.
static bool put_scenario() {
  if (!make_room()) return false;
  put_number(t, '\n');
  put_number(n, '\n');
  for (int j = 1; j <= n; ++j) {
    if (!make_room()) return false;
    put_number(x[j], ' ');
    put_number(y[j], ' ');
    put_number(s[j], '\n');
  }
  put_number(m, '\n');
  for (int k = 1; k <= m; ++k) {
    if (!make_room()) return false;
    put_number(xx[k], ' ');
    put_number(yy[k], '\n');
  }
  ++chunk_count;
  chunk_work += int64_t(n) * m + 16 * (3 * n + 2 * m) + 64;
  return true;
}

// Bytes of a regular file on standard input not yet read, -1 from anything
// else; the reader's buffer ahead of it counts as read.
static int64_t bytes_left() {
  if (input_size < 0) return -1;
  off_t at = lseek(STDIN_FILENO, 0, SEEK_CUR);
  return at < 0 ? -1 : std::max<int64_t>(input_size - at, 0);
}

static bool chunk_full() {
  if (fixed_count > 0) return chunk_count >= fixed_count;
  int64_t bytes = chunk_bytes + int64_t(clen);
  if (bytes >= kChunkBytes) return true;
  if (chunk_work < kLeastWork) return false;
  int64_t round = announced / slots;
  int64_t work = kChunkWork << std::min<int64_t>(round, kDoublings);
  // From a regular file the rest of the batch is known, roughly: a chunk
  // takes no more than a slot's share of it, so that the last ones shrink
  // and every slot finishes at about the same time.
  int64_t left = bytes_left();
  if (left >= 0 && slots > 1)
    work = std::min(work, std::max(left / bytes * chunk_work / slots, kLeastWork));
  return chunk_work >= work;
}

// Hands scenario i, read into the tables, to a chunk.
static bool hand_on(int64_t i) {
  if (chunk_fd < 0 && !open_chunk(i)) return false;
  if (!put_scenario()) return false;
  return !chunk_full() || close_chunk();
}

// ---- the batch -------------------------------------------------------------------

// Reads and hands on every scenario, up to a fault.
static void frame_batch() {
  int32_t count = read_scenario_count();
  bool at_start = fixed_count == 0;  // small scenarios are still solved here
  int64_t i = 1;
  for (; i <= count && !gone; ++i) {
    if (!read_scenario(int32_t(i))) break;
    if (at_start && int64_t(n) * m <= kSmallPairs) {
      build();
      assign();
      put_head(res);
      continue;
    }
    at_start = false;
    end_head();
    if (!hand_on(i)) return;
  }
  end_head();
  (void)close_chunk();
}

// Records how many scenarios went on, so that the renumberer can check it
// wrote them all.
static void write_total(int64_t total) {
  char path[4096], line[32];
  path_in(path, sizeof path, dir, "total");
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return;  // the renumberer then reports the batch as cut short
  int len = std::snprintf(line, sizeof line, "%lld\n", (long long)total);
  (void)write_all(fd, line, size_t(len));
  close(fd);
}

static int open_in_dir(const char *name, int flags) {
  char path[4096];
  path_in(path, sizeof path, dir, name);
  return open(path, flags, 0600);
}

// The job slots when none are given: the cores this process may run on.
static int64_t cores() {
  cpu_set_t set;
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: reachmatch-frame DIR SLOTS CHUNK\n");
    return 2;
  }
  dir = argv[1];
  slots = std::strtoll(argv[2], nullptr, 10);
  if (slots < 1) slots = cores();
  // Enough chunks to keep every slot busy while the renumberer catches up,
  // few enough that the disk holds a bounded part of the batch.
  limit = 2 * slots + 2;
  fixed_count = std::strtoll(argv[3], nullptr, 10);
  std::signal(SIGPIPE, SIG_IGN);
  if (!make_meeting(dir)) {
    std::perror("reachmatch-frame");
    return 2;
  }
  // The same order as the renumberer's, as each open waits for the other end.
  head_fd = open_in_dir("head", O_WRONLY);
  ack_fd = open_in_dir("acks", O_RDONLY);
  fault_fd = open_in_dir("fault", O_WRONLY | O_CREAT | O_TRUNC);
  int sink = open("/dev/null", O_WRONLY);
  if (head_fd < 0 || ack_fd < 0 || fault_fd < 0 || sink < 0) {
    std::perror("reachmatch-frame");
    return 2;
  }
  struct stat st;
  if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) input_size = st.st_size;
  open_console(STDIN_FILENO, sink, fault_fd);
  frame_batch();
  int status = close_console();  // gives unread input back to a regular file
  if (chunk_fd >= 0) close(chunk_fd);
  write_total(handed);
  if (gone) return 3;
  return status != 0 || broken ? 1 : 0;
}
