// The recovery file and its state folder meeting what a stranger, or the
// system, may put in their place, in whole headless runs: every kind of
// entry where the recovery file belongs, state folders that are not the
// user's alone, a full disk, two editors on one working folder, and a
// recovery image whose CRC is right but whose fields are not. Each run must
// end, write nothing through what it found and restore nothing it should
// not, and say on stderr, once, why recovery is off. The runs are made as
// the test's user and, where the test is the superuser, as `nobody` too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "history/history_rig.h"
#include "history/recovery_file.h"
#include "history/work_image.h"
#include "reliability/fixtures.h"

namespace brixo::test {
namespace {

namespace fs = std::filesystem;

// A stroke, and the passes that end it.
const std::string kStroke = "press 41 41 left\nmove 45 41\nmove 49 45\nrelease\nhold 3\n";
const std::string kOffNote = "recovery of unsaved work is off";

// The other account the runs are made as, when the test may switch to it.
std::optional<Account> Nobody() {
  if (::geteuid() != 0) return std::nullopt;
  return FindAccount("nobody");
}

// Who a run is made as: the test's user, or `nobody`.
enum class As { kSelf, kNobody };

// A working folder with the usual packs beside a folder of the test's own,
// both usable by the user the run is made as.
struct Place {
  Folder work, aside;
  std::optional<Account> account;

  explicit Place(As as) {
    if (as == As::kNobody) account = Nobody();
    FillWorkingFolder(work.path());
    ::chmod(aside.path().c_str(), 0755);
    ::chmod(work.path().c_str(), 0755);
    Own(work.path());
    for (const std::string& name : Names(work.path())) Own(work / name);
  }
  std::string state() const { return aside / "state"; }
  // Gives an entry to the user the run is made as.
  void Own(const std::string& path) const {
    if (account) ::lchown(path.c_str(), account->uid, account->gid);
  }
  // Makes the state folder, private to that user.
  void MakeState() const {
    fs::create_directory(state());
    ::chmod(state().c_str(), 0700);
    Own(state());
  }
  ChildResult Run(const std::string& script, const std::string& recover,
                  std::optional<unsigned long long> file_size_limit = {}) const {
    static int n = 0;
    const std::string path = aside / ("s" + std::to_string(++n) + ".txt");
    WriteFile(path, script);
    ::chmod(path.c_str(), 0644);
    ChildOptions options;
    options.dir = work.path();
    options.args = {"--headless",       "--script",  path,   "--machine",
                    "disk=10000000000", "--recover", recover};
    options.timeout_seconds = 30;
    options.file_size_limit = file_size_limit;
    if (account) options.user = account->uid;
    return RunChild(options);
  }
};

// The recovery files in a state folder.
std::vector<std::string> RecoveryFiles(const std::string& state) {
  std::vector<std::string> out;
  for (const std::string& name : Names(state)) {
    if (name.size() > 4 && name.substr(name.size() - 4) == ".rec")
      out.push_back(state + "/" + name);
  }
  return out;
}

// How many lines of `text` hold `needle`.
int LinesWith(const std::string& text, const std::string& needle) {
  int n = 0;
  for (const std::string& line : Lines(text)) n += line.find(needle) != std::string::npos;
  return n;
}

// What 1.PAC holds after a Save of the fixture with nothing restored.
const std::string& UnchangedSave() {
  static const std::string pack = [] {
    Folder work, aside;
    FillWorkingFolder(work.path());
    RunScript(work.path(), aside / "s.txt", std::string("move 300 300\n") + kSaveScript);
    return ReadFile(work / "1.PAC");
  }();
  return pack;
}

// An entry put where the recovery file belongs.
enum class Kind {
  kLinkIntoWork,   // to a pack of the working folder
  kLinkOutside,    // to a private file beside the state folder
  kLinkToDevZero,  // to /dev/zero
  kLinkToDevNull,  // to /dev/null
  kFifo,
  kDevice,     // a device node of /dev/zero's numbers
  kDirectory,  // holding a file
  kForeign,    // a sound recovery file of another user
  kSparseGiant,
  kClaimsGigabytes,  // a recovery header whose lengths claim 4 GB
};

struct PlaceCase {
  const char* name;
  Kind kind;
  bool refused;  // recovery is off, the entry left alone
};

const PlaceCase kPlaceCases[] = {
    {"link_into_work", Kind::kLinkIntoWork, true},
    {"link_outside", Kind::kLinkOutside, true},
    {"link_to_dev_zero", Kind::kLinkToDevZero, true},
    {"link_to_dev_null", Kind::kLinkToDevNull, true},
    {"fifo", Kind::kFifo, true},
    {"device", Kind::kDevice, true},
    {"directory", Kind::kDirectory, true},
    {"foreign", Kind::kForeign, true},
    {"sparse_4gb", Kind::kSparseGiant, false},
    {"claims_gigabytes", Kind::kClaimsGigabytes, false},
};

// Puts the case's entry at `path`, where `sound` was a sound recovery file.
void Plant(const Place& place, Kind kind, const std::string& path, const std::string& sound,
           const std::string& victim) {
  switch (kind) {
    case Kind::kLinkIntoWork:
      fs::create_symlink(place.work / "2.PAC", path);
      break;
    case Kind::kLinkOutside:
      fs::create_symlink(victim, path);
      break;
    case Kind::kLinkToDevZero:
      fs::create_symlink("/dev/zero", path);
      break;
    case Kind::kLinkToDevNull:
      fs::create_symlink("/dev/null", path);
      break;
    case Kind::kFifo:
      ::mkfifo(path.c_str(), 0600);
      place.Own(path);
      break;
    case Kind::kDevice:
      ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5));
      break;
    case Kind::kDirectory:
      fs::create_directory(path);
      WriteFile(path + "/inside", "kept");
      break;
    case Kind::kForeign: {
      WriteFile(path, sound);
      // Another user than the run's: nobody for the test's own runs, the
      // test's user for nobody's.
      const std::optional<Account> other = Nobody();
      if (place.account) {
        ::lchown(path.c_str(), ::geteuid(), ::getegid());
      } else if (other) {
        ::lchown(path.c_str(), other->uid, other->gid);
      }
      break;
    }
    case Kind::kSparseGiant: {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      [[maybe_unused]] const int rc = ::ftruncate(fd, 4LL << 30);
      ::close(fd);
      place.Own(path);
      break;
    }
    case Kind::kClaimsGigabytes: {
      std::string bytes = sound.substr(0, kRecoveryHeaderBytes);
      for (std::size_t i = 14; i < 22; ++i) bytes[i] = '\xff';  // image and packed lengths
      WriteFile(path, bytes);
      ::chmod(path.c_str(), 0600);
      place.Own(path);
      break;
    }
  }
}

