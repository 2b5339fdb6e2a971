// A close of the window while Save asks its questions: the pack number, the
// titles and the files stay as they were, and the Quit question follows as
// it does after Esc in the main loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/png_reader.h"
#include "support/rig.h"

namespace brixo {
namespace {

const std::string kArgs = "--machine disk=10000000000";

// Panel and question points a person clicks. A question's answer is a move
// there first, which the question's wait for the buttons to be up takes; the
// Yes that opens the title entry stays down while the entry reads the keys.
const std::string kSwatch2 = "click 490 20\n";
const std::string kCell = "click 41 41\n";
const std::string kSave = "click 615 37\n";
const std::string kYes = "move 541 100\nclick 541 100\n";
const std::string kYesHeld = "move 541 100\npress 541 100 left\n";
// No to the Quit question. The polls that end what was open when the close
// came, and the main loop's pointer poll before its key read, may take a move
// or two first; moves without a button are lost on nothing.
const std::string kQuitNo = "move 600 100\nmove 600 100\nmove 600 100\nclick 600 100\n";

// 1.PAC titled FIRST without frames: title, count 0, a palette.
std::string FirstPack() {
  std::string bytes = "FIRST            ";
  bytes += std::string(2, '\0');
  for (int i = 0; i < 768; ++i) bytes += static_cast<char>(i % 64);
  return bytes;
}

// The folder's .PAC names, sorted.
std::vector<std::string> Packs(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".PAC") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// One headless run of `script` in a folder that holds 1.PAC.
struct SaveRun {
  explicit SaveRun(const std::string& script) {
    dir.Write("1.PAC", FirstPack());
    dir.Write("run.txt", script);
    status = test::RunBrixo(dir.path(), "--headless --script run.txt " + kArgs, &out, &err);
  }
  test::TempDir dir;
  int status = -1;
  std::string out, err;
};

struct CloseCase {
  const char* name;
  std::string open;  // from start-up to the question the close ends
  std::string esc;   // the same work with Esc in the main loop instead, or ""
};

TEST(CloseDuringSave, LeavesTheNumberTitlesAndFilesAsTheyWere) {
  const CloseCase cases[] = {
      {"same_number_question", kSwatch2 + kCell + kSave, kSwatch2 + kCell + "key Esc\n"},
      {"title_entry", kSwatch2 + kCell + kSave + kYesHeld + "type CHANGED\n", ""},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The close, the Quit question answered No, a shot, then an ordinary Save
    // on the same number with the title kept.
    const std::string after = "close\nrelease\n" + kQuitNo + "shot closed.png\n";
    const std::string save = kSave + kYesHeld + "key Enter\nrelease\n" + kYes;
    SaveRun run(c.open + after + save);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Packs(run.dir.path()), std::vector<std::string>{"1.PAC"});
    const std::string pack = run.dir.Read("1.PAC");
    ASSERT_GE(pack.size(), 19u);
    EXPECT_EQ(pack.substr(0, 17), "FIRST            ");
    EXPECT_EQ(pack[17], 1) << "the painted frame is in the pack";

    if (c.esc.empty()) continue;
    SaveRun esc(c.esc + kQuitNo + "shot closed.png\n");
    ASSERT_EQ(esc.status, 0) << esc.err;
    test::IndexedImage got, want;
    ASSERT_TRUE(test::ReadIndexedPng(run.dir.path() + "/closed.png", &got));
    ASSERT_TRUE(test::ReadIndexedPng(esc.dir.path() + "/closed.png", &want));
    EXPECT_TRUE(got.pixels == want.pixels) << "the screen differs from Esc's";
  }
}

}  // namespace
}  // namespace brixo
