// End-to-end runs of the built program in a live pipe: the test holds the
// writing end of the program's standard input and reads its standard output
// as it comes, so that a block held back, or a read past the last counted
// scenario, shows as a missed deadline. The deadline is generous: only a
// program that waits for input it does not need misses it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "reference.h"
#include "scenario.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(20);

struct Child {
  pid_t pid;
  int in, out, err;  // the test's ends of the program's standard input, output and error
};

// The program's ends of its standard input and output handed over
// non-blocking, as an event loop may leave them.
enum Blocking { kBlocking = 0, kInputNonBlocking = 1, kOutputNonBlocking = 2 };

void set_non_blocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Starts the program with its three standard streams on pipes, or with
// standard input on `source` when it is not -1 (the test keeps no end of it).
Child spawn(int blocking = kBlocking, int source = -1) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {-1, -1, -1, -1};
  if (blocking & kInputNonBlocking) set_non_blocking(in[0]);
  if (blocking & kOutputNonBlocking) set_non_blocking(out[1]);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(source >= 0 ? source : in[0], 0), dup2(out[1], 1), dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1], source})
      if (fd > 2) close(fd);
    std::signal(SIGPIPE, SIG_DFL);  // as a shell would start it
    execl(REACHMATCH_BIN, "reachmatch", static_cast<char *>(nullptr));
    _exit(127);
  }
  close(in[0]), close(out[1]), close(err[1]);
  return {pid, in[1], out[0], err[0]};
}

// Waits for the child; its exit status (-1 after a signal) and, in *cpu,
// the processor time it used.
int finish(pid_t pid, std::chrono::milliseconds *cpu = nullptr) {
  int raw = 0;
  rusage use{};
  wait4(pid, &raw, 0, &use);
  if (cpu)
    *cpu = std::chrono::milliseconds((use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1000 +
                                     (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1000);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

bool write_all(int fd, const std::string &bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) return false;
    done += size_t(put);
  }
  return true;
}

// Reads from fd until `want` bytes have come, the other end is closed (then
// *closed is set) or the deadline has passed; never more than `want`, so
// that output that comes too early is seen by the next read. With `once`,
// stops after the first read that brings anything.
std::string read_for(int fd, size_t want, Clock::time_point deadline, bool *closed = nullptr,
                     bool once = false) {
  std::string got;
  char chunk[4096];
  while (got.size() < want && !(once && !got.empty())) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd ready{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0) break;
    ssize_t k = read(fd, chunk, std::min(sizeof chunk, want - got.size()));
    if (k <= 0) {
      if (closed) *closed = true;
      break;
    }
    got.append(chunk, size_t(k));
  }
  return got;
}

// Input written in steps, each followed by the output it must bring; a
// pause after a step lets a non-blocking reader find the pipe empty.
struct Step {
  std::string input, output;
  int pause_ms = 0;
};

struct LiveCase {
  const char *name;
  std::vector<Step> steps;
  bool closes_input;  // false: the writer holds the pipe open until the program has exited
  std::string err;
  int status;
  int blocking = kBlocking;
};
std::ostream &operator<<(std::ostream &o, const LiveCase &c) { return o << c.name; }

std::string block(int i, int count) {
  return "Scenario #" + std::to_string(i) + ":\n" + std::to_string(count) + "\n\n";
}

// Three small scenarios: one agent on its target; none; two agents that
// each need a target of their own.
const std::string kOne = "1 1 0 0 1 1 0 0\n", kNone = "5 0 0\n",
                  kTwo = "2 2 0 0 1 3 0 1 2 1 0 3 0\n";