// What an entry is and holds, to tell that it was left alone.
std::string Describe(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  std::string d = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " +
                  std::to_string(st.st_size);
  if (S_ISLNK(st.st_mode)) d += " -> " + fs::read_symlink(path).string();
  if (S_ISDIR(st.st_mode)) d += " holds " + ReadFile(path + "/inside");
  return d;
}

void PlaceTable(As as) {
  if (as == As::kNobody && !Nobody()) GTEST_SKIP() << "needs the superuser and a nobody account";
  int tried = 0, refused = 0;
  for (const PlaceCase& c : kPlaceCases) {
    SCOPED_TRACE(c.name);
    const Place place(as);
    place.MakeState();
    // A first run leaves a sound recovery file of a change.
    const ChildResult first = place.Run(kScriptStart + kStroke, place.state());
    ASSERT_TRUE(first.exited && first.status == 0) << first.Describe();
    const std::vector<std::string> files = RecoveryFiles(place.state());
    ASSERT_EQ(files.size(), 1u);
    const std::string path = files[0];
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "a recovery file is the user's alone";
    const std::string sound = ReadFile(path);
    fs::remove(path);
    const std::string victim = place.aside / "victim";
    WriteFile(victim, "a private file of the test's own");
    ::chmod(victim.c_str(), 0600);
    Plant(place, c.kind, path, sound, victim);
    const std::string pack_before = ReadFile(place.work / "2.PAC");
    const std::string entry_before = Describe(path);

    // Start-up finds the entry and a Save follows: the pack saved shows
    // whether anything was restored.
    const ChildResult save = place.Run(std::string("move 300 300\n") + kSaveScript, place.state());
    ++tried;
    EXPECT_TRUE(save.exited && save.status == 0) << save.Describe();
    EXPECT_EQ(ReadFile(place.work / "1.PAC"), UnchangedSave()) << "nothing is restored";
    // A change: nothing is written through the entry.
    const ChildResult change = place.Run(kScriptStart + kStroke, place.state());
    EXPECT_TRUE(change.exited && change.status == 0) << change.Describe();
    EXPECT_EQ(ReadFile(place.work / "2.PAC"), pack_before);
    EXPECT_EQ(ReadFile(victim), "a private file of the test's own");
    if (c.refused) {
      EXPECT_EQ(Describe(path), entry_before) << "the entry is left alone";
      EXPECT_EQ(LinesWith(save.err, kOffNote), 1) << save.err;
      EXPECT_EQ(LinesWith(save.err, path), 1) << save.err;
      EXPECT_EQ(LinesWith(change.err, kOffNote), 1) << change.err;
      refused += LinesWith(save.err, kOffNote) == 1 && Describe(path) == entry_before;
    } else {
      // The user's own file, only unsound: never offered, and the change
      // replaced it with a sound file of its own.
      EXPECT_EQ(save.err, "");
      EXPECT_LT(fs::file_size(path), 1u << 20);
    }
    const std::string figure =
        std::string("recovery_place_") + c.name + (as == As::kNobody ? "_as_nobody" : "");
    Figure(figure + "_ms", static_cast<long long>(save.seconds * 1000));
    Figure(figure + "_kb", save.peak_kb);
  }
  const std::string suffix = as == As::kNobody ? "_as_nobody" : "";
  Figure("recovery_place_cases" + suffix, tried);
  Figure("recovery_place_refused" + suffix, refused);
}

