// The system calls under the DOS services (platform/dos.cpp): positioned
// reads and writes, syncs and closes of descriptors, and files of the
// current directory by their exact names. POSIX calls in dos_calls.cpp, the
// Windows API's (UTF-16 names) in dos_calls_windows.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace brixo::platform::calls {

// Whether `stream` is a terminal that shows colours.
bool IsTerminal(std::FILE* stream);

// Reads up to `size` bytes at `offset`; the count (0 at the end), or -1.
long ReadAt(int fd, std::uint8_t* bytes, std::size_t size, std::int64_t offset);
// Writes up to `size` bytes at `offset`; the count written, or -1.
long WriteAt(int fd, const std::uint8_t* bytes, std::size_t size, std::int64_t offset);
// The length of the open file, or -1.
std::int64_t Length(int fd);
// Makes the open file `length` bytes long (cut, or grown with zeros).
bool SetLength(int fd, std::int64_t length);
// Puts the file's data on the disk.
bool Sync(int fd);
// Closes the descriptor (released on every path).
bool Close(int fd);

// Creates (or with `exclusive` only creates, never opens) the file `name` of
// the current directory for reading and writing, never through a link; a
// new file gets the user's default permissions. A descriptor, or -1.
int Create(const std::string& name, bool exclusive);
// Removes the file `name`.
bool Remove(const std::string& name);
// Gives `from` the name `to`, replacing a file of that name.
bool Rename(const std::string& from, const std::string& to);
// The bytes free for this user on the current directory's disk (0 when
// unknown).
std::uint64_t FreeBytesHere();

}  // namespace brixo::platform::calls

namespace brixo::platform::calls {

// Sets the environment variable `name` to `value`, or removes it (null).
void SetVariable(const char* name, const char* value);

// Puts the standard streams in binary mode where the system has a text mode,
// so that printed lines end in "\n" alone, as on POSIX.
void UseBinaryStandardStreams();

// The program's arguments as UTF-8 (on Windows from the UTF-16 command
// line, whatever the console's code page); argv's own text elsewhere.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace brixo::platform::calls
