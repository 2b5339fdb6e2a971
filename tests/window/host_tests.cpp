// The window backend inside this process, on a private X server.
#include <gtest/gtest.h>

#include "window/x_session.h"

namespace brixo::test {
namespace {}  // namespace
}  // namespace brixo::test