TEST(RecoveryHostile, EntriesInTheRecoveryFilesPlace) { PlaceTable(As::kSelf); }
TEST(RecoveryHostile, EntriesInTheRecoveryFilesPlaceAsNobody) { PlaceTable(As::kNobody); }

// A state folder the run cannot use.
enum class FolderKind {
  kWorldWritable,
  kAnotherUsers,
  kParentOpen,  // in a folder that everyone may write, not sticky
  kRegularFile,
  kFifo,
  kNotWritable,  // the user's own, without write permission (not for the superuser)
  kFull,         // writes fail as on a full disk
  kUnreachable,  // inside a folder the user may not enter, so it cannot be made
};

struct FolderCase {
  const char* name;
  FolderKind kind;
  As as;
  const char* reason = "";  // a part of the note's reason, where it has one to name
};

const FolderCase kFolderCases[] = {
    {"world_writable", FolderKind::kWorldWritable, As::kSelf},
    {"world_writable_as_nobody", FolderKind::kWorldWritable, As::kNobody},
    {"another_users", FolderKind::kAnotherUsers, As::kSelf},
    {"another_users_as_nobody", FolderKind::kAnotherUsers, As::kNobody},
    {"parent_open", FolderKind::kParentOpen, As::kSelf},
    {"regular_file", FolderKind::kRegularFile, As::kSelf},
    {"fifo", FolderKind::kFifo, As::kSelf},
    {"fifo_as_nobody", FolderKind::kFifo, As::kNobody},
    {"not_writable_as_nobody", FolderKind::kNotWritable, As::kNobody,
     "no file can be made in it: Permission denied"},
    {"full", FolderKind::kFull, As::kSelf},
    {"full_as_nobody", FolderKind::kFull, As::kNobody},
    {"unreachable_as_nobody", FolderKind::kUnreachable, As::kNobody,
     "it cannot be made: Permission denied"},
};

