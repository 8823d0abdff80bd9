// Decoding of DCM archives into ATR images.
//
// Archive: one or more passes, then bytes that are ignored.
//   pass header  offset 0  1 byte   archive type: FA a single file, F9 a part of a split archive
//                       1  1 byte   bit 7: last pass; bits 6-5: density (0 single, 1 double,
//                                   2 enhanced, 3 invalid); bits 4-0: pass number modulo 32
//                       2  2 bytes  sector of the pass's first record
//   records      code (1), payload, next sector (2, only when bit 7 of the code is clear;
//                bit 7 set means the next record is for the following sector)
//   45           ends the pass
// Record methods (code bits 6-0), applied to a 256-byte working buffer whose first S bytes
// are then the sector (S = 128 or 256):
//   41 modify begin  X, then X+1 bytes stored backwards into buffer[X..0]
//   42 DOS sector    b0..b4: buffer[0..123] = b0, buffer[124..127] = b1..b4
//   43 compressed    literal and run segments, each given by the offset where it ends
//   44 modify end    X, then S-X bytes into buffer[X..S-1]
//   46 same          no payload: the buffer as it stands
//   47 uncompressed  S bytes
//
// ATR header written:
//   offset 0  2 bytes  96 02
//          2  2 bytes  length of the sector data / 16, bits 0-15
//          4  2 bytes  sector size
//          6  1 byte   length of the sector data / 16, bits 16-23
//          7  9 bytes  zero
// followed by sectors 1 to N; in a 256-byte image sectors 1-3 take 128 bytes each.
//
// Choices where archives in circulation disagree or the format leaves things open:
// - The working buffer is kept from one pass to the next. A later pass whose first record
//   builds on it (41, 44, 46, or 42 on 256-byte sectors) decodes, with a warning.
// - In the last pass, a final record whose bit 7 is clear may lack its sector number when
//   fewer than three bytes are left from the 45 standing in its place: that 45 ends the pass
//   and a byte after it is trailing data. So a file cut one or two bytes short there still
//   decodes; the loss cannot be seen.
// - A run end 00 in a compressed record means 256, at position 0 too.
// - 42 on 256-byte sectors sets bytes 0-127 and keeps bytes 128-255.
// - Pass numbers are compared modulo 32.
// - Single and double density images get max(720, highest sector) sectors, enhanced density
//   1040; a sector without a record is zero.
// - Bytes 128-255 of double-density sectors 1-3 are dropped, with a warning when not zero.
// - Bytes after the last pass are ignored, with a warning.
// - The parts of a split archive are handed over by the caller, in order; their pass numbers
//   show a wrong order. Part names are never derived here.
//
// Invariant: every byte is read through Input, which checks the length first; every store
// lies within buffer_[0..S-1] (S <= 256) or within atr_ as resized for the sector.
#include "dcmdecode.h"

#include "dcmformat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace dcm {
using namespace format;
namespace {

constexpr size_t kMaxWarnings = 8;

std::string hex2(int b) {
  char s[8];
  snprintf(s, sizeof s, "%02X", b & 0xFF);
  return s;
}

std::string offsetText(size_t offset) {
  char s[32];
  snprintf(s, sizeof s, " at offset 0x%zX", offset);
  return s;
}

bool isMethod(int method) {
  return method >= kModifyBegin && method <= kUncompressed && method != kEndOfPass;
}

std::string num(int n) { return std::to_string(n); }

}  // namespace

// The bytes of one part; every read checks the length first.
class Decoder::Input {
 public:
  Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  size_t pos() const { return pos_; }
  size_t size() const { return size_; }
  size_t left() const { return size_ - pos_; }
  bool atEnd() const { return pos_ == size_; }
  int peek() const { return pos_ < size_ ? data_[pos_] : -1; }

