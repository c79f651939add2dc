#pragma once
// One game at a time on an installation: the first game started on a folder
// holds it until it ends; a second game on the same folder learns so and
// leaves the shared files (the options) to the first. The hold is an
// abstract local socket named after the folder's real path, so it goes
// with the process however it ends, leaves no file behind, and copies of
// an installation (other paths) are held apart.
#include <string>

namespace win {

// Takes the installation folder (InstallPath()) for this process, once;
// later calls answer as the first did. True when this process holds it.
bool HoldInstallation();
// True when HoldInstallation found the folder held by another game; false
// before it was asked (tools and tests hold nothing and are not held back).
bool AnotherGameHoldsInstallation();

// Tests: takes or leaves the hold of one folder as a second process would.
bool HoldFolderForTest(const std::string& folder);
void ReleaseFolderForTest(const std::string& folder);
// Lets go of this process's own hold, so HoldInstallation asks anew.
void ForgetHoldForTest();

}  // namespace win
