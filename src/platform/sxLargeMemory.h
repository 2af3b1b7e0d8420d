#pragma once
// Large anonymous memory regions for bulk structures (a big grid's node blocks): mapped
// directly from the system, aligned, and backed by large pages where the system allows it,
// so that filling them takes few page faults.

#include <cstddef>
#include <optional>
#include <string>

namespace sxLargeMemory {

// Maps ABytes of zeroed, readable and writable memory whose address is a multiple of
// AAlignment (a power of two, at least the page size); asks for large pages. Null on failure.
void* Map(std::size_t ABytes, std::size_t AAlignment);
// Returns a region got from Map with the same size.
void Unmap(void* AMemory, std::size_t ABytes);
// Asks for large pages for a region mapped elsewhere (a hint; failures are ignored).
void AdviseLargePages(void* AMemory, std::size_t ABytes);
// Makes the system back a region got from Map with memory now (its pages cleared and
// mapped writable), so that the first writes into it later take no page fault.
void Populate(void* AMemory, std::size_t ABytes);
// Gives the whole pages inside [ABegin, ABegin + ABytes) back to the system: the region stays
// mapped and reads as zeros afterwards. Only for bytes nothing will read again, inside one
// large allocation of the heap or a mapped region.
void Discard(void* ABegin, std::size_t ABytes);
// Gives the heap's free memory back to the system (after a large structure was freed); the
// large-page heap then takes a fresh reserve.
void ReturnFreeHeap();

// Whether the system gives large pages for memory that asks for them (Map does): its
// large-page mode is "always" or "madvise". Read once.
bool LargePagesGiven();
// The same, pure, for the mode as the kernel lists it ("always [madvise] never"; null if unknown).
bool LargePagesOnRequest(const char* AThpMode);

// A fresh small page costs the system far more to hand out than a large one (on a virtual
// machine ten microseconds and more), and a large file's load asks for some hundred thousand
// of them. Called first thing in main, before the libraries allocate much, this makes the C
// library's heap take large pages where the system gives them on request: the heap grows at
// once by a reserve of address space (no memory until written), advised for large pages, and
// keeps it ahead of itself, so that even large blocks come from it. Nothing is done where the
// system gives no large pages or the user set the C library's own large-page setting
// (glibc.malloc.hugetlb); if the heap cannot grow, it goes on as it was.
void UseLargePageHeap();
// The decision above, pure: ATunables the C library's settings (null if none), AThpMode the
// system's large-page mode as the kernel lists it ("always [madvise] never"; null if unknown).
bool LargePageHeapWanted(const char* ATunables, const char* AThpMode);

} // namespace sxLargeMemory
