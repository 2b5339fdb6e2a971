// What `brixo FOLDER` and `brixo path/N.PAC` open: the folder the editor
// then works in, and the pack it starts on.
#pragma once

#include <optional>
#include <string>

namespace brixo {

// Makes the folder named by `place` (a folder, or the folder of a pack, frame
// or palette file, which must exist) the current directory. Returns the
// pack's number for a pack file (N.PAC, N from 1 to 200) and 0 otherwise. Nothing, with *error
// set to a sentence naming `place`, when it is neither or cannot be entered;
// the current directory is then unchanged.
std::optional<int> EnterOpenPlace(const std::string& place, std::string* error);

}  // namespace brixo
