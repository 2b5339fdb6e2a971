// The file rules in whole runs of the editor: names that are symbolic links
// out of the folder (or to nothing) are refused and nothing passes through
// them; links inside the folder are followed and stay links; a replaced
// file keeps its mode and group, and one without write permission is
// refused; stray files and links under the old temporary names do not stop
// a save; an unreadable pack is reported once at start-up; and SIGHUP ends
// a window run through the normal shutdown.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fileio/replacement.h"
#include "reliability/child_run.h"
#include "reliability/editor_script.h"
#include "reliability/fixtures.h"

namespace brixo::test {
namespace {

enum class Op { kSave, kExtract, kLoadPack, kLoadFme, kPal };

// Exactly 17 characters, the length of a pack's title: the tests compare the first 17 bytes of the
// saved pack with it.
const std::string kNewTitle = "SAVED THROUGH    ";
const std::string kLinkLine1 = "Link not in ";
const std::string kLinkLine2 = "directory   ";

// The name each operation works on.
std::string NameOf(Op op) {
  switch (op) {
    case Op::kSave:
    case Op::kLoadPack:
      return "1.PAC";
    case Op::kExtract:
    case Op::kLoadFme:
      return "X.FME";
    case Op::kPal:
      return "Y.PAL";
  }
  return "";
}

// These operations work on the pack that start-up reads as well, so a refused link there brings up
// a message box before the script's first command.
bool OnPack(Op op) { return op == Op::kSave || op == Op::kLoadPack; }

// Slot 1 gets a cell, then the command runs and is answered Yes; with
// `message` the command ends in the message box, whose shot is taken. When
// start-up reads the pack through a refused link, its message comes first.
std::string ScriptFor(Op op, bool startup_message, bool message, const std::string& shots) {
  EditorScript s(shots);
  // The start-up box has to be dismissed first, or the clicks of PaintCell would meet the box
  // instead of the panel.
  if (startup_message) s.Message("startup.png");
  s.PaintCell(10, 10);
  switch (op) {
    case Op::kSave:
      s.Click(EditorScript::kSaveX, EditorScript::kSaveY).Answer(true);
      // Save asks twice: the Yes above keeps the pack's number, and the one after the title
      // confirms the write.
      s.Title(kNewTitle).Answer(true);
      break;
    case Op::kLoadPack:
      s.Click(EditorScript::kLoadX, EditorScript::kLoadY).Answer(true);
      break;
    case Op::kExtract:
      s.NameCommand(EditorScript::kExtractX, EditorScript::kExtractY, "X").Answer(true);
      break;
    case Op::kLoadFme:
      s.NameCommand(EditorScript::kLoadFmeX, EditorScript::kLoadFmeY, "X").Answer(true);
      break;
    case Op::kPal:
      s.NameCommand(EditorScript::kPalX, EditorScript::kPalY, "Y").Answer(true);
      break;
  }
  // Both branches let go of the button that the last Answer left pressed.
  if (message) {
    s.Message("message.png");
  } else {
    s.Release();
  }
  return s.Shot("after.png").text();
}

// The content a file of each kind holds before the run.
std::string ContentFor(Op op) {
  // Slot 3 alone is filled, so slot 1 is empty until the script paints it. A Load that went
  // through would drop the painted cell, which is how the tests can tell it from a refused one.
  if (OnPack(op)) return PackBytes("BEFORE           ", {{3, OneCell(5, 5, 9)}}, TestPalette(1));
  if (op == Op::kPal) {
    const auto p = TestPalette(20);
    return std::string(p.begin(), p.end());
  }
  return OnePixelFme(5);
}

// With `fault_hooks`, the test build that knows the file faults of `machine`.
ChildResult RunEditor(const std::string& dir, const std::string& script_path,
                      const std::string& machine = "disk=10000000000", bool fault_hooks = false) {
  ChildOptions options;
  options.dir = dir;
  options.fault_hooks = fault_hooks;
  options.args = {"--headless", "--script", script_path, "--machine", machine};
  return RunChild(options);
}

std::string LinkTarget(const std::string& path) {
  std::error_code ec;
  // A path that is gone or is a plain file gives a text that matches none of the targets the tests
  // use, so a replaced link shows up as a difference. The target is read but not followed, so
  // dangling links work too.
  if (!std::filesystem::is_symlink(path, ec)) return "(not a link)";
  return std::filesystem::read_symlink(path, ec).string();
}

// Hidden temporaries left in a folder.
int Temporaries(const std::string& dir) {
  int n = 0;
  for (const std::string& name : Names(dir)) n += name[0] == '.' ? 1 : 0;
  return n;
}

// Figures of the whole file: each check counts its runs and its failures.
struct Tally {
  int runs = 0;
  int failures = 0;
  int temporaries_left = 0;
};

// Runs five commands against two kinds of link, ten cases in all. Each case gathers its findings
// in one string, so a single run can report several of them, and an empty string counts as a
// refusal that held.
TEST(FileRules, LinksOutOfTheFolderAreRefusedAndNothingPassesThrough) {
  struct Case {
    Op op;
    bool dangling;
  };
  std::vector<Case> cases;
  for (const Op op : {Op::kSave, Op::kExtract, Op::kLoadPack, Op::kLoadFme, Op::kPal}) {
    for (const bool dangling : {false, true}) cases.push_back({op, dangling});
  }
  Tally tally;
  int touched = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(NameOf(c.op) + (c.dangling ? " dangling" : " outside"));
    Folder work, outside, shots;
    const std::string secret = outside / "secret";
    // A dangling link points at a name that does not exist yet. A write that followed it would
    // create `secret` in the outside folder.
    if (!c.dangling) WriteFile(secret, ContentFor(c.op));
    const std::string link = work / NameOf(c.op);
    std::filesystem::create_symlink(secret, link);
    // Taken after the set-up and before the run, so that a difference later on is the editor's
    // doing.
    const Snapshot before = TakeSnapshot(outside.path());
    WriteFile(shots / "run.script", ScriptFor(c.op, OnPack(c.op), true, shots.path()));
    const ChildResult r = RunEditor(work.path(), shots / "run.script");
    ++tally.runs;
    std::string problem;
    if (!r.exited || r.status != 0) problem += r.Describe() + "\n";
    if (OnPack(c.op) && !ShowsMessage(Shot(shots / "startup.png"), kLinkLine1, kLinkLine2)) {
      problem += "no link message at start-up\n";
    }
    if (!ShowsMessage(Shot(shots / "message.png"), kLinkLine1, kLinkLine2)) {
      problem += "no link message\n";
    }
    const std::string changes = SnapshotChanges(before, TakeSnapshot(outside.path()));
    if (!changes.empty()) {
      problem += "outside: " + changes;
      ++touched;
    }
    if (LinkTarget(link) != secret) problem += "the link changed\n";
    // Nothing from outside reached the frame or the DAC.
    const IndexedImage after = Shot(shots / "after.png");
    // The expected preview is an empty frame with the one painted cell, row 10 and column 10, in
    // colour 2 from the swatch that PaintCell picks. The pack cases expect the same, as their pack
    // was already refused at start-up.
    FramePixels painted(99 * 99, 0);
    painted[10 * kFrameSide + 10] = 2;
    if (PreviewOf(after) != painted) problem += "the frame changed\n";
    // A dangling link has no palette behind it that could show up, so the DAC is compared only
    // when the outside file exists.
    if (c.op == Op::kPal && !c.dangling) {
      const auto pal = TestPalette(20);
      if (DacOf(after) == WithPanelColours({pal.begin(), pal.end()}))
        problem += "DAC from outside\n";
    }
    tally.temporaries_left += Temporaries(work.path());
    // The link's own name must be the whole listing, which also catches a temporary file left
    // behind.
    if (Names(work.path()) != std::vector<std::string>{NameOf(c.op)}) problem += "extra files\n";
    EXPECT_EQ(problem, "");
    tally.failures += problem.empty() ? 0 : 1;
  }
  Figure("link_out_cases", tally.runs);
  Figure("link_out_refused", tally.runs - tally.failures);
  Figure("link_out_files_touched_outside", touched);
}

TEST(FileRules, LinksInsideTheFolderAreFollowedAndStayLinks) {
  Tally tally;
  for (const Op op : {Op::kSave, Op::kExtract, Op::kLoadFme}) {
    SCOPED_TRACE(NameOf(op));
    Folder work, shots;
    WriteFile(work / "REAL.DAT", ContentFor(op));
    // The target is relative and names a file beside the link, so the link stays within the
    // folder. The content is then checked through REAL.DAT, which shows that the write reached the
    // target and did not replace the link.
    std::filesystem::create_symlink("REAL.DAT", work / NameOf(op));
    WriteFile(shots / "run.script", ScriptFor(op, false, false, shots.path()));
    const ChildResult r = RunEditor(work.path(), shots / "run.script");
    ++tally.runs;
    std::string problem;
    if (!r.exited || r.status != 0) problem += r.Describe() + "\n";
    if (LinkTarget(work / NameOf(op)) != "REAL.DAT") problem += "the link is gone\n";
    const std::string real = ReadFile(work / "REAL.DAT");
    if (op == Op::kSave && real.substr(0, 17) != kNewTitle) problem += "pack not written\n";
    // The old file holds a single pixel of colour 5, while slot 1 holds the painted cell in colour
    // 2, so an Extract that worked must change the bytes.
    if (op == Op::kExtract && real == ContentFor(op)) problem += "frame not written\n";
    // Pixel 0 is not the painted cell, so colour 5 there has come from the file.
    if (op == Op::kLoadFme && PreviewOf(Shot(shots / "after.png"))[0] != 5) {
      problem += "frame not read\n";
    }
    tally.temporaries_left += Temporaries(work.path());
    EXPECT_EQ(problem, "");
    tally.failures += problem.empty() ? 0 : 1;
  }
  Figure("link_inside_cases", tally.runs);
  Figure("link_inside_followed_and_kept", tally.runs - tally.failures);
}

TEST(FileRules, ReplacedFilesKeepModeAndGroupAndReadOnlyOnesAreRefused) {
  constexpr gid_t kGroup = 4242;  // not the runner's own group
  struct Case {
    Op op;
    mode_t mode;
    bool refused;
  };
  std::vector<Case> cases;
  for (const Op op : {Op::kSave, Op::kExtract}) {
    // Two operations with six modes each make twelve cases; the four without a write bit are to be
    // refused.
    for (const mode_t mode : {0600, 0640, 0604, 0664}) cases.push_back({op, mode, false});
    // A rename over a file needs write permission on the folder, not on the file, so the mode
    // alone would not stop a replacement. The refusal depends on the editor looking at it.
    for (const mode_t mode : {0444, 0400}) cases.push_back({op, mode, true});
  }
  Tally tally;
  int kept = 0;
  for (const Case& c : cases) {
    // Modes are printed in decimal here and in the findings: 0600 appears as 384 and 0444 as 292.
    SCOPED_TRACE(NameOf(c.op) + " mode " + std::to_string(c.mode));
    Folder work, shots;
    const std::string path = work / NameOf(c.op);
    WriteFile(path, ContentFor(c.op));
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    // An ordinary user may not give a file to a group he is not in. When chown fails the group
    // check is skipped and the mode is still tested. The -1 leaves the owner alone.
    const bool group_set = ::chown(path.c_str(), static_cast<uid_t>(-1), kGroup) == 0;
    WriteFile(shots / "run.script", ScriptFor(c.op, false, c.refused, shots.path()));
    const ChildResult r = RunEditor(work.path(), shots / "run.script");
    ++tally.runs;
    std::string problem;
    if (!r.exited || r.status != 0) problem += r.Describe() + "\n";
    struct stat st {};
    ::stat(path.c_str(), &st);
    // The mask takes in the set-user-ID, set-group-ID and sticky bits too, so a replacement that
    // gained one of them would fail.
    if ((st.st_mode & 07777) != c.mode) problem += "mode " + std::to_string(st.st_mode & 07777);
    if (group_set && st.st_gid != kGroup) problem += " group " + std::to_string(st.st_gid);
    // Used both ways: a refused case must leave the bytes alone, and a permitted one must change
    // them, so a command that quietly did nothing cannot pass.
    const bool unchanged = ReadFile(path) == ContentFor(c.op);
    if (c.refused) {
      if (!ShowsMessage(Shot(shots / "message.png"), "Cant write  ", NameOf(c.op))) {
        problem += " no Cant write message";
      }
      if (!unchanged) problem += " written";
    } else if (unchanged) {
      problem += " not written";
    }
    tally.temporaries_left += Temporaries(work.path());
    EXPECT_EQ(problem, "");
    tally.failures += problem.empty() ? 0 : 1;
    kept += problem.empty() ? 1 : 0;
  }
  Figure("mode_cases", tally.runs);
  Figure("mode_kept_or_refused", kept);
}

TEST(FileRules, StrayNamesBesideTheTargetDoNotStopAWrite) {
  Tally tally;
  for (const Op op : {Op::kSave, Op::kExtract}) {
    for (const bool link : {false, true}) {
      SCOPED_TRACE(NameOf(op) + (link ? " dangling link" : " file"));
      Folder work, shots;
      // The stray name is the target's with .TMP added, such as 1.PAC.TMP.
      const std::string stray = work / (NameOf(op) + ".TMP");
      if (link) {
        std::filesystem::create_symlink(work / "nowhere", stray);
      } else {
        WriteFile(stray, "somebody else's");
      }
      // Save gets an old pack to replace, while Extract has no X.FME and writes a new file, so
      // both ways of writing meet the stray entry.
      if (op == Op::kSave) WriteFile(work / "1.PAC", ContentFor(op));
      WriteFile(shots / "run.script", ScriptFor(op, false, false, shots.path()));
      const ChildResult r = RunEditor(work.path(), shots / "run.script");
      ++tally.runs;
      std::string problem;
      if (!r.exited || r.status != 0) problem += r.Describe() + "\n";
      const std::string written = ReadFile(work / NameOf(op));
      if (op == Op::kSave && written.substr(0, 17) != kNewTitle) problem += "not saved\n";
      if (op == Op::kExtract && written.size() != 64) problem += "not extracted\n";
      // A link is checked by its target, since it has no content to read; a file is checked by its
      // bytes.
      if (link ? LinkTarget(stray) != work / "nowhere" : ReadFile(stray) != "somebody else's") {
        problem += "the stray entry changed\n";
      }
      tally.temporaries_left += Temporaries(work.path());
      EXPECT_EQ(problem, "");
      tally.failures += problem.empty() ? 0 : 1;
    }
  }
  Figure("stray_temporary_cases", tally.runs);
  Figure("stray_temporary_writes_done", tally.runs - tally.failures);
  Figure("stray_temporary_hidden_temporaries_left", tally.temporaries_left);
}

TEST(FileRules, UnreadablePackIsReportedOnceAtStartUp) {
  Folder work, shots;
  WriteFile(work / "1.PAC", ContentFor(Op::kSave));
  EditorScript s(shots.path());
  // The first box is photographed and dismissed, and the second shot then shows whether another
  // has opened in its place.
  s.Message("startup.png").Shot("after.png");
  WriteFile(shots / "run.script", s.text());
  // The pack vanishes right before the first open: the read of its title.
  const ChildResult r =
      RunEditor(work.path(), shots / "run.script", "disk=10000000000,vanish=1", true);
  ASSERT_TRUE(r.exited && r.status == 0) << r.Describe();
  EXPECT_TRUE(ShowsMessage(Shot(shots / "startup.png"), "Cant open   ", "1.PAC"));
  EXPECT_FALSE(ShowsMessage(Shot(shots / "after.png"), "Cant open   ", "1.PAC"));
}

TEST(FileRules, LevelsAbove63ShowAsTheirLowSixBits) {
  // Two packs whose palettes differ only above the 6 bits of a level give
  // the same screen, before and after a level step: the readouts stay in
  // their field and show no stale digit.
  auto run = [](std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    Folder work, shots;
    std::vector<std::uint8_t> palette = TestPalette(2);
    palette[0] = red;
    palette[1] = green;
    palette[2] = blue;
    WriteFile(work / "1.PAC", PackBytes("LEVELS           ", {{1, OneCell(5, 5, 9)}}, palette));
    EditorScript s(shots.path());
    s.Shot("start.png").Line("move 457 18").Line("click 457 18").Shot("stepped.png");
    WriteFile(shots / "run.script", s.text());
    const ChildResult r = RunEditor(work.path(), shots / "run.script");
    EXPECT_TRUE(r.exited && r.status == 0) << r.Describe();
    return std::vector<IndexedImage>{Shot(shots / "start.png"), Shot(shots / "stepped.png")};
  };
  const std::vector<IndexedImage> high = run(255, 200, 130);
  // These are the high levels with the upper two bits removed: 255 - 192 = 63, 200 - 192 = 8 and
  // 130 - 128 = 2.
  const std::vector<IndexedImage> low = run(63, 8, 2);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "at start-up" : "after a level step");
    EXPECT_TRUE(high[i].pixels == low[i].pixels);
    EXPECT_EQ(DacOf(high[i]), DacOf(low[i]));
  }
  // Without this check a click that missed the level control would leave both screens alike, and
  // the comparisons after the step would prove nothing.
  EXPECT_FALSE(high[0].pixels == high[1].pixels) << "the step shows";
}

