// Whole runs meeting odd files and odd standard streams: Extract over a
// sparse giant frame file and over one far too large, Load FME of names
// that are no regular file, the messages that name what a name really is,
// and a run whose stdout is closed or a pipe nobody reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "reliability/child_run.h"
#include "reliability/editor_script.h"
#include "reliability/fixtures.h"

namespace brixo::test {
namespace {

namespace fs = std::filesystem;

constexpr long long kGiant = 4LL << 30;

ChildResult Headless(const std::string& dir, const std::string& script,
                     ChildOptions::Stdout out = ChildOptions::Stdout::kFile) {
  ChildOptions options;
  options.dir = dir;
  options.args = {"--headless", "--script", script, "--machine", "disk=10000000000"};
  options.timeout_seconds = 30;
  options.stdout_kind = out;
  return RunChild(options);
}

// A sparse file of `length` bytes that holds `data` at its start.
void MakeSparse(const std::string& path, const std::string& data, long long length) {
  WriteFile(path, data);
  ::truncate(path.c_str(), length);
}

long long DiskKb(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return static_cast<long long>(st.st_blocks) / 2;
}

// Extract over an old X.FME: a sparse giant keeps its length and its holes,
// and its first bytes are the new frame; a file with far more data than a
// frame file holds is refused with "File too big" and left as it was.
TEST(OddFiles, ExtractOverASparseGiantOrATooLargeFrameFile) {
  struct Case {
    const char* name;
    long long length;
    long long dense;  // bytes of data written at its start
    bool refused;
  };
  const Case cases[] = {
      {"sparse_4gb", kGiant, 64, false},
      {"sparse_4gb_data_at_end", kGiant, 64, false},
      {"dense_8mb", 8LL << 20, 8LL << 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder work, shots;
    const std::string path = work / "X.FME";
    MakeSparse(path, std::string(static_cast<std::size_t>(c.dense), 'z'), c.length);
    if (std::string(c.name) == "sparse_4gb_data_at_end") {
      const int fd = ::open(path.c_str(), O_WRONLY);
      [[maybe_unused]] const ssize_t n = ::pwrite(fd, "tail", 4, c.length - 4);
      ::close(fd);
    }
    EditorScript s(shots.path());
    s.PaintCell(10, 20).NameCommand(EditorScript::kExtractX, EditorScript::kExtractY, "X");
    s.Answer(true);
    if (c.refused) {
      s.Message("message.png");
    } else {
      s.Release();
    }
    WriteFile(shots / "run.script", s.Shot("after.png").text());
    const ChildResult r = Headless(work.path(), shots / "run.script");
    EXPECT_TRUE(r.exited && r.status == 0) << r.Describe();
    EXPECT_EQ(static_cast<long long>(fs::file_size(path)), c.length);
    const int fd = ::open(path.c_str(), O_RDONLY);
    char head[4] = {};
    [[maybe_unused]] const ssize_t got = ::pread(fd, head, sizeof head, 0);
    char tail[4] = {};
    [[maybe_unused]] const ssize_t got_tail = ::pread(fd, tail, sizeof tail, c.length - 4);
    ::close(fd);
    if (c.refused) {
      EXPECT_TRUE(ShowsMessage(Shot(shots / "message.png"), "File too big", "X.FME"));
      EXPECT_EQ(std::string(head, 4), "zzzz") << "the old file is left as it was";
    } else {
      EXPECT_EQ(std::string(head, 4), std::string("\xfa\xff\xff\xff", 4)) << "the new frame";
      EXPECT_LT(DiskKb(path), 1024) << "the holes stay holes";
      if (std::string(c.name) == "sparse_4gb_data_at_end") {
        EXPECT_EQ(std::string(tail, 4), "tail");
      }
    }
    Figure(std::string("extract_") + c.name + "_ms", static_cast<long long>(r.seconds * 1000));
    Figure(std::string("extract_") + c.name + "_kb", r.peak_kb);
  }
}

// What a name is, as the program's messages say it.
struct NameCase {
  const char* name;
  const char* says;
};

// Makes `path` of the case's kind.
void MakeEntry(const std::string& kind, const std::string& path) {
  if (kind == "fifo") ::mkfifo(path.c_str(), 0600);
  if (kind == "link_to_dev_null") fs::create_symlink("/dev/null", path);
  if (kind == "link_to_dev_stdin") fs::create_symlink("/dev/stdin", path);
  if (kind == "dangling_link") fs::create_symlink(path + ".gone", path);
}

TEST(OddFiles, MessagesSayWhatANameReallyIs) {
  const NameCase cases[] = {
      {"fifo", "a FIFO (named pipe)"},
      {"link_to_dev_null", "a symbolic link to a device"},
      {"link_to_dev_stdin", "a symbolic link to a"},
      {"dangling_link", "a symbolic link that leads to no file"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    Folder work;
    // Opening the folder at a pack, and the converters reading one.
    MakeEntry(c.name, work / "7.PAC");
    ChildOptions open;
    open.dir = work.path();
    open.args = {work / "7.PAC"};
    open.timeout_seconds = 30;
    const ChildResult opened = RunChild(open);
    EXPECT_TRUE(opened.exited && opened.status != 0) << opened.Describe();
    EXPECT_NE(opened.err.find(c.says), std::string::npos) << opened.err;
    EXPECT_EQ(opened.err.find("no such file"), std::string::npos) << opened.err;
    ChildOptions exported = open;
    exported.args = {"export", work / "7.PAC", "--sheet", work / "out.png"};
    const ChildResult e = RunChild(exported);
    EXPECT_TRUE(e.exited && e.status != 0) << e.Describe();
    EXPECT_NE(e.err.find(c.says), std::string::npos) << e.err;
  }
}

// Load FME of a name that is a FIFO or a link to /dev/zero ends with a
// message at once; nothing waits for a writer or reads without end.
TEST(OddFiles, LoadFmeOfAFifoOrADeviceEndsAtOnce) {
  for (const char* kind : {"fifo", "link_to_dev_zero"}) {
    SCOPED_TRACE(kind);
    Folder work, shots;
    if (std::string(kind) == "fifo") {
      ::mkfifo((work / "X.FME").c_str(), 0600);
    } else {
      fs::create_symlink("/dev/zero", work / "X.FME");
    }
    EditorScript s(shots.path());
    s.NameCommand(EditorScript::kLoadFmeX, EditorScript::kLoadFmeY, "X").Answer(true);
    s.Message("message.png");
    WriteFile(shots / "run.script", s.Shot("after.png").text());
    const ChildResult r = Headless(work.path(), shots / "run.script");
    EXPECT_TRUE(r.exited && r.status == 0) << r.Describe();
    Figure(std::string("load_fme_") + kind + "_ms", static_cast<long long>(r.seconds * 1000));
    Figure(std::string("load_fme_") + kind + "_kb", r.peak_kb);
  }
}

// stdout closed or a pipe without a reader: the run goes on to its end and
// its Save is done; only the console text is lost.
TEST(OddFiles, ClosedOrBrokenStdoutStopsOnlyTheConsole) {
  for (const auto kind : {ChildOptions::Stdout::kClosed, ChildOptions::Stdout::kBrokenPipe}) {
    SCOPED_TRACE(kind == ChildOptions::Stdout::kClosed ? "closed" : "broken pipe");
    Folder work, shots;
    const std::string before =
        PackBytes("BEFORE           ", {{3, OneCell(5, 5, 9)}}, TestPalette(1));
    WriteFile(work / "1.PAC", before);
    EditorScript s(shots.path());
    s.PaintCell(10, 10).Click(EditorScript::kSaveX, EditorScript::kSaveY).Answer(true);
    s.Title("STREAMS          ").Answer(true).Release();
    WriteFile(shots / "run.script", s.text());
    const ChildResult r = Headless(work.path(), shots / "run.script", kind);
    EXPECT_TRUE(r.exited && r.status == 0) << r.Describe();
    EXPECT_NE(ReadFile(work / "1.PAC"), before) << "the Save is done";
  }
}

}  // namespace
}  // namespace brixo::test