const LiveCase kLive[] = {
    {"each_block_before_the_next_scenario",
     {{"3 " + kOne, block(1, 1)}, {kNone, block(2, 0)}, {kTwo, block(3, 2)}},
     false,
     "",
     0},
    {"every_white_space_byte_ends_the_last_number",
     {{"6\n1 0 0 ", block(1, 0)},
      {"1 0 0\t", block(2, 0)},
      {"1 0 0\n", block(3, 0)},
      {"1 0 0\v", block(4, 0)},
      {"1 0 0\f", block(5, 0)},
      {"1 0 0\r", block(6, 0)}},
     false,
     "",
     0},
    // Block 1 proves that the 1 has been read; the 0 then written makes the
    // budget 10, which the agent needs to reach its target at 7.
    {"number_split_between_writes",
     {{"2 " + kOne + "1", block(1, 1)}, {"0 1 0 0 1 1 7 0\n", block(2, 1)}},
     false,
     "",
     0},
    {"no_scenario", {{"0\n", ""}}, false, "", 0},
    {"fault_before_the_input_ends",
     {{"2 " + kOne, block(1, 1)}, {"7 x ", ""}},
     false,
     "reachmatch: scenario 2: expected the number of agents, found 'x' (not a decimal integer)\n",
     1},
    {"input_closed_early",
     {{"2 " + kOne, block(1, 1)}},
     true,
     "reachmatch: scenario 2: expected the time budget, found end of input\n",
     1},
    // A pause inside a number, on a non-blocking pipe: 12 is within reach,
    // 1234 is not; -5 is.
    {"non_blocking_number_cut_by_a_pause",
     {{"1 1 1 0 0 100 1 0 12", "", 200}, {"34\n", block(1, 0)}},
     false,
     "",
     0,
     kInputNonBlocking},
    {"non_blocking_number_cut_after_its_sign",
     {{"1 1 1 0 0 100 1 0 -", "", 200}, {"5\n", block(1, 1)}},
     false,
     "",
     0,
     kInputNonBlocking},
    {"non_blocking_pauses_between_scenarios",
     {{"3 " + kOne, block(1, 1), 200}, {kNone, block(2, 0), 200}, {kTwo, block(3, 2)}},
     false,
     "",
     0,
     kInputNonBlocking | kOutputNonBlocking},
};

class Live : public ::testing::TestWithParam<LiveCase> {};

