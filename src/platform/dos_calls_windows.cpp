#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

#include "fileio/windows_paths.h"
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/dos_calls.h"

namespace brixo::platform::calls {

namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return at;
}

// One call moves at most this many bytes.
DWORD Piece(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max() / 2));
}

}  // namespace

// A console takes the colour sequences once it has been asked to read them.
bool IsTerminal(std::FILE* stream) {
  const HANDLE h = HandleOf(::_fileno(stream));
  DWORD mode = 0;
  if (h == INVALID_HANDLE_VALUE || !::GetConsoleMode(h, &mode)) return false;
  return ::SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

long ReadAt(int fd, std::uint8_t* bytes, std::size_t size, std::int64_t offset) {
  OVERLAPPED at = At(offset);
  DWORD got = 0;
  if (!::ReadFile(HandleOf(fd), bytes, Piece(size), &got, &at)) {
    return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return static_cast<long>(got);
}

long WriteAt(int fd, const std::uint8_t* bytes, std::size_t size, std::int64_t offset) {
  OVERLAPPED at = At(offset);
  DWORD wrote = 0;
  if (!::WriteFile(HandleOf(fd), bytes, Piece(size), &wrote, &at)) {
    errno = fileio::ErrnoOf(::GetLastError());
    return -1;
  }
  return static_cast<long>(wrote);
}

std::int64_t Length(int fd) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(HandleOf(fd), &size)) return -1;
  return static_cast<std::int64_t>(size.QuadPart);
}

bool SetLength(int fd, std::int64_t length) { return ::_chsize_s(fd, length) == 0; }

bool Sync(int fd) { return ::FlushFileBuffers(HandleOf(fd)) != 0; }

bool Close(int fd) { return ::_close(fd) == 0; }

int Create(const std::string& name, bool exclusive) {
  const std::wstring wide = fileio::Widen(name);
  if (wide.empty()) {
    errno = EINVAL;
    return -1;
  }
  // Never through a link: an existing entry that is one is refused.
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    errno = ELOOP;
    return -1;
  }
  HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           exclusive ? CREATE_NEW : OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    errno = fileio::ErrnoOf(::GetLastError());
    return -1;
  }
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    ::CloseHandle(h);
    errno = EINVAL;
    return -1;
  }
  return fileio::DescriptorOf(h, _O_RDWR);
}

bool Remove(const std::string& name) { return ::DeleteFileW(fileio::Widen(name).c_str()) != 0; }

bool Rename(const std::string& from, const std::string& to) {
  return ::MoveFileExW(fileio::Widen(from).c_str(), fileio::Widen(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

std::uint64_t FreeBytesHere() {
  ULARGE_INTEGER free_to_user{};
  if (!::GetDiskFreeSpaceExW(L".", &free_to_user, nullptr, nullptr)) return 0;
  return static_cast<std::uint64_t>(free_to_user.QuadPart);
}

// An empty value removes the variable on Windows.
void SetVariable(const char* name, const char* value) {
  ::_putenv_s(name, value != nullptr ? value : "");
}

void UseBinaryStandardStreams() {
  for (std::FILE* stream : {stdin, stdout, stderr}) ::_setmode(::_fileno(stream), _O_BINARY);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr || count != argc) {
    if (wide != nullptr) ::LocalFree(wide);
    return std::vector<std::string>(argv, argv + argc);
  }
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(fileio::Narrow(wide[i]));
  ::LocalFree(wide);
  return out;
}

}  // namespace brixo::platform::calls
