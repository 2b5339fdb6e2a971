// The browser backend (Emscripten): the page's canvas, its pointer and key
// events, and time from performance.now(). The page's side lives in
// web/page.js; only this backend calls it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/host.h"

namespace brixo::platform {

// The host over the page set up by web/page.js.
std::unique_ptr<Host> CreateWebHost();

// Free bytes the browser's storage estimate leaves this page (quota less
// usage), or nothing when the browser gives no estimate.
std::optional<std::uint64_t> WebFreeBytes();

// Tells the page that the editor has ended with `status`.
void WebProgramEnded(int status);

}  // namespace brixo::platform
