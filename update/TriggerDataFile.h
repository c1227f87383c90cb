// The trigger data file of one update. It is held under an exclusive lock
// (flock on the file itself) from its opening until the object ends, which
// the update lets happen only after the trigger script has ended: two
// updates never write into each other's file, nor hand each other's data
// to the script.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

class TriggerDataFile {
public:
    enum class Opening { Opened, Unopenable, StayedLocked };

    TriggerDataFile() = default;
    ~TriggerDataFile();
    TriggerDataFile(const TriggerDataFile&) = delete;
    TriggerDataFile& operator=(const TriggerDataFile&) = delete;

    // Opens (creating it when needed) and locks the file the path names,
    // waiting at most lockWait for another update to let go of it; then
    // empties it.
    Opening open(const std::string& path, std::chrono::milliseconds lockWait);

    // Text for the file, written out by finish().
    void write(std::string_view text) { pending.append(text); }

    // Writes out everything given; false when the file did not take it all.
    // The lock stays until the object ends.
    bool finish();

private:
    void close();

    int descriptor = -1;
    std::string pending;
};
