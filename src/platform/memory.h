#pragma once
// How the process's memory allocator gives memory back to the system.

namespace brisquelle {

// From now on every block of 128 KiB or more (a decoded picture, the picture drawn from it, a texture) is mapped
// on its own and goes back to the system when it is freed. By default the allocator raises that threshold to the
// size of each large block freed and carves the next ones out of its heaps, whose freed middles it keeps: a
// window that went through a long list of pictures kept their memory for good. Call before any thread starts.
void return_large_blocks_to_the_system();

// Gives the system back the whole free pages inside the allocator's heaps, those of every thread included. A heap
// only shrinks at its end, and each thread that allocates gets a heap of its own: the decoder threads of every video
// played leave theirs full of freed frames and packets, some hundreds of MB after half an hour of videos. Takes each
// heap's lock in turn: call it from a worker, after a burst of frees.
void return_free_pages_to_the_system();

}  // namespace brisquelle
