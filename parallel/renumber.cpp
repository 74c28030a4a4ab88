// reachmatch-renumber: the back of reachmatch-parallel. Writes every block of
// the batch, numbered in the whole batch, through the program's own writer,
// so that the output, and what a failed write leaves and says, are those of
// reachmatch.
//
//   reachmatch-renumber DIR
//
// Reads first the counts that the front solved itself, one a line, from the
// fifo DIR/head until its end; then, on standard input, the jobs' output in
// batch order: for each chunk the line "FIRST COUNT" and the COUNT blocks
// that reachmatch wrote for it, numbered from 1. After each chunk it removes
// the chunk file DIR/FIRST and gives a byte back to the front on the fifo
// DIR/acks. At the end it checks that it wrote as many blocks as the front
// handed on (DIR/total), writes the front's message of a fault (DIR/fault),
// or, when the jobs' output is short or malformed, says that a job failed
// and what parallel said (DIR/jobs.log), and removes DIR. Exit status: 0,
// or 1 after any fault, as reachmatch's.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "console.h"
#include "meet.h"
#include "tables.h"

static const char *dir;
static int source;  // the fifo of counts, then standard input
static unsigned char buf[1 << 16];
static size_t pos, len;
static bool ended;
static int64_t next = 1;  // number of the next block in the batch
static bool out_failed;

// Writes what is queued and learns whether standard output still takes it:
// the reader of this program is never used, so there is nothing to give back.
static void flush_blocks() { out_failed = out_failed || close_console() != 0; }

static int peek() {
  if (pos == len && !ended) {
    if (next > 1) flush_blocks();  // before a read that may wait, as the program does
    ssize_t got;
    do got = read(source, buf, sizeof buf);
    while (got < 0 && errno == EINTR);
    pos = 0, len = got > 0 ? size_t(got) : 0;
    ended = got <= 0;
  }
  return pos < len ? buf[pos] : EOF;
}

static bool take(const char *text) {
  for (; *text; ++text, ++pos)
    if (peek() != (unsigned char)*text) return false;
  return true;
}

// A decimal integer, maybe negative, that fits 32 bits.
static bool take_number(int64_t *v) {
  bool negative = peek() == '-';
  pos += negative;
  int digits = 0;
  int64_t value = 0;
  for (int c; (c = peek()) >= '0' && c <= '9' && digits < 11; ++pos, ++digits)
    value = value * 10 + (c - '0');
  *v = negative ? -value : value;
  return digits > 0 && digits < 11 && *v >= INT32_MIN && *v <= INT32_MAX;
}

static void put(int64_t count) {
  res = int32_t(count);
  write_block(int32_t(next++));
}

// The counts solved by the front, up to the end of its fifo.
static bool copy_head() {
  while (peek() != EOF && !out_failed) {
    int64_t count;
    if (!take_number(&count) || !take("\n")) return false;
    put(count);
  }
  return true;
}

// Tells the front that chunk `first` is used and its file may go.
static void acknowledge(int ack, int64_t first) {
  char path[4096], name[24];
  std::snprintf(name, sizeof name, "%lld", (long long)first);
  path_in(path, sizeof path, dir, name);
  (void)unlink(path);        // a remote run on this host may have removed it already
  (void)write(ack, "+", 1);  // the front may have gone; then nothing waits for it
}

// One chunk of the jobs' output: its line, then its blocks.
static bool copy_chunk(int ack) {
  int64_t first, count;
  if (!take_number(&first) || !take(" ") || !take_number(&count) || !take("\n")) return false;
  if (first != next || count < 1) return false;
  for (int64_t j = 1; j <= count; ++j) {
    int64_t number, value;
    if (!take("Scenario #") || !take_number(&number) || number != j || !take(":\n") ||
        !take_number(&value) || !take("\n\n"))
      return false;
    put(value);
  }
  acknowledge(ack, first);
  return true;
}

// Copies the file DIR/name to standard error, if it is there, and removes
// it; whether it held anything.
static bool pass_on(const char *name) {
  char path[4096], text[4096];
  path_in(path, sizeof path, dir, name);
  int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  bool any = false;
  for (ssize_t got; (got = read(fd, text, sizeof text)) > 0; any = true)
    (void)write(STDERR_FILENO, text, size_t(got));
  close(fd);
  (void)unlink(path);
  return any;
}

// The number of scenarios the front handed on, -1 when it left none.
static int64_t handed_on() {
  char path[4096], text[32] = {};
  path_in(path, sizeof path, dir, "total");
  int fd = open(path, O_RDONLY);
  if (fd < 0) return -1;
  ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  (void)unlink(path);
  return got > 0 ? std::strtoll(text, nullptr, 10) : -1;
}

// Copies every count, then checks the whole and reports; the exit status.
static int renumber(int head, int ack) {
  source = head;
  bool whole = copy_head();
  source = STDIN_FILENO, pos = len = 0, ended = false;
  while (whole && !out_failed && peek() != EOF) whole = copy_chunk(ack);
  flush_blocks();
  if (out_failed) return 1;  // reported by the writer, as by reachmatch
  if (!whole || handed_on() != next - 1) {
    const char line[] = "reachmatch-parallel: a job failed\n";
    (void)write(STDERR_FILENO, line, sizeof line - 1);
    (void)pass_on("fault");
    (void)pass_on("jobs.log");
    return 1;
  }
  return pass_on("fault") ? 1 : 0;  // a fault of the input, after the blocks before it
}

// Removes what is left of DIR: chunks of a batch cut short, the log.
static void clean_up() {
  char path[4096];
  for (const char *name : {"fault", "total", "jobs.log"}) {
    path_in(path, sizeof path, dir, name);
    (void)unlink(path);
  }
  (void)rmdir(dir);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: reachmatch-renumber DIR\n");
    return 2;
  }
  dir = argv[1];
  // A closed pipe must surface as a write error with the program's message.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  if (!make_meeting(dir)) {
    std::perror("reachmatch-renumber");
    return 2;
  }
  char head_path[4096], ack_path[4096];
  path_in(head_path, sizeof head_path, dir, "head");
  path_in(ack_path, sizeof ack_path, dir, "acks");
  int head = open(head_path, O_RDONLY);  // the same order as the front's opens
  int ack = open(ack_path, O_WRONLY);
  if (head < 0 || ack < 0) {
    std::perror("reachmatch-renumber");
    return 2;
  }
  (void)unlink(head_path);  // both ends are open: the names have served
  (void)unlink(ack_path);
  open_console(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
  int status = renumber(head, ack);
  clean_up();
  return status;
}
