// Opening an image file as the sector device of its container kind. The kind
// is decided by the file's content, never by its name: every kind is asked in
// turn whether the bytes are its own (the ATR header's magic; the XFD layout
// for a size of whole sectors); a file that none takes is not a disk image.
// A later container (ATX, PRO, DCM, a compressed image) is one more entry of
// the table in container.cpp.
#pragma once

#include "disk/sectordev.h"

#include <memory>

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
};

// Opens path read-write, else read-only when writing is not allowed (an image
// cut short is always read-only). Only a regular file (a link to one
// followed) can be an image: a directory, a device or a FIFO is not opened (a
// directory is told as the system tells it, "Is a directory"). With share, the
// image is locked as a program that opens it holds it (shareImage): shared for
// as long as the device keeps it open for writing, and not opened at all
// (held) while another program holds it exclusively.
TContainerOpen openContainer(const char* path, bool share = false);