TEST(RecoveryHostile, StateFoldersThatAreNotTheUsersAlone) {
  int tried = 0, told = 0;
  for (const FolderCase& c : kFolderCases) {
    SCOPED_TRACE(c.name);
    if (c.as == As::kNobody && !Nobody()) continue;
    const Place place(c.as);
    std::string state = place.state();
    std::optional<unsigned long long> limit;
    std::string note = kOffNote;
    switch (c.kind) {
      case FolderKind::kWorldWritable:
        fs::create_directory(state);
        ::chmod(state.c_str(), 0777);
        break;
      case FolderKind::kAnotherUsers: {
        place.MakeState();
        const std::optional<Account> other = Nobody();
        if (!other) continue;
        if (place.account) {
          ::lchown(state.c_str(), 0, 0);
        } else {
          ::lchown(state.c_str(), other->uid, other->gid);
        }
        break;
      }
      case FolderKind::kParentOpen:
        fs::create_directory(place.aside / "open");
        ::chmod((place.aside / "open").c_str(), 0777);
        state = place.aside / "open/state";
        fs::create_directory(state);
        ::chmod(state.c_str(), 0700);
        break;
      case FolderKind::kRegularFile:
        WriteFile(state, "a file");
        place.Own(state);
        break;
      case FolderKind::kFifo:
        ::mkfifo(state.c_str(), 0600);
        place.Own(state);
        break;
      case FolderKind::kNotWritable:
        place.MakeState();
        ::chmod(state.c_str(), 0500);
        break;
      case FolderKind::kFull:
        place.MakeState();
        limit = 4096;  // a recovery file is larger
        note = "cannot be written";
        break;
      case FolderKind::kUnreachable:
        fs::create_directory(place.aside / "closed");
        ::chmod((place.aside / "closed").c_str(), 0700);  // the superuser's own
        state = place.aside / "closed/state";
        break;
    }
    const std::string before = Describe(state);
    const std::vector<std::string> names_before =
        fs::is_directory(state) ? Names(state) : std::vector<std::string>{};
    // Two changes, so that a failing write would be told twice if at all.
    const ChildResult r = place.Run(kScriptStart + kStroke + kStroke, state, limit);
    ++tried;
    EXPECT_TRUE(r.exited && r.status == 0) << r.Describe();
    EXPECT_EQ(LinesWith(r.err, note), 1) << r.err;
    EXPECT_EQ(LinesWith(r.err, state), 1) << r.err;
    if (*c.reason != '\0') {
      EXPECT_EQ(LinesWith(r.err, c.reason), 1) << r.err;
    }
    if (c.kind != FolderKind::kFull) {
      EXPECT_EQ(Describe(state), before);
      if (fs::is_directory(state)) {
        EXPECT_EQ(Names(state), names_before) << "nothing written";
      }
    }
    told += LinesWith(r.err, note) == 1;
    Figure(std::string("recovery_folder_") + c.name + "_ms",
           static_cast<long long>(r.seconds * 1000));
    Figure(std::string("recovery_folder_") + c.name + "_kb", r.peak_kb);
  }
  Figure("recovery_folder_cases", tried);
  Figure("recovery_folder_told_once", told);
}

