// A file layer held in memory, linked into the session fuzzer in place of
// platform/files.cpp: one directory of regular files, named /memory, with no
// system call behind it, so that the program's saves, lists and opens cost
// what the program does with them and not what the kernel does.
//
// It keeps what the program can tell of a POSIX directory: "." and ".." are
// directories, a name longer than NAME_MAX is refused, a rename gives a file
// a new inode, and a clock moves on at every write. Nothing else is there:
// no other directory, no link, no device, no permission. The real layer is
// fuzzed on its own (fuzz_files) and tested against real directories.
#pragma once
#include <initializer_list>

namespace rovat::fuzz {

// The directory empty again, its inode numbers and clock back at their
// start. A file named in kept stays when it still holds what it was made
// with: a settings file that start-up created, say, so that the next input
// reads it as most starts do.
void reset_memory_files(std::initializer_list<const char*> kept = {});

}  // namespace rovat::fuzz
