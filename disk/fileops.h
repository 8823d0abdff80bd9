// Whole reads and writes of file descriptors and the syncs that make them last,
// each tried again when a signal interrupts it. 1 on success; 0 with errno set
// on failure (a write that takes nothing counts as ENOSPC, a read that meets the
// end of the file as EIO).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

int writeAll(int fd, const void* buf, std::size_t len);
int preadAll(int fd, void* buf, std::size_t len, std::uint64_t offset);
// The file's data, and the size it needs to be read back, on the disk.
int syncData(int fd);
// A directory's entries (a file made or removed in it) on the disk.
int syncDirectory(int dirFd);
// openat, tried again on EINTR; -1 with errno on failure. O_CLOEXEC is always added.
int openAtRetrying(int dirFd, const char* name, int flags, mode_t mode = 0);
// Closes fd when it is not -1, keeping errno.
void closeQuietly(int fd);

// Makes dir and the directories above it that are missing, each private to the
// user (0700). 1 when dir is a directory at the end; 0 with errno when not.
int makeDirectories(const std::string& dir);

// A file-size limit (ulimit -f) makes a write past it fail with EFBIG, which
// the writer reports, instead of killing the program in the middle of a
// command. Every program that writes images calls this first.
void failWritesPastTheSizeLimit();

// The directory part of a path ("." for a bare name, "/" for the root) and its last part.
std::string directoryPartOf(const std::string& path);
std::string baseNameOf(const std::string& path);
