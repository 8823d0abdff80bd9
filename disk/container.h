// Opening an image file as the sector device of its container kind. The kind
// is decided by the file's content, never by its name: every kind is asked in
// turn whether the bytes are its own, in this order: ATR (the header's magic),
// ATX ("AT8X"), gzip (1F 8B 08; the bytes inside are an ATR or XFD image), PRO
// (P2/P3 with a record count that fits the size), DCM (a first pass header that
// decodes), XFD (a size of whole sectors). A file that none takes is not a
// disk image. A new container is one more entry of the table in container.cpp.
// ATX, PRO and DCM images are read whole into memory and never written; a
// compressed image is decompressed into memory and written back whole
// (gzimage.h).
#pragma once

#include "disk/sectordev.h"

#include <memory>
#include <string>
#include <vector>

struct TContainerOpen {
    enum class Status {
        opened,        // device is the image
        cannotOpen,    // error is the errno of the failed open (EISDIR for a directory)
        badHeader,     // a container's signature with a header that is not valid
        notDiskImage,  // no container takes the file, or it is a device, FIFO or socket
        held,          // another program holds the image for itself (imagelock.h)
    };
    Status status = Status::notDiskImage;
    int error = 0;
    std::unique_ptr<TSectorDevice> device;
    // badHeader of a kind other than ATR: one line, "an ATX image that cannot be
    // read: <why>"; empty for an ATR header that is not valid.
    std::string reason;
    // opened: the damage that reading the image went past, one line each.
    std::vector<std::string> warnings;
};

// Opens path read-write, else read-only when writing is not allowed (an image
// cut short is always read-only). Only a regular file (a link to one
// followed) can be an image: a directory, a device or a FIFO is not opened (a
// directory is told as the system tells it, "Is a directory"). With share, the
// image is locked as a program that opens it holds it (shareImage): shared for
// as long as the device keeps it open for writing, and not opened at all
// (held) while another program holds it exclusively.
TContainerOpen openContainer(const char* path, bool share = false);