// A recovery image with a right CRC whose fields are out of range is not
// restored: every field in turn, at the values that broke the editor.
TEST(RecoveryHostile, ImagesWithFieldsOutOfRangeAreRefusedWhole) {
  const Place place(As::kSelf);
  place.MakeState();
  const ChildResult first = place.Run(kScriptStart + kStroke, place.state());
  ASSERT_TRUE(first.exited && first.status == 0) << first.Describe();
  const std::string path = RecoveryFiles(place.state()).at(0);
  const std::string sound = ReadFile(path);
  const std::string folder =
      sound.substr(kRecoveryHeaderBytes, static_cast<unsigned char>(sound[10]) |
                                             (static_cast<unsigned char>(sound[11]) << 8));
  const auto image = DecodeRecovery(std::vector<std::uint8_t>(sound.begin(), sound.end()), folder,
                                    work_image::kBytes);
  ASSERT_TRUE(image);
  ASSERT_TRUE(IsSoundWorkImage(*image));
  struct Field {
    const char* name;
    std::size_t offset;
    std::vector<int> values;  // 16-bit words
  };
  const std::vector<Field> fields = {
      {"CurrentFrame", work_image::kCurrentFrame, {0, 33, 40000, -1}},
      {"FileNumber", work_image::kFileNumber, {0, 201, 65535}},
      {"FoundPacNumber", work_image::kFoundPacNumber, {-1, 201}},
      {"FrameCount", work_image::kFrameCount, {-1, 33, 7}},
      {"InUse of slot 1", work_image::kInfo + 12, {2, -1}},
      {"ExtentRight of slot 1", work_image::kInfo, {99, -1}},
      {"BlockLastWord of slot 1", work_image::kInfo + 8, {5004}},
      {"a cell of the frame", work_image::kWorkGrid + 2 * 100, {256, -1}},
      {"a stored cell", work_image::kGrids + 2 * 5, {300}},
      {"a stored picture's width", work_image::kFrames, {639}},
      {"a palette level", work_image::kPalette + 7, {64 | (64 << 8)}},
      {"a DAC level", work_image::kDac + 3, {200 | (200 << 8)}},
  };
  int tried = 0, refused = 0;
  for (const Field& f : fields) {
    for (const int value : f.values) {
      SCOPED_TRACE(std::string(f.name) + " = " + std::to_string(value));
      std::vector<std::uint8_t> bad = *image;
      bad[f.offset] = static_cast<std::uint8_t>(value & 0xFF);
      bad[f.offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
      EXPECT_FALSE(IsSoundWorkImage(bad));
      const std::vector<std::uint8_t> file = EncodeRecovery(folder, bad);
      WriteFile(path, std::string(file.begin(), file.end()));
      // Restored, the work would be saved: a refusal saves the pack as read.
      const ChildResult r =
          place.Run(std::string("move 300 300\n") + kSaveScript + "click 547 186\n", place.state());
      ++tried;
      EXPECT_TRUE(r.exited && r.status == 0) << r.Describe();
      EXPECT_EQ(r.out.find("XMS Error"), std::string::npos) << r.out;
      const bool unchanged = ReadFile(place.work / "1.PAC") == UnchangedSave();
      EXPECT_TRUE(unchanged);
      EXPECT_EQ(Names(place.work.path()),
                (std::vector<std::string>{"1.PAC", "2.PAC", "COLOURS.PAL", "SPRITE.FME"}));
      refused += unchanged;
    }
  }
  Figure("recovery_unsound_images", tried);
  Figure("recovery_unsound_images_refused", refused);
}

// Two editors on one working folder: the second neither offers the first
// one's live work nor writes over it, and keeps its own; once the first is
// gone, the next start offers the first one's work.
TEST(RecoveryHostile, TwoEditorsOnOneFolderKeepAFileEach) {
  const Place place(As::kSelf);
  place.MakeState();
  const std::string marker = place.aside / "marker.png";
  WriteFile(place.aside / "first.txt",
            kScriptStart + kStroke + "hold 3\nshot " + marker + "\nhold 2000000000\n");
  const pid_t first = ::fork();
  if (first == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (::chdir(place.work.path().c_str()) != 0) ::_exit(127);
    ::execl(BRIXO_BINARY, BRIXO_BINARY, "--headless", "--script",
            (place.aside / "first.txt").c_str(), "--machine", "disk=10000000000", "--recover",
            place.state().c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(fs::exists(marker));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the write after the change
  const std::vector<std::string> firsts = RecoveryFiles(place.state());
  ASSERT_EQ(firsts.size(), 1u);
  const std::string first_file = ReadFile(firsts[0]);

  // The second editor saves: what it restored would be in the pack.
  const ChildResult second = place.Run(std::string("move 300 300\n") + kSaveScript, place.state());
  EXPECT_TRUE(second.exited && second.status == 0) << second.Describe();
  EXPECT_EQ(ReadFile(place.work / "1.PAC"), UnchangedSave()) << "the live work is not offered";
  // A change of the second keeps its own file beside the first one's.
  const ChildResult change =
      place.Run(std::string(kScriptStart) + "click 455 30\nhold 3\n", place.state());
  EXPECT_TRUE(change.exited && change.status == 0) << change.Describe();
  EXPECT_EQ(ReadFile(firsts[0]), first_file) << "the live editor's file is not written over";
  EXPECT_EQ(RecoveryFiles(place.state()).size(), 2u);

  ::kill(first, SIGKILL);
  int status = 0;
  ::waitpid(first, &status, 0);
  // The first editor is gone: its work is offered (and restored) now.
  fs::remove(place.work / "1.PAC");
  FillWorkingFolder(place.work.path());
  const ChildResult after = place.Run(std::string("move 300 300\n") + kSaveScript, place.state());
  EXPECT_TRUE(after.exited && after.status == 0) << after.Describe();
  EXPECT_NE(ReadFile(place.work / "1.PAC"), UnchangedSave()) << "the gone editor's work is offered";
  Figure("recovery_two_editors_runs", 4);
}

}  // namespace
}  // namespace brixo::test
