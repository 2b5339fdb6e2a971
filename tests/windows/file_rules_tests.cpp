// The file rules' Windows calls, case by case, run under Wine: the kinds of
// entry a name can lead to (a device, a pipe, a folder), the read-only
// attribute, a target held open without shared deletion, names in another
// case and beyond the ANSI code page.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "fileio/bounded_read.h"
#include "fileio/descriptors.h"
#include "fileio/file_rules.h"
#include "fileio/name_match.h"
#include "fileio/replacement.h"
#include "fileio/windows_paths.h"
#include "support/rig.h"

namespace brixo {
namespace {

using fileio::EntryKind;
using fileio::Refusal;

// The two contents differ in length as well as in bytes, so one comparison with what Bytes returns
// tells a kept target from a replaced one.
const std::vector<std::uint8_t> kOld{'o', 'l', 'd'};
const std::vector<std::uint8_t> kNew{'n', 'e', 'w', '!'};

// Goes through ReplaceWhole itself, so a fault there shows up in the setup too. A failed ASSERT
// leaves just this helper, and the calling test runs on.
void Make(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  fileio::Failure why;
  ASSERT_TRUE(fileio::ReplaceWhole(name, fileio::Reach::kAnywhere, bytes, &why)) << why.Describe();
}

// A failed read gives an empty vector. As kOld and kNew both hold bytes, comparing with either
// still fails then.
std::vector<std::uint8_t> Bytes(const std::string& name) {
  fileio::Failure why;
  auto read = fileio::ReadBounded(name, fileio::Reach::kAnywhere, 1 << 20, 0, &why);
  return read ? read->head : std::vector<std::uint8_t>{};
}

// Names in the folder that a replace of `name` left beside it.
int Temporaries(const std::string& base) {
  int count = 0;
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW(L"*", &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  // FindFirstFileW has already filled `found` with the first entry, so the body has to run before
  // FindNextFileW moves on.
  do {
    if (fileio::IsTemporaryFor(fileio::Narrow(found.cFileName), base)) ++count;
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return count;
}

// A named pipe's server end, which the rules must refuse without waiting.
struct Pipe {
  // Creating the server end does not wait for a client. The name exists while a handle to the pipe
  // is open, so this object must outlive the checks made on that name.
  Pipe()
      : h(::CreateNamedPipeW(L"\\\\.\\pipe\\brixo-file-rules-test", PIPE_ACCESS_DUPLEX,
                             PIPE_TYPE_BYTE, 4, 0, 0, 0, nullptr)) {}
  ~Pipe() { ::CloseHandle(h); }
  HANDLE h;
};

TEST(WindowsFileRules, EachKindOfEntryIsNamedAndOnlyRegularFilesOpen) {
  test::TempDir dir;
  Make("file.PAC", kOld);
  ASSERT_TRUE(::CreateDirectoryW(L"folder.PAC", nullptr));
  const Pipe pipe;
  ASSERT_NE(pipe.h, INVALID_HANDLE_VALUE);
  struct Case {
    std::string name;
    EntryKind kind;
    bool opens;
  };
  const Case cases[] = {
      {"file.PAC", EntryKind::kRegular, true},
      {"folder.PAC", EntryKind::kDirectory, false},
      {"missing.PAC", EntryKind::kMissing, false},
      {"NUL", EntryKind::kDevice, false},
      {"\\\\.\\pipe\\brixo-file-rules-test", EntryKind::kFifo, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fileio::KindAt(c.name, true), c.kind);
    fileio::Failure why;
    const int fd = fileio::OpenExisting(c.name, fileio::Reach::kAnywhere, O_RDONLY, &why);
    EXPECT_EQ(fd >= 0, c.opens) << why.Describe();
    // The descriptor is closed before the replace below is tried, so the test's own handle cannot
    // affect that result.
    if (fd >= 0) {
      fileio::CloseDescriptor(fd);
    } else if (c.kind != EntryKind::kMissing) {
      // A missing name also fails to open, but not for being the wrong kind of entry, so its
      // refusal is left out of this check.
      EXPECT_EQ(why.refusal, Refusal::kNotRegular) << why.Describe();
    }
    // Nothing but a regular file, or a free name, may be replaced.
    const bool replaces = c.kind == EntryKind::kRegular || c.kind == EntryKind::kMissing;
    // The returned replacement is a temporary that ends with this statement, uncommitted: the
    // check asks whether a replace may start and puts no new content in place.
    EXPECT_EQ(fileio::Replacement::Begin(c.name, fileio::Reach::kAnywhere, &why).has_value(),
              replaces)
        << why.Describe();
  }
}

TEST(WindowsFileRules, TheReadOnlyAttributeRefusesTheReplace) {
  test::TempDir dir;
  Make("ro.PAC", kOld);
  // The attribute is set back to normal at the end, because Windows will not delete a read-only
  // file.
  ASSERT_TRUE(::SetFileAttributesW(L"ro.PAC", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(fileio::MayWrite("ro.PAC"));
  fileio::Failure why;
  EXPECT_FALSE(fileio::ReplaceWhole("ro.PAC", fileio::Reach::kFolder, kNew, &why));
  EXPECT_EQ(why.refusal, Refusal::kNotWritable);
  EXPECT_EQ(Bytes("ro.PAC"), kOld);
  EXPECT_EQ(Temporaries("ro.PAC"), 0);
  ::SetFileAttributesW(L"ro.PAC", FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsFileRules, ATargetHeldOpenKeepsItsBytesAndNoTemporaryStays) {
  test::TempDir dir;
  Make("held.PAC", kOld);
  // Shared for reading only, as a scanner holds a file: no rename over it.
  HANDLE holder = ::CreateFileW(L"held.PAC", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  fileio::Failure why;
  EXPECT_FALSE(fileio::ReplaceWhole("held.PAC", fileio::Reach::kFolder, kNew, &why));
  // The refusal differs from the read-only case: there the rules report kNotWritable, here the
  // failure comes from the system and carries an errno value.
  EXPECT_EQ(why.refusal, Refusal::kSystem);
  EXPECT_EQ(why.error, EBUSY) << why.Describe();
  // Counted while the holder still has the target open, so the cleanup cannot depend on its being
  // released.
  EXPECT_EQ(Temporaries("held.PAC"), 0);
  ::CloseHandle(holder);
  EXPECT_EQ(Bytes("held.PAC"), kOld);
  // Let go, the same replace goes through.
  EXPECT_TRUE(fileio::ReplaceWhole("held.PAC", fileio::Reach::kFolder, kNew, &why))
      << why.Describe();
  EXPECT_EQ(Bytes("held.PAC"), kNew);
}

TEST(WindowsFileRules, AKeptNameIsNotTakenFromAFileThatAppeared) {
  test::TempDir dir;
  fileio::Failure why;
  // The name is free when the replacement begins. The file made further down takes it before
  // Commit, which must then fail with EEXIST rather than overwrite kOld.
  std::optional<fileio::Replacement> replacement =
      fileio::Replacement::Begin("late.PAC", fileio::Reach::kAnywhere, &why);
  ASSERT_TRUE(replacement.has_value()) << why.Describe();
  ASSERT_TRUE(fileio::WriteAllAndClose(replacement->TakeDescriptor(), kNew));
  Make("late.PAC", kOld);
  EXPECT_FALSE(replacement->Commit(true, &why));
  EXPECT_EQ(why.error, EEXIST);
  // Ends the uncommitted replacement before the count below, which would otherwise run while it
  // still exists.
  replacement.reset();
  EXPECT_EQ(Bytes("late.PAC"), kOld);
  EXPECT_EQ(Temporaries("late.PAC"), 0);
}

TEST(WindowsFileRules, NamesMatchInAnyCaseAndKeepTheirLetters) {
  test::TempDir dir;
  // The long name has 204 characters, within the 255 that a Windows file system commonly allows
  // for one name, with some room left for a longer temporary name.
  const std::string names[] = {"7.PAC", "Ünïcødé ŝpritę.FME", std::string(200, 'x') + ".PAL"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Make(name, kOld);
    const std::wstring wide = fileio::Widen(name);
    EXPECT_NE(::GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
    std::string lower = name;
    for (char& ch : lower) {
      // Lowers ASCII letters alone. The bytes of other letters in UTF-8 lie outside A to Z and
      // stay as they are, so "7.PAC" is looked up as "7.pac" while "Ü" keeps its case.
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    const fileio::NameMatcher matcher;
    EXPECT_EQ(matcher.Match(lower).value_or(""), name);
  }
  const fileio::NameMatcher matcher;
  // Windows reads "C:7.PAC" as 7.PAC in the current folder of drive C, so it could lead to the
  // file made in the loop above.
  EXPECT_FALSE(matcher.Match("C:7.PAC").has_value()) << "a drive-relative name is no plain name";
}

}  // namespace
}  // namespace brixo
