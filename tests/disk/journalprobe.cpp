// journalprobe IMAGE SEED: one transaction of random sector writes (the same for
// the same image and seed) committed onto IMAGE through the rollback journal, as
// a writing command of kvdisk would; journalprobe --recover IMAGE: only what
// opening the image does. What the open and the commit say goes to standard
// error. Status 0 when the commit landed (or the open found the image whole or
// restored it), 1 when not, 2 for wrong arguments. The crash tests run it with
// the crash shim preloaded.
#include "journaltest.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool recoverOnly = argc == 3 && std::strcmp(argv[1], "--recover") == 0;
    if (argc != 3) {
        std::fprintf(stderr, "usage: journalprobe IMAGE SEED | --recover IMAGE\n");
        return 2;
    }
    const char* image = recoverOnly ? argv[2] : argv[1];
    TImageFile file(image);
    if (file.GetStatus() != TImageFile::Status::Opened) {
        std::fprintf(stderr, "%s cannot be opened\n", image);
        return 1;
    }
    TRollbackJournal journal(imageJournalPlace(image));
    const TRecoveryReport r = journal.Recover(file);
    if (!r.text.empty()) {
        std::fprintf(stderr, "%s\n", r.text.c_str());
    }
    if (recoverOnly || r.kind == TRecoveryReport::Kind::Failed) {
        return r.kind == TRecoveryReport::Kind::Failed ? 1 : 0;
    }
    const journaltest::Writes writes =
        journaltest::randomWrites(file, static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)));
    TWriteBack layer(file, journal);
    TTransaction tx(layer);
    for (const auto& w : writes) {
        layer.WriteSector(w.first, w.second.data());
    }
    if (!tx.Commit()) {
        std::fprintf(stderr, "%s\n", layer.LastCommit().text.c_str());
        return 1;
    }
    return 0;
}
