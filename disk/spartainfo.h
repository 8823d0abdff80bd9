// The SpartaDOS volume parameters from the boot sector, and the directory
// listed last, as the SpartaDOS volume keeps them (the facade's GetSparta).
#pragma once

#include "disk/bytes.h"

struct TSpartaInfo {
    ushort main_sect_map;
    ushort num_bit_maps;
    ushort first_bit_map;
    ushort data_sect_1st;
    ushort dir_sect_1st;
    char vol_name[8];  // not zero-terminated
    ushort tracks;
    ushort sect_size_flag;
    ushort sd_rev;
    ushort default_drive;
    ushort vol_seq_num;
    ushort vol_ran_num;
    ushort boot_sect_map;
    ushort dl;         // length in bytes of the directory listed last
    ushort firstfree;  // byte offset of a free slot in it, 0 when there is none
};
