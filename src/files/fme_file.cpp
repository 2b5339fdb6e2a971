#include "files/fme_file.h"

namespace brixo {

void WriteFmeFile(Editor&) {}
void ReadFmeFile(Editor&) {}
void ExtractFmeCommand(Editor&) {}
void LoadFmeCommand(Editor&) {}

}  // namespace brixo