// A private X server for the window runs, stopped at the end.
class XServer {
 public:
  // Xvfb chooses a free display number itself and writes it to the pipe once it is ready. Reading
  // the number therefore avoids a clash with other servers and also waits for start-up. On failure
  // display_ stays empty, which the test asserts against.
  XServer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      // The pipe's descriptor has no close-on-exec flag, so it stays open in Xvfb under the same
      // number.
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // The parent has closed its write end, so if the exec fails the read meets end of file at once
    // instead of waiting out the ten seconds.
    std::string number;
    char c = 0;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() {
    // The guard matters: kill with a pid of -1, the value left by a failed pipe or fork, would
    // signal every process the user may signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A window run in `dir`, with its state folder `state`, that gets SIGHUP `delay` after start-up has
// begun; how it ended and what it printed.
struct HangUp {
  // The defaults read as a failed run, so a pipe that cannot be made is reported by the test's
  // checks.
  bool exited = false;
  int status = -1;
  int signal = 0;
  std::string out;
};

HangUp RunAndHangUp(const std::string& dir, const std::string& state, const std::string& display,
                    std::chrono::milliseconds delay) {
  HangUp result;
  int fds[2];
  if (::pipe(fds) != 0) return result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    // Status 126 means the folder could not be entered and 127 that the editor could not be
    // started, which tells set-up trouble from the editor's own exit.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("HOME", state.c_str(), 1);
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::execl(BRIXO_BINARY, BRIXO_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  // One limit of 20 seconds covers the whole run. Past it the child is killed, and the result then
  // shows signal 9 and no exit.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool sent = false;
  char buffer[256];
  for (;;) {
    // The handlers are in place once start-up prints (the window is open).
    if (!sent && result.out.find("Allocating XMS") != std::string::npos) {
      // Output printed during this sleep waits in the pipe and is read on the next passes.
      std::this_thread::sleep_for(delay);
      ::kill(pid, SIGHUP);
      sent = true;
    }
    pollfd p{fds[0], POLLIN, 0};
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      break;
    }
    // The short wait brings the loop back to the deadline check even when the child prints
    // nothing.
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    // Zero is end of file: the child's end of the pipe is closed, normally because it has ended.
    // Reading up to here keeps the child from blocking on a full pipe during its shutdown.
    if (n <= 0) break;
    result.out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A SIGHUP left to its default action would end the process by signal 1, so `exited` is what
  // tells a handled hang-up from that.
  result.exited = WIFEXITED(status);
  result.status = result.exited ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

TEST(FileRules, HangUpEndsAWindowRunThroughTheShutdown) {
  const XServer x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start (tools/setup.sh --with-test-tools)";
  int runs = 0, clean = 0;
  // The three delays let the signal arrive at different moments after the start-up text: at once,
  // shortly after it, and when the editor has had 300 ms to run on.
  for (const int ms : {0, 50, 300}) {
    SCOPED_TRACE(ms);
    Folder work;
    const Folder state;  // the recovery file's home, away from the pack folder
    WriteFile(work / "1.PAC", ContentFor(Op::kSave));
    const HangUp r =
        RunAndHangUp(work.path(), state.path(), x.display(), std::chrono::milliseconds(ms));
    ++runs;
    EXPECT_TRUE(r.exited && r.status == 0) << "signal " << r.signal << ", status " << r.status;
    EXPECT_NE(r.out.find("VELDRAKE Brixo 95"), std::string::npos) << r.out;
    // The pack must be the folder's one entry after the shutdown, with nothing left beside it.
    EXPECT_EQ(Names(work.path()), std::vector<std::string>{"1.PAC"});
    clean += r.exited && r.status == 0 && r.out.find("VELDRAKE Brixo 95") != std::string::npos;
  }
  Figure("sighup_runs", runs);
  Figure("sighup_runs_shut_down_cleanly", clean);
}

}  // namespace
}  // namespace brixo::test
