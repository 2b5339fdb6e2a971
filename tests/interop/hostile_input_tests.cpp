// The converters meeting inputs a stranger made: names that are FIFOs,
// devices or folders, sparse giants, headers that claim gigabytes, another
// user's files. Each case runs build/brixo under an address-space limit far
// below what reading any of these whole would take, with a guard against a
// hang, and must end in its own refusal (or its bounded result).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "format/fme.h"
#include "interop/fme_model.h"
#include "interop/palette_formats.h"
#include "interop_fixtures.h"
#include "support/rig.h"

namespace brixo::test {
namespace {

namespace fs = std::filesystem;

// Far below the gigabytes the giants below would take when read whole, well
// above what the program needs to map its libraries and do its work.
constexpr int kAddressSpaceKilobytes = 160 * 1024;
// Only a hang lasts this long; the cases themselves end at once.
constexpr int kHangGuardSeconds = 60;
constexpr std::uint64_t kGiant = std::uint64_t{4} << 30;

std::string TempDirRead(const std::string& dir, const std::string& name) {
  const std::vector<std::uint8_t> bytes = ReadBytes(dir + "/" + name);
  return std::string(bytes.begin(), bytes.end());
}

struct Outcome {
  int status = -1;
  std::string err;
  long long milliseconds = 0;  // for the reliability report, never checked
  long peak_kilobytes = 0;
};

// The limit as a shell command. AddressSanitizer reserves terabytes of
// address space at start, so under it the limit is its own: no single
// allocation above 64 MB (which then fails as an allocation failure would).
std::string MemoryLimit() {
#if defined(__SANITIZE_ADDRESS__)
  return "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}max_allocation_size_mb=64:"
         "allocator_may_return_null=1\"";
#else
  return "ulimit -v " + std::to_string(kAddressSpaceKilobytes);
#endif
}

// Runs "brixo ARGS" in `dir` under the limit, optionally as `nobody`.
Outcome RunLimited(const std::string& dir, const std::string& args, bool as_nobody = false) {
  const std::string who = as_nobody ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
  const std::string command =
      "cd '" + dir + "' && " + MemoryLimit() + " && timeout " + std::to_string(kHangGuardSeconds) +
      " " + who + "'" + std::string(BRIXO_BINARY) + "' " + args + " </dev/null >/dev/null 2>.err";
  Outcome run;
  // Run and waited for here, so that the run's own figures can be told.
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int rc = -1;
  struct rusage usage {};
  if (pid > 0) ::wait4(pid, &rc, 0, &usage);
  run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  run.err = TempDirRead(dir, ".err");
  run.milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count();
  run.peak_kilobytes = usage.ru_maxrss;  // the largest of the run's processes
  return run;
}

std::uint32_t Crc(const std::string& type, const std::vector<std::uint8_t>& data) {
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
  return static_cast<std::uint32_t>(crc32(crc, data.data(), static_cast<uInt>(data.size())));
}

void PutBig(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void AddChunk(std::vector<std::uint8_t>& out, const std::string& type,
              const std::vector<std::uint8_t>& data) {
  PutBig(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  PutBig(out, Crc(type, data));
}

// A PNG signature and an IHDR of an indexed w x h picture.
std::vector<std::uint8_t> PngStart(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> ihdr;
  PutBig(ihdr, w);
  PutBig(ihdr, h);
  ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});
  AddChunk(png, "IHDR", ihdr);
  return png;
}

// 44 bytes: the IHDR, then a last chunk frame, cut short, whose length
// claims a 2 GB tEXt.
std::vector<std::uint8_t> TextBombPng() {
  std::vector<std::uint8_t> png = PngStart(4, 4);
  PutBig(png, 0x7fffffffu);
  png.insert(png.end(), {'t', 'E', 'X', 't', 'a', 'b', 'c'});
  return png;
}

// A complete PNG whose IHDR claims a picture of w x h, with no pixel data.
std::vector<std::uint8_t> ClaimingPng(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> png = PngStart(w, h);
  AddChunk(png, "PLTE", {0, 0, 0});
  AddChunk(png, "IDAT", {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});  // no pixels
  AddChunk(png, "IEND", {});
  return png;
}

// A sound 4 x 4 picture of index 1 whose image data go on inflating, as
// zeros, to 64 MB past its rows: a few KB that libpng would inflate whole
// after the last row, only to find the stream's end.
std::vector<std::uint8_t> InflateBombPng() {
  std::vector<std::uint8_t> png = PngStart(4, 4);
  AddChunk(png, "PLTE", {0, 0, 0, 255, 0, 0});
  std::vector<std::uint8_t> rows;
  for (int y = 0; y < 4; ++y) rows.insert(rows.end(), {0, 1, 1, 1, 1});  // filter byte, pixels
  const std::vector<std::uint8_t> zeros(1 << 20, 0);
  std::vector<std::uint8_t> packed(1 << 20);
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  z.next_in = rows.data();
  z.avail_in = static_cast<uInt>(rows.size());
  deflate(&z, Z_NO_FLUSH);
  for (int mb = 0; mb < 64; ++mb) {
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(zeros.size());
    deflate(&z, Z_NO_FLUSH);
  }
  deflate(&z, Z_FINISH);
  packed.resize(z.total_out);
  deflateEnd(&z);
  AddChunk(png, "IDAT", packed);
  AddChunk(png, "IEND", {});
  return png;
}

void Grow(const std::string& path, std::uint64_t size) {
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
}

void Text(const std::string& path, const std::string& text) {
  WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

struct HostileCase {
  std::string name;
  std::function<void()> make;  // in the case's folder, which holds 3.PAC and pal.PAL
  std::string args;
  int status;
  std::string says;  // a part of the refusal; "" when any message will do
  bool as_nobody = false;
};

std::vector<HostileCase> Cases() {
  const auto fifo = [](const char* name) { return [=] { ASSERT_EQ(::mkfifo(name, 0644), 0); }; };
  const auto folder = [](const char* name) { return [=] { fs::create_directory(name); }; };
  const auto link = [](const char* target, const char* name) {
    return [=] { fs::create_symlink(target, name); };
  };
  const auto giant_copy = [](const char* from, const char* name) {
    return [=] {
      fs::copy_file(from, name);
      Grow(name, kGiant);
    };
  };
  const auto theirs = [](const char* name) {
    return [=] {
      fs::copy_file("3.PAC", name);
      ASSERT_EQ(::chmod(name, 0600), 0);  // root's own, read by nobody
    };
  };
  const std::string not_regular = "not a regular file";
  const std::string pack_too_long = "more than a pack of 32 frames can hold";
  return {
      {"pack source is a FIFO", fifo("5.PAC"), "export 5.PAC --png out", 1, not_regular},
      {"pack source is a folder", folder("5.PAC"), "export 5.PAC --png out", 1, not_regular},
      {"pack source links to a device", link("/dev/zero", "5.PAC"), "export 5.PAC --png out", 1,
       ""},
      {"pack source is another user's file", theirs("5.PAC"), "export 5.PAC --png out", 1,
       "Permission denied", true},
      {"pack source of 4 GB, sparse", giant_copy("3.PAC", "5.PAC"), "export 5.PAC --png out", 1,
       pack_too_long},
      {"thumbnail of a 4 GB pack", giant_copy("3.PAC", "5.PAC"), "export 5.PAC --thumbnail t.png",
       1, pack_too_long},
      {"palette of a 4 GB pack", giant_copy("3.PAC", "5.PAC"), "palette 5.PAC --to p.gpl", 1,
       "larger than a palette file can be"},
      {"palette into a 4 GB pack", giant_copy("3.PAC", "5.PAC"),
       "palette pal.PAL --to 5.PAC --force", 1, pack_too_long},
      {"import into a 4 GB pack", giant_copy("3.PAC", "5.PAC"),
       "import in.png --pack 5.PAC --slot 9", 1, pack_too_long},
      {"frame source is a FIFO", fifo("X.FME"), "export X.FME --png out", 1, not_regular},
      {"frame source of 4 GB, sparse", giant_copy("X0.FME", "X.FME"), "export X.FME --png out", 0,
       ""},
      {"frame file's start-up palette is a FIFO",
       [] {
         fs::create_directory("art");
         fs::copy_file("X0.FME", "art/X.FME");
         ASSERT_EQ(::mkfifo("art/ridaviz.pal", 0644), 0);
       },
       "export art/X.FME --png out", 1, not_regular},
      {"palette source is a device", [] {}, "palette /dev/zero --to q.gpl", 1, not_regular},
      {"picture is a device", [] {}, "import /dev/zero --fme A.FME", 1, not_regular},
      {"palette source is a FIFO", fifo("p.PAL"), "palette p.PAL --to q.gpl", 1, not_regular},
      {"palette source of 4 GB, sparse", giant_copy("pal.PAL", "p.PAL"), "palette p.PAL --to q.gpl",
       0, ""},
      {"GIMP palette of 4 GB, sparse", giant_copy("p0.gpl", "p.gpl"), "palette p.gpl --to q.PAL", 1,
       "larger than a palette file can be"},
      {"--palette is a FIFO", fifo("p.PAL"), "export 3.PAC --png out --palette p.PAL", 1,
       not_regular},
      {"picture is a FIFO", fifo("a.png"), "import a.png --fme A.FME", 1, not_regular},
      {"picture is a folder", folder("a.png"), "import a.png --fme A.FME", 1, not_regular},
      {"a folder's slot picture is a FIFO",
       [] {
         fs::create_directory("d");
         ASSERT_EQ(::mkfifo("d/4.png", 0644), 0);
       },
       "import d --pack 7.PAC", 1, not_regular},
      {"a slot picture links to a device", link("/dev/zero", "4.png"), "import 4.png --pack 7.PAC",
       1, ""},
      {"picture of 4 GB, sparse", giant_copy("in.png", "a.png"), "import a.png --fme A.FME", 1,
       "larger than a picture can be"},
      {"picture whose last chunk claims 2 GB", [] { WriteBytes("a.png", TextBombPng()); },
       "import a.png --fme A.FME", 1, "the file is cut short"},
      {"picture whose image data inflate 64 MB past its rows",
       [] { WriteBytes("a.png", InflateBombPng()); }, "import a.png --fme A.FME", 1,
       "inflate to more than its rows need"},
      {"sheet whose header claims 16384 x 16384",
       [] { WriteBytes("a.png", ClaimingPng(16384, 16384)); },
       "import a.png --data s.json --pack 7.PAC --slot 1", 1, "pixels, more than the"},
      {"sheet whose header claims 2^31 x 1",
       [] { WriteBytes("a.png", ClaimingPng(0x7fffffffu, 1)); },
       "import a.png --data s.json --pack 7.PAC --slot 1", 1, "Invalid IHDR data"},
      {"sheet data is a FIFO", fifo("a.json"), "import in.png --data a.json --pack 7.PAC --slot 1",
       1, not_regular},
      {"sheet data of 4 GB, sparse", giant_copy("s.json", "a.json"),
       "import in.png --data a.json --pack 7.PAC --slot 1", 1, "larger than a sheet's data can be"},
      {"GIF is a FIFO", fifo("a.gif"), "import a.gif --pack 7.PAC --slot 1", 1, not_regular},
  };
}

class HostileInput : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, IsRefusedOrBoundedWithoutBlocking) {
  const HostileCase& c = GetParam();
  if (c.as_nobody && ::geteuid() != 0) GTEST_SKIP() << "another user's file needs a run as root";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);  // for the runs as nobody
  const format::Pack pack = SamplePack();
  WriteBytes("3.PAC", format::EncodePack(pack));
  WriteBytes("pal.PAL", std::vector<std::uint8_t>(pack.palette.begin(), pack.palette.end()));
  WriteBytes("X0.FME", interop::EncodeFme(pack.slots[0]));
  Text("p0.gpl", "GIMP Palette\nName: p\n0 0 0\n");
  Text("s.json", R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 1, "h": 1}}]})");
  ASSERT_EQ(RunLimited(dir.path(), "export 3.PAC --png ref").status, 0);
  fs::copy_file("ref/1.png", "in.png");
  c.make();
  const Outcome run = RunLimited(dir.path(), c.args, c.as_nobody);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("out of memory"), std::string::npos) << run.err;
  // Read by tools/reliability_report.sh.
  std::printf("FIGURE converter_case=%s|%d|%lld ms|%ld KB\n", c.name.c_str(), run.status,
              run.milliseconds, run.peak_kilobytes);
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostileInput, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& param) {
                           std::string name;
                           for (char ch : param.param.name) {
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

// With the standard streams closed the converters still do their work.
TEST(HostileStreams, ClosedStreamsLeaveTheWorkDone) {
  TempDir dir;
  WriteBytes("3.PAC", format::EncodePack(SamplePack()));
  const std::string command = "cd '" + dir.path() + "' && timeout " +
                              std::to_string(kHangGuardSeconds) + " '" + std::string(BRIXO_BINARY) +
                              "' export 3.PAC --png out <&- >&- 2>&-";
  const int rc = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << rc;
  EXPECT_EQ(ReadBytes("out/1.png").empty(), false);
}

}  // namespace
}  // namespace brixo::test
