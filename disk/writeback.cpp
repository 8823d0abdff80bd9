#include "disk/writeback.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr std::uint32_t firstBlockSlots = 16;
constexpr unsigned doublings = 8;  // 16 << 8 = 4096 slots: the largest block
constexpr std::uint32_t largestBlockSlots = firstBlockSlots << doublings;
// The slots of the blocks that grow: 16 + 32 + ... + 4096.
constexpr std::uint32_t growingSlots = firstBlockSlots * ((1u << (doublings + 1)) - 1);

// The block of a slot, and the slot's place in it.
void blockOf(std::uint32_t slot, std::size_t* block, std::uint32_t* place) {
    if (slot >= growingSlots) {
        *block = doublings + 1 + (slot - growingSlots) / largestBlockSlots;
        *place = (slot - growingSlots) % largestBlockSlots;
        return;
    }
    std::size_t b = 0;
    std::uint32_t start = 0;
    while (slot >= start + (firstBlockSlots << b)) {
        start += firstBlockSlots << b;
        ++b;
    }
    *block = b;
    *place = slot - start;
}

std::uint32_t blockSlots(std::size_t block) {
    return block <= doublings ? firstBlockSlots << block : largestBlockSlots;
}

}  // namespace

TWriteBack::TWriteBack(TSectorDevice& baseDevice, TCommitStep& commitStep)
    : base(baseDevice), step(commitStep), depth(0), error(0), slots(0), live(0), nextMark(0) {}

uchar* TWriteBack::slotData(std::uint32_t slot) const {
    std::size_t block;
    std::uint32_t place;
    blockOf(slot, &block, &place);
    return blocks[block].get() + std::size_t{place} * BytesPerSector();
}

int TWriteBack::fail(int err) {
    error = err != 0 ? err : EIO;
    return 0;
}

const uchar* TWriteBack::pending(ushort n) const {
    const std::uint32_t* page = pages[n / pageSectors].get();
    const std::uint32_t entry = page != nullptr ? page[n % pageSectors] : 0;
    return entry != 0 ? slotData(entry - 1) : nullptr;
}

int TWriteBack::ReadSector(ushort n, uchar* buf) {
    if (const uchar* data = pending(n)) {
        std::memcpy(buf, data, BytesPerSector());
        return 1;
    }
    if (!base.ReadSector(n, buf)) {
        return fail(base.LastError());
    }
    return 1;
}

// Stretches that the transaction did not write come from the medium in one call.
int TWriteBack::ReadSectors(ushort first, unsigned count, uchar* buf) {
    const std::size_t bps = BytesPerSector();
    unsigned i = 0;
    while (i < count) {
        const ushort n = static_cast<ushort>(first + i);
        if (const uchar* data = pending(n)) {
            std::memcpy(buf + i * bps, data, bps);
            ++i;
            continue;
        }
        unsigned end = i + 1;
        while (end < count && pending(static_cast<ushort>(first + end)) == nullptr) {
            ++end;
        }
        if (!base.ReadSectors(n, end - i, buf + i * bps)) {
            return fail(base.LastError());
        }
        i = end;
    }
    return 1;
}

int TWriteBack::admit(ushort first, unsigned count) {
    if (first == 0 || count == 0 || count > SectorCount() || first - 1u > SectorCount() - count) {
        return fail(EINVAL);
    }
    if (base.IsReadOnly()) {
        return fail(EACCES);
    }
    return 1;
}

std::uint32_t& TWriteBack::entryOf(ushort n) {
    std::unique_ptr<std::uint32_t[]>& page = pages[n / pageSectors];
    if (page == nullptr) {
        page = std::make_unique<std::uint32_t[]>(pageSectors);  // zeros: no sector changed
    }
    return page[n % pageSectors];
}

// Within an inner level, the first change of a sector keeps what the
// transaction held for it before, so that an abort of the level can put it back.
void TWriteBack::keepForLevel(ushort n, std::uint32_t entry) {
    const std::uint32_t mark = levels.back().mark;
    if (entry == 0) {
        undo.push_back(Undo{n, true, 0});
        return;
    }
    if (slotLevel[entry - 1] == mark) {
        return;
    }
    slotLevel[entry - 1] = mark;
    const std::size_t at = undoBytes.size();
    const uchar* data = slotData(entry - 1);
    undoBytes.insert(undoBytes.end(), data, data + BytesPerSector());
    undo.push_back(Undo{n, false, at});
}

