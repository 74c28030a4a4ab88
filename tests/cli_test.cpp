// End-to-end runs of the built program: exact standard output, standard
// error and exit status for each input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "reference.h"
#include "scenario.h"
#include "scratch.h"

namespace {

struct Outcome {
  std::string out, err;
  int status;
};

std::string slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream all;
  all << f.rdbuf();
  return all.str();
}

// `shell` with BIN, IN, OUT and ERR replaced by the program and its files,
// in one pass, so that a path holding one of the names (a scratch folder
// reachmatch.xINxyz) is not replaced in turn.
std::string expand(const std::string &shell, const std::string &in, const std::string &out,
                   const std::string &err) {
  const std::pair<std::string, std::string> names[] = {
      {"BIN", REACHMATCH_BIN}, {"IN", in}, {"OUT", out}, {"ERR", err}};
  std::string cmd;
  for (size_t at = 0; at < shell.size();) {
    const auto *name = std::find_if(std::begin(names), std::end(names), [&](const auto &nv) {
      return shell.compare(at, nv.first.size(), nv.first) == 0;
    });
    if (name == std::end(names)) {
      cmd += shell[at++];
      continue;
    }
    cmd += name->second;
    at += name->first.size();
  }
  return cmd;
}

// Runs the program on `input`; `shell` is the command line around it, with
// BIN, IN, OUT and ERR for the program and its files.
Outcome run(const std::string &input, const std::string &shell = "BIN <IN >OUT 2>ERR") {
  std::string in = scratch("in"), out = scratch("out"), err = scratch("err");
  std::ofstream(in, std::ios::binary) << input;
  std::string cmd = expand(shell, in, out, err);
  int raw = std::system(("bash -c '" + cmd + "'").c_str());
  return {slurp(out), slurp(err), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
}

// A scratch path that holds the names once made the expansion loop for ever.
TEST(CliHarness, NamesInsideThePathsStayAsTheyAre) {
  EXPECT_EQ(expand("BIN <IN >OUT 2>ERR", "/t/INxERR/IN", "/t/BIN.OUT", "/t/OUTIN"),
            std::string(REACHMATCH_BIN) + " </t/INxERR/IN >/t/BIN.OUT 2>/t/OUTIN");
}

const std::string kWorked = "1\n1\n2\n0 0 2\n-2 0 1\n2\n-1 0\n2 0\n";
const std::string kWorkedOut = "Scenario #1:\n2\n\n";
// Scenario 1 of every faulty input below; its block must survive the fault.
const std::string kGood = "1 1 0 0 1 1 0 0 ";
const std::string kGoodOut = "Scenario #1:\n1\n\n";

struct CliCase {
  const char *name;
  std::string input, out, err;
  int status;
};
std::ostream &operator<<(std::ostream &o, const CliCase &c) { return o << c.name; }

const CliCase kCases[] = {
    {"worked_example", kWorked, kWorkedOut, "", 0},
    {"count_zero", "0\n", "", "", 0},
    {"count_negative", "-4\n1 2 3", "", "", 0},
    {"no_agents", "1 5 0 2 0 0 1 1", "Scenario #1:\n0\n\n", "", 0},
    {"no_targets", "1 5 2 0 0 1 3 3 1 0", "Scenario #1:\n0\n\n", "", 0},
    {"spread_over_tabs_and_crlf", "1\r\n1\t2\r\n0 0 2 -2\n\n0\v1 2\f-1\t0 2 0\r\n", kWorkedOut, "",
     0},
    {"signs_and_leading_zeros", "+1 +01 2 00 -0 +2 -2 0 1 2 -1 0 2 -00", kWorkedOut, "", 0},
    {"second_smaller_than_first", "2  1 3 0 0 1 5 0 1 9 0 1  3 0 0 5 0 9 0   1 1 5 0 1 1 9 0",
     "Scenario #1:\n3\n\nScenario #2:\n0\n\n", "", 0},
    {"rest_after_last_scenario_unread", "1 1 0 0 done ?", "Scenario #1:\n0\n\n", "", 0},
    {"extreme_values",
     "1 -2147483648 1 2147483647 -2147483648 -2147483648 1 -2147483648 2147483647",
     "Scenario #1:\n1\n\n", "", 0},
    {"far_points_not_reachable", "1 1 1 0 0 1 1 46341 0", "Scenario #1:\n0\n\n", "", 0},
    {"empty_input", "", "", "reachmatch: expected the scenario count, found end of input\n", 1},
    {"bad_count", "two", "",
     "reachmatch: expected the scenario count, found 'two' (not a decimal integer)\n", 1},
    {"ends_early", "2 " + kGood + "7 1 3 4", kGoodOut,
     "reachmatch: scenario 2: expected the speed of agent 1, found end of input\n", 1},
    {"ends_before_targets", "2 " + kGood + "7 0", kGoodOut,
     "reachmatch: scenario 2: expected the number of targets, found end of input\n", 1},
    {"word", "2 " + kGood + "7 1 3 x 4", kGoodOut,
     "reachmatch: scenario 2: expected the y coordinate of agent 1, found 'x' (not a decimal "
     "integer)\n",
     1},
    {"digits_then_letters", "2 " + kGood + "7 0 1 3 4e2", kGoodOut,
     "reachmatch: scenario 2: expected the y coordinate of target 1, found '4e2' (not a decimal "
     "integer)\n",
     1},
    // The bytes on either side of the digits, which a range test of the
    // digits must tell apart.
    {"colon_after_digits", "2 " + kGood + "7 0 1 2: 4", kGoodOut,
     "reachmatch: scenario 2: expected the x coordinate of target 1, found '2:' (not a decimal "
     "integer)\n",
     1},
    {"slash_after_digits", "2 " + kGood + "7 1 3/ 4 1", kGoodOut,
     "reachmatch: scenario 2: expected the x coordinate of agent 1, found '3/' (not a decimal "
     "integer)\n",
     1},
    {"lone_sign", "2 " + kGood + "- 0 0", kGoodOut,
     "reachmatch: scenario 2: expected the time budget, found '-' (not a decimal integer)\n", 1},
    {"unprintable_bytes", "2 " + kGood + "1 1 2\x01\xff 0 0", kGoodOut,
     "reachmatch: scenario 2: expected the x coordinate of agent 1, found '2\\x01\\xff' (not a "
     "decimal integer)\n",
     1},
    {"long_token_shortened", "2 " + kGood + "1 1 0 0 12345678901234567890123456789", kGoodOut,
     "reachmatch: scenario 2: expected the speed of agent 1, found '123456789012345678901234...' "
     "(outside the 32-bit range)\n",
     1},
    {"above_32_bits", "2 " + kGood + "2147483648 0 0", kGoodOut,
     "reachmatch: scenario 2: expected the time budget, found '2147483648' (outside the 32-bit "
     "range)\n",
     1},
    {"below_32_bits", "2 " + kGood + "1 0 1 -2147483649 0", kGoodOut,
     "reachmatch: scenario 2: expected the x coordinate of target 1, found '-2147483649' (outside "
     "the 32-bit range)\n",
     1},
    {"too_many_agents", "2 " + kGood + "1 3010", kGoodOut,
     "reachmatch: scenario 2: expected the number of agents, found 3010 (more than 3009)\n", 1},
    {"negative_agents", "2 " + kGood + "1 -1", kGoodOut,
     "reachmatch: scenario 2: expected the number of agents, found -1 (less than 0)\n", 1},
    {"too_many_targets", "2 " + kGood + "1 0 99999", kGoodOut,
     "reachmatch: scenario 2: expected the number of targets, found 99999 (more than 3009)\n", 1},
    {"negative_targets", "2 " + kGood + "1 0 -2147483648", kGoodOut,
     "reachmatch: scenario 2: expected the number of targets, found -2147483648 (less than 0)\n",
     1},
    // The worked example with leading zeros everywhere.
    {"many_leading_zeros",
     "00000000000000000001 " + std::string(40, '0') +
         "1 0000000000002 000000000000 -00000000000000 +0000000000000000002 -0000000000002 "
         "0000000000000 1 2 -000000000001 0 0000000000002 -0",
     kWorkedOut, "", 0},
    {"leading_zeros_at_the_32_bit_limits",
     "1 -000000000002147483648 1 +0000000002147483647 -02147483648 -2147483648 1 -2147483648 "
     "0002147483647",
     "Scenario #1:\n1\n\n", "", 0},
    {"lone_carriage_returns", "1\r1\r2\r0 0 2\r-2 0 1\r2\r-1 0\r2 0\r", kWorkedOut, "", 0},
    {"leading_zeros_above_32_bits", "2 " + kGood + "+000000000002147483648 0 0", kGoodOut,
     "reachmatch: scenario 2: expected the time budget, found '+000000000002147483648' (outside "
     "the 32-bit range)\n",
     1},
    {"leading_zeros_below_32_bits", "2 " + kGood + "1 0 1 -00000000002147483649 0", kGoodOut,
     "reachmatch: scenario 2: expected the x coordinate of target 1, found '-00000000002147483649' "
     "(outside the 32-bit range)\n",
     1},
    // 2^64 + 1: a parser that wraps would take it for 1.
    {"above_64_bits", "2 " + kGood + "18446744073709551617 0 0", kGoodOut,
     "reachmatch: scenario 2: expected the time budget, found '18446744073709551617' (outside the "
     "32-bit range)\n",
     1},
};

class Cli : public ::testing::TestWithParam<CliCase> {};

TEST_P(Cli, ExactOutputErrorAndStatus) {
  const CliCase &c = GetParam();
  Outcome r = run(c.input);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, Cli, ::testing::ValuesIn(kCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(CliLimits, LargestCountsAreAccepted) {
  // 3009 agents standing still, each on a target of its own.
  std::string input = "1 1 3009";
  for (int j = 0; j < 3009; ++j) input.append(" ").append(std::to_string(j)).append(" 0 0");
  input += " 3009";
  for (int k = 3008; k >= 0; --k) input.append(" ").append(std::to_string(k)).append(" 0");
  Outcome r = run(input);
  EXPECT_EQ(r.out, "Scenario #1:\n3009\n\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(CliOutput, FullDeviceIsAnError) {
  Outcome r = run(kWorked, "BIN <IN >/dev/full 2>ERR");
  EXPECT_EQ(r.err, "reachmatch: cannot write standard output: No space left on device\n");
  EXPECT_EQ(r.status, 1);
}

TEST(CliOutput, ClosedPipeIsAnError) {
  // Far more output than a pipe holds, into a reader that is gone at once.
  std::string input = "100000";
  for (int i = 0; i < 100000; ++i) input += " 1 0 0";
  Outcome r = run(input, "BIN <IN 2>ERR | true; exit ${PIPESTATUS[0]}");
  EXPECT_EQ(r.err, "reachmatch: cannot write standard output: Broken pipe\n");
  EXPECT_EQ(r.status, 1);
}

TEST(CliOutput, MessageFollowsTheBlocksOnOneStream) {
  Outcome r = run("2 " + kGood + "x", "BIN <IN >OUT 2>&1");
  EXPECT_EQ(r.out, kGoodOut +
                       "reachmatch: scenario 2: expected the time budget, found 'x' (not a decimal "
                       "integer)\n");
  EXPECT_EQ(r.status, 1);
}

TEST(CliInput, ReadErrorIsReported) {
  Outcome r = run("", "BIN <. >OUT 2>ERR");  // a directory opens, but cannot be read
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "reachmatch: expected the scenario count, found a read error (Is a directory)\n");
  EXPECT_EQ(r.status, 1);
}

std::string blocks(int scenarios, int count) {
  std::string all;
  for (int i = 1; i <= scenarios; ++i)
    all += "Scenario #" + std::to_string(i) + ":\n" + std::to_string(count) + "\n\n";
  return all;
}

// `count` scenarios of one agent and no target, each written " 1 1 0 0 0 0".
std::string lone_agents(int count) {
  std::string input = std::to_string(count);
  for (int i = 0; i < count; ++i) input += " 1 1 0 0 0 0";
  return input;
}

// On a regular file the program leaves the offset just after the last token
// it read, so that the next reader of the same input gets the rest.
struct RestCase {
  const char *name;
  std::string input, out, rest, err;
  int status;
};
std::ostream &operator<<(std::ostream &o, const RestCase &c) { return o << c.name; }

const RestCase kRest[] = {
    {"after_the_last_number", "1 1 0 0\nmore input\n", "Scenario #1:\n0\n\n", "\nmore input\n", "",
     0},
    {"at_the_end_of_the_file", "1 1 0 0", "Scenario #1:\n0\n\n", "", "", 0},
    {"after_a_count_of_zero", "0 1 2 3", "", " 1 2 3", "", 0},
    // Far beyond the first read, which the program must give back in part.
    {"after_many_reads", lone_agents(20000) + "\t7 tail\n", blocks(20000, 0), "\t7 tail\n", "", 0},
    {"after_a_faulty_token", "2 1 0 0 x rest", "Scenario #1:\n0\n\n", " rest",
     "reachmatch: scenario 2: expected the time budget, found 'x' (not a decimal integer)\n", 1},
    // A count read whole, then found too large: the offset follows it.
    {"after_a_count_out_of_range", "2 1 0 0 1 3010 rest", "Scenario #1:\n0\n\n", " rest",
     "reachmatch: scenario 2: expected the number of agents, found 3010 (more than 3009)\n", 1},
};

class CliRest : public ::testing::TestWithParam<RestCase> {};

TEST_P(CliRest, NextReaderOfTheFileGetsTheRest) {
  const RestCase &c = GetParam();
  Outcome r = run(c.input, "{ BIN 2>ERR; status=$?; cat; exit $status; } <IN >OUT");
  // The blocks and the rest apart: a message on thousands of lines would take for ever.
  EXPECT_TRUE(r.out.starts_with(c.out)) << "the blocks are not all there";
  EXPECT_EQ(r.out.substr(std::min(r.out.size(), c.out.size())), c.rest);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, CliRest, ::testing::ValuesIn(kRest),
                         [](const auto &tp) { return std::string(tp.param.name); });

// A file size limit stops the writes partway into a block: the file must be
// cut back to the end of the last whole block, in append mode too, and its
// offset moved back with it, so that the next writer of the same file leaves
// no hole. Text written before the program shifts the limit across every
// byte of a block, so that it falls after a line end that ends no block too.
struct LimitCase {
  const char *name;
  const char *redirect;
};
std::ostream &operator<<(std::ostream &o, const LimitCase &c) { return o << c.name; }

const LimitCase kLimits[] = {
    {"new_file", ">OUT"},
    {"appended", ">>OUT"},
};

class CliFileSizeLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(CliFileSizeLimit, LeavesOnlyWholeBlocksAndTheOffsetAtTheirEnd) {
  constexpr size_t kLimit = 8 * 1024;  // ulimit -f 8, in bash's units of 1024 bytes
  constexpr int kScenarios = 10000;    // more than one write's worth of blocks
  constexpr size_t kBlock = 18;        // a block at the limit: "Scenario #461:\n0\n\n"
  const std::string all = blocks(kScenarios, 0);
  for (size_t earlier = 0; earlier <= kBlock; ++earlier) {
    SCOPED_TRACE(std::to_string(earlier) + " bytes before the program's output");
    std::string prefix(earlier, '>');
    size_t whole = all.rfind("\n\n", kLimit - earlier - 2) + 2;
    std::string shell = ": >OUT; { printf \"" + prefix + "\"; (ulimit -f 8; BIN <IN 2>ERR); " +
                        "status=$?; echo after; exit $status; } " + GetParam().redirect;
    Outcome r = run(lone_agents(kScenarios), shell);
    std::string want = prefix + all.substr(0, whole) + "after\n";
    // The ends only, on a failure: the whole file is thousands of lines.
    EXPECT_TRUE(r.out == want) << "ends in '"
                               << r.out.substr(r.out.size() - std::min<size_t>(r.out.size(), 40))
                               << "', not in '" << want.substr(want.size() - 40) << "'";
    EXPECT_EQ(r.err, "reachmatch: cannot write standard output: File too large\n");
    EXPECT_EQ(r.status, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CliFileSizeLimit, ::testing::ValuesIn(kLimits),
                         [](const auto &tp) { return std::string(tp.param.name); });

// k agents, each standing on a target of its own, for k of every length of
// digits, the ends of each length among them: every count is k.
TEST(CliOutput, CountsOfEveryLength) {
  const int kCounts[] = {0, 1, 9, 10, 11, 99, 100, 101, 999, 1000, 1001, 3008, 3009};
  std::string input = std::to_string(std::size(kCounts)), expected;
  int i = 0;
  for (int k : kCounts) {
    input.append("\n1 ").append(std::to_string(k));
    for (int j = 0; j < k; ++j) input.append(" ").append(std::to_string(3 * j)).append(" 0 1");
    input.append(" ").append(std::to_string(k));
    for (int j = k - 1; j >= 0; --j) input.append(" ").append(std::to_string(3 * j)).append(" 0");
    expected.append("Scenario #").append(std::to_string(++i)).append(":\n");
    expected.append(std::to_string(k)).append("\n\n");
  }
  Outcome r = run(input);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// One million small scenarios in one stream; every block must come back in
// order with the count that the reference method gives for its scenario.
TEST(CliSoak, MillionSmallScenarios) {
  constexpr int kScenarios = 1000000;
  std::mt19937 rng(99);
  std::string input = std::to_string(kScenarios), expected;
  input.reserve(size_t(40) * kScenarios);
  expected.reserve(size_t(20) * kScenarios);
  for (int i = 1; i <= kScenarios; ++i) {
    std::vector<Agent> agents(pick(rng, 0, 4));
    std::vector<Target> targets(pick(rng, 0, 4));
    int32_t budget = pick(rng, 0, 2);
    input.append("\n")
        .append(std::to_string(budget))
        .append(" ")
        .append(std::to_string(agents.size()));
    for (Agent &p : agents) {
      p = {pick(rng, -3, 3), pick(rng, -3, 3), pick(rng, 0, 3)};
      input.append(" ").append(std::to_string(p.x)).append(" ").append(std::to_string(p.y));
      input.append(" ").append(std::to_string(p.s));
    }
    input.append(" ").append(std::to_string(targets.size()));
    for (Target &q : targets) {
      q = {pick(rng, -3, 3), pick(rng, -3, 3)};
      input.append(" ").append(std::to_string(q.x)).append(" ").append(std::to_string(q.y));
    }
    load(budget, agents, targets);
    reference::build();
    reference::assign();
    expected.append("Scenario #").append(std::to_string(i)).append(":\n");
    expected.append(std::to_string(reference::res)).append("\n\n");
  }
  Outcome r = run(input);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(r.out.size(), expected.size());
  // Compare block by block, so that a failure names the first bad scenario.
  size_t at = 0;
  for (int i = 1; i <= kScenarios && at < expected.size(); ++i) {
    size_t end = expected.find("\n\n", at) + 2;
    ASSERT_EQ(r.out.compare(at, end - at, expected, at, end - at), 0) << "scenario " << i;
    at = end;
  }
}

}  // namespace
