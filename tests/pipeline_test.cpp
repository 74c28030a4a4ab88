// End-to-end runs of the built program in a live pipe: the test holds the
// writing end of the program's standard input and reads its standard output
// as it comes, so that a block held back, or a read past the last counted
// scenario, shows as a missed deadline. The deadline is generous: only a
// program that waits for input it does not need misses it.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(20);

struct Child {
  pid_t pid;
  int in, out, err;  // the test's ends of the program's standard input, output and error
};

// Starts the program with its three standard streams on pipes.
Child spawn() {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {-1, -1, -1, -1};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0), dup2(out[1], 1), dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    std::signal(SIGPIPE, SIG_DFL);  // as a shell would start it
    execl(REACHMATCH_BIN, "reachmatch", static_cast<char *>(nullptr));
    _exit(127);
  }
  close(in[0]), close(out[1]), close(err[1]);
  return {pid, in[1], out[0], err[0]};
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
// that output that comes too early is seen by the next read.
std::string read_for(int fd, size_t want, Clock::time_point deadline, bool *closed = nullptr) {
  std::string got;
  char chunk[4096];
  while (got.size() < want) {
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

// Input written in steps, each followed by the output it must bring.
struct Step {
  std::string input, output;
};

struct LiveCase {
  const char *name;
  std::vector<Step> steps;
  bool closes_input;  // false: the writer holds the pipe open until the program has exited
  std::string err;
  int status;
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
};

class Live : public ::testing::TestWithParam<LiveCase> {};

TEST_P(Live, BlocksComeAsScenariosEndAndTheProgramStopsAtTheLast) {
  const LiveCase &c = GetParam();
  std::signal(SIGPIPE, SIG_IGN);  // a write into a program that has gone must fail, not kill
  Child child = spawn();
  ASSERT_GT(child.pid, 0);
  auto deadline = Clock::now() + kDeadline;
  for (const Step &step : c.steps) {
    EXPECT_TRUE(write_all(child.in, step.input));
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
  int raw = 0;
  waitpid(child.pid, &raw, 0);
  close(child.out), close(child.err);
  EXPECT_EQ(more, "");
  EXPECT_EQ(err, c.err);
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, Live, ::testing::ValuesIn(kLive),
                         [](const auto &tp) { return std::string(tp.param.name); });

}  // namespace