void TWriteBack::store(ushort n, const uchar* buf) {
    std::uint32_t& entry = entryOf(n);
    if (!levels.empty()) {
        keepForLevel(n, entry);
    }
    if (entry == 0) {
        std::size_t block;
        std::uint32_t place;
        blockOf(slots, &block, &place);
        if (block == blocks.size()) {
            blocks.emplace_back(new uchar[std::size_t{blockSlots(block)} * BytesPerSector()]);
        }
        entry = ++slots;
        ++live;
        slotLevel.push_back(levels.empty() ? 0 : levels.back().mark);
    }
    std::memcpy(slotData(entry - 1), buf, BytesPerSector());
}

int TWriteBack::WriteSector(ushort n, const uchar* buf) {
    return WriteSectors(n, 1, buf);
}

// A call that fails keeps none of its sectors.
int TWriteBack::WriteSectors(ushort first, unsigned count, const uchar* buf) {
    if (!admit(first, count)) {
        return 0;
    }
    const bool own = depth == 0;
    if (own) {
        Begin();
    }
    for (unsigned i = 0; i < count; ++i) {
        store(static_cast<ushort>(first + i), buf + std::size_t{i} * BytesPerSector());
    }
    return own ? Commit() : 1;
}

void TWriteBack::Begin() {
    if (depth++ > 0) {
        levels.push_back(Level{++nextMark, undo.size()});
    }
}

// A large transaction's memory goes back when it ends.
void TWriteBack::forget() {
    for (auto& page : pages) {
        page.reset();
    }
    blocks.clear();
    slots = 0;
    live = 0;
    levels.clear();
    slotLevel.clear();
    undo.clear();
    undoBytes.clear();
}

// The innermost level's changes, newest first, back to what the level found.
void TWriteBack::rollBackLevel() {
    const std::size_t end = levels.back().undoEnd;
    while (undo.size() > end) {
        const Undo& u = undo.back();
        std::uint32_t& entry = entryOf(u.sector);
        if (u.added) {
            entry = 0;  // the slot stays behind, named by no sector
            --live;
        } else {
            std::memcpy(slotData(entry - 1), undoBytes.data() + u.kept, BytesPerSector());
            undoBytes.resize(u.kept);
        }
        undo.pop_back();
    }
}

std::vector<ushort> TWriteBack::ChangedSectors() const {
    std::vector<ushort> out;
    out.reserve(live);
    for (unsigned p = 0; p < pageCount; ++p) {
        const std::uint32_t* page = pages[p].get();
        for (unsigned i = 0; page != nullptr && i < pageSectors; ++i) {
            if (page[i] != 0) {
                out.push_back(static_cast<ushort>(p * pageSectors + i));
            }
        }
    }
    return out;
}

int TWriteBack::Commit() {
    if (depth == 0) {
        return fail(EINVAL);
    }
    if (--depth > 0) {
        // The level's changes are the enclosing level's now; what it kept to put
        // them back is needed only while an inner level is open around them.
        levels.pop_back();
        if (levels.empty()) {
            undo.clear();
            undoBytes.clear();
        }
        return 1;
    }
    if (live == 0) {
        forget();
        return 1;
    }
    // The pages in order give the sectors in order.
    TSectorChanges changes;
    changes.reserve(live);
    for (unsigned p = 0; p < pageCount; ++p) {
        const std::uint32_t* page = pages[p].get();
        for (unsigned i = 0; page != nullptr && i < pageSectors; ++i) {
            if (page[i] != 0) {
                changes.push_back(TSectorChange{static_cast<ushort>(p * pageSectors + i), slotData(page[i] - 1)});
            }
        }
    }
    report = step.Commit(base, changes);
    forget();
    return report.ok ? 1 : fail(report.error);
}

void TWriteBack::Abort() {
    if (depth == 0) {
        return;
    }
    if (--depth == 0) {
        forget();
        return;
    }
    rollBackLevel();
    levels.pop_back();
    if (levels.empty()) {
        undo.clear();
        undoBytes.clear();
    }
}
