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
