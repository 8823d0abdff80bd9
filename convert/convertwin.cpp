// The converter chooser.
#include "convert/convert.h"

#include "convert/exepath.h"

namespace {

constexpr ccIndex imagesLimit = 64;
constexpr ccIndex imagesDelta = 1;
const char* const convertDir = "CONVERT";
const char* const convertDes = "CONVERT.DES";
const char* const noConversion = "No convertion";

}  // namespace

TConvertWin::TConvertWin(const TRect& bounds)
    : TDialog(bounds, "Convert method"),
      ImageBox(nullptr),
      vert(nullptr),
      images(new TImageColl(imagesLimit, imagesDelta)) {
    buildChooser(this, "~S~elect method:", ImageBox, vert);
}

TConvertWin::~TConvertWin() {
    // The box was handed this collection by Update, so its pointer is cleared before the delete
    // leaves it dangling.
    ImageBox->itemy = nullptr;
    delete images;
}

int TConvertWin::Update() {
    // The empty path marks a straight copy: GetImage returns it for this entry, and TConv::Convert
    // then starts no converter.
    images->insert(new TImage("", noConversion, ""));
    // The programs lie in the program directory, their descriptions with the data.
    addDirectoryEntries(images, _exePath + convertDir, dataDirectory() + convertDir + "/" + convertDes,
                        isProgramFile);
    ImageBox->newImages(images);
    return 1;
}

// A focus outside the collection, as in an empty list, counts as no conversion. Otherwise the
// pointer leads into the entry's own string, so a caller that needs the path after the dialog is
// gone must copy it.
const char* TConvertWin::GetImage() {
    if (ImageBox->focused < 0 || ImageBox->focused >= images->getCount()) {
        return "";
    }
    return images->at(ImageBox->focused)->File.c_str();
}
