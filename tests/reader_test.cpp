// The reader on its own: every number it hands the solver must be the value
// the text spells, whatever its length, sign, leading zeros and separators,
// and wherever the reads cut it. The expected values come from the
// generator here, not from any parser.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console.h"
#include "scratch.h"
#include "tables.h"

namespace {

// One scenario as the reader must leave it in the tables.
struct Expected {
  int32_t t;
  std::vector<int32_t> agents;   // x, y, s of each
  std::vector<int32_t> targets;  // x, y of each
};

class Writer {
 public:
  explicit Writer(uint32_t seed) : rng_(seed) {}

  // A value of 1 to 10 digits, of either sign, within 32 bits, so that every
  // length comes up, the lone digit and the 32-bit ends among them.
  int32_t value() {
    int digits = pick(1, 10);
    int64_t low = digits == 1 ? 0 : ten(digits - 1), high = std::min(ten(digits) - 1, kTop);
    int64_t v = std::uniform_int_distribution<int64_t>(low, high)(rng_);
    if (pick(0, 1)) return int32_t(-v);
    return int32_t(std::min(v, kTop - 1));
  }

  // Mostly one digit, as counts and budgets are, else any value.
  int32_t small_or_any() { return pick(0, 2) ? pick(0, 9) : value(); }

  // The text of v: a sign on a non-negative value now and then, and leading
  // zeros, enough at times to make a short value longer than any 32-bit one.
  std::string text(int64_t v) {
    std::string sign = v < 0 ? "-" : pick(0, 5) == 0 ? "+" : "";
    std::string zeros(pick(0, 3) == 0 ? size_t(pick(1, 12)) : 0, '0');
    return sign + zeros + std::to_string(v < 0 ? -v : v);
  }

  std::string separator() {
    static const char *const kSeparators[] = {" ",  " ",  " ",  "\n", "\t",   "\r\n",
                                              "  ", "\v", "\f", "\r", " \t\n"};
    return kSeparators[pick(0, 10)];
  }

  void put(std::string &out, int64_t v) { out += text(v) + separator(); }

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

 private:
  static constexpr int64_t kTop = int64_t(INT32_MAX) + 1;  // |INT32_MIN|
  static int64_t ten(int k) {
    int64_t p = 1;
    while (k--) p *= 10;
    return p;
  }
  std::mt19937 rng_;
};

// A batch of `count` scenarios of up to 4 agents and targets, its text and
// what the reader must find in it.
std::string batch(Writer &w, int count, std::vector<Expected> &expected) {
  std::string text;
  w.put(text, count);
  for (int i = 0; i < count; ++i) {
    Expected e{w.small_or_any(), {}, {}};
    int n = w.pick(0, 4), m = w.pick(0, 4);
    w.put(text, e.t);
    w.put(text, n);
    for (int v = 0; v < 3 * n; ++v) e.agents.push_back(w.value()), w.put(text, e.agents.back());
    w.put(text, m);
    for (int v = 0; v < 2 * m; ++v) e.targets.push_back(w.value()), w.put(text, e.targets.back());
    expected.push_back(e);
  }
  return text;
}

void expect_read(const std::vector<Expected> &expected) {
  ASSERT_EQ(read_scenario_count(), int32_t(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    const Expected &e = expected[i];
    ASSERT_TRUE(read_scenario(int32_t(i + 1))) << "scenario " << i + 1;
    ASSERT_EQ(t, e.t) << "scenario " << i + 1;
    ASSERT_EQ(n, int32_t(e.agents.size() / 3)) << "scenario " << i + 1;
    ASSERT_EQ(m, int32_t(e.targets.size() / 2)) << "scenario " << i + 1;
    for (int j = 1; j <= n; ++j) {
      ASSERT_EQ(x[j], e.agents[3 * j - 3]) << "scenario " << i + 1 << " agent " << j;
      ASSERT_EQ(y[j], e.agents[3 * j - 2]) << "scenario " << i + 1 << " agent " << j;
      ASSERT_EQ(s[j], e.agents[3 * j - 1]) << "scenario " << i + 1 << " agent " << j;
    }
    for (int k = 1; k <= m; ++k) {
      ASSERT_EQ(xx[k], e.targets[2 * k - 2]) << "scenario " << i + 1 << " target " << k;
      ASSERT_EQ(yy[k], e.targets[2 * k - 1]) << "scenario " << i + 1 << " target " << k;
    }
  }
}

int null_sink() { return open("/dev/null", O_WRONLY); }

// Over a megabyte from a regular file: full reads of 64 KiB, so that tokens
// fall across the end of a read at every offset.
TEST(Reader, EveryValueFromAFile) {
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    Writer w(seed);
    std::vector<Expected> expected;
    std::string text = batch(w, 20000, expected);
    std::string path = scratch("batch");
    int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_EQ(write(out, text.data(), text.size()), ssize_t(text.size()));
    close(out);
    int in = open(path.c_str(), O_RDONLY), sink = null_sink();
    open_console(in, sink, sink);
    expect_read(expected);
    EXPECT_EQ(close_console(), 0);
    close(in), close(sink);
  }
}

// The same through a pipe written in pieces of 1 to 40 bytes: every read
// the reader makes ends somewhere inside a token or a separator.
TEST(Reader, EveryValueThroughAPipeInPieces) {
  Writer w(7);
  std::vector<Expected> expected;
  std::string text = batch(w, 3000, expected);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::thread feeder([&] {
    std::mt19937 rng(11);
    for (size_t at = 0; at < text.size();) {
      size_t piece = std::min(text.size() - at, size_t(rng() % 40 + 1));
      ssize_t put = write(ends[1], text.data() + at, piece);
      if (put <= 0) break;
      at += size_t(put);
    }
    close(ends[1]);
  });
  int sink = null_sink();
  open_console(ends[0], sink, sink);
  expect_read(expected);
  EXPECT_EQ(close_console(), 0);
  // Closed before the join, so that a feeder left writing after a failed
  // check gets an error rather than waiting for ever.
  std::signal(SIGPIPE, SIG_IGN);
  close(ends[0]), close(sink);
  feeder.join();
}

}  // namespace
