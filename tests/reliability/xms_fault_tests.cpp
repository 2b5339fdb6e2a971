// Every XMS call of a scripted session of editing, saving, loading and
// animating made to fail in turn: each run must end through FatalExit with
// the failing store step's line and exit status 0, never by a signal or a
// hang, and the files on disk must be the old or the new ones.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "reliability/child_run.h"
#include "reliability/fixtures.h"

namespace brixo::test {
namespace {

const std::string kSessionScript =
    std::string(BRIXO_SOURCE_DIR) + "/tests/reliability/session.script";
const std::string kDemoPack = std::string(BRIXO_SOURCE_DIR) + "/demo/1.PAC";
const std::string kTitleLine = "VELDRAKE Brixo 95";

// The six texts by which the frame store names a failed step.
const std::set<std::string> kFrameMessages = {"FRAME1 SAVE", "GRCLR1",        "FRAME1 SHOW",
                                              "GRCLR1 SHOW", "FRAME DEALLOC", "GRCLR DEALLOC"};

// Codes given to the injected faults in turn: the XMS driver's own and the
// kit's, so that the error line's number is checked across its range.
constexpr std::array<int, 7> kCodes = {160, 162, 163, 165, 167, 1, 255};

// The session's folder: the demo pack as 1.PAC and a palette file.
void PrepareSession(const std::string& dir) {
  std::filesystem::copy_file(kDemoPack, dir + "/1.PAC");
  const auto palette = TestPalette(5);
  WriteFile(dir + "/COLOURS.PAL", std::string(palette.begin(), palette.end()));
}

ChildResult RunSession(const std::string& dir, const std::string& faults) {
  ChildOptions options;
  options.dir = dir;
  options.args = {"--headless", "--script", kSessionScript, "--machine",
                  "disk=10000000000" + faults};
  return RunChild(options);
}

bool Faulted(const ChildResult& r) { return r.out.find("XMS Error number") != std::string::npos; }

// The smallest call number that the session does not reach, found by
// doubling and then halving; every number below it is checked by the sweep.
long FirstUnreachedCall() {
  auto faulted = [](long n) {
    Folder dir;
    PrepareSession(dir.path());
    return Faulted(RunSession(dir.path(), ",xmsfail=" + std::to_string(n) + ":160"));
  };
  long low = 1, high = 2;  // faulted(low) holds, high is to be tried
  while (faulted(high)) {
    low = high;
    high *= 2;
  }
  while (high - low > 1) {
    const long mid = (low + high) / 2;
    (faulted(mid) ? low : high) = mid;
  }
  return high;
}

// What the run with call n failing must print last.
struct Expected {
  std::string message;  // "" when any of the six texts will do
  int code = 0;
  std::string before_title;  // the console line just before the title, if fixed
};

Expected ExpectedFor(long n, long calls, int code) {
  // Calls 1 and 2 are the two allocations: the failed one prints its line,
  // and the release of its handle 0 then fails with 162 (invalid handle).
  if (n == 1) return {"FRAME DEALLOC", 162, "CANT ALLOC FRAME"};
  if (n == 2) return {"GRCLR DEALLOC", 162, "CANT ALLOC GRCLR"};
  // Calls 3 to 66: the 32 saves of the empty frame, picture then grid.
  if (n <= 66) return {n % 2 == 1 ? "FRAME1 SAVE" : "GRCLR1", code, ""};
  // The last two: the releases at shutdown.
  if (n == calls - 1) return {"FRAME DEALLOC", code, ""};
  if (n == calls) return {"GRCLR DEALLOC", code, ""};
  return {"", code, ""};
}

// What is wrong with how a faulted run ended ("" when nothing); the
// The store step named in its error line goes to *message.
std::string ConsoleProblem(const ChildResult& r, const Expected& want, std::string* message) {
  if (!r.exited || r.status != 0) return r.Describe();
  const std::vector<std::string> lines = Lines(r.out);
  if (lines.size() < 2 || lines[lines.size() - 2] != kTitleLine) {
    return "no title line before the error line";
  }
  const std::string& last = lines.back();
  const std::string prefix = "XMS Error number " + std::to_string(want.code) + " ";
  const std::string suffix = "   Please report";
  if (last.rfind(prefix, 0) != 0 || last.size() < prefix.size() + suffix.size() ||
      last.compare(last.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return "error line \"" + last + "\"";
  }
  *message = last.substr(prefix.size(), last.size() - prefix.size() - suffix.size());
  if (kFrameMessages.count(*message) == 0) return "unknown message \"" + *message + "\"";
  if (!want.message.empty() && *message != want.message) return "message \"" + *message + "\"";
  if (!want.before_title.empty() &&
      (lines.size() < 3 || lines[lines.size() - 3] != want.before_title)) {
    return "no \"" + want.before_title + "\" line";
  }
  return "";
}

// Whatever step failed, the files are the old ones or the new ones, and
// nothing else is left in the folder.
std::string FilesProblem(const std::string& dir, const std::string& old_pack,
                         const std::string& new_pack, const std::string& sprite) {
  const std::string pack = ReadFile(dir + "/1.PAC");
  if (pack != old_pack && pack != new_pack) return "1.PAC is mixed";
  if (std::filesystem::exists(dir + "/SPRITE.FME") && ReadFile(dir + "/SPRITE.FME") != sprite) {
    return "SPRITE.FME is mixed";
  }
  for (const std::string& name : Names(dir)) {
    if (name != "1.PAC" && name != "COLOURS.PAL" && name != "SPRITE.FME") {
      return "left behind: " + name;
    }
  }
  return "";
}

TEST(XmsFaults, EveryCallOfASessionFailsInTurnAndEndsThroughFatalExit) {
  // The session without faults: it ends normally and saves a new pack.
  Folder clean;
  PrepareSession(clean.path());
  const ChildResult first = RunSession(clean.path(), "");
  ASSERT_TRUE(first.exited && first.status == 0) << first.Describe();
  ASSERT_EQ(Lines(first.out).back(), kTitleLine);
  const std::string old_pack = ReadFile(kDemoPack);
  const std::string new_pack = ReadFile(clean / "1.PAC");
  const std::string sprite = ReadFile(clean / "SPRITE.FME");
  ASSERT_NE(new_pack, old_pack) << "the session saves the pack";
  ASSERT_FALSE(sprite.empty()) << "the session extracts a frame";

  const long calls = FirstUnreachedCall() - 1;
  ASSERT_GT(calls, 100) << "the session reaches the store's every step";

  std::mutex lock;
  std::map<std::string, int> seen;  // store step -> runs that ended with it
  int survived = 0;
  ParallelFor(static_cast<int>(calls), [&](int i) {
    const long n = i + 1;
    const int code = kCodes[static_cast<std::size_t>(n) % kCodes.size()];
    Folder dir;
    PrepareSession(dir.path());
    const ChildResult r =
        RunSession(dir.path(), ",xmsfail=" + std::to_string(n) + ":" + std::to_string(code));
    std::string message;
    std::string problem = ConsoleProblem(r, ExpectedFor(n, calls, code), &message);
    if (problem.empty()) problem = FilesProblem(dir.path(), old_pack, new_pack, sprite);
    const std::lock_guard<std::mutex> hold(lock);
    if (!problem.empty()) {
      ADD_FAILURE() << "xmsfail=" << n << ":" << code << ": " << problem << "\n" << r.out;
      return;
    }
    ++survived;
    ++seen[message];
  });

  for (const std::string& message : kFrameMessages) {
    EXPECT_GT(seen[message], 0) << "no run ended with " << message;
  }
  Figure("xms_calls_in_session", calls);
  Figure("xms_faults_injected", calls);
  Figure("xms_faults_survived", survived);
}

}  // namespace
}  // namespace brixo::test
