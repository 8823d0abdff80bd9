// Opening the file that holds a medium: an image file, or the medium of a
// simulated drive.
#pragma once

// Opens path read-write when the system allows it, else read-only when write
// access is denied. A file that carries no write permission at all is opened
// read-only even for a user whom the system would let write it anyway. flags
// are added to the open flags (O_CLOEXEC, say); an open that a signal
// interrupts is tried again. *readOnly tells how the file was opened. -1, with
// errno set, when it could not be opened at all.
int openMediumFile(const char* path, int flags, bool* readOnly);

#include <cstddef>
#include <string>
#include <vector>

// Reads the whole of the open regular file fd, which holds size bytes, into out
// (fewer when it ends sooner). 0, or the errno of the failed read.
int readWholeFile(int fd, std::size_t size, std::vector<unsigned char>& out);

// Reads the regular file at path whole, when it holds at most limit bytes. An
// empty string, or one line saying why not ("is not a regular file", "is too
// large (N bytes) to be a disk image", the system's reason).
std::string loadWholeFile(const char* path, std::size_t limit, std::vector<unsigned char>& out);
