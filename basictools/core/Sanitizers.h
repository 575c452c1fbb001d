#pragma once
// Which sanitizer instruments the translation unit being compiled. GCC names
// them with __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__, clang (which builds
// the sanitizer trees) only through __has_feature: code that must know uses
// these instead.
//   ORVELLA_ADDRESS_SANITIZER  AddressSanitizer, with its leak checker
//   ORVELLA_THREAD_SANITIZER   ThreadSanitizer

#if defined(__SANITIZE_ADDRESS__)
#define ORVELLA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVELLA_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define ORVELLA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVELLA_THREAD_SANITIZER 1
#endif
#endif
