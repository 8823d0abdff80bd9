#include "disk/writeback.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

TWriteBack::TWriteBack(TSectorDevice& baseDevice, TCommitStep& commitStep)
    : base(baseDevice), step(commitStep), depth(0), doomed(false), error(0) {}

int TWriteBack::fail(int err) {
    error = err != 0 ? err : EIO;
    return 0;
}

const uchar* TWriteBack::pending(ushort n) const {
    auto it = slots.find(n);
    return it == slots.end() ? nullptr : pool.data() + it->second;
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
    if (doomed) {
        return fail(ECANCELED);
    }
    return 1;
}

void TWriteBack::store(ushort n, const uchar* buf) {
    const std::size_t bps = BytesPerSector();
    auto it = slots.find(n);
    if (it == slots.end()) {
        it = slots.emplace(n, pool.size()).first;
        pool.resize(pool.size() + bps);
    }
    std::memcpy(pool.data() + it->second, buf, bps);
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
    ++depth;
}

void TWriteBack::forget() {
    slots.clear();
    // A large transaction's memory goes back when it ends.
    std::vector<uchar>().swap(pool);
}

int TWriteBack::Commit() {
    if (depth == 0) {
        return fail(EINVAL);
    }
    if (--depth > 0) {
        return doomed ? fail(ECANCELED) : 1;
    }
    if (doomed) {
        doomed = false;
        forget();
        return fail(ECANCELED);
    }
    if (slots.empty()) {
        return 1;
    }
    std::vector<std::pair<ushort, std::size_t>> order(slots.begin(), slots.end());
    std::sort(order.begin(), order.end());
    TSectorChanges changes;
    changes.reserve(order.size());
    for (const auto& entry : order) {
        changes.push_back(TSectorChange{entry.first, pool.data() + entry.second});
    }
    report = step.Commit(base, changes);
    forget();
    return report.ok ? 1 : fail(report.error);
}

void TWriteBack::Abort() {
    if (depth == 0) {
        return;
    }
    forget();
    --depth;
    doomed = depth > 0;
}
