// Stop signals while the start-up question about unsaved work is open: the
// run ends as it does from the main loop, and the work stays for the next
// start. Prints FIGURE lines for tools/reliability_report.sh.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "window/editor_window.h"

namespace brixo::test {
namespace {

// The one recovery file under `folder`, or "" when there is none.
std::string RecoveryFileIn(const std::string& folder) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.path().extension() == ".rec") return entry.path().string();
  }
  return "";
}

std::string Slurp(const std::string& path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

void Figure(const char* name, int value) {
  std::printf("FIGURE %s=%d\n", name, value);
  std::fflush(stdout);
}

TEST(RestoreQuestion, AStopSignalEndsTheRunAndTheWorkIsOfferedAgain) {
  XSession session;
  if (!session.ok()) GTEST_SKIP() << session.error();
  const struct {
    const char* name;
    int number;
  } kSignals[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
  int runs = 0, ended = 0, offered_again = 0;
  for (const auto& signal : kSignals) {
    SCOPED_TRACE(signal.name);
    const TempDir work;
    const TempDir state;
    const std::string folder = state.path() + "/brixo";
    // A headless run leaves a stroke unsaved in the recovery file.
    HeadlessPictureIn(work.path(), "--recover " + folder,
                      "click 490 20\nclick 41 41\nclick 61 41\n", 1);
    const std::string file = RecoveryFileIn(folder);
    ASSERT_NE(file, "") << "the headless run left no recovery file";
    const std::string before = Slurp(file);

    EditorWindow editor(session, 1, {"XDG_STATE_HOME=" + state.path()}, {work.path()});
    ASSERT_TRUE(editor.ok()) << editor.Errors();
    const Picture asking = editor.Settled();
    ++runs;
    ::kill(editor.pid(), signal.number);
    const int status = editor.WaitForExit();
    EXPECT_EQ(status, 0) << "-1: still running after the signal";
    const bool shut_down = editor.Output().find("VELDRAKE Brixo 95") != std::string::npos;
    EXPECT_TRUE(shut_down) << editor.Output();
    ended += status == 0 && shut_down;
    EXPECT_EQ(Slurp(file), before) << "the recovery file changed";

    EditorWindow next(session, 1, {"XDG_STATE_HOME=" + state.path()}, {work.path()});
    ASSERT_TRUE(next.ok()) << next.Errors();
    const std::string difference = Difference(next.Settled(), asking);
    EXPECT_EQ(difference, "") << "the next start does not ask the same question";
    offered_again += difference.empty() && Slurp(file) == before;
  }
  Figure("restore_question_signals", runs);
  Figure("restore_question_signals_ended", ended);
  Figure("restore_question_work_offered_again", offered_again);
}

// The same before the main loop's first pass for the message box about a
// start pack that cannot be read ("Short file").
TEST(RestoreQuestion, AStopSignalDuringTheStartPacksMessageEndsTheRun) {
  XSession session;
  if (!session.ok()) GTEST_SKIP() << session.error();
  const TempDir work;
  const std::string short_pack(500, '\0');
  work.Write("1.PAC", short_pack);
  const TempDir state;
  EditorWindow editor(session, 1, {"XDG_STATE_HOME=" + state.path()}, {work.path()});
  ASSERT_TRUE(editor.ok()) << editor.Errors();
  editor.Settled();
  ::kill(editor.pid(), SIGTERM);
  EXPECT_EQ(editor.WaitForExit(), 0) << "-1: still running after the signal";
  EXPECT_NE(editor.Output().find("VELDRAKE Brixo 95"), std::string::npos) << editor.Output();
  EXPECT_EQ(work.Read("1.PAC"), short_pack);
}

}  // namespace
}  // namespace brixo::test
