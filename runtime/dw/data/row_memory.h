// Internal: where the memory of rows comes from, and how it goes back to the system once they are
// gone. Rows of a large retrieve are carved from chunks (RowArena); every other row and block (rows
// inserted, copied or rebuilt by a write, the first rows of a retrieve) is taken from the heap one
// at a time (heap_allocate). Chunks given up wait for the next list and the pointer list of a large
// list waits with them; once no chunk was given up or taken, and no row went back to the heap, for
// two seconds, all but 8 MiB of chunks go back to the system, the spare pointer list with them, and
// the heap gives back its free pages. One thread of the process does that, started when there is
// first something to give back. The table of row shapes is kept here too: it outlives every row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace rt::dw::detail {

struct Row;
struct Shape;

// Where the rows read together (a retrieve) and their blocks come from: after the first rows,
// which take the heap one by one, rows and blocks are carved one after another from large chunks
// given to the system as candidates for huge pages and filled in at once, so that a large retrieve
// costs a few allocations and page faults instead of one per row. A chunk is given up with the last
// block carved from it; a block given up early (an edit that rebuilds a row) keeps its place until
// then. Chunks given up wait, at most 8 MiB of them, for the next retrieve of the process, which
// then finds that memory in place instead of having the system clear fresh pages; every other
// chunk goes back to the system as it is given up, and the kept ones under memory pressure.
// Under AddressSanitizer the chunks' free space, freed blocks and a gap after every block are
// poisoned, so that a row read after it was freed, or past its block's end, is reported.
class RowArena {
public:
    RowArena() = default;
    ~RowArena();
    RowArena(const RowArena&) = delete;
    RowArena& operator=(const RowArena&) = delete;
    // A block of `bytes` (8-aligned), or nullptr where the heap is to give it.
    void* allocate(std::size_t bytes);
    // Frees a block of `bytes` that allocate() gave.
    static void release(void* block, std::size_t bytes);

private:
    std::uint8_t* chunk_ = nullptr;  // the chunk blocks are carved from, held until it is full
    std::size_t used_ = 0;           // of chunk_
    std::size_t heap_bytes_ = 0;     // given by the heap so far, before chunks are worth it
};

// The chunks rows and blocks are carved from now: taken by an arena and not yet given up (a chunk
// waiting for the next retrieve is not in use). For tests and measurements.
std::size_t chunks_in_use();

// A block of `bytes` from the heap, for a row or its items (aligned for any of them); throws
// std::bad_alloc when there is none.
void* heap_allocate(std::size_t bytes);
// Frees a block of `bytes` that heap_allocate() gave. Rows freed to the heap are counted: once a
// few megabytes of them went, the heap's free pages go back to the system with the idle chunks.
void heap_release(void* block, std::size_t bytes) noexcept;

// An empty row list with room for as many rows as a large list gone had, when one was left (else
// an empty one): a large retrieve then fills memory already in place instead of growing its list
// from fresh pages. Given back to the system with the row chunks kept, after a moment without use.
std::vector<std::unique_ptr<Row>> take_row_list();
// Empties `list`, leaving its buffer for take_row_list when it is the largest left.
void leave_row_list(std::vector<std::unique_ptr<Row>>& list);

// The row shapes in use, by the hash of their tags (kept and looked up by the row format). Made on
// first use and never destroyed, so that rows freed late in the process's exit still find it.
struct ShapeTable {
    std::mutex lock;
    std::unordered_multimap<std::size_t, Shape*> shapes;
};
ShapeTable& shape_table();

}  // namespace rt::dw::detail
