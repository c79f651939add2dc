#pragma once
// The data bases of an installation, loaded as the game loads them, for
// tools that read files naming group types.
#include <cstdlib>
#include <string>

#include "battle/data_bases.h"
#include "platform/win/message_box.h"
#include "platform/win/paths.h"

namespace tool {

// Makes install the installation folder and loads its data bases; false
// (with the first box's text) when one does not load.
inline bool LoadDataBases(const std::string& install, std::string& error) {
    ::setenv("QOVA_INSTALL_PATH", install.c_str(), 1);
    win::ClearPathCache();
    win::SetMessageBoxesOnScreen(false);
    win::MessageBoxCapture boxes;
    load_data_bases();
    if (boxes.Boxes().empty()) return true;
    error = "the data bases do not load: " + boxes.Boxes().front().text;
    return false;
}

}  // namespace tool
