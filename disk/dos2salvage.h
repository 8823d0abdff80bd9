// What a repair of the DOS 2 family (Atari DOS 2.x, MyDOS) does besides its
// VTOC: with salvage, the chains of lost sectors that look like files become
// files of the main directory, FOUND001.DAT and on, in place of being marked
// free; and a file's count of sectors is set to its chain's (layouts in
// adoslayout.h).
#pragma once

#include "disk/dos2family.h"
#include "disk/volume.h"

#include <functional>
#include <string>
#include <vector>

namespace dos2 {

// The chains among lost (sectors in use that belong to nothing) that look
// like files: from a sector that no other of them links to, each sector's
// link to the next of them, of the same file number where the form has them,
// to one that ends the chain (a next of 0), no sector met twice.
std::vector<std::vector<unsigned>> lostChains(TSectorIO& io, const std::vector<unsigned>& lost, LinkForm form);

// Keeps each chain of lost as a file FOUNDnnn.DAT (the lowest numbers no file
// of the main directory has) in a slot never used (a deleted entry keeps what
// may still come back), as long as there are such slots; its sectors carry the slot's file number where the form has
// them (their data stays), its entry flags is flags(chain) gives and the count
// of its sectors. steps receives each file kept. The sectors kept; *ok 0 when
// a write failed.
std::vector<unsigned> salvageChains(TSectorIO& io, const std::vector<unsigned>& lost, LinkForm form,
                                    const std::function<uchar(const std::vector<unsigned>&)>& flags,
                                    std::vector<TRepairStep>& steps, int* ok);


// Gives the entry of the file path (as a finding names it: compact names, '/'
// between directories) whose first sector is start the count of the sectors
// of its chain, in the form formOf gives for its flags; steps receives the
// change. 0 when no such entry is found or a sector cannot be read or written.
int setChainCount(TSectorIO& io, const std::string& path, unsigned start,
                  const std::function<LinkForm(uchar flags)>& formOf, std::vector<TRepairStep>& steps);

}  // namespace dos2
