// Names and errors between the program's UTF-8 text and the Windows API's
// UTF-16 calls; used by the Windows versions of the file services only.
#pragma once

#ifndef _WIN32
#error "windows_paths.h is for Windows builds"
#endif

#include <windows.h>

#include <string>
#include <string_view>

namespace brixo::fileio {

// `name` (UTF-8) as UTF-16 for the W calls; "" for text that is not UTF-8.
std::wstring Widen(std::string_view name);
// A UTF-16 name the system gave, as UTF-8.
std::string Narrow(std::wstring_view name);

// The errno value that best names a Windows error code, so that messages
// read the same on every system (ERROR_SHARING_VIOLATION is EBUSY).
int ErrnoOf(DWORD error);

// Wraps `handle` in a C runtime descriptor (`flags` _O_RDONLY or _O_RDWR,
// always binary) that read, write and close take; -1 (handle closed) when
// it cannot.
int DescriptorOf(HANDLE handle, int flags);

// The final path (links and junctions resolved, no \\?\ prefix) of an open
// handle, with '\' separators; "" when the system cannot name it.
std::wstring FinalPathOf(HANDLE handle);

// Whether `c` separates the parts of a path on Windows.
constexpr bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The folder part of a path ("." for a bare name) and the name after it.
std::wstring FolderOf(const std::wstring& path);
std::wstring LeafOf(const std::wstring& path);

}  // namespace brixo::fileio
