// The DCM decoder: bytes of a Disk Communicator archive in, the bytes of an ATR
// image (or one line saying why not) out. It reads nothing but the bytes it is
// given and touches no file, so tests and fuzz targets call it directly; main()
// does the file handling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dcm {

// What a failure means to the user.
enum class Fault {
  kNone,
  kNotDcm,   // the bytes are no DCM archive at all (empty, or a wrong first byte)
  kDamaged,  // a DCM archive that is damaged, truncated or incomplete
};

// One pass as it was decoded, for progress output.
struct PassInfo {
  int number = 0;       // 1, 2, ... as counted (the header holds its low five bits)
  int records = 0;      // sector records in the pass
  int firstSector = 0;  // 0 when the pass holds no record
  int lastSector = 0;
};

// Decodes an archive part by part: the parts of a split archive one after another,
// a single-file archive (or parts joined into one file) in one call.
class Decoder {
 public:
  enum class State {
    kNeedPart,  // the bytes so far ended after a pass that is not the last
    kFinished,  // the last pass ended: atr() holds the whole image
    kFailed,    // error() says why; nothing more is decoded
  };

  Decoder();

  // Decodes the next file of the archive; it must begin with a pass header. A file
  // after the archive's end fails; after a failure nothing more is decoded.
  State decodePart(const uint8_t *data, size_t size);
  // No further part exists: an archive still waiting for one fails here.
  State finish();

  State state() const { return state_; }
  Fault fault() const { return fault_; }
  const std::string &error() const { return error_; }  // one line, no newline
  const std::vector<std::string> &warnings() const { return warnings_; }
  const std::vector<PassInfo> &passes() const { return passes_; }

  // Valid once the first pass header has been read.
  int sectorSize() const { return sectorSize_; }
  const char *densityName() const;
  // Valid in state kFinished.
  int sectorCount() const { return sectorCount_; }
  const std::vector<uint8_t> &atr() const { return atr_; }

 private:
  class Input;

  bool readHeader(Input &in, int &firstSector);
  bool readRecords(Input &in, int n);
  bool readNextNumber(Input &in, int code, int &n, bool &passEnded);
  bool checkSector(size_t at, int n);
  bool applyMethod(Input &in, int method, int n);
  bool applyCompressed(Input &in, int n);
  void storeSector(int n);
  void endArchive(const Input &in);
  bool fail(Fault fault, const std::string &what, size_t offset);
  bool fail(Fault fault, const std::string &what);
  bool failTruncated(const Input &in, const std::string &inside);
  void warn(const std::string &what);

  State state_ = State::kNeedPart;
  Fault fault_ = Fault::kNone;
  std::string error_;
  std::vector<std::string> warnings_;
  int warningsDropped_ = 0;
  std::vector<PassInfo> passes_;

  int type_ = 0;           // F9 or FA, from the first header; 0 before it
  int density_ = -1;       // density bits of the first header
  int sectorSize_ = 0;     // S: 128 or 256
  int maxSector_ = 0;      // highest sector number a record may name (also the pass limit)
  bool lastPass_ = false;  // the pass being read has the last-pass flag
  int highest_ = 0;        // L: highest sector decoded in the whole archive
  int sectorCount_ = 0;
  uint8_t buffer_[256];  // the working buffer; S bytes of it are a sector
  std::vector<uint8_t> atr_;
};

// Decodes an archive held whole in one buffer. Never reads outside data..data+size.
struct Result {
  bool ok = false;
  Fault fault = Fault::kNone;
  std::string error;
  std::vector<std::string> warnings;
  std::vector<uint8_t> atr;
};
Result decodeDcm(const uint8_t *data, size_t size);

}  // namespace dcm
