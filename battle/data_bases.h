#pragma once
// Start-up load of every data base, in its fixed order.

// Animation records, soldier names, terrain elements, then units, weapons,
// vehicles and groups (US file, then GE file, each merged so the first row of
// an id wins), ids linked, and the tuning file's thresholds and weather.
// Creates any table that does not exist yet; the readers' results are not
// looked at (a missing file has shown its box).
void load_data_bases();
