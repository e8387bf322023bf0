// What the sanitizer builds cannot take part in. AddressSanitizer and
// ThreadSanitizer reserve terabytes of address space for their shadow
// memory, so a test that limits a child's address space cannot run there,
// and the resident memory a test measures there counts the shadow too.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUILLON_SHADOW_MEMORY_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUILLON_SHADOW_MEMORY_SANITIZER 1
#endif
#endif
