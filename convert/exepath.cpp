// Defined here, below the application, so that the choosers and the temporary files
// of this layer find the program's directory without reaching up to the application.
#include "convert/exepath.h"

std::string _exePath;
