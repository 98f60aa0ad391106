// The program's heap: jemalloc, with its memory backed by 2 MiB pages.
//
// Loading a busy shop makes tens of thousands of small records (sales, their lines, stock moves),
// tens of megabytes touched for the first time. With the C library's allocator each 4 KiB page of
// that costs a page fault and later its own TLB entry; on the machines measured, that was as much
// as reading and parsing the documents themselves. Large pages cut both by a factor of 512, and
// halve the time from start to the loaded shell, for about 25 MB more resident memory.
//
// One arena: the program's threads (the user interface and the one worker) rarely allocate at the
// same moment, and every further arena would hold large pages of its own.
extern "C" {
// Read by jemalloc when it starts, before main.
extern const char* malloc_conf;
const char* malloc_conf = "thp:always,metadata_thp:auto,narenas:1";
}
