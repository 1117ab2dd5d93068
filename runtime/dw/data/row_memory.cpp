#include "runtime/dw/data/row_memory.h"

#include <malloc.h>
#include <sys/mman.h>

// The sanitizer cannot see blocks carved from mapped chunks by itself: the arena tells it which
// bytes are in use, so that a row read after it was freed, or past its block's end, is reported
// as it would be for the heap. Without the sanitizer these do nothing.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QUOVANE_ASAN 1
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <new>
#include <thread>
#include <type_traits>

#include "runtime/dw/data/rows.h"

namespace rt::dw::detail {

namespace {

constexpr std::size_t kChunk = std::size_t{2} << 20;      // a huge page
constexpr std::size_t kChunkHead = 64;                    // the chunk's count of live blocks
constexpr std::size_t kHeapFirst = std::size_t{1} << 20;  // taken from the heap before chunks
#ifdef QUOVANE_ASAN
constexpr std::size_t kRedzone = 16;  // poisoned bytes after each block: an overflow is reported
#else
constexpr std::size_t kRedzone = 0;
#endif

std::size_t align8(std::size_t n) {
    return (n + 7) & ~std::size_t{7};
}

std::atomic<std::size_t>& live_blocks(std::uint8_t* chunk) {
    return *reinterpret_cast<std::atomic<std::size_t>*>(chunk);
}

// Chunks given up wait here for the next retrieve: at most kKeptChunks (a list of about a hundred
// thousand wide rows). Those past the first kLastingChunks (8 MiB, kept for as long as the process
// runs, for the small lists a program opens all the time) go back to the system once no chunk was
// given up or taken, and no rows went back to the heap, for kKeepFor: a large list closed gives its
// memory back within moments, while lists shown one after another, or a list refreshed, still find
// theirs in place. Rows taken from the heap one at a time (inserted, copied, rebuilt by a write)
// leave free pages in the heap when they go, which the heap keeps unless told otherwise: once
// kHeapWorthTrimming of them went, the same moment without use has the heap give its free pages
// back. A thread of its own, started when there is first something to give back, gives them back;
// it sleeps while there is nothing to give back. Storage with nothing to destroy, so that rows
// freed late in the process's exit still find it; the chunks are mapped memory, outside what a
// leak checker tracks.
constexpr std::size_t kKeptChunks = 48;
constexpr std::size_t kLastingChunks = 4;
constexpr std::chrono::milliseconds kKeepFor{2000};
constexpr std::size_t kHeapWorthTrimming = std::size_t{2} << 20;
// Rows freed to the heap are counted by each thread on its own, and told in steps of this many
// bytes: a row freed costs an addition, not a lock.
constexpr std::size_t kHeapFreedStep = std::size_t{256} << 10;
static_assert(std::is_trivially_destructible_v<std::mutex>);
constinit std::mutex kept_lock;
constinit std::uint8_t* kept[kKeptChunks] = {};
constinit std::size_t kept_count = 0;
// The last chunk given up or taken, or step of rows freed to the heap.
constinit std::chrono::steady_clock::time_point kept_touched{};
constinit std::size_t heap_freed = 0;             // bytes of rows freed to the heap since it last gave back
std::condition_variable* trimmer_wake = nullptr;  // made with the thread, never freed
// The pointer list of a large list gone, emptied (made on first use, never freed).
std::vector<std::unique_ptr<Row>>* spare_list = nullptr;
constexpr std::size_t kSpareListRows = 4096;             // smaller lists are not worth keeping
constinit thread_local std::size_t heap_freed_here = 0;  // not yet added to heap_freed
// Chunks taken by an arena and not yet given up (see chunks_in_use).
constinit std::atomic<std::size_t> chunks_held{0};

void unmap(std::uint8_t* chunk) {
    // The addresses may be mapped again by anyone: the sanitizer must not hold them as poisoned.
    ASAN_UNPOISON_MEMORY_REGION(chunk, kChunk);
    ::munmap(chunk, kChunk);
}

// Under kept_lock: whether anything waits to go back to the system.
bool anything_to_give_back() {
    return kept_count > kLastingChunks || heap_freed >= kHeapWorthTrimming;
}

[[noreturn]] void give_back_idle_memory() {
    std::unique_lock<std::mutex> lock(kept_lock);
    for (;;) {
        if (!anything_to_give_back()) {
            trimmer_wake->wait(lock);
            continue;
        }
        const auto due = kept_touched + kKeepFor;
        if (std::chrono::steady_clock::now() < due) {
            trimmer_wake->wait_until(lock, due);
            continue;
        }
        // The oldest chunks, at the bottom, go; they are unmapped outside the lock.
        const std::size_t n = kept_count > kLastingChunks ? kept_count - kLastingChunks : 0;
        std::uint8_t* going[kKeptChunks];
        std::copy(kept, kept + n, going);
        std::copy(kept + n, kept + kept_count, kept);
        kept_count -= n;
        heap_freed = 0;
        std::vector<std::unique_ptr<Row>> list;
        if (spare_list) list.swap(*spare_list);
        lock.unlock();
        for (std::size_t i = 0; i < n; ++i) unmap(going[i]);
        std::vector<std::unique_ptr<Row>>().swap(list);
        // A large list also leaves free space in the heap (its row list, the rows taken from the
        // heap, what its window held): the heap gives back its free pages as well, while the
        // program is idle.
        ::malloc_trim(0);
        lock.lock();
    }
}

// Under kept_lock. False when the thread cannot be started: then no chunk is kept past the lasting
// ones, and the heap keeps its free pages.
bool trimmer_running() {
    static bool running = false;
    static bool failed = false;
    if (running || failed) return running;
    try {
        trimmer_wake = new std::condition_variable;
        std::thread(give_back_idle_memory).detach();
        running = true;
    } catch (...) {
        failed = true;
    }
    return running;
}

void give_up(std::uint8_t* chunk) {
    chunks_held.fetch_sub(1, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(kept_lock);
        if (kept_count < kLastingChunks || (kept_count < kKeptChunks && trimmer_running())) {
#ifdef MADV_FREE
            // The system may take the pages back when it runs short; until then they stay in place.
            ::madvise(chunk, kChunk, MADV_FREE);
#endif
            kept[kept_count++] = chunk;
            kept_touched = std::chrono::steady_clock::now();
            if (kept_count > kLastingChunks) trimmer_wake->notify_one();
            return;
        }
    }
    unmap(chunk);
}

std::uint8_t* take_kept() {
    std::lock_guard<std::mutex> lock(kept_lock);
    if (kept_count == 0) return nullptr;
    kept_touched = std::chrono::steady_clock::now();
    return kept[--kept_count];
}

void unhold(std::uint8_t* chunk) {
    if (live_blocks(chunk).fetch_sub(1, std::memory_order_acq_rel) == 1) give_up(chunk);
}

// A chunk aligned to its size (so that a block finds its chunk from its own address): twice the
// size mapped, the ends trimmed off.
std::uint8_t* map_chunk() {
    void* p = ::mmap(nullptr, 2 * kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    auto* base = static_cast<std::uint8_t*>(p);
    const auto at =
        (reinterpret_cast<std::uintptr_t>(base) + kChunk - 1) & ~static_cast<std::uintptr_t>(kChunk - 1);
    auto* chunk = reinterpret_cast<std::uint8_t*>(at);
    if (chunk > base) ::munmap(base, static_cast<std::size_t>(chunk - base));
    if (chunk + kChunk < base + 2 * kChunk)
        ::munmap(chunk + kChunk, static_cast<std::size_t>(base + 2 * kChunk - (chunk + kChunk)));
    return chunk;
}

// A step of rows freed to the heap, told by the thread that freed them.
void note_heap_freed(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(kept_lock);
    heap_freed += bytes;
    kept_touched = std::chrono::steady_clock::now();
    if (heap_freed >= kHeapWorthTrimming && trimmer_running()) trimmer_wake->notify_one();
}

}  // namespace

// ---- the heap -----------------------------------------------------------------------------------

void* heap_allocate(std::size_t bytes) {
    void* block = std::malloc(bytes);
    if (!block) throw std::bad_alloc();
    return block;
}

void heap_release(void* block, std::size_t bytes) noexcept {
    std::free(block);
    if ((heap_freed_here += bytes) < kHeapFreedStep) return;
    const std::size_t step = heap_freed_here;
    heap_freed_here = 0;
    note_heap_freed(step);
}

// ---- chunks -------------------------------------------------------------------------------------

RowArena::~RowArena() {
    if (chunk_) unhold(chunk_);
}

void* RowArena::allocate(std::size_t requested) {
    const std::size_t bytes = align8(requested) + kRedzone;
    if (heap_bytes_ < kHeapFirst || bytes > kChunk - kChunkHead) {
        heap_bytes_ += bytes;
        return nullptr;
    }
    if (!chunk_ || used_ + bytes > kChunk) {
        std::uint8_t* chunk = take_kept();
        if (!chunk) {
            chunk = map_chunk();
            if (!chunk) return nullptr;
            // Huge pages where the system gives them, and the pages filled in by one call rather
            // than a fault each; both are hints, and a system without them faults the pages in as
            // usual.
            ::madvise(chunk, kChunk, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
            ::madvise(chunk, kChunk, MADV_POPULATE_WRITE);
#endif
        }
        new (chunk) std::atomic<std::size_t>(1);  // the arena's own hold
        chunks_held.fetch_add(1, std::memory_order_relaxed);
        // Nothing past the head is in use until a block is carved from it.
        ASAN_POISON_MEMORY_REGION(chunk + kChunkHead, kChunk - kChunkHead);
        if (chunk_) unhold(chunk_);
        chunk_ = chunk;
        used_ = kChunkHead;
    }
    void* block = chunk_ + used_;
    used_ += bytes;
    ASAN_UNPOISON_MEMORY_REGION(block, requested);
    live_blocks(chunk_).fetch_add(1, std::memory_order_relaxed);
    return block;
}

void RowArena::release(void* block, [[maybe_unused]] std::size_t bytes) {
    ASAN_POISON_MEMORY_REGION(block, bytes);
    const auto at = reinterpret_cast<std::uintptr_t>(block) & ~static_cast<std::uintptr_t>(kChunk - 1);
    unhold(reinterpret_cast<std::uint8_t*>(at));
}

std::size_t chunks_in_use() {
    return chunks_held.load(std::memory_order_relaxed);
}

// ---- the spare row list ---------------------------------------------------------------------------

void leave_row_list(std::vector<std::unique_ptr<Row>>& list) {
    list.clear();
    if (list.capacity() < kSpareListRows) return;
    std::lock_guard<std::mutex> lock(kept_lock);
    if (!spare_list) spare_list = new std::vector<std::unique_ptr<Row>>();
    // The larger buffer stays; `list` keeps the other one.
    if (list.capacity() > spare_list->capacity()) spare_list->swap(list);
    kept_touched = std::chrono::steady_clock::now();
}

std::vector<std::unique_ptr<Row>> take_row_list() {
    std::vector<std::unique_ptr<Row>> list;
    std::lock_guard<std::mutex> lock(kept_lock);
    if (spare_list) list.swap(*spare_list);
    return list;
}

// ---- shapes -------------------------------------------------------------------------------------

ShapeTable& shape_table() {
    static ShapeTable* table = new ShapeTable;
    return *table;
}

}  // namespace rt::dw::detail
