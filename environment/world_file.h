#pragma once
// WorldFileReader: reads one world file (".wld") into the library's
// singletons; one per load.
class EnvFile;
class EnvironmentSettings;

class WorldFileReader {
public:
    WorldFileReader(EnvFile& file, EnvironmentSettings& settings) : file_(file), settings_(settings) {}
    // Whether the whole world was read.
    bool Read();

private:
    EnvFile& file_;
    EnvironmentSettings& settings_;
};
