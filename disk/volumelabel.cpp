// The volume's own name (vfVolumeName), set as one command of the disk.
#include "disk/disk.h"

#include "disk/report.h"

int TAtariDisk::SetVolumeLabel(const std::string& name) {
    if (!volume->Has(vfVolumeName)) {
        putMessage(mfError | mfOKButton, "%s keeps no name of the volume.", volume->Name());
        return 0;
    }
    if (!MayWriteFiles()) {
        return 0;
    }
    return runCommand([&] {
        if (volume->SetLabel(name)) {
            return 1;
        }
        if (GetWriteError() == 0) {
            putMessage(mfError | mfOKButton, "The volume could not be named %s.", name.c_str());
        }
        return 0;
    });
}
