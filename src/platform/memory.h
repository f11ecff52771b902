#pragma once
// How the process's memory allocator gives memory back to the system.

namespace brisquelle {

// From now on every block of 128 KiB or more (a decoded picture, the picture drawn from it, a texture) is mapped
// on its own and goes back to the system when it is freed. By default the allocator raises that threshold to the
// size of each large block freed and carves the next ones out of its heaps, whose freed middles it keeps: a
// window that went through a long list of pictures kept their memory for good. Call before any thread starts.
void return_large_blocks_to_the_system();

}  // namespace brisquelle