TEST_P(Live, BlocksComeAsScenariosEndAndTheProgramStopsAtTheLast) {
  const LiveCase &c = GetParam();
  std::signal(SIGPIPE, SIG_IGN);  // a write into a program that has gone must fail, not kill
  Child child = spawn(c.blocking);
  ASSERT_GT(child.pid, 0);
  auto deadline = Clock::now() + kDeadline;
  std::chrono::milliseconds paused{0};
  for (const Step &step : c.steps) {
    EXPECT_TRUE(write_all(child.in, step.input));
    std::this_thread::sleep_for(std::chrono::milliseconds(step.pause_ms));
    paused += std::chrono::milliseconds(step.pause_ms);
    EXPECT_EQ(read_for(child.out, step.output.size(), deadline), step.output)
        << "after writing '" << step.input << "'";
  }
  if (c.closes_input) close(child.in);
  bool out_closed = false, err_closed = false;
  std::string more = read_for(child.out, std::string::npos, deadline, &out_closed);
  std::string err = read_for(child.err, std::string::npos, deadline, &err_closed);
  EXPECT_TRUE(out_closed && err_closed) << "still running " << kDeadline.count() << " s on";
  if (!out_closed || !err_closed) kill(child.pid, SIGKILL);
  if (!c.closes_input) close(child.in);
  std::chrono::milliseconds cpu;
  int status = finish(child.pid, &cpu);
  close(child.out), close(child.err);
  EXPECT_EQ(more, "");
  EXPECT_EQ(err, c.err);
  EXPECT_EQ(status, c.status);
  // Waiting costs no processor time; a loop that retries the read does.
  if (paused.count() > 0) {
    EXPECT_LT(cpu, paused / 2) << "busy while the input paused";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Live, ::testing::ValuesIn(kLive),
                         [](const auto &tp) { return std::string(tp.param.name); });

// `count` scenarios of one agent on its own target, each written " 1 1 0 0 0 1 0 0".
std::string seated_agents(int count) {
  std::string input = std::to_string(count);
  for (int i = 0; i < count; ++i) input += " 1 1 0 0 0 1 0 0";
  return input + "\n";
}

std::string blocks_from(int from, int to, int count) {
  std::string all;
  for (int i = from; i <= to; ++i) all += block(i, count);
  return all;
}

// A reader slower than the program, on a non-blocking pipe: the program
// must wait until the pipe takes more, and every block must come whole.
TEST(LiveOutput, NonBlockingPipeToASlowReader) {
  constexpr int kScenarios = 100000;  // far more output than a pipe holds
  std::signal(SIGPIPE, SIG_IGN);
  Child child = spawn(kOutputNonBlocking);
  ASSERT_GT(child.pid, 0);
  std::string input = seated_agents(kScenarios);
  std::thread feeder([&] {
    write_all(child.in, input);
    close(child.in);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the pipe fills up meanwhile
  auto deadline = Clock::now() + kDeadline;
  bool out_closed = false, err_closed = false;
  std::string out = read_for(child.out, std::string::npos, deadline, &out_closed);
  std::string err = read_for(child.err, std::string::npos, deadline, &err_closed);
  if (!out_closed || !err_closed) kill(child.pid, SIGKILL);
  feeder.join();
  std::chrono::milliseconds cpu;
  int status = finish(child.pid, &cpu);
  close(child.out), close(child.err);
  EXPECT_TRUE(out == blocks_from(1, kScenarios, 1))
      << "the output differs, " << out.size() << " bytes";
  EXPECT_EQ(err, "");
  EXPECT_EQ(status, 0);
  EXPECT_LT(cpu, std::chrono::milliseconds(100)) << "busy while the output was full";
}

// Standard input on a terminal whose other side closes: the read after the
// bytes written fails (EIO), inside the last number of scenario 2. That
// number must not be taken for its digits so far.
TEST(LiveInput, ReadErrorInsideANumber) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int side = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(side, 0);
  termios raw{};
  ASSERT_EQ(tcgetattr(side, &raw), 0);
  cfmakeraw(&raw);  // the bytes as written, no line ends translated
  ASSERT_EQ(tcsetattr(side, TCSANOW, &raw), 0);
  EXPECT_TRUE(write_all(side, "2 1 1 0 0 1 1 0 0\n1 1 0 0 100 1 0 12"));
  close(side);
  Child child = spawn(kBlocking, master);
  ASSERT_GT(child.pid, 0);
  close(master), close(child.in);
  auto deadline = Clock::now() + kDeadline;
  std::string out = read_for(child.out, std::string::npos, deadline);
  std::string err = read_for(child.err, std::string::npos, deadline);
  EXPECT_EQ(out, block(1, 1));
  EXPECT_EQ(err,
            "reachmatch: scenario 2: expected the y coordinate of target 1, found a read error "
            "(Input/output error)\n");
  EXPECT_EQ(finish(child.pid), 1);
}

// A large scenario, slow to solve: 3009 agents of reach 5 and 3009 targets
// in a square of side 100, and its count.
struct Large {
  std::string text;
  int32_t count;
};

Large large_scenario() {
  std::mt19937 rng(15);
  std::vector<Agent> agents(kMaxCount);
  std::vector<Target> targets(kMaxCount);
  std::string text = "1 " + std::to_string(kMaxCount);
  for (Agent &p : agents) {
    p = {pick(rng, 0, 99), pick(rng, 0, 99), 5};
    text.append(" ").append(std::to_string(p.x)).append(" ").append(std::to_string(p.y));
    text.append(" 5");
  }
  text.append(" ").append(std::to_string(kMaxCount));
  for (Target &q : targets) {
    q = {pick(rng, 0, 99), pick(rng, 0, 99)};
    text.append(" ").append(std::to_string(q.x)).append(" ").append(std::to_string(q.y));
  }
  load(1, agents, targets);
  reference::build();
  reference::assign();
  return {text + "\n", reference::res};
}

// Large scenarios that all came in one read, with input still to come: the
// block of each must go out before the next is solved, not with the last.
TEST(LiveLarge, EachBlockBeforeTheNextLargeScenario) {
  std::signal(SIGPIPE, SIG_IGN);
  Large large = large_scenario();
  Child child = spawn();
  ASSERT_GT(child.pid, 0);
  int room = fcntl(child.in, F_SETPIPE_SZ, 1 << 20);
  int many = int((room - 100) / large.text.size());
  ASSERT_GE(many, 4) << "a pipe of " << room << " bytes";
  // A small scenario, the large ones, and a last scenario cut short, all in
  // the pipe before the program reads.
  std::string input = std::to_string(many + 2) + " " + kOne;
  for (int i = 0; i < many; ++i) input += large.text;
  input += "1 1 0 0 1 1 0";
  ASSERT_TRUE(write_all(child.in, input));
  auto deadline = Clock::now() + kDeadline;
  std::string first = read_for(child.out, 4096, deadline, nullptr, true);
  std::string expected = block(1, 1) + blocks_from(2, many + 1, large.count);
  EXPECT_LT(first.size(), expected.size()) << "every block came at once, with the last";
  std::string rest = read_for(child.out, expected.size() - first.size(), deadline);
  EXPECT_EQ(first + rest, expected);
  close(child.in);
  std::string err = read_for(child.err, std::string::npos, deadline);
  EXPECT_EQ(err, "reachmatch: scenario " + std::to_string(many + 2) +
                     ": expected the y coordinate of target 1, found end of input\n");
  EXPECT_EQ(finish(child.pid), 1);
  close(child.out), close(child.err);
}

}  // namespace
