// DOS services: find-first matching, file operations, free space, console.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "support/rig.h"

namespace brixo::platform {
namespace {

// Every name is relative and Dos is given no path, so these checks rely on TempDir making its
// directory the working one.
TEST(FileExists, FindFirstRules) {
  test::TempDir dir;
  dir.Write("3.PAC", "x");
  dir.Write("ridaviz.pal", "y");
  ASSERT_EQ(::mkdir("7.PAC", 0755), 0);
  MachineProfile p;
  Dos dos(p);
  struct Case {
    const char* name;
    bool exists;
  };
  const std::vector<Case> cases = {
      {"3.PAC", true},       {"3.pac", true},     {"3.Pac", true},
      {"RIDAVIZ.PAL", true}, {"4.PAC", false},    {"7.PAC", false},  // a directory
      {"7.pac", false},      {"3.PA?", false},    {"*.PAC", false},
      {"./3.PAC", false},    {".\\3.PAC", false}, {"", false},
      {".", false},          {"..", false},       {"3.PAC ", false},
  };
  // Streaming the name identifies the failing row, since one assertion serves the whole table.
  for (const Case& c : cases) EXPECT_EQ(dos.FileExists(c.name), c.exists) << c.name;
  EXPECT_EQ(dos.MatchName("3.pac"), std::optional<std::string>("3.PAC"));
  EXPECT_EQ(dos.MatchName("4.pac"), std::nullopt);
  // Of several spellings on disk the first in byte order is taken, for short
  // names (tried spelling by spelling) and long ones (looked up in a listing).
  for (const char* name : {"8.pac", "8.PAc", "sprites.fme", "SPRITES.fme"}) dir.Write(name, "");
  // Neither spelling equals the request, so byte order decides: 'P' (0x50) sorts before 'p'
  // (0x70), which puts 8.PAc ahead of 8.pac.
  EXPECT_EQ(dos.MatchName("8.Pac"), std::optional<std::string>("8.PAc"));
  EXPECT_EQ(dos.MatchName("Sprites.FME"), std::optional<std::string>("SPRITES.fme"));
  EXPECT_EQ(dos.MatchName("8.pac"), std::optional<std::string>("8.pac"));  // exact first
}

// One Dos object answers every query while the directory changes without it, so an answer
// remembered from an earlier lookup would fail here.
TEST(FileExists, SeesChangesMadeBehindItsBack) {
  test::TempDir dir;
  MachineProfile p;
  Dos dos(p);
  EXPECT_FALSE(dos.FileExists("5.pac"));
  dir.Write("5.PAC", "x");
  EXPECT_TRUE(dos.FileExists("5.pac"));
  ASSERT_EQ(std::remove("5.PAC"), 0);
  EXPECT_FALSE(dos.FileExists("5.pac"));
  // Another directory with the same names is another listing.
  dir.Write("6.pac", "x");
  EXPECT_TRUE(dos.FileExists("6.PAC"));
  {
    // The inner directory is empty while 6.pac still exists in the outer one, so the same Dos
    // object must follow the change of directory.
    test::TempDir other;
    EXPECT_FALSE(dos.FileExists("6.PAC"));
  }
}

TEST(FileExists, ManyLookupsInALargeDirectory) {
  test::TempDir dir;
  for (int i = 0; i < 2000; ++i) dir.Write("f" + std::to_string(i) + ".dat", "");
  dir.Write("150.pac", "");
  MachineProfile p;
  Dos dos(p);
  int found = 0;
  // Of the 200 names asked for, only 150.PAC has a match, 150.pac; the other 199 lookups must miss
  // despite the 2000 unrelated files.
  for (int n = 1; n <= 200; ++n) found += dos.FileExists(std::to_string(n) + ".PAC") ? 1 : 0;
  EXPECT_EQ(found, 1);
}

// Sizes the string from Length and reads straight into its buffer. A short read fails the
// expectation but still returns the full-length string, with zero bytes where nothing was read.
std::string ReadAll(DosFile& f) {
  std::string s(static_cast<std::size_t>(f.Length()), '\0');
  std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(s.data()), s.size());
  EXPECT_EQ(f.ReadAt(0, bytes), static_cast<long>(s.size()));
  return s;
}

// The span borrows the characters without copying, so the text must outlive the call that uses it.
std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(DosFiles, OpenCreatesWithTheExactNameAndReusesAMatch) {
  test::TempDir dir;
  MachineProfile p;
  Dos dos(p);
  EXPECT_FALSE(dos.Open("12.PAC", false).is_open());
  {
    DosFile f = dos.Open("12.PAC", true);
    ASSERT_TRUE(f.is_open());
    // Writing at offset 3 of an empty file leaves a gap that reads as three zero bytes, hence the
    // length 3 + 3 = 6.
    EXPECT_TRUE(f.WriteAt(3, Bytes("abc")));
    EXPECT_EQ(f.Length(), 6);
    EXPECT_TRUE(f.Sync());
  }
  // The explicit length 6 is needed because a string built from the bare literal would stop at its
  // first zero byte.
  EXPECT_EQ(dir.Read("12.PAC"), std::string("\0\0\0abc", 6));
  EXPECT_TRUE(dos.FileExists("12.pac"));
  {
    DosFile f = dos.Open("12.pac", true);  // opens 12.PAC, creates no second file
    ASSERT_TRUE(f.is_open());
    EXPECT_TRUE(f.WriteAt(0, Bytes("x")));
  }
  // An empty result stands for a file that is not there, which holds only where the file system
  // tells 12.pac from 12.PAC.
  EXPECT_EQ(dir.Read("12.pac"), "");
  EXPECT_EQ(dir.Read("12.PAC"), std::string("x\0\0abc", 6));
  DosFile r = dos.OpenForReading("12.Pac");
  ASSERT_TRUE(r.is_open());
  EXPECT_EQ(ReadAll(r), std::string("x\0\0abc", 6));
  EXPECT_FALSE(r.WriteAt(0, Bytes("y")));  // read only
  std::array<std::uint8_t, 10> tail{};
  // The file has 6 bytes, so from offset 4 only 6 - 4 = 2 are left for the 10-byte buffer.
  EXPECT_EQ(r.ReadAt(4, tail), 2);  // short at the end
  EXPECT_EQ(r.ReadAt(-1, tail), -1);
  EXPECT_TRUE(r.Close());
  EXPECT_FALSE(r.is_open());
  // A wildcard is refused even when creation is asked for.
  EXPECT_FALSE(dos.Open("a*.PAC", true).is_open());
}

TEST(DosFiles, AReplacementTakesTheMatchingNameOrTheExactOne) {
  test::TempDir dir;
  dir.Write("9.pac", "old");
  MachineProfile p;
  Dos dos(p);
  // Runs a whole replacement in its required order: begin, write, close, then commit. Any failed
  // step returns false before Commit is reached.
  auto replace = [&](std::string_view name, std::string_view text) {
    fileio::Failure why;
    platform::DosReplacement r = dos.BeginReplace(name, &why);
    if (!r.is_open() || !r.file.WriteAt(0, Bytes(text)) || !r.file.Close()) return false;
    return dos.Commit(r, &why);
  };
  EXPECT_TRUE(replace("9.PAC", "new"));  // onto the matching 9.pac
  EXPECT_EQ(dir.Read("9.pac"), "new");
  EXPECT_EQ(dir.Read("9.PAC"), "");       // no second file beside 9.pac
  EXPECT_TRUE(replace("10.PAC", "ten"));  // no match: the exact name
  EXPECT_EQ(dir.Read("10.PAC"), "ten");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order, so the names are sorted; '1' comes before '9', which
  // puts 10.PAC first.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"10.PAC", "9.pac"})) << "no temporary file left";
}

TEST(DosFiles, MovedFilesKeepOneDescriptor) {
  test::TempDir dir;
  MachineProfile p;
  Dos dos(p);
  DosFile a = dos.Open("a.dat", true);
  ASSERT_TRUE(a.is_open());
  DosFile b = std::move(a);
  // Looks at the moved-from object on purpose: it must have given up its descriptor, or two
  // objects would close the same one.
  EXPECT_FALSE(a.is_open());
  EXPECT_TRUE(b.is_open());
  DosFile c = dos.Open("c.dat", true);
  // The target already has c.dat open, so this covers assignment over an open file; the write that
  // follows must land in a.dat.
  c = std::move(b);
  EXPECT_TRUE(c.WriteAt(0, Bytes("z")));
  // Read while c is still open, so the written byte must be visible without a Sync or Close.
  EXPECT_EQ(dir.Read("a.dat"), "z");
}

TEST(FreeDisk, ProfileFigureOrTheRealFreeSpace) {
  MachineProfile p;
  p.disk_bytes = 1999999;
  EXPECT_EQ(Dos(p).FreeDiskBytes(), 1999999u);
  // This figure is above 4,294,967,295, so it would come back wrong if it passed through 32 bits.
  p.disk_bytes = 5'000'000'000ULL;
  EXPECT_EQ(Dos(p).FreeDiskBytes(), 5'000'000'000ULL);
  MachineProfile real;
  test::TempDir dir;
  EXPECT_GT(Dos(real).FreeDiskBytes(), 0u);
}

TEST(ConsoleOutput, NoEscapesWhenNotATerminal) {
  char* buffer = nullptr;
  std::size_t size = 0;
  // A memory stream has no terminal behind it, so Clear, SetColour and MoveCursor must add nothing
  // to the text.
  std::FILE* out = open_memstream(&buffer, &size);
  {
    Console console(out);
    console.Clear();
    console.SetColour(3);
    console.MoveCursor(1, 1);
    console.Print("VELDRAKE");
    console.PrintLine(" Brixo 95");
    console.PrintLine("\xE2\x88\x9A 80586 CPU detected");
  }
  // The buffer pointer and size are only valid after a flush or close. The console's scope has
  // ended by now, so anything it wrote on destruction is checked too.
  std::fflush(out);
  EXPECT_EQ(std::string(buffer, size), "VELDRAKE Brixo 95\n\xE2\x88\x9A 80586 CPU detected\n");
  std::fclose(out);
  // The stream allocates the buffer but leaves it to the caller, who frees it after closing the
  // stream.
  std::free(buffer);
}

TEST(ConsoleOutput, TerminalKeepsItsTextAndGetsItsColourBack) {
  // A pseudo-terminal lets the test read back what a real terminal would receive; O_NOCTTY keeps
  // it from becoming the controlling terminal of the test process.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  std::FILE* out = std::fopen(::ptsname(master), "w");
  ASSERT_NE(out, nullptr);
  {
    Console console(out);
    console.Clear();
    console.SetColour(3);
    console.SetColour(12);
    console.MoveCursor(2, 5);
    console.Print("x");
  }
  std::fclose(out);
  std::string got;
  std::array<char, 256> chunk{};
  // Output may arrive in pieces, so reading goes on until the final reset is seen. The break
  // covers output that ends without it, leaving the comparison below to fail instead of looping.
  while (got.find("x\x1b[0m") == std::string::npos) {
    const ssize_t n = ::read(master, chunk.data(), chunk.size());
    if (n <= 0) break;
    got.append(chunk.data(), static_cast<std::size_t>(n));
  }
  ::close(master);
  // Nothing cleared or written over; the colour reset when the console ends.
  EXPECT_EQ(got, "\x1b[36m\x1b[91mx\x1b[0m");
}

}  // namespace
}  // namespace brixo::platform
