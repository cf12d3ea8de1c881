#pragma once

namespace vardel {

// Where avrdude runs, for the advice in messages: a port that may not be opened, a USB programmer
// that is not found and a port held by another program each have their own cause on each.
enum class THost {
    Linux,
    Windows,
    Browser, // the page: avrdude in WebAssembly over Web Serial
};

inline constexpr THost kThisHost =
#if defined(__EMSCRIPTEN__)
    THost::Browser;
#elif defined(_WIN32)
    THost::Windows;
#else
    THost::Linux;
#endif

} // namespace vardel