  bool byte(int &b) {
    if (pos_ >= size_) return false;
    b = data_[pos_++];
    return true;
  }
  bool word(int &w) {  // little-endian
    if (left() < 2) return false;
    w = data_[pos_] | data_[pos_ + 1] << 8;
    pos_ += 2;
    return true;
  }
  bool copy(uint8_t *dest, size_t n) {
    if (left() < n) return false;
    memcpy(dest, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  // dest[n-1] gets the first byte, dest[0] the last.
  bool copyBackwards(uint8_t *dest, size_t n) {
    if (left() < n) return false;
    for (size_t i = 0; i < n; ++i) dest[n - 1 - i] = data_[pos_ + i];
    pos_ += n;
    return true;
  }
  void skip(size_t n) { pos_ += std::min(n, left()); }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t pos_ = 0;
};

Decoder::Decoder() { memset(buffer_, 0, sizeof buffer_); }

const char *Decoder::densityName() const {
  return density_ >= 0 ? kGeometry[density_].name : "unknown";
}

Decoder::State Decoder::decodePart(const uint8_t *data, size_t size) {
  if (state_ == State::kFinished) {
    fail(Fault::kDamaged, "the archive had already ended before this file");
    return state_;
  }
  if (state_ != State::kNeedPart) return state_;
  Input in(data, size);
  if (size == 0) {
    if (type_ == 0)
      fail(Fault::kNotDcm, "empty file, not a DCM archive");
    else
      fail(Fault::kDamaged, "empty file where the next part of the archive (pass " +
                                num(static_cast<int>(passes_.size()) + 1) + ") belongs");
    return state_;
  }
  do {
    int first = 0;
    if (!readHeader(in, first) || !readRecords(in, first)) return state_;
    if (lastPass_) {
      endArchive(in);
      return state_;
    }
  } while (!in.atEnd());
  return state_;
}

Decoder::State Decoder::finish() {
  if (state_ != State::kNeedPart) return state_;
  const std::string last = num(static_cast<int>(passes_.size()));
  if (type_ == 0)
    fail(Fault::kNotDcm, "no archive given");
  else if (type_ == kTypeSplit)
    fail(Fault::kDamaged, "the next part of the archive is missing: pass " + last +
                              " is not the last, and no further part was given");
  else
    fail(Fault::kDamaged,
         "truncated: the archive ends after pass " + last + ", which is not the last");
  return state_;
}

bool Decoder::readHeader(Input &in, int &firstSector) {
  const size_t at = in.pos();
  const int k = static_cast<int>(passes_.size()) + 1;
  const std::string pass = "pass " + num(k);
  const int type = in.peek();
  if (type != kTypeSingle && type != kTypeSplit) {
    if (type_ == 0)
      return fail(Fault::kNotDcm,
                  "not a DCM archive: it begins with " + hex2(type) + ", not with F9 or FA");
    return fail(Fault::kDamaged, "byte " + hex2(type) + " where the header of " + pass + " belongs",
                at);
  }
  if (type_ != 0 && type != type_)
    return fail(
        Fault::kDamaged,
        pass + " has the archive type " + hex2(type) + ", the archive began with " + hex2(type_),
        at);
  int flags = 0;
  in.skip(1);
  if (!in.byte(flags)) return failTruncated(in, "inside the header of " + pass);

  const int density = (flags >> kDensityShift) & kDensityMask;
  if (density == kInvalidDensity)
    return fail(Fault::kDamaged, "the header of " + pass + " gives the invalid density 3", at + 1);
  if (type_ != 0 && density != density_)
    return fail(Fault::kDamaged,
                pass + " is of " + kGeometry[density].name + " density, the archive of " +
                    densityName() + " density",
                at + 1);
  const int number = flags & kPassNumberMask;
  if (number != (k & kPassNumberMask)) {
    if (k == 1)
      return fail(Fault::kDamaged,
                  "not the first part of the archive: it begins with pass " + num(number), at + 1);
    return fail(
        Fault::kDamaged,
        "pass number " + num(number) + " where " + pass + " belongs (parts in the wrong order?)",
        at + 1);
  }
  if (type_ == 0) {
    type_ = type;
    density_ = density;
    sectorSize_ = kGeometry[density].sectorSize;
    maxSector_ = kGeometry[density].maxSector;
    atr_.assign(imageLength(kGeometry[density].nominalSectors, sectorSize_), 0);
  }
  if (k > maxSector_) return fail(Fault::kDamaged, "more than " + num(maxSector_) + " passes", at);
  if (!in.word(firstSector)) return failTruncated(in, "inside the header of " + pass);
  lastPass_ = (flags & kLastPass) != 0;
  PassInfo info;
  info.number = k;
  passes_.push_back(info);
  return true;
}

bool Decoder::readRecords(Input &in, int n) {
  PassInfo &pass = passes_.back();
  const std::string passName = "pass " + num(pass.number);
  while (true) {
    const size_t at = in.pos();
    int code = 0;
    if (!in.byte(code)) return failTruncated(in, "before the end of " + passName);
    if (code == kEndOfPass) return true;
    if (code == kTypeSingle || code == kTypeSplit)
      return fail(
          Fault::kDamaged,
          passName + " has not ended: header byte " + hex2(code) + " where a record code belongs",
          at);
    const int method = code & kMethodMask;
    if (!isMethod(method)) return fail(Fault::kDamaged, "unknown record code " + hex2(code), at);
    if (!checkSector(at, n)) return false;
    const bool buildsOnBuffer = method == kModifyBegin || method == kModifyEnd || method == kSame ||
                                (method == kDosSector && sectorSize_ == 256);
    if (pass.records == 0 && pass.number > 1 && buildsOnBuffer)
      warn(passName +
           " begins with a record that builds on the previous pass's last sector (code " +
           hex2(code) + "); that sector was kept");
    if (!applyMethod(in, method, n)) return false;
    storeSector(n);
    if (pass.records++ == 0) pass.firstSector = n;
    pass.lastSector = n;
    bool passEnded = false;
    if (!readNextNumber(in, code, n, passEnded)) return false;
    if (passEnded) return true;
  }
}

bool Decoder::readNextNumber(Input &in, int code, int &n, bool &passEnded) {
  if (code & kSequential) {
    ++n;
    return true;
  }
  if (lastPass_ && in.peek() == kEndOfPass && in.left() < 3) {
    in.skip(1);
    passEnded = true;
    return true;
  }
  const int current = n;
  if (!in.word(n))
    return failTruncated(in, "inside the number of the sector after sector " + num(current));
  return true;
}

bool Decoder::checkSector(size_t at, int n) {
  if (n < 1 || n > maxSector_)
    return fail(Fault::kDamaged, "record for sector " + num(n) + ", outside 1-" + num(maxSector_),
                at);
  if (n <= highest_)
    return fail(
        Fault::kDamaged,
        "record for sector " + num(n) + " after sector " + num(highest_) + ": sectors must ascend",
        at);
  return true;
}

bool Decoder::applyMethod(Input &in, int method, int n) {
  const int s = sectorSize_;
  const std::string inside = "inside the record of sector " + num(n);
  int x = 0;
  switch (method) {
    case kModifyBegin:
    case kModifyEnd:
      if (!in.byte(x)) return failTruncated(in, inside);
      if (x >= s)
        return fail(
            Fault::kDamaged,
            "record of sector " + num(n) + ": offset " + hex2(x) + " lies past the sector end",
            in.pos() - 1);
      if (method == kModifyBegin) {
        if (!in.copyBackwards(buffer_, static_cast<size_t>(x) + 1))
          return failTruncated(in, inside);
      } else {
        if (!in.copy(buffer_ + x, static_cast<size_t>(s - x))) return failTruncated(in, inside);
      }
      return true;
    case kDosSector: {
      uint8_t tail[kDosTailSize];
      if (!in.copy(tail, sizeof tail)) return failTruncated(in, inside);
      memset(buffer_, tail[0], kDosFillEnd);
      memcpy(buffer_ + kDosFillEnd, tail, sizeof tail);
      return true;
    }
    case kCompressed:
      return applyCompressed(in, n);
    case kSame:
      return true;
    case kUncompressed:
      if (!in.copy(buffer_, static_cast<size_t>(s))) return failTruncated(in, inside);
      return true;
  }
  return fail(Fault::kDamaged, "unknown record method " + hex2(method), in.pos());
}

// Literal and run segments by end offsets. A literal end 00 means no literal at position
// 0 and 256 elsewhere; a run end 00 always means 256.
bool Decoder::applyCompressed(Input &in, int n) {
  const int s = sectorSize_;
  const std::string record = "compressed record of sector " + num(n) + ": ";
  const std::string inside = "inside the record of sector " + num(n);
  auto badEnd = [&](const char *what, int raw, int end, int pos, size_t at) {
    return fail(Fault::kDamaged,
                record + what + " end " + hex2(raw) +
                    (end < pos ? " lies before position " + num(pos)
                               : " lies past the sector end " + num(s)),
                at);
  };
  int pos = 0;
  while (true) {
    const int start = pos;
    size_t at = in.pos();
    int raw = 0;
    if (!in.byte(raw)) return failTruncated(in, inside);
    int end = raw == 0 && pos > 0 ? 256 : raw;
    if (end < pos || end > s) return badEnd("literal", raw, end, pos, at);
    if (!in.copy(buffer_ + pos, static_cast<size_t>(end - pos))) return failTruncated(in, inside);
    pos = end;
    if (pos == s) return true;

    at = in.pos();
    int fill = 0;
    if (!in.byte(raw) || !in.byte(fill)) return failTruncated(in, inside);
    end = raw == 0 ? 256 : raw;
    if (end < pos || end > s) return badEnd("run", raw, end, pos, at);
    memset(buffer_ + pos, fill, static_cast<size_t>(end - pos));
    pos = end;
    if (pos == s) return true;
    if (pos == start) return fail(Fault::kDamaged, record + "a literal and a run of no bytes", at);
  }
}

void Decoder::storeSector(int n) {
  const size_t offset = sectorOffset(n, sectorSize_);
  const size_t length = sectorLength(n, sectorSize_);
  if (atr_.size() < offset + length) atr_.resize(offset + length, 0);
  memcpy(atr_.data() + offset, buffer_, length);
  if (length < static_cast<size_t>(sectorSize_) &&
      std::any_of(buffer_ + length, buffer_ + sectorSize_, [](uint8_t b) { return b != 0; }))
    warn("bytes 128-255 of sector " + num(n) + " are not zero; the image holds bytes 0-127 only");
  highest_ = n;
}

void Decoder::endArchive(const Input &in) {
  if (!in.atEnd()) warn(std::to_string(in.left()) + " bytes after the end of the archive ignored");
  if (warningsDropped_ > 0) warnings_.push_back("and " + num(warningsDropped_) + " more warnings");
  sectorCount_ = std::max(kGeometry[density_].nominalSectors, highest_);
  atr_.resize(imageLength(sectorCount_, sectorSize_), 0);
  const size_t paragraphs = (atr_.size() - kAtrHeaderSize) / 16;
  atr_[0] = kAtrMagicLo;
  atr_[1] = kAtrMagicHi;
  atr_[2] = static_cast<uint8_t>(paragraphs);
  atr_[3] = static_cast<uint8_t>(paragraphs >> 8);
  atr_[4] = static_cast<uint8_t>(sectorSize_);
  atr_[5] = static_cast<uint8_t>(sectorSize_ >> 8);
  atr_[6] = static_cast<uint8_t>(paragraphs >> 16);
  state_ = State::kFinished;
}

bool Decoder::fail(Fault fault, const std::string &what, size_t offset) {
  return fail(fault, what + offsetText(offset));
}

bool Decoder::fail(Fault fault, const std::string &what) {
  state_ = State::kFailed;
  fault_ = fault;
  error_ = what;
  atr_.clear();
  return false;
}

bool Decoder::failTruncated(const Input &in, const std::string &inside) {
  return fail(Fault::kDamaged, "truncated: the input ends " + inside, in.size());
}

void Decoder::warn(const std::string &what) {
  if (warnings_.size() < kMaxWarnings)
    warnings_.push_back(what);
  else
    ++warningsDropped_;
}

Result decodeDcm(const uint8_t *data, size_t size) {
  Decoder d;
  if (d.decodePart(data, size) == Decoder::State::kNeedPart) d.finish();
  Result r;
  r.ok = d.state() == Decoder::State::kFinished;
  r.fault = d.fault();
  r.error = d.error();
  r.warnings = d.warnings();
  r.atr = d.atr();
  return r;
}

}  // namespace dcm
