// Whether this build runs under AddressSanitizer: the render tests, which cost minutes and gain
// nothing from the instrumentation, run in the plain build only.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kInstrumented = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kInstrumented = true;
#else
inline constexpr bool kInstrumented = false;
#endif
#else
inline constexpr bool kInstrumented = false;
#endif
