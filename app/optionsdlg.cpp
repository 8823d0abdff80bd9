// The options dialog: its data record is the options record itself.
#include <cstring>

#include "app/kvapp.h"
#include "tv/button.h"
#include "tv/cluster.h"
#include "tv/desktop.h"
#include "tv/dialog.h"
#include "tv/inputline.h"
#include "tv/statictext.h"
#include "views/tools.h"

namespace {

// Data controls are inserted in the order of the SparamsData fields, because setData and getData
// walk them in sequence; labels and buttons hold no data. A data control added or moved here needs
// the same change in the record.
TDialog* makeOptionsDialog() {
    auto* d = new TDialog(TRect(20, 6, 60, 25), "Korvan options");
    // Each box is one bit by its position, so the items must keep the order of the wp bits:
    // Directory and Sector ticked give 1 + 4 = 5.
    auto* windows = new TCheckBoxes(TRect(3, 3, 18, 6),
                                    new TSItem("~D~irectory", new TSItem("~V~TOC", new TSItem("~S~ector", nullptr))));
    d->insert(windows);
    d->insert(new TLabel(TRect(2, 2, 15, 3), "Show on open", windows));
    d->insert(new TCheckBoxes(TRect(3, 7, 27, 8), new TSItem("Show ~d~eleted files", nullptr)));
    auto* output = new TInputLine(TRect(3, 10, 38, 11), static_cast<int>(outputDirSize) - 1);
    d->insert(output);
    d->insert(new TLabel(TRect(2, 9, 24, 10), "Output path", output));
    auto* drive = new TKvRadioButtons(TRect(3, 13, 15, 15), new TSItem("Drive ~A~", new TSItem("Drive ~B~", nullptr)));
    d->insert(drive);
    d->insert(new TLabel(TRect(2, 12, 15, 13), "Drive select", drive));
    d->insert(new TButton(TRect(2, 16, 12, 18), "~S~ave", cmYes, bfNormal));
    d->insert(new TButton(TRect(15, 16, 25, 18), "~O~K", cmOK, bfDefault));
    d->insert(new TButton(TRect(28, 16, 38, 18), "~C~ancel", cmCancel, bfNormal));
    d->selectNext(false);
    return d;
}

}  // namespace

void TKvApp::setOptions() {
    TDialog* d = makeOptionsDialog();
    if (d == nullptr) {
        return;
    }
    // The dialog works on a copy, so cancelling leaves the options in use untouched.
    SparamsData edited = *paramsData;
    d->setData(&edited);
    std::uint16_t result = deskTop->execView(d);
    if (result == cmOK || result == cmYes) {
        d->getData(&edited);
        *paramsData = edited;
        if (result == cmYes) {
            saveOptions();
        }
    }
    // execView does not free the dialog, and getData needs it alive, so it is destroyed last.
    TObject::destroy(d);
}
