#include "convert/newimage.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "convert/exepath.h"
#include "convert/pcfile.h"
#include "disk/blankdisk.h"
#include "disk/report.h"
#include "tv/button.h"
#include "tv/scrollbar.h"
#include "tv/statictext.h"
#include "tv/utf8.h"

namespace {

constexpr ccIndex imagesLimit = 64;
constexpr ccIndex imagesDelta = 1;
constexpr int descColumns = 37;
constexpr int nameColumns = 13;
const char* const templateDir = "TEMPLATE";
const char* const templateDes = "TEMPLATE.DES";
const char* const templateSuffix = ".atr";

// One line of the file without its line end (LF, or CR LF); false at the end.
bool readLine(std::FILE* f, std::string& line) {
    line.clear();
    int c;
    while ((c = std::getc(f)) != EOF && c != '\n') {
        line += static_cast<char>(c);
    }
    // A last line without a line end still counts; only an end of file with nothing read before it
    // returns false. An empty line in the middle returns true with line empty.
    if (c == EOF && line.empty()) {
        return false;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return true;
}

// The description part of a matching line: after the first tab that follows the
// name and the tabs after it, up to the next tab.
std::string descriptionOf(const std::string& line, std::size_t nameLen) {
    // For the name "A.ATR" and the line "A.ATR", two tabs, "Games", tab, "x": nameLen is 5, tab is
    // 5, from is 7 and to is 12, so the five characters "Games" are returned.
    std::size_t tab = line.find('\t', nameLen);
    if (tab == std::string::npos) {
        return "";
    }
    std::size_t from = line.find_first_not_of('\t', tab);
    if (from == std::string::npos) {
        return "";
    }
    std::size_t to = line.find('\t', from);
    return line.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

bool endsWithNoCase(const std::string& s, const char* suffix) {
    std::size_t n = std::strlen(suffix);
    if (s.size() < n) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char a = static_cast<unsigned char>(s[s.size() - n + i]);
        // Only the name's letters are lowered, so the suffix must be given in lower case. The
        // unsigned char keeps bytes above 127 from reaching tolower as negative values.
        if (std::tolower(a) != static_cast<unsigned char>(suffix[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

// --- TImage and TImageColl --------------------------------------------------------------

TImage::TImage(const char* aName, const char* aDesc, const char* aFile)
    : Name(aName != nullptr ? aName : ""),
      Desc(aDesc != nullptr ? aDesc : ""),
      File(aFile != nullptr ? aFile : "") {}

TImageColl::TImageColl(ccIndex aLimit, ccIndex aDelta) : TCollection(aLimit, aDelta) {}

TImageColl::~TImageColl() {
    // Done here and not left to the base destructor, because by then a virtual call would no
    // longer reach this class's freeItem.
    freeAll();
}

void TImageColl::freeItem(void* item) {
    // The cast restores the real type: deleting through void* would not run the destructors of the
    // three strings.
    delete static_cast<TImage*>(item);
}

// --- TImageBox --------------------------------------------------------------------------

TImageBox::TImageBox(const TRect& bounds, ushort aNumCols, TScrollBar* aScrollBar)
    : TListBox(bounds, aNumCols, aScrollBar) {
    pcText = true;
}

void TImageBox::newImages(TImageColl* aList) {
    itemy = aList;
    showNewItems(aList != nullptr ? aList->getCount() : 0);
}

void TImageBox::getText(char* dest, short item, short maxLen) {
    *dest = '\0';
    if (itemy == nullptr || item < 0 || item >= itemy->getCount() || maxLen <= 0) {
        return;
    }
    const TImage* e = itemy->at(item);
    // Descriptions and names are PC text: padded by the cells they take.
    std::string row = e->Desc;
    // A description of 30 cells gets 7 blanks. One of 40 gives -3, which max turns into 0; without
    // it the cast would ask for an enormous count. The name then simply starts further right.
    row.append(static_cast<std::size_t>(std::max(0, descColumns - utf8::cells(row))), ' ');
    std::string name = e->Name;
    name.append(static_cast<std::size_t>(std::max(0, nameColumns - utf8::cells(name))), ' ');
    row += name;
    std::size_t n = utf8::fitBytes(row, static_cast<std::size_t>(maxLen));
    std::memcpy(dest, row.data(), n);
    // The end mark follows the n copied bytes, so dest needs room for n + 1.
    dest[n] = '\0';
}

// --- the chooser dialog ------------------------------------------------------------------

void buildChooser(TDialog* d, const char* label, TImageBox*& box, TScrollBar*& bar) {
    const int sx = d->size.x;
    const int sy = d->size.y;
    // The bar comes before the box, whose constructor takes it. With sx = 60 the bar spans x 57 to
    // 58 and the list 2 to 57, so they touch without overlapping.
    bar = new TScrollBar(TRect(sx - 3, 3, sx - 2, sy - 4));
    bar->options |= ofPostProcess;
    d->insert(bar);
    box = new TImageBox(TRect(2, 3, sx - 3, sy - 4), 1, bar);
    d->insert(box);
    d->insert(new TLabel(TRect(2, 2, 20, 3), label, box));
    d->insert(new TButton(TRect(sx / 2 + 1, sy - 3, sx / 2 + 11, sy - 1), "~C~ancel", cmCancel, bfNormal));
    d->insert(new TButton(TRect(sx / 2 - 11, sy - 3, sx / 2 - 1, sy - 1), "~O~K", cmOK, bfDefault));
    d->selectNext(false);
}

// --- description files and directory searches ----------------------------------------------

namespace {

// The first line of des that matches name; false when none does.
bool findLine(std::FILE* des, const std::string& name, std::string& line) {
    if (des == nullptr) {
        return false;
    }
    std::rewind(des);
    while (readLine(des, line)) {
        if (line.compare(0, name.size(), name) == 0 && line.size() >= name.size()) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string findDescription(std::FILE* des, const std::string& name) {
    std::string line;
    return findLine(des, name, line) ? descriptionOf(line, name.size()) : "";
}

bool isDescribed(std::FILE* des, const std::string& name) {
    std::string line;
    return findLine(des, name, line);
}

std::vector<std::string> listNormalFiles(const std::string& dir,
                                         bool (*keep)(const std::string& path, const std::string& name)) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        return names;
    }
    while (const dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.empty() || name[0] == '.') {
            continue;
        }
        std::string path = joinPath(dir, name);
        struct stat st;
        // stat follows links, so a link to a regular file is listed. The type is tested before
        // keep runs, which matters for isProgramFile, since directories usually carry execute
        // permission too.
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (keep == nullptr || keep(path, name))) {
            names.push_back(name);
        }
    }
    closedir(d);
    // readdir gives no useful order. Sorting by bytes puts "B" before "a".
    std::sort(names.begin(), names.end());
    return names;
}

bool isTemplateFile(const std::string&, const std::string& name) {
    return endsWithNoCase(name, templateSuffix);
}

bool isProgramFile(const std::string& path, const std::string&) {
    return access(path.c_str(), X_OK) == 0;
}

namespace {

// The description file, closed with the object.
class DescriptionFile {
public:
    explicit DescriptionFile(const std::string& path) : f(std::fopen(path.c_str(), "r")) {}
    ~DescriptionFile() {
        if (f != nullptr) std::fclose(f);
    }
    DescriptionFile(const DescriptionFile&) = delete;
    DescriptionFile& operator=(const DescriptionFile&) = delete;
    std::FILE* get() const { return f; }

private:
    std::FILE* f;
};

int addEntries(TImageColl* images, const std::vector<TImage>& entries) {
    int added = 0;
    for (const TImage& e : entries) {
        auto* copy = new TImage(e);
        if (images->insert(copy) < 0) {
            delete copy;
            break;
        }
        ++added;
    }
    return added;
}

bool sameNameNoCase(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

std::vector<TImage> directoryEntries(const std::string& dir, const std::string& desPath,
                                     bool (*keep)(const std::string& path, const std::string& name)) {
    DescriptionFile des(desPath);
    std::vector<TImage> entries;
    for (const std::string& name : listNormalFiles(dir, keep)) {
        std::string desc = findDescription(des.get(), name);
        entries.emplace_back(name.c_str(), desc.c_str(), joinPath(dir, name).c_str());
    }
    return entries;
}

int addDirectoryEntries(TImageColl* images, const std::string& dir, const std::string& desPath,
                        bool (*keep)(const std::string& path, const std::string& name)) {
    return addEntries(images, directoryEntries(dir, desPath, keep));
}

// --- TImageWin --------------------------------------------------------------------------

TImageWin::TImageWin(const TRect& bounds)
    : TDialog(bounds, "New image"),
      ImageBox(nullptr),
      vert(nullptr),
      images(new TImageColl(imagesLimit, imagesDelta)) {
    buildChooser(this, "~S~elect template:", ImageBox, vert);
}

TImageWin::~TImageWin() {
    ImageBox->itemy = nullptr;
    delete images;
}

int TImageWin::Update() {
    const std::string dir = dataDirectory() + templateDir;
    const std::string desPath = joinPath(dir, templateDes);
    std::vector<TImage> entries = directoryEntries(dir, desPath, isTemplateFile);
    {
        DescriptionFile des(desPath);
        for (const TBlankFormat& f : blankFormats()) {
            const std::string name = f.templateName;
            const bool hasFile = std::any_of(entries.begin(), entries.end(),
                                             [&](const TImage& e) { return sameNameNoCase(e.Name, name); });
            if (f.shipped || hasFile || !isDescribed(des.get(), name)) continue;
            TImage made(name.c_str(), findDescription(des.get(), name).c_str(), "");
            made.Format = f.name;
            auto at = std::find_if(entries.begin(), entries.end(), [&](const TImage& e) { return name < e.Name; });
            entries.insert(at, made);
        }
    }
    if (addEntries(images, entries) == 0) {
        putMessage("No templates found !", mfError | mfOKButton);
        return 0;
    }
    ImageBox->newImages(images);
    return 1;
}

const char* TImageWin::GetImage() {
    const TImage* e = GetEntry();
    return e != nullptr ? e->File.c_str() : "";
}

const TImage* TImageWin::GetEntry() const {
    if (ImageBox->focused < 0 || ImageBox->focused >= images->getCount()) {
        return nullptr;
    }
    return images->at(ImageBox->focused);
}
