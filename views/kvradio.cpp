// The program's radio buttons.
#include "views/tools.h"

const char* TKvRadioButtons::button = " < > ";
char TKvRadioButtons::check = '\x14';

void TKvRadioButtons::draw() {
    drawBox(button, check);
}
