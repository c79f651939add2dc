#pragma once
// Points the cover map at the game's world path, console and frame render.
void InstallCoverMapSeam();
